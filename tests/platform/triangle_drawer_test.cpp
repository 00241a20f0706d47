/*
 * Checks the software triangle drawer and its clears, first against hand-worked pixels and then
 * with its two entry points set against each other. Picture surrounds each target, depth buffer or
 * texture with sentinel bytes, so any write outside the image shows. It hands the drawer a
 * RasterImage that points into that storage. Small builders make vertices and RasterStates, which
 * each test adjusts before drawing. The hand-made cases cover single features; the seeded random
 * cases run the same vertices through DrawTriangleList and DrawTriangleListGeneral and require
 * byte-identical storage, borders included.
 */
#include "platform/device3d/triangle_drawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include "display_formats.h"
#include "platform/display/directx_system.h"

namespace {

using namespace platform;

// A picture with a border of sentinel bytes around it, so writes outside show.
struct Picture {
  // Lays the image inside a border of kBorder pixels on every side, first setting every byte to
  // kSentinel and then filling only the w x h interior with fill. For a 4 x 4 32-bit picture,
  // pitch is (4 + 8) * 4 = 48 bytes, storage is 12 * 12 * 4 = 576 bytes, and pixels starts at 4 *
  // 48 + 4 * 4 = 208. bytes is bitCount / 8, so only whole-byte formats fit.
  Picture(std::uint32_t w, std::uint32_t h, DDPixelFormat f, std::uint8_t fill = 0)
      : bytes(f.bitCount / 8), storage((w + 2 * kBorder) * (h + 2 * kBorder) * bytes, kSentinel) {
    image.width = w;
    image.height = h;
    image.format = f;
    image.pitch = std::int32_t((w + 2 * kBorder) * bytes);
    image.pixels = storage.data() + kBorder * image.pitch + kBorder * bytes;
    // Fills row by row because pitch includes the side borders; a single memset across the
    // interior would overwrite them too.
    for (std::uint32_t y = 0; y < h; ++y) std::memset(Address(0, y), fill, w * bytes);
  }
  // Byte address of pixel (x, y) counted from the interior origin; the row is widened to 64 bits
  // before it is multiplied by pitch.
  std::uint8_t* Address(std::uint32_t x, std::uint32_t y) {
    return image.pixels + std::int64_t(y) * image.pitch + x * bytes;
  }
  // Copies only the pixel's bytes into the low-address end of a zeroed 32-bit value, so on a
  // little-endian host a 16-bit pixel reads back with its upper half zero, as the expected 565 and
  // 555 values assume.
  std::uint32_t At(std::uint32_t x, std::uint32_t y) {
    std::uint32_t value = 0;
    std::memcpy(&value, Address(x, y), bytes);
    return value;
  }
  // Writes only the pixel's bytes, taken from the low-address end of value; 16-bit pictures drop
  // the rest, so callers may pass full 32-bit random numbers.
  void Set(std::uint32_t x, std::uint32_t y, std::uint32_t value) {
    std::memcpy(Address(x, y), &value, bytes);
  }
  // Maps each storage byte to a row and a pixel column through pitch and bytes, and returns false
  // at the first byte outside the interior that no longer holds kSentinel; interior bytes are
  // never checked.
  bool BorderIntact() const {
    const std::size_t pitch = std::size_t(image.pitch);
    for (std::size_t i = 0; i < storage.size(); ++i) {
      const std::size_t row = i / pitch, column = (i % pitch) / bytes;
      const bool inside = row >= kBorder && row < kBorder + image.height && column >= kBorder &&
                          column < kBorder + image.width;
      if (!inside && storage[i] != kSentinel) return false;
    }
    return true;
  }

  // Four pixels of margin on each side, so a small overrun past any edge lands in sentinel bytes
  // inside the vector.
  static constexpr std::uint32_t kBorder = 4;
  static constexpr std::uint8_t kSentinel = 0xA5;
  // Bytes per pixel, taken from the format's bitCount.
  std::uint32_t bytes;
  // Owns every byte, border included. image.pixels points into this buffer, so it must not be
  // resized after construction. The equality checks compare it whole.
  std::vector<std::uint8_t> storage;
  // What the drawer receives: interior origin, size, pitch and format.
  RasterImage image;
};

using testformats::k555;
using testformats::k565;
using testformats::k8888;

// A depth-buffer format of 16 or 32 bits; the second mask covers every bit of the depth, and any
// size other than 32 gets 0xFFFF.
DDPixelFormat Depth(std::uint32_t bits) {
  DDPixelFormat f;
  f.flags = DDPF_ZBUFFER;
  f.bitCount = bits;
  f.mask2 = bits == 32 ? 0xFFFFFFFF : 0xFFFF;
  return f;
}

// k8888 plus the alpha flag, with the top byte as its alpha mask; RandomTextures uses plain k8888
// as the layout without one.
DDPixelFormat Argb8888() {
  DDPixelFormat f = k8888;
  f.flags |= DDPF_ALPHAPIXELS;
  f.mask4 = 0xFF000000;
  return f;
}

// Pre-transformed vertex. The defaults are opaque white, texture coordinate (0, 0), depth 0.5 and
// 1/w of 1, which gives no perspective.
TransformedVertex V(float x, float y, std::uint32_t diffuse = 0xFFFFFFFF, float u = 0, float v = 0,
                    float z = 0.5f, float rhw = 1.0f) {
  TransformedVertex vertex;
  vertex.x = x;
  vertex.y = y;
  vertex.z = z;
  vertex.rhw = rhw;
  vertex.diffuse = diffuse;
  vertex.u = u;
  vertex.v = v;
  return vertex;
}

// Two triangles over [x0, x1) x [y0, y1), texture corners (0, 0) to (1, 1).
std::vector<TransformedVertex> Quad(float x0, float y0, float x1, float y1,
                                    std::uint32_t diffuse = 0xFFFFFFFF, float z = 0.5f) {
  // Both triangles share the diagonal from (x0, y0) to (x1, y1) and turn the same way as
  // CullModes' clockwise triangle: right along the top, then down.
  return {V(x0, y0, diffuse, 0, 0, z), V(x1, y0, diffuse, 1, 0, z), V(x1, y1, diffuse, 1, 1, z),
          V(x0, y0, diffuse, 0, 0, z), V(x1, y1, diffuse, 1, 1, z), V(x0, y1, diffuse, 0, 1, z)};
}

// Untextured: the diffuse colour straight through, no culling, no depth buffer.
RasterStates Flat() {
  // With culling off, either winding draws. Stage 0 selects argument 2, the diffuse value, for
  // both colour and alpha.
  RasterStates states = RasterStates::Defaults();
  states.render[std::uint32_t(D3DRenderState::kCullMode)] = D3DCull::kNone;
  states.stages[0][std::uint32_t(D3DStageState::kColourOperation)] = D3DOperation::kSelectArgument2;
  states.stages[0][std::uint32_t(D3DStageState::kColourArgument2)] = D3DArgument::kDiffuse;
  states.stages[0][std::uint32_t(D3DStageState::kAlphaOperation)] = D3DOperation::kSelectArgument2;
  states.stages[0][std::uint32_t(D3DStageState::kAlphaArgument2)] = D3DArgument::kDiffuse;
  return states;
}

// Render and stage states are arrays indexed by the enum's numeric value; these helpers hide the
// casts, and stage defaults to 0.
void SetRender(RasterStates& s, D3DRenderState state, std::uint32_t value) {
  s.render[std::uint32_t(state)] = value;
}
void SetStage(RasterStates& s, D3DStageState state, std::uint32_t value, std::uint32_t stage = 0) {
  s.stages[stage][std::uint32_t(state)] = value;
}

// A clip far larger than any picture here, so only the target's own bounds limit drawing.
const Rect kEverywhere = {0, 0, 1 << 20, 1 << 20};

// Draws the whole vector as a triangle list through DrawTriangleList; a null depth picture draws
// with no depth buffer.
void Draw(const RasterStates& states, Picture& target, const std::vector<TransformedVertex>& v,
          Picture* depth = nullptr, Rect clip = kEverywhere) {
  DrawTriangleList(states, target.image, depth ? &depth->image : nullptr, clip, v.data(),
                   std::uint32_t(v.size()));
}

// One 8-bit channel of an ARGB value: shift 24 gives alpha, 16 red, 8 green and 0 blue.
int Channel(std::uint32_t argb, int shift) { return int((argb >> shift) & 255); }

// Triangles of a mesh over a shared grid of uneven points, added together: every pixel inside
// is counted exactly once.
TEST(TriangleDrawer, SharedEdgesDrawEachPixelOnce) {
  // Source and destination factors of one make each coverage add 0x010101 to the black target. A
  // pixel drawn by two triangles would read 0x020202, and a gap would read 0.
  RasterStates states = Flat();
  SetRender(states, D3DRenderState::kAlphaBlendEnable, 1);
  SetRender(states, D3DRenderState::kSourceBlend, D3DBlend::kOne);
  SetRender(states, D3DRenderState::kDestinationBlend, D3DBlend::kOne);
  Picture target(40, 40, k8888);
  const int n = 5;
  // Outline corners lie exactly on x = 2 + 7i and y = 3 + 6j. Inner corners shift by between -0.6
  // and 0.88 in x and between -0.8 and 0.94 in y, so shared edges fall at fractional positions.
  float px[n + 1][n + 1], py[n + 1][n + 1];
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      const bool edge = i == 0 || j == 0 || i == n || j == n;
      px[j][i] = 2.0f + 7.0f * i + (edge ? 0.0f : 0.37f * float((i * 7 + j * 3) % 5) - 0.6f);
      py[j][i] = 3.0f + 6.0f * j + (edge ? 0.0f : 0.29f * float((i * 5 + j * 11) % 7) - 0.8f);
    }
  }
  std::vector<TransformedVertex> mesh;
  // The alpha byte is zero, and the check below also masks it off.
  const std::uint32_t one = 0x00010101;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const TransformedVertex a = V(px[j][i], py[j][i], one),
                              b = V(px[j][i + 1], py[j][i + 1], one);
      const TransformedVertex c = V(px[j + 1][i + 1], py[j + 1][i + 1], one);
      const TransformedVertex d = V(px[j + 1][i], py[j + 1][i], one);
      // Each cell splits along its a-c diagonal, so neighbouring triangles share both the cell
      // edges and the diagonals.
      mesh.insert(mesh.end(), {a, b, c, a, c, d});
    }
  }
  Draw(states, target, mesh);
  for (std::uint32_t y = 0; y < 40; ++y) {
    for (std::uint32_t x = 0; x < 40; ++x) {
      // The outline is the rectangle [2, 37) x [3, 33), pixel centres on whole coordinates.
      const bool inside = x >= 2 && x < 37 && y >= 3 && y < 33;
      // With n = 5, the outer corners reach 2 + 35 = 37 and 3 + 30 = 33, which are the exclusive
      // right and bottom ends.
      ASSERT_EQ(target.At(x, y) & 0xFFFFFF, inside ? 0x010101u : 0u) << x << "," << y;
    }
  }
}

