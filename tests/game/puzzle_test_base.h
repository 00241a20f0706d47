#pragma once
// The one test ground every puzzle page fixture stands on: the real core over a scratch data
// folder on the pages' own 800 x 600 grid (so a grid pixel is a screen pixel), cursors that need
// no files, a recording interface installed below the puzzles, and the writers of the files the
// pages load (recording scripts, grey pictures, one-colour sprites). The page fixtures derived
// from it differ only in small options: what the interface below echoes into the scripts' `seen`,
// which handlers a script notes.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core.h"
#include "engine/engine_core_services.h"
#include "engine/script_globals.h"
#include "platform/picture/jpeg.h"
#include "support/core_test_peer.h"
#include "tests/ui/sprite_fixture.h"
#include "ui/cursor_item.h"
#include "ui/interface.h"
#include "ui/module.h"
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

class CursorServices : public CEngineCoreServices {
 public:
  CCursorItem* NewCursorItem() override { return new BareCursor(); }
};

// Appends to the scripts' global `seen`, so the fixture's own notes fall in among the handlers'.
inline void Note(const std::string& text) {
  std::string seen;
  GetScriptGlobalString("seen", seen);
  SetScriptGlobalString("seen", (seen + text).c_str());
}

// The interface below a puzzle. Every call that reaches it is kept in `m_Calls` ("update;draw;
// release;restore;dialog NAME;stop;"); those the echo option names are noted in `seen` too, after
// `m_EchoPrefix`, so their place among the script handlers shows.
class RecordingBelow : public CInterface {
 public:
  enum class Echo { kNone, kUpdates, kAll };

  void Update(std::int32_t milliseconds) override {
    Record("update", true);
    CInterface::Update(milliseconds);
  }
  void Draw() override { Record("draw", false); }
  void ReleaseDisplay() override { Record("release", false); }
  void RestoreDisplay() override { Record("restore", false); }
  bool PlayDialog(const char* name, std::int32_t, std::int32_t, std::uint32_t,
                  CSoundManagerEx*) override {
    Record(std::string("dialog ") + name, false);
    return true;
  }
  void StopDialog() override { Record("stop", false); }

  std::string m_Calls;
  Echo m_Echo = Echo::kNone;
  std::string m_EchoPrefix;

 private:
  void Record(const std::string& call, bool update) {
    m_Calls += call + ";";
    if (m_Echo == Echo::kAll || (update && m_Echo == Echo::kUpdates)) {
      Note(m_EchoPrefix + call + ";");
    }
  }
};

// One handler of a recording script: its name and arguments, and the Lua text it appends to
// `seen` (none: the handler is empty).
struct Handler {
  const char* signature;
  const char* noted;
};
using Handlers = std::initializer_list<Handler>;

// The page scripts: every handler, widget events with their item and text.
inline constexpr Handlers kPageNotes = {
    {"Initialize()", "'init;'"},
    {"Update(ms)", "'update;'"},
    {"UnInitialize()", "'uninit;'"},
    {"WidgetNotify(w, e, i, t)", "w .. ' ' .. e .. ' ' .. i .. ' ' .. t .. ';'"},
    {"SpriteNotify(n, a, b)", "n .. ' ' .. a .. ' ' .. b .. ';'"},
};
// The sprite panels' scripts: every handler, each event after its kind.
inline constexpr Handlers kPanelNotes = {
    {"Initialize()", "'init;'"},
    {"Update(ms)", "'update;'"},
    {"UnInitialize()", "'uninit;'"},
    {"SpriteNotify(n, a, b)", "'sprite ' .. n .. ' ' .. a .. ' ' .. b .. ';'"},
    {"WidgetNotify(w, e, i, t)", "'widget ' .. w .. ' ' .. e .. ';'"},
};
// An interface script that notes its opening and its widget events, updates left out.
inline constexpr Handlers kFaceNotes = {
    {"Initialize()", "'init;'"},
    {"UnInitialize()", nullptr},
    {"WidgetNotify(w, e, i, t)", "w .. ' ' .. e .. ';'"},
};
// A script that hears nothing.
inline constexpr Handlers kSilent = {{"UnInitialize()", nullptr}};

// A script of table `table` whose handlers append to `seen`; `extra` is appended to the file.
inline std::string RecordingScript(const std::string& table, Handlers handlers = kPanelNotes,
                                   const std::string& extra = "") {
  std::string text = table + " = {}\n";
  for (const Handler& handler : handlers) {
    text += "function " + table + "." + handler.signature;
    text += handler.noted != nullptr ? std::string(" seen = seen .. ") + handler.noted + " end\n"
                                     : std::string(" end\n");
  }
  return text + extra;
}

