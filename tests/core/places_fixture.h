/*
 * Builds a test core whose levels, pages, interfaces, menu screen and movie items are fakes that
 * write each call to one shared CallLog. PlacesServices makes a FakeLevel only for a file entered
 * in its file-to-name map and keeps a non-owning pointer to it. Each FakeLevel owns its
 * FakeDecors, and each decor owns its FakeScenes. PlacesTest::Core() must run before Frame, Frames
 * or CurrentLevel, since those use the core it stores. Frame clears the log before each frame, so
 * a test reads only that frame's entries.
 */
#pragma once
// A created core whose levels, pages, menu screen and movie are recording stand-ins, over the
// recording services of the start-up fixture. The core's own frame steps run; each says when it
// runs, so a test reads which frames ended early.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/script_globals.h"
#include "engine/warp_state.h"
#include "render3d/frame.h"
#include "startup_fixture.h"
#include "support/core_test_peer.h"
#include "ui/menu.h"
#include "ui/video_item.h"
#include "world/level.h"

namespace placestest {

using startuptest::CallLog;
using Entries = std::vector<std::string>;

// IsViewSettled answers m_Settled, so a test can hold a view change open by setting it false.
// SetView logs the view with its smooth value and always succeeds.
class FakeScene : public CScene {
 public:
  FakeScene(CallLog& log, std::string name, C3DVector warpPosition)
      : m_WarpPosition(warpPosition), m_Log(log) {
    m_Name = std::move(name);
    m_Active = true;
  }
  bool SetView(const char* view, std::int32_t smooth) override {
    m_Log.Add(m_Name, ".SetView ", view, " ", std::to_string(smooth));
    return true;
  }
  bool IsViewSettled() override { return m_Settled; }
  void Draw() override { m_Log.Add(m_Name, ".Draw"); }
  C3DFrame* GetViewFrame() override { return &m_Camera; }
  void SetScriptId(std::int32_t handle) { m_ScriptId = handle; }

  bool m_Settled = true;
  C3DFrame m_Camera;
  C3DVector m_WarpPosition;  // of the decor's frame that this scene's number names

 private:
  CallLog& m_Log;
};

class FakeDecor : public CDecor {
 public:
  FakeDecor(CallLog& log, std::string name) : m_Log(log) { m_Name = std::move(name); }
  CScene* CurScene() override { return m_CurScene; }
  void Update(std::int32_t frameTime) override { m_Log.Add(m_Name, ".Update"); }
  void UpdateSounds() override { m_Log.Add(m_Name, ".UpdateSounds"); }
  // With no current scene this answers a default frame. Otherwise the frame sits against RootFrame
  // at the scene's warp position: garden's Warp_1 gives (7, 0, 3).
  C3DFrame GetCurWarpFrame() override {
    C3DFrame frame;
    if (m_CurScene != nullptr) frame.SetPosition(*RootFrame, m_CurScene->m_WarpPosition);
    return frame;
  }
  // The map is keyed by name, so adding a name a second time replaces the scene held under it.
  FakeScene& AddFakeScene(const std::string& name, C3DVector warpPosition) {
    auto& scene = m_Scenes[name];
    scene = std::make_unique<FakeScene>(m_Log, name, warpPosition);
    return *scene;
  }
  // An unknown name answers false and keeps the scene that was current.
  bool SetCurScene(const char* name) override {
    const auto found = m_Scenes.find(name);
    if (found == m_Scenes.end()) return false;
    m_CurScene = found->second.get();
    return true;
  }

  std::map<std::string, std::unique_ptr<FakeScene>> m_Scenes;
  FakeScene* m_CurScene = nullptr;

 private:
  CallLog& m_Log;
};

// A level of two decors: "entry" with the scenes "Warp_1" and "Warp_2", "garden" with "Warp_1".
class FakeLevel : public CLevel {
 public:
  // What the end of the level's scenes may do meanwhile, as their scripts' UnInitialize.
  std::function<void()> m_OnDelete;