// The buffer holds 0.5 everywhere and the quad is drawn at 0.25, 0.5 and 0.75. Each case row says
// which of nearer, equal and farther its function lets through. This runs for both depth sizes,
// with writes on and off: 96 draws.
TEST(TriangleDrawer, DepthFunctionsAndWrites) {
  struct Case {
    std::uint32_t function;
    bool nearer, equal, farther;
  };
  const Case cases[] = {
      {D3DCompare::kNever, false, false, false},      {D3DCompare::kLess, true, false, false},
      {D3DCompare::kEqual, false, true, false},       {D3DCompare::kLessEqual, true, true, false},
      {D3DCompare::kGreater, false, false, true},     {D3DCompare::kNotEqual, true, false, true},
      {D3DCompare::kGreaterEqual, false, true, true}, {D3DCompare::kAlways, true, true, true}};
  for (std::uint32_t bits : {16u, 32u}) {
    for (const Case& c : cases) {
      for (bool write : {false, true}) {
        SCOPED_TRACE(std::to_string(bits) + " bits, function " + std::to_string(c.function));
        RasterStates states = Flat();
        SetRender(states, D3DRenderState::kZFunction, c.function);
        SetRender(states, D3DRenderState::kZWriteEnable, write);
        const float depths[] = {0.25f, 0.5f, 0.75f};
        const bool drawn[] = {c.nearer, c.equal, c.farther};
        for (int k = 0; k < 3; ++k) {
          Picture target(4, 4, k8888);
          Picture depth(4, 4, Depth(bits));
          FillDepth(depth.image, {0, 0, 4, 4}, 0.5f);
          // The stored value is read raw, so the check does not depend on how the buffer encodes
          // 0.5.
          const std::uint32_t before = depth.At(1, 1);
          Draw(states, target, Quad(0, 0, 4, 4, 0xFF00FF00, depths[k]), &depth);
          // An undrawn pixel keeps the zero fill. A pass with writes on changes the stored depth
          // except at k = 1, where the written 0.5 matches what was already there.
          EXPECT_EQ(target.At(1, 1), drawn[k] ? 0xFF00FF00u : 0u) << k;
          EXPECT_EQ(depth.At(1, 1) != before, drawn[k] && write && k != 1) << k;
        }
      }
    }
  }
}

TEST(TriangleDrawer, DepthTestOffWithoutZEnable) {
  // The depth buffer starts all zero and the quad lies at 0.9. A drawn pixel with its depth still
  // zero shows that, with kZEnable 0, neither the comparison nor the write happens, even though a
  // depth picture is passed.
  RasterStates states = Flat();
  SetRender(states, D3DRenderState::kZEnable, 0);
  Picture target(4, 4, k8888);
  Picture depth(4, 4, Depth(16));
  Draw(states, target, Quad(0, 0, 4, 4, 0xFF0000FF, 0.9f), &depth);
  EXPECT_EQ(target.At(2, 2), 0xFF0000FFu);
  EXPECT_EQ(depth.At(2, 2), 0u);
}

TEST(TriangleDrawer, AlphaTestKeepsTheBackBuffer) {
  RasterStates states = Flat();
  // The test passes when pixel alpha >= 1. The target starts with every byte at 0x33: the alpha-0
  // quad must leave 0x33333333, and the alpha-1 quad replaces the pixel whole.
  SetRender(states, D3DRenderState::kAlphaTestEnable, 1);
  SetRender(states, D3DRenderState::kAlphaReference, 1);
  SetRender(states, D3DRenderState::kAlphaFunction, D3DCompare::kGreaterEqual);
  Picture target(4, 4, k8888, 0x33);
  Draw(states, target, Quad(0, 0, 4, 4, 0x00FFFFFF));
  EXPECT_EQ(target.At(1, 1), 0x33333333u);
  Draw(states, target, Quad(0, 0, 4, 4, 0x01FFFFFF));
  EXPECT_EQ(target.At(1, 1), 0x01FFFFFFu);
}

TEST(TriangleDrawer, BlendPairs) {
  struct Case {
    std::uint32_t source, destination;
    int expectedRed;  // source red 200 with alpha 64 over destination red 100
  };
  // Worked values: 200 * 64 + 100 * 191 = 31900, and 31900 / 255 = 125. One plus one gives 300,
  // clamped to 255. One plus inverse source alpha gives about 200 + 75, also clamped.
  // kBothSourceAlpha is expected to apply inverse source alpha to the destination whatever
  // kDestinationBlend holds, so its row matches the source-alpha pair despite kOne.
  const Case cases[] = {
      {D3DBlend::kOne, D3DBlend::kZero, 200},
      {D3DBlend::kOne, D3DBlend::kOne, 255},  // saturated
      {D3DBlend::kZero, D3DBlend::kOne, 100},
      {D3DBlend::kSourceAlpha, D3DBlend::kInverseSourceAlpha, (200 * 64 + 100 * 191) / 255},
      {D3DBlend::kOne, D3DBlend::kInverseSourceAlpha, 255},
      {D3DBlend::kBothSourceAlpha, D3DBlend::kOne, (200 * 64 + 100 * 191) / 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.source) + "/" + std::to_string(c.destination));
    RasterStates states = Flat();
    SetRender(states, D3DRenderState::kAlphaBlendEnable, 1);
    SetRender(states, D3DRenderState::kSourceBlend, c.source);
    SetRender(states, D3DRenderState::kDestinationBlend, c.destination);
    Picture target(4, 4, k8888);
    // Red 100 at the sampled pixel; the quad colour 0x40C80000 is alpha 64, red 200.
    target.Set(1, 1, 0xFF640000);
    Draw(states, target, Quad(0, 0, 4, 4, 0x40C80000));
    // Only red is compared, within 1 for rounding.
    EXPECT_NEAR(Channel(target.At(1, 1), 16), c.expectedRed, 1);
  }
}

