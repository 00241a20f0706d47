/*
 * Builds and reads RIFF WAVE bytes. WriteWav assembles a PCM "fmt " chunk, any extra chunks around
 * a "data" chunk whose declared size may differ from its bytes, and the RIFF header around them.
 * ReadWav walks the chunks of a file and returns the format and first data chunk; PcmBytes and
 * ToneSamples make 16-bit sample bytes for WriteWav.
 */
#include "tools/wav_writer.h"

#include <cmath>
#include <numbers>

#include "platform/system/byte_order.h"

namespace {

// The size is passed apart from the data so a header can state another size; the pad byte follows
// the real data length, not the stated one.
void PutChunk(std::string& out, const std::string& id, const std::string& data,
              std::uint32_t size) {
  out += id;
  AppendLe32(out, size);
  out += data;
  if (data.size() & 1) out.push_back('\0');
}

}  // namespace

std::string WriteWav(const WavFile& header, const std::string& data) {
  std::string fmt;
  AppendLe16(fmt, 1);
  AppendLe16(fmt, header.channels);
  AppendLe32(fmt, header.rate);
  // Two channels of 16 bits give a block of 4 bytes and, at 22050 Hz, 88200 bytes a second.
  const std::uint16_t align = static_cast<std::uint16_t>(header.channels * header.bits / 8);
  AppendLe32(fmt, header.rate * align);
  AppendLe16(fmt, align);
  AppendLe16(fmt, header.bits);
  // A fmtSize above 16 pads the chunk with zeros.
  fmt.resize(header.fmtSize, '\0');
  std::string body = "WAVE";
  PutChunk(body, "fmt ", fmt, header.fmtSize);
  for (const WavChunk& chunk : header.before)
    PutChunk(body, chunk.id, chunk.data, chunk.data.size());
  PutChunk(body, "data", data, header.dataSize.value_or(static_cast<std::uint32_t>(data.size())));
  for (const WavChunk& chunk : header.after)
    PutChunk(body, chunk.id, chunk.data, chunk.data.size());
  std::string out = "RIFF";
  // The RIFF size counts everything from "WAVE" on.
  AppendLe32(out, static_cast<std::uint32_t>(body.size()));
  return out + body;
}

bool ReadWav(const std::string& file, WavFile* header, std::string* data, std::string* error) {
  auto u32 = [&file](std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(file[at + i]);
    return value;
  };
  auto u16 = [&file](std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(file[at]) |
                                      static_cast<unsigned char>(file[at + 1]) << 8);
  };
  // The size in the RIFF header is not used; the walk runs to the file's real end.
  if (file.size() < 12 || file.compare(0, 4, "RIFF") != 0 || file.compare(8, 4, "WAVE") != 0) {
    *error = "not a RIFF WAVE file";
    return false;
  }
  bool haveFormat = false;
  for (std::size_t at = 12; at + 8 <= file.size();) {
    const std::string id = file.substr(at, 4);
    const std::uint32_t size = u32(at + 4);
    const std::size_t body = at + 8;
    // A chunk claiming more bytes than remain ends the walk, which then reports a missing chunk.
    if (size > file.size() - body) break;
    // A "fmt " chunk shorter than 16 bytes is skipped like an unknown one, and a "data" chunk
    // before any format is skipped too.
    if (id == "fmt " && size >= 16) {
      if (u16(body) != 1) {
        *error = "not PCM";
        return false;
      }
      header->channels = u16(body + 2);
      header->rate = u32(body + 4);
      header->bits = u16(body + 14);
      header->fmtSize = size;
      haveFormat = true;
    } else if (id == "data" && haveFormat) {
      *data = file.substr(body, size);
      return true;
    }
    // Odd-sized chunks are followed by a pad byte, so the next chunk starts one byte later.
    at = body + size + (size & 1);
  }
  *error = haveFormat ? "no data chunk" : "no fmt chunk";
  return false;
}

std::string PcmBytes(const std::vector<std::int16_t>& samples) {
  std::string out;
  out.reserve(samples.size() * 2);
  for (std::int16_t sample : samples) AppendLe16(out, static_cast<std::uint16_t>(sample));
  return out;
}

std::vector<std::int16_t> ToneSamples(std::uint32_t frames, std::uint16_t channels,
                                      std::uint32_t rate, double hertz, double amplitude) {
  std::vector<std::int16_t> out;
  out.reserve(static_cast<std::size_t>(frames) * channels);
  for (std::uint32_t i = 0; i < frames; ++i) {
    // The phase comes from the frame index; amplitude 1 peaks at plus or minus 32767 after
    // rounding.
    const double value = amplitude * std::sin(2.0 * std::numbers::pi * hertz * i / rate);
    for (std::uint16_t c = 0; c < channels; ++c) {
      out.push_back(static_cast<std::int16_t>(std::lround(value * 32767.0)));
    }
  }
  return out;
}
