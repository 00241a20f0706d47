#pragma once
// The values of level files as every world reader and the item records read them, through the
// file manager of the installed engine. Numbers are little-endian. A value the file does not hold
// whole (it ends before the value's last byte) is not read: the destination keeps what it held,
// so a record cut by the end of its file keeps its defaults field by field. Strings are an i32
// byte count and the bytes; the text stops at the first zero byte.
//
// What a reader cannot read as the file holds it is said once, by one line that names the record
// and the file: a reader of the whole file and the payload readers made from it share what they
// met. Where the file's end cuts a value, nothing after it is read, by any of them; the innermost
// record being read says it when it closes (a `Record`), unless a record said it on its own (an
// item refuses itself with its reason, `Said`).
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/count_rule.h"
#include "platform/system/byte_order.h"

// The largest string count: the bytes go through the file manager's 65536-byte reading buffer.
inline constexpr std::int32_t kMaxLevelString = kCeilingLevelString;

class CLevelFileReader {
 public:
  // A reader of the file from its position.
  // It takes the file's bytes in blocks through the file manager, and leaves the handle where
  // its reading ended when it closes.
  explicit CLevelFileReader(std::uint32_t handle);
  // A reader of the bytes of `file` before file position `end` alone (-1: to the file's end), a
  // record's own reader; it shares what `file` met of the file.
  CLevelFileReader(CLevelFileReader& file, std::int64_t end)
      : m_Handle(file.m_Handle), m_End(end), m_Shared(file.m_Shared) {}
  CLevelFileReader(const CLevelFileReader&) = delete;
  CLevelFileReader& operator=(const CLevelFileReader&) = delete;
  ~CLevelFileReader();

  std::uint32_t Handle() const { return m_Handle; }
  // The bytes after the read position: what a count read from the file is checked against. None
  // once a read came short (an archive entry's listed size is a claim its stream may not bear out).
  std::uint64_t BytesLeft() const;
  // Whether the next record a count claims starts here: false once the reader's bytes have
  // ended, and then the end (the file's, or the payload's) cut the count's records short. A
  // count's records are read while it answers true, so no count reserves anything.
  bool More();

  // Each answers false, and leaves `value` as it was, when the reader's bytes end before the
  // whole value.
  bool ReadU8(std::uint8_t& value);
  // A flag byte: set only when it is exactly 1.
  bool ReadFlag(bool& value);
  bool ReadI32(std::int32_t& value);
  bool ReadU32(std::uint32_t& value);
  bool ReadF32(float& value);
  // A count below 1 gives the empty text and no bytes; without its count the text stays as it
  // was. A count beyond the bytes left is a string an end cuts: the text is empty and nothing is
  // allocated from the count. A count above kMaxLevelString whose bytes are there is passed over
  // whole, so what follows it reads in step: the text is empty and the answer false.
  bool ReadString(std::string& text);
  // The same, the bytes taken as they are (an item record's name and type).
  bool ReadText(std::string& text);

  // Whether the file's end cut a value or a string read through any reader of the file: nothing
  // after it is read.
  bool Cut() const { return m_Shared->m_Cut; }
  // Whether a string over kMaxLevelString was passed over.
  bool TooLong() const { return m_TooLong; }
  // To the end of the reader's bytes (the payload's end, or the file's); a payload's end past the
  // file's is cut by it.
  void MoveToEnd();

  // What was met and not said yet: "fin de fichier", or a string's length; empty for nothing.
  const std::string& Unsaid() const { return m_Shared->m_Unsaid; }
  // A record's own line said what was met.
  void Said() { m_Shared->m_Unsaid.clear(); }
  // A record whose end cannot be known: nothing after it can be found.
  void Lose() { m_Shared->m_Lost = true; }
  bool Lost() const { return m_Shared->m_Lost; }
  // The file's name and the records being read, outermost first, each with its place among those
  // its count claims: what a line says a record is, and the count that led there.
  std::string Where() const;
  // The bytes of the file read so far.
  std::uint64_t Position() const;

  // A record of the file while it is read, named in Where; when it closes it says what was met
  // inside it and not said yet, as the line of `operation` ("CDecor \\ Create").
  class Record {
   public:
    Record(CLevelFileReader& reader, const char* operation, const char* kind);
    ~Record();
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    void Name(const std::string& name);