// A 2 x 2 texture: red, green / blue, white with alpha 128.
struct SmallTexture {
  // Built with the alpha format so the texel at (1, 1) keeps its alpha of 128.
  SmallTexture() : picture(2, 2, Argb8888()) {
    picture.Set(0, 0, 0xFFFF0000);
    picture.Set(1, 0, 0xFF00FF00);
    picture.Set(0, 1, 0xFF0000FF);
    picture.Set(1, 1, 0x80FFFFFF);
  }
  Picture picture;
};

RasterStates Textured(const RasterImage& texture) {
  // Stores the texture's address, so the image must outlive every use of the returned states.
  // Stage 0 then selects the texel for colour and alpha in place of Flat's diffuse.
  RasterStates states = Flat();
  states.textures[0] = &texture;
  SetStage(states, D3DStageState::kColourOperation, D3DOperation::kSelectArgument1);
  SetStage(states, D3DStageState::kColourArgument1, D3DArgument::kTexture);
  SetStage(states, D3DStageState::kAlphaOperation, D3DOperation::kSelectArgument1);
  SetStage(states, D3DStageState::kAlphaArgument1, D3DArgument::kTexture);
  return states;
}

TEST(TriangleDrawer, StageOperations) {
  SmallTexture texture;
  struct Case {
    const char* name;
    std::uint32_t op, arg1, arg2;
    std::uint32_t diffuse, factor;
    std::uint32_t expected;  // at the red texel
  };
  // Pixel (0, 0) samples coordinate (0, 0), the red texel, so each expected red follows from 255
  // and the other argument. Modulate with 0x80 gives 0x80. Modulate 2x gives 2 * 0x40 = 0x80, or
  // 0x180 saturated to 0xFF. The factor 0x40 gives 0x40. In stage 0, kCurrent is expected to read
  // diffuse.
  const Case cases[] = {
      {"texture", D3DOperation::kSelectArgument1, D3DArgument::kTexture, D3DArgument::kDiffuse,
       0xFF808080, 0, 0xFFFF0000},
      {"diffuse", D3DOperation::kSelectArgument2, D3DArgument::kTexture, D3DArgument::kDiffuse,
       0xFF808080, 0, 0xFF808080},
      {"modulate", D3DOperation::kModulate, D3DArgument::kTexture, D3DArgument::kDiffuse,
       0xFF808080, 0, 0xFF800000},
      {"modulate 2x", D3DOperation::kModulate2x, D3DArgument::kTexture, D3DArgument::kDiffuse,
       0xFF404040, 0, 0xFF800000},
      {"modulate 2x saturates", D3DOperation::kModulate2x, D3DArgument::kTexture,
       D3DArgument::kDiffuse, 0xFFC0C0C0, 0, 0xFFFF0000},
      {"texture factor", D3DOperation::kModulate, D3DArgument::kTexture,
       D3DArgument::kTextureFactor, 0xFFFFFFFF, 0xFF404040, 0xFF400000},
      {"current", D3DOperation::kSelectArgument1, D3DArgument::kCurrent, D3DArgument::kTexture,
       0xFF123456, 0, 0xFF123456},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RasterStates states = Textured(texture.picture.image);
    SetStage(states, D3DStageState::kColourOperation, c.op);
    SetStage(states, D3DStageState::kColourArgument1, c.arg1);
    SetStage(states, D3DStageState::kColourArgument2, c.arg2);
    SetRender(states, D3DRenderState::kTextureFactor, c.factor);
    Picture target(4, 4, k8888);
    Draw(states, target, Quad(0, 0, 4, 4, c.diffuse));
    EXPECT_EQ(target.At(0, 0), c.expected);
  }
}

// Textures of every layout the drawer reads, of each of the sizes, filled with random texels.
template <class Random>
std::vector<Picture> RandomTextures(
    std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> sizes, Random random) {
  // The layouts are ARGB, k8888 as given with no alpha mask, 565, and a 555 layout given the alpha
  // flag with its top bit as the alpha mask.
  DDPixelFormat x8888 = k8888;
  DDPixelFormat a1555 = k555;
  a1555.flags |= DDPF_ALPHAPIXELS;
  a1555.mask4 = 0x8000;
  std::vector<Picture> textures;
  // Layouts form the outer loop and sizes the inner one, so the texture count is layouts times
  // sizes, with each layout's sizes kept together.
  for (const DDPixelFormat& layout : {Argb8888(), x8888, k565, a1555}) {
    for (const auto& [w, h] : sizes) {
      Picture& texture = textures.emplace_back(w, h, layout);
      for (std::uint32_t y = 0; y < h; ++y) {
        // Multiplying by 257 spreads a 24-bit draw across all four bytes, wrapping in 32 bits; Set
        // keeps only the layout's bytes.
        for (std::uint32_t x = 0; x < w; ++x) texture.Set(x, y, random() * 257u);
      }
    }
  }
  return textures;
}

