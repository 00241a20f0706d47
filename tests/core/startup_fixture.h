/*
 * Recording subclasses override the virtual hooks of the engine's sound manager, renderer, items,
 * pages, cursor, interface, save manager, scene, decor, level and transition, and each override
 * writes a named entry into one CallLog owned by CoreTest. RecordingServices is installed as the
 * engine core services in SetUp and removed in TearDown; it records each outward call and answers
 * false for the exact texts a test puts in m_Failing. TestCore wraps the core's frame steps so
 * each is recorded and any listed in m_Answers returns 1. CoreTest writes config.ini and a data
 * folder, and NewCore or CreatedCore installs a TestCore as the instance.
 */
#pragma once
// A core started with recording stand-ins for everything outside it: the services of the
// subsystems above the core, the display and the clock, the interface, the items, the level.
// Every call lands in one log in the order it was made, so a test reads the core's sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/save_manager.h"
#include "engine/core.h"
#include "engine/engine_core_services.h"
#include "framework/input.h"
#include "framework/log.h"
#include "media/sound_manager_ex.h"
#include "print/print_manager.h"
#include "render3d/renderer.h"
#include "scriptapi/script_save_manager.h"
#include "support/core_test_peer.h"
#include "support/debug_capture.h"
#include "support/temp_dir.h"
#include "text/language.h"
#include "tools/text_bank_writer.h"
#include "ui/cursor_item.h"
#include "ui/interface.h"
#include "ui/module.h"
#include "ui/tga_item.h"
#include "ui/transition.h"
#include "world/decor.h"
#include "world/level.h"
#include "world/scene.h"

namespace startuptest {

// Each Add joins its parts into one string entry, and tests query the entries by exact match (Has,
// Only) or by prefix (Starting).
class CallLog {
 public:
  // The entry is put together only when it is recorded.
  template <class... Parts>
  void Add(const Parts&... parts) {
    if (m_Quiet) return;
    std::string entry;
    (entry.append(std::string_view(parts)), ...);
    m_Entries.push_back(std::move(entry));
  }
  const std::vector<std::string>& Entries() const { return m_Entries; }
  void Clear() { m_Entries.clear(); }
  // While set nothing is recorded (a frame that must not allocate).
  void SetQuiet(bool quiet) { m_Quiet = quiet; }
  // Whole-entry match only: "Root.Update" is not found in a log that holds "Root.Update 5".
  bool Has(std::string_view entry) const {
    return std::find(m_Entries.begin(), m_Entries.end(), entry) != m_Entries.end();
  }
  // The entries that are among `wanted`, in the order they were made.
  std::vector<std::string> Only(std::initializer_list<std::string_view> wanted) const {
    std::vector<std::string> picked;
    for (const std::string& entry : m_Entries) {
      // Order and duplicates come from the log, not from `wanted`: a log {"A","B","A"} with wanted
      // {"B","A"} gives {"A","B","A"}.
      if (std::find(wanted.begin(), wanted.end(), entry) != wanted.end()) picked.push_back(entry);
    }
    return picked;
  }
  // The entries starting with `prefix`.
  std::vector<std::string> Starting(std::string_view prefix) const {
    std::vector<std::string> picked;
    for (const std::string& entry : m_Entries) {
      // compare reads at most prefix.size() characters from the start, so an entry shorter than
      // the prefix never matches, and an empty prefix matches every entry.
      if (entry.compare(0, prefix.size(), prefix) == 0) picked.push_back(entry);
    }
    return picked;
  }

