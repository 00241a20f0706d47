#include "tools/ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdlib>

namespace {

void Append(std::string& out, const ogg_page& page) {
  out.append(reinterpret_cast<const char*>(page.header), page.header_len);
  out.append(reinterpret_cast<const char*>(page.body), page.body_len);
}

// Takes every packet the encoder has ready into pages.
void Drain(vorbis_dsp_state& dsp, vorbis_block& block, ogg_stream_state& stream, std::string& out) {
  ogg_packet packet;
  ogg_page page;
  while (vorbis_analysis_blockout(&dsp, &block) == 1) {
    vorbis_analysis(&block, nullptr);
    vorbis_bitrate_addblock(&block);
    while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
      ogg_stream_packetin(&stream, &packet);
      while (ogg_stream_pageout(&stream, &page)) Append(out, page);
    }
  }
}

}  // namespace

std::string EncodeOgg(const std::vector<std::int16_t>& samples, std::uint16_t channels,
                      std::uint32_t rate, float quality) {
  vorbis_info info;
  vorbis_info_init(&info);
  if (channels == 0 || vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
    vorbis_info_clear(&info);
    return {};
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);

  std::string out;
  ogg_packet header, commentPacket, codebooks;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentPacket);
  ogg_stream_packetin(&stream, &codebooks);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page)) Append(out, page);

  const std::size_t frames = samples.size() / channels;
  constexpr std::size_t kChunk = 1024;
  for (std::size_t start = 0; start < frames; start += kChunk) {
    const std::size_t count = std::min(kChunk, frames - start);
    float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
    for (std::size_t i = 0; i < count; ++i) {
      for (std::uint16_t c = 0; c < channels; ++c) {
        buffer[c][i] = samples[(start + i) * channels + c] / 32768.0f;
      }
    }
    vorbis_analysis_wrote(&dsp, static_cast<int>(count));
    Drain(dsp, block, stream, out);
  }
  vorbis_analysis_wrote(&dsp, 0);
  Drain(dsp, block, stream, out);
  while (ogg_stream_flush(&stream, &page)) Append(out, page);

  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

std::string WithLastGranule(const std::string& ogg, std::uint64_t granule) {
  // Page by page from the start: the bytes "OggS" may also stand inside a packet.
  std::string out = ogg;
  auto* bytes = reinterpret_cast<unsigned char*>(out.data());
  std::size_t at = 0;
  std::size_t last = std::string::npos;
  std::size_t lastBody = 0;
  while (out.size() - at >= 27 && out.compare(at, 4, "OggS") == 0) {
    const std::size_t segments = bytes[at + 26];
    if (out.size() - at < 27 + segments) break;
    std::size_t body = 0;
    for (std::size_t i = 0; i < segments; ++i) body += bytes[at + 27 + i];
    if (out.size() - at < 27 + segments + body) break;
    last = at;
    lastBody = body;
    at += 27 + segments + body;
  }
  if (last == std::string::npos) return {};
  unsigned char* header = bytes + last;
  for (int i = 0; i < 8; ++i) header[6 + i] = static_cast<unsigned char>(granule >> (8 * i));
  ogg_page page;
  page.header = header;
  page.header_len = static_cast<long>(27 + header[26]);
  page.body = header + page.header_len;
  page.body_len = static_cast<long>(lastBody);
  ogg_page_checksum_set(&page);
  return out;
}