// A stage that passes the current colour on changes nothing, but sends the drawing through the
// loop that reads every stage's states: each single-stage loop must give its pixels exactly.
TEST(TriangleDrawer, EachSingleStageLoopDrawsWhatTheGeneralLoopDraws) {
  Picture texture(8, 8, Argb8888());
  for (std::uint32_t y = 0; y < 8; ++y) {
    // Multiplication binds before ^. The product wraps in 32 bits, and y shifted into the top
    // three bits varies alpha from row to row.
    for (std::uint32_t x = 0; x < 8; ++x) texture.Set(x, y, 0x10305070u * (x + 1) ^ (y << 29));
  }
  // A perspective quad, Gouraud-shaded, with uneven depths.
  std::vector<TransformedVertex> quad = {
      V(1.3f, 0.7f, 0xFF20C040, 0, 0, 0.1f, 1.0f),   V(30.2f, 2.1f, 0x80FF0000, 2, 0, 0.9f, 0.5f),
      V(28.6f, 25.4f, 0x400000FF, 2, 2, 0.4f, 0.5f), V(1.3f, 0.7f, 0xFF20C040, 0, 0, 0.1f, 1.0f),
      V(28.6f, 25.4f, 0x400000FF, 2, 2, 0.4f, 0.5f), V(2.2f, 27.9f, 0xC0808080, 0, 2, 0.7f, 1.0f)};
  // Each operation combines texture (argument 1) with diffuse (argument 2).
  const std::uint32_t ops[] = {D3DOperation::kSelectArgument1, D3DOperation::kSelectArgument2,
                               D3DOperation::kModulate, D3DOperation::kModulate2x};
  const std::uint32_t alphaOps[] = {D3DOperation::kDisable, D3DOperation::kModulate};
  // 3 formats x 4 colour ops x 2 alpha ops x 2 filters x 3 depth sizes x 2 blend settings give 288
  // pairs of draws.
  for (const DDPixelFormat& format : {k565, k555, k8888}) {
    for (const std::uint32_t op : ops) {
      for (const std::uint32_t alphaOp : alphaOps) {
        for (const std::uint32_t filter : {D3DFilter::kPoint, D3DFilter::kLinear}) {
          for (const std::uint32_t depthBits : {0u, 16u, 32u}) {
            for (const std::uint32_t blend : {0u, 1u}) {
              SCOPED_TRACE(testing::Message()
                           << format.bitCount << " op " << op << " alpha " << alphaOp << " filter "
                           << filter << " depth " << depthBits << " blend " << blend);
              RasterStates states = Textured(texture.image);
              SetStage(states, D3DStageState::kColourOperation, op);
              SetStage(states, D3DStageState::kColourArgument2, D3DArgument::kDiffuse);
              SetStage(states, D3DStageState::kAlphaOperation, alphaOp);
              SetStage(states, D3DStageState::kAlphaArgument2, D3DArgument::kDiffuse);
              SetStage(states, D3DStageState::kMagnificationFilter, filter);
              // u runs from 0 to 2 across the quad, so mirroring on u is exercised; v keeps
              // whatever Textured leaves.
              SetStage(states, D3DStageState::kAddressU, D3DAddress::kMirror);
              // Zero depth bits turn kZEnable off, and the draws below then pass no depth picture.
              SetRender(states, D3DRenderState::kZEnable, depthBits != 0);
              SetRender(states, D3DRenderState::kZFunction, D3DCompare::kLess);
              SetRender(states, D3DRenderState::kAlphaTestEnable, 1);
              SetRender(states, D3DRenderState::kAlphaFunction, D3DCompare::kGreater);
              SetRender(states, D3DRenderState::kAlphaReference, 0x30);
              SetRender(states, D3DRenderState::kAlphaBlendEnable, blend);
              SetRender(states, D3DRenderState::kSourceBlend, D3DBlend::kSourceAlpha);
              SetRender(states, D3DRenderState::kDestinationBlend, D3DBlend::kInverseSourceAlpha);
              // A copy of the same states whose stage 1 selects kCurrent for colour and alpha. The
              // result is unchanged; only the loop the drawer takes differs.
              RasterStates general = states;
              SetStage(general, D3DStageState::kColourOperation, D3DOperation::kSelectArgument1, 1);
              SetStage(general, D3DStageState::kColourArgument1, D3DArgument::kCurrent, 1);
              SetStage(general, D3DStageState::kAlphaOperation, D3DOperation::kSelectArgument1, 1);
              SetStage(general, D3DStageState::kAlphaArgument1, D3DArgument::kCurrent, 1);

              // Both targets and both depth buffers start from the same bytes, so any difference
              // comes from drawing. With no depth, the unused 16-bit pictures stay equal.
              Picture one(32, 32, format, 0x5A), two(32, 32, format, 0x5A);
              const DDPixelFormat depthFormat = Depth(depthBits ? depthBits : 16);
              Picture depthOne(32, 32, depthFormat, 0x80), depthTwo(32, 32, depthFormat, 0x80);
              Draw(states, one, quad, depthBits ? &depthOne : nullptr);
              Draw(general, two, quad, depthBits ? &depthTwo : nullptr);
              // Whole storage is compared, borders included, so a write past the image by only one
              // loop also fails.
              ASSERT_EQ(one.storage, two.storage);
              ASSERT_EQ(depthOne.storage, depthTwo.storage);
            }
          }
        }
      }
    }
  }
}

// Random states over every axis the drawer chooses its operations by (texel layout, filter,
// address modes, depth buffer, function and write, stage operations, alpha test, blend factors,
// target layout), drawn through the chosen operations and through the general ones: the pixels
// and depths must be the same, byte for byte. The triangles are perspective-textured, some
// Gouraud-shaded, some flat, wider and narrower than a chunk, partly clipped.
TEST(TriangleDrawer, TheChosenOperationsDrawWhatTheGeneralOnesDraw) {
  // Fixed seed: every round's states and pixels come from one linear congruential sequence. Adding
  // or removing a next() call anywhere changes every later round.
  std::uint32_t seed = 2024;
  const auto next = [&](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    // Drops the low eight bits, which repeat with short periods in a power-of-two-modulus
    // generator, before taking the remainder.
    return (seed >> 8) % n;
  };
  // 4 layouts x 2 sizes give 8 textures; the 6 x 5 size has sides that are not powers of two.
  const std::vector<Picture> textures =
      RandomTextures({std::pair{8u, 8u}, std::pair{6u, 5u}}, [&] { return next(0xFFFFFF); });
  std::vector<TransformedVertex> triangles;
  // 12 triangles shared by all 600 rounds. x spans [-4, 46) and y [-3, 27) against a 47 x 29
  // target, so some corners fall off the top and left. u and v span [-2, 2), z [-0.1, 1.1), and
  // 1/w (10 to 109) / 60, about 0.17 to 1.82.
  for (int t = 0; t < 12; ++t) {
    const bool flat = next(3) == 0;
    const std::uint32_t colour = next(0xFFFFFF) << 8 | next(256);
    for (int corner = 0; corner < 3; ++corner) {
      TransformedVertex v = V(float(next(5000)) / 100.0f - 4.0f, float(next(3000)) / 100.0f - 3.0f,
                              flat ? colour : (next(0xFFFFFF) << 8 | next(256)),
                              float(next(400)) / 100.0f - 2.0f, float(next(400)) / 100.0f - 2.0f,
                              float(next(120)) / 100.0f - 0.1f, float(next(100) + 10) / 60.0f);
      triangles.push_back(v);
    }
  }
  const std::uint32_t blends[] = {D3DBlend::kZero,
                                  D3DBlend::kOne,
                                  D3DBlend::kSourceAlpha,
                                  D3DBlend::kInverseSourceAlpha,
                                  D3DBlend::kBothSourceAlpha,
                                  3};
  const DDPixelFormat targets[] = {k565, k555, k8888};
  for (int round = 0; round < 600; ++round) {
    SCOPED_TRACE(round);
    // One round in eight draws with no texture bound at all.
    RasterStates states = Textured(textures[next(std::uint32_t(textures.size()))].image);
    if (next(8) == 0) states.textures[0] = nullptr;
    // Raw numbers sweep ranges of operations, arguments, filters and address modes instead of
    // named values; v takes its own mode in a quarter of rounds.
    SetStage(states, D3DStageState::kColourOperation, 2 + next(4));
    SetStage(states, D3DStageState::kColourArgument1, next(4));
    SetStage(states, D3DStageState::kColourArgument2, next(4));
    SetStage(states, D3DStageState::kAlphaOperation, 1 + next(6));
    SetStage(states, D3DStageState::kAlphaArgument1, next(4));
    SetStage(states, D3DStageState::kAlphaArgument2, next(4));
    SetStage(states, D3DStageState::kMagnificationFilter, 1 + next(2));
    const std::uint32_t address = 1 + next(3);
    SetStage(states, D3DStageState::kAddressU, address);
    SetStage(states, D3DStageState::kAddressV, next(4) == 0 ? 1 + next(3) : address);
    // In one round in six, a second stage multiplies the current result by diffuse, so two-stage
    // states are drawn as well.
    if (next(6) == 0) {
      SetStage(states, D3DStageState::kColourOperation, D3DOperation::kModulate, 1);
      SetStage(states, D3DStageState::kColourArgument1, D3DArgument::kCurrent, 1);
      SetStage(states, D3DStageState::kColourArgument2, D3DArgument::kDiffuse, 1);
    }
    SetRender(states, D3DRenderState::kTextureFactor, next(0xFFFFFF) << 8 | next(256));
    // No depth in a third of rounds. Otherwise 32 bits in a third and 16 in two thirds, which is
    // 2/9 and 4/9 overall. The second draw happens only when the first is nonzero.
    const std::uint32_t depthBits = next(3) == 0 ? 0 : next(3) == 0 ? 32 : 16;
    SetRender(states, D3DRenderState::kZEnable, depthBits != 0);
    SetRender(states, D3DRenderState::kZFunction, 1 + next(8));
    SetRender(states, D3DRenderState::kZWriteEnable, next(3) != 0);
    SetRender(states, D3DRenderState::kAlphaTestEnable, next(4) == 0);
    SetRender(states, D3DRenderState::kAlphaFunction, 1 + next(8));
    SetRender(states, D3DRenderState::kAlphaReference, next(256));
    SetRender(states, D3DRenderState::kAlphaBlendEnable, next(3) != 0);
    SetRender(states, D3DRenderState::kSourceBlend, blends[next(6)]);
    SetRender(states, D3DRenderState::kDestinationBlend, blends[next(6)]);

    const DDPixelFormat& format = targets[next(3)];
    // The same random value goes into both targets at each position, so blending reads varied
    // destinations.
    Picture chosen(47, 29, format), general(47, 29, format);
    for (std::uint32_t y = 0; y < 29; ++y) {
      for (std::uint32_t x = 0; x < 47; ++x) {
        const std::uint32_t value = next(0xFFFFFF) << 8 | next(256);
        chosen.Set(x, y, value);
        general.Set(x, y, value);
      }
    }
    const DDPixelFormat depthFormat = Depth(depthBits ? depthBits : 16);
    Picture chosenDepth(47, 29, depthFormat), generalDepth(47, 29, depthFormat);
    // Both buffers hold 0.6, so across z in [-0.1, 1.1) every comparison function passes at some
    // pixels and fails at others.
    FillDepth(chosenDepth.image, {0, 0, 47, 29}, 0.6f);
    FillDepth(generalDepth.image, {0, 0, 47, 29}, 0.6f);
    // Each side is inset by 0 to 3 pixels, so rows are cut at both ends.
    const Rect clip = {int(next(4)), int(next(4)), 47 - int(next(4)), 29 - int(next(4))};
    // The two entry points get the same states, clip and vertices; only their target and depth
    // pictures differ.
    DrawTriangleList(states, chosen.image, depthBits ? &chosenDepth.image : nullptr, clip,
                     triangles.data(), std::uint32_t(triangles.size()));
    DrawTriangleListGeneral(states, general.image, depthBits ? &generalDepth.image : nullptr, clip,
                            triangles.data(), std::uint32_t(triangles.size()));
    ASSERT_EQ(chosen.storage, general.storage);
    ASSERT_EQ(chosenDepth.storage, generalDepth.storage);
  }
}