 private:
  std::vector<std::string> m_Entries;
  bool m_Quiet = false;
};

// Stands in for a sound manager; every entry starts with the name given at construction, so two
// managers in one log stay apart.
class RecordingSoundManager : public CSoundManagerEx {
 public:
  RecordingSoundManager(CallLog& log, std::string name) : m_Log(log), m_Name(std::move(name)) {}
  // The end the world sees: its retirement, or its deletion without one.
  ~RecordingSoundManager() override {
    // The destructor records ".Delete" only while IsRetired reports false, so an object whose
    // retirement already recorded it is not recorded twice.
    if (!IsRetired()) m_Log.Add(m_Name, ".Delete");
  }
  void OnRetire() override {
    m_Log.Add(m_Name, ".Delete");
    // After recording, the base retirement still runs, so the base's own retirement behaviour is
    // kept.
    CSoundManagerEx::OnRetire();
  }
  void StopAllSounds() override { m_Log.Add(m_Name, ".StopAll"); }
  void SetSfxVolume(float volume) override { Volume("Sfx", volume); }
  void SetVoiceVolume(float volume) override { Volume("Voice", volume); }
  void SetAmbientVolume(float volume) override { Volume("Ambient", volume); }
  void SetSfx3dVolume(float volume) override { Volume("Sfx3d", volume); }
  void Update(std::int32_t frameTime) override {
    m_Log.Add(m_Name, ".Update");
    // m_LastUpdate keeps the frame time last handed over, and stays -1 until Update is called, so
    // a test can check the time the core passed.
    m_LastUpdate = frameTime;
  }
  std::int32_t m_LastUpdate = -1;

 private:
  void Volume(const char* category, float volume) {
    // The volume is truncated to an int before recording: SetSfxVolume(80.6f) on "CoreSound"
    // records "CoreSound.Sfx 80".
    m_Log.Add(m_Name, ".", category, " ", std::to_string(static_cast<int>(volume)));
  }
  CallLog& m_Log;
  std::string m_Name;
};

class RecordingRenderer : public C3DRenderer {
 public:
  explicit RecordingRenderer(CallLog& log) : m_Log(log) {}
  // Unlike the items, the renderer records its deletion on every destruction.
  ~RecordingRenderer() override { m_Log.Add("Renderer.Delete"); }
  void InitDevice() override { m_Log.Add("Renderer.InitDevice"); }
  void ReleaseSurfaces() override { m_Log.Add("Renderer.Release"); }
  void RestoreSurfaces() override { m_Log.Add("Renderer.Restore"); }

 private:
  CallLog& m_Log;
};

// An item of the registry, or a cursor, that says what happens to it.
template <class Base>
class Recording : public Base {
 public:
  // m_Name belongs to the dependent base, so it is reached through this-> and assigned in the body
  // rather than in the initializer list.
  Recording(CallLog& log, std::string name) : m_Log(log) { this->m_Name = std::move(name); }
  ~Recording() override {
    if (!this->IsRetired()) m_Log.Add(this->m_Name, ".Delete");
  }
  void OnRetire() override {
    m_Log.Add(this->m_Name, ".Delete");
    Base::OnRetire();
  }
  // Position is only stored, not recorded; -1 in m_X or m_Y means SetPosition was never called.
  void SetPosition(float x, float y) override {
    m_X = x;
    m_Y = y;
  }
  // The frame time is ignored; only the fact of the update is recorded.
  void Update(std::int32_t frameTime) override { m_Log.Add(this->m_Name, ".Update"); }
  void OnPaint() override { m_Log.Add(this->m_Name, ".Draw"); }
  void ReleaseDisplay() override { m_Log.Add(this->m_Name, ".Release"); }
  void RestoreDisplay() override { m_Log.Add(this->m_Name, ".Restore"); }

  float m_X = -1.0f;
  float m_Y = -1.0f;

 protected:
  CallLog& m_Log;
};

// An item of no class of its own.
class PlainItem : public CItem {
 public:
  PlainItem() : CItem(kItemButton) {}
};

// A page that stays open and has no content: the module's abstract operations do nothing.
class PageStub : public CModule {
 public:
  // Init answers true so a page always opens.
  bool Init() override { return true; }
  void Update(std::int32_t milliseconds) override {}
  void Draw() override {}
  void RestoreDisplay() override {}
};

// Only display release and restore are recorded; every other operation stays a no-op from
// PageStub.
class RecordingPage : public PageStub {
 public:
  RecordingPage(CallLog& log, std::string name) : m_Log(log), m_Name(std::move(name)) {}
  void ReleaseDisplay() override { m_Log.Add(m_Name, ".Release"); }
  void RestoreDisplay() override { m_Log.Add(m_Name, ".Restore"); }

