#pragma once
// Decoder of the compressed-entry format: an LZSS stream with a 1024-byte window whose tokens are
// packed into 32-bit little-endian words, taken from the top bit down.
//
// Stream: a signed 32-bit head; head >= 0: compressed, decodes to head bytes, token words follow;
// head < 0: stored, -head bytes follow as they are. Tokens: 1 + 8 bits (literal byte); 0 + 10 bits
// window position p (1..1023) + 4 bits n (copy n + 2 bytes from p); 0 + 10 zero bits (end).
//
// This file and its source depend on nothing else of the engine: the sprite library builds them
// into its own deliverable.
#include <algorithm>
#include <cstdint>
#include <limits>

inline constexpr std::int32_t kLzssVersion = 10000;
inline constexpr std::int32_t kLzssWindowSize = 1024;
inline constexpr std::int32_t kLzssMinBlockSize = 17;
// The head before the token words.
inline constexpr std::int32_t kLzssHeadSize = 4;
// The token that yields the most bytes per bit: a copy, 15 bits for up to 17 bytes.
inline constexpr std::int32_t kLzssCopyTokenBits = 15;
inline constexpr std::int32_t kLzssLongestCopy = 17;

// The most bytes that `streamBytes` bytes of a stream (its head included) can decode to, whatever
// its head claims: every token the longest copy, the last one cut short and completed by zeros.
// Zero bits past them can only end the stream, and a stored stream holds fewer bytes.
constexpr std::int64_t LzssLargestDecodedSize(std::int64_t streamBytes) {
  if (streamBytes <= kLzssHeadSize) return 0;
  const std::int64_t bits = (streamBytes - kLzssHeadSize) * 8;
  return (bits + kLzssCopyTokenBits - 1) / kLzssCopyTokenBits * kLzssLongestCopy;
}

// Answers of the codec's calls: 0 or more is success.
enum LzssResult : std::int32_t {
  kLzssWrongVersion = -1,
  kLzssOutOfMemory = -2,  // also: used before a successful Init
  kLzssNoCallback = -3,
  kLzssNotDecoding = -4,
  kLzssNotStarted = -6,  // also: already started
  kLzssBlockTooSmall = -7,
  kLzssNoBlock = -8,
};

// Decoding: answers the next `count` bytes of the stream. Encoding: takes the first `count` bytes
// of the block just filled and answers the block to fill next. Null is a failure.
using LzssBlockCallback = std::uint8_t* (*)(std::int32_t count, void* user);
// Moves the source or sink back to the stream's start plus `position`.
using LzssRestartCallback = void (*)(std::int32_t position, void* user);

// Where a started decoder stands between two reads: enough to go on from there once the source
// stands `input` bytes after the stream's start again.
struct LzssCheckpoint {
  std::uint8_t window[kLzssWindowSize];
  std::uint32_t writePos;
  std::uint64_t bitBuffer;
  std::int32_t bits;
  std::int32_t copyLeft;
  std::uint32_t copyPos;
  bool endToken;
  std::int32_t produced;
  std::int64_t input;
};

// Decodes one stream at a time, incrementally, from blocks handed out by the block callback.
class CLzssDecoder {
 public:
  // The version must be kLzssVersion (else -1); answers 0.
  std::int32_t Init(std::int32_t version);
  void Release();

  // A block size below 17 answers -7 and stores nothing; otherwise 0.
  std::int32_t SetCallbacks(LzssBlockCallback block, std::int32_t blockSize, void* user);

  // Reads the 8-byte start of a stream and answers its decoded size; -2 before Init, -6 when
  // started, -3 without a block callback, -8 when no block came.
  std::int32_t Begin();

  // Writes up to `count` decoded bytes to `buffer` and never more; answers the number of bytes not
  // produced (0 when all were; bytes past the stream's end are never produced), -6 when not
  // started, -8 when a block request failed (part of the bytes may have been produced).
  std::int32_t Read(void* buffer, std::int32_t count);

  // As Read, but the bytes go nowhere (the window still takes them).
  std::int32_t Discard(std::int32_t count);

  // Ends the stream: 0, or -6 when not started.
  std::int32_t End();

  // The stream's bytes end `bytes` after its start (the block callback may say so while it hands
  // out a block, whose bytes past that point are not the stream's). Only whole token words before
  // it are decoded: a token they cannot hold whole ends the stream short, never completed by
  // bytes that are not the stream's. Only lowered; Init takes it away.
  void EndInputAt(std::int64_t bytes) { m_InputEnd = std::min(m_InputEnd, bytes); }

  // Where the started stream stands, and going on from a checkpoint of the same stream once the
  // source was moved to its input. Token words are read whole from 4-byte places whatever the
  // blocks, so the bytes that follow are the same as the first time.
  void Save(LzssCheckpoint& checkpoint) const;
  void Resume(const LzssCheckpoint& checkpoint);

  bool Started() const { return m_Started; }
  bool Stored() const { return m_Stored; }
  std::int32_t Size() const { return m_Size; }
  // Decoded bytes produced or discarded since Begin.
  std::int32_t Produced() const { return m_Produced; }

 private:
  template <bool kOutput>
  std::int32_t Produce(std::uint8_t* out, std::int32_t count);
  // kLastBits: the stream holds no whole word more, and only tokens the bit buffer holds whole
  // are decoded.
  template <bool kOutput, bool kLastBits>
  std::int32_t DecodeTokens(std::uint8_t* out, std::int32_t wanted);
  template <bool kOutput>
  std::int32_t CopyStored(std::uint8_t* out, std::int32_t wanted);
  // No input is left before the stream's end: no stored byte, or no whole token word.
  bool InputSpent() const {
    return m_Stored ? m_Requested >= m_InputEnd : m_InputEnd - m_Requested < 4;
  }
  // Takes the part of the block just handed out that lies before the stream's end.
  void KeepInputBeforeEnd(std::int32_t request);

  std::uint8_t m_Window[kLzssWindowSize] = {};
  std::uint32_t m_WritePos = 1;
  // Unused bits of the token words, left-aligned; m_Bits of them are valid.
  std::uint64_t m_BitBuffer = 0;
  std::int32_t m_Bits = 0;
  // A copy cut short by the end of a read goes on at the next read.
  std::int32_t m_CopyLeft = 0;
  std::uint32_t m_CopyPos = 0;
  const std::uint8_t* m_In = nullptr;
  std::int32_t m_InLeft = 0;
  // Bytes the block callback handed out since Begin, as far as the stream's end.
  std::int64_t m_Requested = 0;
  std::int64_t m_InputEnd = std::numeric_limits<std::int64_t>::max();

  LzssBlockCallback m_Block = nullptr;
  std::int32_t m_BlockSize = 0;
  void* m_User = nullptr;

  bool m_Ready = false;
  bool m_Started = false;
  bool m_Stored = false;
  bool m_EndToken = false;
  std::int32_t m_Size = 0;
  std::int32_t m_Produced = 0;
};
