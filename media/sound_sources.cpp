#include "media/sound_sources.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/engine_interface.h"
#include "core/file_manager.h"
#include "core/file_reads.h"
#include "platform/audio/sound_mixer.h"
#include "platform/files/count_rule.h"
#include "platform/system/byte_order.h"

struct OggVorbisFile {
  OggVorbis_File file;
};

OggSource::OggSource() : decoder(std::make_unique<OggVorbisFile>()) {}
OggSource::~OggSource() = default;

bool PlayableSoundFormat(std::uint32_t rate, std::uint32_t bits, std::uint32_t channels) {
  const platform::PcmFormat format{static_cast<std::uint16_t>(channels),
                                   static_cast<std::uint16_t>(bits), rate};
  return channels <= 2 && bits <= 16 && format.Mixable();
}

CFileManager& SoundSourceFiles(SoundSourceFile& source) {
  if (source.files == nullptr) source.files = &InstalledEngine()->Files();
  return *source.files;
}

namespace {

// The contract's origins (1 start, 2 current, 4 end) as the file manager's (0, 1, 2).
int FileOrigin(std::int32_t origin) {
  switch (origin) {
    case 1:
      return 0;
    case 2:
      return 1;
    case 4:
      return 2;
    default:
      return -1;
  }
}

// Seeks the source's file and answers the new position, -1 on failure. From the end, the offset
// is added to the size for loose files and archive entries alike.
std::int32_t SeekFile(SoundSourceFile& source, std::int64_t offset, int fileOrigin) {
  CFileManager& files = SoundSourceFiles(source);
  if (fileOrigin == 2) {
    offset += files.GetSize(source.handle);
    fileOrigin = 0;
  }
  if (offset < std::numeric_limits<std::int32_t>::min() ||
      offset > std::numeric_limits<std::int32_t>::max()) {
    return -1;
  }
  if (!files.Seek(source.handle, static_cast<std::int32_t>(offset), fileOrigin)) return -1;
  return files.Tell(source.handle);
}

bool Refuse(SoundSourceFile& source, std::string why) {
  source.refusal = std::move(why);
  return false;
}

bool RefuseApc(SoundSourceFile& source, int code) {
  char text[128] = {};
  Adpcm_GetErrorString(code, text, sizeof text);
  return Refuse(source, text);
}

bool OpenFile(SoundSourceFile& source, const char* name) {
  source.handle = 0;
  source.refusal.clear();
  if (name == nullptr) return false;
  std::uint32_t handle = 0;
  if (!SoundSourceFiles(source).Open(handle, name, "rb")) {
    SoundSourceFiles(source).Close(handle);
    return Refuse(source, "fichier introuvable");
  }
  source.handle = handle;
  return true;
}

void CloseFile(SoundSourceFile& source) {
  if (source.handle != 0) SoundSourceFiles(source).Close(source.handle);
  source.handle = 0;
}

bool ReadExactly(SoundSourceFile& source, void* buffer, std::uint32_t count) {
  return SoundSourceFiles(source).Read(source.handle, buffer, count) == count;
}

// The seek of the WAV and APC sources: the file itself, by the contract's origins.
template <class Source>
std::int32_t SeekSource(std::int32_t offset, std::int32_t origin, void* user) {
  auto* source = static_cast<Source*>(user);
  const int fileOrigin = FileOrigin(origin);
  if (source == nullptr || fileOrigin < 0) return -1;
  return SeekFile(*source, offset, fileOrigin);
}

// --- WAV -------------------------------------------------------------------------------------

// Walks the chunks from the current position up to `end` until one with `id`; leaves the file
// at its first byte and answers its size.
bool FindChunk(WavSource& source, const char* id, std::uint32_t end, std::uint32_t* size) {
  CFileManager& files = SoundSourceFiles(source);
  for (;;) {
    const std::int32_t position = files.Tell(source.handle);
    if (position < 0 || static_cast<std::uint32_t>(position) + 8 > end) return false;
    std::uint8_t head[8];
    if (!ReadExactly(source, head, 8)) return false;
    const std::uint32_t chunkSize = ReadLe32(head + 4);
    if (std::memcmp(head, id, 4) == 0) {
      *size = chunkSize;
      return true;
    }
    // Chunks are padded to an even size.
    const std::uint64_t next =
        static_cast<std::uint64_t>(position) + 8 + chunkSize + (chunkSize & 1);
    if (next >= end || SeekFile(source, static_cast<std::int64_t>(next), 0) < 0) return false;
  }
}

// The format record's channels, bits and rate, as the mixer plays them: a frame is the channels'
// samples, whatever the record's block-align field says.
platform::PcmFormat WavPcmFormat(const WavSource& source) {
  return {static_cast<std::uint16_t>(ReadLe16(source.format + 2)),
          static_cast<std::uint16_t>(ReadLe16(source.format + 14)), ReadLe32(source.format + 4)};
}

bool WavOpenFile(WavSource& source, const char* name, std::uint32_t* bytes, std::uint32_t* rate,
                 std::uint32_t* bits, std::uint32_t* channels) {
  if (!OpenFile(source, name)) return false;
  std::uint8_t riff[12];
  if (!ReadExactly(source, riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0) {
    return Refuse(source, "pas de bloc RIFF WAVE");
  }
  const std::uint64_t riffEnd = std::min<std::uint64_t>(8ull + ReadLe32(riff + 4), 0xFFFFFFFFu);
  const auto end = static_cast<std::uint32_t>(riffEnd);
  if (!FindChunk(source, "fmt ", end, &source.fmtSize) || source.fmtSize < 16) {
    return Refuse(source, "bloc fmt absent ou trop court");
  }
  // The format record is 16 to 24 bytes; a longer chunk's tail is skipped, not read into it.
  const std::int32_t fmtStart = SoundSourceFiles(source).Tell(source.handle);
  const std::uint32_t kept = std::min<std::uint32_t>(source.fmtSize, sizeof(source.format));
  std::memset(source.format, 0, sizeof(source.format));
  if (!ReadExactly(source, source.format, kept)) return Refuse(source, "bloc fmt tronqué");
  const platform::PcmFormat format = WavPcmFormat(source);
  // A format the mixer cannot play would size buffers from nonsense: refused here, by name.
  if (!PlayableSoundFormat(format.rate, format.bits, format.channels)) {
    return Refuse(source, "format non pris en charge (" + std::to_string(format.channels) +
                              " canaux, " + std::to_string(format.rate) + " Hz, " +
                              std::to_string(format.bits) + " bits)");
  }
  const std::int64_t fmtEnd =
      static_cast<std::int64_t>(fmtStart) + source.fmtSize + (source.fmtSize & 1);
  if (SeekFile(source, fmtEnd, 0) < 0) return Refuse(source, "bloc fmt tronqué");
  if (!FindChunk(source, "data", end, &source.dataSize) || source.dataSize == 0) {
    return Refuse(source, "bloc data absent ou vide");
  }
  source.dataStart = static_cast<std::uint32_t>(SoundSourceFiles(source).Tell(source.handle));
  // A data chunk is never larger than what the file holds after its head: a cut file plays the
  // whole frames it has.
  const std::int64_t held =
      std::int64_t{SoundSourceFiles(source).GetSize(source.handle)} - source.dataStart;
  if (held < std::int64_t{source.dataSize}) {
    source.dataSize = static_cast<std::uint32_t>(std::max<std::int64_t>(held, 0));
    source.dataSize -= source.dataSize % format.BlockAlign();
    if (source.dataSize == 0) return Refuse(source, "bloc data vide");
  }
  *bytes = source.dataSize;
  *channels = format.channels;
  *rate = format.rate;
  *bits = format.bits;
  return true;
}

int WavOpen(const char* name, std::uint32_t* bytes, std::uint32_t* rate, std::uint32_t* bits,
            std::uint32_t* channels, void* user) {
  auto* source = static_cast<WavSource*>(user);
  if (source == nullptr) return 0;
  if (WavOpenFile(*source, name, bytes, rate, bits, channels)) return 1;
  CloseFile(*source);
  return 0;
}

// A whole load: the library makes its block at the size reported here, and a data chunk's size
// is a claim (so is an archive entry's listing behind it). The chunk is read first, its buffer
// growing with what arrives; the size reported is what came, in whole frames.
int WavOpenWhole(const char* name, std::uint32_t* bytes, std::uint32_t* rate, std::uint32_t* bits,
                 std::uint32_t* channels, void* user) {
  auto* source = static_cast<WavSource*>(user);
  if (source == nullptr) return 0;
  source->data.clear();
  if (WavOpenFile(*source, name, bytes, rate, bits, channels)) {
    ReadFileBytes(SoundSourceFiles(*source), source->handle, source->data, source->dataSize);
    const std::uint32_t frame = WavPcmFormat(*source).BlockAlign();
    source->data.resize(source->data.size() - source->data.size() % frame);
    if (!source->data.empty()) {
      source->dataSize = static_cast<std::uint32_t>(source->data.size());
      *bytes = source->dataSize;
      return 1;
    }
    Refuse(*source, "bloc data vide");
  }
  source->data = {};
  CloseFile(*source);
  return 0;
}

int WavReadWhole(void* buffer, std::uint32_t count, void* user) {
  auto* source = static_cast<WavSource*>(user);
  if (source == nullptr || buffer == nullptr || count > source->data.size()) return 0;
  std::memcpy(buffer, source->data.data(), count);
  return 1;
}

int WavRead(void* buffer, std::uint32_t count, void* user) {
  auto* source = static_cast<WavSource*>(user);
  if (source == nullptr || buffer == nullptr) return 0;
  return ReadExactly(*source, buffer, count) ? 1 : 0;
}

int WavClose(void* user) {
  auto* source = static_cast<WavSource*>(user);
  if (source == nullptr) return 0;
  source->data = {};
  CloseFile(*source);
  return 1;
}

// --- Ogg Vorbis ------------------------------------------------------------------------------

std::size_t OggFileRead(void* pointer, std::size_t size, std::size_t count, void* user) {
  auto* source = static_cast<OggSource*>(user);
  CFileManager& files = SoundSourceFiles(*source);
  const std::uint64_t want = static_cast<std::uint64_t>(size) * count;
  if (size == 0 || want == 0) return 0;
  const auto asked = static_cast<std::uint32_t>(std::min<std::uint64_t>(want, 0x7FFFFFFF));
  const std::uint32_t got = files.Read(source->handle, pointer, asked);
  if (got > 0) {
    errno = 0;
    return got / size;
  }
  // vorbisfile tells the end of the stream from a read error by the error number.
  errno = files.IsEof(source->handle) ? 0 : 1;
  return 0;
}

int OggFileSeek(void* user, ogg_int64_t offset, int whence) {
  auto* source = static_cast<OggSource*>(user);
  return SeekFile(*source, offset, whence) < 0 ? -1 : 0;
}

int OggFileClose(void* user) {
  CloseFile(*static_cast<OggSource*>(user));
  return 0;
}

long OggFileTell(void* user) {
  auto* source = static_cast<OggSource*>(user);
  return SoundSourceFiles(*source).Tell(source->handle);
}

constexpr ov_callbacks kOggFileCallbacks = {OggFileRead, OggFileSeek, OggFileClose, OggFileTell};

// The packets of the file that can hold audio: a header packet (its first bit set) and a packet
// of no bytes decode to no samples, so they count nothing; nor do pages whose checksum fails, as
// the decoder skips them too. Reads the whole file from its start.
std::uint64_t CountOggAudioPackets(OggSource& source) {
  constexpr std::uint32_t kChunk = 1 << 16;
  CFileManager& files = SoundSourceFiles(source);
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 0);
  std::uint64_t packets = 0;
  std::uint32_t got = kChunk;
  while (got == kChunk) {
    char* buffer = ogg_sync_buffer(&sync, kChunk);
    got = buffer != nullptr ? files.Read(source.handle, buffer, kChunk) : 0;
    ogg_sync_wrote(&sync, static_cast<long>(got));
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1) {
      // A chained file's next link is another stream.
      if (ogg_page_serialno(&page) != stream.serialno) {
        ogg_stream_reset_serialno(&stream, ogg_page_serialno(&page));
      }
      ogg_stream_pagein(&stream, &page);
      ogg_packet packet;
      for (int out; (out = ogg_stream_packetout(&stream, &packet)) != 0;) {
        if (out == 1 && packet.bytes > 0 && (packet.packet[0] & 1) == 0) ++packets;
      }
    }
  }
  ogg_stream_clear(&stream);
  ogg_sync_clear(&sync);
  return packets;
}

