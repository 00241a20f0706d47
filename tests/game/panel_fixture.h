#pragma once
// The fixture of the sprite-panel puzzles: a core over a scratch data folder with a cursor table,
// a recording interface standing in as the interface below, recording scripts, backgrounds from
// the JPEG encoder and sprites of one colour per file. Every script handler and every call that
// reaches the recording interface is appended to the script global `seen`, so one text shows the
// order of a whole frame.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/core.h"
#include "core/core_services.h"
#include "core/cursor_item.h"
#include "framework/input.h"
#include "platform/jpeg.h"
#include "script/script_globals.h"
#include "tests/ui/sprite_fixture.h"
#include "ui/interface.h"
#include "ui/widget.h"

namespace paneltest {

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

inline void Note(const std::string& text) {
  std::string seen;
  GetScriptGlobalString("seen", seen);
  SetScriptGlobalString("seen", (seen + text).c_str());
}

// The interface below a puzzle interface. Its draw paints a 4 x 4 block of `m_Colour` at the
// screen's origin, so a test sees whether it drew over the puzzle.
class RecordingInterface : public CInterface {
 public:
  void Update(std::int32_t milliseconds) override {
    Note("prev update;");
    CInterface::Update(milliseconds);
  }
  void Draw() override { Note("prev draw;"); }
  void ReleaseDisplay() override { Note("prev release;"); }
  void RestoreDisplay() override { Note("prev restore;"); }
  bool PlayDialog(const char* name, std::int32_t, std::int32_t, std::uint32_t,
                  CSoundManagerEx*) override {
    Note(std::string("prev dialog ") + name + ";");
    return true;
  }
  void StopDialog() override { Note("prev stop;"); }
};

// An interface script of table `table` noting its handlers: "init;", "update;", "uninit;",
// "sprite NAME A B;" and "widget NAME EVENT;". `extra` is appended to the file.
inline std::string RecordingScript(const std::string& table, const std::string& extra = "") {
  return table + " = {}\n" + "function " + table + ".Initialize() seen = seen .. 'init;' end\n" +
         "function " + table + ".Update(ms) seen = seen .. 'update;' end\n" + "function " + table +
         ".UnInitialize() seen = seen .. 'uninit;' end\n" + "function " + table +
         ".SpriteNotify(n, a, b) seen = seen .. 'sprite ' .. n .. ' ' .. a .. ' ' .. b .. ';' "
         "end\n" +
         "function " + table +
         ".WidgetNotify(w, e, i, t) seen = seen .. 'widget ' .. w .. ' ' .. e .. ';' end\n" + extra;
}

inline std::string Jpeg(int width, int height, std::uint8_t grey = 90) {
  const std::string rgb(std::size_t(width) * std::size_t(height) * 3u, char(grey));
  return platform::JpegCompress(reinterpret_cast<const std::uint8_t*>(rgb.data()), width, height,
                                width * 3, platform::JpegColor::kBgr, 90);
}

// `frames` frames of `width` x `height` pixels in one colour (0xRRGGBB); the first `clearLeft`
// columns of every row are transparent.
inline std::string ColourSprite(std::uint32_t colour, int frames, int width, int height,
                                int clearLeft = 0) {
  std::vector<CVyxSlot> slots;
  for (int f = 0; f < frames; ++f) {
    std::vector<CVyxRow> rows;
    for (int y = 0; y < height; ++y) {
      CVyxRow row;
      if (clearLeft > 0) row.push_back(CVyxRun::Skip(clearLeft));
      row.push_back(CVyxRun::Copy(std::vector<std::uint32_t>(std::size_t(width - clearLeft), 0)));
      rows.push_back(row);
    }
    slots.push_back(CVyxFrame::Of(width, rows));
  }
  return BuildVyxFile(
      "VYXZELK ",
      {vyx::flag::kRows | vyx::flag::kIndexStream | vyx::flag::kPalette32, {colour}, slots});
}

class PanelTest : public uitest::SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    // The game's own grid, so a grid pixel is a screen pixel.
    m_Core->m_ScreenWidth = 800;
    m_Core->m_ScreenHeight = 600;
    BackBuffer.Destroy();
    BackBuffer.Initialize(800, 600, m_Core->m_ScreenFormat, 0);
    SetCoreServices(&m_Services);
    ASSERT_TRUE(m_Core->AllocTabCursor());
    m_Below.Create(nullptr);
    m_Core->m_RootInterface = &m_Below;
    m_Core->m_CurInterface = &m_Below;
    SetScriptGlobalString("seen", "");
  }
  void TearDown() override {
    while (m_Core->m_CurPage != nullptr) m_Core->StopPuzzleIm();
    m_Core->m_CurInterface = nullptr;
    m_Core->m_RootInterface = nullptr;
    m_Below.Destroy();
    SetCoreServices(nullptr);
    SpriteTest::TearDown();
  }
  // The text noted since the last call.
  std::string Noted() {
    std::string text;
    GetScriptGlobalString("seen", text);
    SetScriptGlobalString("seen", "");
    return text;
  }
  void Open(CModule* page) {
    m_Core->QueuePuzzle(page);
    m_Core->RunCommandQueue();
  }
  void Close() {
    m_Core->StopPuzzle();
    m_Core->RunCommandQueue();
  }
  // The back buffer's pixel (0xRRGGBB) at a point of the 800 x 600 screen.
  std::uint32_t PixelAt(int x, int y) { return Pixel(x, y) & 0xFFFFFFu; }
  // The names of the core's registered items in registration order, but for the cursors (named
  // by their files).
  std::string RegisteredNames() {
    std::string names;
    for (const auto& item : m_Core->m_RegisteredItems) {
      if (item->GetName().find('\\') == std::string::npos) names += item->GetName() + ";";
    }
    return names;
  }
  // One frame of the mouse at (x, y) of the screen, pressed or not, through `face`'s Update.
  void MouseFrame(CInterface& face, int x, int y, bool press, std::int32_t ms) {
    MousePosition = {x, y};
    m_Core->m_PreviousLeftButton = false;
    m_Core->m_LeftButton = press;
    face.Update(ms);
    m_Core->m_LeftButton = false;
  }
  const std::string& CursorFile(std::int32_t slot) { return m_Core->m_CursorTable[slot].m_File; }
  // The recording script of "scp\<stem>.scp", its table named as the host names it.
  void WriteRecordingScript(const std::string& stem, const std::string& extra = "") {
    std::string table = stem;
    for (char& c : table) c = char(std::toupper(static_cast<unsigned char>(c)));
    WriteSprite("scp\\" + stem + ".scp", paneltest::RecordingScript(table, extra));
  }
  bool Global(const char* name) {
    bool flag = false;
    GetScriptGlobalBool(name, flag);
    return flag;
  }
  bool Logged(const std::string& line) const { return Log().find(line) != std::string::npos; }
  // A left press at the screen fraction, seen by the next interface update.
  void Press(float x, float y) {
    MousePosition = {std::int32_t(x * float(m_Core->m_ScreenWidth)),
                     std::int32_t(y * float(m_Core->m_ScreenHeight))};
    m_Core->m_PreviousLeftButton = false;
    m_Core->m_LeftButton = true;
  }
  void Release() { m_Core->m_PreviousLeftButton = m_Core->m_LeftButton = false; }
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

  CursorServices m_Services;
  RecordingInterface m_Below;
};

}  // namespace paneltest
