#pragma once
// Writes HNM movies: fixtures for the tests and the benchmarks. The pieces are separate so that
// a test can build any record, sound or broken: the header, chunks in either padding style,
// frame records (with a chosen high byte in the size word), and the payloads of the picture
// chunks ("XV" from the MPEG-4 encoder, "JP" from the JPEG compressor) and of "AL" runs.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/picture/jpeg.h"
#include "platform/movie/mpeg4.h"

struct HnmHeaderFields {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint16_t frameCount = 0;
  std::uint16_t timing = 0;  // 200 / frames per second; 0 for the default 15
  std::uint8_t trackCount = 0;
  bool audio = false;
  bool jpegRgb = false;
  std::uint8_t filler = 0;  // every byte the player does not interpret
};

std::string BuildHnmHeader(const HnmHeaderFields& fields);

// kExactSize stores the size before padding and lets the reader pad; kAlignedSize stores the
// padded size and the number of padding bytes in byte 7.
enum class HnmPadding { kExactSize, kAlignedSize };
std::string BuildHnmChunk(std::string_view tag, std::uint8_t track, std::string_view payload,
                          HnmPadding padding = HnmPadding::kExactSize);

// The size word (low 24 bits the record's size, high byte as given) and the chunks.
std::string BuildHnmFrame(std::string_view chunks, std::uint8_t highByte = 0);

// Pairs of (run length - 1, level).
std::string BuildHnmAlphaRuns(const std::vector<std::pair<std::uint8_t, std::uint8_t>>& runs);

// "JP" payloads: rows of 24-bit pixels in the given order.
std::string BuildHnmJpegPayload(const std::uint8_t* pixels, std::uint32_t width,
                                std::uint32_t height, std::size_t pitch, platform::JpegColor color,
                                int quality = 90);

// "XV" payloads of one movie, frame after frame (the first carries the stream's headers).
class CHnmVideoEncoder {
 public:
  // Every keyInterval-th frame is an intra frame.
  bool Create(std::int32_t width, std::int32_t height, std::int32_t keyInterval = 12,
              std::int32_t quantiser = 3);
  // 32-bit pixels (blue, green, red, unused), `pitch` bytes a row. Empty on failure.
  std::string Encode(const std::uint8_t* pixels, std::size_t pitch);

 private:
  platform::Mpeg4Encoder m_Encoder;
};

// The "AA" (or "BB") payloads of a movie of `frames` frames cut from an APC file (header and
// codes): the sound runs 32 frames ahead, so frame 0 holds the header and blocks 0 to 31 and
// frame k block k + 31, each `blockBytes` bytes. Blocks past the file's codes are code 0.
std::vector<std::string> SplitHnmApcSound(const std::string& apcFile, int frames,
                                          std::size_t blockBytes);

// The "OG" payloads of a movie of `frames` frames cut from an Ogg Vorbis file at page bounds:
// frame 0 holds the headers and the pages the first 32 blocks start in; every later page goes
// to the frame one before the one that decodes its first sample. Frames without a page get an
// empty payload.
std::vector<std::string> SplitHnmOggSound(const std::string& oggFile, int frames,
                                          std::uint32_t samplesPerFrame);

// A whole movie: the header and the frame records as given.
std::string BuildHnmMovie(const HnmHeaderFields& fields, const std::vector<std::string>& frames);
