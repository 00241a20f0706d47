/*
 * Checks the HNM container readers against movies and chunks built by the test writers. A header's
 * timing word and fields must parse back to the frame rate, size, frame count, flags and track
 * count. ChunkWalker, FindChunk and HasChunk must agree on chunk boundaries under both padding
 * styles, match tracks exactly, and stop on sizes that cannot fit. A frame record's size must come
 * from the low bytes of its leading word. APC sound split across frames must decode back, block by
 * block, to the encoder's own output.
 */
#include "media/hnm/hnm_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "media/sound/adpcm.h"
#include "tools/apc_writer.h"
#include "tools/hnm_writer.h"

namespace {

// Views the string's bytes without copying, so the string must outlive the returned span.
std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Copies a payload back into a string so that expectations compare and print it as text.
std::string PayloadOf(std::span<const std::uint8_t> payload) {
  return std::string(reinterpret_cast<const char*>(payload.data()), payload.size());
}

// Apart from 0, which gives 15, each case fits 200 / timing: 8 gives 25 and 200 gives 1.
TEST(HnmFormat, TimingGivesFramesPerSecond) {
  const struct {
    std::uint16_t timing;
    float fps;
  } cases[] = {{8, 25.0f},
               {10, 20.0f},
               {0, 15.0f},
               {200, 1.0f},
               // Slower than a frame a second, down to a frame in 327.675 s.
               {201, 200.0f / 201},
               {6554, 200.0f / 6554},
               {0xFFFF, 200.0f / 0xFFFF}};
  for (const auto& c : cases) {
    HnmHeaderFields fields;
    fields.timing = c.timing;
    const std::string header = BuildHnmHeader(fields);
    // The fixed-extent span hands the parser exactly the first 64 bytes of the built header.
    const auto info = hnm::ParseHeader(std::span<const std::uint8_t, 64>(
        reinterpret_cast<const std::uint8_t*>(header.data()), 64));
    EXPECT_FLOAT_EQ(info.m_FramesPerSecond, c.fps) << c.timing;
  }
}

TEST(HnmFormat, HeaderFieldsAndTrackCount) {
  for (std::uint8_t tracks : {0, 1, 5}) {
    HnmHeaderFields fields{640, 480, 300, 8, tracks, true, true, 0xee};
    const std::string header = BuildHnmHeader(fields);
    const auto info = hnm::ParseHeader(std::span<const std::uint8_t, 64>(
        reinterpret_cast<const std::uint8_t*>(header.data()), 64));
    EXPECT_EQ(info.m_Width, 640);
    EXPECT_EQ(info.m_Height, 480);
    EXPECT_EQ(info.m_FrameCount, 300);
    EXPECT_TRUE(info.m_Audio);
    EXPECT_TRUE(info.m_JpegRgb);
    // A stored track count of 0 reads back as one track; nonzero counts pass through unchanged.
    EXPECT_EQ(info.m_TrackCount, tracks == 0 ? 1 : tracks);
  }
}

TEST(HnmFormat, ChunkPaddingInBothStyles) {
  // A size of 13 is padded by the reader; a stored 16 with byte 7 = 3 carries its own pad.
  const std::string exact = BuildHnmChunk("ZZ", 0, "12345", HnmPadding::kExactSize);
  const std::string aligned = BuildHnmChunk("YY", 0, "abcde", HnmPadding::kAlignedSize);
  // An 8-byte head plus 5 payload bytes is 13, which the reader pads out to 16.
  ASSERT_EQ(exact.size(), 16u);
  EXPECT_EQ(ReadLe32(Bytes(exact).data()), 13u);
  EXPECT_EQ(ReadLe32(Bytes(aligned).data()), 16u);
  // 16 stored, minus the 8-byte head, minus a pad of 3, leaves the 5 payload bytes.
  EXPECT_EQ(aligned[7], 3);
  // The trailing chunk with an empty payload must still be yielded rather than end the walk.
  const std::string data = exact + aligned + BuildHnmChunk("XX", 0, "");
  hnm::ChunkWalker walker(Bytes(data));
  hnm::Chunk chunk;
  std::vector<std::string> payloads;
  while (walker.Next(&chunk)) payloads.push_back(PayloadOf(chunk.m_Payload));
  EXPECT_EQ(payloads, (std::vector<std::string>{"12345", "abcde", ""}));
  EXPECT_EQ(PayloadOf(hnm::FindChunk(Bytes(data), {{'Y', 'Y'}}, 0)), "abcde");
  EXPECT_TRUE(hnm::HasChunk(Bytes(data), {{'X', 'X'}}, 0));
}

TEST(HnmFormat, TracksMatchExactly) {
  const std::string data = BuildHnmChunk("AA", 1, "one") + BuildHnmChunk("AA", 2, "two");
  // Both chunks are on tracks 1 and 2, so track 0 matches neither of them.
  EXPECT_FALSE(hnm::HasChunk(Bytes(data), hnm::kTagAa, 0));
  EXPECT_EQ(PayloadOf(hnm::FindChunk(Bytes(data), hnm::kTagAa, 1)), "one");
  EXPECT_EQ(PayloadOf(hnm::FindChunk(Bytes(data), hnm::kTagAa, 2)), "two");
  EXPECT_FALSE(hnm::HasChunk(Bytes(data), hnm::kTagBb, 1));
}

TEST(HnmFormat, WalkEndsOnBrokenSizes) {
  const std::string tail = BuildHnmChunk("XV", 0, "picture");
  struct Case {
    const char* name;
    std::string data;
  };
  std::string small = BuildHnmChunk("ZZ", 0, "");
  small[0] = 7;  // below the head's own 8 bytes
  std::string overrun = BuildHnmChunk("ZZ", 0, "1234");
  overrun[0] = 40;  // runs past the data
  std::string huge = BuildHnmChunk("ZZ", 0, "1234");
  huge[0] = huge[1] = huge[2] = huge[3] = static_cast<char>(0xff);
  // Each broken size must end the walk, so the valid XV chunk after it is never reached.
  for (const Case& c : {Case{"small", small}, Case{"overrun", overrun}, Case{"huge", huge}}) {
    const std::string data = c.data + tail;
    EXPECT_FALSE(hnm::HasChunk(Bytes(data), hnm::kTagXv, 0)) << c.name;
  }
  // A head cut short ends the walk as well.
  const std::string cut = tail + tail.substr(0, 6);
  hnm::ChunkWalker walker(Bytes(cut));
  hnm::Chunk chunk;
  EXPECT_TRUE(walker.Next(&chunk));
  EXPECT_FALSE(walker.Next(&chunk));
}

// A stored size that is a multiple of 4 with a pad larger than the room after the head: the
// chunk carries nothing, and the next one starts its padded size on, the frame's picture found.
TEST(HnmFormat, APadLargerThanItsRoomLeavesAnEmptyPayloadAndTheWalkGoesOn) {
  const std::string tail = BuildHnmChunk("XV", 0, "picture");
  for (const char pad : {1, 2, 3}) {
    SCOPED_TRACE(int(pad));
    std::string badPad = BuildHnmChunk("ZZ", 0, "", HnmPadding::kAlignedSize);
    // An empty aligned chunk stores just its 8-byte head, leaving no room for any pad.
    ASSERT_EQ(ReadLe32(Bytes(badPad).data()), 8u);
    badPad[7] = pad;
    const std::string data = badPad + tail;
    hnm::ChunkWalker walker(Bytes(data));
    hnm::Chunk chunk;
    ASSERT_TRUE(walker.Next(&chunk));
    EXPECT_EQ(chunk.m_Tag, (hnm::ChunkTag{{'Z', 'Z'}}));
    EXPECT_TRUE(chunk.m_Payload.empty());
    // The next chunk starts at the stored size of 8, whatever the pad byte says.
    ASSERT_TRUE(walker.Next(&chunk));
    EXPECT_EQ(PayloadOf(chunk.m_Payload), "picture");
    EXPECT_FALSE(walker.Next(&chunk));
    EXPECT_TRUE(hnm::HasChunk(Bytes(data), {{'Z', 'Z'}}, 0));
    EXPECT_EQ(PayloadOf(hnm::FindChunk(Bytes(data), hnm::kTagXv, 0)), "picture");
  }
}

TEST(HnmFormat, FrameWordHighByteIsIgnored) {
  const std::string frame = BuildHnmFrame(BuildHnmChunk("ZZ", 0, "1234"), 0xab);
  const std::uint32_t word = ReadLe32(Bytes(frame).data());
  EXPECT_EQ(word >> 24, 0xabu);
  // The high byte 0xab is dropped: 12 bytes of chunk plus the 4-byte frame word give 16.
  EXPECT_EQ(hnm::FrameRecordSize(word), 16u);
  EXPECT_EQ(frame.size(), 16u);
}

}  // namespace

