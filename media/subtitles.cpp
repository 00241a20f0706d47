/*
 * Reads a whole subtitle file through the file manager into memory, then calls the virtual
 * ParseEntry repeatedly until a parse fails or the input ends. The base reader and the SRT reader
 * differ only in ParseEntry. GetText then serves the entries from a cursor that only moves
 * forward, so Load must come before GetText, and the times passed to GetText should not go
 * backwards.
 */
#include "media/subtitles.h"

#include <algorithm>
#include <cstdint>
#include <sstream>

#include "core/engine_interface.h"
#include "core/file_manager.h"
#include "core/file_reads.h"
#include "framework/log.h"

namespace {

// hh:mm:ss,mmm with any one character between the numbers; the character after the
// milliseconds is skipped only when asked.
float ReadSrtTime(std::istream& in, bool skipAfter) {
  std::int64_t hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
  in >> hours;
  in.ignore(1);
  in >> minutes;
  in.ignore(1);
  in >> seconds;
  in.ignore(1);
  in >> milliseconds;
  if (skipAfter) in.ignore(1);
  // Summed as doubles: a file's digits may pass any integer's range.
  return static_cast<float>(static_cast<double>(hours) * 3600 + static_cast<double>(minutes) * 60 +
                            static_cast<double>(seconds)) +
         static_cast<float>(milliseconds) * 0.001f;
}

void DropCarriageReturn(std::string& line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace

bool CSubTitleReader::Load(const char* name) {
  Clear();
  CFileManager& files = m_Files ? *m_Files : InstalledEngine()->Files();
  std::uint32_t handle = 0;
  if (name == nullptr || !files.Open(handle, name, "rb")) {
    files.Close(handle);
    return false;
  }
  std::string buffer;
  const bool whole = ReadFileRest(files, handle, buffer);
  files.Close(handle);
  if (!whole) {
    WriteLog("Error reading Subtitle file");
    return false;
  }
  const std::size_t size = buffer.size();

  std::istringstream in(buffer);
  while (true) {
    SubTitleEntry entry;
    ParseEntry(in, entry.start, entry.end, entry.text);
    // A failed parse is dropped rather than stored, so a trailing partial entry is lost.
    if (in.fail()) break;
    m_Entries.push_back(std::move(entry));
    // Past the last byte the stream is at its end; tellg would mark it failed.
    if (in.eof() || in.tellg() >= static_cast<std::streamoff>(size)) break;
  }
  Rewind();
  return true;
}

void CSubTitleReader::Clear() {
  m_Entries.clear();
  m_Cursor = 0;
}

std::string CSubTitleReader::GetText(float t) {
  if (m_Cursor >= m_Entries.size()) return {};
  const SubTitleEntry& entry = m_Entries[m_Cursor];
  // The bounds are strict, so text is returned only strictly inside an entry. With entries 1–2 and
  // 3–4, a call at 2.5 moves the cursor to the second entry and returns empty; a later call at 3.5
  // returns the second entry's text.
  if (entry.start < t && t < entry.end) return entry.text;
  while (m_Cursor < m_Entries.size() && t > m_Entries[m_Cursor].end) ++m_Cursor;
  return {};
}

void CSubTitleReader::ParseEntry(std::istream& in, float& start, float& end, std::string& text) {
  in.ignore(1);
  in >> start;
  in.ignore(2);
  in >> end;
  in.ignore(1);
  std::getline(in, text);
  // '|' in the text marks a line break.
  std::replace(text.begin(), text.end(), '|', '\n');
}

void CSrtSubTitleReader::ParseEntry(std::istream& in, float& start, float& end, std::string& text) {
  std::string line;
  std::getline(in, line);  // the entry's number
  start = ReadSrtTime(in, true);
  // With "00:00:01,000 --> 00:00:02,000", the earlier skip takes the space and this takes "--> ".
  in.ignore(4);
  end = ReadSrtTime(in, false);
  std::getline(in, line);

  std::getline(in, text);
  DropCarriageReturn(text);
  while (std::getline(in, line)) {
    DropCarriageReturn(line);
    if (line.empty()) return;
    // Continuation lines are joined with CR LF; a blank line or the end of input ends the entry.
    text += "\r\n";
    text += line;
  }
}
