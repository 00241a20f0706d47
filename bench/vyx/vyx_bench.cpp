// Sprite drawing against memcpy of the same pixels, and unpacking a compressed frame into the
// library's cache against zlib inflating the same bytes.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "tools/vyx_builder.h"
#include "vyx/vyx.h"

namespace {

constexpr int kSize = 256;

VyxPixelFormat FormatOf(bool wide) {
  return wide ? VyxPixelFormat{2, 16, 0, 8, 0, 0, 0, 0} : VyxPixelFormat{0, 11, 3, 5, 2, 0, 3, 0};
}

std::uint32_t PixelAt(int x, int y) {
  return static_cast<std::uint32_t>((x * 7 + y * 13) & 0x7FFF) | ((x ^ y) & 0xFF) << 16;
}

// A 256 x 256 frame: every pixel opaque, or runs of 8 opaque and 8 transparent pixels.
CVyxFrame Frame(bool holes) {
  std::vector<CVyxRow> rows;
  for (int y = 0; y < kSize; ++y) {
    CVyxRow row;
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

// Loads a body through a temporary file-less path: the body is the file without its magic,
// converted by a load from memory callbacks.
std::vector<std::uint8_t> Load(const std::string& file, bool spw) {
  struct Memory {
    const std::string* file;
    std::size_t at = 0;
  };
  static Memory memory;
  memory = Memory{&file};
  auto open = [](const char*, void*) -> intptr_t { return 1; };
  auto read = [](intptr_t, void* buffer, uint32_t count, void*) -> uint32_t {
    const std::size_t n = count ? count : memory.file->size() - memory.at;
    std::memcpy(buffer, memory.file->data() + memory.at, n);
    memory.at += n;
    return static_cast<uint32_t>(n);
  };
  auto close = [](intptr_t, void*) -> int32_t { return 1; };
  Vyx_FileFonction(open, read, close, nullptr);
  std::vector<std::uint8_t> body(file.size() - 8);
  const int32_t result = spw ? Spw_Load("bench", body.data()) : Vyx_Load("bench", body.data());
  if (result != VYX_OK) std::abort();
  return body;
}

template <class Pixel>
void DrawFrame(benchmark::State& state, bool holes) {
  constexpr bool kWide = sizeof(Pixel) == 4;
  const VyxPixelFormat format = FormatOf(kWide);
  Vyx_Init(VYX_VERSION, &format, nullptr);
  const std::uint32_t flags =
      vyx::flag::kRows | (kWide ? vyx::flag::kPixels32 : vyx::flag::kPixels16);
  const std::vector<std::uint8_t> body =
      Load(BuildVyxFile("VYXZELK ", {flags, {}, {Frame(holes)}}), false);
  std::vector<Pixel> screen(640 * 480);
  VyxTarget target{screen.data(), 640, 0, 480, 0, 640};
  for (auto _ : state) {
    Vyx_Aff(body.data(), &target, 100, 100, 0);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kSize * kSize *
                          static_cast<std::int64_t>(sizeof(Pixel)));
}

// The reference: the same 256 x 256 pixels copied row by row into the same target.
template <class Pixel>
void CopyRows(benchmark::State& state) {
  std::vector<Pixel> source(kSize * kSize, 1);
  std::vector<Pixel> screen(640 * 480);
  for (auto _ : state) {
    for (int y = 0; y < kSize; ++y) {
      std::memcpy(&screen[(100 + y) * 640 + 100], &source[y * kSize], kSize * sizeof(Pixel));
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kSize * kSize *
                          static_cast<std::int64_t>(sizeof(Pixel)));
}

void BM_Memcpy16(benchmark::State& state) { CopyRows<std::uint16_t>(state); }
void BM_Memcpy32(benchmark::State& state) { CopyRows<std::uint32_t>(state); }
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
  static const Compressed compressed = [] {
    const VyxPixelFormat format = FormatOf(true);
    Vyx_Init(VYX_VERSION, &format, nullptr);
    const std::uint32_t flags = vyx::flag::kRows | vyx::flag::kPixels32 | vyx::flag::kGrouped;
    const CVyxFrame frame = Frame(true);
    Compressed c;
    c.body =
        Load(BuildVyxFile("SPWZELK ", {flags | vyx::flag::kCompressed, {}, {}, {CVyxGroup{frame}}}),
             true);
    c.unpacked = BuildVyxRows(flags, frame);
    return c;
  }();
  return compressed;
}

void BM_UnpackFrame(benchmark::State& state) {
  const Compressed& c = CompressedFrame();
  const VyxPixelFormat format = FormatOf(true);
  Vyx_Init(VYX_VERSION, &format, nullptr);
  VyxPoint outside{-1, -1};
  for (auto _ : state) {
    Spw_FlushComp();
    benchmark::DoNotOptimize(
        Spw_Collision(c.body.data(), &outside, 0, 0));  // unpacks, draws nothing
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(c.unpacked.size()));
}

void BM_ZlibInflate(benchmark::State& state) {
  const Compressed& c = CompressedFrame();
  std::vector<Bytef> packed(compressBound(c.unpacked.size()));
  uLongf packedSize = packed.size();
  compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(c.unpacked.data()),
           c.unpacked.size());
  std::vector<Bytef> out(c.unpacked.size());
  for (auto _ : state) {
    uLongf outSize = out.size();
    uncompress(out.data(), &outSize, packed.data(), packedSize);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(c.unpacked.size()));
}

BENCHMARK(BM_UnpackFrame);
BENCHMARK(BM_ZlibInflate);

}  // namespace