  // Both decors have a "Warp_1", so which of the two is reached depends on the decor made current
  // first.
  FakeLevel(CallLog& log, std::string name, std::string file) : m_Log(log) {
    m_Name = std::move(name);
    m_FileName = std::move(file);
    FakeDecor& entry = AddDecor("entry");
    entry.AddFakeScene("Warp_1", {1.0f, 0.0f, 0.0f});
    entry.AddFakeScene("Warp_2", {2.0f, 0.5f, -1.0f});
    AddDecor("garden").AddFakeScene("Warp_1", {7.0f, 0.0f, 3.0f});
  }
  // Delete is logged before m_OnDelete runs, so anything the callback logs comes after it.
  ~FakeLevel() override {
    m_Log.Add(m_Name, ".Delete");
    if (m_OnDelete) m_OnDelete();
  }
  // Clearing the decor makes SetCurScene and SetView answer false until SetCurDecor succeeds
  // again.
  void Deactivate() override {
    m_Log.Add(m_Name, ".Deactivate");
    m_CurDecor = nullptr;
  }
  void DestroyDecors() override { m_Log.Add(m_Name, ".DestroyDecors"); }
  bool SetCurDecor(const char* name) override {
    m_Log.Add(m_Name, ".SetCurDecor ", name);
    const auto found = m_Decors.find(name);
    if (found == m_Decors.end()) return false;
    m_CurDecor = found->second.get();
    return true;
  }
  // The call is logged even when it fails, for example before any decor is current.
  bool SetCurScene(const char* name) override {
    m_Log.Add(m_Name, ".SetCurScene ", name);
    return m_CurDecor != nullptr && m_CurDecor->SetCurScene(name);
  }
  // "nowhere" is the only view refused while a decor is current.
  bool SetView(const char* view, bool noTransition) override {
    m_Log.Add(m_Name, ".SetView ", view, noTransition ? " now" : " smooth");
    return m_CurDecor != nullptr && std::string(view) != "nowhere";
  }
  // The values are kept so a test can check the camera the core set.
  void SetCurCamera(const CQuaternion& orientation, const C3DVector& position,
                    float fieldOfView) override {
    m_Log.Add(m_Name, ".SetCurCamera");
    m_Orientation = orientation;
    m_Position = position;
    m_FieldOfView = fieldOfView;
  }
  void SaveWarpState() override { m_Log.Add(m_Name, ".SaveWarpState"); }
  CDecor* GetCurDecorPtr() override { return m_CurDecor; }

  // Decor and Scene use at(), so an unknown name throws std::out_of_range.
  FakeDecor& Decor(const std::string& name) { return *m_Decors.at(name); }
  FakeScene& Scene(const std::string& decor, const std::string& scene) {
    return *Decor(decor).m_Scenes.at(scene);
  }

  CQuaternion m_Orientation;
  C3DVector m_Position;
  float m_FieldOfView = 0.0f;

 private:
  FakeDecor& AddDecor(const std::string& name) {
    auto& decor = m_Decors[name];
    decor = std::make_unique<FakeDecor>(m_Log, name);
    return *decor;
  }
  std::map<std::string, std::unique_ptr<FakeDecor>> m_Decors;
  FakeDecor* m_CurDecor = nullptr;
  CallLog& m_Log;
};

// initAnswer is what Init returns, so a test can make a page fail to start. OnRetire logs Delete,
// and the destructor logs it only while IsRetired is false.
class FakePage : public startuptest::PageStub {
 public:
  FakePage(CallLog& log, std::string name, bool initAnswer = true)
      : m_Log(log), m_Name(std::move(name)), m_InitAnswer(initAnswer) {}
  ~FakePage() override {
    if (!IsRetired()) m_Log.Add(m_Name, ".Delete");
  }
  void OnRetire() override {
    m_Log.Add(m_Name, ".Delete");
    CModule::Destroy();
  }
  bool Init() override {
    m_Log.Add(m_Name, ".Init");
    return m_InitAnswer;
  }
  void Update(std::int32_t frameTime) override { m_Log.Add(m_Name, ".Update"); }
  void Draw() override { m_Log.Add(m_Name, ".Draw"); }

