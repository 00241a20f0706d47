#pragma once
// The APC codec: 4-bit IMA ADPCM sound files with a 32-byte header, decoded to 16-bit PCM whole
// (static sounds) or piece by piece from a decoder state (streams and movie sound). Plain entry
// points that answer a code 0..16 with a fixed message, as the engine's other libraries do.
// Decoding never reads past the bytes it is given: a whole image is decoded within its size and
// a stream within its end pointer when one is set; samples without bytes come out silent.
#include <cstddef>
#include <cstdint>

// The codec's codes; the message table is indexed by them.
enum AdpcmCode : int {
  kAdpcmOk = 0,
  kAdpcmWrongVersion = 1,
  kAdpcmNotInitialized = 2,
  kAdpcmPcmSizeOdd = 3,
  kAdpcmPcmSizeZero = 4,
  kAdpcmPcmSizeNull = 5,
  kAdpcmBufferNull = 6,
  kAdpcmFrequencyNull = 7,
  kAdpcmAdpcmSizeZero = 8,
  kAdpcmAdpcmSizeNull = 9,
  kAdpcmAdpcmBufferNull = 10,
  kAdpcmStereoNull = 11,
  kAdpcmStreamNull = 12,
  kAdpcmNotApc = 13,
  kAdpcmBadApcVersion = 14,
  kAdpcmUnknownCode = 15,
  kAdpcmTextNull = 16,
};

inline constexpr int kAdpcmLibraryVersion = 182;
inline constexpr std::size_t kApcHeaderSize = 32;
inline constexpr char kApcMagic[] = "ZELK_APC";  // 8 bytes in the file, no terminator
inline constexpr char kApcVersion[] = "1.20";    // 4 bytes in the file

// The IMA ADPCM tables: 89 quantiser steps, and the step index change of a code's low 3 bits.
inline constexpr std::int16_t kAdpcmStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
inline constexpr std::int8_t kAdpcmIndexTable[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// One code at one step index: the predictor's change and the next index.
constexpr std::int32_t AdpcmDifference(std::int32_t index, unsigned code) {
  const std::int32_t step = kAdpcmStepTable[index];
  std::int32_t diff = step >> 3;
  if (code & 4) diff += step;
  if (code & 2) diff += step >> 1;
  if (code & 1) diff += step >> 2;
  return (code & 8) ? -diff : diff;
}
constexpr std::int32_t AdpcmNextIndex(std::int32_t index, unsigned code) {
  const std::int32_t next = index + kAdpcmIndexTable[code & 7];
  return next < 0 ? 0 : (next > 88 ? 88 : next);
}

// Both answers for every index and code, so that decoding a code is one load on the chain from
// sample to sample: entry index x 16 + code holds the difference and the first entry of the next
// index's row.
struct AdpcmDecodeEntry {
  std::int32_t difference;
  const AdpcmDecodeEntry* nextRow;
};
struct AdpcmDecodeTable {
  AdpcmDecodeEntry entries[89 * 16];
  constexpr AdpcmDecodeTable() : entries() {
    for (std::int32_t index = 0; index < 89; ++index) {
      for (unsigned code = 0; code < 16; ++code) {
        entries[index * 16 + code] = {AdpcmDifference(index, code),
                                      entries + AdpcmNextIndex(index, code) * 16};
      }
    }
  }
  constexpr std::int32_t IndexOf(const AdpcmDecodeEntry* row) const {
    return static_cast<std::int32_t>((row - entries) / 16);
  }
};
inline constexpr AdpcmDecodeTable kAdpcmDecodeTable;

// One channel's decoder: the predictor is kept in 32 bits and wraps without clamping, so stored
// files decode to the samples they were made for; the sample is its low 16 bits.
struct AdpcmChannel {
  std::int32_t predictor = 0;
  std::int32_t index = 0;

  std::int16_t Decode(unsigned code) {
    const AdpcmDecodeEntry& entry = kAdpcmDecodeTable.entries[index * 16 + code];
    predictor = static_cast<std::int32_t>(static_cast<std::uint32_t>(predictor) +
                                          static_cast<std::uint32_t>(entry.difference));
    index = kAdpcmDecodeTable.IndexOf(entry.nextRow);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(predictor));
  }
};

// A stream's decoder state.
struct StreamDatas {
  std::int32_t stereo = 0;
  const std::uint8_t* next = nullptr;  // the next ADPCM byte
  std::int32_t toggle = 0;             // mono: set when the held byte's low nibble is next
  std::uint32_t rate = 0;
  std::uint32_t total = 0;  // samples per channel
  std::uint32_t left = 0;   // samples per channel not yet decoded
  std::int32_t predictorLeft = 0;
  std::int32_t predictorRight = 0;
  std::int32_t indexLeft = 0;
  std::int32_t indexRight = 0;
  std::int32_t stepLeft = 0;  // kept for the caller; the decoder does not read them
  std::int32_t stepRight = 0;
  std::uint8_t held = 0;
  // The end of the bytes the caller supplied (null: unbounded); a caller that feeds blocks sets
  // next, end and toggle for each block.
  const std::uint8_t* end = nullptr;
};

// 0 for version 182 (the codec stays initialised for the run), else 1.
int Adpcm_Init(int version);

// Reads a header: PcmSize is the bytes of 16-bit PCM of the whole file; 13 when that does not
// fit 32 bits.
int Adpcm_GetApcInfo(const void* header, std::uint32_t* pcmSize, std::uint32_t* frequency,
                     std::int32_t* stereo);

// A file cut short keeps its place: the samples its codes describe decode, the rest of PcmSize
// comes out silent. A header may announce this many seconds of sound at its rate (at most the
// mixer's highest) beyond the codes present.
inline constexpr std::uint32_t kApcCutSeconds = 4;

// Adpcm_GetApcInfo for the header of a file of fileSize bytes: 13 as well when the header
// announces more PCM than the codes after it describe (each byte holds two mono samples or one
// stereo frame, 4 bytes of PCM) plus kApcCutSeconds of sound, so that no caller sizes PCM from
// a number the file does not back. Only the header is read.
int Adpcm_GetApcImageInfo(const void* header, std::size_t fileSize, std::uint32_t* pcmSize,
                          std::uint32_t* frequency, std::int32_t* stereo);

// Decodes a whole file image of imageSize bytes (header included) into pcm, which holds PcmSize
// bytes.
int Adpcm_DecodeApc(const void* image, std::size_t imageSize, void* pcm);

// Starts a stream at the byte after the header; the stream has no end until the caller sets one.
int Adpcm_InitStream(const void* header, StreamDatas* stream);

// Decodes up to frames sample frames at *pcm and moves *pcm past them; frames beyond the
// stream's samples are not written and are reported in *missing.
int Adpcm_DecodeStream(std::int16_t** pcm, StreamDatas* stream, std::uint32_t frames,
                       std::uint32_t* missing);

// "Adpcm Error : <message>" into text (at most size bytes with its terminator); 15 for a code
// outside the table and 16 for no text, both leaving text untouched.
int Adpcm_GetErrorString(int code, char* text, std::size_t size);
