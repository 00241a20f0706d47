#pragma once
// Stepping over multibyte text: a character is one byte, or two when its first byte leads a
// double-byte character of the code page. Texts come from text banks and scripts, so a lead
// byte just before the terminator is a character of its own and no step passes the terminator.
#include <cstdint>

#include "platform/text/code_page.h"

struct TextStep {
  const platform::CodePage* m_Page;
  char m_Terminator;

  bool IsLead(const char* p) const { return m_Page->IsLeadByte(static_cast<std::uint8_t>(*p)); }
  bool AtEnd(const char* p) const { return *p == m_Terminator; }
  std::int32_t Bytes(const char* p) const { return IsLead(p) && p[1] != m_Terminator ? 2 : 1; }
  // The next character; the caller stops at the terminator.
  const char* Next(const char* p) const { return p + Bytes(p); }
  // The character before p in a text starting at start; null when p is not after start.
  const char* Previous(const char* start, const char* p) const;
  // p advanced by at most count characters, stopping at the terminator.
  const char* Advance(const char* p, std::int64_t count) const;
  // Characters in [from, to).
  std::int32_t Count(const char* from, const char* to) const;
};
