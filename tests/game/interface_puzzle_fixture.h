#pragma once
// The scratch game for the interface puzzles: a core with its cursor table, a recording
// interface below the puzzle, scripts whose handlers append each call to the global `seen`, tiny
// sprite files and JPEG pictures under the game's names, pages opened and closed through the
// core's queue, and a probe that reads a widget's screen span by hit-testing.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>

#include "core/core.h"
#include "core/core_services.h"
#include "core/cursor_item.h"
#include "framework/input.h"
#include "platform/jpeg.h"
#include "script/script_globals.h"
#include "tests/ui/sprite_fixture.h"
#include "ui/interface.h"
#include "ui/widget.h"

namespace puzzletest {

// A cursor that needs no sprite file.
class BareCursor : public CCursorItem {
 public:
  bool Create(const char* name, const char*, std::int32_t, float x, float y, std::int32_t,
              std::int32_t, bool, bool) override {
    return Init(name, x, y, 0.0f, 0.0f);
  }
};

class CursorServices : public CCoreServices {
 public:
  CCursorItem* NewCursorItem() override { return new BareCursor(); }
};

// The interface below a puzzle interface, noting in `seen` what reaches it.
class RecordingRoot : public CInterface {
 public:
  void Update(std::int32_t milliseconds) override {
    Note("below update;");
    CInterface::Update(milliseconds);
  }
  void Draw() override { Note("below draw;"); }
  bool PlayDialog(const char*, std::int32_t, std::int32_t, std::uint32_t,
                  CSoundManagerEx*) override {
    Note("below dialog;");
    return true;
  }
  void StopDialog() override { Note("below stop;"); }
  static void Note(const char* call) {
    std::string seen;
    GetScriptGlobalString("seen", seen);
    SetScriptGlobalString("seen", (seen + call).c_str());
  }
};

class InterfacePuzzleTest : public uitest::SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    SetCoreServices(&m_Services);
    ASSERT_TRUE(m_Core->AllocTabCursor());
    SetScriptGlobalString("seen", "");
    m_Core->m_LeftButton = m_Core->m_PreviousLeftButton = false;
  }
  void TearDown() override {
    while (m_Core->m_CurPage != nullptr) m_Core->StopPuzzleIm();
    m_Core->m_CurInterface = nullptr;
    m_Core->m_RootInterface = nullptr;
    m_Below.reset();
    MousePosition = {};
    SetCoreServices(nullptr);
    SpriteTest::TearDown();
  }

  // The interface below the page: a recording one unless the test brings its own.
  void UseBelow(CInterface* below) {
    m_Core->m_RootInterface = below;
    m_Core->m_CurInterface = below;
  }
  void UseRecordingBelow() {
    m_Below = std::make_unique<RecordingRoot>();
    ASSERT_TRUE(m_Below->Create(nullptr));
    UseBelow(m_Below.get());
  }

  // A script "scp\<stem>.scp" whose handlers note "<stem> <handler> <arguments>;" in `seen`.
  void WriteRecordingScript(const std::string& stem) {
    std::string table = stem;
    for (char& c : table) c = char(std::toupper(static_cast<unsigned char>(c)));
    auto handler = [&](const std::string& name, const std::string& args, const std::string& noted) {
      return "function " + table + "." + name + "(" + args + ") seen = seen .. '" + stem + " " +
             name + "'" + noted + " .. ';' end\n";
    };
    WriteSprite("scp\\" + stem + ".scp",
                table + " = {}\n" + handler("Initialize", "", "") +
                    handler("UnInitialize", "", "") +
                    handler("WidgetNotify", "w, e, i, t", " .. ' ' .. w .. ' ' .. e") +
                    handler("SpriteNotify", "n, a, b", " .. ' ' .. n .. ' ' .. a .. ' ' .. b"));
  }
  // The page and interface scripts of a puzzle class, recording.
  void WritePuzzleScripts(const std::string& stem) {
    WriteRecordingScript(stem);
    WriteRecordingScript(stem + "Interface");
  }
  void WritePicture(const std::string& name, std::uint8_t grey = 90) {
    const std::string rgb(32u * 24u * 3u, char(grey));
    WriteSprite(name, platform::JpegCompress(reinterpret_cast<const std::uint8_t*>(rgb.data()), 32,
                                             24, 32 * 3, platform::JpegColor::kBgr, 90));
  }
  std::string Seen() {
    std::string text;
    GetScriptGlobalString("seen", text);
    SetScriptGlobalString("seen", "");
    return text;
  }
  bool Global(const char* name) {
    bool flag = false;
    GetScriptGlobalBool(name, flag);
    return flag;
  }
  bool Logged(const std::string& line) const { return Log().find(line) != std::string::npos; }
  const std::string& CursorFile(std::int32_t slot) { return m_Core->m_CursorTable[slot].m_File; }
  void Open(CModule* page) {
    m_Core->QueuePuzzle(page);
    m_Core->RunCommandQueue();
  }
  void Close() {
    m_Core->StopPuzzle();
    m_Core->RunCommandQueue();
  }
  // A left press at the screen fraction, seen by the next interface update.
  void Press(float x, float y) {
    MousePosition = {std::int32_t(x * float(m_Core->m_ScreenWidth)),
                     std::int32_t(y * float(m_Core->m_ScreenHeight))};
    m_Core->m_PreviousLeftButton = false;
    m_Core->m_LeftButton = true;
  }
  void Release() { m_Core->m_PreviousLeftButton = m_Core->m_LeftButton = false; }

  // Where the widget answers the hit test along the row at `y` (or the column at `x`), as
  // screen fractions to a thousandth; {-1, -1} when nowhere.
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

  CursorServices m_Services;
  std::unique_ptr<CInterface> m_Below;
};

}  // namespace puzzletest