// The state most drawing uses (a 5:6:5 target, a 16-bit depth buffer, one stage modulating a
// point-sampled texel with the diffuse colour) and its near neighbours, over many small
// triangles at fractional corners, from a pixel to a few chunks wide, with perspective, and
// some Gouraud-shaded: the chosen operations must draw what the general ones draw, byte for
// byte, in the target, in the depth buffer and around them both.
TEST(TriangleDrawer, TheCommonStateDrawsWhatTheGeneralOperationsDraw) {
  // The same generator with its own seed, so this test's sequence is independent of the one above.
  std::uint32_t seed = 77;
  const auto next = [&](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  // Power-of-two sides (wrapped or clamped), and sides of any size (clamped or mirrored).
  const std::vector<Picture> textures = RandomTextures(
      {std::pair{16u, 8u}, std::pair{7u, 5u}, std::pair{1u, 1u}}, [&] { return next(0xFFFFFF); });
  constexpr std::uint32_t kWidth = 53, kHeight = 37;
  // Every round builds fresh triangles, states and pictures.
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    std::vector<TransformedVertex> triangles;
    // 20 triangles. Every fourth is up to 50 pixels across and the rest up to 20, each corner
    // placed within size of a random origin in [-4, 56) x [-3, 39). Two thirds are flat.
    for (int t = 0; t < 20; ++t) {
      const bool flat = next(3) != 0;
      const std::uint32_t colour = next(0xFFFFFF) << 8 | next(256);
      const float size = float(1 + next(t % 4 == 0 ? 5000 : 2000)) / 100.0f;
      const float x = float(next(6000)) / 100.0f - 4.0f, y = float(next(4200)) / 100.0f - 3.0f;
      for (int corner = 0; corner < 3; ++corner) {
        // u and v span [-3, 3), z [-0.15, 1.15), and 1/w runs about 0.17 to 1.82.
        triangles.push_back(V(x + size * float(next(101)) / 100.0f,
                              y + size * float(next(101)) / 100.0f,
                              flat ? colour : (next(0xFFFFFF) << 8 | next(256)),
                              float(next(600)) / 100.0f - 3.0f, float(next(600)) / 100.0f - 3.0f,
                              float(next(130)) / 100.0f - 0.15f, float(next(100) + 10) / 60.0f));
      }
    }
    // 4 layouts x 3 sizes give 12 textures to pick from.
    RasterStates states = Textured(textures[next(std::uint32_t(textures.size()))].image);
    SetRender(states, D3DRenderState::kZEnable, 1);
    SetRender(states, D3DRenderState::kZFunction, 1 + next(8));
    SetRender(states, D3DRenderState::kZWriteEnable, next(4) != 0);
    SetRender(states, D3DRenderState::kTextureFactor, next(0xFFFFFF) << 8 | next(256));
    // In stage 0, kCurrent reads diffuse, as StageOperations expects, so both choices give the
    // same product; the argument order varies too.
    const std::uint32_t diffuse = next(2) ? D3DArgument::kDiffuse : D3DArgument::kCurrent;
    const bool textureFirst = next(2) != 0;
    SetStage(states, D3DStageState::kColourOperation, D3DOperation::kModulate);
    SetStage(states, D3DStageState::kColourArgument1,
             textureFirst ? D3DArgument::kTexture : diffuse);
    SetStage(states, D3DStageState::kColourArgument2,
             textureFirst ? diffuse : D3DArgument::kTexture);
    // Raw alpha operations 1 to 5 and raw arguments 0 to 3.
    SetStage(states, D3DStageState::kAlphaOperation, 1 + next(5));
    SetStage(states, D3DStageState::kAlphaArgument1, next(4));
    const std::uint32_t address = 1 + next(3);
    SetStage(states, D3DStageState::kAddressU, address);
    SetStage(states, D3DStageState::kAddressV, next(5) == 0 ? 1 + next(3) : address);
    // One neighbour in a few rounds: a state the one-pass chunks are not made for.
    switch (next(8)) {
      case 0:
        SetStage(states, D3DStageState::kMagnificationFilter, D3DFilter::kLinear);
        break;
      case 1:
        SetRender(states, D3DRenderState::kAlphaTestEnable, 1);
        SetRender(states, D3DRenderState::kAlphaFunction, 1 + next(8));
        SetRender(states, D3DRenderState::kAlphaReference, next(256));
        break;
      case 2:
        SetRender(states, D3DRenderState::kAlphaBlendEnable, 1);
        SetRender(states, D3DRenderState::kSourceBlend, D3DBlend::kSourceAlpha);
        SetRender(states, D3DRenderState::kDestinationBlend, D3DBlend::kInverseSourceAlpha);
        break;
      case 3:
        SetStage(states, D3DStageState::kColourOperation, D3DOperation::kModulate2x);
        break;
      default:
        break;
    }
    // One round in ten uses 32-bit depth, and one in ten a 555 target.
    const bool depth32 = next(10) == 0;
    const DDPixelFormat& format = next(10) == 0 ? k555 : k565;

    Picture chosen(kWidth, kHeight, format), general(kWidth, kHeight, format);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      for (std::uint32_t x = 0; x < kWidth; ++x) {
        // A 16-bit draw fills a whole 565 or 555 pixel.
        const std::uint32_t value = next(0x10000);
        chosen.Set(x, y, value);
        general.Set(x, y, value);
      }
    }
    Picture chosenDepth(kWidth, kHeight, Depth(depth32 ? 32 : 16));
    Picture generalDepth(kWidth, kHeight, Depth(depth32 ? 32 : 16));
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      for (std::uint32_t x = 0; x < kWidth; ++x) {
        // Half the depths lie in 0x8000 to 0xEFFF. The rest repeat a 16-bit value in both halves
        // of the word, so a 32-bit buffer sees it spread over its full range.
        const std::uint32_t value = next(2) ? 0x8000 + next(0x7000) : next(0x10000) * 0x10001u;
        chosenDepth.Set(x, y, value);
        generalDepth.Set(x, y, value);
      }
    }
    // A third of rounds are limited only by the target; the rest inset each side by 0 to 8 pixels.
    const Rect clip = next(3) == 0 ? kEverywhere
                                   : Rect{int(next(9)), int(next(9)), int(kWidth - next(9)),
                                          int(kHeight - next(9))};
    DrawTriangleList(states, chosen.image, &chosenDepth.image, clip, triangles.data(),
                     std::uint32_t(triangles.size()));
    DrawTriangleListGeneral(states, general.image, &generalDepth.image, clip, triangles.data(),
                            std::uint32_t(triangles.size()));
    ASSERT_EQ(chosen.storage, general.storage);
    ASSERT_EQ(chosenDepth.storage, generalDepth.storage);
  }
}

