// Start-up with the three ways of giving the screen format, file callbacks, release, the tables
// built on first use and the messages.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tests/support/temp_dir.h"
#include "vyx_test_support.h"

namespace {

using namespace vyxtest;

// The low half of palette entry 0 after converting a 32-bit palette entry of 0x00FF8040 with
// the library's current format: tells mode, shifts and losses apart.
std::uint32_t ConvertedProbe() {
  // The body is a 4-byte flag word, a 256-entry 32-bit palette and four spare bytes. Entry 0 is
  // written byte by byte as the little-endian value 0x00FF8040.
  std::array<std::uint8_t, 4 + 1024 + 4> body{};
  body[0] = vyx::flag::kPalette32;
  body[4] = 0x40;  // blue
  body[5] = 0x80;  // green
  body[6] = 0xFF;  // red
  Vyx_Convpal16(body.data());
  return ReadLe32(body.data() + 4) & 0xFFFF;
}

// Red 0xFF, green 0x80 and blue 0x40 become 31<<11 | 32<<5 | 8 = 0xFC08 in 5:6:5 and 31<<10 |
// 16<<5 | 8 = 0x7E08 in 5:5:5. The wide mode keeps the value, so its low half is 0x8040.
constexpr std::uint32_t kProbeMode0 = 0xFC08;
constexpr std::uint32_t kProbeMode1 = 0x7E08;
constexpr std::uint32_t kProbeMode2 = 0x8040;

TEST(InitTest, EachModeConvertsWithItsFormat) {
  const std::pair<int, std::uint32_t> cases[] = {
      {0, kProbeMode0}, {1, kProbeMode1}, {2, kProbeMode2}};
  for (const auto& [mode, probe] : cases) {
    InitMode(mode);
    EXPECT_EQ(ConvertedProbe(), probe) << "mode " << mode;
  }
}

// Versions 20099 and 0 are refused and mode 0 stays in force; the correct version is accepted even
// twice in a row.
TEST(InitTest, WrongVersionKeepsTheFormatInForce) {
  InitMode(0);
  const VyxPixelFormat wide = Format(2);
  EXPECT_EQ(Vyx_Init(20099, &wide, nullptr), VYX_ERR_VERSION);
  EXPECT_EQ(Vyx_Init(0, &wide, nullptr), VYX_ERR_VERSION);
  EXPECT_EQ(ConvertedProbe(), kProbeMode0);
  EXPECT_EQ(Vyx_Init(VYX_VERSION, &wide, nullptr), VYX_OK);
  EXPECT_EQ(Vyx_Init(VYX_VERSION, &wide, nullptr), VYX_OK);
  EXPECT_EQ(ConvertedProbe(), kProbeMode2);
}

// Mode 3, a green loss of 9, a red shift of 40 and a null block are each refused, and the mode 1
// format set before stays in force.
TEST(InitTest, UnusableFormatBlocksAreRefused) {
  InitMode(1);
  VyxPixelFormat badMode = Format(0);
  badMode.mode = 3;
  VyxPixelFormat badLoss = Format(0);
  badLoss.green_loss = 9;
  VyxPixelFormat badShift = Format(0);
  badShift.red_shift = 40;
  for (const VyxPixelFormat* f :
       {&badMode, &badLoss, &badShift, static_cast<VyxPixelFormat*>(nullptr)}) {
    EXPECT_EQ(Vyx_Init(VYX_VERSION, f, nullptr), VYX_ERR_PARAMETERS);
  }
  EXPECT_EQ(ConvertedProbe(), kProbeMode1);
}

TEST(InitTest, ChannelMasks) {
  struct Case {
    std::array<std::uint32_t, 3> masks;  // blue, green, red
    int32_t result;
    std::uint32_t probe;
  };
  // Each case starts again from mode 0. Masks of 5:6:5, 5:5:5 and 8:8:8 select modes 0, 1 and 2;
  // 4-bit channels, all-zero masks and a 10-bit blue are refused.
  const Case cases[] = {
      {{0x1F, 0x7E0, 0xF800}, VYX_OK, kProbeMode0},
      {{0x1F, 0x3E0, 0x7C00}, VYX_OK, kProbeMode1},
      {{0xFF, 0xFF00, 0xFF0000}, VYX_OK, kProbeMode2},
      {{0xF, 0xF0, 0xF00}, VYX_ERR_PARAMETERS, 0},  // 12 bits
      {{0, 0, 0}, VYX_ERR_PARAMETERS, 0},
      {{0x3FF, 0x7C00, 0x8000}, VYX_ERR_PARAMETERS, 0},  // a 10-bit channel
  };
  for (const Case& c : cases) {
    InitMode(0);
    EXPECT_EQ(Vyx_InitGDI(VYX_VERSION, c.masks.data(), nullptr), c.result)
        << std::hex << c.masks[2];
    if (c.result == VYX_OK) {
      EXPECT_EQ(ConvertedProbe(), c.probe) << std::hex << c.masks[2];
    }
  }
  EXPECT_EQ(Vyx_InitGDI(VYX_VERSION, nullptr, nullptr), VYX_ERR_PARAMETERS);
  const std::array<std::uint32_t, 3> masks = {0x1F, 0x7E0, 0xF800};
  // A correct mask block with version 1 is refused for its version, not its masks.
  EXPECT_EQ(Vyx_InitGDI(1, masks.data(), nullptr), VYX_ERR_VERSION);
}

TEST(InitTest, DirectDrawFormats) {
  struct Case {
    VyxDDPixelFormat format;
    int32_t result;
    std::uint32_t probe;
  };
  // The red, green and blue masks come in that order here, followed by the alpha mask. The last
  // two cases add flag bit 0x1 with an alpha mask, or drop the RGB flag, and are refused.
  const Case cases[] = {
      {{32, VYX_DDPF_RGB, 0, 16, 0xF800, 0x7E0, 0x1F, 0}, VYX_OK, kProbeMode0},
      {{32, VYX_DDPF_RGB, 0, 16, 0x7C00, 0x3E0, 0x1F, 0}, VYX_OK, kProbeMode1},
      {{32, VYX_DDPF_RGB, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0}, VYX_OK, kProbeMode2},
      {{32, VYX_DDPF_RGB | 0x1, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000}, VYX_ERR_PARAMETERS, 0},
      {{32, 0x20, 0, 8, 0, 0, 0, 0}, VYX_ERR_PARAMETERS, 0},
  };
  for (const Case& c : cases) {
    InitMode(0);
    EXPECT_EQ(Vyx_InitDX(VYX_VERSION, &c.format, nullptr), c.result) << std::hex << c.format.flags;
    if (c.result == VYX_OK) {
      EXPECT_EQ(ConvertedProbe(), c.probe);
    }
  }
  EXPECT_EQ(Vyx_InitDX(VYX_VERSION, nullptr, nullptr), VYX_ERR_PARAMETERS);
}

TEST(FileCallbackTest, NullCallbackIsRefusedAndTheOldOnesStay) {
  InitMode(0);
  const std::string file =
      BuildVyxFile("VYXZELK ", {kinds::kIndex32, {}, {CVyxFrame::Of(1, {{CVyxRun::Copy({1})}})}});
  Files().Add("kept", file);
  Files().Install();
  // A set of callbacks with any of them null is refused. The load below still succeeds through the
  // memory files, so the callbacks installed before were kept.
  EXPECT_EQ(Vyx_FileFonction(nullptr, nullptr, nullptr, nullptr), VYX_ERR_PARAMETERS);
  auto close = [](intptr_t, void*) -> int32_t { return 0; };
  auto open = [](const char*, void*) -> intptr_t { return 0; };
  auto read = [](intptr_t, void*, uint32_t, void*) -> uint32_t { return 0; };
  EXPECT_EQ(Vyx_FileFonction(open, read, nullptr, nullptr), VYX_ERR_PARAMETERS);
  EXPECT_EQ(Vyx_FileFonction(nullptr, read, close, nullptr), VYX_ERR_PARAMETERS);
  std::vector<std::uint8_t> body = BodyBuffer(file);
  EXPECT_EQ(Vyx_Load("kept", body.data()), VYX_OK);
}

TEST(FileCallbackTest, ReleaseGoesBackToTheRuntimeLibrary) {
  InitMode(0);
  testsupport::TempDir dir;
  const std::string file =
      BuildVyxFile("VYXTARVE", {kinds::kIndex32, {}, {CVyxFrame::Of(1, {{CVyxRun::Copy({1})}})}});
  const std::string path = dir.Write("disk.vyx", file).string();
  Files().Install();
  std::vector<std::uint8_t> body = BodyBuffer(file);
  // The file exists on disk, but the installed memory-file callbacks cannot see it.
  EXPECT_EQ(Vyx_Load(path.c_str(), body.data()), VYX_ERR_NOT_FOUND);  // not among the memory files
  Vyx_Release();
  InitMode(0);
  // After a release and a new start-up with no callbacks installed, the same path is read from
  // disk.
  EXPECT_EQ(Vyx_Load(path.c_str(), body.data()), VYX_OK);
}

// The allocator handed to Vyx_Init is counted. Both calls answer VYX_ERR_MEMORY even with null
// arguments, so the tables are built before any argument is looked at. A failed build leaves
// nothing behind, and the next call allocates again.
TEST(LazyTablesTest, FailedAllocationAnswers7AndTheNextCallTriesAgain) {
  Vyx_Release();
  const VyxPixelFormat format = Format(0);
  ASSERT_EQ(Vyx_Init(VYX_VERSION, &format, &Arena::Allocate), VYX_OK);
  Arena::calls = 0;
  Arena::fail = true;
  EXPECT_EQ(Vyx_Ombre(nullptr, nullptr, 0, 0, 0, 0, 0, 0), VYX_ERR_MEMORY);
  EXPECT_EQ(Vyx_Ecl(nullptr, nullptr, 0, 0, 0, 0, 0, 0), VYX_ERR_MEMORY);
  EXPECT_EQ(Arena::calls, 2);
  Arena::fail = false;
  EXPECT_NE(Vyx_Ombre(nullptr, nullptr, 0, 0, 0, 0, 0, 0), VYX_ERR_MEMORY);
  EXPECT_NE(Spw_Ecl(nullptr, nullptr, 0, 0, 0, 0, 0), VYX_ERR_MEMORY);
  EXPECT_EQ(Arena::calls, 4);
  // Built once; the client's blocks stay through a release.
  Vyx_Ombre(nullptr, nullptr, 0, 0, 0, 0, 0, 0);
  Vyx_Release();
  Vyx_Ecl(nullptr, nullptr, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(Arena::calls, 4);
  InitMode(0);
}

TEST(LazyTablesTest, TheWideModeBuildsNone) {
  const VyxPixelFormat format = Format(2);
  ASSERT_EQ(Vyx_Init(VYX_VERSION, &format, &Arena::Allocate), VYX_OK);
  Arena::calls = 0;
  Arena::fail = true;
  // In mode 2 the same call neither asks the failing allocator for memory nor answers
  // VYX_ERR_MEMORY.
  EXPECT_NE(Vyx_Ombre(nullptr, nullptr, 0, 0, 0, 0, 0, 0), VYX_ERR_MEMORY);
  EXPECT_EQ(Arena::calls, 0);
  Arena::fail = false;
  InitMode(0);
}

TEST(MessageTest, EveryCode) {
  const char* kExpected[] = {
      "Rien a signaler",
      "DLL %s non trouv\xE9 ",
      "Label %s dans DLL non trouv\xE9 ",
      "%s non trouv\xE9 ",
      "Fichier non VYX",
      "Type de sprite non g\xE9r\xE9",
      "Parametres non valides",
      "Erreur allocation m\xE9moire",
      "Mauvaise version de librairie!",
      "MMX non D\xE9tect\xE9",
  };
  // The failed load records "gone.vyx" as the name that every message holding %s puts in its
  // place.
  InitMode(0);
  Files().Install();
  std::uint8_t body[8];
  ASSERT_EQ(Vyx_Load("gone.vyx", body), VYX_ERR_NOT_FOUND);
  for (int code = 0; code < 10; ++code) {
    std::string expected = kExpected[code];
    // Only the first %s is replaced; the expected strings keep the raw byte 0xE9 and are compared
    // byte for byte.
    if (const auto at = expected.find("%s"); at != std::string::npos)
      expected.replace(at, 2, "gone.vyx");
    char buffer[VYX_ERROR_STRING_MAX];
    Vyx_GetErrorString(code, buffer);
    EXPECT_EQ(std::string(buffer), expected) << code;
  }
}

// Codes outside 0 to 9 write nothing, and a null buffer must not crash for code 0.
TEST(MessageTest, OtherCodesLeaveTheBufferAlone) {
  for (int code : {10, -1, 1000}) {
    char buffer[8] = "intact";
    Vyx_GetErrorString(code, buffer);
    EXPECT_STREQ(buffer, "intact");
  }
  Vyx_GetErrorString(0, nullptr);
}

TEST(MessageTest, LongNamesAreCutAt255Characters) {
  InitMode(0);
  Files().Install();
  const std::string name(400, 'n');
  std::uint8_t body[8];
  ASSERT_EQ(Vyx_Load(name.c_str(), body), VYX_ERR_NOT_FOUND);
  char buffer[VYX_ERROR_STRING_MAX];
  // Filling the buffer with 'x' makes a missing terminator or an overlong copy visible.
  std::memset(buffer, 'x', sizeof buffer);
  Vyx_GetErrorString(2, buffer);
  EXPECT_EQ(std::string(buffer), "Label " + name.substr(0, 255) + " dans DLL non trouv\xE9 ");
}

}  // namespace