 private:
  CallLog& m_Log;
  std::string m_Name;
};

class RecordingCursor : public Recording<CCursorItem> {
 public:
  using Recording::Recording;
  bool Create(const char* name, const char* file, std::int32_t animation, float x, float y,
              std::int32_t referenceWidth, std::int32_t referenceHeight, bool flag,
              bool clip) override {
    // Cursors are made with an empty name, so the name given here is what later AnimOn and AnimOff
    // entries carry; the base Create is not run and the answer is m_CreateAnswer.
    m_Name = name;
    m_Log.Add("Cursor.Create ", m_Name);
    return m_CreateAnswer;
  }
  // Hands back m_Rect as the test set it.
  void GetFrameRect(CFrameRect& rect) override { rect = m_Rect; }
  void AnimSprite(bool on) override { m_Log.Add(m_Name, on ? ".AnimOn" : ".AnimOff"); }

  bool m_CreateAnswer = true;
  CFrameRect m_Rect;
};

class RecordingInterface : public CInterface {
 public:
  RecordingInterface(CallLog& log, std::string name) : m_Log(log), m_Name(std::move(name)) {}
  ~RecordingInterface() override {
    if (!IsRetired()) m_Log.Add(m_Name, ".Delete");
  }
  void OnRetire() override {
    m_Log.Add(m_Name, ".Delete");
    // After recording, the base Destroy runs in place of the base OnRetire.
    CInterface::Destroy();
  }
  bool PreCreate(const char* script) override { return Step("PreCreate", script); }
  bool Create(const char* script) override {
    // The base Create runs first and && short-circuits, so when it fails the "Create" step is
    // neither recorded nor asked.
    return CInterface::Create(script) && Step("Create", script);
  }
  bool Initialize(const char* script) override { return Step("Initialize", script); }
  void Update(std::int32_t frameTime) override { m_Log.Add(m_Name, ".Update"); }
  void ShowHint() override { m_Log.Add(m_Name, ".ShowHint"); }
  void PresentFrame(bool completed) override {
    m_Log.Add(m_Name, completed ? ".PresentFrame complete" : ".PresentFrame early");
  }
  void ShowDraggedItem(bool shown) override {
    m_Log.Add(m_Name, shown ? ".ShowDragged" : ".HideDragged");
  }
  void ForgetHoveredWidget() override { m_Log.Add(m_Name, ".ForgetHovered"); }
  void ReleaseDisplay() override { m_Log.Add(m_Name, ".Release"); }
  void RestoreDisplay() override { m_Log.Add(m_Name, ".Restore"); }

  // Exposes the base's decor sound manager pointer so a test can see which manager the interface
  // holds.
  CSoundManagerEx* DecorSoundManager() const { return m_DecorSoundManager.Get(); }

  std::string m_Failing;  // the creation step that answers false

 private:
  bool Step(const char* step, const char* script) {
    m_Log.Add(m_Name, ".", step, " ", script);
    // With m_Failing set to "Initialize", Initialize records "Root.Initialize <script>" and
    // answers false while the other steps answer true.
    return m_Failing != step;
  }
  CallLog& m_Log;
  std::string m_Name;
};

class RecordingSaveManager : public CScriptSaveManager {
 public:
  explicit RecordingSaveManager(CallLog& log) : m_Log(log) {}
  // Deletion is the only thing this save manager records.
  ~RecordingSaveManager() override { m_Log.Add("SaveStore.Delete"); }

 private:
  CallLog& m_Log;
};

class RecordingScene : public CScene {
 public:
  RecordingScene(CallLog& log, std::string name) : m_Log(log) { m_Name = std::move(name); }
  CItem* FindItem(const char* name) override {
    // Unknown names give nullptr; the test fills m_Items with the items a scene should find.
    return m_Items.count(name) != 0 ? m_Items.at(name) : nullptr;
  }
  void ReleaseDisplay() override { m_Log.Add("Scene.Release"); }
  void RestoreDisplay() override { m_Log.Add("Scene.Restore"); }
  std::map<std::string, CItem*> m_Items;

