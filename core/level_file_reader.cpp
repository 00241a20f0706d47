#include "core/level_file_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "core/engine_interface.h"
#include "core/file_manager.h"
#include "platform/files/count_rule.h"
#include "platform/files/growing_read.h"
#include "platform/system/byte_order.h"

std::uint64_t CLevelFileReader::LeftBeforeEnd() const {
  // A reader of the whole file asks the file manager for nothing more on each read.
  if (m_End < 0) return UINT64_MAX;
  const std::int32_t position = Engine().Files().Tell(m_Handle);
  return position < m_End ? std::uint64_t(m_End - position) : 0;
}

std::uint64_t CLevelFileReader::BytesLeft() const {
  const std::int32_t position = Engine().Files().Tell(m_Handle);
  const std::int32_t size = Engine().Files().GetSize(m_Handle);
  if (m_ReadShort || position < 0 || position >= size) return 0;
  return std::min(std::uint64_t(size - position), LeftBeforeEnd());
}

bool CLevelFileReader::Ended() const {
  return m_ReadShort || Engine().Files().IsEof(m_Handle) || LeftBeforeEnd() == 0;
}

std::uint32_t CLevelFileReader::ReadBytes(void* bytes, std::uint32_t count) {
  const auto allowed = std::uint32_t(std::min<std::uint64_t>(count, LeftBeforeEnd()));
  const std::uint32_t read = allowed == 0 ? 0 : Engine().Files().Read(m_Handle, bytes, allowed);
  if (read < count) m_ReadShort = true;
  return read;
}

bool CLevelFileReader::ReadWord(std::uint32_t& word) {
  std::array<std::uint8_t, 4> bytes{};
  if (ReadBytes(bytes.data(), 4) != 4) return false;
  word = ReadLe32(bytes.data());
  return true;
}

bool CLevelFileReader::ReadU8(std::uint8_t& value) {
  std::uint8_t byte = 0;
  if (ReadBytes(&byte, 1) != 1) return false;
  value = byte;
  return true;
}

bool CLevelFileReader::ReadFlag(bool& value) {
  std::uint8_t byte = 0;
  if (!ReadU8(byte)) return false;
  value = byte == 1;
  return true;
}

bool CLevelFileReader::ReadU32(std::uint32_t& value) { return ReadWord(value); }

bool CLevelFileReader::ReadI32(std::int32_t& value) {
  std::uint32_t word = 0;
  if (!ReadWord(word)) return false;
  value = static_cast<std::int32_t>(word);
  return true;
}

bool CLevelFileReader::ReadF32(float& value) {
  std::uint32_t word = 0;
  if (!ReadWord(word)) return false;
  value = std::bit_cast<float>(word);
  return true;
}

void CLevelFileReader::MoveToEnd() {
  if (m_End >= 0 && m_End < Engine().Files().GetSize(m_Handle)) {
    Engine().Files().Seek(m_Handle, static_cast<std::int32_t>(m_End), 0);
    m_ReadShort = true;
    return;
  }
  Engine().Files().Seek(m_Handle, 0, 2);
  std::uint8_t byte = 0;
  ReadBytes(&byte, 1);  // comes short: the stream has ended for every reader on the handle
}

bool CLevelFileReader::ReadString(std::string& text) {
  std::int32_t count = 0;
  if (!ReadI32(count)) return true;
  text.clear();
  if (count < 1) return true;
  // Every byte left is the string's: the file ends inside it.
  if (!CountFits(std::uint64_t(count), 1, BytesLeft())) {
    MoveToEnd();
    return true;
  }
  if (count > kMaxLevelString) {
    m_OutOfStep = true;
    return false;
  }
  ReadGrowing(text, static_cast<std::uint64_t>(count), [&](char* at, std::size_t n) {
    return ReadBytes(at, static_cast<std::uint32_t>(n));
  });
  text.resize(std::strlen(text.c_str()));
  return true;
}