namespace {

TEST(HnmFormat, ApcSoundRunsThirtyTwoFramesAhead) {
  // 22050 Hz mono at 15 frames a second: 1470 samples, 735 ADPCM bytes a frame.
  constexpr int kFrames = 3;
  constexpr std::size_t kBlock = 735;
  constexpr std::uint32_t kSamplesPerBlock = 1470;
  // Frame 0 carries 32 blocks and each later frame carries one, so 3 frames hold 32 + 2 = 34
  // blocks.
  std::vector<std::int16_t> samples((kFrames + 31) * kSamplesPerBlock);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<std::int16_t>(8000.0 * std::sin(double(i) * 0.05));
  }
  const ApcEncoded apc = EncodeApc(ApcFile{}, samples);
  const std::vector<std::string> payloads = SplitHnmApcSound(apc.file, kFrames, kBlock);
  ASSERT_EQ(payloads.size(), 3u);
  std::vector<std::string> frames;
  for (const std::string& payload : payloads) {
    frames.push_back(BuildHnmChunk("JP", 0, "picture") + BuildHnmChunk("AA", 0, payload));
  }
  // Frame 0 holds the header and 32 blocks whatever the movie's length.
  const auto first = hnm::FindChunk(Bytes(frames[0]), hnm::kTagAa, 0);
  // A 32-byte header plus 32 × 735 bytes gives 23552 bytes.
  EXPECT_EQ(first.size(), 32 + 32 * kBlock);
  // Dividing the bytes after the header by 32 recovers the per-block size.
  EXPECT_EQ((first.size() - 32) / 32, kBlock);