 private:
  CallLog& m_Log;
};

class RecordingDecor : public CDecor {
 public:
  explicit RecordingDecor(std::string name) { m_Name = std::move(name); }
  // Returns the scene the test attached, nullptr until one is set.
  CScene* CurScene() override { return m_Scene; }
  CScene* m_Scene = nullptr;
};

class RecordingLevel : public CLevel {
 public:
  RecordingLevel(CallLog& log, std::string name) : m_Log(log) { m_Name = std::move(name); }
  ~RecordingLevel() override { m_Log.Add(m_Name, ".Delete"); }
  void Deactivate() override { m_Log.Add(m_Name, ".Deactivate"); }
  void DestroyDecors() override { m_Log.Add(m_Name, ".DestroyDecors"); }
  // Returns the decor the test attached, nullptr until one is set.
  CDecor* GetCurDecorPtr() override { return m_Decor; }
  CDecor* m_Decor = nullptr;

 private:
  CallLog& m_Log;
};

class RecordingTransition : public CTransition {
 public:
  explicit RecordingTransition(CallLog& log) : m_Log(log) {}
  void Start() override { m_Log.Add("Transition.Start"); }
  void Finish() override { m_Log.Add("Transition.Finish"); }
  bool Update(std::int32_t now) override {
    // Records the time handed in, for example "Transition.Update 250", and always answers true.
    m_Log.Add("Transition.Update " + std::to_string(now));
    return true;
  }
  bool Draw() override {
    m_Log.Add("Transition.Draw");
    // Draw's answer is m_Done, so the test controls what the core sees from each draw.
    return m_Done;
  }
  void SetActive(bool active) override { m_Log.Add(active ? "Transition.On" : "Transition.Off"); }
  void SetParams(const std::int32_t*) override { m_Log.Add("Transition.SetParams"); }
  void ReleaseDisplay() override { m_Log.Add("Transition.Release"); }
  void RestoreDisplay() override { m_Log.Add("Transition.Restore"); }
  bool m_Done = false;

 private:
  CallLog& m_Log;
};

// The outside world of the core, recorded. A name in m_Failing makes that call answer false.
class RecordingServices : public CEngineCoreServices {
 public:
  explicit RecordingServices(CallLog& log) : m_Log(log) {}

  bool RegisterItemType(ItemType type) override {
    // The type is used as an index into the five names, so their order must follow the ItemType
    // values: index 0 records "Register FixedView".
    static const char* const kNames[] = {"FixedView", "Warp", "Spw", "Zone", "View"};
    return Answer(std::string("Register ") + kNames[static_cast<int>(type)]);
  }
  bool CreateFonts(CFontManager& fonts, std::int32_t count, const FontDesc* table,
                   std::int32_t charset) override {
    // The charset is kept for inspection; with m_RealItems the engine's own answer replaces the
    // recorded one, so m_Failing cannot make font creation fail.
    m_Charset = charset;
    const bool answer = Answer("CreateFonts");
    return m_RealItems ? CEngineCoreServices::CreateFonts(fonts, count, table, charset) : answer;
  }
  void DeleteFonts(CFontManager& fonts) override {
    m_Log.Add("DeleteFonts");
    if (m_RealItems) CEngineCoreServices::DeleteFonts(fonts);
  }
  bool InitSoundSystem(CDirectDrawWindow&) override { return Answer("InitSoundSystem"); }
  CSoundManagerEx* NewSoundManager() override {
    m_Log.Add("NewSoundManager");
    // Each call makes a new manager named "CoreSound", so its entries read "CoreSound.StopAll",
    // "CoreSound.Update" and so on.
    return new RecordingSoundManager(m_Log, "CoreSound");
  }
  bool InitializeVyxLib() override {
    const bool answer = Answer("InitializeVyxLib");
    return m_RealItems ? CEngineCoreServices::InitializeVyxLib() : answer;
  }
  void ReleaseVyxLib() override {
    m_Log.Add("ReleaseVyxLib");
    if (m_RealItems) CEngineCoreServices::ReleaseVyxLib();
  }
  C3DRenderer* NewRenderer() override {
    m_Log.Add("NewRenderer");
    return new RecordingRenderer(m_Log);
  }
  CCursorItem* NewCursorItem() override {
    auto* cursor = new RecordingCursor(m_Log, "");
    // A cursor fails its Create only when m_Failing holds "Cursor.Create"; every cursor made is
    // kept in m_Cursors so a test can inspect it.
    cursor->m_CreateAnswer = !m_Failing.count("Cursor.Create");
    m_Cursors.push_back(cursor);
    return cursor;
  }
  CTgaItem* NewTgaItem() override { return new Recording<CTgaItem>(m_Log, "Mask"); }
  CPrintManager* NewPrintManager() override { return new CPrintManager(); }

