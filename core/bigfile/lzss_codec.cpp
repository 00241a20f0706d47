#include "core/bigfile/lzss_codec.h"

#include <algorithm>

std::int32_t CLzssCodec::Init(std::int32_t version) {
  if (version != kLzssVersion) return kLzssWrongVersion;
  m_Decoder.Init(version);
  m_Encoder.Init(version);
  return 0;
}

void CLzssCodec::Release() {
  m_Decoder.Release();
  m_Encoder.Release();
}

std::int32_t CLzssCodec::SetCallbacks(LzssBlockCallback block, LzssRestartCallback restart,
                                      std::int32_t blockSize, void* user) {
  if (blockSize < kLzssMinBlockSize) return kLzssBlockTooSmall;
  m_Decoder.SetCallbacks(block, blockSize, user);
  m_Encoder.SetCallbacks(block, restart, blockSize, user);
  m_Restart = restart;
  m_User = user;
  return 0;
}

std::int32_t CLzssCodec::Begin(std::int32_t direction) {
  if (Started()) return kLzssNotStarted;
  if (direction == kLzssDecode) {
    const std::int32_t size = m_Decoder.Begin();
    if (size >= 0) m_Kind = m_Decoder.Stored() ? 2 : 1;
    return size;
  }
  if (direction != kLzssEncode && direction != kLzssEncodeStored) return kLzssNotDecoding;
  const std::int32_t result = m_Encoder.Begin(direction == kLzssEncodeStored);
  if (result >= 0) m_Kind = direction;
  return result;
}

std::int32_t CLzssCodec::Read(void* buffer, std::int32_t count) {
  if (!Decoding()) return kLzssNotDecoding;
  return m_Decoder.Read(buffer, count);
}

std::int32_t CLzssCodec::Write(const void* data, std::int32_t count) {
  if (Decoding()) return kLzssNotDecoding;
  return m_Encoder.Write(data, count);
}

std::int32_t CLzssCodec::Seek(std::int32_t offset, std::int32_t origin) {
  if (!Decoding()) return kLzssNotDecoding;
  if (!m_Decoder.Started()) return kLzssNotStarted;
  const std::int64_t position = m_Decoder.Produced();
  std::int64_t distance;
  switch (origin) {
    case 0:
      distance = std::int64_t{offset} - position;
      break;
    case 1:
      distance = offset;
      break;
    case 2:
      distance = std::int64_t{m_Decoder.Size()} - offset - position;
      break;
    default:
      return m_Decoder.Produced();
  }
  if (distance < 0) {
    // The window only looks back: going backwards means decoding again from the start.
    if (m_Restart == nullptr) return kLzssNoCallback;
    distance = std::max<std::int64_t>(position + distance, 0);
    m_Restart(0, m_User);
    m_Decoder.End();
    const std::int32_t size = m_Decoder.Begin();
    if (size < 0) return size;
  }
  distance = std::min<std::int64_t>(distance, m_Decoder.Size() - m_Decoder.Produced());
  const std::int32_t result = m_Decoder.Discard(static_cast<std::int32_t>(distance));
  if (result < 0) return result;
  return m_Decoder.Produced();
}

std::int32_t CLzssCodec::Tell() const {
  if (!Started()) return kLzssNotStarted;
  return Decoding() ? m_Decoder.Produced() : 0;
}

std::int32_t CLzssCodec::End() {
  if (m_Encoder.Started()) return m_Encoder.End();
  return m_Decoder.End();
}
