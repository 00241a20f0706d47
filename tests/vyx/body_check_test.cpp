// Sprite files come from archives and mods: a body whose tables, rows or streams leave it is
// refused at load (4) and never drawn; whatever loads draws inside the clip rectangle.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "vyx_test_support.h"

namespace {

using namespace vyxtest;
namespace flag = vyx::flag;

CVyxFrame SampleFrame(bool alpha) {
  std::vector<CVyxRow> rows;
  if (alpha) {
    rows = {{CVyxRun::Skip(1), CVyxRun::Copy({1, 2}), CVyxRun::Blend({3, 30}, {3, 4}),
             CVyxRun::Shade(2, 9)},
            {CVyxRun::Shade(3, 31), CVyxRun::Copy({5})},
            {}};
  } else {
    rows = {{CVyxRun::Skip(1), CVyxRun::Copy({1, 2, 3})}, {CVyxRun::Copy({4, 5})}, {}};
  }
  return CVyxFrame::Of(7, rows, 2, 1);
}

struct BodyCase {
  const char* name;
  CVyxBodyPlan plan;
};

std::vector<BodyCase> SampleBodies() {
  const CVyxFrame plain = SampleFrame(false);
  const CVyxFrame alpha = SampleFrame(true);
  CVyxBodyPlan stored{kinds::kIndex32 | flag::kAlpha | flag::kGrouped | flag::kCompressed,
                      {0, 0x00FFFFFF},
                      {},
                      {CVyxGroup{alpha, std::nullopt, plain}}};
  stored.storedStreams = true;
  CVyxFrame withPosition = alpha;
  withPosition.storedX = 3;
  withPosition.storedY = 4;
  return {
      {"index alpha, stored positions",
       {kinds::kIndex32 | flag::kAlpha | flag::kStoredPosition,
        {0, 0x00FFFFFF, 0x00808080},
        {withPosition, std::nullopt, plain}}},
      {"16-bit plain", {kinds::kPixels16Body, {}, {plain}}},
      {"32-bit shadow", {kinds::kPixels32Body | flag::kShadow | flag::kAlpha, {}, {alpha}}},
      {"grouped 32-bit alpha",
       {kinds::kPixels32Body | flag::kAlpha | flag::kGrouped,
        {},
        {},
        {CVyxGroup{alpha, plain}, CVyxGroup{}}}},
      {"grouped compressed index",
       {kinds::kIndex32 | flag::kAlpha | flag::kGrouped | flag::kCompressed,
        {0, 0x00FFFFFF},
        {},
        {CVyxGroup{alpha, std::nullopt, alpha}}}},
      {"grouped stored streams", stored},
  };
}

// Every entry that reads a frame, at places around and across the canvas' edges; the canvas'
// border must stay untouched.
template <class Pixel>
void ExerciseBody(const std::vector<std::uint8_t>& body, const std::string& what) {
  const bool grouped = ReadLe32(body.data()) & flag::kGrouped;
  const std::uint32_t count = Vyx_GetNb(body.data());
  for (std::uint32_t i = 0; i < count + 1; ++i) {
    const auto index = static_cast<std::int32_t>(i);
    for (int slot = 0; slot < (grouped ? 7 : 1); ++slot) {
      for (int position : {-5, 0, 3, 9}) {
        Canvas<Pixel> canvas(8, 6, 0x1111);
        VyxTarget target = canvas.Target(1, 1, 7, 5);
        // Texture entries write packed at the target's first pixel: a canvas of their own.
        Canvas<Pixel> texture(8, 6, 0x1111);
        VyxTarget texels = texture.Target(0, 0, 6, 4);
        if (grouped) {
          Spw_Aff(body.data(), &target, index, slot);
          Spw_Ecl(body.data(), &target, index, slot, 9, 20, 31);
          Spw_AffTexture(body.data(), &texels, position, position, index, slot);
          VyxPoint point{position, position};
          Spw_Collision(body.data(), &point, index, slot);
          VyxRect rect;
          Spw_Getz(body.data(), &target, index, slot, &rect);
        } else {
          Vyx_Aff(body.data(), &target, position, position, index);
          Vyx_Aff(body.data(), &target, VYX_STORED_POSITION, 0, index);
          for (int size : {1, 3, 13}) {
            Vyx_AffZoom(body.data(), &target, position, position, size, size + 1, index);
          }
          Vyx_ZoomCoef(body.data(), &target, VYX_STORED_POSITION, 0, 1.5f, index);
          Vyx_AffTrs(body.data(), &target, position, position, index, 17);
          Vyx_AffTrs50(body.data(), &target, position, position, index);
          Vyx_Alpha(body.data(), &target, position, position, index);
          Vyx_Ecl(body.data(), &target, position, position, index, 9, 20, 31);
          Vyx_Ombre(body.data(), &target, position, position, index, 9, 20, 31);
          Vyx_AffTexture(body.data(), &texels, position, position, index);
          VyxPoint point{position, position};
          Vyx_Collision(body.data(), &point, 0, 0, index);
          Vyx_Collision(body.data(), &point, VYX_STORED_POSITION, 0, index);
          VyxRect rect;
          Vyx_Getz(body.data(), &target, position, 0, index, &rect);
          VyxSize size;
          Vyx_Gett(body.data(), index, &size);
          Vyx_Getoff(body.data(), index, &point);
          Vyx_Getcoord(body.data(), index, &point);
        }
        ASSERT_TRUE(texture.BorderIntact()) << what;
        for (int y = 4; y < 6; ++y) ASSERT_EQ(texture.At(0, y), 0x1111) << what;
        ASSERT_TRUE(canvas.BorderIntact()) << what;
        for (int x = 0; x < 8; ++x) {
          ASSERT_EQ(canvas.At(x, 0), 0x1111) << what << " wrote outside the clip rectangle";
          ASSERT_EQ(canvas.At(x, 5), 0x1111) << what;
        }
        for (int y = 0; y < 6; ++y) {
          ASSERT_EQ(canvas.At(0, y), 0x1111) << what;
          ASSERT_EQ(canvas.At(7, y), 0x1111) << what;
        }
      }
    }
  }
}

void ExerciseInEveryMode(const std::string& file, bool spw, const std::string& what) {
  for (int mode : {0, 2}) {
    InitMode(mode);
    std::vector<std::uint8_t> body;
    const int32_t result = LoadFile(file, body, spw);
    ASSERT_TRUE(result == VYX_OK || result == VYX_ERR_NOT_VYX || result == VYX_ERR_NOT_FOUND)
        << what;
    if (result != VYX_OK) {
      // Refused bodies are never drawn.
      Canvas<std::uint32_t> canvas(8, 6, 0x1111);
      VyxTarget target = canvas.Target();
      const int32_t drawn =
          spw ? Spw_Aff(body.data(), &target, 0, 0) : Vyx_Aff(body.data(), &target, 0, 0, 0);
      ASSERT_EQ(drawn, VYX_ERR_SPRITE_TYPE) << what;
      ASSERT_EQ(canvas.Row(0), std::vector<std::uint32_t>(8, 0x1111)) << what;
      continue;
    }
    if (mode == 2) {
      ExerciseBody<std::uint32_t>(body, what);
    } else {
      ExerciseBody<std::uint16_t>(body, what);
    }
  }
}

TEST(BodyCheckTest, SoundSampleBodiesLoad) {
  for (const BodyCase& c : SampleBodies()) {
    const bool spw = c.plan.flags & flag::kGrouped;
    InitMode(0);
    std::vector<std::uint8_t> body;
    EXPECT_EQ(LoadFile(BuildVyxFile(spw ? "SPWTARVE" : "VYXZELK1", c.plan), body, spw), VYX_OK)
        << c.name;
  }
}

TEST(BodyCheckTest, EveryTruncationIsRefused) {
  for (const BodyCase& c : SampleBodies()) {
    const bool spw = c.plan.flags & flag::kGrouped;
    const std::string file = BuildVyxFile(spw ? "SPWTARVE" : "VYXZELK1", c.plan);
    InitMode(0);
    // The last word of a compressed stream may hold nothing but the end token, which
    // unpacking by size never reads.
    const bool compressed = (c.plan.flags & flag::kCompressed) && !c.plan.storedStreams;
    for (std::size_t length = 9; length < file.size(); ++length) {
      std::vector<std::uint8_t> body;
      const int32_t result = LoadFile(file.substr(0, length), body, spw);
      if (compressed && file.size() - length <= 4 && result == VYX_OK) continue;
      ASSERT_EQ(result, VYX_ERR_NOT_VYX) << c.name << " cut at " << length;
    }
  }
}

TEST(BodyCheckTest, EveryByteCorruptionLoadsSoundlyOrIsRefused) {
  for (const BodyCase& c : SampleBodies()) {
    const bool spw = c.plan.flags & flag::kGrouped;
    const std::string file = BuildVyxFile(spw ? "SPWTARVE" : "VYXZELK1", c.plan);
    for (std::size_t at = 8; at < file.size(); ++at) {
      for (std::uint8_t change : {0xFF, 0x01, 0x80}) {
        std::string broken = file;
        broken[at] = static_cast<char>(broken[at] ^ change);
        ExerciseInEveryMode(broken, spw, std::string(c.name) + " byte " + std::to_string(at));
        if (HasFailure()) return;
      }
    }
  }
}

TEST(BodyCheckTest, SeveralCorruptBytesLoadSoundlyOrAreRefused) {
  // Faults that take more than one changed byte (a table entry and a length together); the
  // seed is fixed so that a failure can be replayed.
  std::mt19937 random(20100);
  for (const BodyCase& c : SampleBodies()) {
    const bool spw = c.plan.flags & flag::kGrouped;
    const std::string file = BuildVyxFile(spw ? "SPWTARVE" : "VYXZELK1", c.plan);
    std::uniform_int_distribution<std::size_t> where(8, file.size() - 1);
    std::uniform_int_distribution<int> value(0, 255);
    for (int attempt = 0; attempt < 150; ++attempt) {
      std::string broken = file;
      const int changes = 2 + attempt % 4;
      for (int i = 0; i < changes; ++i) broken[where(random)] = static_cast<char>(value(random));
      // A refused body reads as one without frames: it needs its flags and count word.
      if (attempt % 3 == 0) broken.resize(std::max<std::size_t>(16, where(random) + 1));
      ExerciseInEveryMode(broken, spw, std::string(c.name) + " attempt " + std::to_string(attempt));
      if (HasFailure()) return;
    }
  }
}

// Named faults of a sound body; each must be refused.
TEST(BodyCheckTest, KnownFaultsAreRefused) {
  const CVyxFrame frame = SampleFrame(false);
  const std::string good = BuildVyxFile("VYXZELK ", {kinds::kPixels16Body, {}, {frame}});
  // Flat 16-bit body: magic 8, flags 4, count 4, one offset 4, then the record.
  constexpr std::size_t kFlags = 8, kCount = 12, kOffset = 16, kRecord = 20;
  constexpr std::size_t kRowTable = kRecord + 8;
  auto put32 = [](std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
  };
  struct Fault {
    const char* name;
    std::function<void(std::string&)> apply;
  };
  const Fault faults[] = {
      {"count past the end", [&](std::string& s) { put32(s, kCount, 0x40000000); }},
      {"frame offset past the end", [&](std::string& s) { put32(s, kOffset, 0x10000); }},
      {"frame offset on the last byte",
       [&](std::string& s) {
         put32(s, kOffset, static_cast<std::uint32_t>(s.size() - kOffset - 1));
       }},
      {"height larger than the row table", [&](std::string& s) { s[kRecord + 2] = 100; }},
      {"row offset past the end", [&](std::string& s) { put32(s, kRowTable + 4, 0x1000); }},
      {"code offset past the end", [&](std::string& s) { put32(s, kRowTable + 12, 0x7FFFFFFF); }},
      {"runs wider than the frame", [&](std::string& s) { s[kRecord] = 2; }},
      {"both palettes", [&](std::string& s) { s[kFlags] |= flag::kPalette16 | flag::kPalette32; }},
      {"index stream flag on direct pixels",
       [&](std::string& s) { s[kFlags] |= flag::kIndexStream; }},
      {"stored positions that are not there",
       [&](std::string& s) { s[kFlags + 1] |= flag::kStoredPosition >> 8; }},
  };
  InitMode(0);
  for (const Fault& fault : faults) {
    std::string file = good;
    fault.apply(file);
    std::vector<std::uint8_t> body;
    EXPECT_EQ(LoadFile(file, body, false), VYX_ERR_NOT_VYX) << fault.name;
    Canvas<std::uint16_t> canvas(8, 6, 0x1111);
    EXPECT_EQ(Vyx_Aff(body.data(), canvas.Whole(), 0, 0, 0), VYX_ERR_SPRITE_TYPE) << fault.name;
    EXPECT_EQ(canvas.Row(0), std::vector<std::uint16_t>(8, 0x1111)) << fault.name;
  }
}

TEST(BodyCheckTest, PixelStreamPastTheEndIsRefused) {
  // One row of two 16-bit pixels in a wide frame; its copy code then claims 64 pixels, which
  // the frame's width allows but the body does not hold.
  const std::string good = BuildVyxFile(
      "VYXZELK ", {kinds::kPixels16Body, {}, {CVyxFrame::Of(100, {{CVyxRun::Copy({1, 2})}})}});
  ASSERT_EQ(static_cast<std::uint8_t>(good[good.size() - 2]),
            0x06);  // copy of 2 from the row start
  std::string file = good;
  file[file.size() - 2] = static_cast<char>(0xFE);  // copy of 64
  InitMode(0);
  std::vector<std::uint8_t> body;
  ASSERT_EQ(LoadFile(good, body, false), VYX_OK);
  EXPECT_EQ(LoadFile(file, body, false), VYX_ERR_NOT_VYX);
}

TEST(BodyCheckTest, CompressedStreamFaultsAreRefused) {
  const CVyxFrame frame = SampleFrame(true);
  const CVyxBodyPlan plan{kinds::kIndex32 | flag::kAlpha | flag::kGrouped | flag::kCompressed,
                          {0, 0x00FFFFFF},
                          {},
                          {CVyxGroup{frame}}};
  const std::string good = BuildVyxFile("SPWZELK ", plan);
  // Magic 8, flags 4, palette 1024, count 4, group offset 4, frame table 24, header 8, stream.
  constexpr std::size_t kStream = 8 + 4 + 1024 + 4 + 4 + 24 + 8;
  auto put32 = [](std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
  };
  const std::pair<const char*, std::function<void(std::string&)>> faults[] = {
      {"most negative size", [&](std::string& s) { put32(s, kStream, 0x80000000); }},
      {"size larger than the stream gives", [&](std::string& s) { put32(s, kStream, 0x7FFFFFF0); }},
      {"stored stream longer than the body",
       [&](std::string& s) { put32(s, kStream, static_cast<std::uint32_t>(-4096)); }},
      {"end token before the size", [&](std::string& s) { put32(s, kStream + 4, 0); }},
      {"stream cut short", [&](std::string& s) { s.resize(s.size() - 8); }},
  };
  InitMode(0);
  std::vector<std::uint8_t> body;
  ASSERT_EQ(LoadFile(good, body, true), VYX_OK);
  for (const auto& [name, apply] : faults) {
    std::string file = good;
    apply(file);
    EXPECT_EQ(LoadFile(file, body, true), VYX_ERR_NOT_VYX) << name;
  }
}

}  // namespace

