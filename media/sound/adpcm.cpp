/*
 * Decodes APC, a 4-bit ADPCM sound format. A header holds a magic value, a version, the sample
 * count, the rate, a starting predictor per channel and a stereo bit; code bytes follow it. In
 * stereo each byte holds the left sample in its high nibble and the right in its low nibble; in
 * mono it holds two successive samples. Every entry point fails until Adpcm_Init has accepted the
 * library version. Adpcm_DecodeApc decodes a whole image in one call, while Adpcm_InitStream and
 * Adpcm_DecodeStream decode in pieces, keeping the predictors, table positions and any half-used
 * byte in StreamDatas between calls.
 */
#include "media/sound/adpcm.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>

#include "platform/audio/sound_mixer.h"
#include "platform/files/count_rule.h"
#include "platform/system/byte_order.h"
#include "platform/system/format_text.h"

namespace {

constexpr const char* kMessages[] = {
    "The request completed successfully.",
    "Wrong Adpcm library version.",
    "You must call Adpcm_Init() first.",
    "PcmSize parameter must be even (Pcm samples are 16 bits).",
    "PcmSize parameter must not be 0.",
    "PcmSize parameter must not be NULL.",
    "AdpcmBuf parameter must not be NULL.",
    "Frequency parameter must not be NULL.",
    "AdpcmSize parameter must not be 0.",
    "AdpcmSize parameter must not be NULL.",
    "AdpcmBuf parameter must not be NULL.",
    "fStereo parameter must not be NULL.",
    "StreamDatas parameter must not be NULL.",
    "File is not a valid APC file.",
    "Invalid APC file version.",
    "Unknown ErrorCode parameter",
    "szOutStr parameter must not be NULL.",
};
// Adpcm_GetErrorString indexes this table by error code up to kAdpcmTextNull. A new code therefore
// needs its message at the matching position.
static_assert(std::size(kMessages) == kAdpcmTextNull + 1);

// Adpcm_Init sets this flag; nothing in this file clears it.
std::atomic<bool> g_Initialized{false};

// The header's fields, little-endian.
struct ApcHeader {
  // This counts sample frames per channel; stereo doubles the PCM bytes per frame from 2 to 4.
  std::uint32_t samples;
  std::uint32_t rate;
  std::int32_t predictorLeft;
  std::int32_t predictorRight;
  bool stereo;
};

// 0, 13 for the magic or 14 for the version: the checks every header reader makes, in order.
int ReadHeader(const void* header, ApcHeader* out) {
  const auto* p = static_cast<const std::uint8_t*>(header);
  // Bytes 0 to 31 are read with no size given, so callers must supply that many.
  if (std::memcmp(p, kApcMagic, 8) != 0) return kAdpcmNotApc;
  if (std::memcmp(p + 8, kApcVersion, 4) != 0) return kAdpcmBadApcVersion;
  out->samples = ReadLe32(p + 12);
  out->rate = ReadLe32(p + 16);
  out->predictorLeft = static_cast<std::int32_t>(ReadLe32(p + 20));
  out->predictorRight = static_cast<std::int32_t>(ReadLe32(p + 24));
  out->stereo = (ReadLe32(p + 28) & 1) != 0;
  return kAdpcmOk;
}

// Where the codes come from during one call; copied into locals and back.
struct CodeCursor {
  const std::uint8_t* next;
  const std::uint8_t* end;  // null: unbounded
  // In mono, toggle marks a byte whose low nibble is still to be decoded, and held is that byte.
  bool toggle;
  std::uint8_t held;

  std::size_t BytesLeft() const {
    // If next has run past end, the count is zero. A null end gives the maximum, so reading is
    // then limited only by the frames requested.
    return end ? static_cast<std::size_t>(end - std::min(next, end))
               : std::numeric_limits<std::size_t>::max();
  }
};

// A channel inside a decoding loop: the index kept as its row of the table, the predictor
// unsigned so that it wraps. The code indexes the row, so only the row's load waits for the
// previous sample.
struct LoopChannel {
  std::uint32_t predictor;
  const AdpcmDecodeEntry* row;