// Flat-shaded triangles in the common state go into a queue of chunks whose ends are made as
// their rows arrive and whose pixels are drawn later: the cases where its set-up could part from
// the general row walk's (one-pixel triangles and rows, corners on a line, rows over several
// chunks, rows cut by the clip and by the target's right edge, more rows than a batch and more
// chunks than the queue holds, 1/w of zero or below, texel coordinates past the bounds a texel
// index is held to) and where its order could (a triangle of another kind between queued ones)
// must draw what the general operations draw, byte for byte, in the target and the depth buffer
// and around them.
TEST(TriangleDrawer, TheCommonStateRowsDrawWhatTheGeneralRowsDraw) {
  // Wide enough for rows spanning several chunks, and tall enough for the 70 one-pixel rows of the
  // second case.
  constexpr std::uint32_t kWidth = 61, kHeight = 71;
  const std::uint32_t colour = 0xC080A0F0;
  // Each corner gets fixed texture coordinates and depths 0.2, 0.5 and 0.9, plus 1/w of 1, 0.8 and
  // 0.5 unless given, so cases differ only in position and 1/w.
  const auto triangle = [&](float x0, float y0, float x1, float y1, float x2, float y2,
                            float rhw0 = 1.0f, float rhw1 = 0.8f, float rhw2 = 0.5f) {
    return std::vector<TransformedVertex>{V(x0, y0, colour, 0.1f, 0.2f, 0.2f, rhw0),
                                          V(x1, y1, colour, 1.7f, 0.4f, 0.5f, rhw1),
                                          V(x2, y2, colour, 0.6f, 2.3f, 0.9f, rhw2)};
  };
  // By default the clip is the target, depth writes are on and addressing wraps; cases override
  // these in field order.
  struct Case {
    const char* name;
    std::vector<TransformedVertex> triangles;
    Rect clip = kEverywhere;
    bool writesDepth = true;
    std::uint32_t address = D3DAddress::kWrap;
  };
  // Corners on a line and a repeated corner give zero area; both paths must agree on what, if
  // anything, they draw.
  const Case cases[] = {
      {"one pixel", triangle(3.4f, 2.4f, 4.6f, 2.4f, 4.0f, 3.6f)},
      {"one-pixel rows, more than a batch of them", triangle(10.1f, 0.3f, 10.9f, 0.3f, 10.5f, 70.6f)},
      {"corners on a line", triangle(1.0f, 1.0f, 20.0f, 20.0f, 40.0f, 40.0f)},
      {"a corner twice", triangle(5.0f, 5.0f, 5.0f, 5.0f, 30.0f, 9.0f)},
      {"rows over several chunks", triangle(0.2f, 0.7f, 58.6f, 3.1f, 2.5f, 66.4f)},
      {"rows one pixel past a chunk", triangle(4.0f, 2.0f, 21.0f, 2.0f, 4.0f, 12.0f)},
      {"rows cut by the clip", triangle(-9.0f, -5.0f, 80.0f, 10.0f, 12.0f, 90.0f), {7, 5, 43, 51}},
      {"rows to the target's right edge", triangle(30.3f, 1.2f, 75.0f, 20.0f, 44.0f, 68.8f)},
      {"rows to the clip's right edge, no depth write",
       triangle(30.3f, 1.2f, 75.0f, 20.0f, 44.0f, 68.8f), {0, 0, 52, 71}, false},
      {"clamped", triangle(0.2f, 0.7f, 58.6f, 3.1f, 2.5f, 66.4f), kEverywhere, true,
       D3DAddress::kClamp},
      {"1/w of zero at a corner", triangle(2.0f, 3.0f, 50.0f, 9.0f, 20.0f, 60.0f, 0.0f)},
      // 1/w = 1 - x / 16 exactly: zero where the rows' first chunks end.
      {"1/w of zero at a chunk's end", triangle(0.0f, 0.0f, 32.0f, 0.0f, 0.0f, 32.0f, 1, -1, 1)},
      {"1/w below zero", triangle(2.0f, 3.0f, 50.0f, 9.0f, 20.0f, 60.0f, 1.0f, -0.7f, 0.4f)},
      // Lanes past a billion texels read the last column where clamped, the first where not
      // bounded: rows that start inside and end past it.
      {"texel coordinates past a billion, clamped",
       {V(2, 2, colour, 0.1f, 0.3f), V(58, 3, colour, 4e9f, 0.5f), V(4, 60, colour, 0.2f, -3e9f)},
       kEverywhere,
       true,
       D3DAddress::kClamp},
      // Over the same pixels at one depth, which the last drawn passes.
      {"a Gouraud-shaded triangle between flat ones",
       {V(1, 1, colour, 0, 0), V(50, 4, colour, 1, 0), V(9, 60, colour, 0, 1),
        V(3, 2, 0xFF00FF00, 0, 0), V(55, 9, 0xFF0000FF, 2, 0), V(5, 66, 0xFFFF0000, 0, 2),
        V(0, 0, 0xFF102030, 1, 1), V(40, 2, 0xFF102030, 0, 1), V(12, 50, 0xFF102030, 1, 0)}},
  };
  Picture texture(8, 8, Argb8888());
  // Opaque texels whose colour bits differ with the index.
  for (std::uint32_t i = 0; i < 64; ++i) texture.Set(i % 8, i / 8, 0xFF000000u | (i * 2654435761u));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RasterStates states = Textured(texture.image);
    // Stage 0 multiplies the texel by diffuse, as in the common state; only addressing, clip and
    // depth writes vary per case.
    SetStage(states, D3DStageState::kColourOperation, D3DOperation::kModulate);
    SetStage(states, D3DStageState::kColourArgument2, D3DArgument::kDiffuse);
    SetStage(states, D3DStageState::kAddressU, c.address);
    SetStage(states, D3DStageState::kAddressV, c.address);
    SetRender(states, D3DRenderState::kZEnable, 1);
    SetRender(states, D3DRenderState::kZWriteEnable, c.writesDepth);
    Picture chosen(kWidth, kHeight, k565), general(kWidth, kHeight, k565);
    Picture chosenDepth(kWidth, kHeight, Depth(16)), generalDepth(kWidth, kHeight, Depth(16));
    // A depth that every other pixel passes.
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      for (std::uint32_t x = 0; x < kWidth; ++x) {
        // 0xFFFF and 0x5000 alternate in a checkerboard.
        const std::uint32_t depth = (x + y) % 2 ? 0xFFFF : 0x5000;
        chosenDepth.Set(x, y, depth);
        generalDepth.Set(x, y, depth);
      }
    }
    const std::uint32_t count = std::uint32_t(c.triangles.size());
    DrawTriangleList(states, chosen.image, &chosenDepth.image, c.clip, c.triangles.data(), count);
    DrawTriangleListGeneral(states, general.image, &generalDepth.image, c.clip,
                            c.triangles.data(), count);
    // EXPECT instead of ASSERT, so every case reports its own mismatch.
    EXPECT_EQ(chosen.storage, general.storage);
    EXPECT_EQ(chosenDepth.storage, generalDepth.storage);
  }
}

