#include "tools/wav_writer.h"

#include <cmath>
#include <numbers>

namespace {

void PutU32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}
void PutU16(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value));
  out.push_back(static_cast<char>(value >> 8));
}

void PutChunk(std::string& out, const std::string& id, const std::string& data,
              std::uint32_t size) {
  out += id;
  PutU32(out, size);
  out += data;
  if (data.size() & 1) out.push_back('\0');
}

}  // namespace

std::string WriteWav(const WavFile& header, const std::string& data) {
  std::string fmt;
  PutU16(fmt, 1);
  PutU16(fmt, header.channels);
  PutU32(fmt, header.rate);
  const std::uint16_t align = static_cast<std::uint16_t>(header.channels * header.bits / 8);
  PutU32(fmt, header.rate * align);
  PutU16(fmt, align);
  PutU16(fmt, header.bits);
  fmt.resize(header.fmtSize, '\0');
  std::string body = "WAVE";
  PutChunk(body, "fmt ", fmt, header.fmtSize);
  for (const WavChunk& chunk : header.before)
    PutChunk(body, chunk.id, chunk.data, chunk.data.size());
  PutChunk(body, "data", data, header.dataSize.value_or(static_cast<std::uint32_t>(data.size())));
  for (const WavChunk& chunk : header.after)
    PutChunk(body, chunk.id, chunk.data, chunk.data.size());
  std::string out = "RIFF";
  PutU32(out, static_cast<std::uint32_t>(body.size()));
  return out + body;
}

std::string PcmBytes(const std::vector<std::int16_t>& samples) {
  std::string out;
  out.reserve(samples.size() * 2);
  for (std::int16_t sample : samples) PutU16(out, static_cast<std::uint16_t>(sample));
  return out;
}

std::vector<std::int16_t> ToneSamples(std::uint32_t frames, std::uint16_t channels,
                                      std::uint32_t rate, double hertz, double amplitude) {
  std::vector<std::int16_t> out;
  out.reserve(static_cast<std::size_t>(frames) * channels);
  for (std::uint32_t i = 0; i < frames; ++i) {
    const double value = amplitude * std::sin(2.0 * std::numbers::pi * hertz * i / rate);
    for (std::uint16_t c = 0; c < channels; ++c) {
      out.push_back(static_cast<std::int16_t>(std::lround(value * 32767.0)));
    }
  }
  return out;
}