// A whole load sizes its block from the length, so there the packets are counted; a stream
// sizes nothing from it and is spared reading its file twice.
int OggOpen(const char* name, std::uint32_t* bytes, std::uint32_t* rate, std::uint32_t* bits,
            std::uint32_t* channels, void* user, bool whole) {
  auto* source = static_cast<OggSource*>(user);
  if (source == nullptr) return 0;
  source->decoderOpen = false;
  source->started = false;
  if (!OpenFile(*source, name)) return 0;
  // Each audio packet takes at least a data byte and a lacing byte.
  std::uint64_t packets =
      static_cast<std::uint64_t>(std::max(SoundSourceFiles(*source).GetSize(source->handle), 0)) /
      2;
  if (whole) {
    packets = CountOggAudioPackets(*source);
    if (SeekFile(*source, 0, 0) != 0) {
      CloseFile(*source);
      Refuse(*source, "fichier illisible");
      return 0;
    }
  }
  OggVorbis_File* file = &source->decoder->file;
  // A failed open leaves the file to us: the decoder does not close its source then.
  if (ov_open_callbacks(source, file, nullptr, 0, kOggFileCallbacks) < 0) {
    CloseFile(*source);
    Refuse(*source, "pas un flux Ogg Vorbis lisible");
    return 0;
  }
  source->decoderOpen = true;
  const ogg_int64_t samples = ov_pcm_total(file, -1);
  const vorbis_info* info = ov_info(file, -1);
  // The most samples per channel one packet decodes to: half the longest block of any link.
  std::uint64_t packetSamples = 0;
  for (long link = 0; link < ov_streams(file); ++link) {
    vorbis_info* linked = ov_info(file, static_cast<int>(link));
    const long block = linked != nullptr ? vorbis_info_blocksize(linked, 1) : 0;
    packetSamples =
        std::max<std::uint64_t>(packetSamples, static_cast<std::uint64_t>(std::max(block, 0L) / 2));
  }
  const char* refusal = nullptr;
  if (info == nullptr || samples < 0) {
    refusal = "longueur du flux inconnue";
  } else if (info->rate <= 0 || !PlayableSoundFormat(static_cast<std::uint32_t>(info->rate), 16,
                                                     static_cast<std::uint32_t>(info->channels))) {
    refusal = "format non pris en charge";
  } else {
    // The length comes from the last page's granule position, which costs nothing to forge:
    // nothing longer than the packets decode to is believed.
    const std::uint64_t total = static_cast<std::uint64_t>(samples) * info->channels * 2;
    if (!CountFits(static_cast<std::uint64_t>(samples), 1, packets * packetSamples) ||
        total > 0xFFFFFFFFu) {
      refusal = "longueur annoncée au-delà du fichier";
    } else {
      *rate = static_cast<std::uint32_t>(info->rate);
      *channels = static_cast<std::uint32_t>(info->channels);
      *bits = 16;
      *bytes = static_cast<std::uint32_t>(total);
    }
  }
  if (refusal != nullptr) {
    ov_clear(file);  // closes the file through its callback
    source->decoderOpen = false;
    source->handle = 0;
    Refuse(*source, refusal);
    return 0;
  }
  return 1;
}

