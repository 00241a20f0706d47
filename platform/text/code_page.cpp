/*
 * Builds, once per listed code page, a table from codes to Unicode characters by converting every
 * single byte and, on double-byte pages, every lead-and-trail pair through iconv into UTF-32LE.
 * Two-byte codes index the table as big-endian numbers, lead byte high. Find builds each page at
 * most once, even across threads; Get falls back to page 1252 for any unlisted id.
 */
#include "platform/text/code_page.h"

#include <iconv.h>

#include <memory>
#include <mutex>

#include "platform/system/byte_order.h"

namespace platform {
namespace {

struct LeadRange {
  std::uint8_t first;
  std::uint8_t last;
};

struct CodePageRow {
  std::int32_t id;
  const char* iconvName;
  LeadRange leads[2];  // empty ranges (first > last) for single-byte pages
};

constexpr CodePageRow kCodePages[] = {
    {1252, "CP1252", {{1, 0}, {1, 0}}},     {1250, "CP1250", {{1, 0}, {1, 0}}},
    {1251, "CP1251", {{1, 0}, {1, 0}}},     {932, "CP932", {{0x81, 0x9F}, {0xE0, 0xFC}}},
    {936, "CP936", {{0x81, 0xFE}, {1, 0}}}, {949, "CP949", {{0x81, 0xFE}, {1, 0}}},
    {950, "CP950", {{0x81, 0xFE}, {1, 0}}}, {1255, "CP1255", {{1, 0}, {1, 0}}},
    {1256, "CP1256", {{1, 0}, {1, 0}}},     {874, "CP874", {{1, 0}, {1, 0}}},
};
constexpr std::size_t kPageCount = std::size(kCodePages);

// One character of 1 or 2 bytes through iconv; U+FFFD when it does not convert whole.
char32_t Convert(iconv_t cd, const std::uint8_t* bytes, std::size_t count) {
  char in[2] = {char(bytes[0]), count > 1 ? char(bytes[1]) : '\0'};
  char32_t out[4] = {};
  char* inp = in;
  std::size_t inLeft = count;
  char* outp = reinterpret_cast<char*>(out);
  std::size_t outLeft = sizeof(out);
  // Resets the converter's shift state so an earlier character cannot change this one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // Pages with combining marks (1255) hold a letter back until they see what follows it.
  if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == std::size_t(-1) || inLeft != 0 ||
      iconv(cd, nullptr, nullptr, &outp, &outLeft) == std::size_t(-1) ||
      outLeft != sizeof(out) - sizeof(char32_t)) {
    // A result counts only when all input is consumed, the flush succeeds and exactly one 4-byte
    // character came out; a pair giving two characters or none answers U+FFFD.
    return kReplacementCharacter;
  }
  return out[0];
}

}  // namespace

CodePage::CodePage(std::int32_t id, bool doubleByte, const char* iconvName)
    : m_Id(id), m_DoubleByte(doubleByte) {
  // Every slot starts as U+FFFD, so codes the loops skip, such as lead bytes alone or pairs with
  // trail bytes below 0x40, stay unconvertible.
  m_Characters.assign(doubleByte ? 65536 : 256, kReplacementCharacter);
  for (const CodePageRow& row : kCodePages) {
    if (row.id != id) continue;
    for (const LeadRange& range : row.leads) {
      // An empty range such as {1, 0} marks no byte, so single-byte pages have no leads.
      for (unsigned b = range.first; b <= range.last; ++b) m_Lead[b] = true;
    }
  }
  iconv_t cd = iconv_open("UTF-32LE", iconvName);
  if (cd == iconv_t(-1)) return;  // every character stays U+FFFD
  for (unsigned b = 0; b < 256; ++b) {
    if (m_Lead[b]) continue;
    const std::uint8_t byte = std::uint8_t(b);
    // On single-byte pages bytes below 0x80 are taken as they are, without iconv; on double-byte
    // pages every byte goes through iconv.
    m_Characters[b] = b < 0x80 && !doubleByte ? char32_t(b) : Convert(cd, &byte, 1);
  }
  for (unsigned lead = 0; lead < 256 && doubleByte; ++lead) {
    if (!m_Lead[lead]) continue;
    // Trail bytes run from 0x40 to 0xFF: lead 0x81 with trail 0x40 fills slot 0x8140.
    for (unsigned trail = 0x40; trail < 256; ++trail) {
      const std::uint8_t pair[2] = {std::uint8_t(lead), std::uint8_t(trail)};
      m_Characters[ReadBe16(pair)] = Convert(cd, pair, 2);
    }
  }
  iconv_close(cd);
}

const CodePage* CodePage::Find(std::int32_t id) {
  static std::unique_ptr<CodePage> pages[kPageCount];
  static std::once_flag filled[kPageCount];
  for (std::size_t i = 0; i < kPageCount; ++i) {
    if (kCodePages[i].id != id) continue;
    std::call_once(filled[i], [i] {
      const CodePageRow& row = kCodePages[i];
      // A page is double-byte when its first lead range is non-empty.
      pages[i] = std::make_unique<CodePage>(row.id, row.leads[0].first <= row.leads[0].last,
                                            row.iconvName);
    });
    // call_once holds other callers until the table is built, so the pointer they read points at a
    // whole page.
    return pages[i].get();
  }
  return nullptr;
}

const CodePage& CodePage::Get(std::int32_t id) {
  const CodePage* page = Find(id);
  // 1252 is a listed page, so the fallback always finds an object.
  return page ? *page : *Find(1252);
}

std::uint32_t CodePage::CodeAt(const char* text, std::size_t bytes) const {
  const auto* p = reinterpret_cast<const std::uint8_t*>(text);
  // A two-byte code is read lead byte first, matching the table's indexing; any other count reads
  // just the first byte.
  return bytes == 2 ? ReadBe16(p) : p[0];
}

}  // namespace platform