  bool CreateSaveStore(CSaveManager&, std::int32_t capacity, float scale) override {
    // A capacity of 8 records "CreateSaveStore 8", and the call fails only if m_Failing holds that
    // exact text.
    return Answer("CreateSaveStore " + std::to_string(capacity));
  }
  // With m_RealSaves the store saves and loads too, and its answer is the one given.
  bool SaveGame(CSaveManager& store, std::int32_t slot, const char* description) override {
    // A null description records " temporary": slot 3 with a description records "SaveGame 3
    // named", without one "SaveGame 3 temporary".
    const bool answer =
        Answer("SaveGame " + std::to_string(slot) + (description ? " named" : " temporary"));
    return m_RealSaves ? CEngineCoreServices::SaveGame(store, slot, description) : answer;
  }
  bool LoadGame(CSaveManager& store, std::int32_t slot) override {
    const bool answer = Answer("LoadGame " + std::to_string(slot));
    return m_RealSaves ? CEngineCoreServices::LoadGame(store, slot) : answer;
  }
  void ReleaseSaveDisplay(CSaveManager&) override { m_Log.Add("SaveStore.Release"); }
  void RestoreSaveDisplay(CSaveManager&) override { m_Log.Add("SaveStore.Restore"); }

  void SetCameraScreen(float, float, float, float) override { m_Log.Add("SetCameraScreen"); }
  void SetCameraDeadScreen(float, float, float, float) override {
    m_Log.Add("SetCameraDeadScreen");
  }
  void FreePanorama() override { m_Log.Add("FreePanorama"); }
  void SetPanoramaCentring(bool on) override { m_Centring = on; }
  void SetSpritesEnabled(bool enabled) override { m_Log.Add("SpritesEnabled"); }
  void SetZonesEnabled(bool enabled) override { m_Log.Add("ZonesEnabled"); }
  void UpdateMsgBox(std::int32_t) override { m_Log.Add("MsgBox.Update"); }
  void DrawMsgBox() override { m_Log.Add("MsgBox.Draw"); }
  void ReleaseMsgBoxDisplay() override { m_Log.Add("MsgBox.Release"); }
  void RestoreMsgBoxDisplay() override { m_Log.Add("MsgBox.Restore"); }