 private:
  CallLog& m_Log;
  std::string m_Name;
  bool m_InitAnswer;
};

// script defaults to -1. Delete is logged by OnRetire or by the destructor, going by IsRetired, as
// in FakePage.
class FakeInterface : public CInterface {
 public:
  FakeInterface(CallLog& log, std::string name, std::int32_t script = -1)
      : m_Log(log), m_Name(std::move(name)) {
    m_ScriptId = script;
  }
  ~FakeInterface() override {
    if (!IsRetired()) m_Log.Add(m_Name, ".Delete");
  }
  void OnRetire() override {
    m_Log.Add(m_Name, ".Delete");
    CInterface::Destroy();
  }
  void Draw() override { m_Log.Add(m_Name, ".Draw"); }
  void StopDialog() override { m_Log.Add(m_Name, ".StopDialog"); }
  void ForgetHoveredWidget() override { m_Log.Add(m_Name, ".ForgetHovered"); }
  void MarkMsgBoxShown(bool shown) { m_MsgBoxShown = shown; }

 private:
  CallLog& m_Log;
  std::string m_Name;
};

// The menu screen; a created one loads its script into the core's script host.
class FakeMenu : public CMenu {
 public:
  // With createAnswer false, Create fails after logging and takes no script handle.
  FakeMenu(CallLog& log, bool createAnswer) : m_Log(log), m_CreateAnswer(createAnswer) {}
  ~FakeMenu() override {
    if (!IsRetired()) m_Log.Add("Menu.Delete");
  }
  void OnRetire() override {
    m_Log.Add("Menu.Delete");
    CMenu::Destroy();
  }
  bool Create(const char* name, const char* scriptFile, const char* musicFile,
              float value) override {
    // value is cast to int before logging, so 0.75 logs as "0".
    m_Log.Add("Menu.Create ", name, " ", scriptFile, " '", musicFile, "' ",
              std::to_string(static_cast<int>(value)));
    if (!m_CreateAnswer) return false;
    // The handle is stored before the script is created. Create answers whatever the core's script
    // host answers.
    m_ScriptId = CScriptManager::NewHandle();
    return CCore::GetInstance()->Scripts().CreateScript(this, m_ScriptId, scriptFile);
  }
  void Update(std::int32_t frameTime) override { m_Log.Add("Menu.Update"); }
  void Draw() override { m_Log.Add("Menu.Draw"); }
  void PauseSound(const char* name) override { m_Log.Add("Menu.PauseSound ", name); }
  void ResumeSound(const char* name) override { m_Log.Add("Menu.ResumeSound ", name); }

 private:
  CallLog& m_Log;
  bool m_CreateAnswer;
};

// What the next movie items do; the core owns the items themselves.
struct MovieControl {
  bool m_Create = true;
  bool m_Start = true;
  std::int32_t m_Status = CVideoItem::kPlaying;
};

class FakeMovie : public CVideoItem {
 public:
  FakeMovie(CallLog& log, const MovieControl& control) : m_Log(log), m_Control(control) {}
  ~FakeMovie() override {
    if (!IsRetired()) m_Log.Add("Movie.Delete");
  }
  void OnRetire() override {
    m_Log.Add("Movie.Delete");
    CVideoItem::OnRetire();
  }
  // The rectangle is logged truncated to whole numbers, so x = 12.9 shows as "12".
  bool Create(const char* name, platform::WindowHandle, const char* file, float x, float y,
              float width, float height, std::int32_t, std::int32_t) override {
    m_Name = name;
    m_Log.Add("Movie.Create ", file, " ", Number(x), " ", Number(y), " ", Number(width), " ",
              Number(height));
    return m_Control.m_Create;
  }
  bool Play() override {
    m_Log.Add("Movie.Start");
    return m_Control.m_Start;
  }
  bool Stop() override {
    m_Log.Add("Movie.Stop");
    return true;
  }
  std::int32_t GetState() override { return m_Control.m_Status; }
  bool SetSubTitles(const char* file, std::int32_t, CSubTitleReader*) override {
    m_Log.Add("Movie.SubTitles ", file);
    return true;
  }
  void Update(std::int32_t) override { m_Log.Add("Movie.Update"); }
  void OnPaint() override { m_Log.Add("Movie.Draw"); }

