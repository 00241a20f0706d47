// The generic spans on runs of 800 pixels, each timed against memcpy of the run's output bytes
// and against the naive per-pixel span of the same mode in the same run (ratios: ours / theirs;
// below 1 ours is faster). Whole triangles: an 800 x 600 quad and a fan of small triangles,
// reported in megapixels per second and against memcpy of the screen.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

#include "raster/generic/driver_table.h"
#include "raster/generic/polygon.h"
#include "raster/generic/spans_untextured.h"
#include "raster/screen_vertex.h"
#include "raster/span_state.h"
#include "raster/tuned_state.h"
#include "tests/raster/naive_span.h"

namespace {

using Clock = std::chrono::steady_clock;
// Each span covers this many pixels, from SpanFirstX 0 to SpanEndX. That is one full line of the
// 800-pixel-wide screen, so every run starts at the line's first byte.
constexpr int kRun = 800;

// Linear search for the first record whose name matches. An unmatched name silently yields record
// 0, so a misspelt capture name benchmarks whatever that record is.
const RasterDriver& Named(std::string_view name) {
  for (const RasterDriver& driver : RasterDriverTable)
    if (name == driver.name) return driver;
  return RasterDriverTable[0];
}

struct Scene {
  // `block` holds the colour table followed by 256 x 256 texels of 4 bytes each. `pixels` and `zs`
  // each hold 800 x 600 values of 4 bytes.
  Scene() : block(kColorTableBytes + 256 * 256 * 4), pixels(800 * 600 * 4), zs(800 * 600 * 4) {
    // Fixed seed, so the table and texels are the same bytes in every run.
    std::mt19937 random(1);
    // The colour table in front of the texels, where the families' spans look for it.
    for (std::uint8_t& b : block) b = std::uint8_t(random());
    TextureBits = block.data() + kColorTableBytes;
    TextureShift = 6;
    // The U mask keeps the low 14 bits and the V mask the 8 bits above them, so the two fields
    // never overlap.
    TextureUMask = (1u << 14) - 1;
    TextureVMask = 255u << 14;
    ColorTable = reinterpret_cast<std::uint16_t*>(block.data());
    RedMask = 0xF800;
    GreenMask = 0x07E0;
    ChannelMask64 = 0x07E0F81F07E0F81Full;
    // The fill and add masks are the complements of their channel masks.
    ChannelFill64 = ~ChannelMask64;
    RedAddMask = ~RedMask;
    GreenAddMask = ~GreenMask;
    TransparencyRed = TransparencyGreen = TransparencyBlue = 20;
    ColorKey = 0xFFFFFFFF;
    FlatColor = 0x1234;
    TargetBits = pixels.data();
    ZBufferBits = zs.data();
    PublishClipRectangle(0, 599, 799, 0);
  }
  // Called before every timed call, ours and each reference alike. It rewrites the edge and every
  // span global, so whatever a previous span advanced or wrote does not carry into the next one.
  void Line(std::uint32_t state) {
    edge = RasterEdge{};
    // Flag 0x200000 picks the perspective set. There U and V carry 3 and 7 times Z (0.5), and the
    // steps are smaller.
    const bool perspective = (state & 0x200000) != 0;
    edge.X = 0.5f;
    edge.U = perspective ? 3.0f * 0.5f : 3.0f;
    edge.V = perspective ? 7.0f * 0.5f : 7.0f;
    edge.Z = perspective ? 0.5f : 1e9f;
    edge.C2 = 20000;
    DuDx = perspective ? 0.6f : 1.3f;
    DvDx = perspective ? 0.2f : 0.4f;
    DzDx = perspective ? 0.0001f : 10;
    DcDx = 3;
    DuDxFixed = 64;
    DvDxFixed = 0;
    DzDxFixed = 10;
    DcDxFixed = 3;
    // Steps over 32 pixels. For example, the linear DuDx of 1.3 gives 41.6.
    DuDx32 = DuDx * 32;
    DvDx32 = DvDx * 32;
    DzDx32 = DzDx * 32;
    SpanEdge = &edge;
    SpanFirstX = 0;
    SpanEndX = kRun;
    TargetLine = pixels.data();
    ZBufferLine = zs.data();
    // Only the run's own line is zeroed: 800 values of 4 bytes, or 3200 bytes.
    std::memset(zs.data(), 0, kRun * 4);  // every z test passes
    // The same line for the families' spans.
    TunedDuDxFixed = DuDxFixed;
    TunedDvDxFixed = DvDxFixed;
    TunedDzDxFixed = DzDxFixed;
    TunedDcDxFixed = 3;
    // Four 16-bit lanes of 6 each, that is twice the colour step of 3.
    TunedDcDx2Packed = 0x0006000600060006ull;
    TunedLeftEdge = &edge;
    TunedSpanCall = {0, kRun};
    TunedSpanFirstX = 0;
    TunedTargetLine = pixels.data();
    TunedZBufferLine = zs.data();
  }
  std::vector<std::uint8_t> block;
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint8_t> zs;
  std::vector<std::uint8_t> copy = std::vector<std::uint8_t>(800 * 600 * 4, 7);
  // SpanEdge and TunedLeftEdge point here, so the scene must outlive every span call.
  RasterEdge edge{};
};

// Built once on first use and shared by every benchmark. The globals it sets point into this one
// object.
Scene& TheScene() {
  static Scene scene;
  return scene;
}

// prepare runs before each timed call, outside the clock.
// Returns the seconds spent in ours.
template <class Prepare, class Ours, class... References>
double Time(benchmark::State& state, Prepare prepare, Ours ours, const References&... references) {
  Clock::duration oursTime{};
  // One accumulated time per reference, in the order the pairs are passed.
  std::vector<Clock::duration> times(sizeof...(References));
  for (auto _ : state) {
    // Preparation runs before the clock starts, so its cost is never counted.
    prepare();
    auto t0 = Clock::now();
    ours();
    benchmark::ClobberMemory();
    oursTime += Clock::now() - t0;
    std::size_t i = 0;
    (
        [&] {
          // Each reference is prepared afresh, so it starts from the same line and z state as ours
          // did.
          prepare();
          const auto t1 = Clock::now();
          references.second();
          benchmark::ClobberMemory();
          // The comma fold runs the lambdas left to right, so `i` walks `times` in pack order.
          times[i++] += Clock::now() - t1;
        }(),
        ...);
  }
  // The second fold pairs each counter name with its time in the same order. A counter of 0.8
  // means ours took 80% of that reference's time.
  std::size_t i = 0;
  ((state.counters[references.first] = std::chrono::duration<double>(oursTime).count() /
                                       std::chrono::duration<double>(times[i++]).count()),
   ...);
  // Total seconds in ours, which the triangle benchmarks turn into Mpixel_per_s.
  return std::chrono::duration<double>(oursTime).count();
}

void SpanAgainst(benchmark::State& state, const char* name) {
  Scene& scene = TheScene();
  const RasterDriver& driver = Named(name);
  // Names ending in "32C" write 4-byte pixels. For example, "Texture32Linear32C" copies 3200
  // bytes, while "FlatC" copies 1600.
  const int bytes = std::string_view(name).ends_with("32C") ? 4 : 2;
  const auto memcpyRun = [&] { std::memcpy(scene.pixels.data(), scene.copy.data(), kRun * bytes); };
  const auto prepare = [&] { scene.Line(driver.flags); };
  const auto ours = [&] { driver.span(); };
  const auto naive = [&] { NaiveTexturedSpan(driver.flags, bytes); };
  // The flat span is measured against std::fill_n of FlatColor over the run's 800 16-bit pixels,
  // since a textured naive span is no match for it.
  if (driver.span == &FlatC) {
    const auto fill = [&] {
      std::fill_n(reinterpret_cast<std::uint16_t*>(scene.pixels.data()), kRun, FlatColor);
    };
    Time(state, prepare, ours, std::pair{"vs_memcpy", memcpyRun}, std::pair{"vs_fill_n", fill});
  } else {
    Time(state, prepare, ours, std::pair{"vs_memcpy", memcpyRun}, std::pair{"vs_naive", naive});
  }
  state.SetItemsProcessed(state.iterations() * kRun);
}

// Matches both name and exact mask, because one name can appear under several masks. An unmatched
// pair yields record 0.
const RasterDriver& Record(std::string_view name, std::uint32_t mask) {
  for (const RasterDriver& driver : RasterDriverTable)
    if (name == driver.name && driver.mask == mask) return driver;
  return RasterDriverTable[0];
}

// A family's span against memcpy of its output, the generic span of the same mode and the naive
// span, in the same run.
void FamilySpanAgainst(benchmark::State& state, const char* name, std::uint32_t mask,
                       const char* genericName) {
  Scene& scene = TheScene();
  const RasterDriver& driver = Record(name, mask);
  const RasterDriver& generic = Named(genericName);
  // Mask bit 0x1000 marks 32-bit targets. For example, 0x1028 gives 4 bytes and 0x628 gives 2.
  const int bytes = (mask & 0x1000) ? 4 : 2;
  const auto memcpyRun = [&] { std::memcpy(scene.pixels.data(), scene.copy.data(), kRun * bytes); };
  // The line is set from the family record's flags, and the generic and naive spans run on that
  // same line.
  const auto prepare = [&] { scene.Line(driver.flags); };
  const auto ours = [&] { driver.span(); };
  const auto theirs = [&] { generic.span(); };
  const auto naive = [&] { NaiveTexturedSpan(generic.flags, bytes); };
  Time(state, prepare, ours, std::pair{"vs_memcpy", memcpyRun}, std::pair{"vs_generic", theirs},
       std::pair{"vs_naive", naive});
  state.SetItemsProcessed(state.iterations() * kRun);
}

// Draws an 800 x 600 area as two triangles (cells 800) or a fan of small triangles per cell.
void Area(int cell, const RasterDriver& driver) {
  // The polygon routine reads these globals rather than arguments: render state, routines and row
  // pitches. The target is 16-bit and the depth buffer 32-bit, so 600 rows of 3200 bytes fill `zs`
  // exactly.
  CurrentRenderState = driver.flags;
  TriangleRoutine = driver.triangle;
  SpanRoutine = driver.span;
  TargetPitch = 800 * 2;
  ZBufferPitch = 800 * 4;
  TextureUScale = TextureVScale = 1;
  const bool perspective = (driver.flags & 0x200000) != 0;
  // A cell of 800 steps y by 600, giving one 800 x 600 quad. A cell of 16 gives 50 columns and 38
  // rows, the last only 8 pixels high, because y1 is clamped to 600 at y = 592.
  for (int y = 0; y < 600; y += std::min(cell, 600)) {
    for (int x = 0; x < 800; x += cell) {
      const float x1 = float(std::min(x + cell, 800)), y1 = float(std::min(y + cell, 600));
      const float w = perspective ? 0.5f : 0.25f;
      // The batch is reset per cell, so each polygon call sees just this cell's four corners.
      ScreenVertexEnd = ScreenVertexBatch;
      // Corners are appended in order round the cell. Two of the fields are the position scaled by
      // 0.7 and 0.3.
      for (auto [vx, vy] :
           {std::pair{float(x), float(y)}, {x1, float(y)}, {x1, y1}, {float(x), y1}})
        *ScreenVertexEnd++ = ScreenVertex{vx, vy, w, vx * 0.7f, vy * 0.3f, 0, 0, 0.5f, 0};
      driver.polygon();
    }
  }
}

// A family's 800 x 600 quad against the generic pair's and memcpy of the screen.
void FamilyQuad(benchmark::State& state, const char* name, std::uint32_t mask,
                const char* genericName) {
  Scene& scene = TheScene();
  const RasterDriver& driver = Record(name, mask);
  const RasterDriver& generic = Named(genericName);
  const auto screen = [&] { std::memcpy(scene.pixels.data(), scene.copy.data(), 800 * 600 * 2); };
  // Used as the preparation, so every timed draw, ours or a reference, starts on a zeroed depth
  // buffer.
  const auto clearZ = [&] { std::memset(scene.zs.data(), 0, scene.zs.size()); };
  const double seconds = Time(
      state, clearZ, [&] { Area(800, driver); },
      std::pair{"vs_generic", [&] { Area(800, generic); }}, std::pair{"vs_memcpy_screen", screen});
  // Pixels per second over ours alone. For example, 1000 iterations in 2 s give 1000 x 480000 /
  // 1e6 / 2 = 240.
  state.counters["Mpixel_per_s"] = double(state.iterations()) * 800 * 600 / 1e6 / seconds;
}

// Like FamilyQuad, but with a single record and only the screen copy as reference.
void Triangles(benchmark::State& state, const char* name, int cell) {
  Scene& scene = TheScene();
  const RasterDriver& driver = Named(name);
  const auto screen = [&] { std::memcpy(scene.pixels.data(), scene.copy.data(), 800 * 600 * 2); };
  const auto clearZ = [&] { std::memset(scene.zs.data(), 0, scene.zs.size()); };
  const double seconds = Time(
      state, clearZ, [&] { Area(cell, driver); }, std::pair{"vs_memcpy_screen", screen});
  state.counters["Mpixel_per_s"] = double(state.iterations()) * 800 * 600 / 1e6 / seconds;
}

}  // namespace

