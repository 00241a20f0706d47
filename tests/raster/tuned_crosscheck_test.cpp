// The cross-check of the processor families against the generic drivers: random convex fans
// drawn through a family's record and through the generic record of the same state into twin
// targets cover the same pixels, except pixels whose centre lies within the family's rounding of
// an edge; random span states give the same lines in every mode the families share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "raster/generic/polygon.h"
#include "tuned_test_tools.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

struct Fan {
  std::vector<ScreenVertex> vertices;
};

Fan RandomFan(std::mt19937& random) {
  std::uniform_real_distribution<float> centreX(-40, kWidth + 40), centreY(-40, kHeight + 40),
      radius(2, 150), angle(0, 6.2831853f);
  std::uniform_int_distribution<int> count(3, 8);
  const float cx = centreX(random), cy = centreY(random), r = radius(random);
  std::vector<float> angles(std::size_t(count(random)));
  for (float& a : angles) a = angle(random);
  std::sort(angles.begin(), angles.end());
  Fan fan;
  for (float a : angles)
    fan.vertices.push_back(
        {cx + r * std::cos(a), cy + r * 0.7f * std::sin(a), 0.5f, 0, 0, 0, 0, 0.5f, 0});
  return fan;
}

// Draws the fan through a record into a cleared 16-bit target; texels all 0xFFFF mark coverage.
std::vector<std::uint16_t> Cover(const RasterDriver& record, const Fan& fan) {
  std::vector<std::uint16_t> pixels(kWidth * kHeight, 0);
  TargetBits = reinterpret_cast<std::uint8_t*>(pixels.data());
  TargetPitch = kWidth * 2;
  CurrentRenderState = record.flags;
  TriangleRoutine = record.triangle;
  SpanRoutine = record.span;
  ScreenVertexEnd = ScreenVertexBatch;
  for (const ScreenVertex& v : fan.vertices) AppendScreenVertex(v);
  record.polygon();
  TargetBits = nullptr;
  return pixels;
}

// Whether the centre of pixel (x, y) lies within tolerance of an edge of the fan's triangles,
// along its line, or within tolerance of a vertex's row.
bool NearAnEdge(const Fan& fan, int x, int y, float tolerance) {
  const double cx = x + 0.5, cy = y + 0.5;
  const auto& v = fan.vertices;
  const auto nearSegment = [&](const ScreenVertex& a, const ScreenVertex& b) {
    if (std::fabs(cy - a.y) < 1e-3 || std::fabs(cy - b.y) < 1e-3) return true;
    if ((cy < a.y) == (cy < b.y)) return false;
    const double ex = a.x + (b.x - a.x) * (cy - a.y) / (double(b.y) - a.y);
    return std::fabs(ex - cx) <= tolerance * std::max(1.0, std::fabs(b.x - a.x) / 64.0);
  };
  for (std::size_t i = 2; i < v.size(); ++i)
    if (nearSegment(v[0], v[i - 1]) || nearSegment(v[i - 1], v[i]) || nearSegment(v[i], v[0]))
      return true;
  return false;
}

class TunedCrossCheck : public ::testing::TestWithParam<Family> {};

TEST_P(TunedCrossCheck, RandomFansCoverTheGenericPixels) {
  const RasterDriver& tuned = *FamilyRecord(GetParam(), "Texture16Linear");
  const RasterDriver& generic = *FindRecord("Texture1516Linear1516C", 0x601);
  RasterScope scope(tuned.flags, tuned.triangle);
  const std::uint16_t white = 0xFFFF;
  TextureBits = reinterpret_cast<std::uint8_t*>(const_cast<std::uint16_t*>(&white));
  TextureShift = 6;
  TextureUMask = TextureVMask = 0;
  DuDxFixed = DvDxFixed = 0;
  PublishClipRectangle(10, kHeight - 11, kWidth - 13, 7);
  // The estimate's relative error of about 2^-14 moves the K6-3D edges by up to a few hundredths.
  const float tolerance = GetParam().mask == 0x610 ? 0.05f : 0.002f;
  std::mt19937 random(11);
  int drawn = 0;
  for (int n = 0; n < 60; ++n) {
    const Fan fan = RandomFan(random);
    const std::vector<std::uint16_t> ours = Cover(tuned, fan);
    const std::vector<std::uint16_t> theirs = Cover(generic, fan);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const std::uint16_t a = ours[y * kWidth + x], b = theirs[y * kWidth + x];
        drawn += b != 0;
        if (a != b) {
          EXPECT_TRUE(NearAnEdge(fan, x, y, tolerance)) << n << " at " << x << "," << y;
        }
        const bool inside = x >= 7 && x < kWidth - 12 && y >= 10 && y < kHeight - 10;
        if (!inside) {
          EXPECT_EQ(a, 0) << n << " outside the clip rectangle at " << x << "," << y;
        }
      }
  }
  EXPECT_GT(drawn, 10000);
  TextureBits = nullptr;
}

