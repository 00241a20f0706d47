// Whole faces through the warp: a tilted cube face, clipped at the near plane, drawn by each span
// and held against the naive perspective mapper; the faces the emitter makes never need fitting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "framework/pixel_buffer.h"
#include "raster/driver_globals.h"
#include "raster/span_state.h"
#include "render3d/warp_renderer.h"
#include "tests/render3d/warp_fixture.h"

namespace {

using warp_fixture::Camera;
using warp_fixture::NaiveMapper;

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kTexels = 128;  // texels hold their coordinates, which never fill a whole byte

// Yawed far enough that the face's left corners lie behind the near plane.
Camera TiltedCamera() { return Camera(0.9, 0.3, 200.0f, kWidth, kHeight); }

// What one drawn pixel says of the texel coordinates it shows.
struct Decoded {
  double u, v;
};

struct FaceCase {
  const char* name;
  CPixelFormat texelFormat;
  CPixelFormat pixelFormat;
  bool depth;
  std::uint32_t flags;
  std::function<std::uint32_t(int x, int y)> texel;
  std::function<Decoded(const std::uint8_t* pixel)> decode;
  double tolerance;  // texels
};

std::uint32_t Read(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  std::memcpy(&v, p, bytes);
  return v;
}

const CPixelFormat kRgb565(kPixelFormatR5G6B5);
const CPixelFormat kArgb(kPixelFormatA8R8G8B8);
const CPixelFormat kXrgb(kPixelFormatX8R8G8B8);
const CPixelFormat kRgb(kPixelFormatR8G8B8);
const CPixelFormat kZ32(kPixelFormatZ32);
const CPixelFormat kZ16(kPixelFormatZ16);

// Point samples show the texel that holds the sample: its centre is half a texel on. The filters
// blend from each texel's corner, so they show the coordinate itself.
const auto kPoint16 = [](const std::uint8_t* p) {
  const std::uint32_t t = Read(p, 2);
  return Decoded{(t & 0xFF) + 0.5, (t >> 8) + 0.5};
};
const auto kPoint32 = [](const std::uint8_t* p) { return Decoded{p[0] + 0.5, p[1] + 0.5}; };
const auto kBlend32 = [](const std::uint8_t* p) { return Decoded{double(p[0]), double(p[1])}; };

const FaceCase kFaceCases[] = {
    {"C16", kRgb565, kRgb565, false, 0, [](int x, int y) { return std::uint32_t(x | y << 8); },
     kPoint16, 1.5},
    {"C16BF", kRgb565, kRgb565, false, WarpFlag::kFiltered,
     [](int x, int y) { return std::uint32_t((x >> 2) | (y >> 1) << 5); },
     [](const std::uint8_t* p) {
       const std::uint32_t t = Read(p, 2);
       return Decoded{(t & 0x1F) * 4.0 + 2.0, ((t >> 5) & 0x3F) * 2.0 + 1.0};
     },
     4.0},
    {"C32", kArgb, kXrgb, false, 0, [](int x, int y) { return std::uint32_t(x | y << 8); },
     kPoint32, 1.5},
    {"C24", kArgb, kRgb, false, 0, [](int x, int y) { return std::uint32_t(x | y << 8); }, kPoint32,
     1.5},
    {"C32BF", kArgb, kXrgb, false, WarpFlag::kFiltered,
     [](int x, int y) { return std::uint32_t(x | y << 8); }, kBlend32, 1.5},
    {"C24BF", kArgb, kRgb, false, WarpFlag::kFiltered,
     [](int x, int y) { return std::uint32_t(x | y << 8); }, kBlend32, 1.5},
    {"CZ32", kArgb, kZ32, true, 0, [](int x, int y) { return std::uint32_t(x | y << 8) << 16; },
     [](const std::uint8_t* p) {
       const std::uint32_t t = Read(p, 4);
       return Decoded{(t & 0xFF) + 0.5, (t >> 8) + 0.5};
     },
     1.5},
    {"CZ16", kArgb, kZ16, true, 0, [](int x, int y) { return std::uint32_t(x | y << 8) << 16; },
     kPoint16, 1.5},
};

class WarpFace {
 public:
  // Draws face 0 with the renderer of this processor class; the image's untouched pixels keep
  // all bits set.
  // Returns false when the class has no routine for the case.
  bool DrawFace(const FaceCase& c, std::uint32_t processorClass, bool unbounded = false) {
    m_Texture.Create(kTexels, kTexels, c.texelFormat);
    for (int y = 0; y < kTexels; ++y) {
      for (int x = 0; x < kTexels; ++x) {
        const std::uint32_t t = c.texel(x, y);
        std::memcpy(m_Texture.PixelAddress(x, y), &t, m_Texture.BytesPerPixel());
      }
    }
    m_Image.Create(kWidth, kHeight, c.pixelFormat);
    std::memset(m_Image.m_Pixels, 0xFF, std::size_t(kWidth) * kHeight * m_Image.BytesPerPixel());
    DepthPlane32 = {0.0f, 0.0f, 1.0f, 0};
    DepthPlane16 = {0.0f, 0.0f, 1.0f / 65536.0f, 0};

    CWarpRenderer renderer;
    renderer.m_Target = processorClass;
    renderer.SetViewport(CPixelRect(0, 0, kWidth - 1, kHeight - 1));
    renderer.SetRenderTarget(c.depth ? nullptr : &m_Image);
    renderer.SetZBuffer(c.depth ? &m_Image : nullptr);
    renderer.BeginScene(0);
    renderer.SetTexture(c.depth ? nullptr : &m_Texture);
    renderer.SetDepthTexture(c.depth ? &m_Texture : nullptr);
    if (unbounded) {
      TextureExtent.width = TextureExtent.height = 1 << 20;
      DepthExtent.width = DepthExtent.height = 1 << 20;
    }
    renderer.SelectRoutines(WarpFlag::kPanorama | c.flags);
    if (PolygonRoutine == nullptr) return false;
    EXPECT_TRUE(warp_fixture::EmitFace(TiltedCamera(), 0));
    renderer.EndScene();
    return true;
  }

