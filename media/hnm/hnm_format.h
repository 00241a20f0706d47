#pragma once
// The bytes of an HNM movie: the 64-byte header, frame records (a size word and chunks) and the
// tagged chunks inside them. Shared by the player, its picture stage and the test writer, so the
// padding rule and the bounds of the walk exist once.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/system/byte_order.h"

namespace hnm {

inline constexpr std::size_t kHeaderSize = 64;
inline constexpr std::size_t kChunkHeadSize = 8;
inline constexpr std::size_t kFrameWordSize = 4;
inline constexpr float kDefaultFramesPerSecond = 15.0f;

// Header offsets of the fields the player interprets; the other bytes are carried.
namespace HeaderOffset {
inline constexpr std::size_t kJpegOrder = 4;
inline constexpr std::size_t kTrackCount = 5;
inline constexpr std::size_t kAudio = 6;
inline constexpr std::size_t kWidth = 8;
inline constexpr std::size_t kHeight = 10;
inline constexpr std::size_t kFrameCount = 16;
inline constexpr std::size_t kTiming = 24;
}  // namespace HeaderOffset

struct HnmHeaderInfo {
  bool m_JpegRgb = false;
  std::uint8_t m_TrackCount = 1;  // 0 in the file counts as 1
  bool m_Audio = false;
  std::int32_t m_Width = 0;
  std::int32_t m_Height = 0;
  std::int32_t m_FrameCount = 0;
  float m_FramesPerSecond = kDefaultFramesPerSecond;
};

HnmHeaderInfo ParseHeader(std::span<const std::uint8_t, kHeaderSize> header);
// 200 / timing; 0 keeps the default. A timing of 16 bits makes a frame last 327.675 s at most.
float FramesPerSecondOf(std::uint16_t timing);

// A frame word's record size: its low 24 bits.
inline std::uint32_t FrameRecordSize(std::uint32_t word) { return word & 0xffffffu; }

// Two upper-case letters as the chunk head stores them.
struct ChunkTag {
  char m_Letters[2];
  constexpr bool operator==(const ChunkTag&) const = default;
};
inline constexpr ChunkTag kTagXv{{'X', 'V'}};
inline constexpr ChunkTag kTagJp{{'J', 'P'}};
inline constexpr ChunkTag kTagAl{{'A', 'L'}};
inline constexpr ChunkTag kTagAa{{'A', 'A'}};
inline constexpr ChunkTag kTagBb{{'B', 'B'}};
inline constexpr ChunkTag kTagOg{{'O', 'G'}};
inline constexpr ChunkTag kTagIx{{'I', 'X'}};

struct Chunk {
  ChunkTag m_Tag{};
  std::uint8_t m_Track = 0;
  std::span<const std::uint8_t> m_Payload;
};

// Steps through the chunks of one frame's data (the record without its size word). A chunk
// whose size is below 8 or whose padded size runs past the data ends the walk; one whose pad
// passes its room has an empty payload.
class ChunkWalker {
 public:
  explicit ChunkWalker(std::span<const std::uint8_t> data) : m_Data(data) {}
  // The next chunk; false at the end of the walk.
  bool Next(Chunk* chunk);

 private:
  std::span<const std::uint8_t> m_Data;
  std::size_t m_Offset = 0;
};

// The padded size (rounded up to 4) and the pad of a chunk of stored size `size` whose byte 7
// is `padByte`.
struct ChunkSpan {
  std::uint32_t m_PaddedSize;
  std::uint32_t m_Pad;
};
ChunkSpan PaddingOf(std::uint32_t size, std::uint8_t padByte);

// The payload of the first chunk of that tag and track; empty (null data) when none.
std::span<const std::uint8_t> FindChunk(std::span<const std::uint8_t> data, ChunkTag tag,
                                        std::uint8_t track);
inline bool HasChunk(std::span<const std::uint8_t> data, ChunkTag tag, std::uint8_t track) {
  return FindChunk(data, tag, track).data() != nullptr;
}

}  // namespace hnm