TEST(TriangleDrawer, SecondStageModulatesTheFirst) {
  // Stage 0 yields the red texel at (0, 0), and stage 1 multiplies it by diffuse 0x80, so red
  // becomes 0xFF * 0x80 / 0xFF = 0x80.
  SmallTexture texture;
  RasterStates states = Textured(texture.picture.image);
  SetStage(states, D3DStageState::kColourOperation, D3DOperation::kModulate, 1);
  SetStage(states, D3DStageState::kColourArgument1, D3DArgument::kCurrent, 1);
  SetStage(states, D3DStageState::kColourArgument2, D3DArgument::kDiffuse, 1);
  Picture target(4, 4, k8888);
  Draw(states, target, Quad(0, 0, 4, 4, 0xFF808080));
  EXPECT_EQ(target.At(0, 0), 0xFF800000u);
}

TEST(TriangleDrawer, PointAndLinearFilters) {
  SmallTexture texture;
  RasterStates states = Textured(texture.picture.image);
  SetStage(states, D3DStageState::kAddressU, D3DAddress::kClamp);
  SetStage(states, D3DStageState::kAddressV, D3DAddress::kClamp);
  Picture point(4, 4, k8888);
  Draw(states, point, Quad(0, 0, 4, 4));
  // Pixel centres lie on whole coordinates with u = x / 4. Pixel 1 samples u = 0.25, still texel
  // 0; pixel 2 samples u = 0.5, texel 1. Row 3 samples v = 0.75, in the lower texel row.
  EXPECT_EQ(point.At(1, 0), 0xFFFF0000u);
  EXPECT_EQ(point.At(2, 0), 0xFF00FF00u);
  EXPECT_EQ(point.At(0, 3), 0xFF0000FFu);
  EXPECT_EQ(point.At(3, 3), 0x80FFFFFFu);

  SetStage(states, D3DStageState::kMagnificationFilter, D3DFilter::kLinear);
  Picture linear(4, 4, k8888);
  Draw(states, linear, Quad(0, 0, 4, 4));
  // Pixel 0 samples u = 0: clamped red. Pixel 2 samples u = 0.5: halfway to green.
  EXPECT_EQ(linear.At(0, 0), 0xFFFF0000u);
  // Texel centres sit at u = 0.25 and 0.75, so u = 0.5 weighs red and green half each, giving
  // about 128 in both channels.
  EXPECT_NEAR(Channel(linear.At(2, 0), 16), 128, 2);
  EXPECT_NEAR(Channel(linear.At(2, 0), 8), 128, 2);
  // At (2, 2) all four texels weigh a quarter, and alphas 255, 255, 255 and 128 average to 223.
  EXPECT_NEAR(Channel(linear.At(2, 2), 24), (255 * 3 + 128) / 4, 2);
}

TEST(TriangleDrawer, AddressModes) {
  // One row of four texels 0, 1, 2, 3 in blue, read across u from -1 to 2.
  Picture texture(4, 1, Argb8888());
  for (std::uint32_t x = 0; x < 4; ++x) texture.Set(x, 0, 0xFF000000 | x);
  struct Case {
    std::uint32_t mode;
    std::vector<std::uint32_t> expected;
  };
  // Pixel x samples u = -1 + x / 4, a texel index floor(4u) from -4 to 7. Wrap takes it modulo 4.
  // Mirror reflects -k to k - 1, and 4 to 7 back to 3 to 0. Clamp holds it to 0 to 3. Pixel 1 has
  // u = -0.75 and index -3, giving 1, 2 and 0.
  const Case cases[] = {
      {D3DAddress::kWrap, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}},
      {D3DAddress::kMirror, {3, 2, 1, 0, 0, 1, 2, 3, 3, 2, 1, 0}},
      {D3DAddress::kClamp, {0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3}},
  };
  for (const Case& c : cases) {
    RasterStates states = Textured(texture.image);
    SetStage(states, D3DStageState::kAddressU, c.mode);
    Picture target(12, 1, k8888);
    std::vector<TransformedVertex> strip = Quad(0, 0, 12, 1);
    // Quad gives each corner u of 0 or 1; remapping to -1 and 2 spreads three texture widths
    // across the 12 pixels.
    for (TransformedVertex& v : strip) v.u = v.u == 0 ? -1.0f : 2.0f;
    Draw(states, target, strip);
    // Only the low byte is checked: the blue channel, which holds the texel index.
    for (std::uint32_t x = 0; x < 12; ++x) EXPECT_EQ(target.At(x, 0) & 255, c.expected[x]) << x;
  }
}

TEST(TriangleDrawer, ClipsToTheRectangleAndTheTarget) {
  RasterStates states = Flat();
  Picture target(20, 20, k8888);
  // One triangle far larger than the target covers the whole 10 x 10 clip. Every pixel inside must
  // turn white, and every other pixel and border byte must stay untouched.
  Draw(states, target, {V(-100, -50, 0xFFFFFFFF), V(300, -40, 0xFFFFFFFF), V(-30, 500, 0xFFFFFFFF)},
       nullptr, {5, 6, 15, 16});
  EXPECT_TRUE(target.BorderIntact());
  for (std::uint32_t y = 0; y < 20; ++y) {
    for (std::uint32_t x = 0; x < 20; ++x) {
      const bool inside = x >= 5 && x < 15 && y >= 6 && y < 16;
      ASSERT_EQ(target.At(x, y), inside ? 0xFFFFFFFFu : 0u) << x << "," << y;
    }
  }
  Picture depth(20, 20, Depth(32));
  // A quad reaching a million pixels past every edge, with a 32-bit depth buffer and only the
  // target as the limit, must stay inside both pictures.
  Draw(states, target, Quad(-1e6f, -1e6f, 1e6f, 1e6f), &depth, kEverywhere);
  EXPECT_TRUE(target.BorderIntact());
  EXPECT_TRUE(depth.BorderIntact());
}

TEST(TriangleDrawer, BrokenVerticesAndCountsDrawOnlyWholeUsableTriangles) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  RasterStates states = Flat();
  Picture target(8, 8, k8888);
  // Three triangles, each with one unusable corner: NaN x, infinite y, and x of 1e30; the first
  // also has a NaN 1/w. (0, 1) lies on or inside each one, so a zero there means each was dropped
  // whole.
  std::vector<TransformedVertex> v = {V(0, 0), V(nan, 0), V(0, 8),     V(0, 0), V(8, inf),
                                      V(0, 8), V(0, 0),   V(1e30f, 0), V(0, 8)};
  v[0].rhw = nan;
  Draw(states, target, v);
  EXPECT_EQ(target.At(0, 1), 0u);
  const std::vector<TransformedVertex> whole = Quad(0, 0, 8, 8);
  // A count of 5 gives one whole triangle plus two leftover vertices, which are expected to be
  // ignored. (7, 0) lies only in the first triangle, (0, 7) only in the second.
  DrawTriangleList(states, target.image, nullptr, kEverywhere, whole.data(), 5);
  EXPECT_EQ(target.At(7, 0), 0xFFFFFFFFu);  // the first triangle
  EXPECT_EQ(target.At(0, 7), 0u);           // the second, cut short
  EXPECT_TRUE(target.BorderIntact());
}

TEST(TriangleDrawer, CullModes) {
  // With y growing downward, (0, 0) to (8, 0) to (0, 8) turns clockwise on screen; counter lists
  // the same corners in the other order.
  const std::vector<TransformedVertex> clockwise = {V(0, 0), V(8, 0), V(0, 8)};
  const std::vector<TransformedVertex> counter = {V(0, 0), V(0, 8), V(8, 0)};
  struct Case {
    std::uint32_t mode;
    bool drawsClockwise, drawsCounter;
  };
  for (const Case& c : {Case{D3DCull::kNone, true, true}, Case{D3DCull::kClockwise, false, true},
                        Case{D3DCull::kCounterClockwise, true, false}}) {
    RasterStates states = Flat();
    SetRender(states, D3DRenderState::kCullMode, c.mode);
    Picture a(8, 8, k8888), b(8, 8, k8888);
    Draw(states, a, clockwise);
    Draw(states, b, counter);
    EXPECT_EQ(a.At(1, 1) != 0, c.drawsClockwise) << c.mode;
    EXPECT_EQ(b.At(1, 1) != 0, c.drawsCounter) << c.mode;
  }
}

