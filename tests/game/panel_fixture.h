#pragma once
// The sprite-panel puzzles' fixture: the common puzzle ground with every call reaching the
// interface below noted in `seen` after "prev ", so one text shows the order of a whole frame,
// and the mouse driven by frames or by screen fractions.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <utility>

#include "framework/input.h"
#include "support/core_test_peer.h"
#include "tests/game/puzzle_test_base.h"

namespace paneltest {

using puzzletest::ColourSprite;
using puzzletest::CursorServices;
using puzzletest::Jpeg;
using puzzletest::Note;
using puzzletest::RecordingScript;

class PanelTest : public puzzletest::PuzzleTestBase {
 protected:
  void SetUp() override {
    PuzzleTestBase::SetUp();
    m_Below.m_Echo = puzzletest::RecordingBelow::Echo::kAll;
    m_Below.m_EchoPrefix = "prev ";
  }
  // The names of the core's registered items in registration order, but for the cursors (named
  // by their files).
  std::string RegisteredNames() {
    std::string names;
    for (const auto& item : CCoreTestPeer::RegisteredItems(*m_Core)) {
      if (item->GetName().find('\\') == std::string::npos) names += item->GetName() + ";";
    }
    return names;
  }
  // One frame of the mouse at (x, y) of the screen, pressed or not, through `face`'s Update.
  void MouseFrame(CInterface& face, int x, int y, bool press, std::int32_t ms) {
    MousePosition = {x, y};
    CCoreTestPeer::SetLeftButtonStates(*m_Core, press, false);
    face.Update(ms);
    CCoreTestPeer::SetLeftButtonStates(*m_Core, false, m_Core->Input().PreviousLeftButton());
  }
  // The recording script of "scp\<stem>.scp".
  void WriteRecordingScript(const std::string& stem, const std::string& extra = "") {
    WriteScript("scp\\" + stem + ".scp", puzzletest::kPanelNotes, extra);
  }
  bool Global(const char* name) {
    bool flag = false;
    GetScriptGlobalBool(name, flag);
    return flag;
  }
  bool Logged(const std::string& line) const { return Log().find(line) != std::string::npos; }
  // A left press at the screen fraction, seen by the next interface update.
  void Press(float x, float y) {
    MousePosition = {std::int32_t(x * float(m_Core->Display().m_ScreenWidth)),
                     std::int32_t(y * float(m_Core->Display().m_ScreenHeight))};
    CCoreTestPeer::SetLeftButtonStates(*m_Core, true, false);
  }
  void Release() { CCoreTestPeer::SetLeftButtonStates(*m_Core, false, false); }
  // Where `widget` answers the root's hit test along the row at `at` (across) or the column at
  // `at`, in thousandths of the screen; {-1, -1} when nowhere. The far end is the last
  // thousandth inside, the hit test being half-open.
  static std::pair<float, float> Span(CWidget& root, const CWidget* widget, float at, bool across) {
    std::pair<float, float> span{-1.0f, -1.0f};
    for (int i = 0; i <= 1000; ++i) {
      const float t = float(i) / 1000.0f;
      if (root.HitTest(across ? t : at, across ? at : t) != widget) continue;
      if (span.first < 0.0f) span.first = t;
      span.second = t;
    }
    return span;
  }
};

}  // namespace paneltest
