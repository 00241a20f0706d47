#pragma once
// The real core over a scratch data folder on an 800 x 600 screen, for the puzzle pages: bare
// cursors in every slot, a sound manager that records what it is asked, a recording interface
// to stand below the puzzles, and the mouse moved and pressed on the 800 x 600 grid.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/core_services.h"
#include "core/cursor_item.h"
#include "framework/input.h"
#include "media/sound_manager_ex.h"
#include "platform/jpeg.h"
#include "script/script_globals.h"
#include "tests/game/panel_fixture.h"
#include "tests/ui/sprite_fixture.h"
#include "ui/interface.h"
#include "ui/module.h"
#include "ui/vyx_item.h"

namespace puzzletest {

using Calls = std::vector<std::string>;

// Cursors without sprite files, as the sprite-panel tests have them.
using paneltest::CursorServices;

// Says what it was asked, in one list.
class RecordingSounds : public CSoundManagerEx {
 public:
  explicit RecordingSounds(Calls& calls) : m_Calls(calls) {}
  bool CreateSound(const char* name, const char* file, std::int32_t category, bool autoDestroy,
                   bool loadNow) override {
    m_Calls.push_back(std::string("create ") + name + " " + file + " " + std::to_string(category) +
                      (autoDestroy ? " auto" : "") + (loadNow ? " now" : ""));
    return true;
  }
  bool DestroySound(const char* name) override {
    m_Calls.push_back(std::string("destroy ") + name);
    return true;
  }
  bool PlaySound(const char* name, std::int32_t count, bool loop) override {
    m_Calls.push_back(std::string("play ") + name + " " + std::to_string(count) +
                      (loop ? " loop" : ""));
    return true;
  }

 private:
  Calls& m_Calls;
};

// The interface below a puzzle interface, noting what reaches it; its updates go into the
// scripts' `seen` too, so their place among the script's handlers shows.
class RecordingBelow : public CInterface {
 public:
  void Update(std::int32_t milliseconds) override {
    m_Calls.push_back("below update");
    std::string seen;
    GetScriptGlobalString("seen", seen);
    SetScriptGlobalString("seen", (seen + "below update;").c_str());
    CInterface::Update(milliseconds);
  }
  void Draw() override { m_Calls.push_back("below draw"); }
  bool PlayDialog(const char*, std::int32_t, std::int32_t, std::uint32_t,
                  CSoundManagerEx*) override {
    m_Calls.push_back("below dialog");
    return true;
  }
  void StopDialog() override { m_Calls.push_back("below stop"); }
  Calls m_Calls;
};

class PuzzlePageTest : public uitest::SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    m_Core->m_ScreenWidth = 800;
    m_Core->m_ScreenHeight = 600;
    BackBuffer.Destroy();
    BackBuffer.Initialize(800, 600, m_Core->m_ScreenFormat, 0);
    SetCoreServices(&m_Services);
    ASSERT_TRUE(m_Core->AllocTabCursor());
    for (std::int32_t slot : {0, 8, 11, 12}) m_Core->Cursor(slot, "VYX\\cursor.vyx");
    m_OwnSounds = std::move(m_Core->m_SoundManager);
    m_Core->m_SoundManager = std::make_unique<RecordingSounds>(m_Sounds);
    SetScriptGlobalString("seen", "");
    m_Core->m_LeftButton = m_Core->m_PreviousLeftButton = false;
  }
  void TearDown() override {
    while (m_Core->m_CurPage != nullptr) m_Core->StopPuzzleIm();
    m_Core->m_CurInterface = nullptr;
    m_Core->m_RootInterface = nullptr;
    m_Below.reset();
    m_Core->m_SoundManager = std::move(m_OwnSounds);
    m_Core->m_LeftButton = m_Core->m_PreviousLeftButton = false;
    SetCoreServices(nullptr);
    SpriteTest::TearDown();
  }

  // The interface current below the page; a test may put another one there first.
  void UseBelow(std::unique_ptr<CInterface> below) {
    m_Below = std::move(below);
    m_Core->m_RootInterface = m_Below.get();
    m_Core->m_CurInterface = m_Below.get();
  }
  RecordingBelow& MakeRecordingBelow() {
    auto below = std::make_unique<RecordingBelow>();
    below->Create(nullptr);
    RecordingBelow& ref = *below;
    UseBelow(std::move(below));
    return ref;
  }
  void Open(CModule* page) {
    m_Core->QueuePuzzle(page);
    m_Core->RunCommandQueue();
  }
  // Runs the queued closing, if any.
  void RunQueue() { m_Core->RunCommandQueue(); }
  CInterface* Face() const { return m_Core->m_CurInterface; }

  // One frame of the current interface, one sprite period after the last.
  void Frame() {
    m_Time += 66;
    m_Core->m_FrameTime = m_Time;
    Face()->Update(m_Time);
    m_Core->m_PreviousLeftButton = m_Core->m_LeftButton;
  }
  void MoveTo(int x, int y) { MousePosition = {x, y}; }
  // A press in one frame, the release in the next, at the same place unless given another.
  void Click(int x, int y) { Click(x, y, x, y); }
  void Click(int x, int y, int releaseX, int releaseY) {
    MoveTo(x, y);
    m_Core->m_LeftButton = true;
    Frame();
    MoveTo(releaseX, releaseY);
    m_Core->m_LeftButton = false;
    Frame();
  }

  // An interface script whose handlers write into `seen`: "Initialize;", "Update;" (counted
  // once), "w Event item;" for widget events.
  void WriteFaceScript(const std::string& file, const std::string& table,
                       const std::string& extra = "") {
    WriteSprite(file,
                table + " = {}\nfunction " + table + ".Initialize() seen = seen .. 'init;' end\n" +
                    "function " + table + ".UnInitialize() end\n" + "function " + table +
                    ".WidgetNotify(w, e, i, t) seen = seen .. w .. ' ' .. e .. ';' end\n" + extra);
  }
  void WritePageScript(const std::string& file, const std::string& table) {
    WriteSprite(file, table + " = {}\nfunction " + table + ".UnInitialize() end\n");
  }
  void WritePicture(const std::string& file, int width = 32, int height = 24) {
    const std::string rgb(std::size_t(width * height * 3), char(90));
    WriteSprite(file,
                platform::JpegCompress(reinterpret_cast<const std::uint8_t*>(rgb.data()), width,
                                       height, width * 3, platform::JpegColor::kBgr, 90));
  }
  void WriteFrames(const std::string& file, int frames, int width = 40, int height = 30) {
    WriteSprite(file, uitest::SpriteFile(frames, width, height));
  }
  std::string Global(const char* name) {
    std::string text;
    GetScriptGlobalString(name, text);
    return text;
  }

  CursorServices m_Services;
  Calls m_Sounds;
  std::unique_ptr<CSoundManagerEx> m_OwnSounds;
  std::unique_ptr<CInterface> m_Below;
  std::int32_t m_Time = 1000;
};

}  // namespace puzzletest
