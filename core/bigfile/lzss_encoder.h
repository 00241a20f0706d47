#pragma once
// Encoder of the compressed-entry format (see lzss_decoder.h for the stream). The output is fixed
// by its match search, tie rules included: any change to them changes the archives built.
#include <cstdint>

#include "core/bigfile/lzss_decoder.h"

class CLzssEncoder {
 public:
  // The version must be kLzssVersion (else -1); answers 0.
  std::int32_t Init(std::int32_t version);
  void Release();

  // Both callbacks are needed to encode; a block size below 17 answers -7 and stores nothing.
  std::int32_t SetCallbacks(LzssBlockCallback block, LzssRestartCallback restart,
                            std::int32_t blockSize, void* user);

  // Starts a stream: asks the block callback for its first block (count 0). `stored` writes the
  // bytes as they are under a negative head. -2 before Init, -6 when started, -3 without both
  // callbacks, -8 when no block came.
  std::int32_t Begin(bool stored);

  // Feeds input bytes; 0, -6 when not started, -8 once a block request has failed.
  std::int32_t Write(const void* data, std::int32_t count);

  // Codes what is left, hands out the last block, then restarts the sink at 0 and hands it the
  // 4-byte head. Answers the number of bytes written, -6 when not started, -8 on a failed block.
  std::int32_t End();

  bool Started() const { return m_Started; }

 private:
  static constexpr std::uint32_t kLookahead = 17;
  static constexpr std::uint32_t kTreeRoot = kLzssWindowSize;  // its first child is the root

  void StartCoding();
  void Advance(const std::uint8_t* next);
  void EmitToken();
  void Search(std::uint32_t r);
  void Remove(std::uint32_t p);
  void PutBits(std::uint32_t value, std::uint32_t count);
  void PutWord(std::uint32_t word);
  void PutByte(std::uint8_t byte);

  std::uint8_t m_Window[kLzssWindowSize] = {};
  // Search tree over window places; a link 0 means none.
  std::uint16_t m_Parent[kLzssWindowSize + 1] = {};
  std::uint16_t m_First[kLzssWindowSize + 1] = {};
  std::uint16_t m_Second[kLzssWindowSize + 1] = {};

  std::uint32_t m_Current = 1;
  std::uint32_t m_LookaheadCount = 0;
  std::uint32_t m_MatchLength = 0;
  std::uint32_t m_MatchPosition = 0;
  // Bytes still to enter the window before the next token.
  std::uint32_t m_Pending = 0;
  bool m_Filling = true;

  std::uint32_t m_Word = 0;
  std::uint32_t m_WordBits = 0;

  LzssBlockCallback m_Block = nullptr;
  LzssRestartCallback m_Restart = nullptr;
  std::int32_t m_BlockSize = 0;
  void* m_User = nullptr;
  std::uint8_t* m_Out = nullptr;
  std::int32_t m_OutUsed = 0;
  std::int64_t m_Written = 0;
  std::int64_t m_Coded = 0;

  bool m_Ready = false;
  bool m_Started = false;
  bool m_StoredKind = false;
  bool m_Failed = false;
};
