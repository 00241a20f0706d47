/*
 * Three renderers measure and draw runs of multibyte text, each through its own platform path. The
 * ABC renderer builds one advance per byte from cached per-code ABC widths and hands them to
 * ExtTextOut. The placement renderer has the platform place and shape the characters, then draws
 * the resulting glyph indices with their advances. The justification renderer measures with text
 * extents and lets the platform spread extra pixels over blanks. The first two spread extra pixels
 * onto blank bytes with SpreadExtra in both Measure and Draw, so a width measured with an extra
 * matches the run drawn with it.
 */
#include "text/text_renderer.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "platform/system/byte_order.h"
#include "text/text_font.h"

using platform::AbcWidth;
using platform::IDeviceContext;
using platform::TextSize;

namespace {

// Bytes of the character at i within a range of bytes.
std::int32_t CharBytesAt(const TextStep& step, const char* text, std::int32_t i,
                         std::int32_t bytes) {
  // A lead byte in the range's last position counts as one byte, so a character never reaches past
  // the range: with 3 bytes and a lead at i 2 the answer is 1.
  return step.IsLead(text + i) && i + 1 < bytes ? 2 : 1;
}

// A negative byte count counts nothing, because std::max keeps the end at text.
std::int32_t CountBlanks(const char* text, std::int32_t bytes, char blank) {
  return std::int32_t(std::count(text, text + std::max(0, bytes), blank));
}

}  // namespace

std::int32_t CTextRenderer::BytesOf(const char* text, std::int32_t count) const {
  const TextStep step = m_Font->Step();
  // With a negative count the step runs to the terminator, since INT64_MAX characters are never
  // reached first. The result is the byte distance the step covered, so a count running past the
  // terminator stops there.
  const char* p = count < 0 ? step.Advance(text, INT64_MAX) : step.Advance(text, count);
  return std::int32_t(p - text);
}

std::int32_t CTextRenderer::CharsIn(const char* text, std::int32_t bytes) const {
  const TextStep step = m_Font->Step();
  std::int32_t n = 0;
  // The bound here is bytes, not the terminator. A lead in the last position is one character, and
  // 0 bytes give 0.
  for (std::int32_t i = 0; i < bytes; i += CharBytesAt(step, text, i, bytes)) ++n;
  return n;
}

bool CTextRenderer::MeasuresNothing(std::int32_t bytes, std::int32_t count, TextSize* size) const {
  // Count 0 is checked before bytes, so a zero count over an empty range still leaves size
  // untouched instead of setting the font height.
  if (count == 0) return true;
  if (bytes > 0) return false;
  *size = {0, m_Font->m_TextHeight};
  return true;
}

// ABC widths.

std::int32_t CAbcTextRenderer::Prepare(IDeviceContext* dc) {
  // A double-byte font needs a slot for every 16-bit code, and a single-byte font needs one per
  // byte value. The table is only reallocated when that size changes.
  const std::size_t size = m_Font->m_DoubleByte ? 65536 : 256;
  if (m_Table.size() != size) m_Table.assign(size, AbcWidth{});
  // Blocks are read again from the new font on first use: the values are the same as an eager
  // fill, without 256 platform calls for a double-byte font up front.
  m_BlockFilled.assign(size / 256, false);
  return 1;
}

const AbcWidth& CAbcTextRenderer::Abc(IDeviceContext* dc, std::uint32_t code) {
  // Codes beyond the table arise only when the table was sized for a single-byte font. Their width
  // goes through one static entry, so the reference returned holds only until the next such
  // lookup.
  if (code >= m_Table.size()) {
    // A double-byte character of a font prepared as single-byte: asked for on its own.
    static AbcWidth scratch;
    scratch = {};
    dc->GetCharAbcWidths(code, code, &scratch);
    return scratch;
  }
  // A block is 256 consecutive codes, read with one platform call the first time any code in it is
  // needed; for example, code 0x8341 fills 0x8300 through 0x83FF.
  const std::uint32_t block = code >> 8;
  if (!m_BlockFilled[block]) {
    dc->GetCharAbcWidths(block << 8, (block << 8) + 255, &m_Table[block << 8]);
    m_BlockFilled[block] = true;
  }
  return m_Table[code];
}