// Random states of one line: the family's Linear span and the generic one start from the same
// values and draw the same pixels and z values in the modes they share.
TEST_P(TunedCrossCheck, RandomSpanStatesMatchTheGenericSpans) {
  const struct {
    const char* tuned;
    const char* generic;
  } modes[] = {
      {"Zi32Texture16Linear", "Zi32Texture1516Linear1516C"},
      {"Zi32Texture16LinearOpacityGouraudmono", "Zi32Texture1516LinearOpacityGouraudmono1516C"},
      {"Zi32Texture16LinearAddTransparency", "Zi32Texture1516LinearAddTransparency1516C"},
      {"Texture16LinearVarTransparencyGouraudmono",
       "Texture1516LinearVarTransparencyGouraudmono1516C"},
      {"Texture16LinearDestSubSrcTransparency", "Texture1516LinearDestSubSrcTransparency1516C"},
  };
  std::mt19937 random(5);
  std::vector<std::uint16_t> texels(64 * 64);
  for (std::uint16_t& t : texels) t = std::uint16_t(random());
  TextureBits = reinterpret_cast<std::uint8_t*>(texels.data());
  TextureShift = 6;
  TextureUMask = (1u << 12) - 1;
  TextureVMask = 63u << 12;
  RedMask = 0xF800;
  GreenMask = 0x07E0;
  ChannelMask64 = 0x07E0F81F07E0F81Full;  // the lanes of the same 565 target
  ChannelFill64 = ~ChannelMask64;
  TransparencyRed = 9, TransparencyGreen = 31, TransparencyBlue = 17;
  std::uniform_real_distribution<float> coordinate(-300, 300), step(-3, 3);
  std::uniform_int_distribution<int> position(0, 150), length(1, 100);
  for (int n = 0; n < 200; ++n) {
    const auto& mode = modes[n % std::size(modes)];
    const RasterDriver& tuned = *FamilyRecord(GetParam(), mode.tuned);
    const RasterDriver& generic = *FindRecord(mode.generic, 0x601);
    ColorKey = texels[std::size_t(n) % texels.size()];
    const std::int32_t first = position(random), end = first + length(random);
    RasterEdge edge{};
    edge.X = float(first + 1);  // the start values are then the edge's own
    edge.U = coordinate(random);
    edge.V = coordinate(random);
    edge.Z = float(random() % 100000);
    edge.C2 = float(2000 + random() % 28000);  // the lanes and the generic shade agree in range
    DuDx = step(random);
    DvDx = step(random);
    DuDxFixed = TunedDuDxFixed = std::int32_t(std::uint32_t(std::int32_t(DuDx)) << 6);
    DvDxFixed = TunedDvDxFixed = std::int32_t(std::uint32_t(std::int32_t(DvDx)) << 6);
    DzDxFixed = TunedDzDxFixed = std::int32_t(random() % 200) - 100;
    // Shade steps small enough that no lane saturates within the line.
    const std::int32_t shadeStep = std::int32_t(random() % 20) - 10;
    DcDxFixed = shadeStep;
    TunedDcDxFixed = std::uint32_t(shadeStep) & 0xFFFF;
    TunedDcDx2Packed =
        (std::uint64_t(std::uint32_t(shadeStep * 2) & 0xFFFF)) * 0x0001000100010001ull;
    std::vector<std::uint8_t> pixels(256 * 2), zs(256 * 4);
    for (std::uint8_t& b : pixels) b = std::uint8_t(random());
    for (std::uint8_t& b : zs) b = std::uint8_t(random() % 3);
    std::vector<std::uint8_t> theirPixels = pixels, theirZs = zs;
    SpanEdge = &edge;
    SpanFirstX = first;
    SpanEndX = end;
    TargetLine = theirPixels.data();
    ZBufferLine = theirZs.data();
    generic.span();
    TunedLeftEdge = &edge;
    TunedSpanCall = {first, end};
    TunedSpanFirstX = first;
    TunedTargetLine = pixels.data();
    TunedZBufferLine = zs.data();
    tuned.span();
    ASSERT_EQ(pixels, theirPixels) << tuned.name << " case " << n;
    ASSERT_EQ(zs, theirZs) << tuned.name << " case " << n;
  }
  TextureBits = nullptr;
  TargetLine = ZBufferLine = TunedTargetLine = TunedZBufferLine = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Families, TunedCrossCheck, ::testing::ValuesIn(kFamilies),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
