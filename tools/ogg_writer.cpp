/*
 * Produces Ogg Vorbis byte streams with libvorbisenc and libogg. HeaderedStream sets up the
 * encoder and writes the three Vorbis header packets to pages first. EncodeOgg then feeds it float
 * samples in chunks, and Drain moves each finished packet into pages, while EmptyPacketsOgg feeds
 * it zero-length packets instead. WithLastGranule edits a finished stream in place, rewriting its
 * last page's granule position and checksum.
 */
#include "tools/ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdlib>

namespace {

void Append(std::string& out, const ogg_page& page) {
  // A page is written as its header bytes followed directly by its body bytes.
  out.append(reinterpret_cast<const char*>(page.header), page.header_len);
  out.append(reinterpret_cast<const char*>(page.body), page.body_len);
}

// Takes every packet the encoder has ready into pages.
void Drain(vorbis_dsp_state& dsp, vorbis_block& block, ogg_stream_state& stream, std::string& out) {
  ogg_packet packet;
  ogg_page page;
  // Each ready block is analysed and handed to bitrate management, and every packet it releases
  // goes into the stream; pageout holds back a page until it is full enough, so the rest waits for
  // a later Drain or a Flush.
  while (vorbis_analysis_blockout(&dsp, &block) == 1) {
    vorbis_analysis(&block, nullptr);
    vorbis_bitrate_addblock(&block);
    while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
      ogg_stream_packetin(&stream, &packet);
      while (ogg_stream_pageout(&stream, &page)) Append(out, page);
    }
  }
}

// A Vorbis stream of `channels` at `rate` whose three header packets are already in `out`.
class HeaderedStream {
 public:
  HeaderedStream(std::uint16_t channels, std::uint32_t rate, float quality, std::string& out) {
    // m_Info is set up whatever happens and always cleared by the destructor; the other states
    // exist only once m_Ok is set and are cleared only then.
    vorbis_info_init(&m_Info);
    if (channels == 0 || vorbis_encode_init_vbr(&m_Info, channels, rate, quality) != 0) return;
    m_Ok = true;
    vorbis_comment_init(&m_Comment);
    vorbis_analysis_init(&m_Dsp, &m_Info);
    // Every stream written here has the serial number 1.
    ogg_stream_init(&m_Stream, 1);
    ogg_packet header, commentPacket, codebooks;
    vorbis_analysis_headerout(&m_Dsp, &m_Comment, &header, &commentPacket, &codebooks);
    ogg_stream_packetin(&m_Stream, &header);
    ogg_stream_packetin(&m_Stream, &commentPacket);
    ogg_stream_packetin(&m_Stream, &codebooks);
    // Flushing puts the headers on pages before any audio packet goes in, so audio starts on a
    // page of its own.
    Flush(out);
  }
  ~HeaderedStream() {
    if (m_Ok) {
      ogg_stream_clear(&m_Stream);
      vorbis_dsp_clear(&m_Dsp);
      vorbis_comment_clear(&m_Comment);
    }
    vorbis_info_clear(&m_Info);
  }
  HeaderedStream(const HeaderedStream&) = delete;
  HeaderedStream& operator=(const HeaderedStream&) = delete;

  // False when the encoder refuses the format.
  bool Ok() const { return m_Ok; }
  vorbis_dsp_state& Dsp() { return m_Dsp; }
  ogg_stream_state& Stream() { return m_Stream; }
  // Every packet taken in so far goes out in pages.
  void Flush(std::string& out) {
    ogg_page page;
    while (ogg_stream_flush(&m_Stream, &page)) Append(out, page);
  }

 private:
  vorbis_info m_Info;
  vorbis_comment m_Comment;
  vorbis_dsp_state m_Dsp;
  ogg_stream_state m_Stream;
  bool m_Ok = false;
};

}  // namespace

std::string EncodeOgg(const std::vector<std::int16_t>& samples, std::uint16_t channels,
                      std::uint32_t rate, float quality) {
  std::string out;
  HeaderedStream encoder(channels, rate, quality, out);
  if (!encoder.Ok()) return {};
  vorbis_dsp_state& dsp = encoder.Dsp();
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  // Samples per channel; a trailing incomplete group is dropped, so 5 samples in stereo give 2.
  const std::size_t frames = samples.size() / channels;
  constexpr std::size_t kChunk = 1024;
  for (std::size_t start = 0; start < frames; start += kChunk) {
    const std::size_t count = std::min(kChunk, frames - start);
    float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
    for (std::size_t i = 0; i < count; ++i) {
      for (std::uint16_t c = 0; c < channels; ++c) {
        // Scales the 16-bit range to -1 up to just under 1: -32768 maps to -1.
        buffer[c][i] = samples[(start + i) * channels + c] / 32768.0f;
      }
    }
    vorbis_analysis_wrote(&dsp, static_cast<int>(count));
    Drain(dsp, block, encoder.Stream(), out);
  }
  // Writing zero samples marks the end of the stream, so the last Drain gives the remaining
  // packets, end mark included.
  vorbis_analysis_wrote(&dsp, 0);
  Drain(dsp, block, encoder.Stream(), out);
  // Pushes out the final page, however little it holds.
  encoder.Flush(out);
  vorbis_block_clear(&block);
  return out;
}

std::string WithLastGranule(const std::string& ogg, std::uint64_t granule) {
  // Page by page from the start: the bytes "OggS" may also stand inside a packet.
  std::string out = ogg;
  auto* bytes = reinterpret_cast<unsigned char*>(out.data());
  std::size_t at = 0;
  std::size_t last = std::string::npos;
  std::size_t lastBody = 0;
  // Each page header is 27 bytes, its byte 26 the segment count, followed by that many lacing
  // values whose sum is the body length; the walk stops at bytes not starting with "OggS" or at a
  // page cut short.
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
  // The granule position fills header bytes 6 to 13, least significant byte first.
  for (int i = 0; i < 8; ++i) header[6 + i] = static_cast<unsigned char>(granule >> (8 * i));
  ogg_page page;
  page.header = header;
  page.header_len = static_cast<long>(27 + header[26]);
  page.body = header + page.header_len;
  page.body_len = static_cast<long>(lastBody);
  // Recomputes the CRC over header and body so the edited page still checks.
  ogg_page_checksum_set(&page);
  return out;
}

std::string EmptyPacketsOgg(std::uint16_t channels, std::uint32_t rate, std::uint32_t pages,
                            std::uint64_t granule) {
  std::string out;
  HeaderedStream encoder(channels, rate, 0.3f, out);
  if (!encoder.Ok()) return {};
  unsigned char none = 0;
  // Packet numbers go on after the three header packets, numbered 0 to 2.
  ogg_int64_t number = 3;
  // With pages 0 only the header pages are written, and no packet carries the end mark.
  for (std::uint32_t p = 0; p < pages; ++p) {
    // 255 packets fill one page's lacing table, each empty packet taking one zero lacing value;
    // the flush below then closes the page.
    for (int k = 0; k < 255; ++k) {
      const bool last = p + 1 == pages && k == 254;
      ogg_packet empty{};
      empty.packet = &none;
      empty.bytes = 0;
      empty.e_o_s = last ? 1 : 0;
      // Only the final packet carries the end mark and the given granule; the others keep 0.
      empty.granulepos = last ? static_cast<ogg_int64_t>(granule) : 0;
      empty.packetno = number++;
      ogg_stream_packetin(&encoder.Stream(), &empty);
    }
    encoder.Flush(out);
  }
  return out;
}