std::int32_t CAbcTextRenderer::GetWidths(IDeviceContext* dc, const char* text, std::int32_t bytes,
                                         std::int32_t extra, bool rightToLeft,
                                         std::int32_t* advances) {
  // An empty or negative range writes no advances. The code below needs first and last to be at
  // least 0.
  if (bytes <= 0) return 1;
  if (m_Table.empty()) Prepare(dc);
  const TextStep step = m_Font->Step();
  std::int32_t first = -1;
  std::int32_t last = -1;
  // Each character writes a + b + c into the slot of its last byte, and a double-byte character's
  // lead slot gets 0, so summing slots gives width either way. A two-byte character at i 4 writes
  // 0 to slot 4 and its advance to slot 5.
  for (std::int32_t i = 0; i < bytes;) {
    const std::int32_t n = CharBytesAt(step, text, i, bytes);
    const auto* u = reinterpret_cast<const std::uint8_t*>(text + i);
    // A double-byte code is its two bytes read big-endian, with the lead byte high.
    const AbcWidth& abc = Abc(dc, n == 2 ? ReadBe16(u) : u[0]);
    const std::int32_t slot = i + n - 1;
    if (n == 2) advances[i] = 0;
    advances[slot] = abc.a + std::int32_t(abc.b) + abc.c;
    if (first < 0) first = i;
    last = i;
    i += n;
  }
  // The first character is looked up by its first byte only. Its overhang is adjusted only when it
  // is single-byte, so a double-byte first character's lookup goes unused.
  const bool firstSingle = CharBytesAt(step, text, first, bytes) == 1;
  const std::int32_t lastSlot = last + CharBytesAt(step, text, last, bytes) - 1;
  const std::int32_t lastCode = lastSlot == last
                                    ? std::uint8_t(text[last])
                                    : ReadBe16(reinterpret_cast<const std::uint8_t*>(text + last));
  const AbcWidth firstAbc = Abc(dc, std::uint8_t(text[first]));
  const AbcWidth lastAbc = Abc(dc, std::uint32_t(lastCode));
  // The overhangs at the ends of a run stay inside it.
  if (!rightToLeft) {
    // Left to right, a last character with a negative c loses that c from its advance: a 2, b 10,
    // c -1 goes from 11 to 12. A single-byte first character's positive a is taken out of its
    // advance. Right to left swaps the roles of a and c at the two ends.
    if (lastAbc.c < 0) advances[lastSlot] = lastAbc.a + std::int32_t(lastAbc.b);
    if (firstSingle && firstAbc.a > 0) advances[first] -= firstAbc.a;
  } else {
    if (firstSingle && firstAbc.c < 0) advances[first] -= firstAbc.c;
    if (lastAbc.a > 0) advances[lastSlot] -= lastAbc.a;
  }
  // Extra pixels are added after the overhang changes, onto the slots of bytes equal to the font's
  // blank.
  SpreadExtra(text, bytes, char(m_Font->m_Blank), extra,
              [&](std::int32_t k, std::int32_t pixels) { advances[k] += pixels; });
  return 1;
}

std::int32_t CAbcTextRenderer::Measure(IDeviceContext* dc, const char* text, std::int32_t bytes,
                                       TextSize* size, std::int32_t extra, std::int32_t startByte,
                                       std::int32_t count) {
  if (MeasuresNothing(bytes, count, size)) return 1;
  // The advances cover the whole range with its extra, so a part measured from startByte includes
  // the blank shares and end overhangs as they are drawn.
  m_Advances.assign(std::size_t(bytes), 0);
  GetWidths(dc, text, bytes, extra, m_Font->m_RightToLeft, m_Advances.data());
  const TextStep step = m_Font->Step();
  std::int32_t width = 0;
  std::int32_t i = std::clamp(startByte, 0, bytes);
  // Counting starts at startByte clamped into the range and adds each character's last-byte slot
  // for count characters, or for all of them with -1. Over 6 single-byte bytes, startByte 2 and
  // count 2 add slots 2 and 3.
  for (std::int32_t done = 0; i < bytes && (count < 0 || done < count); ++done) {
    const std::int32_t n = CharBytesAt(step, text, i, bytes);
    width += m_Advances[std::size_t(i + n - 1)];
    i += n;
  }
  size->cx = width;
  size->cy = m_Font->m_TextHeight;
  return 1;
}

