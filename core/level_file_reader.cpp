/*
 * Reads a level file's values through the engine's file manager, pulling its bytes into a
 * read-ahead block. A reader of the whole file owns the shared state (position, handle place,
 * block, cut flag, unsaid message, record stack), and payload readers point to it and add an end
 * of their own. Small values come straight from the block; others go through ReadBytes, then Take,
 * then PlaceHandle. When the file ends inside a value, CutByTheFile marks every reader cut, and
 * the innermost Record logs the message that Meet kept, along with the place that Where built.
 */
#include "core/level_file_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "core/engine_interface.h"
#include "core/file_manager.h"
#include "framework/log.h"
#include "platform/files/count_rule.h"
#include "platform/files/growing_read.h"
#include "platform/system/byte_order.h"

// A negative Tell is taken as position 0. The handle and the position start together, so no seek
// is made until a block read moves the handle ahead.
CLevelFileReader::CLevelFileReader(std::uint32_t handle) : m_Handle(handle), m_Shared(&m_Own) {
  CFileManager& files = Engine().Files();
  m_Own.m_Position = std::max(0, files.Tell(handle));
  m_Own.m_HandleAt = m_Own.m_Position;
  m_Own.m_Size = files.GetSize(handle);
}

CLevelFileReader::~CLevelFileReader() {
  // The handle goes back from what the block read ahead to where the reading ended (a move the
  // file manager makes within its own buffer); a payload's reader leaves that to the file's.
  if (m_Shared == &m_Own && m_Own.m_Position <= INT32_MAX) {
    Engine().Files().Seek(m_Handle, static_cast<std::int32_t>(m_Own.m_Position), 0);
  }
}

void CLevelFileReader::PlaceHandle() {
  Shared& at = *m_Shared;
  // Seeks only when the handle has drifted from the position. A position past INT32_MAX is clamped
  // to what Seek can take.
  if (at.m_HandleAt == at.m_Position) return;
  Engine().Files().Seek(
      m_Handle, static_cast<std::int32_t>(std::min<std::int64_t>(at.m_Position, INT32_MAX)), 0);
  at.m_HandleAt = at.m_Position;
}

// A request of kBlock bytes or more is read straight into the caller's buffer, past the block. A
// smaller one refills the block at the position, and the loop then copies from it. For example,
// 20000 bytes go direct, while 10 bytes fill a 16384-byte block and copy 10. A short direct read
// or an empty block ends the loop.
std::uint32_t CLevelFileReader::Take(std::uint8_t* bytes, std::uint32_t count) {
  Shared& at = *m_Shared;
  std::uint32_t delivered = 0;
  while (delivered < count) {
    const std::int64_t inBlock = at.m_Position - at.m_BlockAt;
    // A position before the block, as after MoveToEnd, gives a negative offset and falls to a
    // fresh read.
    if (inBlock >= 0 && inBlock < at.m_Held) {
      const auto n = static_cast<std::uint32_t>(
          std::min<std::int64_t>(at.m_Held - inBlock, count - delivered));
      std::memcpy(bytes + delivered, at.m_Block.data() + inBlock, n);
      delivered += n;
      at.m_Position += n;
      continue;
    }
    PlaceHandle();
    CFileManager& files = Engine().Files();
    const std::uint32_t wanted = count - delivered;
    // The file manager reads on where its size ends, so the size is asked again after a read.
    if (wanted >= kBlock) {
      const std::uint32_t read = files.Read(m_Handle, bytes + delivered, wanted);
      delivered += read;
      at.m_Position += read;
      at.m_HandleAt = at.m_Position;
      at.m_Size = files.GetSize(m_Handle);
      if (read < wanted) break;
      continue;
    }
    if (at.m_Block.empty()) at.m_Block.resize(kBlock);
    at.m_Held = files.Read(m_Handle, at.m_Block.data(), kBlock);
    at.m_BlockAt = at.m_Position;
    // The handle now stands after the block, so the next read that misses the block seeks back to
    // the position first.
    at.m_HandleAt = at.m_Position + at.m_Held;
    at.m_Size = files.GetSize(m_Handle);
    if (at.m_Held == 0) break;
  }
  return delivered;
}

