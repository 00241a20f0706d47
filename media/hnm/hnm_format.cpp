/*
 * Decodes the movie header and walks the tagged chunks of one frame's data. ParseHeader reads
 * fixed offsets as single bytes or little-endian 16-bit words. ChunkWalker::Next reads each 8-byte
 * chunk head, gets the step and the pad from PaddingOf, and yields the payload as a span into the
 * caller's bytes; FindChunk runs that walk until a tag and track match.
 */
#include "media/hnm/hnm_format.h"

#include "platform/files/count_rule.h"

namespace hnm {

float FramesPerSecondOf(std::uint16_t timing) {
  if (timing == 0) return kDefaultFramesPerSecond;
  // Timing 8 gives 25 frames a second and timing 200 gives 1.
  return 200.0f / static_cast<float>(timing);
}

HnmHeaderInfo ParseHeader(std::span<const std::uint8_t, kHeaderSize> header) {
  HnmHeaderInfo info;
  info.m_JpegRgb = header[HeaderOffset::kJpegOrder] != 0;
  info.m_TrackCount =
      header[HeaderOffset::kTrackCount] == 0 ? 1 : header[HeaderOffset::kTrackCount];
  info.m_Audio = header[HeaderOffset::kAudio] != 0;
  info.m_Width = ReadLe16(&header[HeaderOffset::kWidth]);
  info.m_Height = ReadLe16(&header[HeaderOffset::kHeight]);
  info.m_FrameCount = ReadLe16(&header[HeaderOffset::kFrameCount]);
  info.m_FramesPerSecond = FramesPerSecondOf(ReadLe16(&header[HeaderOffset::kTiming]));
  return info;
}

ChunkSpan PaddingOf(std::uint32_t size, std::uint8_t padByte) {
  // Size 13 rounds to 16 with pad 3; a size already a multiple of 4 takes its pad from the low two
  // bits of byte 7 instead, so size 12 with byte 7 of 6 gives pad 2.
  const std::uint32_t padded = (size + 3u) & ~3u;
  if (padded != size) return {padded, padded - size};
  return {padded, padByte & 3u};
}

bool ChunkWalker::Next(Chunk* chunk) {
  const std::size_t left = m_Data.size() - m_Offset;
  if (left < kChunkHeadSize) return false;
  const std::uint8_t* head = m_Data.data() + m_Offset;
  const std::uint32_t size = ReadLe32(head);
  // A size near 4 GiB would wrap when rounded up.
  if (size < kChunkHeadSize || !CountFits(size, 1, left)) {
    // Moving to the end makes every later call fail as well, since fewer than 8 bytes are then
    // left.
    m_Offset = m_Data.size();
    return false;
  }
  const ChunkSpan span = PaddingOf(size, head[7]);
  // The size can fit while its rounding does not, as with size 13 and 14 bytes left.
  if (!CountFits(span.m_PaddedSize, 1, left)) {
    m_Offset = m_Data.size();
    return false;
  }
  // A stored pad larger than the room after the head leaves the chunk nothing; the walk still
  // steps on by the padded size.
  const std::uint32_t room = span.m_PaddedSize - kChunkHeadSize;
  chunk->m_Tag = ChunkTag{{static_cast<char>(head[4]), static_cast<char>(head[5])}};
  chunk->m_Track = head[6];
  chunk->m_Payload =
      m_Data.subspan(m_Offset + kChunkHeadSize, room > span.m_Pad ? room - span.m_Pad : 0);
  m_Offset += span.m_PaddedSize;
  return true;
}

std::span<const std::uint8_t> FindChunk(std::span<const std::uint8_t> data, ChunkTag tag,
                                        std::uint8_t track) {
  ChunkWalker walker(data);
  Chunk chunk;
  while (walker.Next(&chunk)) {
    if (chunk.m_Tag == tag && chunk.m_Track == track) {
      // An empty payload is still a chunk that was found.
      return chunk.m_Payload.empty() ? std::span<const std::uint8_t>(data.data(), 0)
                                     : chunk.m_Payload;
    }
  }
  // A default span has null data, which HasChunk reads as not found.
  return {};
}

}  // namespace hnm
