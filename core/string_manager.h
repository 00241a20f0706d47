#pragma once
// The text bank: every text the player reads, with the sound file of dialogue lines, by 32-bit
// id. Loaded once from "Txt\qzr_new.bin" of the current language through the file manager.
//
// Bank file (little-endian): "STRv02.00.00" (12 bytes), a kept 32-bit value, the entry count N,
// N entries of {id, sound-file length, text length, value}, then for each distinct id in
// ascending order its sound-file name and its text, each as many bytes as its length says (a
// stored terminating zero counts).
#include <cstdint>
#include <map>
#include <string>

class CFileManager;

class CStringManager {
 public:
  static constexpr char kMagic[] = "STRv02.00.00";
  static constexpr std::size_t kMagicSize = 12;

  CStringManager();
  virtual ~CStringManager();
  CStringManager(const CStringManager&) = delete;
  CStringManager& operator=(const CStringManager&) = delete;

  // Reads a bank through the installed engine's file manager, or through `files`. Records are
  // added or overwritten, none removed. Only a missing file or a wrong magic (as far as the
  // file's bytes go) answers false and leaves the bank as it was. A bank cut short adds every
  // record whose two strings it holds whole, in id order up to the first it does not, and says
  // so in one log line; a cut header adds nothing.
  bool Load(const char* fileName);
  bool Load(CFileManager& files, const char* fileName);

  // The empty text for id 0, for an id the bank lacks and for an empty text. Valid until the
  // record is cleared or loaded over.
  const std::string& GetText(std::uint32_t id) const;
  // Both strings of an id; false, outputs untouched, when the bank lacks it.
  bool GetTexts(std::uint32_t id, std::string& text, std::string& soundFile) const;
  void Clear();

  std::uint32_t GetHeaderValue() const { return m_HeaderValue; }

 private:
  struct CTextRecord {
    std::uint32_t m_Value = 0;  // kept, unused
    std::uint32_t m_TextLength = 0;
    std::uint32_t m_SoundLength = 0;
    std::string m_SoundFile;
    std::string m_Text;
  };

  std::uint32_t m_HeaderValue = 0;
  std::map<std::uint32_t, CTextRecord> m_Entries;
};