std::uint64_t CLevelFileReader::LeftBeforeEnd() const {
  if (m_End < 0) return UINT64_MAX;
  const std::int64_t position = m_Shared->m_Position;
  return position < m_End ? std::uint64_t(m_End - position) : 0;
}

std::uint64_t CLevelFileReader::FileLeft() const {
  if (Cut()) return 0;
  const std::int64_t position = m_Shared->m_Position;
  const std::int64_t size = m_Shared->m_Size;
  if (position >= size) return 0;
  return std::uint64_t(size - position);
}

std::uint64_t CLevelFileReader::BytesLeft() const {
  // Zero after a short read, so any count checked against it fails.
  return m_ReadShort ? 0 : std::min(FileLeft(), LeftBeforeEnd());
}

void CLevelFileReader::Meet(std::string what) {
  // Only the first message is kept until Said clears it.
  if (!m_Shared->m_Unsaid.empty()) return;
  m_Shared->m_Unsaid = std::move(what);
  m_Shared->m_UnsaidWhere = Where();
}

// m_ReadShort is set on this reader even when another reader already cut the file. Emptying the
// block makes InBlock refuse, so every reader stops.
void CLevelFileReader::CutByTheFile() {
  m_ReadShort = true;
  if (Cut()) return;
  Shared& at = *m_Shared;
  at.m_Cut = true;
  Meet("fin de fichier");
  // The handle too reads nothing more, whoever reads it next.
  CFileManager& files = Engine().Files();
  files.Seek(m_Handle, 0, 2);
  at.m_Position = std::max(0, files.Tell(m_Handle));
  at.m_HandleAt = at.m_Position;
  at.m_Size = files.GetSize(m_Handle);
  at.m_Held = 0;
}

bool CLevelFileReader::More() {
  if (Cut() || m_ReadShort) return false;
  // Reaching a payload's end stops only this reader; the shared cut is left alone.
  if (LeftBeforeEnd() == 0) {
    m_ReadShort = true;
    return false;
  }
  if (FileLeft() == 0) {
    CutByTheFile();
    return false;
  }
  return true;
}

std::uint32_t CLevelFileReader::ReadBytes(void* bytes, std::uint32_t count) {
  if (const std::uint8_t* held = InBlock(count)) {
    std::memcpy(bytes, held, count);
    return count;
  }
  // Past an end that cut a value, nothing is read: what follows it could only be misread.
  if (m_ReadShort || Cut()) {
    m_ReadShort = true;
    return 0;
  }
  // The read is bounded by the payload's end. For example, with count 4 and 2 bytes left, allowed
  // is 2 and read is 2; since read is below count, the reader is marked short and the caller's
  // value fails.
  const auto allowed = std::uint32_t(std::min<std::uint64_t>(count, LeftBeforeEnd()));
  const std::uint32_t read = allowed == 0 ? 0 : Take(static_cast<std::uint8_t*>(bytes), allowed);
  // Fewer bytes than allowed means the file itself ended.
  if (read < allowed) {
    CutByTheFile();
  } else if (read < count) {
    m_ReadShort = true;
  }
  return read;
}

bool CLevelFileReader::ReadWordPast(std::uint32_t& word) {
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
  // Any byte other than 1, such as 2, reads as false.
  value = byte == 1;
  return true;
}

void CLevelFileReader::MoveToEnd() {
  // For a reader with no end (m_End -1), or an end past the known size, this takes the cut path.
  if (m_End >= 0 && m_End <= m_Shared->m_Size) {
    m_Shared->m_Position = m_End;
    return;
  }
  // The file ends before the reader's bytes do.
  CutByTheFile();
}

bool CLevelFileReader::ReadString(std::string& text) { return ReadCounted(text, true); }

bool CLevelFileReader::ReadText(std::string& text) { return ReadCounted(text, false); }

