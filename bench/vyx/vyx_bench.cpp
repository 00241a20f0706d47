// Sprite drawing against memcpy of the same pixels, and unpacking a compressed frame into the
// library's cache against zlib inflating the same bytes.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "tools/vyx_builder.h"
#include "vyx/vyx.h"

namespace {

using vyxbench::FormatOf;
using vyxbench::Load;

constexpr int kSize = 256;

// Packs (x * 7 + y * 13) into the low 15 bits and x ^ y into bits 16 to 23, so neighbouring pixels
// differ; for x = 3, y = 5 that is 86 | 6 << 16 = 0x60056.
std::uint32_t PixelAt(int x, int y) {
  return static_cast<std::uint32_t>((x * 7 + y * 13) & 0x7FFF) | ((x ^ y) & 0xFF) << 16;
}

// A 256 x 256 frame: every pixel opaque, or runs of 8 opaque and 8 transparent pixels.
CVyxFrame Frame(bool holes) {
  std::vector<CVyxRow> rows;
  for (int y = 0; y < kSize; ++y) {
    CVyxRow row;
    // With holes each step of 16 adds a copy of 8 pixels and a skip of 8, giving 16 pairs per row
    // and half the frame drawn; without holes one step copies the whole row of 256.
    for (int x = 0; x < kSize; x += holes ? 16 : kSize) {
      std::vector<std::uint32_t> pixels;
      for (int i = 0; i < (holes ? 8 : kSize); ++i) pixels.push_back(PixelAt(x + i, y));
      row.push_back(CVyxRun::Copy(std::move(pixels)));
      if (holes) row.push_back(CVyxRun::Skip(8));
    }
    rows.push_back(std::move(row));
  }
  return CVyxFrame::Of(kSize, std::move(rows));
}

template <class Pixel>
void DrawFrame(benchmark::State& state, bool holes) {
  constexpr bool kWide = sizeof(Pixel) == 4;
  const VyxPixelFormat format = FormatOf(kWide);
  // The format is set before Load, which converts the file as it loads it.
  Vyx_Init(VYX_VERSION, &format, nullptr);
  const std::uint32_t flags =
      vyx::flag::kRows | (kWide ? vyx::flag::kPixels32 : vyx::flag::kPixels16);
  const std::vector<std::uint8_t> body =
      Load(BuildVyxFile("VYXZELK ", {flags, {}, {Frame(holes)}}), false);
  std::vector<Pixel> screen(640 * 480);
  // The frame is drawn at (100, 100), so it ends at 355 on both axes, inside the 640 x 480 screen.
  VyxTarget target{screen.data(), 640, 0, 480, 0, 640};
  for (auto _ : state) {
    Vyx_Aff(body.data(), &target, 100, 100, 0);
    benchmark::ClobberMemory();
  }
  // The full 256 x 256 area is counted even with holes, so each result compares against memcpy of
  // the same frame area.
  state.SetBytesProcessed(state.iterations() * kSize * kSize *
                          static_cast<std::int64_t>(sizeof(Pixel)));
}

void BM_Memcpy16(benchmark::State& state) { vyxbench::CopyRows<std::uint16_t>(state); }
void BM_Memcpy32(benchmark::State& state) { vyxbench::CopyRows<std::uint32_t>(state); }
void BM_DrawOpaque16(benchmark::State& state) { DrawFrame<std::uint16_t>(state, false); }
void BM_DrawOpaque32(benchmark::State& state) { DrawFrame<std::uint32_t>(state, false); }
void BM_DrawHalfTransparent16(benchmark::State& state) { DrawFrame<std::uint16_t>(state, true); }
void BM_DrawHalfTransparent32(benchmark::State& state) { DrawFrame<std::uint32_t>(state, true); }

BENCHMARK(BM_Memcpy16);
BENCHMARK(BM_DrawOpaque16);
BENCHMARK(BM_DrawHalfTransparent16);
BENCHMARK(BM_Memcpy32);
BENCHMARK(BM_DrawOpaque32);
BENCHMARK(BM_DrawHalfTransparent32);

// A compressed group frame of 32-bit pixels, and its unpacked bytes.
struct Compressed {
  std::vector<std::uint8_t> body;
  std::string unpacked;
};

const Compressed& CompressedFrame() {
  // Built once on first use and shared by BM_UnpackFrame and BM_ZlibInflate, so both process the
  // same rows.
  static const Compressed compressed = [] {
    const VyxPixelFormat format = FormatOf(true);
    Vyx_Init(VYX_VERSION, &format, nullptr);
    const std::uint32_t flags = vyx::flag::kRows | vyx::flag::kPixels32 | vyx::flag::kGrouped;
    const CVyxFrame frame = Frame(true);
    Compressed c;
    c.body =
        Load(BuildVyxFile("SPWZELK ", {flags | vyx::flag::kCompressed, {}, {}, {CVyxGroup{frame}}}),
             true);
    // The same rows without the compressed flag give the byte count both benchmarks report and the
    // input zlib compresses.
    c.unpacked = BuildVyxRows(flags, frame);
    return c;
  }();
  return compressed;
}

void BM_UnpackFrame(benchmark::State& state) {
  const Compressed& c = CompressedFrame();
  const VyxPixelFormat format = FormatOf(true);
  // Set again here because the drawing benchmarks may have left the 16-bit format in place.
  Vyx_Init(VYX_VERSION, &format, nullptr);
  VyxPoint outside{-1, -1};
  for (auto _ : state) {
    // The cache is emptied before every call, so each Spw_Collision unpacks the frame again rather
    // than reusing the last result.
    Spw_FlushComp();
    benchmark::DoNotOptimize(
        Spw_Collision(c.body.data(), &outside, 0, 0));  // unpacks, draws nothing
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(c.unpacked.size()));
}

void BM_ZlibInflate(benchmark::State& state) {
  const Compressed& c = CompressedFrame();
  // Compression runs once at zlib's default level, outside the loop; only uncompress is timed.
  // packedSize becomes the real packed length.
  std::vector<Bytef> packed(compressBound(c.unpacked.size()));
  uLongf packedSize = packed.size();
  compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(c.unpacked.data()),
           c.unpacked.size());
  std::vector<Bytef> out(c.unpacked.size());
  for (auto _ : state) {
    // Reset on every pass because uncompress overwrites it with the length it wrote.
    uLongf outSize = out.size();
    uncompress(out.data(), &outSize, packed.data(), packedSize);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(c.unpacked.size()));
}

BENCHMARK(BM_UnpackFrame);
BENCHMARK(BM_ZlibInflate);

}  // namespace
