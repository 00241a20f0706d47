// The compressed-entry codec: decodes the whole input, then seeks back and forth and reads
// again, as an archive entry's reader does.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/bigfile/compressed_entry.h"
#include "fuzz/support/input_file.h"
#include "fuzz/support/limits.h"

// The bounds, in bytes a byte of input and a floor: one allocation, blocks of the codec's fixed
// size; the heap held at once, the codec's blocks.
QZR_FUZZ_LIMITS(.maxLength = 1 << 17, .largest = {8, 1 << 20}, .live = {8, 1 << 20})

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::CBoundedRun run(kLimits, size);
  // The entry reads through the archive's file descriptor, so the input must be a real file.
  fuzz::CInputFile& file = fuzz::CInputFile::Get();
  std::FILE* stream = file.Write(data, size) ? std::fopen(file.Path().c_str(), "rb") : nullptr;
  if (stream == nullptr) return 0;
  CCompressedEntry entry;
  if (entry.Open(fileno(stream), 0, static_cast<std::int64_t>(size))) {
    std::vector<std::uint8_t> buffer(4096);
    // A corrupt stream may claim endless output: read a bounded amount, in chunks.
    std::int32_t total = 0;
    while (total < (1 << 22)) {
      const std::int32_t left = entry.Read(buffer.data(), static_cast<std::int32_t>(buffer.size()));
      if (left != 0) break;
      total += static_cast<std::int32_t>(buffer.size());
    }
    const std::int32_t seeks[] = {0, 1, total / 2, total, total + 1, 100, 17};
    for (std::int32_t offset : seeks) {
      if (entry.Seek(offset) < 0) continue;
      entry.Tell();
      entry.Read(buffer.data(), 257);
    }
    entry.Close();
  }
  std::fclose(stream);
  return 0;
}
