// The frame index of HNM movies alone: the header, then every frame record's size word and the
// walk of its chunks with the lookups the player makes, without decoding a picture.
#include <cstdint>
#include <span>

#include "fuzz/support/limits.h"
#include "media/hnm/hnm_format.h"

// The bounds, in bytes a byte of input and a floor: one allocation, nothing beyond the input; the
// heap held at once, nothing beyond the input.
QZR_FUZZ_LIMITS(.maxLength = 1 << 18, .largest = {2, 1 << 20}, .live = {2, 1 << 20})

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < hnm::kHeaderSize) return 0;
  const fuzz::CBoundedRun run(kLimits, size);
  const std::span<const std::uint8_t> movie(data, size);
  const hnm::HnmHeaderInfo info = hnm::ParseHeader(movie.first<hnm::kHeaderSize>());
  std::size_t at = hnm::kHeaderSize;
  for (std::int32_t frame = 0; frame < info.m_FrameCount; ++frame) {
    if (size - at < hnm::kFrameWordSize) break;
    const std::uint32_t record = hnm::FrameRecordSize(ReadLe32(data + at));
    if (record < hnm::kFrameWordSize || record > size - at) break;
    const std::span<const std::uint8_t> chunks =
        movie.subspan(at + hnm::kFrameWordSize, record - hnm::kFrameWordSize);
    hnm::ChunkWalker walker(chunks);
    hnm::Chunk chunk;
    while (walker.Next(&chunk)) {
    }
    for (const hnm::ChunkTag tag : {hnm::kTagJp, hnm::kTagAl, hnm::kTagXv, hnm::kTagOg, hnm::kTagAa,
                                    hnm::kTagBb, hnm::kTagIx}) {
      for (std::uint8_t track = 0; track < info.m_TrackCount && track < 4; ++track) {
        hnm::FindChunk(chunks, tag, track);
      }
    }
    at += record;
  }
  return 0;
}
