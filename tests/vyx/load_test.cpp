// Loading: magics, both ways of reading files, the data exports, the conversions to the screen
// format and the palette functions.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"
#include "vyx_test_support.h"

namespace {

using namespace vyxtest;
namespace flag = vyx::flag;

// The one-frame body is 1 pixel wide. With an index stream its cell is index 1, so the value lands
// in palette entry 1; otherwise the cell holds the value itself.
CVyxBodyPlan OnePixelBody(std::uint32_t flags, std::uint32_t pixel) {
  return {flags,
          {0, pixel},
          {CVyxFrame::Of(1, {{CVyxRun::Copy({flags & flag::kIndexStream ? 1u : pixel})}})}};
}

// The first pixel cell of frame 0 of a loaded flat body (a two-stream row).
std::uint32_t FirstCell(const std::vector<std::uint8_t>& body, std::size_t cellBytes) {
  // The frame table starts 8 bytes plus the palette size into the body, and its first word is
  // frame 0's offset from the table.
  const std::uint8_t* header = body.data() + 8 + vyx::PaletteBytes(ReadLe32(body.data())) +
                               ReadLe32(body.data() + 8 + vyx::PaletteBytes(ReadLe32(body.data())));
  // Past frame 0's 8-byte header and a single 4-byte row word, the first cell lies 4 bytes further
  // on; it is read as 16 or 32 bits depending on cellBytes.
  const std::uint8_t* row = header + 8 + 4;  // one row
  return cellBytes == 2 ? ReadLe16(row + 4) : ReadLe32(row + 4);
}

TEST(LoadTest, MagicsDecideWhichLoaderTakesAFile) {
  struct Case {
    const char* magic;
    bool spw;
    int32_t result;
  };
  // The VYX loader takes "VYXZELK ", "VYXZELK1" and "VYXTARVE", and the SPW loader takes "SPWZELK
  // " and "SPWTARVE". Each refuses the other's magics, other suffixes and lower case.
  const Case cases[] = {
      {"VYXZELK ", false, VYX_OK},          {"VYXZELK1", false, VYX_OK},
      {"VYXTARVE", false, VYX_OK},          {"SPWZELK ", true, VYX_OK},
      {"SPWTARVE", true, VYX_OK},           {"VYXZELK1", true, VYX_ERR_NOT_VYX},
      {"SPWZELK ", false, VYX_ERR_NOT_VYX}, {"VYXZELK2", false, VYX_ERR_NOT_VYX},
      {"vyxzelk ", false, VYX_ERR_NOT_VYX}, {"SPWZELK1", true, VYX_ERR_NOT_VYX},
  };
  InitMode(0);
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    // The SPW loader gets a grouped body with one empty group; the VYX loader gets a one-pixel
    // flat body.
    const CVyxBodyPlan plan =
        c.spw ? CVyxBodyPlan{kinds::kIndex32 | flag::kGrouped, {}, {}, {CVyxGroup{}}}
              : OnePixelBody(kinds::kIndex32, 0);
    const std::string file = BuildVyxFile(c.magic, plan);
    // Through the callbacks...
    Files().Add(c.magic, file);
    Files().Install();
    std::vector<std::uint8_t> body = BodyBuffer(file);
    const int closes = Files().closes;
    EXPECT_EQ((c.spw ? Spw_Load : Vyx_Load)(c.magic, body.data()), c.result) << c.magic;
    // The close count must rise by exactly one whether the load succeeds or refuses the magic.
    EXPECT_EQ(Files().closes, closes + 1) << "the file is closed in every case";
    if (c.result == VYX_ERR_NOT_VYX) {
      EXPECT_EQ(body, BodyBuffer(file)) << "a refused magic leaves the body untouched";
    }
    // ...and through the runtime library.
    Vyx_Release();
    InitMode(0);
    const std::string path = dir.Write(std::string("f") + c.magic, file).string();
    body = BodyBuffer(file);
    EXPECT_EQ((c.spw ? Spw_Load : Vyx_Load)(path.c_str(), body.data()), c.result) << c.magic;
  }
}