// A grey picture of the given size.
inline std::string Jpeg(int width, int height, std::uint8_t grey = 90) {
  const std::string rgb(std::size_t(width) * std::size_t(height) * 3u, char(grey));
  return platform::JpegCompress(reinterpret_cast<const std::uint8_t*>(rgb.data()), width, height,
                                width * 3, platform::JpegColor::kBgr, 90);
}

// How the frames of a one-colour sprite are cut: the first `clearLeft` columns of every row are
// transparent, frame f is `width + f * widen` wide (so the frame shown can be read from the
// item's width), and every frame has the hot spot given.
struct SpriteCut {
  int clearLeft = 0;
  int widen = 0;
  int hotX = 0;
  int hotY = 0;
};

// `frames` frames of `height` rows in one colour (0xRRGGBB).
inline std::string ColourSprite(std::uint32_t colour, int frames, int width, int height,
                                SpriteCut cut = {}) {
  std::vector<CVyxSlot> slots;
  for (int f = 0; f < frames; ++f) {
    const int frameWidth = width + f * cut.widen;
    std::vector<CVyxRow> rows;
    for (int y = 0; y < height; ++y) {
      CVyxRow row;
      if (cut.clearLeft > 0) row.push_back(CVyxRun::Skip(cut.clearLeft));
      row.push_back(
          CVyxRun::Copy(std::vector<std::uint32_t>(std::size_t(frameWidth - cut.clearLeft), 0)));
      rows.push_back(row);
    }
    slots.push_back(CVyxFrame::Of(frameWidth, rows, cut.hotX, cut.hotY));
  }
  return BuildVyxFile("VYXZELK ",
                      {vyx::flag::kRows | vyx::flag::kIndexStream | vyx::flag::kPalette32,
                       {colour & 0xFFFFFFu},
                       slots});
}

class PuzzleTestBase : public uitest::SpriteTest {
 protected:
  static constexpr std::int32_t kWidth = 800;
  static constexpr std::int32_t kHeight = 600;

  void SetUp() override {
    SpriteTest::SetUp();
    CDisplayFacts facts = m_Core->Display();
    facts.m_ScreenWidth = kWidth;
    facts.m_ScreenHeight = kHeight;
    CCoreTestPeer::SetDisplay(*m_Core, facts);
    BackBuffer.Destroy();
    BackBuffer.Initialize(kWidth, kHeight, m_Core->Display().m_ScreenFormat, 0);
    SetEngineCoreServices(&m_Services);
    ASSERT_TRUE(m_Core->AllocTabCursor());
    m_Below.Create(nullptr);
    CCoreTestPeer::SetRootInterface(*m_Core, &m_Below);
    m_Core->SetCurInterface(&m_Below);
    SetScriptGlobalString("seen", "");
  }
  void TearDown() override {
    // Pages still open go before the interface they sit on.
    while (CCoreTestPeer::CurPage(*m_Core) != nullptr) m_Core->StopPuzzleIm();
    m_Core->SetCurInterface(nullptr);
    CCoreTestPeer::SetRootInterface(*m_Core, nullptr);
    m_Below.Destroy();
    SetEngineCoreServices(nullptr);
    SpriteTest::TearDown();
  }

  // A script at the game's path ("scp\Name.scp"); its table is the file's name in capitals, as
  // the script host names it.
  void WriteScript(const std::string& file, Handlers handlers = kPageNotes,
                   const std::string& extra = "") {
    const std::size_t slash = file.find_last_of('\\');
    std::string table = file.substr(slash + 1, file.find_last_of('.') - slash - 1);
    for (char& c : table) c = char(std::toupper(static_cast<unsigned char>(c)));
    WriteSprite(file, puzzletest::RecordingScript(table, handlers, extra));
  }
  void WritePicture(const std::string& file, int width = 32, int height = 24,
                    std::uint8_t grey = 90) {
    WriteSprite(file, Jpeg(width, height, grey));
  }
  void Open(CModule* page) {
    m_Core->QueuePuzzle(page);
    m_Core->RunCommandQueue();
  }
  void Close() {
    m_Core->StopPuzzle();
    m_Core->RunCommandQueue();
  }
  // The back buffer's colour (0xRRGGBB) at a point of the 800 x 600 screen.
  std::uint32_t PixelAt(std::int32_t x, std::int32_t y) { return Pixel(x, y) & 0xFFFFFFu; }
  const std::string& CursorFile(std::int32_t slot) {
    return CCoreTestPeer::CursorTable(*m_Core)[slot].m_File;
  }

  CursorServices m_Services;
  RecordingBelow m_Below;
};

}  // namespace puzzletest