int OggOpenWhole(const char* name, std::uint32_t* bytes, std::uint32_t* rate, std::uint32_t* bits,
                 std::uint32_t* channels, void* user) {
  return OggOpen(name, bytes, rate, bits, channels, user, true);
}

int OggOpenStream(const char* name, std::uint32_t* bytes, std::uint32_t* rate, std::uint32_t* bits,
                  std::uint32_t* channels, void* user) {
  return OggOpen(name, bytes, rate, bits, channels, user, false);
}

int OggRead(void* buffer, std::uint32_t count, void* user) {
  auto* source = static_cast<OggSource*>(user);
  if (source == nullptr || buffer == nullptr || !source->decoderOpen) return 0;
  source->started = true;
  auto* out = static_cast<char*>(buffer);
  std::uint32_t done = 0;
  while (done < count) {
    int section = 0;
    const int chunk = static_cast<int>(std::min<std::uint32_t>(count - done, 1u << 30));
    const long got = ov_read(&source->decoder->file, out + done, chunk, 0, 2, 1, &section);
    if (got <= 0) return 0;
    done += static_cast<std::uint32_t>(got);
  }
  return 1;
}

// Only seeks from the start move the decoder. The library asks where the data starts (0 from
// the current position) right after the open; answering 0 lets a looping stream rewind to 0.
std::int32_t OggSeek(std::int32_t offset, std::int32_t origin, void* user) {
  auto* source = static_cast<OggSource*>(user);
  if (source == nullptr || !source->decoderOpen) return -1;
  if (origin == 2 && offset == 0 && !source->started) return 0;
  if (origin != 1) return -1;
  source->started = false;
  return ov_raw_seek(&source->decoder->file, offset) == 0 ? offset : 0;
}