  explicit LoopChannel(const AdpcmChannel& channel)
      : predictor(static_cast<std::uint32_t>(channel.predictor)),
        row(kAdpcmDecodeTable.entries + channel.index * 16) {}
  void StoreTo(AdpcmChannel& channel) const {
    channel.predictor = static_cast<std::int32_t>(predictor);
    channel.index = kAdpcmDecodeTable.IndexOf(row);
  }
  std::int16_t Decode(unsigned code) {
    const AdpcmDecodeEntry& entry = row[code];
    // The predictor wraps modulo 2^32, and the sample is its low 16 bits; no clamp is applied
    // here.
    predictor += static_cast<std::uint32_t>(entry.difference);
    row = entry.nextRow;
    return static_cast<std::int16_t>(predictor);
  }
};

// Decodes frames sample frames; those the bytes do not reach are written silent.
template <bool Stereo>
void DecodeFrames(CodeCursor& cursor, AdpcmChannel& leftChannel, AdpcmChannel& rightChannel,
                  std::int16_t* out, std::uint32_t frames) {
  LoopChannel left(leftChannel);
  LoopChannel right(rightChannel);
  const std::uint8_t* next = cursor.next;
  std::size_t bytes = cursor.BytesLeft();
  if constexpr (Stereo) {
    // In stereo each byte decodes one frame. Example: 100 frames with 60 bytes decodes 60 frames
    // and zeroes 80 samples.
    const auto coded = static_cast<std::uint32_t>(std::min<std::size_t>(frames, bytes));
    for (std::uint32_t i = 0; i < coded; ++i) {
      const std::uint8_t byte = *next++;
      out[0] = left.Decode(byte >> 4);
      out[1] = right.Decode(byte & 0xF);
      out += 2;
    }
    std::fill_n(out, (frames - coded) * 2, std::int16_t{0});
  } else {
    bool toggle = cursor.toggle;
    std::uint8_t held = cursor.held;
    // A byte left half-used by the previous call gives the first sample from its low nibble.
    if (toggle && frames > 0) {
      *out++ = left.Decode(held & 0xF);
      toggle = false;
      --frames;
    }
    // Example: 7 frames, no held byte and 10 bytes gives 3 pairs (6 samples). The last frame then
    // takes a new byte's high nibble and sets toggle for the next call.
    const auto pairs = static_cast<std::uint32_t>(std::min<std::size_t>(frames / 2, bytes));
    for (std::uint32_t i = 0; i < pairs; ++i) {
      const std::uint8_t byte = *next++;
      out[0] = left.Decode(byte >> 4);
      out[1] = left.Decode(byte & 0xF);
      out += 2;
    }
    frames -= pairs * 2;
    bytes -= pairs;
    if (frames > 0 && bytes > 0) {
      held = *next++;
      *out++ = left.Decode(held >> 4);
      toggle = true;
      --frames;
    }
    std::fill_n(out, frames, std::int16_t{0});
    cursor.toggle = toggle;
    cursor.held = held;
  }
  cursor.next = next;
  // In mono the right channel is stored back unchanged.
  left.StoreTo(leftChannel);
  right.StoreTo(rightChannel);
}

void Decode(bool stereo, CodeCursor& cursor, AdpcmChannel& left, AdpcmChannel& right,
            std::int16_t* out, std::uint32_t frames) {
  if (stereo) {
    DecodeFrames<true>(cursor, left, right, out, frames);
  } else {
    DecodeFrames<false>(cursor, left, right, out, frames);
  }
}

}  // namespace

int Adpcm_Init(int version) {
  // A version mismatch leaves the initialised flag as it was.
  if (version != kAdpcmLibraryVersion) return kAdpcmWrongVersion;
  g_Initialized = true;
  return kAdpcmOk;
}

int Adpcm_GetApcInfo(const void* header, std::uint32_t* pcmSize, std::uint32_t* frequency,
                     std::int32_t* stereo) {
  if (!g_Initialized) return kAdpcmNotInitialized;
  if (header == nullptr) return kAdpcmAdpcmBufferNull;
  if (pcmSize == nullptr) return kAdpcmPcmSizeNull;
  if (frequency == nullptr) return kAdpcmFrequencyNull;
  if (stereo == nullptr) return kAdpcmStereoNull;
  ApcHeader fields;
  if (const int code = ReadHeader(header, &fields); code != kAdpcmOk) return code;
  // Example: 44100 stereo frames give 176400 bytes. A total above 32 bits is reported as not an
  // APC file.
  const std::uint64_t bytes = std::uint64_t{fields.samples} * (fields.stereo ? 4 : 2);
  if (bytes > std::numeric_limits<std::uint32_t>::max()) return kAdpcmNotApc;
  *stereo = fields.stereo ? 1 : 0;
  *pcmSize = static_cast<std::uint32_t>(bytes);
  *frequency = fields.rate;
  return kAdpcmOk;
}

int Adpcm_GetApcImageInfo(const void* header, std::size_t fileSize, std::uint32_t* pcmSize,
                          std::uint32_t* frequency, std::int32_t* stereo) {
  if (!g_Initialized) return kAdpcmNotInitialized;
  // A null header is passed on, so Adpcm_GetApcInfo reports the null-header code.
  if (header != nullptr && fileSize < kApcHeaderSize) return kAdpcmNotApc;
  const int code = Adpcm_GetApcInfo(header, pcmSize, frequency, stereo);
  if (code != kAdpcmOk) return code;
  // PCM beyond the granted length must be backed by code bytes, each of which yields 4 PCM bytes.
  // Example: 1000 bytes over the grant needs 250 code bytes, checked by CountFits against the
  // bytes after the header. On failure pcmSize becomes 0.
  const std::uint64_t granted = std::uint64_t{kApcCutSeconds} *
                                std::min(*frequency, platform::kFrequencyMax) *
                                (*stereo != 0 ? 4 : 2);
  const std::uint64_t codes = *pcmSize > granted ? (*pcmSize - granted + 3) / 4 : 0;
  if (!CountFits(codes, 1, fileSize - kApcHeaderSize)) {
    *pcmSize = 0;
    return kAdpcmNotApc;
  }
  return kAdpcmOk;
}