  // Every drawn pixel shows the naive mapper's texel within the tolerance; returns how many
  // pixels were drawn.
  int ExpectNaive(const FaceCase& c) {
    const NaiveMapper naive(warp_fixture::ProjectFace(TiltedCamera(), 0));
    const std::uint32_t bytes = m_Image.BytesPerPixel();
    int drawn = 0;
    int worse = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const std::uint8_t* p = m_Image.PixelAddress(x, y);
        if (Read(p, bytes) == (bytes == 4 ? 0xFFFFFFFFu : (1u << 8 * bytes) - 1)) continue;
        ++drawn;
        double u, v;
        naive.At(x, y, u, v);
        const Decoded d = c.decode(p);
        if (std::abs(d.u - u * kTexels) > c.tolerance ||
            std::abs(d.v - v * kTexels) > c.tolerance) {
          if (++worse <= 5) {
            ADD_FAILURE() << c.name << " at " << x << ", " << y << ": " << d.u << ", " << d.v
                          << " against " << u * kTexels << ", " << v * kTexels;
          }
        }
      }
    }
    EXPECT_EQ(worse, 0);
    return drawn;
  }

  CMemoryPixelBuffer m_Texture;
  CMemoryPixelBuffer m_Image;
};

class WarpFaceTest : public testing::TestWithParam<FaceCase>, public WarpFace {};

TEST_P(WarpFaceTest, MatchesTheNaiveMapper) {
  ASSERT_TRUE(DrawFace(GetParam(), 1));
  // The visible part of the face covers most of the image's right side.
  EXPECT_GT(ExpectNaive(GetParam()), kWidth * kHeight / 4);
}

// Each processor class draws every face case it has a routine for, with its own family, within
// the case's tolerance of the naive mapper. The 3DNow! depth spans shift by a fixed 7 (depth
// textures 512 wide) and are held against their own cases in the span tests.
TEST(WarpFaceFamilies, DrawWithinTheTolerancesOfThePortableSpans) {
  for (std::uint32_t processorClass : {2u, 4u, 8u, 16u, 64u, 128u}) {
    for (const FaceCase& c : kFaceCases) {
      if (c.depth && (processorClass == 16 || processorClass == 64)) continue;
      SCOPED_TRACE(testing::Message() << c.name << " on class " << processorClass);
      // The family filters hold a sample one texel short of the right edge, so that its right
      // neighbour stays inside: the last texel column shows up to one texel less.
      FaceCase family = c;
      if (c.flags & WarpFlag::kFiltered) family.tolerance += 0.5;
      WarpFace face;
      if (!face.DrawFace(family, processorClass)) continue;
      EXPECT_GT(face.ExpectNaive(family), kWidth * kHeight / 4);
    }
  }
}

TEST(WarpFaceBounds, EmittedFacesNeedNoFitting) {
  // Without the texture's bounds nothing is fitted; every read must still lie inside. The
  // filters' neighbours follow the same bounds, so only point samples can go without them.
  for (const FaceCase& c : kFaceCases) {
    if (c.flags & WarpFlag::kFiltered) continue;
    SCOPED_TRACE(c.name);
    WarpFace face;
    face.DrawFace(c, 1, true);
    const std::size_t bytes = std::size_t(kWidth) * kHeight * face.m_Image.BytesPerPixel();
    const std::vector<std::uint8_t> unbounded(face.m_Image.m_Pixels, face.m_Image.m_Pixels + bytes);
    face.DrawFace(c, 1);
    EXPECT_EQ(std::memcmp(unbounded.data(), face.m_Image.m_Pixels, bytes), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Spans, WarpFaceTest, testing::ValuesIn(kFaceCases),
                         [](const testing::TestParamInfo<FaceCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