// Loading converts pixel cells in place and Vyx_Modoff rewrites hot spots: a body in which
// those bytes are also another row's codes, code offset or row table would change its own
// structure after the checks, so it is refused.
TEST(BodyCheckTest, RewrittenBytesOverStructureAreRefused) {
  struct Layout {
    const char* name;
    std::uint32_t flags;
    std::size_t size;
    std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> bytes;
  };
  auto u32 = [](std::uint32_t v) {
    return std::vector<std::uint8_t>{
        static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
        static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  };
  // Width, height and a hot spot of (0, 0).
  auto header = [&](std::uint16_t width, std::uint16_t height) {
    std::vector<std::uint8_t> bytes = u32(width | std::uint32_t{height} << 16);
    bytes.resize(8);
    return bytes;
  };
  // A 32-bit cell holding the codes "copy 64, end"; packed to 16 bits it reads "skip 16, copy
  // 128, end", far more pixels than the row holds.
  const std::vector<std::uint8_t> codesInCell = {0xFE, 0xE0, 0xFF, 0x00};
  const Layout layouts[] = {
      {"row 0's cell holds row 1's codes (one frame of 32-bit pixels)",
       kinds::kPixels32Body,
       298,
       {{4, u32(1)},
        {8, u32(4)},
        {12, header(255, 2)},
        {20, u32(260)},  // row 0 at 288
        {24, u32(0)},    // row 1 at 28
        {28, u32(264)},  // row 1's codes: row 0's cell
        {288, u32(8)},
        {292, codesInCell},
        {296, {0x02, 0x00}}}},
      {"frame 0's cell holds frame 1's codes",
       kinds::kPixels32Body,
       310,
       {{4, u32(2)},
        {8, u32(280)},  // frame 0 at 288
        {12, u32(8)},   // frame 1 at 16
        {16, header(255, 1)},
        {24, u32(0)},
        {28, u32(276)},  // frame 1's codes: frame 0's cell
        {288, header(1, 1)},
        {296, u32(0)},
        {300, u32(8)},
        {304, codesInCell},
        {308, {0x02, 0x00}}}},
      {"frame 0's hot spot is frame 1's row table",
       kinds::kPixels16Body,
       38,
       {{4, u32(2)},
        {8, u32(12)},  // frame 0 at 20: an empty header over frame 1's hot spot
        {12, u32(8)},  // frame 1 at 16
        {16, header(4, 1)},
        {24, u32(0)},
        {28, u32(8)},
        {36, {0x06, 0x00}}}},
  };
  for (const Layout& layout : layouts) {
    std::string file = "VYXZELK " + std::string(layout.size, '\0');
    for (const auto& [at, bytes] : layout.bytes) {
      std::copy(bytes.begin(), bytes.end(), file.begin() + 8 + static_cast<std::ptrdiff_t>(at));
    }
    const auto flags = u32(layout.flags);
    std::copy(flags.begin(), flags.end(), file.begin() + 8);
    InitMode(0);
    std::vector<std::uint8_t> body;
    EXPECT_EQ(LoadFile(file, body, false), VYX_ERR_NOT_VYX) << layout.name;
    Vyx_Modoff(body.data(), 0x100, 0x100, 0);
    for (std::int32_t frame : {0, 1}) {
      Canvas<std::uint16_t> canvas(300, 2, 0x1111);
      Vyx_Aff(body.data(), canvas.Whole(), 0, 0, frame);
      EXPECT_TRUE(canvas.BorderIntact()) << layout.name;
    }
  }
}
