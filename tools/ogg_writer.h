#pragma once
// Encodes 16-bit PCM as Ogg Vorbis for the tests and the demo data (libvorbisenc, quality mode).
// The game only decodes; this exists to make fixtures.
#include <cstdint>
#include <string>
#include <vector>

// The whole .ogg file; empty when the encoder refuses the format.
std::string EncodeOgg(const std::vector<std::int16_t>& samples, std::uint16_t channels,
                      std::uint32_t rate, float quality = 0.3f);

// The same file with the granule position of its last page set to `granule` (its checksum made
// again), so that it announces another length than its packets hold. Empty for a file without
// pages.
std::string WithLastGranule(const std::string& ogg, std::uint64_t granule);

// A file of valid Vorbis headers for `channels` at `rate`, then `pages` pages of 255 packets of
// no bytes each, the last page's granule position `granule`: a length that nothing in the file
// decodes to, whatever the number of packets.
std::string EmptyPacketsOgg(std::uint16_t channels, std::uint32_t rate, std::uint32_t pages,
                            std::uint64_t granule);