BENCHMARK_CAPTURE(SpanAgainst, FlatC, "FlatC");
BENCHMARK_CAPTURE(SpanAgainst, Texture1516Linear, "Texture1516Linear1516C");
BENCHMARK_CAPTURE(SpanAgainst, Texture8Linear, "Texture8Linear1516C");
BENCHMARK_CAPTURE(SpanAgainst, Zi32Texture1516Linear, "Zi32Texture1516Linear1516C");
BENCHMARK_CAPTURE(SpanAgainst, Texture32Linear32, "Texture32Linear32C");
BENCHMARK_CAPTURE(SpanAgainst, Texture1516FastPerspective, "Texture1516FastPerspective1516C");
BENCHMARK_CAPTURE(SpanAgainst, Texture1516LinearAddTransparency,
                  "Texture1516LinearAddTransparency1516C");
BENCHMARK_CAPTURE(SpanAgainst, Texture8LinearVarTransparencyGouraudmono,
                  "Texture8LinearVarTransparencyGouraudmono1516C");
// A cell of 800 draws the screen as one quad.
BENCHMARK_CAPTURE(Triangles, QuadFlatC, "FlatC", 800);
BENCHMARK_CAPTURE(Triangles, QuadZi32Texture1516Linear, "Zi32Texture1516Linear1516C", 800);
BENCHMARK_CAPTURE(Triangles, QuadTexture1516FastPerspective, "Texture1516FastPerspective1516C",
                  800);
