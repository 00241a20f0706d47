#pragma once
// The values of level files as every world reader and the item records read them, through the
// file manager of the installed core. Numbers are little-endian and land in zeroed storage, so
// a value past the end of the file reads as 0 (the part that is there keeps its bytes). Strings
// are an i32 byte count and the bytes; the text stops at the first zero byte.
#include <cstdint>
#include <string>

// The largest string count: the bytes go through the file manager's 65536-byte reading buffer.
inline constexpr std::int32_t kMaxLevelString = 65535;

class CLevelFileReader {
 public:
  explicit CLevelFileReader(std::uint32_t handle) : m_Handle(handle) {}

  std::uint32_t Handle() const { return m_Handle; }
  // True once no byte is left to read.
  bool AtEnd() const;

  std::uint8_t ReadU8();
  // A flag byte: set only when it is exactly 1.
  bool ReadFlag() { return ReadU8() == 1; }
  std::int32_t ReadI32();
  std::uint32_t ReadU32();
  float ReadF32();
  // Keeps `value` when the file ends before it; false then.
  bool ReadI32Or(std::int32_t& value);
  // False for a count above kMaxLevelString: nothing is read past the count and nothing is
  // allocated from it. A count below 1 gives the empty text and no bytes; a text whose bytes run
  // past the end keeps the bytes that are there.
  bool ReadString(std::string& text);

 private:
  // Bytes delivered into `bytes`, which starts zeroed.
  std::uint32_t ReadBytes(void* bytes, std::uint32_t count);
  std::uint32_t m_Handle;
};
