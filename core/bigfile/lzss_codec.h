#pragma once
// The compressed-entry codec: the decoder with seeking on top, and the encoder.
#include <cstdint>

#include "core/bigfile/lzss_decoder.h"
#include "core/bigfile/lzss_encoder.h"

// Directions for Begin.
inline constexpr std::int32_t kLzssEncode = 0;
inline constexpr std::int32_t kLzssDecode = 1;
inline constexpr std::int32_t kLzssEncodeStored = 3;

class CLzssCodec {
 public:
  // The version must be kLzssVersion (else -1); answers 0.
  std::int32_t Init(std::int32_t version);
  void Release();

  // A block size below 17 answers -7 and stores nothing; otherwise 0.
  std::int32_t SetCallbacks(LzssBlockCallback block, LzssRestartCallback restart,
                            std::int32_t blockSize, void* user);

  // kLzssDecode answers the decoded size; the encoding directions answer 0. -6 when started.
  std::int32_t Begin(std::int32_t direction);

  // Decoding: the number of bytes not produced; -4 when not decoding, -6 when not started.
  std::int32_t Read(void* buffer, std::int32_t count);

  // Encoding: feeds input; -4 when not encoding, -6 when not started.
  std::int32_t Write(const void* data, std::int32_t count);

  // Decoding: moves to offset from the start (origin 0), the current position (1) or back from
  // the end (2) and answers the new position; backwards restarts the stream and decodes again.
  // Any other origin answers the position. -4 when not decoding, -6 when not started, -3 without
  // a restart callback when one is needed.
  std::int32_t Seek(std::int32_t offset, std::int32_t origin);

  // The decoded position; -6 when not started.
  std::int32_t Tell() const;

  // Encoding: the number of bytes written; decoding: 0; -6 when not started.
  std::int32_t End();

  std::int32_t Size() const { return m_Decoder.Size(); }
  // Decoding a stream whose bytes are stored as they are.
  bool Stored() const { return m_Kind == 2; }

 private:
  bool Decoding() const { return m_Kind == 1 || m_Kind == 2; }
  bool Started() const { return m_Decoder.Started() || m_Encoder.Started(); }

  CLzssDecoder m_Decoder;
  CLzssEncoder m_Encoder;
  LzssRestartCallback m_Restart = nullptr;
  void* m_User = nullptr;
  // 0 encoding, 1 decoding a compressed stream, 2 decoding a stored one, 3 encoding stored.
  std::int32_t m_Kind = 0;
};
