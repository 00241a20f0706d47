#pragma once
// The library's own compressed-entry codec object: the read side of the archive codec, with the
// calls and codes that the sprite library uses. Header-only over the decoder, whose source the
// library compiles in.
#include <cstdint>
#include <memory>
#include <new>

#include "core/bigfile/lzss_decoder.h"

namespace vyx {

class LzCodec {
 public:
  // Answers the address of `count` bytes of input (null: failure).
  using ReadCallback = std::uint8_t* (*)(std::int32_t count, void* user);
  using WriteCallback = ReadCallback;

  static constexpr std::int32_t kVersion = kLzssVersion;
  static constexpr std::int32_t kModeWrite = 0;
  static constexpr std::int32_t kModeRead = 1;

  LzCodec() = default;
  ~LzCodec() { Release(); }
  LzCodec(const LzCodec&) = delete;
  LzCodec& operator=(const LzCodec&) = delete;

  // -1 for another version, -2 when the decoder cannot be allocated, else 0. Calling it again
  // starts over with a new decoder.
  std::int32_t Init(std::int32_t version) {
    if (version != kVersion) return kLzssWrongVersion;
    Release();
    m_Decoder.reset(new (std::nothrow) CLzssDecoder);
    if (!m_Decoder) return kLzssOutOfMemory;
    return m_Decoder->Init(version);
  }

  // -7 (nothing stored) for a chunk size below 17, else 0.
  std::int32_t SetCallbacks(ReadCallback read, WriteCallback write, std::int32_t chunkSize,
                            void* user) {
    if (chunkSize < kLzssMinBlockSize) return kLzssBlockTooSmall;
    m_Read = read;
    m_Write = write;
    m_ChunkSize = chunkSize;
    m_User = user;
    return 0;
  }

  // Mode 1 opens a stream for reading and answers its unpacked size. -6 when a stream is open,
  // -3 without a read callback, -8 when no input came, -2 before a successful Init; this copy
  // does not write (mode 0: -4).
  std::int32_t Open(std::int32_t mode) {
    if (m_Open) return kLzssNotStarted;
    if (mode != kModeRead) return kLzssNotDecoding;
    if (!m_Read) return kLzssNoCallback;
    if (!m_Decoder) return kLzssOutOfMemory;
    m_Decoder->SetCallbacks(m_Read, m_ChunkSize, m_User);
    const std::int32_t size = m_Decoder->Begin();
    m_Open = size >= 0;
    return size;
  }

  // Unpacks `count` bytes; answers the number not produced (0 when all were), -6 when no
  // stream is open, -8 when the read callback failed.
  std::int32_t Read(void* buffer, std::int32_t count) {
    if (!m_Open) return kLzssNotStarted;
    return m_Decoder->Read(buffer, count);
  }

  // -6 when no stream is open, else 0.
  std::int32_t Close() {
    if (!m_Open) return kLzssNotStarted;
    m_Open = false;
    return m_Decoder->End();
  }

  void Release() {
    if (m_Decoder) m_Decoder->Release();
    m_Decoder.reset();
    m_Open = false;
  }

  bool IsOpen() const { return m_Open; }

 private:
  std::unique_ptr<CLzssDecoder> m_Decoder;
  ReadCallback m_Read = nullptr;
  WriteCallback m_Write = nullptr;
  std::int32_t m_ChunkSize = 0;
  void* m_User = nullptr;
  bool m_Open = false;
};

}  // namespace vyx