TEST(LoadTest, MissingOrUnreadableFilesAnswer3WithTheirName) {
  InitMode(0);
  std::uint8_t body[16] = {};
  char message[VYX_ERROR_STRING_MAX];
  // A release first, so the path is looked up on disk rather than among the memory files.
  Vyx_Release();
  InitMode(0);
  EXPECT_EQ(Vyx_Load("/nonexistent/dir/hero.vyx", body), VYX_ERR_NOT_FOUND);
  Vyx_GetErrorString(VYX_ERR_NOT_FOUND, message);
  EXPECT_EQ(std::string(message), "/nonexistent/dir/hero.vyx non trouv\xE9 ");

  // A file holding only its magic has no body to read.
  Files().Add("empty.spw", "SPWZELK ");
  Files().Install();
  EXPECT_EQ(Spw_Load("empty.spw", body), VYX_ERR_NOT_FOUND);
  Vyx_GetErrorString(VYX_ERR_NOT_FOUND, message);
  EXPECT_EQ(std::string(message), "empty.spw non trouv\xE9 ");
  // Shorter than its magic: the comparison fails.
  Files().Add("short.vyx", "VYX");
  EXPECT_EQ(Vyx_Load("short.vyx", body), VYX_ERR_NOT_VYX);
  // A null name is answered as not found, not as a parameter error.
  EXPECT_EQ(Vyx_Load(nullptr, body), VYX_ERR_NOT_FOUND);
}

TEST(LoadTest, CallbacksThatAnswerOnlySuccessLoadAndTheirBodiesAreStillChecked) {
  InitMode(0);
  const std::string good =
      BuildVyxFile("VYXZELK ", {kinds::kPixels16Body,
                                {},
                                {CVyxFrame::Of(3, {{CVyxRun::Copy({0x7FFF, 0x001F, 0x7C00})},
                                                   {CVyxRun::Skip(1), CVyxRun::Copy({0x03E0})}})}});
  std::vector<std::uint8_t> counted;
  ASSERT_EQ(LoadFile(good, counted, false), VYX_OK);

  // The memory-file callbacks now report only success instead of byte counts; the body must still
  // come out identical to the one loaded with counting callbacks.
  Files().successOnly = true;
  std::vector<std::uint8_t> flagged;
  EXPECT_EQ(LoadFile(good, flagged, false), VYX_OK);
  EXPECT_EQ(flagged, counted);  // read whole and converted alike

  // The body checks still see where the file ends: a frame table pointing past it is refused.
  std::string cut = good;
  // With the 8-byte magic ahead of the body, file offset 16 is body offset 8.
  cut[8 + 8] = '\x7F';  // frame 0's offset, far past the end
  std::vector<std::uint8_t> body;
  EXPECT_EQ(LoadFile(cut, body, false), VYX_ERR_NOT_VYX);
  // Dropping the final byte is enough for the body checks to refuse the file; a file holding only
  // its magic is not found.
  EXPECT_EQ(LoadFile(good.substr(0, good.size() - 1), body, false), VYX_ERR_NOT_VYX);
  EXPECT_EQ(LoadFile("VYXZELK ", body, false), VYX_ERR_NOT_FOUND);
  Files().successOnly = false;
}