TEST(TriangleDrawer, TargetFormats) {
  struct Case {
    DDPixelFormat format;
    std::uint32_t expected;  // of colour 0xFF8040C0
  };
  // Channels are truncated to the format's bits. 565 gives 16 << 11 | 16 << 5 | 24 = 0x8218, and
  // 555 gives 16 << 10 | 8 << 5 | 24 = 0x4118.
  const Case cases[] = {{k8888, 0xFF8040C0},
                        {k565, (0x80 >> 3) << 11 | (0x40 >> 2) << 5 | 0xC0 >> 3},
                        {k555, (0x80 >> 3) << 10 | (0x40 >> 3) << 5 | 0xC0 >> 3}};
  for (const Case& c : cases) {
    Picture target(4, 4, c.format);
    Draw(Flat(), target, Quad(0, 0, 4, 4, 0xFF8040C0));
    EXPECT_EQ(target.At(3, 3), c.expected);
    EXPECT_TRUE(target.BorderIntact());
  }
}

// A checker seen in perspective, against each pixel's texel computed from the corners.
TEST(TriangleDrawer, PerspectiveTexturingMatchesAPerPixelReference) {
  Picture texture(8, 8, Argb8888());
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x)
      texture.Set(x, y, ((x + y) & 1) ? 0xFFFFFFFF : 0xFF000000);
  }
  RasterStates states = Textured(texture.image);
  // A floor square seen in perspective: the far edge at the top (w = 4) a quarter as wide as
  // the near edge at the bottom (w = 1).
  const float w[4] = {4, 4, 1, 1};
  // The far edge is 32 pixels wide at y = 10 and the near edge 128 wide at y = 90.
  const float xs[4] = {48, 80, 128, 0}, ys[4] = {10, 10, 90, 90};
  const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
  std::vector<TransformedVertex> quad;
  // Corners 0, 1, 2 and 0, 2, 3 split the trapezoid along one diagonal, with 1/w passed as rhw.
  for (int i : {0, 1, 2, 0, 2, 3}) {
    TransformedVertex v = V(xs[i], ys[i], 0xFFFFFFFF, us[i], vs[i], 0.5f, 1.0f / w[i]);
    quad.push_back(v);
  }
  Picture target(130, 100, k8888);
  Draw(states, target, quad);

  // Along each row the quad spans linearly; v follows 1/w, u the row's position.
  int compared = 0, mismatched = 0;
  for (std::uint32_t y = 11; y < 90; ++y) {
    const double t = (double(y) - 10.0) / 80.0;  // screen fraction from far to near
    // Screen-space 1/w runs linearly from 0.25 at y = 10 to 1 at y = 90, and so does v / w from 0
    // to 1; dividing the two gives v. At y = 50: t = 0.5, rhw = 0.625, v = 0.8, which is texel row
    // 6.
    const double rhw = 0.25 * (1 - t) + 1.0 * t;
    const double v = (0.0 * 0.25 * (1 - t) + 1.0 * 1.0 * t) / rhw;
    // The left edge goes from 48 to 0 and the right from 80 to 128 as t goes from 0 to 1. w is
    // constant along a row, so u is linear in x there.
    const double left = 48 - 48 * t, right = 80 + 48 * t;
    // Starts one pixel past ceil(left) and stops short of right, skipping edge pixels whose
    // coverage could go either way.
    for (std::uint32_t x = std::uint32_t(std::ceil(left)) + 1; x + 1 < right; ++x) {
      const double u = (double(x) - left) / (right - left);
      // min(7, ...) keeps a u or v of exactly 1 inside the last texel.
      const int tx = std::min(7, int(u * 8)), ty = std::min(7, int(v * 8));
      const std::uint32_t expected = ((tx + ty) & 1) ? 0xFFFFFFFF : 0xFF000000;
      ++compared;
      if (target.At(x, y) != expected) ++mismatched;
    }
  }
  // Rows 11 to 89 must still yield over 3000 samples, and fewer than 2% of them may differ.
  EXPECT_GT(compared, 3000);
  EXPECT_LT(mismatched, compared / 50);  // texel boundaries may fall either way
}

// Random triangles, some far off screen or tiny, in every state combination: nothing is ever
// written outside the clip rectangle.
TEST(TriangleDrawer, RandomTrianglesStayInsideTheClipRectangle) {
  SmallTexture texture;
  std::uint32_t seed = 12345;
  // A different helper: it takes no bound and returns the seed's top 24 bits, leaving callers to
  // reduce it.
  const auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  // A quarter each of coordinates near the picture, up to a million pixels away, on half-pixel
  // positions, and on whole ones.
  const auto coordinate = [&]() -> float {
    switch (next() % 4) {
      case 0:
        return float(next() % 4000) / 100.0f - 10.0f;  // around the picture
      case 1:
        return float(int(next() % 2000000) - 1000000);  // far away
      case 2:
        return float(next() % 24) + 0.5f;  // on pixel boundaries
      default:
        return float(next() % 24);
    }
  };
  const Rect clip = {3, 2, 17, 19};
  for (int round = 0; round < 400; ++round) {
    RasterStates states = Textured(texture.picture.image);
    // Raw ranges sweep filters, address modes, blending and all eight depth functions.
    SetStage(states, D3DStageState::kMagnificationFilter, 1 + next() % 2);
    SetStage(states, D3DStageState::kAddressU, 1 + next() % 3);
    SetStage(states, D3DStageState::kAddressV, 1 + next() % 3);
    SetRender(states, D3DRenderState::kAlphaBlendEnable, next() % 2);
    SetRender(states, D3DRenderState::kZFunction, 1 + next() % 8);
    const DDPixelFormat formats[] = {k8888, k565, k555};
    // The target and depth start zero-filled, and the loop below requires every pixel outside the
    // clip to still read 0.
    Picture target(20, 24, formats[next() % 3]);
    Picture depth(20, 24, Depth(next() % 2 ? 16 : 32));
    std::vector<TransformedVertex> triangles;
    for (int i = 0; i < 30; ++i) {
      // Diffuse is a 24-bit draw with a zero alpha byte. u and v span [-3, 3), z [0, 1] and 1/w
      // 0.02 to 2. The 30 vertices make 10 triangles.
      TransformedVertex v = V(coordinate(), coordinate(), next(), float(next() % 300) / 50.0f - 3,
                              float(next() % 300) / 50.0f - 3, float(next() % 100) / 99.0f,
                              float(next() % 100 + 1) / 50.0f);
      triangles.push_back(v);
    }
    Draw(states, target, triangles, &depth, clip);
    ASSERT_TRUE(target.BorderIntact()) << round;
    ASSERT_TRUE(depth.BorderIntact()) << round;
    for (std::uint32_t y = 0; y < 24; ++y) {
      for (std::uint32_t x = 0; x < 20; ++x) {
        // Skips the clip's interior, [3, 17) x [2, 19).
        if (x >= 3 && x < 17 && y >= 2 && y < 19) continue;
        ASSERT_EQ(target.At(x, y), 0u) << round << " " << x << "," << y;
      }
    }
  }
}

TEST(TriangleDrawer, ClearsFillTheirRectangle) {
  Picture target(6, 6, k565);
  // The rectangle runs past the left and bottom edges, so only x 0 to 3 of rows 2 to 5 fill. White
  // reads 0xFFFF in 565, x = 4 is the exclusive right end, and row 1 lies above.
  FillRect(target.image, {-3, 2, 4, 100}, 0xFFFFFFFF);
  EXPECT_EQ(target.At(0, 2), 0xFFFFu);
  EXPECT_EQ(target.At(4, 2), 0u);
  EXPECT_EQ(target.At(0, 1), 0u);
  Picture depth(6, 6, Depth(16));
  // A depth of 1.0 is expected to fill a 16-bit buffer with its maximum, 0xFFFF.
  FillDepth(depth.image, {0, 0, 6, 6}, 1.0f);
  EXPECT_EQ(depth.At(5, 5), 0xFFFFu);
  EXPECT_TRUE(target.BorderIntact());
  EXPECT_TRUE(depth.BorderIntact());
}

}  // namespace