 private:
  static std::string Number(float value) { return std::to_string(static_cast<int>(value)); }
  CallLog& m_Log;
  const MovieControl& m_Control;
};

// The recording services, which also read level files, make menu screens and movie items.
class PlacesServices : public startuptest::RecordingServices {
 public:
  explicit PlacesServices(CallLog& log) : RecordingServices(log), m_Log(log) {}
  // An unlisted file answers false and leaves level untouched. The level owns the FakeLevel, and
  // m_MadeLevels only points at it.
  bool CreateLevel(const char* file, std::string& name, std::unique_ptr<CLevel>& level) override {
    m_Log.Add("CreateLevel ", file);
    const auto found = m_LevelFiles.find(file);
    if (found == m_LevelFiles.end()) return false;
    name = found->second;
    auto* made = new FakeLevel(m_Log, name, file);
    m_MadeLevels.push_back(made);
    level.reset(made);
    return true;
  }
  CMenu* NewMenu() override {
    m_Log.Add("NewMenu");
    return new FakeMenu(m_Log, m_MenuCreates);
  }
  CVideoItem* NewVideoItem() override {
    // With m_NoMovieMemory set, the core gets no video item at all.
    if (m_NoMovieMemory) return nullptr;
    return new FakeMovie(m_Log, m_Movie);
  }
  // Logs the call and always reports success.
  bool UpdateGame(CSaveManager&) override {
    m_Log.Add("SaveStore.UpdateGame");
    return true;
  }

  std::map<std::string, std::string> m_LevelFiles;  // level file -> the name the file holds
  // Pointers in creation order, owned by the core's levels; Core() clears the list.
  std::vector<FakeLevel*> m_MadeLevels;
  bool m_MenuCreates = true;
  bool m_NoMovieMemory = false;
  MovieControl m_Movie;

 private:
  CallLog& m_Log;
};

// The core with its own steps, each recorded when it runs, and its hooks recorded.
class PlacesCore : public CCore {
 public:
  PlacesCore(const std::filesystem::path& config, CallLog& log) : CCore(config), m_Log(log) {}

  // Each step runs CCore's own step first and logs its name afterwards. An answer of 1 adds "
  // ends", as in "PageStep ends".
  std::int32_t VideoStep() override { return Step("VideoStep", CCore::VideoStep()); }
  std::int32_t MainLoop() override { return Step("MainLoop", CCore::MainLoop()); }
  std::int32_t ZoneTransitionStep() override {
    return Step("ZoneTransitionStep", CCore::ZoneTransitionStep());
  }
  std::int32_t PageStep() override { return Step("PageStep", CCore::PageStep()); }
  std::int32_t MenuStep() override { return Step("MenuStep", CCore::MenuStep()); }
  std::int32_t SceneStep() override { return Step("SceneStep", CCore::SceneStep()); }
  // Logs the kind and answers null, so the core never receives a transition object.
  CTransition* CreateTransition(std::int32_t kind) override {
    m_Log.Add("Transition ", std::to_string(kind));
    return nullptr;
  }
  bool ShouldStopVideo(const char* movieFile, std::int32_t value) override {
    m_Log.Add("ShouldStopVideo ", movieFile, " ", std::to_string(value));
    return m_StopMovie;
  }
  void OnVideoStarting() override { m_Log.Add("OnVideoStarting"); }
  void OnVideoStopped() override { m_Log.Add("OnVideoStopped"); }
  void BeforeSceneDraw() override { m_Log.Add("BeforeSceneDraw"); }
  void AfterSceneDraw() override { m_Log.Add("AfterSceneDraw"); }
  void BeforeInterfaceDraw() override { m_Log.Add("BeforeInterfaceDraw"); }
  void AfterInterfaceDraw() override { m_Log.Add("AfterInterfaceDraw"); }
  // Logs the handle, name and command, then passes every argument on to CCore.
  void OnItemEvent(std::int32_t handle, const char* name, const char* command,
                   std::uintptr_t value1, std::uint32_t value2) override {
    m_Log.Add("Event ", std::to_string(handle), " ", name, " ", command);
    CCore::OnItemEvent(handle, name, command, value1, value2);
  }

 private:
  std::int32_t Step(const char* step, std::int32_t answer) {
    m_Log.Add(step, answer == 1 ? " ends" : "");
    return answer;
  }
  CallLog& m_Log;