TEST(LoadTest, DataExportsDescribeTheLastBody) {
  InitMode(2);
  // One frame plus an empty slot gives nbvyx 2; the other exports are checked against these flags.
  CVyxBodyPlan plan = OnePixelBody(kinds::kIndex32 | flag::kAlpha | flag::kStoredPosition, 0);
  plan.frames.push_back(std::nullopt);
  Loaded(plan);
  EXPECT_EQ(nbvyx, 2u);
  EXPECT_EQ(vyxpal, 3);
  EXPECT_EQ(vyxalpha, 1);
  EXPECT_EQ(vyxcomp, 1);
  EXPECT_EQ(vyxcol, 0);
  EXPECT_EQ(vyxombre, 0);
  EXPECT_EQ(vyxcoord, 1);

  // For a grouped body nbvyx counts the three groups.
  Loaded({kinds::kPixels32Body | flag::kGrouped | flag::kShadow | flag::kAlpha,
          {},
          {},
          {CVyxGroup{}, CVyxGroup{}, CVyxGroup{}}});
  EXPECT_EQ(nbvyx, 3u);
  EXPECT_EQ(vyxpal, 0);
  EXPECT_EQ(vyxcol, 2);
  EXPECT_EQ(vyxombre, 1);
  EXPECT_EQ(vyxcoord, 0);

  // A body with no frames sets nbvyx to 0.
  Loaded({flag::kPaletteCode | flag::kPalette16 | flag::kRows | flag::kIndexStream, {}, {}});
  EXPECT_EQ(vyxpal, 2);
  EXPECT_EQ(nbvyx, 0u);
}

TEST(ConversionTest, PixelsAndPalettesAtLoad) {
  struct Case {
    int mode;
    std::uint32_t flags;
    std::uint32_t fileValue;
    std::uint32_t loaded;  // pixel cell, or palette entry 1
  };
  // Modes 0 and 1 are 5:6:5 and 5:5:5 16-bit formats, and mode 2 keeps 32-bit pixels. Widening
  // 0x7FFF gives red 31<<11, green 31 doubled to 62<<5 and blue 31, which is 0xFFDF. Likewise
  // 0x03FF becomes 0x07DF.
  const Case cases[] = {
      // 16-bit pixels: 5:5:5 widened to 5:6:5 in mode 0 only.
      {0, kinds::kPixels16Body, 0x7FFF, 0xFFDF},
      {0, kinds::kPixels16Body, 0x7C1F, 0xF81F},
      {1, kinds::kPixels16Body, 0x7FFF, 0x7FFF},
      {2, kinds::kPixels16Body, 0x7FFF, 0x7FFF},
      // 32-bit pixels packed into their 4-byte cells for the 16-bit modes.
      {0, kinds::kPixels32Body, 0x00FF8040, 0xFC08},
      {1, kinds::kPixels32Body, 0x00FF8040, 0x7E08},
      {2, kinds::kPixels32Body, 0x00FF8040, 0x00FF8040},
      // 16-bit palettes to the screen format.
      {1, kinds::kIndex16, 0x7C00, 0x7C00},
      {0, kinds::kIndex16, 0x7C00, 0xF800},
      {0, kinds::kIndex16, 0x03FF, 0x07DF},
      // 32-bit palettes: the screen pixel in both halves in the 16-bit modes.
      {0, kinds::kIndex32, 0x00FFFFFF, 0xFFFFFFFF},
      {1, kinds::kIndex32, 0x00FF8040, 0x7E087E08},
      {2, kinds::kIndex32, 0x00FF8040, 0x00FF8040},
  };
  for (const Case& c : cases) {
    InitMode(c.mode);
    const std::vector<std::uint8_t> body = Loaded(OnePixelBody(c.flags, c.fileValue));
    const std::uint32_t flags = ReadLe32(body.data());
    std::uint32_t value;
    // 16-bit palette entry 1 sits at body offset 6 and 32-bit entry 1 at offset 8, right after the
    // flag word.
    if (c.flags & flag::kPalette16) {
      value = ReadLe16(body.data() + 4 + 2);
    } else if (c.flags & flag::kPalette32) {
      value = ReadLe32(body.data() + 4 + 4);
      // The palette-converted flag must be set in the 16-bit modes and clear in mode 2.
      EXPECT_EQ((flags & flag::kPaletteConverted) != 0, c.mode < 2);
    } else {
      value = FirstCell(body, c.flags & flag::kPixels16 ? 2 : 4);
    }
    EXPECT_EQ(value, c.loaded) << "mode " << c.mode << " flags " << std::hex << c.flags;
  }
}