  ASSERT_EQ(Adpcm_Init(kAdpcmLibraryVersion), kAdpcmOk);
  StreamDatas stream;
  // The stream is set up from the 32-byte header at the start of the first payload.
  ASSERT_EQ(Adpcm_InitStream(first.data(), &stream), kAdpcmOk);
  std::vector<std::int16_t> decoded(samples.size());
  std::int16_t* out = decoded.data();
  // The decoder state runs on from block to block and from chunk to chunk.
  for (int block = 0; block < kFrames + 31; ++block) {
    // Block b below 32 sits at offset 32 + b × 735 in frame 0; block 32 is frame 1's whole payload
    // and block 33 is frame 2's.
    const auto payload = block < 32 ? first.subspan(32 + block * kBlock, kBlock)
                                    : hnm::FindChunk(Bytes(frames[block - 31]), hnm::kTagAa, 0);
    ASSERT_EQ(payload.size(), kBlock) << block;
    stream.next = payload.data();
    stream.end = payload.data() + payload.size();
    // Only the read window and toggle are set per block; the other stream fields carry over.
    stream.toggle = 0;
    std::uint32_t missing = 0;
    ASSERT_EQ(Adpcm_DecodeStream(&out, &stream, kSamplesPerBlock, &missing), kAdpcmOk);
    // A zero count means the 735-byte block yielded all 1470 samples.
    ASSERT_EQ(missing, 0u);
  }
  // The comparison is against the encoder's own decoded samples, so the match must be exact.
  EXPECT_EQ(decoded, apc.decoded);
}

}  // namespace
