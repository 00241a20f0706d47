#pragma once
// The multibyte code pages of the game's texts: which bytes lead a double-byte character and
// which Unicode character each character stands for. Tables are filled once per page through
// iconv and then only read; the page is always named by the caller (the engine's current one),
// never taken from the C locale.
#include <array>
#include <cstdint>
#include <vector>

namespace platform {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

class CodePage {
 public:
  // The table of a page; null for a page this system does not offer (see kCodePages).
  static const CodePage* Find(std::int32_t id);
  // The table of a page, 1252 in place of one that is not offered.
  static const CodePage& Get(std::int32_t id);

  std::int32_t Id() const { return m_Id; }
  bool IsDoubleByte() const { return m_DoubleByte; }
  bool IsLeadByte(std::uint8_t byte) const { return m_Lead[byte]; }
  // A single byte, or lead * 256 + trail; U+FFFD for a code the page does not define.
  char32_t ToUnicode(std::uint32_t code) const {
    return code < m_Characters.size() ? m_Characters[code] : kReplacementCharacter;
  }
  // Bytes of the character at text (1 or 2, never past end; 0 at end).
  std::size_t CharBytes(const char* text, const char* end) const {
    if (text >= end) return 0;
    return IsLeadByte(static_cast<std::uint8_t>(*text)) && end - text >= 2 ? 2 : 1;
  }
  // The code of the character at text, as taken by ToUnicode.
  std::uint32_t CodeAt(const char* text, std::size_t bytes) const;

  // Built by Find; public for std::make_unique.
  CodePage(std::int32_t id, bool doubleByte, const char* iconvName);

 private:
  std::int32_t m_Id;
  bool m_DoubleByte;
  std::array<bool, 256> m_Lead{};
  std::vector<char32_t> m_Characters;  // 256 entries, or 65536 for a double-byte page
};

}  // namespace platform