TEST(ConversionTest, EveryPixelOfEveryRowAndFrameOnce) {
  // Two frames, rows of copy, blend and shade runs, a row shared by two frames through the same
  // offsets: every pixel converts exactly once.
  InitMode(0);
  const CVyxFrame frame = CVyxFrame::Of(6, {{CVyxRun::Copy({0x7FFF, 0x0001}), CVyxRun::Shade(1, 3),
                                             CVyxRun::Blend({4, 5}, {0x7C00, 0x03E0})},
                                            {CVyxRun::Skip(2), CVyxRun::Copy({0x001F})}});
  std::string file = BuildVyxFile(
      "VYXZELK ", {kinds::kPixels16Body | flag::kAlpha, {}, {frame, std::nullopt, frame}});
  // Bytes 24 to 27 are frame 2's table entry, and bytes 16 to 19 are frame 0's. Copying one over
  // the other points both frames at one record, so a second conversion of it would show as wrong
  // pixels in either frame.
  file.replace(16 + 8, 4, file.substr(16, 4));  // frame 2 shares frame 0's record
  std::vector<std::uint8_t> body;
  ASSERT_EQ(LoadFile(file, body, false), VYX_OK);
  for (std::int32_t index : {0, 2}) {
    VyxSize size;
    Vyx_Gett(body.data(), index, &size);
    ASSERT_EQ(size.width, 6);
    Canvas<std::uint16_t> canvas(6, 2, 0);
    ASSERT_EQ(Vyx_Aff(body.data(), canvas.Whole(), 0, 0, index), VYX_OK);
    const std::vector<std::uint16_t> row0 = canvas.Row(0);
    // 0x7FFF widened once is 0xFFDF, and blue 0x0001 keeps its value.
    EXPECT_EQ(row0[0], 0xFFDF);
    EXPECT_EQ(row0[1], 0x0001);
    EXPECT_EQ(row0[3], 0xF800);  // blend over black adds the colour
    EXPECT_EQ(row0[4], 0x07C0);
    EXPECT_EQ(canvas.At(2, 1), 0x001F);
  }
}

TEST(ConversionTest, ExportsLeaveOtherBodiesAlone) {
  InitMode(0);
  // A 16-bit body handed to the 32-bit packing, and the reverse: no cell moves.
  std::vector<std::uint8_t> body16 = Loaded(OnePixelBody(kinds::kPixels16Body, 0x1234));
  const std::vector<std::uint8_t> before16 = body16;
  Vyx_Conv32_16(body16.data());
  EXPECT_EQ(body16, before16);
  InitMode(2);
  std::vector<std::uint8_t> body32 = Loaded(OnePixelBody(kinds::kPixels32Body, 0x12345678));
  const std::vector<std::uint8_t> before32 = body32;
  Vyx_Conv32_64(body32.data());
  EXPECT_EQ(body32, before32);
  // The widening itself does not look at the mode: twice corrupts, as documented.
  InitMode(1);
  std::vector<std::uint8_t> twice = Loaded(OnePixelBody(kinds::kPixels16Body, 0x7FFF));
  Vyx_Conv32_64(twice.data());
  EXPECT_EQ(FirstCell(twice, 2), 0xFFDFu);
}

// Entry reads palette entry i as 32 or 16 bits starting at body offset 4, depending on the palette
// flag.
std::uint32_t Entry(const std::vector<std::uint8_t>& body, int i) {
  return (ReadLe32(body.data()) & flag::kPalette32) ? ReadLe32(body.data() + 4 + 4 * i)
                                                    : ReadLe16(body.data() + 4 + 2 * i);
}