// A cell of 16 draws 1900 small quads, weighting set-up against fill.
BENCHMARK_CAPTURE(Triangles, FanFlatC, "FlatC", 16);
BENCHMARK_CAPTURE(Triangles, FanZi32Texture1516Linear, "Zi32Texture1516Linear1516C", 16);
BENCHMARK_CAPTURE(Triangles, FanTexture1516FastPerspective, "Texture1516FastPerspective1516C", 16);

// The families: MMX (0x604), Pentium II/III (0x628, 0x1028) and K6-3D (0x610, 0x1010).
#define QZR_FAMILY_SPANS(Family, suffix, mask)                                                   \
  BENCHMARK_CAPTURE(FamilySpanAgainst, Family##_Texture16Linear, "Texture16Linear" suffix, mask, \
                    "Texture1516Linear1516C");                                                   \
  BENCHMARK_CAPTURE(FamilySpanAgainst, Family##_Zi32Texture8LinearGouraudmono,                   \
                    "Zi32Texture8LinearGouraudmono" suffix, mask,                                \
                    "Zi32Texture8LinearGouraudmono1516C");                                       \
  BENCHMARK_CAPTURE(FamilySpanAgainst, Family##_Texture16FastPerspective,                        \
                    "Texture16FastPerspective" suffix, mask, "Texture1516FastPerspective1516C"); \
  BENCHMARK_CAPTURE(FamilySpanAgainst, Family##_Texture16LinearAddVarTransparency,               \
                    "Texture16LinearAddVarTransparency" suffix, mask,                            \
                    "Texture1516LinearAddVarTransparencyGouraudmono1516C");                      \
  BENCHMARK_CAPTURE(FamilySpanAgainst, Family##_Texture16LinearAddTransparency,                  \
                    "Texture16LinearAddTransparency" suffix, mask,                               \
                    "Texture1516LinearAddTransparency1516C");                                    \
  BENCHMARK_CAPTURE(FamilyQuad, Family##_QuadTexture16Linear, "Texture16Linear" suffix, mask,    \
                    "Texture1516Linear1516C")
// Each use expands to five span benchmarks and one quad benchmark. Record names are joined from
// string literals, for example "Texture16Linear" "1516MX" becomes "Texture16Linear1516MX".
QZR_FAMILY_SPANS(MMX, "1516MX", 0x604);
QZR_FAMILY_SPANS(PentiumII, "1516II", 0x628);
QZR_FAMILY_SPANS(K63D, "1516K63D", 0x610);
// The MMX class has no 32-bit target records.
BENCHMARK_CAPTURE(FamilySpanAgainst, PentiumII_Texture32Linear32, "Texture32Linear32AsmPII", 0x1028,
                  "Texture32Linear32C");
// Mask 0x1010 has bit 0x1000 set, so this run is timed against a 3200-byte copy.
BENCHMARK_CAPTURE(FamilySpanAgainst, K63D_Texture32Linear32, "Texture32Linear32AsmK63D", 0x1010,
                  "Texture32Linear32C");