   private:
    CLevelFileReader& m_Reader;
    const char* m_Operation;
    const char* m_Kind;
    bool m_Listed;
  };

  // The `index`th (from 0) of the `count` records of `kind` a count claims, while it is read:
  // named in Where with the record of that kind read inside it, or alone before its name is.
  class Counted {
   public:
    Counted(CLevelFileReader& reader, const char* kind, std::uint32_t index, std::uint32_t count);
    ~Counted();
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;

   private:
    CLevelFileReader& m_Reader;
  };

 private:
  // A record being read, or the place among its count of the one being read.
  struct Place {
    const char* m_Kind;
    std::string m_Name;  // of a record; a count has none
    bool m_Count = false;
    std::uint32_t m_Index = 0;  // from 0, of a count
    std::uint32_t m_Of = 0;
  };
  // The block of the file read ahead: a value costs the file manager nothing while its bytes are
  // here.
  static constexpr std::uint32_t kBlock = 16384;
  // What the readers of one file share.
  struct Shared {
    std::int64_t m_Position = 0;  // the next byte to read
    std::int64_t m_HandleAt = 0;  // where the handle stands
    std::int64_t m_Size = 0;      // the file's, as the file manager last knew it
    std::int64_t m_BlockAt = 0;   // file position of the block's first byte
    std::uint32_t m_Held = 0;     // bytes in the block
    std::vector<std::uint8_t> m_Block;
    bool m_Cut = false;
    bool m_Lost = false;
    std::string m_Unsaid;
    std::string m_UnsaidWhere;  // Where, when it was met
    std::vector<Place> m_Records;
  };

  bool ReadCounted(std::string& text, bool toZero);
  std::uint32_t ReadBytes(void* bytes, std::uint32_t count);
  // The next `count` bytes, taken, when the block holds them and the reader may read them all;
  // null otherwise, and nothing taken.
  const std::uint8_t* InBlock(std::uint32_t count);
  // Up to `count` bytes from the position, through the block; fewer where the file ends.
  std::uint32_t Take(std::uint8_t* bytes, std::uint32_t count);
  // The handle to the position, before the file manager is asked to read or move it.
  void PlaceHandle();
  // The next four bytes as a little-endian word; false when fewer are left.
  bool ReadWord(std::uint32_t& word);
  // The same for a word the block does not hold whole.
  bool ReadWordPast(std::uint32_t& word);
  // The bytes the file holds after the position.
  std::uint64_t FileLeft() const;
  // The bytes left before the reader's end (no bound for a reader of the whole file).
  std::uint64_t LeftBeforeEnd() const;
  // The file's end cut what was read: nothing after it is.
  void CutByTheFile();
  void Meet(std::string what);

  std::uint32_t m_Handle;
  std::int64_t m_End = -1;  // none: the end of the file
  bool m_ReadShort = false;
  bool m_TooLong = false;
  Shared m_Own;
  Shared* m_Shared;
};

// The values read most, inline: a value the block holds costs no call.
inline const std::uint8_t* CLevelFileReader::InBlock(std::uint32_t count) {
  Shared& at = *m_Shared;
  const std::int64_t inBlock = at.m_Position - at.m_BlockAt;
  if (m_ReadShort || at.m_Cut || inBlock < 0 || inBlock + count > at.m_Held ||
      (m_End >= 0 && at.m_Position + count > m_End)) {
    return nullptr;
  }
  at.m_Position += count;
  return at.m_Block.data() + inBlock;
}

inline bool CLevelFileReader::ReadWord(std::uint32_t& word) {
  if (const std::uint8_t* held = InBlock(4)) {
    word = ReadLe32(held);
    return true;
  }
  return ReadWordPast(word);
}

inline bool CLevelFileReader::ReadU32(std::uint32_t& value) { return ReadWord(value); }

inline bool CLevelFileReader::ReadI32(std::int32_t& value) {
  std::uint32_t word = 0;
  if (!ReadWord(word)) return false;
  value = static_cast<std::int32_t>(word);
  return true;
}

inline bool CLevelFileReader::ReadF32(float& value) {
  std::uint32_t word = 0;
  if (!ReadWord(word)) return false;
  value = std::bit_cast<float>(word);
  return true;
}