std::int32_t CAbcTextRenderer::Draw(IDeviceContext* dc, const char* text, std::int32_t count,
                                    TextPoint at, bool rightToLeft, std::int32_t extra) {
  // The byte length comes from the terminator-based step, so with count -1 Draw reads up to the
  // terminator, while Measure takes its byte count from the caller.
  const std::int32_t bytes = BytesOf(text, count);
  m_Advances.assign(std::size_t(bytes), 0);
  GetWidths(dc, text, bytes, extra, rightToLeft, m_Advances.data());
  dc->ExtTextOut(at.x, at.y, rightToLeft ? platform::ETO_RTLREADING : 0, nullptr, text, bytes,
                 m_Advances.data());
  return 1;
}

// Character placement.

std::int32_t CPlacementTextRenderer::Prepare(IDeviceContext* dc) {
  // Only the language-info bits inside the placement mask become flags. The shaping bit is kept
  // apart for Place's first glyph entry.
  const std::uint32_t info = dc->GetFontLanguageInfo();
  m_PlacementFlags = info & platform::FLI_MASK;
  m_GlyphShaping = (info & platform::GCP_GLYPHSHAPE) != 0;
  return 1;
}

std::int32_t CPlacementTextRenderer::Place(IDeviceContext* dc, const char* text, std::int32_t bytes,
                                           std::int32_t extra, bool rightToLeft, Results* r) {
  const std::size_t n = std::size_t(std::max(0, bytes));
  // Shaping can give a character more than one glyph (a Thai vowel that splits in two).
  const std::size_t room = n * kGlyphsPerByte;
  // Every buffer is reassigned and zeroed to this text's size, so entries from a longer earlier
  // text never carry over.
  r->outString.assign(n, 0);
  r->order.assign(n, 0);
  r->dx.assign(room, 0);
  r->classes.assign(n, 0);
  r->glyphs.assign(room, 0);
  // For right-to-left text the first character's class is preset and passed in through
  // GCP_CLASSIN.
  if (n > 0 && rightToLeft) r->classes[0] = char(platform::GCPCLASS_POSTBOUNDRTL);
  // text[n] is the byte just after the range. With shaping on and that byte neither zero nor a
  // blank, the first glyph entry is preset before placement.
  if (n > 0 && m_GlyphShaping && text[n] != 0 && text[n] != char(m_Font->m_Blank)) {
    r->glyphs[0] = 0x4000;
  }
  // The placement block is rebuilt on every call, because assign may have moved the buffers'
  // storage.
  r->gcp = {};
  r->gcp.outString = r->outString.data();
  r->gcp.order = r->order.data();
  r->gcp.dx = r->dx.data();
  r->gcp.classes = r->classes.data();
  r->gcp.glyphs = r->glyphs.data();
  r->gcp.glyphCount = std::uint32_t(room);
  r->gcp.maxFit = std::int32_t(n);
  // An empty text returns with empty buffers and no platform call.
  if (n == 0) return 1;
  dc->GetCharacterPlacement(text, bytes, 0x100000, &r->gcp,
                            m_PlacementFlags | platform::GCP_CLASSIN);
  // The results hold one entry per character: a blank's byte is found by its character.
  std::vector<std::int32_t>& charOf = m_CharOf;
  charOf.assign(n, 0);
  const TextStep step = m_Font->Step();
  // charOf gives every byte its character's index, with both bytes of a double-byte character
  // sharing one; lead, trail and blank give 0, 0 and 1.
  for (std::int32_t i = 0, c = 0; i < bytes; ++c) {
    const std::int32_t size = CharBytesAt(step, text, i, bytes);
    for (std::int32_t k = 0; k < size; ++k) charOf[std::size_t(i + k)] = c;
    i += size;
  }
  // A blank's share goes to the advance of the glyph its character maps to through order. An order
  // entry outside the glyph count is skipped.
  SpreadExtra(text, bytes, char(m_Font->m_Blank), extra, [&](std::int32_t k, std::int32_t pixels) {
    const std::uint32_t c = std::uint32_t(charOf[std::size_t(k)]);
    if (c < n && r->order[c] < r->gcp.glyphCount) r->dx[r->order[c]] += pixels;
  });
  return 1;
}