int OggClose(void* user) {
  auto* source = static_cast<OggSource*>(user);
  if (source == nullptr) return 0;
  if (source->handle == 0) return 1;
  if (source->decoderOpen) {
    ov_clear(&source->decoder->file);  // closes the file through its callback
    source->decoderOpen = false;
  }
  CloseFile(*source);
  return 1;
}

// --- APC -------------------------------------------------------------------------------------

void ReportApc(ApcSource& source, std::uint32_t pcmSize, std::uint32_t frequency,
               std::int32_t stereo, std::uint32_t* bytes, std::uint32_t* rate, std::uint32_t* bits,
               std::uint32_t* channels) {
  source.bits = 16;
  source.channels = stereo != 0 ? 2 : 1;
  *bytes = pcmSize;
  *rate = frequency;
  *bits = source.bits;
  *channels = source.channels;
}

bool ApcOpenWhole(ApcSource& source, const char* name, std::uint32_t* bytes, std::uint32_t* rate,
                  std::uint32_t* bits, std::uint32_t* channels) {
  if (!OpenFile(source, name)) return false;
  const std::int32_t size = SoundSourceFiles(source).GetSize(source.handle);
  if (size < static_cast<std::int32_t>(kApcHeaderSize))
    return Refuse(source, "en-tête APC tronqué");
  // The size is a claim (an archive's listing): the buffer holds only what the reads deliver.
  try {
    if (!ReadFileRest(SoundSourceFiles(source), source.handle, source.buffer)) {
      return Refuse(source, "lecture incomplète");
    }
  } catch (const std::bad_alloc&) {
    return Refuse(source, "mémoire insuffisante");
  }
  source.fileSize = static_cast<std::uint32_t>(source.buffer.size());
  std::uint32_t pcmSize = 0, frequency = 0;
  std::int32_t stereo = 0;
  if (const int code = Adpcm_GetApcImageInfo(source.buffer.data(), source.fileSize, &pcmSize,
                                             &frequency, &stereo);
      code != kAdpcmOk) {
    return RefuseApc(source, code);
  }
  if (!PlayableSoundFormat(frequency, 16, stereo != 0 ? 2 : 1)) {
    return Refuse(source, "fréquence non prise en charge (" + std::to_string(frequency) + " Hz)");
  }
  ReportApc(source, pcmSize, frequency, stereo, bytes, rate, bits, channels);
  return true;
}

