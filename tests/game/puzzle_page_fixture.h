#pragma once
// The puzzle pages' fixture over the common puzzle ground: bare cursors in every slot, a sound
// manager that records what it is asked, the interface below chosen by each test (none until
// then; the recording one echoes its updates into `seen`), and the mouse moved and pressed on
// the 800 x 600 grid.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core.h"
#include "engine/script_globals.h"
#include "framework/input.h"
#include "media/sound_manager_ex.h"
#include "support/core_test_peer.h"
#include "tests/game/puzzle_test_base.h"
#include "tests/ui/sprite_fixture.h"
#include "ui/interface.h"
#include "ui/module.h"
#include "ui/vyx_item.h"

namespace puzzletest {

using Calls = std::vector<std::string>;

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

class PuzzlePageTest : public PuzzleTestBase {
 protected:
  void SetUp() override {
    PuzzleTestBase::SetUp();
    CCoreTestPeer::SetRootInterface(*m_Core, nullptr);
    m_Core->SetCurInterface(nullptr);
    m_Below.m_Echo = RecordingBelow::Echo::kUpdates;
    m_Below.m_EchoPrefix = "below ";
    for (std::int32_t slot : {0, 8, 11, 12}) m_Core->Cursor(slot, "VYX\\cursor.vyx");
    m_OwnSounds = CCoreTestPeer::SetSoundManager(
        *m_Core, RetiredPtr<CSoundManagerEx>(new RecordingSounds(m_Sounds)));
    CCoreTestPeer::SetLeftButtonStates(*m_Core, false, false);
  }
  void TearDown() override {
    while (CCoreTestPeer::CurPage(*m_Core) != nullptr) m_Core->StopPuzzleIm();
    m_Core->SetCurInterface(nullptr);
    CCoreTestPeer::SetRootInterface(*m_Core, nullptr);
    m_Other.reset();
    CCoreTestPeer::SetSoundManager(*m_Core, std::move(m_OwnSounds));
    CCoreTestPeer::SetLeftButtonStates(*m_Core, false, false);
    PuzzleTestBase::TearDown();
  }

  // The interface current below the page; a test may put another one there first.
  void UseBelow(std::unique_ptr<CInterface> below) {
    m_Other = std::move(below);
    Install(m_Other.get());
  }
  RecordingBelow& MakeRecordingBelow() {
    Install(&m_Below);
    return m_Below;
  }
  void Install(CInterface* below) {
    CCoreTestPeer::SetRootInterface(*m_Core, below);
    m_Core->SetCurInterface(below);
  }
  // The interface the test put below the page.
  CInterface* Below() const { return CCoreTestPeer::RootInterface(*m_Core); }
  // Runs the queued closing, if any.
  void RunQueue() { m_Core->RunCommandQueue(); }
  CInterface* Face() const { return m_Core->GetCurInterface(); }

  // One frame of the current interface, one sprite period after the last.
  void Frame() {
    m_Time += 66;
    CCoreTestPeer::SetFrameTime(*m_Core, m_Time);
    Face()->Update(m_Time);
    CCoreTestPeer::SetLeftButtonStates(*m_Core, m_Core->Input().LeftButton(),
                                       m_Core->Input().LeftButton());
  }
  void MoveTo(int x, int y) { MousePosition = {x, y}; }
  // A press in one frame, the release in the next, at the same place unless given another.
  void Click(int x, int y) { Click(x, y, x, y); }
  void Click(int x, int y, int releaseX, int releaseY) {
    MoveTo(x, y);
    CCoreTestPeer::SetLeftButtonStates(*m_Core, true, m_Core->Input().PreviousLeftButton());
    Frame();
    MoveTo(releaseX, releaseY);
    CCoreTestPeer::SetLeftButtonStates(*m_Core, false, m_Core->Input().PreviousLeftButton());
    Frame();
  }

  void WriteFrames(const std::string& file, int frames, int width = 40, int height = 30) {
    WriteSprite(file, uitest::SpriteFile(frames, width, height));
  }
  std::string Global(const char* name) {
    std::string text;
    GetScriptGlobalString(name, text);
    return text;
  }

  Calls m_Sounds;
  RetiredPtr<CSoundManagerEx> m_OwnSounds;
  std::unique_ptr<CInterface> m_Other;  // the one a test put below instead of the recording one
  std::int32_t m_Time = 1000;
};

}  // namespace puzzletest