std::int32_t CPlacementTextRenderer::Measure(IDeviceContext* dc, const char* text,
                                             std::int32_t bytes, TextSize* size, std::int32_t extra,
                                             std::int32_t startByte, std::int32_t count) {
  if (MeasuresNothing(bytes, count, size)) return 1;
  Results& r = m_Results;
  // Place runs over the whole range with its extra, so a part's width includes its own blanks'
  // shares.
  Place(dc, text, bytes, extra, m_Font->m_RightToLeft, &r);
  const std::int32_t chars = CharsIn(text, bytes);
  // order is per character, so startByte becomes a character index by counting the characters
  // before it.
  const std::int32_t s = CharsIn(text, std::clamp(startByte, 0, bytes));
  // The end is clamped to the characters present: 5 characters with s 2 and count 10 give end 5.
  const std::int32_t end = count < 0 ? chars : std::min(chars, s + count);
  std::int32_t width = 0;
  // Characters that share a glyph count its advance once.
  for (std::int32_t i = s; i < end; ++i) {
    const std::uint32_t at = r.order[std::size_t(i)];
    if (at >= r.gcp.glyphCount) continue;
    // Each entry is zeroed as it is read, so the results are spent after one measurement and Place
    // runs again before the next.
    width += std::exchange(r.dx[at], 0);
  }
  size->cx = width;
  size->cy = m_Font->m_TextHeight;
  return 1;
}

std::int32_t CPlacementTextRenderer::Draw(IDeviceContext* dc, const char* text, std::int32_t count,
                                          TextPoint at, bool rightToLeft, std::int32_t extra) {
  const std::int32_t bytes = BytesOf(text, count);
  if (bytes == 0) return 1;
  Results& r = m_Results;
  Place(dc, text, bytes, extra, rightToLeft, &r);
  // The placed glyph indices go out with ETO_GLYPH_INDEX, together with the advances Place
  // adjusted for the extra.
  dc->ExtTextOut(at.x, at.y, platform::ETO_GLYPH_INDEX, nullptr, r.glyphs.data(),
                 std::int32_t(r.gcp.glyphCount), r.dx.data());
  return 1;
}

// Platform justification.

std::int32_t CJustifyTextRenderer::Measure(IDeviceContext* dc, const char* text, std::int32_t bytes,
                                           TextSize* size, std::int32_t extra,
                                           std::int32_t startByte, std::int32_t count) {
  if (MeasuresNothing(bytes, count, size)) return 1;
  if (count < 0) {
    // The whole-range width is the platform extent minus the last byte's negative c, so a trailing
    // overhang stays inside: 40 with c -2 gives 42.
    dc->GetTextExtentPoint32(text, bytes, size);
    AbcWidth abc;
    // A failed query only skips the overhang.
    if (dc->GetCharAbcWidths(std::uint8_t(text[bytes - 1]), std::uint8_t(text[bytes - 1]), &abc) &&
        abc.c < 0) {
      size->cx -= abc.c;
    }
    return 1;
  }
  startByte = std::clamp(startByte, 0, bytes);
  // counted is the part's byte length, capped at what remains of the range, because BytesOf walks
  // to the terminator.
  const std::int32_t counted = std::min(BytesOf(text + startByte, count), bytes - startByte);
  TextSize before;
  TextSize through;
  dc->GetTextExtentPoint32(text, startByte, &before);
  dc->GetTextExtentPoint32(text, startByte + counted, &through);
  // A part's width is the extent through its end minus the extent before its start, so it is
  // measured after the bytes that precede it: 55 and 30 give 25.
  size->cx = through.cx - before.cx;
  size->cy = through.cy;
  const char blank = char(m_Font->m_Blank);
  const std::int32_t blanks = CountBlanks(text, bytes, blank);
  if (blanks > 0) {
    const std::int32_t inside = CountBlanks(text + startByte, counted, blank);
    // Extra is shared over every blank of the whole range, and the part takes its own blanks'
    // share rounded to nearest: 3 of 6 blanks with extra 10 add 5.
    size->cx = std::int32_t(double(inside) * extra / blanks + size->cx + 0.5);
  }
  return 1;
}

std::int32_t CJustifyTextRenderer::Draw(IDeviceContext* dc, const char* text, std::int32_t count,
                                        TextPoint at, bool rightToLeft, std::int32_t extra) {
  const std::int32_t bytes = BytesOf(text, count);
  if (bytes == 0) return 1;
  const std::int32_t blanks = CountBlanks(text, bytes, char(m_Font->m_Blank));
  const bool justify = extra != 0 && blanks > 0;
  // Justification is set only for this draw and reset to 0, 0 afterwards, so later extents on the
  // context are not widened. With no extra or no blanks the context is not touched.
  if (justify) dc->SetTextJustification(extra, blanks);
  dc->ExtTextOut(at.x, at.y, rightToLeft ? platform::ETO_RTLREADING : 0, nullptr, text, bytes,
                 nullptr);
  if (justify) dc->SetTextJustification(0, 0);
  return 1;
}