 public:
  bool m_StopMovie = false;  // what ShouldStopVideo answers
};

class PlacesTest : public startuptest::CoreTest {
 public:
  // The places services replace the start-up ones after the base SetUp, and the mouse starts at
  // the default position.
  void SetUp() override {
    CoreTest::SetUp();
    SetEngineCoreServices(&m_Places);
    MousePosition = {};
  }

  void TearDown() override {
    // An interface of a test made current is the test's, not the core's to delete.
    if (m_PlacesCore != nullptr && CCoreTestPeer::RootInterface(*m_PlacesCore) != nullptr) {
      m_PlacesCore->SetCurInterface(m_PlacesCore->GetRootInterface());
    }
    CoreTest::TearDown();
  }

  // A created core over a root interface of its own; the start-up's log is dropped.
  PlacesCore& Core(std::map<std::string, std::string> options = {}) {
    // The old instance is cleared before the new core is built. The new core is made the instance
    // before Create, since FakeMenu::Create reaches the script host through CCore::GetInstance.
    WriteConfig(std::move(options));
    CCore::SetInstance(nullptr);
    m_Places.m_MadeLevels.clear();
    m_PlacesCore = new PlacesCore(ConfigPath(), m_Log);
    CCore::SetInstance(m_PlacesCore);
    m_PlacesCore->SetLogSwitch(true);
    CCore::CCreateParams params = Params();
    // The interface from Params is deleted before being replaced by a Root FakeInterface with
    // script kRootScript.
    delete params.m_Interface;
    params.m_Interface = m_Root = new FakeInterface(m_Log, "Root", kRootScript);
    EXPECT_TRUE(m_PlacesCore->Create(params)) << Log();
    // Start-up entries and debugger output are dropped, so a test sees only what follows.
    m_Log.Clear();
    m_Debugger.clear();
    return *m_PlacesCore;
  }

  // One frame; answers what it did.
  Entries Frame() {
    // Clearing first keeps earlier entries out of this frame's answer.
    m_Log.Clear();
    CCore::ProcessFrame();
    return m_Log.Entries();
  }
  // `count` frames; answers what they did, one after the other.
  Entries Frames(int count) {
    // Because each Frame clears the log, m_Log keeps only the last frame afterwards. The answer is
    // the concatenation of all frames.
    Entries all;
    for (int i = 0; i < count; ++i) {
      const Entries frame = Frame();
      all.insert(all.end(), frame.begin(), frame.end());
    }
    return all;
  }
  // The recorded entries that are among `wanted`, in the order they were made: `wanted` itself
  // when each was made once and in that order.
  Entries Seen(const Entries& wanted) const {
    // Duplicates and order come from the log. With wanted {"A", "B"} and a log of B, A, B, the
    // answer is {B, A, B}.
    Entries picked;
    for (const std::string& entry : m_Log.Entries()) {
      if (Has(wanted, entry)) picked.push_back(entry);
    }
    return picked;
  }
  bool Has(const Entries& entries, const std::string& entry) const {
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
  }
  // The search restarts one character after each hit, so overlapping hits count. "aa" in "aaa"
  // counts 2, and a line also matches inside a longer one.
  std::size_t Count(const std::string& line) const {
    std::size_t count = 0;
    const std::string text = Log();
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
      ++count;
    }
    return count;
  }

  // The level of `file`, loaded and made current at its decor "entry" and scene "Warp_1".
  FakeLevel& CurrentLevel(const std::string& file, const std::string& name) {
    // The file must be entered in the services' map before LoadLevel, or CreateLevel refuses it.
    m_Places.m_LevelFiles[file] = name;
    m_PlacesCore->LoadLevel(file.c_str());
    m_PlacesCore->SetStateLevel(name.c_str(), "entry", "Warp_1", "");
    Frames(3);  // load and switch, then the change of place
    EXPECT_STREQ(m_PlacesCore->GetCurSceneName(), "Warp_1");
    // The level is the one CreateLevel made last. The log is then cleared so the test starts from
    // the settled place.
    FakeLevel* level = m_Places.m_MadeLevels.back();
    m_Log.Clear();
    return *level;
  }

  // Script id given to the Root interface that Core() builds.
  static constexpr std::int32_t kRootScript = 41;
  PlacesServices m_Places{m_Log};
  PlacesCore* m_PlacesCore = nullptr;
  FakeInterface* m_Root = nullptr;
};

}  // namespace placestest
