#pragma once
// The puzzle pages' test ground: a core whose cursors need no files, an 800 x 600 screen (the
// pages' layout grid, so grid pixels are screen pixels), a recording interface as the one the
// pages open over, pictures and one-colour sprites written at test time, and page scripts whose
// handlers note every call in the global `seen`.
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/core_services.h"
#include "core/cursor_item.h"
#include "platform/jpeg.h"
#include "tests/game/panel_fixture.h"
#include "tests/ui/sprite_fixture.h"
#include "ui/interface.h"
#include "ui/jpeg_item.h"
#include "ui/vyx_item.h"
#include "ui/widget.h"

namespace puzzletest {

using paneltest::CursorServices;

// The interface below a puzzle, noting what reaches it.
class RecordingRoot : public CInterface {
 public:
  void Update(std::int32_t milliseconds) override {
    m_Calls += "update;";
    CInterface::Update(milliseconds);
  }
  void Draw() override { m_Calls += "draw;"; }
  void ReleaseDisplay() override { m_Calls += "release;"; }
  void RestoreDisplay() override { m_Calls += "restore;"; }
  bool PlayDialog(const char*, std::int32_t, std::int32_t, std::uint32_t,
                  CSoundManagerEx*) override {
    m_Calls += "dialog;";
    return true;
  }
  void StopDialog() override { m_Calls += "stop;"; }
  std::string m_Calls;
};

// Frames of one colour with the first column transparent; frame f is `width + f` wide, so the
// frame shown can be read from the item's width.
inline std::string OneColourSprite(int frames, int width, int height, std::uint32_t colour,
                                   int hotX = 0, int hotY = 0) {
  std::vector<CVyxSlot> slots;
  for (int f = 0; f < frames; ++f) {
    std::vector<CVyxRow> rows;
    for (int y = 0; y < height; ++y) {
      rows.push_back({CVyxRun::Skip(1),
                      CVyxRun::Copy(std::vector<std::uint32_t>(std::size_t(width + f - 1), 0))});
    }
    slots.push_back(CVyxFrame::Of(width + f, rows, hotX, hotY));
  }
  return BuildVyxFile("VYXZELK ",
                      {vyx::flag::kRows | vyx::flag::kIndexStream | vyx::flag::kPalette32,
                       {colour & 0xFFFFFF},
                       slots});
}

class PuzzleTest : public uitest::SpriteTest {
 protected:
  static constexpr std::int32_t kWidth = 800;
  static constexpr std::int32_t kHeight = 600;

  void SetUp() override {
    SpriteTest::SetUp();
    m_Core->m_ScreenWidth = kWidth;
    m_Core->m_ScreenHeight = kHeight;
    BackBuffer.Destroy();
    BackBuffer.Initialize(kWidth, kHeight, m_Core->m_ScreenFormat, 0);
    // Pictures are scaled by the interface camera's clip: the whole screen, as after start-up.
    m_Core->m_InterfaceCamera.m_Clip = CPixelRect(0, 0, kWidth - 1, kHeight - 1);
    SetCoreServices(&m_Services);
    ASSERT_TRUE(m_Core->AllocTabCursor());
    m_Root.Create(nullptr);
    m_RootItem = new CJpegItem();
    m_Root.GetRoot()->m_Item = m_RootItem;
    m_Core->m_RootInterface = &m_Root;
    m_Core->m_CurInterface = &m_Root;
    Seen();
  }
  void TearDown() override {
    while (m_Core->m_CurPage != nullptr) m_Core->StopPuzzleIm();
    m_Core->m_CurInterface = nullptr;
    m_Core->m_RootInterface = nullptr;
    m_Root.Destroy();
    SetCoreServices(nullptr);
    SpriteTest::TearDown();
  }

  // A page or interface script at the game's path; its table is the file's name in capitals.
  void WriteScript(const std::string& file, const std::string& extra = "") {
    const std::size_t slash = file.find_last_of('\\');
    std::string table = file.substr(slash + 1, file.find_last_of('.') - slash - 1);
    for (char& c : table) c = char(std::toupper(static_cast<unsigned char>(c)));
    WriteSprite(file, table + " = {}\n" + "function " + table +
                          ".Initialize() seen = seen .. 'init;' end\n" + "function " + table +
                          ".Update(ms) seen = seen .. 'update;' end\n" + "function " + table +
                          ".UnInitialize() seen = seen .. 'uninit;' end\n" + "function " + table +
                          ".WidgetNotify(w, e, i, t) seen = seen .. w .. ' ' .. e .. ' ' .. i .. "
                          "' ' .. t .. ';' end\n" +
                          "function " + table +
                          ".SpriteNotify(n, a, b) seen = seen .. n .. ' ' .. a .. ' ' .. b .. ';' "
                          "end\n" +
                          extra);
  }
  // A grey picture of the given size.
  void WritePicture(const std::string& file, int width, int height, char grey = char(90)) {
    const std::string rgb(std::size_t(width) * std::size_t(height) * 3u, grey);
    WriteSprite(file,
                platform::JpegCompress(reinterpret_cast<const std::uint8_t*>(rgb.data()), width,
                                       height, width * 3, platform::JpegColor::kBgr, 90));
  }
  void Open(CModule* page) {
    m_Core->QueuePuzzle(page);
    m_Core->RunCommandQueue();
  }
  void Close() {
    m_Core->StopPuzzle();
    m_Core->RunCommandQueue();
  }
  // The screen's colour at a pixel, alpha left out.
  std::uint32_t Colour(std::int32_t x, std::int32_t y) { return Pixel(x, y) & 0xFFFFFF; }
  CContainerWidget& Root() { return *m_Root.GetRoot(); }
  std::vector<std::string> ZoneNames(const CContainerWidget& root) {
    std::vector<std::string> names;
    for (const CWidget* child : root.Children()) names.push_back(child->GetName());
    return names;
  }
  const std::string& CursorFile(std::int32_t slot) { return m_Core->m_CursorTable[slot].m_File; }

  CursorServices m_Services;
  RecordingRoot m_Root;
  CJpegItem* m_RootItem = nullptr;  // owned by the root widget
};

}  // namespace puzzletest