  bool SelectDisplayDevice(std::string_view driver, std::string_view device) override {
    // Only the device name goes into the entry, so m_Failing names a device, for example
    // "SelectDisplayDevice <device>".
    return Answer("SelectDisplayDevice " + std::string(device));
  }
  bool SelectDisplayDriver(std::string_view driver, int width, int height) override {
    // Only the driver name goes into the entry; width and height are ignored.
    return Answer("SelectDisplayDriver " + std::string(driver));
  }
  void OpenWindow(CDirectDrawWindow&, int width, int height, const CPixelFormat& format,
                  std::uint32_t flags, const CPixelFormat& depthFormat,
                  const char* title) override {
    // An 800 by 600 window with flags 0 records "OpenWindow 800x600 flags 0"; the pixel format is
    // kept for DisplayFormat.
    m_Log.Add("OpenWindow " + std::to_string(width) + "x" + std::to_string(height) + " flags " +
              std::to_string(flags));
    m_RequestedFormat = format;
  }
  CPixelFormat DisplayFormat(CDirectDrawWindow&) override {
    // While m_DisplayFormat equals a default-constructed format the display reports the requested
    // one; a test sets m_DisplayFormat to give the core a different display.
    return m_DisplayFormat == CPixelFormat() ? m_RequestedFormat : m_DisplayFormat;
  }
  void ClearWindow(CDirectDrawWindow&, std::uint32_t colour) override { m_Log.Add("Clear"); }
  bool CanDraw(CDirectDrawWindow&) override { return m_CanDraw; }
  void Flip(CDirectDrawWindow&) override { m_Log.Add("Flip"); }
  // Time stands still at m_Now (100.0 at start) until a test moves it.
  double Now() override { return m_Now; }
  std::uint32_t ProcessorMHz() override {
    m_Log.Add("ProcessorMHz");
    // Always reports 1000 and records that it was asked.
    return 1000;
  }
  void ExitApplication(int code) override { m_Log.Add("ExitApplication"); }

  std::set<std::string> m_Failing;
  bool m_RealSaves = false;
  // With m_RealItems the sprite library and the fonts are the engine's: the script functions
  // make their items.
  bool m_RealItems = false;
  bool m_CanDraw = true;
  double m_Now = 100.0;
  CPixelFormat m_DisplayFormat;  // empty: the format asked for
  CPixelFormat m_RequestedFormat;
  std::int32_t m_Charset = -1;
  bool m_Centring = false;
  std::vector<RecordingCursor*> m_Cursors;

 private:
  // Every answered call is recorded first, then fails only if its exact text is in m_Failing.
  bool Answer(const std::string& call) {
    m_Log.Add(call);
    return m_Failing.count(call) == 0;
  }
  CallLog& m_Log;
};

// A core whose frame steps say when they run; m_Answers makes a step answer 1.
class TestCore : public CCore {
 public:
  TestCore(const std::filesystem::path& config, CallLog& log) : CCore(config), m_Log(log) {}

  // Answer gives 1 only for listed steps, so PreCreateWindow answers true unless "PreCreateWindow"
  // is in m_Answers.
  bool PreCreateWindow() override { return Answer("PreCreateWindow", 0) == 0; }
  void UpdateInput() override { m_Log.Add("UpdateInput"); }
  // The base step is evaluated before Answer runs, so any entries the base step makes come before
  // the "VideoStep" entry, and a listed step replaces the base result with 1.
  std::int32_t VideoStep() override { return Answer("VideoStep", CCore::VideoStep()); }
  std::int32_t MainLoop() override { return Answer("MainLoop", CCore::MainLoop()); }
  std::int32_t ZoneTransitionStep() override {
    return Answer("ZoneTransitionStep", CCore::ZoneTransitionStep());
  }
  // Page, menu and scene steps skip the base work entirely and answer 0 unless listed.
  std::int32_t PageStep() override { return Answer("PageStep", 0); }
  std::int32_t MenuStep() override { return Answer("MenuStep", 0); }
  std::int32_t SceneStep() override { return Answer("SceneStep", 0); }
  std::int32_t UpdateCursor() override { return Answer("UpdateCursor", CCore::UpdateCursor()); }
  std::int32_t TransitionStep() override {
    return Answer("TransitionStep", CCore::TransitionStep());
  }
  std::int32_t EndFrame() override { return Answer("EndFrame", CCore::EndFrame()); }
  CTransition* CreateTransition(std::int32_t kind) override {
    m_Log.Add("CreateTransition " + std::to_string(kind));
    // Hands back m_MadeTransition, which stays nullptr unless the test supplies one.
    return m_MadeTransition;
  }
  void DestroyTransitions(CTransition*) override { m_Log.Add("DestroyTransitions"); }
  // The game's page factory while m_MakesPages is set: each name makes a page handed to the core.
  CModule* StartPuzzle(const char* name) override {
    // With m_MakesPages off, or with no name, no page is made and nullptr comes back.
    if (!m_MakesPages || name == nullptr) return nullptr;
    CModule* page = new RecordingPage(m_Log, name);
    // The new page is queued with the core as well as returned, and its entries carry the puzzle
    // name.
    QueuePuzzle(page);
    return page;
  }