void ReleaseApc(ApcSource& source) {
  CloseFile(source);
  std::vector<std::uint8_t>().swap(source.buffer);
}

int ApcOpen(const char* name, std::uint32_t* bytes, std::uint32_t* rate, std::uint32_t* bits,
            std::uint32_t* channels, void* user) {
  auto* source = static_cast<ApcSource*>(user);
  if (source == nullptr) return 0;
  if (ApcOpenWhole(*source, name, bytes, rate, bits, channels)) return 1;
  ReleaseApc(*source);
  return 0;
}

int ApcRead(void* buffer, std::uint32_t count, void* user) {
  auto* source = static_cast<ApcSource*>(user);
  if (source == nullptr || buffer == nullptr || source->buffer.empty()) return 0;
  std::uint32_t pcmSize = 0, frequency = 0;
  std::int32_t stereo = 0;
  // The whole sound is decoded at once: a buffer smaller than it would overflow.
  if (Adpcm_GetApcInfo(source->buffer.data(), &pcmSize, &frequency, &stereo) != kAdpcmOk ||
      count < pcmSize) {
    return 0;
  }
  return Adpcm_DecodeApc(source->buffer.data(), source->buffer.size(), buffer) == kAdpcmOk ? 1 : 0;
}

int ApcStreamOpen(const char* name, std::uint32_t* bytes, std::uint32_t* rate, std::uint32_t* bits,
                  std::uint32_t* channels, void* user) {
  auto* source = static_cast<ApcSource*>(user);
  if (source == nullptr) return 0;
  std::uint32_t pcmSize = 0, frequency = 0;
  std::int32_t stereo = 0;
  if (!OpenFile(*source, name)) return 0;
  if (!ReadExactly(*source, source->header, kApcHeaderSize)) {
    ReleaseApc(*source);
    Refuse(*source, "en-tête APC tronqué");
    return 0;
  }
  // The same bound as a whole load, though a stream sizes nothing from it: both play one length.
  const std::int32_t size = SoundSourceFiles(*source).GetSize(source->handle);
  if (const int code =
          Adpcm_GetApcImageInfo(source->header, static_cast<std::size_t>(std::max(size, 0)),
                                &pcmSize, &frequency, &stereo);
      code != kAdpcmOk) {
    ReleaseApc(*source);
    RefuseApc(*source, code);
    return 0;
  }
  ReportApc(*source, pcmSize, frequency, stereo, bytes, rate, bits, channels);
  source->restart = true;
  return 1;
}

