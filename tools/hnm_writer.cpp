/*
 * Builds the byte pieces of an HNM movie: a 64-byte header, tagged chunks, frame records that wrap
 * chunks, and the payloads that go into those chunks. It also has two splitters that cut a whole
 * sound file into one payload per frame. BuildHnmMovie only joins a header with frame records
 * already built, so a caller builds chunks, wraps them with BuildHnmFrame, then assembles the
 * movie. Multibyte fields are written little-endian.
 */
#include "tools/hnm_writer.h"

#include <algorithm>

#include "platform/system/byte_order.h"

namespace {

// Overwrites two bytes already present at `at`; the string must be at least at + 2 long, which the
// 64-byte header satisfies for every offset used.
void PutU16(std::string& out, std::size_t at, std::uint16_t value) {
  WriteLe16(reinterpret_cast<std::uint8_t*>(&out[at]), value);
}

std::string U32(std::uint32_t value) {
  std::string out;
  AppendLe32(out, value);
  return out;
}

}  // namespace

std::string BuildHnmHeader(const HnmHeaderFields& fields) {
  // Every byte not set below keeps the filler value.
  std::string header(64, static_cast<char>(fields.filler));
  header[4] = fields.jpegRgb ? 1 : 0;
  header[5] = static_cast<char>(fields.trackCount);
  header[6] = fields.audio ? 1 : 0;
  PutU16(header, 8, fields.width);
  PutU16(header, 10, fields.height);
  PutU16(header, 16, fields.frameCount);
  PutU16(header, 24, fields.timing);
  return header;
}

std::string BuildHnmChunk(std::string_view tag, std::uint8_t track, std::string_view payload,
                          HnmPadding padding) {
  const auto size = static_cast<std::uint32_t>(8 + payload.size());
  // Rounds the chunk size up to a multiple of 4: a 5-byte payload gives size 13, padded 16 and pad
  // 3.
  const std::uint32_t padded = (size + 3u) & ~3u;
  const std::uint32_t pad = padded - size;
  std::string chunk = U32(padding == HnmPadding::kExactSize ? size : padded);
  // The tag is cut to two bytes and space-filled to byte 6, so an empty or one-letter tag still
  // leaves the track at byte 6.
  chunk += tag.substr(0, 2);
  chunk.resize(6, ' ');
  chunk += static_cast<char>(track);
  // Byte 7 holds the pad count only in the aligned style, but the padding bytes themselves are
  // appended in both styles.
  chunk += static_cast<char>(padding == HnmPadding::kExactSize ? 0 : pad);
  chunk += payload;
  chunk.append(pad, '\0');
  return chunk;
}

std::string BuildHnmFrame(std::string_view chunks, std::uint8_t highByte) {
  const auto size = static_cast<std::uint32_t>(4 + chunks.size());
  // The size counts its own 4 bytes. Only its low 24 bits are kept, so for a record of 0x1000000
  // bytes or more the top bits are replaced by the high byte.
  return U32((size & 0xffffffu) | std::uint32_t{highByte} << 24) + std::string(chunks);
}

std::string BuildHnmAlphaRuns(const std::vector<std::pair<std::uint8_t, std::uint8_t>>& runs) {
  std::string out;
  for (const auto& [length, level] : runs) {
    out += static_cast<char>(length);
    out += static_cast<char>(level);
  }
  return out;
}

std::string BuildHnmJpegPayload(const std::uint8_t* pixels, std::uint32_t width,
                                std::uint32_t height, std::size_t pitch, platform::JpegColor color,
                                int quality) {
  return platform::JpegCompress(pixels, width, height, pitch, color, quality);
}

bool CHnmVideoEncoder::Create(std::int32_t width, std::int32_t height, std::int32_t keyInterval,
                              std::int32_t quantiser) {
  return m_Encoder.Create(width, height, keyInterval, quantiser);
}

std::string CHnmVideoEncoder::Encode(const std::uint8_t* pixels, std::size_t pitch) {
  return m_Encoder.Encode(pixels, pitch);
}

std::string BuildHnmMovie(const HnmHeaderFields& fields, const std::vector<std::string>& frames) {
  std::string movie = BuildHnmHeader(fields);
  for (const std::string& frame : frames) movie += frame;
  return movie;
}

std::vector<std::string> SplitHnmOggSound(const std::string& oggFile, int frames,
                                          std::uint32_t samplesPerFrame) {
  constexpr std::size_t kPageHead = 27;
  constexpr std::int64_t kAhead = 32;
  // Always one payload per frame, even when no page is usable; a negative frame count gives an
  // empty vector.
  std::vector<std::string> payloads(std::size_t(std::max(frames, 0)));
  if (frames <= 0 || samplesPerFrame == 0) return payloads;
  std::size_t at = 0;
  int frame = 0;
  std::int64_t previous = 0;  // the granule at the end of the last page that had one
  // Reading stops at the first spot that is not a whole page, and the bytes from there on are left
  // out.
  while (at + kPageHead <= oggFile.size() && oggFile.compare(at, 4, "OggS") == 0) {
    const auto* page = reinterpret_cast<const std::uint8_t*>(oggFile.data() + at);
    const std::size_t segments = page[26];
    if (at + kPageHead + segments > oggFile.size()) break;
    std::size_t body = 0;
    for (std::size_t i = 0; i < segments; ++i) body += page[kPageHead + i];
    const std::size_t size = kPageHead + segments + body;
    if (at + size > oggFile.size()) break;
    std::int64_t granule = 0;
    // The granule position is the 8 bytes from offset 6, assembled little-endian.
    for (int i = 7; i >= 0; --i) granule = granule << 8 | page[6 + i];
    // A page must be there when its first sample is decoded, a frame early for the lapping:
    // block b (b >= 32) is decoded at frame b - 31, and the page starts after the previous
    // page's granule. Headers and pages without a finished packet (granule -1) keep the frame.
    frame = std::max<int>(frame, int(std::clamp<std::int64_t>(
                                     previous / samplesPerFrame - kAhead - 1, 0, frames - 1)));
    // previous is updated only after the frame is chosen, so each page is placed by the granule of
    // the page before it. With 100 samples a frame and a previous granule of 5000, the frame is 50
    // - 32 - 1 = 17; a granule below 3300 keeps frame 0.
    if (granule > 0) previous = granule;
    // frame only grows through the max above, so payloads take pages in file order.
    payloads[std::size_t(frame)] += oggFile.substr(at, size);
    at += size;
  }
  return payloads;
}

std::vector<std::string> SplitHnmApcSound(const std::string& apcFile, int frames,
                                          std::size_t blockBytes) {
  constexpr std::size_t kHeader = 32;
  constexpr int kAhead = 32;
  std::string codes = apcFile.size() > kHeader ? apcFile.substr(kHeader) : std::string();
  // Code 0 shrinks the step to nothing: the padding settles on the last sample.
  codes.resize(std::size_t(frames + kAhead - 1) * blockBytes, '\0');
  std::vector<std::string> payloads;
  for (int frame = 0; frame < frames; ++frame) {
    if (frame == 0) {
      // Frame 0 takes the header and blocks 0 to 31, and each later frame k takes block k + 31, so
      // frame 1 gets block 32.
      payloads.push_back(apcFile.substr(0, kHeader) + codes.substr(0, kAhead * blockBytes));
    } else {
      payloads.push_back(codes.substr(std::size_t(frame + kAhead - 1) * blockBytes, blockBytes));
    }
  }
  return payloads;
}