int Adpcm_DecodeApc(const void* image, std::size_t imageSize, void* pcm) {
  if (!g_Initialized) return kAdpcmNotInitialized;
  if (image == nullptr) return kAdpcmBufferNull;
  if (imageSize < kApcHeaderSize) return kAdpcmNotApc;
  const auto* bytes = static_cast<const std::uint8_t*>(image);
  if (ReadLe32(bytes) == 0) return kAdpcmPcmSizeZero;
  if (pcm == nullptr) return kAdpcmAdpcmBufferNull;
  ApcHeader fields;
  fields.samples = ReadLe32(bytes + 12);
  fields.predictorLeft = static_cast<std::int32_t>(ReadLe32(bytes + 20));
  fields.predictorRight = static_cast<std::int32_t>(ReadLe32(bytes + 24));
  fields.stereo = (ReadLe32(bytes + 28) & 1) != 0;
  AdpcmChannel left{fields.predictorLeft, 0};
  AdpcmChannel right{fields.predictorRight, 0};
  // The cursor is bounded by the image, so a short image decodes a silent tail instead of reading
  // past its end.
  CodeCursor cursor{bytes + kApcHeaderSize, bytes + imageSize, false, 0};
  // pcm must hold the sample count times the channel count of 16-bit samples.
  Decode(fields.stereo, cursor, left, right, static_cast<std::int16_t*>(pcm), fields.samples);
  return kAdpcmOk;
}

int Adpcm_InitStream(const void* header, StreamDatas* stream) {
  if (!g_Initialized) return kAdpcmNotInitialized;
  if (header == nullptr) return kAdpcmAdpcmBufferNull;
  if (stream == nullptr) return kAdpcmStreamNull;
  ApcHeader fields;
  if (const int code = ReadHeader(header, &fields); code != kAdpcmOk) return code;
  stream->stereo = fields.stereo ? 1 : 0;
  stream->next = static_cast<const std::uint8_t*>(header) + kApcHeaderSize;
  // With no byte bound, reading stops only when the sample count runs out.
  stream->end = nullptr;
  stream->toggle = 0;
  stream->rate = fields.rate;
  stream->total = fields.samples;
  stream->left = fields.samples;
  stream->predictorLeft = fields.predictorLeft;
  stream->predictorRight = fields.predictorRight;
  stream->indexLeft = 0;
  stream->indexRight = 0;
  return kAdpcmOk;
}

int Adpcm_DecodeStream(std::int16_t** pcm, StreamDatas* stream, std::uint32_t frames,
                       std::uint32_t* missing) {
  if (!g_Initialized) return kAdpcmNotInitialized;
  if (pcm == nullptr || *pcm == nullptr) return kAdpcmPcmSizeZero;
  if (stream == nullptr) return kAdpcmAdpcmBufferNull;
  std::uint32_t count = frames;
  std::uint32_t lacking = 0;
  // Example: with 1000 frames left, asking for 256 leaves 744. Asking for 1200 decodes 1000,
  // reports 200 missing and leaves 0.
  if (frames < stream->left) {
    stream->left -= frames;
  } else {
    count = stream->left;
    lacking = frames - stream->left;
    stream->left = 0;
  }
  if (missing) *missing = lacking;
  // Once the samples are used up, calls only report the missing count.
  if (count == 0) return kAdpcmOk;
  AdpcmChannel left{stream->predictorLeft, stream->indexLeft};
  AdpcmChannel right{stream->predictorRight, stream->indexRight};
  CodeCursor cursor{stream->next, stream->end, stream->toggle != 0, stream->held};
  Decode(stream->stereo != 0, cursor, left, right, *pcm, count);
  *pcm += static_cast<std::size_t>(count) * (stream->stereo ? 2 : 1);
  stream->next = cursor.next;
  stream->toggle = cursor.toggle ? 1 : 0;
  stream->held = cursor.held;
  stream->predictorLeft = left.predictor;
  stream->predictorRight = right.predictor;
  stream->indexLeft = left.index;
  stream->indexRight = right.index;
  return kAdpcmOk;
}

int Adpcm_GetErrorString(int code, char* text, std::size_t size) {
  if (!g_Initialized) return kAdpcmNotInitialized;
  // The code's range is checked before the text buffer is.
  if (code < 0 || code > kAdpcmTextNull) return kAdpcmUnknownCode;
  if (text == nullptr || size == 0) return kAdpcmTextNull;
  FormatTextInto(text, size, "Adpcm Error : %s", kMessages[code]);
  return kAdpcmOk;
}