  // Records each command; a movie command "creates its item" when m_MovieCreated says so, and
  // m_Chained queues one more command while a command of its key's type runs.
  bool RunCommand(std::int32_t type, std::size_t index) override {
    // The command is read through the test peer by index so its arguments can be recorded.
    const CoreCommand& command = CCoreTestPeer::Commands(*this)[index];
    std::string entry = "Command " + std::to_string(type);
    // Type 3 with arguments "a" and "b" records "Command 3 a b".
    for (const std::string& argument : command.m_Arguments) entry += " " + argument;
    m_Log.Add(entry);
    if (auto chained = m_Chained.find(type); chained != m_Chained.end()) {
      CoreCommand more = chained->second;
      // The chained command is erased before it is queued, so each key chains once: a second
      // command of the same type queues nothing more.
      m_Chained.erase(chained);
      QueueCommand(std::move(more));
    }
    // Only a display reset runs the base command; a movie answers m_MovieCreated and every other
    // type answers false.
    if (type == CoreCommand::kPlayVideo) return m_MovieCreated;
    if (type == CoreCommand::kResetDisplay) return CCore::RunCommand(type, index);
    return false;
  }

  std::set<std::string, std::less<>> m_Answers;  // steps that answer 1
  std::map<std::int32_t, CoreCommand> m_Chained;
  bool m_MovieCreated = true;
  CTransition* m_MadeTransition = nullptr;  // what CreateTransition makes
  bool m_MakesPages = false;

 private:
  std::int32_t Answer(const char* step, std::int32_t own) {
    m_Log.Add(step);
    // Records the step name, then answers 1 for steps listed in m_Answers and the base result
    // otherwise.
    return m_Answers.count(step) != 0 ? 1 : own;
  }
  CallLog& m_Log;
};

// A game folder at test time: config.ini and a development data root with the main script, the
// interface script and a text bank.
class CoreTest : public testing::Test {
 public:
  void SetUp() override {
    ResetLog();
    // Input state and language are process-wide, so they are reset here and again in TearDown to
    // keep tests apart.
    ResetInputState();
    ResetLanguage();
    CCoreTestPeer::SetRebuildWindow(true);
    SetEngineCoreServices(&m_Services);
    WriteData("CMN/CMN/Scp/Global.scp", "MainRan = 1\n");
    WriteData("CMN/CMN/Scp/Interface.scp", "INTERFACE = {}\n");
    WriteBank();
  }
  void WriteBank() {
    CTextBankWriter bank;
    bank.Add(511, "QZR demo");
    WriteData("CMN/CMN/Txt/qzr_new.bin", bank.Build());
  }
  void TearDown() override {
    CCore::SetInstance(nullptr);
    SetEngineCoreServices(nullptr);
    ResetLog();
    ResetInputState();
    ResetLanguage();
  }

  std::filesystem::path ConfigPath() const { return m_Dir / "config.ini"; }
  // The root ends in "/" so relative paths can follow it directly; it is also written as the
  // INSTALL PATH in config.ini.
  std::string DataRoot() const { return (m_Dir / "data").string() + "/"; }
  void WriteData(const std::string& relative, const std::string& text) {
    m_Dir.Write("data/" + relative, text);
  }
  // [OPTION] keys over the defaults of a development game with its log on.
  void WriteConfig(std::map<std::string, std::string> options = {}) {
    std::map<std::string, std::string> all = {{"DEVMODE", "1"}, {"LOG", "1"}};
    // Test options override the defaults, so {"LOG","0"} replaces LOG=1; std::map keeps keys
    // sorted, so lines come out in key order.
    for (auto& [key, value] : options) all[key] = value;
    std::string text = "[OPTION]\n";
    for (const auto& [key, value] : all) text += key + "=" + value + "\n";
    text += "[INSTALL]\nPATH=" + DataRoot() + "\n";
    m_Dir.Write("config.ini", text);
  }

