#pragma once
// Writes RIFF WAVE files for the tests and the demo data: 8- or 16-bit PCM, mono or stereo, and
// the shapes a reader must cope with (a longer "fmt " chunk, chunks before and after the data,
// an empty data chunk, a header that lies about the data's size), and reads plain ones back
// for the tools that convert them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct WavChunk {
  std::string id;  // 4 characters
  std::string data;
};

struct WavFile {
  std::uint32_t rate = 22050;
  std::uint16_t channels = 1;
  std::uint16_t bits = 16;
  std::uint32_t fmtSize = 16;               // 16 to 40 and beyond; the bytes past 16 are zeros
  std::vector<WavChunk> before{};           // between "fmt " and "data"
  std::vector<WavChunk> after{};            // after "data"
  std::optional<std::uint32_t> dataSize{};  // the size written in the "data" header
};

// The file around the sample bytes (interleaved, as the format says).
std::string WriteWav(const WavFile& header, const std::string& data);
// 16-bit samples as little-endian bytes.
std::string PcmBytes(const std::vector<std::int16_t>& samples);
// Reads the format and sample bytes of a PCM WAV file (chunks in any order, padding honoured);
// false with a reason for anything else.
bool ReadWav(const std::string& file, WavFile* header, std::string* data, std::string* error);
// A sine tone of `frames` frames (the same on every channel), 16 bits.
std::vector<std::int16_t> ToneSamples(std::uint32_t frames, std::uint16_t channels,
                                      std::uint32_t rate, double hertz, double amplitude);
