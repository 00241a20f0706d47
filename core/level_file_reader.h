#pragma once
// The values of level files as every world reader and the item records read them, through the
// file manager of the installed engine. Numbers are little-endian. A value the file does not hold
// whole (it ends before the value's last byte) is not read: the destination keeps what it held,
// so a record cut by the end of its file keeps its defaults field by field. Strings are an i32
// byte count and the bytes; the text stops at the first zero byte.
#include <cstdint>
#include <string>

#include "platform/files/count_rule.h"

// The largest string count: the bytes go through the file manager's 65536-byte reading buffer.
inline constexpr std::int32_t kMaxLevelString = kCeilingLevelString;

class CLevelFileReader {
 public:
  explicit CLevelFileReader(std::uint32_t handle) : m_Handle(handle) {}
  // A reader of the bytes before file position `end` alone, an item's payload as its record
  // states its size: there its values end as they end at the end of the file.
  CLevelFileReader(std::uint32_t handle, std::int64_t end) : m_Handle(handle), m_End(end) {}

  std::uint32_t Handle() const { return m_Handle; }
  // The bytes after the read position: what a count read from the file is checked against. None
  // once a read came short (an archive entry's listed size is a claim its stream may not bear out).
  std::uint64_t BytesLeft() const;
  // Whether the file's stream has ended: a read through the file manager came short, through
  // this reader or any other on the handle, and nothing moved the position since. A count's
  // records are read while it has not: the record the end cuts keeps the defaults of what it
  // lacks, and no record starts after it, whatever the count claims.
  bool Ended() const;

  // Each answers false, and leaves `value` as it was, when the file ends before the whole value.
  bool ReadU8(std::uint8_t& value);
  // A flag byte: set only when it is exactly 1.
  bool ReadFlag(bool& value);
  bool ReadI32(std::int32_t& value);
  bool ReadU32(std::uint32_t& value);
  bool ReadF32(float& value);
  // A count beyond the bytes left (the count rule) is a string the end of the file cuts: every
  // byte left is its own, so the reader moves to the end and the text is a missing string's,
  // empty; nothing is allocated from the count. False for a count above kMaxLevelString whose
  // bytes are there: the text is then empty and nothing is read past the count (what follows
  // could only be misread). A count below 1 gives the empty text and no bytes; without its count
  // the text stays as it was.
  bool ReadString(std::string& text);
  // Whether ReadString refused a string whose bytes are there: what this reader read after it
  // was read from the string's bytes. Kept once set, so that the owner of the reader refuses
  // what was read, whatever its caller made of the answer.
  bool OutOfStep() const { return m_OutOfStep; }
  // To the end of the reader's bytes (the payload's end, or the file's), which the stream has
  // then reached.
  void MoveToEnd();

 private:
  std::uint32_t ReadBytes(void* bytes, std::uint32_t count);
  // The next four bytes as a little-endian word; false when fewer are left.
  bool ReadWord(std::uint32_t& word);
  // The bytes left before the reader's end (no bound for a reader of the whole file); the file's
  // bytes bound them as well.
  std::uint64_t LeftBeforeEnd() const;
  std::uint32_t m_Handle;
  std::int64_t m_End = -1;  // none: the end of the file
  bool m_ReadShort = false;
  bool m_OutOfStep = false;
};
