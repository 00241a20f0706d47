#pragma once
// Encodes 16-bit PCM as Ogg Vorbis for the tests and the demo data (libvorbisenc, quality mode).
// The game only decodes; this exists to make fixtures.
#include <cstdint>
#include <string>
#include <vector>

// The whole .ogg file; empty when the encoder refuses the format.
std::string EncodeOgg(const std::vector<std::int16_t>& samples, std::uint16_t channels,
                      std::uint32_t rate, float quality = 0.3f);