  // Installs a new test core for the configuration written so far (written when missing).
  TestCore& NewCore() {
    // The default config is written only when none exists, so a test that called WriteConfig first
    // keeps its options.
    if (!std::filesystem::exists(ConfigPath())) WriteConfig();
    CCore::SetInstance(nullptr);  // constructing a core forgets the installed one
    m_Core = new TestCore(ConfigPath(), m_Log);
    CCore::SetInstance(m_Core);
    m_Core->SetLogSwitch(true);
    return *m_Core;
  }

  CCore::CCreateParams Params() {
    CCore::CCreateParams params;
    // The path is held in m_DataPath so the c_str pointer in params stays valid after Params
    // returns, until Params is called again.
    m_DataPath = DataRoot();
    params.m_DataPath = m_DataPath.c_str();
    // The interface is kept in m_Interface so a test can reach it after handing it to the core.
    params.m_Interface = m_Interface = new RecordingInterface(m_Log, "Root");
    params.m_SaveManager = new RecordingSaveManager(m_Log);
    params.m_TextBank = "Txt\\qzr_new.bin";
    // std::size of the two-entry font array gives a count of 2.
    params.m_FontCount = static_cast<std::int32_t>(std::size(m_Fonts));
    params.m_Fonts = m_Fonts;
    return params;
  }
  // A created core; the log of the start-up is dropped.
  TestCore& CreatedCore(std::map<std::string, std::string> options = {}) {
    WriteConfig(std::move(options));
    TestCore& core = NewCore();
    // EXPECT rather than ASSERT lets the test go on, and a failure prints the captured debug text.
    EXPECT_TRUE(core.Create(Params())) << Log();
    // Both the call log and the debug capture are emptied, so a test sees only what happens after
    // creation.
    m_Log.Clear();
    m_Debugger.clear();
    return core;
  }
  // The level `name` made current, with a decor and a panorama scene.
  RecordingLevel& AddCurrentLevel(const std::string& name) {
    auto level = std::make_unique<RecordingLevel>(m_Log, name);
    RecordingLevel& made = *level;
    // Every level added this way shares the fixture's one decor and its "Warp_1" scene.
    made.m_Decor = &m_Decor;
    m_Decor.m_Scene = &m_Scene;
    // The level is moved into the core through the peer; the returned reference stays usable while
    // the core keeps it.
    CCoreTestPeer::AddLevel(*m_Core, name, std::move(level));
    CCoreTestPeer::SetCurLevel(*m_Core, name);
    CCoreTestPeer::SetLevelCurrent(*m_Core, true);
    return made;
  }

  std::string Log() const { return m_Debugger.text(); }
  // A substring search over the captured debug text, so part of a line is enough.
  bool Logged(std::string_view line) const { return Log().find(line) != std::string::npos; }

  testsupport::TempDir m_Dir;
  testsupport::DebugCapture m_Debugger;
  CallLog m_Log;
  // m_Log is declared before m_Services and m_Scene, so it is constructed before they bind a
  // reference to it.
  RecordingServices m_Services{m_Log};
  TestCore* m_Core = nullptr;
  RecordingInterface* m_Interface = nullptr;
  RecordingScene m_Scene{m_Log, "Warp_1"};
  RecordingDecor m_Decor{"hall"};
  std::string m_DataPath;
  FontDesc m_Fonts[2] = {{"Arial", 16, 700, 0}, {"Times New Roman", 14, 500, 0}};
  std::string m_FailingStep;  // the interface's creation step that fails
};

}  // namespace startuptest