bool CLevelFileReader::ReadCounted(std::string& text, bool toZero) {
  std::int32_t count = 0;
  // Without a whole count, the text keeps its value and the answer is still true.
  if (!ReadI32(count)) return true;
  text.clear();
  if (count < 1) return true;
  // Every byte left is the string's: the end that comes first cuts it.
  const std::uint64_t inFile = FileLeft();
  const std::uint64_t inReader = LeftBeforeEnd();
  // The nearer end decides the outcome. For example, with 10 bytes left in the file, 50 in the
  // payload and a count of 20, the file cuts the string; with those two reversed, only this reader
  // is marked short.
  if (!CountFits(std::uint64_t(count), 1, std::min(inFile, inReader))) {
    if (inFile <= inReader) {
      CutByTheFile();
    } else {
      m_ReadShort = true;
    }
    return true;
  }
  if (count > kMaxLevelString) {
    m_TooLong = true;
    Meet("chaine de " + std::to_string(count) + " octets");
    // Skips the bytes so that the next value reads in step. The block check in Take still holds
    // after the jump.
    m_Shared->m_Position += count;
    return false;
  }
  if (const std::uint8_t* held = InBlock(static_cast<std::uint32_t>(count))) {
    text.assign(reinterpret_cast<const char*>(held), static_cast<std::size_t>(count));
  } else {
    // Grows the text as bytes arrive instead of reserving the count up front.
    ReadGrowing(text, static_cast<std::uint64_t>(count), [&](char* at, std::size_t n) {
      return ReadBytes(at, static_cast<std::uint32_t>(n));
    });
  }
  if (toZero) text.resize(std::strlen(text.c_str()));
  return true;
}

std::uint64_t CLevelFileReader::Position() const { return std::uint64_t(m_Shared->m_Position); }

std::string CLevelFileReader::Where() const {
  std::string where = Engine().Files().NameOf(m_Handle);
  const std::vector<Place>& places = m_Shared->m_Records;
  // Turns the index from 0 into a place from 1, such as index 2 of 5 giving "3 sur 5".
  const auto counted = [](const Place& count) {
    return std::to_string(std::uint64_t(count.m_Index) + 1) + " sur " + std::to_string(count.m_Of);
  };
  for (std::size_t i = 0; i < places.size(); ++i) {
    const Place& place = places[i];
    // A count is said with the record of its kind read inside it.
    const auto of = [&](std::size_t count, std::size_t record) {
      return places[count].m_Count && !places[record].m_Count &&
             std::strcmp(places[count].m_Kind, places[record].m_Kind) == 0;
    };
    // A count directly followed by a record of its kind is skipped here and shown after that
    // record's name. For example, it gives ", objet 'arbre' (3 sur 5)".
    if (i + 1 < places.size() && of(i, i + 1)) continue;
    where += std::string(", ") + place.m_Kind + " ";
    if (place.m_Count) {
      where += counted(place);
    } else {
      where += "'" + place.m_Name + "'";
      if (i > 0 && of(i - 1, i)) where += " (" + counted(places[i - 1]) + ")";
    }
  }
  return where;
}

CLevelFileReader::Record::Record(CLevelFileReader& reader, const char* operation, const char* kind)
    : m_Reader(reader), m_Operation(operation), m_Kind(kind), m_Listed(kind != nullptr) {
  // A null kind keeps the record out of Where, but it still logs when it closes.
  if (m_Listed) m_Reader.m_Shared->m_Records.push_back({kind, {}});
}

void CLevelFileReader::Record::Name(const std::string& name) {
  if (m_Listed) m_Reader.m_Shared->m_Records.back().m_Name = name;
}

CLevelFileReader::Record::~Record() {
  // The place is the one captured when the message was met, not the current one. Said then stops
  // the enclosing records from logging it again.
  if (!m_Reader.Unsaid().empty()) {
    WriteLog("Erreur( %s ) : %s (%s) !\n", m_Operation, m_Reader.Unsaid().c_str(),
             m_Reader.m_Shared->m_UnsaidWhere.c_str());
    m_Reader.Said();
  }
  if (m_Listed) m_Reader.m_Shared->m_Records.pop_back();
}

CLevelFileReader::Counted::Counted(CLevelFileReader& reader, const char* kind, std::uint32_t index,
                                   std::uint32_t count)
    : m_Reader(reader) {
  m_Reader.m_Shared->m_Records.push_back({kind, {}, true, index, count});
}

CLevelFileReader::Counted::~Counted() { m_Reader.m_Shared->m_Records.pop_back(); }