int ApcStreamRead(void* buffer, std::uint32_t count, void* user) {
  auto* source = static_cast<ApcSource*>(user);
  if (source == nullptr || buffer == nullptr) return 0;
  const std::uint32_t frames = count >> (source->bits / 8 + source->channels - 2);
  StreamDatas& decoder = source->decoder;
  // A mono read of an odd number of frames ends inside a byte: the decoder holds it and the next
  // read begins with its low nibble, so that read needs one code fewer from the file. A fresh
  // start from the header holds nothing.
  const bool held = !source->restart && source->channels == 1 && decoder.toggle != 0;
  const std::uint32_t codes = held ? std::max<std::uint32_t>(frames, 1) - 1 : frames;
  const std::uint32_t adpcmBytes = source->channels == 1 ? (codes + 1) / 2 : codes;
  const std::uint32_t front = source->restart ? kApcHeaderSize : 0;
  std::vector<std::uint8_t>& block = source->buffer;
  try {
    block.assign(front + adpcmBytes, 0);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  const std::uint32_t got =
      SoundSourceFiles(*source).Read(source->handle, block.data() + front, adpcmBytes);
  if (source->restart) {
    std::memcpy(block.data(), source->header, kApcHeaderSize);
    if (Adpcm_InitStream(block.data(), &decoder) != kAdpcmOk) {
      block.clear();
      return 0;
    }
    source->restart = false;
  } else {
    decoder.next = block.data();
  }
  // Samples whose bytes the file lacks come out silent rather than from bytes never read.
  decoder.end = block.data() + front + got;
  auto* pcm = static_cast<std::int16_t*>(buffer);
  std::uint32_t missing = 0;
  const int code = Adpcm_DecodeStream(&pcm, &decoder, frames, &missing);
  decoder.next = nullptr;
  decoder.end = nullptr;
  block.clear();
  if (code != kAdpcmOk || missing != 0) return 0;
  if (decoder.left == 0) source->restart = true;  // a rewound loop starts from the header
  return 1;
}

int ApcClose(void* user) {
  auto* source = static_cast<ApcSource*>(user);
  if (source == nullptr) return 0;
  ReleaseApc(*source);
  return 1;
}

// Rows: WAV, APC, Ogg; whole load, then stream.
constexpr SoundSourceProcs kSources[3][2] = {
    {{WavOpenWhole, WavReadWhole, nullptr, WavClose},
     {WavOpen, WavRead, SeekSource<WavSource>, WavClose}},
    {{ApcOpen, ApcRead, nullptr, ApcClose},
     {ApcStreamOpen, ApcStreamRead, SeekSource<ApcSource>, ApcClose}},
    {{OggOpenWhole, OggRead, OggSeek, OggClose}, {OggOpenStream, OggRead, OggSeek, OggClose}},
};

}  // namespace

const SoundSourceProcs* SoundSourceFor(SoundFormat format, bool streamed) {
  if (format < kSoundFormatWav || format > kSoundFormatOgg) return nullptr;
  return &kSources[format - 1][streamed ? 1 : 0];
}
