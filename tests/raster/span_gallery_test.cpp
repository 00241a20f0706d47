// A gallery of the generic spans: every span family is drawn, one tile per member, through the
// device and the polygon routine into one PNG under the build tree, for a developer to look at.
// The checks are on pixels: a tile's margin is never touched, its inside is drawn, and a band of
// the nearest depth hides a z-buffered member's pixels and no other's.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "framework/pixel_buffer.h"
#include "platform/picture/png_writer.h"
#include "raster/generic/driver_table.h"
#include "raster/generic/raster_texture.h"
#include "raster/generic/rasterizer.h"
#include "raster/generic/spans_textured_table.h"
#include "raster/screen_vertex.h"
#include "raster/span_state.h"
#include "raster_test_tools.h"

namespace {

namespace rs = RenderState;

constexpr std::int32_t kTile = 96;
constexpr std::int32_t kColumns = 6;
constexpr std::int32_t kMargin = 6;                   // never inside the quad
constexpr std::int32_t kBandTop = 24, kBandEnd = 31;  // rows of the nearest depth
constexpr std::int32_t kInnerFirst = 20, kInnerEnd = 77;
constexpr std::uint32_t kKeyColor = 0xFFFF00FF;

enum class Kind { kColor, kDepthOnly, kShadow };

struct Family {
  const char* file;
  std::uint32_t format;         // the target's
  std::uint32_t texelBits;      // 0: untextured
  std::uint32_t stateBits;      // what every member carries of texels and perspective
  std::string_view nameSuffix;  // the target part of the members' names
};

// clang-format off
constexpr Family kFamilies[] = {
    {"untextured_1516.png", kPixelFormatR5G6B5, 0, 0, ""},
    {"texture8_linear_1516.png", kPixelFormatR5G6B5, 8, rs::kTexels8, "1516C"},
    {"texture8_fastperspective_1516.png", kPixelFormatR5G6B5, 8, rs::kTexels8 | rs::kPerspective, "1516C"},
    {"texture1516_linear_1516.png", kPixelFormatR5G6B5, 16, 0, "1516C"},
    {"texture1516_fastperspective_1516.png", kPixelFormatR5G6B5, 16, rs::kPerspective, "1516C"},
    {"texture32_linear_24.png", kPixelFormatR8G8B8, 32, rs::kTexels32, "24C"},
    {"texture32_fastperspective_24.png", kPixelFormatR8G8B8, 32, rs::kTexels32 | rs::kPerspective, "24C"},
    {"texture32_linear_32.png", kPixelFormatX8R8G8B8, 32, rs::kTexels32, "32C"},
    {"texture32_fastperspective_32.png", kPixelFormatX8R8G8B8, 32, rs::kTexels32 | rs::kPerspective, "32C"},
};
// clang-format on

struct Member {
  std::string_view name;
  std::uint32_t state;
  Kind kind;
};

std::vector<Member> MembersOf(const Family& family) {
  std::vector<Member> members;
  if (family.texelBits == 0) {
    for (std::string_view name : {"FlatC", "Zi32FlatC", "Zi32b32C", "Zi32b15C", "ShadowFlatC"}) {
      for (const RasterDriver& driver : RasterDriverTable)
        if (name == driver.name) {
          const Kind kind = (driver.flags & rs::kShadow) ? Kind::kShadow
                            : (driver.flags & rs::kFlat) ? Kind::kColor
                                                         : Kind::kDepthOnly;
          members.push_back({name, driver.flags, kind});
          break;
        }
    }
    return members;
  }
  constexpr std::uint32_t kAxes = rs::kTexels8 | rs::kTexels32 | rs::kPerspective;
  for (const textured::Member& m : textured::kMembers)
    if ((m.state & kAxes) == family.stateBits && m.name.ends_with(family.nameSuffix))
      members.push_back({m.name, m.state, Kind::kColor});
  return members;
}

// Colours are a8r8g8b8 before packing into the target's format.
std::uint32_t BackgroundColor(std::int32_t x, std::int32_t y) {
  return 0xFF000000u | std::uint32_t(0x40 + x) << 16 | std::uint32_t(0x60 + y / 2) << 8 |
         std::uint32_t(0xD0 - x);
}

// 32 x 32 texels: a red and green ramp with blue checks, every third check the key colour.
std::uint32_t TexelColor(std::uint32_t x, std::uint32_t y) {
  if ((x / 8 + y / 8) % 3 == 0) return kKeyColor;
  return 0xFF000000u | (0x20 + x * 6) << 16 | (0x20 + y * 6) << 8 |
         (((x / 8 + y / 8) & 1) ? 0xE0u : 0x30u);
}

void FillTexture(CRasterTexture& texture, const Family& family, const CPixelFormat& target,
                 std::uint32_t* key) {
  ASSERT_TRUE(texture.Create(32, 32, family.texelBits));
  std::uint8_t* texels = texture.Texels();
  if (family.texelBits == 8) {
    // Palette entries 0 to 63 for 4 x 4 cells of the ramp, 255 the key.
    std::uint32_t palette[256] = {};
    for (std::uint32_t i = 0; i < 64; ++i)
      palette[i] = TexelColor((i % 8) * 4 + 1, (i / 8) * 4 + 1);
    palette[255] = kKeyColor;
    texture.SetPalette(palette, target);
    *key = 255;
    for (std::uint32_t y = 0; y < 32; ++y)
      for (std::uint32_t x = 0; x < 32; ++x)
        texels[y * 32 + x] =
            TexelColor(x, y) == kKeyColor ? 255 : std::uint8_t(x / 4 + (y / 4) * 8);
    return;
  }
  const CPixelFormat texelFormat(family.texelBits == 16 ? family.format
                                                        : std::uint32_t(kPixelFormatX8R8G8B8));
  *key = CPixelFormat::PackColor(texelFormat, kKeyColor);
  for (std::uint32_t n = 0; n < 32 * 32; ++n) {
    const std::uint32_t texel = CPixelFormat::PackColor(texelFormat, TexelColor(n % 32, n / 32));
    std::memcpy(texels + n * (family.texelBits / 8), &texel, family.texelBits / 8);
  }
}

// A slightly irregular quad over the tile, two texture repeats, depth and shade falling to the
// lower right; perspective states read w as 1/z.
void AppendQuad(bool perspective) {
  struct Corner {
    float x, y, u, v, w, shade;
  };
  const Corner corners[] = {{10, 12, 0, 0, 0.3f, 1.0f},
                            {86, 8, 2, 0, 0.5f, 0.6f},
                            {88, 84, 2, 2, 0.7f, 0.2f},
                            {8, 88, 0, 2, 0.5f, 0.6f}};
  ScreenVertexEnd = ScreenVertexBatch;
  for (const Corner& c : corners) {
    const float w = perspective ? 1.0f / (1.0f + 3.0f * c.w) : c.w;
    ASSERT_TRUE(AppendScreenVertex({c.x, c.y, w, c.u, c.v, 1.0f, 1.0f, c.shade, 1.0f}));
  }
}

// The shadow tile: a 64 x 64 depth map over the tile whose disc lies in the light's shadow, seen
// from stored depths of 2^30 (the band's 0 lies at no depth).
RasterShadowMap ShadowMap(std::vector<std::uint16_t>& depths) {
  depths.assign(64 * 64, 0);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if ((x - 32) * (x - 32) + (y - 32) * (y - 32) < 20 * 20) depths[y * 64 + x] = 40000;
  RasterShadowMap map;
  map.depths = depths.data();
  map.width = map.height = 64;
  map.w0 = 0.5f;
  map.uDx = map.vDy = 64.0f / kTile / 2.0f;
  map.minU = map.minV = 0.0f;
  map.maxU = map.maxV = 64.0f;
  return map;
}

struct Tile {
  CMemoryPixelBuffer target;
  CMemoryPixelBuffer zBuffer;
  std::uint32_t Pixel(std::int32_t x, std::int32_t y) const {
    std::uint32_t value = 0;
    std::memcpy(&value, target.PixelAddress(x, y), target.BytesPerPixel());
    return value;
  }
  std::uint32_t Depth(std::int32_t x, std::int32_t y) const {
    std::uint32_t value = 0;
    std::memcpy(&value, zBuffer.PixelAddress(x, y), zBuffer.BytesPerPixel());
    return value;
  }
};

// Draws one member into a fresh tile: the background gradient, z 0 with the band at the nearest
// depth (the shadow's stored depths 2^30 with the band at 0).
void DrawTile(const Family& family, const Member& member, Tile& tile) {
  const CPixelFormat format(family.format);
  tile.target.Create(kTile, kTile, format);
  const bool z16 = (member.state & rs::kZFormatZ16From32) != 0;
  tile.zBuffer.Create(kTile, kTile, CPixelFormat(z16 ? kPixelFormatZ16 : kPixelFormatZ32));
  for (std::int32_t y = 0; y < kTile; ++y)
    for (std::int32_t x = 0; x < kTile; ++x) {
      const std::uint32_t pixel = CPixelFormat::PackColor(format, BackgroundColor(x, y));
      std::memcpy(tile.target.PixelAddress(x, y), &pixel, tile.target.BytesPerPixel());
      const bool band = y >= kBandTop && y < kBandEnd;
      std::uint32_t z = band ? 0xFFFFFFFFu : 0u;
      if (member.kind == Kind::kShadow) z = band ? 0u : 0x40000000u;
      std::memcpy(tile.zBuffer.PixelAddress(x, y), &z, tile.zBuffer.BytesPerPixel());
    }

  CRasterizer device;
  device.SetProcessorClass(0);  // the generic records
  const std::int32_t viewport[4] = {0, kTile - 1, kTile - 1, 0};
  device.SetViewport(viewport);
  device.BindTarget(&tile.target, &tile.zBuffer);
  CRasterTexture texture;
  std::uint32_t key = 0;
  if (family.texelBits) FillTexture(texture, family, format, &key);
  device.BindTexture(family.texelBits ? &texture : nullptr);
  std::vector<std::uint16_t> depths;
  const RasterShadowMap map = ShadowMap(depths);
  if (member.kind == Kind::kShadow) device.BindShadowMap(&map);
  device.SetFlatColor(std::uint16_t(CPixelFormat::PackColor(format, 0xFFFFD020)));
  device.SetColorKey(key);
  device.SetTransparency(12, 12, 12);
  device.SelectDriver(member.state, device.RequestMask(member.state));
  ASSERT_EQ(std::string_view(RasterDriverName), member.name);
  AppendQuad((member.state & rs::kPerspective) != 0);
  PolygonRoutine();
  // The tile's buffers go with it: no driver global may keep pointing at them.
  device.BindTexture(nullptr);
  device.BindTarget(nullptr, nullptr);
}

std::int32_t ChangedIn(const Tile& tile, const Family& family, std::int32_t top, std::int32_t end) {
  const CPixelFormat format(family.format);
  std::int32_t changed = 0;
  for (std::int32_t y = top; y < end; ++y)
    for (std::int32_t x = kInnerFirst; x < kInnerEnd; ++x)
      changed += tile.Pixel(x, y) != CPixelFormat::PackColor(format, BackgroundColor(x, y));
  return changed;
}

void CheckTile(const Family& family, const Member& member, const Tile& tile) {
  const CPixelFormat format(family.format);
  for (std::int32_t y = 0; y < kTile; ++y)
    for (std::int32_t x = 0; x < kTile; ++x) {
      const bool margin =
          x < kMargin || y < kMargin || x >= kTile - kMargin || y >= kTile - kMargin;
      if (!margin) continue;
      ASSERT_EQ(tile.Pixel(x, y), CPixelFormat::PackColor(format, BackgroundColor(x, y)))
          << member.name << " touched the margin at " << x << ", " << y;
    }
  const std::int32_t bandArea = (kBandEnd - kBandTop) * (kInnerEnd - kInnerFirst);
  const std::int32_t belowArea = (kInnerEnd - kBandEnd) * (kInnerEnd - kInnerFirst);
  const std::int32_t band = ChangedIn(tile, family, kBandTop, kBandEnd);
  const std::int32_t below = ChangedIn(tile, family, kBandEnd, kInnerEnd);
  switch (member.kind) {
    case Kind::kColor:
      EXPECT_GT(below * 5, belowArea * 2) << member.name << " left the inside undrawn";
      if (member.state & rs::kZBuffer)
        EXPECT_EQ(band, 0) << member.name << " drew behind the nearest depth";
      else
        EXPECT_GT(band * 5, bandArea * 2) << member.name << " ignored no z-buffer";
      break;
    case Kind::kDepthOnly: {
      EXPECT_EQ(band + below, 0) << member.name << " drew colour";
      EXPECT_NE(tile.Depth(48, 48), 0u) << member.name << " stored no depth";
      const std::uint32_t nearest = tile.zBuffer.BytesPerPixel() == 2 ? 0xFFFF : 0xFFFFFFFF;
      EXPECT_EQ(tile.Depth(48, kBandTop), nearest) << member.name;
      break;
    }
    case Kind::kShadow:
      EXPECT_EQ(band, 0) << member.name << " shadowed a pixel at no depth";
      EXPECT_NE(tile.Pixel(48, 48), CPixelFormat::PackColor(format, BackgroundColor(48, 48)))
          << member.name << " left the disc's centre";
      EXPECT_EQ(tile.Pixel(22, 74), CPixelFormat::PackColor(format, BackgroundColor(22, 74)))
          << member.name << " shadowed outside the disc";
      break;
  }
}

// The depth-only members show their z-buffer as grey in the sheet.
void ShowDepth(Tile& tile, const CPixelFormat& format) {
  const std::uint32_t shift = tile.zBuffer.BytesPerPixel() == 2 ? 8 : 24;
  for (std::int32_t y = 0; y < kTile; ++y)
    for (std::int32_t x = 0; x < kTile; ++x) {
      const std::uint32_t grey = (tile.Depth(x, y) >> shift) & 0xFF;
      const std::uint32_t pixel = CPixelFormat::PackColor(format, 0xFF000000u | grey * 0x010101u);
      std::memcpy(tile.target.PixelAddress(x, y), &pixel, tile.target.BytesPerPixel());
    }
}

TEST(SpanGallery, EveryFamilyDrawnAndSaved) {
  RasterScope scope(0, nullptr);  // puts the drivers' globals back afterwards
  const std::filesystem::path dir = QZR_RASTER_GALLERY_DIR;
  std::filesystem::create_directories(dir);
  for (const Family& family : kFamilies) {
    const std::vector<Member> members = MembersOf(family);
    ASSERT_EQ(members.size(), family.texelBits == 0    ? 5u
                              : family.texelBits == 32 ? 8u
                                                       : 24u)
        << family.file;
    const CPixelFormat format(family.format);
    const std::int32_t bytes = format.m_BitsPerPixel / 8;
    const std::int32_t rows = (std::int32_t(members.size()) + kColumns - 1) / kColumns;
    const std::int32_t pitch = kColumns * kTile * bytes;
    std::vector<std::uint8_t> sheet(std::size_t(pitch) * rows * kTile, 0);
    for (std::size_t i = 0; i < members.size(); ++i) {
      Tile tile;
      DrawTile(family, members[i], tile);
      if (HasFatalFailure()) return;
      CheckTile(family, members[i], tile);
      if (members[i].kind == Kind::kDepthOnly) ShowDepth(tile, format);
      const std::int32_t left = std::int32_t(i % kColumns) * kTile * bytes;
      const std::int32_t top = std::int32_t(i / kColumns) * kTile;
      for (std::int32_t y = 0; y < kTile; ++y)
        std::memcpy(&sheet[std::size_t(top + y) * pitch + left], tile.target.PixelAddress(0, y),
                    std::size_t(kTile) * bytes);
    }
    const platform::PngSource source{
        sheet.data(),         kColumns * kTile, rows * kTile,       pitch,
        std::uint32_t(bytes), format.m_RedMask, format.m_GreenMask, format.m_BlueMask};
    EXPECT_TRUE(platform::WritePng((dir / family.file).string(), source)) << family.file;
  }
}

}  // namespace