TEST(PaletteTest, ShadowAndRestoreOfAConvertedPalette) {
  InitMode(0);
  // In mode 0 a converted 32-bit entry holds the screen pixel in both halves, so white is
  // 0xFFFFFFFF.
  std::vector<std::uint8_t> body = Loaded({kinds::kIndex32, {0x00FFFFFF, 0x00FFFFFF}, {}});
  ASSERT_EQ(Entry(body, 0), 0xFFFFFFFFu);
  Vyx_OmbrePal(body.data(), 15, nullptr);
  // Level 15 halves the low half after clearing each channel's lowest bit: (0xFFFF & 0xF7DE) >> 1
  // is 0x7BEF, while the upper half keeps white.
  EXPECT_EQ(Entry(body, 0), 0xFFFF7BEFu);
  Vyx_OmbrePal(body.data(), 31, nullptr);  // from the upper copies again, not cumulative
  EXPECT_EQ(Entry(body, 1), 0xFFFF0000u);
  // With a null source the palette is restored from the upper copies.
  Vyx_RestoPal(body.data(), nullptr);
  EXPECT_EQ(Entry(body, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Entry(body, 1), 0xFFFFFFFFu);
  // Out-of-range levels change nothing.
  Vyx_OmbrePal(body.data(), 32, nullptr);
  Vyx_OmbrePal(body.data(), -1, nullptr);
  EXPECT_EQ(Entry(body, 0), 0xFFFFFFFFu);
}

TEST(PaletteTest, DarkeningEveryPixelAtLevelFifteenHalvesIt) {
  for (int mode : {0, 1}) {
    InitMode(mode);
    std::vector<std::uint8_t> body = Loaded({kinds::kIndex16, {}, {}});
    // 0xF7DE and 0x7BDE clear the lowest bit of each channel in 5:6:5 and 5:5:5, so shifting right
    // by one halves every channel without bits spilling across. All 65536 values are tried, 256
    // per call.
    const std::uint32_t mask = mode == 0 ? 0xF7DE : 0x7BDE;
    for (std::uint32_t base = 0; base < 0x10000; base += 256) {
      std::uint16_t source[256];
      for (int i = 0; i < 256; ++i) source[i] = static_cast<std::uint16_t>(base + i);
      Vyx_OmbrePal(body.data(), 15, source);
      for (int i = 0; i < 256; ++i) ASSERT_EQ(Entry(body, i), ((base + i) & mask) >> 1) << mode;
      Vyx_OmbrePal(body.data(), 31, source);
      for (int i = 0; i < 256; ++i) ASSERT_EQ(Entry(body, i), 0u);
    }
  }
}

TEST(PaletteTest, SaveAndRestoreRoundTrip) {
  InitMode(0);
  std::vector<std::uint8_t> body = Loaded({kinds::kIndex32, {0x00FF0000, 0x0000FF00}, {}});
  std::uint32_t saved[256];
  Vyx_SavPal(body.data(), saved);
  // SavPal stores the upper halves of the converted entries: red becomes 0xF800 in mode 0.
  EXPECT_EQ(saved[0], 0xF800u) << "upper halves, zero-extended";
  EXPECT_EQ(saved[1], 0x07E0u);
  // A full blue tint over all 256 entries changes them, so the restore below has something to
  // undo.
  Vyx_Repal(body.data(), nullptr, 256, 0, 0, 31);
  ASSERT_NE(Entry(body, 0), 0xF800F800u);
  Vyx_RestoPal(body.data(), saved);
  // Restoring from the saved array fills both halves of each entry.
  EXPECT_EQ(Entry(body, 0), 0xF800F800u);
  EXPECT_EQ(Entry(body, 1), 0x07E007E0u);

  std::vector<std::uint8_t> body16 = Loaded({kinds::kIndex16, {0x7C00, 0x001F}, {}});
  std::uint16_t saved16[256];
  Vyx_SavPal(body16.data(), saved16);
  // The 16-bit palette was widened at load, so 0x7C00 is saved as 0xF800.
  EXPECT_EQ(saved16[0], 0xF800);
  Vyx_OmbrePal(body16.data(), 31, nullptr);
  EXPECT_EQ(Entry(body16, 0), 0u);
  Vyx_RestoPal(body16.data(), saved16);
  EXPECT_EQ(Entry(body16, 0), 0xF800u);
  EXPECT_EQ(Entry(body16, 1), 0x001Fu);
}

TEST(PaletteTest, RepalTintsTheLastEntriesByBrightness) {
  InitMode(0);
  std::vector<std::uint32_t> palette(256, 0x00808080);  // grey: 5-bit channels 16
  palette[255] = 0x00FFFFFF;
  palette[250] = 0x00000000;
  std::vector<std::uint8_t> body = Loaded({kinds::kIndex32, palette, {}});
  Vyx_Repal(body.data(), nullptr, 16, 31, 0, 0);
  EXPECT_EQ(Entry(body, 239) & 0xFFFF, 0x8410u) << "entries before the last 16 are untouched";
  // The tint is scaled by each entry's brightness: grey 16 gives 31 * 16 / 32 = 15 in red
  // (0x7800), white gives 30 and black gives 0.
  EXPECT_EQ(Entry(body, 240) & 0xFFFF, (31u * 16 / 32) << 11);
  EXPECT_EQ(Entry(body, 255) & 0xFFFF, (31u * 31 / 32) << 11);
  EXPECT_EQ(Entry(body, 250) & 0xFFFF, 0u);
  EXPECT_EQ(Entry(body, 255) >> 16, 0xFFFFu) << "the upper copy keeps the colour";
  // A tint of several channels: green lands in the upper five green bits.
  Vyx_Repal(body.data(), nullptr, 1, 31, 31, 31);
  // The tint again reads the white upper copy: 30 in each channel gives red 30<<11, green 30<<6
  // and blue 30, which is 0xF79E.
  EXPECT_EQ(Entry(body, 255) & 0xFFFF, 0xF79Eu);  // 30 in every channel
  // Counts outside 1 to 256 are refused.
  const std::vector<std::uint8_t> before = body;
  Vyx_Repal(body.data(), nullptr, 0, 31, 0, 0);
  Vyx_Repal(body.data(), nullptr, 257, 31, 0, 0);
  EXPECT_EQ(body, before);
}

TEST(PaletteTest, TexturePalettes) {
  InitMode(0);
  std::vector<std::uint8_t> body32 = Loaded({kinds::kIndex32, {0x00123456}, {}});
  // Entry 0 is overwritten with 0x12341234 after load so that the texture conversion works on a
  // known value.
  WriteLe32(body32.data() + 4, 0x12341234);
  Vyx_TexturePal16(body32.data());
  // The upper half is cleared and the top four bits of the low half are set: 0x1234 becomes
  // 0xF234.
  EXPECT_EQ(Entry(body32, 0), 0x0000F234u);
  std::vector<std::uint8_t> body16 = Loaded({kinds::kIndex16, {}, {}});
  WriteLe16(body16.data() + 4, 0x0234);
  Vyx_TexturePal16(body16.data());
  EXPECT_EQ(Entry(body16, 0), 0xF234u);
  const std::vector<std::uint8_t> before = body16;
  Vyx_TexturePal32(body16.data());  // a 16-bit palette has no fourth byte
  EXPECT_EQ(body16, before);
  InitMode(2);
  std::vector<std::uint8_t> wide = Loaded({kinds::kIndex32, {0x00123456}, {}});
  Vyx_TexturePal32(wide.data());
  // In mode 2 each entry gets a top byte of 0xFF, including the zero entries past the one given in
  // the plan.
  EXPECT_EQ(Entry(wide, 0), 0xFF123456u);
  EXPECT_EQ(Entry(wide, 7), 0xFF000000u);
}

}  // namespace
