#pragma once
// Writes APC sound files for the tests: an IMA ADPCM encoder that tracks the codec's own decoder,
// and every header field open to change so that broken headers can be made too. No encoder is
// part of the game; this one exists to make fixtures.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ApcFile {
  std::string magic = "ZELK_APC";  // 8 bytes
  std::string version = "1.20";    // 4 bytes
  std::uint32_t rate = 22050;
  bool stereo = false;
  std::uint32_t extraFlags = 0;  // bits beside bit 0
  // Header overrides; by default the count of the samples and each channel's first sample.
  std::optional<std::uint32_t> samplesPerChannel;
  std::optional<std::int32_t> predictorLeft;
  std::optional<std::int32_t> predictorRight;
  // The codec's order puts a byte's high nibble first; the other order makes wrong files.
  bool lowNibbleFirst = false;
};

struct ApcEncoded {
  std::string file;                   // header and codes
  std::vector<std::int16_t> decoded;  // what the codec's decoder makes of it, interleaved
};

// Encodes samples (interleaved left, right for stereo).
ApcEncoded EncodeApc(const ApcFile& header, const std::vector<std::int16_t>& samples);
