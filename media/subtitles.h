#pragma once
// Timed movie subtitles read whole from a data file beside the movie. The reader keeps the
// entries in file order and a cursor that only moves forward with the movie time, so asking for
// the text of each frame costs one comparison. How one entry is written is the virtual part:
// the base reads "{start}{end}text" lines, CSrtSubTitleReader the SubRip layout.
#include <cstddef>
#include <istream>
#include <string>
#include <vector>

class CFileManager;

struct SubTitleEntry {
  float start = 0.0f;  // seconds
  float end = 0.0f;
  std::string text;
};

class CSubTitleReader {
 public:
  CSubTitleReader() = default;
  virtual ~CSubTitleReader() = default;
  CSubTitleReader(const CSubTitleReader&) = delete;
  CSubTitleReader& operator=(const CSubTitleReader&) = delete;

  // Reads and parses the whole file through the file manager; false when it cannot be opened or
  // read. Entries up to the first one that cannot be read are kept.
  bool Load(const char* name);
  void Rewind() { m_Cursor = 0; }
  // The text to show at movie time t (both ends excluded), or an empty text.
  std::string GetText(float t);
  void Clear();

  // Reads one entry; the stream fails when it cannot.
  virtual void ParseEntry(std::istream& in, float& start, float& end, std::string& text);

  const std::vector<SubTitleEntry>& Entries() const { return m_Entries; }
  // The engine's file manager unless one is set.
  void SetFileManager(CFileManager* files) { m_Files = files; }

 private:
  std::size_t m_Cursor = 0;
  std::vector<SubTitleEntry> m_Entries;
  CFileManager* m_Files = nullptr;
};

class CSrtSubTitleReader : public CSubTitleReader {
 public:
  void ParseEntry(std::istream& in, float& start, float& end, std::string& text) override;
};
