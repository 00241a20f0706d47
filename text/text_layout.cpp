/*
 * Lays out and draws text inside a box with margins. Draw saves the device context state, then
 * runs the stages in order. SplitParagraphs copies each paragraph with a terminator, and
 * BuildLines cuts paragraphs into lines by measuring with the font's renderer and asking its
 * line-break rule. AlignLines sets horizontal offsets or justification extra, and PlaceLines sets
 * vertical offset, gap and rounding remainder. DrawLines draws the visible runs and reports line
 * rectangles and, through CollectRegions, the rectangles of the caller's registered ranges. Init
 * records the NT flag, and the font must be selected first so that a renderer exists.
 */
#include "text/text_layout.h"

#include <algorithm>
#include <cstdio>

#include "framework/library_version.h"
#include "framework/log.h"
#include "platform/display/message_box.h"
#include "text/language.h"

using platform::IDeviceContext;
using platform::Rect;
using platform::TextSize;

// Line rectangles.

void CTextLineRects::AddRect(std::int32_t x, std::int32_t y, std::int32_t width,
                             std::int32_t height, const char* textPos) {
  // Stored as left, top, right, bottom: x 10 with width 50 gives right 60.
  m_Rects.push_back({{x, y, x + width, y + height}, textPos});
}

// A null output or an index outside 0 to GetCount()-1 answers false and leaves the output
// untouched.
bool CTextLineRects::GetRect(std::int32_t index, Rect* rect) const {
  if (!rect || index < 0 || index >= GetCount()) return false;
  *rect = m_Rects[std::size_t(index)].m_Rect;
  return true;
}

bool CTextLineRects::GetTextPos(std::int32_t index, const char** textPos) const {
  if (!textPos || index < 0 || index >= GetCount()) return false;
  *textPos = m_Rects[std::size_t(index)].m_TextPos;
  return true;
}

// Regions.

void CTextRegions::ClearAll() {
  m_Ranges.clear();
  m_Rects.clear();
}

// A null start is refused; a negative count is treated as 0 characters.
bool CTextRegions::AddRange(const char* start, std::int32_t count, std::int32_t value) {
  if (!start) return false;
  // Ranges are registered before the layout knows the font: NUL ends the text here.
  const TextStep step{&platform::CodePage::Get(CurrentCodePage()), '\0'};
  auto endOf = [&](const char* s, std::int32_t n) { return step.Advance(s, std::max(0, n)); };
  const char* end = endOf(start, count);
  for (const TextRange& range : m_Ranges) {
    const char* from = range.m_Start;
    const char* to = endOf(from, range.m_Count);
    // Each endpoint of the new range is tested against each stored range with both bounds
    // included, so a range that only touches another at its end is refused as well.
    if ((start >= from && start <= to) || (end >= from && end <= to)) return false;
  }
  m_Ranges.push_back({start, count, value});
  return true;
}

const TextRegionRect* CTextRegions::GetFirst() {
  m_Cursor = 0;
  return GetNext();
}

const TextRegionRect* CTextRegions::GetNext() {
  return m_Cursor < m_Rects.size() ? &m_Rects[m_Cursor++] : nullptr;
}

// Layout.

CTextLayout::~CTextLayout() { m_Paragraphs.clear(); }

void CTextLayout::SetError(std::int32_t code, std::int32_t detail) {
  m_ErrorCode = code;
  m_ErrorDetail = detail;
}

// A version mismatch only warns, through a message box or the log if the box cannot be shown; the
// call fails only when the OS version cannot be read, and the NT flag then keeps its previous
// value.
bool CTextLayout::Init(std::int32_t version) {
  SetError(0, 0);
  if (version != kTextLibraryVersion) {
    const std::string text = LibraryVersionWarning("ZELKTD.H", version, kTextLibraryVersion) + "\n";
    if (!platform::ShowMessageBox("WARNING...", text.c_str())) {
      WriteLog("WARNING...\n%s", text.c_str());
    }
  }
  m_Banner = kTextLibraryBanner;
  platform::OsVersionInfo info;
  if (!platform::GetOsVersion(&info)) return false;
  SetTextPlatformNT(info.platformId == platform::VER_PLATFORM_WIN32_NT);
  return true;
}

bool CTextLayout::Draw(IDeviceContext* dc, CTextLineRects* lineRects, CTextRegions* regions) {
  SetError(0, 0);
  m_Paragraphs.clear();
  m_DC = dc;
  if (!dc) return false;
  // With saving on, the map mode, alignment, colours, background mode and the font replaced by the
  // current one are put back after the layout, whether or not it succeeded.
  const bool saved = m_SaveContext;
  if (saved) {
    m_Saved.m_MapMode = dc->GetMapMode();
    m_Saved.m_TextAlign = dc->GetTextAlign();
    m_Saved.m_TextColour = dc->GetTextColor();
    m_Saved.m_BackColour = dc->GetBkColor();
    m_Saved.m_BackMode = dc->GetBkMode();
    m_Saved.m_Object = m_Font.m_CurrentFont ? dc->SelectFont(m_Font.m_CurrentFont) : nullptr;
  }
  dc->SetMapMode(platform::MM_TEXT);
  dc->SetTextAlign(platform::TA_LEFT | platform::TA_TOP);
  if (m_Font.m_CurrentFont) dc->SelectFont(m_Font.m_CurrentFont);
  // Without text nothing is built, and regions keep the results of the previous Draw.
  const bool split = SplitParagraphs();
  if (split) {
    if (regions) regions->ClearResults();
    BuildLines();
    AlignLines();
    PlaceLines();
    DrawLines(lineRects, regions);
  }
  if (saved) {
    dc->SetMapMode(m_Saved.m_MapMode);
    dc->SetTextAlign(m_Saved.m_TextAlign);
    dc->SetTextColor(m_Saved.m_TextColour);
    dc->SetBkColor(m_Saved.m_BackColour);
    dc->SetBkMode(m_Saved.m_BackMode);
    if (m_Saved.m_Object) dc->SelectFont(m_Saved.m_Object);
  }
  return split;
}

// Each paragraph is copied into m_ParagraphBytes and followed by the terminator, so the walks of
// the later stages stop at its end. For example "ab\ncd" in LF mode gives "ab" and "cd", each with
// its own terminator; a line end just before the text's end gives an empty last paragraph.
bool CTextLayout::SplitParagraphs() {
  if (!m_Text || m_TextLength == 0) {
    SetError(kTextErrorNoText, 0);
    return false;
  }
  const TextStep step = m_Font.Step();
  m_ParagraphBytes.clear();
  auto add = [&](const char* from, const char* to) {
    const std::size_t offset = m_ParagraphBytes.size();
    m_ParagraphBytes.insert(m_ParagraphBytes.end(), from, to);
    m_ParagraphBytes.push_back(char(m_Font.m_Terminator));
    m_Paragraphs.push_back({from, offset, m_ParagraphBytes.size() - offset});
  };
  const char* start = m_Text;
  for (const char* p = m_Text;;) {
    if (step.AtEnd(p)) {
      add(start, p);
      return true;
    }
    if (m_Font.IsLineEnd(p)) {
      add(start, p);
      // CR LF mode steps over both bytes; the other modes step over one.
      p += m_Font.m_LineEndMode == 2 ? 2 : 1;
      start = p;
      continue;
    }
    p = step.Next(p);
  }
}

// In strip-blank mode, bytes equal to the font's break character are dropped; the terminator is
// always appended, so every copy can be walked like a paragraph.
void CTextLayout::AppendRunBytes(const char* first, std::int32_t bytes,
                                 std::vector<char>& to) const {
  for (std::int32_t i = 0; i < bytes; ++i) {
    if (m_Font.m_StripBlanks && std::uint8_t(first[i]) == m_Font.m_Blank) continue;
    to.push_back(first[i]);
  }
  to.push_back(char(m_Font.m_Terminator));
}

// Measures [first, last] with last included, as last plus its own byte count shows, and answers x0
// plus the width. A null or earlier last measures nothing and answers x0 with height 0.
std::int32_t CTextLayout::MeasureRange(const char* first, const char* last, std::int32_t x0,
                                       std::int32_t* height) {
  *height = 0;
  if (!last || last < first) return x0;
  const TextStep step = m_Font.Step();
  const auto bytes = std::int32_t(last + step.Bytes(last) - first);
  if (bytes < 0) {
    SetError(kTextErrorMeasureLength, bytes);
    return x0;
  }
  if (!m_Font.m_Renderer) {
    SetError(kTextErrorRenderer, 0);
    return x0;
  }
  TextSize size;
  if (m_Font.m_StripBlanks) {
    m_Measured.clear();
    AppendRunBytes(first, bytes, m_Measured);
    // The strip-blank copy is measured without its terminator, hence the size minus one.
    m_Font.m_Renderer->Measure(m_DC, m_Measured.data(), std::int32_t(m_Measured.size() - 1), &size,
                               0, 0, -1);
  } else {
    m_Font.m_Renderer->Measure(m_DC, first, bytes, &size, 0, 0, -1);
  }
  *height = size.cy;
  return x0 + size.cx;
}

// first and last bound the run inclusively, as in MeasureRange; the run's text is copied into
// m_RunBytes, where m_TextBytes counts the terminator and m_SourceBytes the unstripped bytes of
// the caller's text.
void CTextLayout::AddRun(std::int32_t lineNumber, std::int32_t height, std::int32_t xStart,
                         std::int32_t xEnd, const char* first, const char* last, const char* source,
                         bool lastFlag) {
  const TextStep step = m_Font.Step();
  const std::int32_t bytes =
      !last || last < first ? 0 : std::int32_t(last + step.Bytes(last) - first);
  if (bytes < 0) {
    SetError(kTextErrorRunLength, bytes);
    return;
  }
  // A line number past the stored lines opens a new line whose runs start at the next run index;
  // otherwise the run joins the last line.
  if (std::size_t(lineNumber) >= m_Lines.size()) {
    m_Lines.emplace_back();
    m_Lines.back().m_FirstRun = m_Runs.size();
  }
  TextLine& line = m_Lines.back();
  TextRun run;
  run.m_X = xStart;
  // An empty run takes the font's text height, so an empty paragraph still takes up a line.
  run.m_Height = bytes == 0 ? m_Font.m_TextHeight : height;
  run.m_Width = xEnd - xStart;
  run.m_TextOffset = m_RunBytes.size();
  AppendRunBytes(first, bytes, m_RunBytes);
  run.m_TextBytes = m_RunBytes.size() - run.m_TextOffset;
  run.m_TextColour = m_TextColour;
  run.m_BackColour = m_BackColour;
  run.m_Transparent = m_Transparent;
  run.m_Source = source;
  run.m_SourceBytes = bytes;
  line.m_Width += run.m_Width;
  line.m_Source = source;
  line.m_Height = std::max(line.m_Height, run.m_Height);
  line.m_Last = lastFlag;
  ++line.m_RunCount;
  m_Runs.push_back(run);
}

// Line numbers run on across paragraphs because every paragraph appends to the same lines and
// runs.
void CTextLayout::BuildLines() {
  m_Lines.clear();
  m_Runs.clear();
  m_RunBytes.clear();
  std::int32_t lineNumber = 0;
  for (const TextParagraph& paragraph : m_Paragraphs) BuildParagraph(paragraph, lineNumber);
}

// Finds each line's overflow by measuring, asks the line-break rule where to end the line, and
// adds one run per line until the paragraph's terminator.
void CTextLayout::BuildParagraph(const TextParagraph& paragraph, std::int32_t& lineNumber) {
  const TextStep step = m_Font.Step();
  const char* P = ParagraphText(paragraph);
  const std::int32_t xStart = m_Box.left + m_LeftMargin;
  const std::int32_t limit = m_Box.right - m_RightMargin;
  const std::int32_t average = m_Font.m_AverageCharWidth;
  // First guess at the characters per line: a box from 0 to 200 with margins 10 and 10 and an
  // average width of 6 gives (190 - 10) / 6 = 30; a zero or negative average starts from 0.
  const std::int32_t estimate = average > 0 ? std::max(0, (limit - xStart) / average) : 0;
  const char blank = char(m_Font.m_Blank);
  const char tab = char(m_Font.m_Tab);
  auto source = [&](const char* p) { return paragraph.m_Source + (p - P); };
  // Walks back stop at the line's start, a character boundary: walking to the paragraph's
  // start for every line made an unbroken text quadratic, and whatever lies before the line
  // start can only say that the line has no break point.
  auto before = [&](const char* L, const char* p) { return step.Previous(L, p); };
  // Measures the characters before c, so xEnd is the width of [L, c).
  auto measure = [&](const char* L, const char* c, std::int32_t* height) {
    return MeasureRange(L, before(L, c), xStart, height);
  };
  auto addRun = [&](const char* L, const char* end, bool last) {
    std::int32_t height = 0;
    const std::int32_t xEnd = measure(L, end, &height);
    AddRun(lineNumber, height, xStart, xEnd, L, before(L, end), source(L), last);
    ++lineNumber;
  };
  auto skipBlanks = [&](const char* p) {
    while (*p == blank && !step.AtEnd(p)) p = step.Next(p);
    return p;
  };

  for (const char* L = P;;) {
    const char* c = step.Advance(L, estimate);
    // Every line takes at least one character, even one that overflows a narrow box: a line
    // cut before its only character would come back at the same place for ever.
    if (c == L && !step.AtEnd(L)) c = step.Next(L);
    std::int32_t height = 0;
    std::int32_t xEnd = measure(L, c, &height);
    // Growing stops at the first c whose [L, c) overflows, so c ends just past the overflowing
    // character, or at the terminator if everything fits.
    if (xEnd <= limit) {
      while (!step.AtEnd(c)) {
        c = step.Next(c);
        xEnd = measure(L, c, &height);
        if (xEnd > limit) break;
      }
    } else {
      // Shrinking never goes back to L. A fitting step restores the last overflowing c, so both
      // branches leave c just past the first character that overflows, as FindBreak expects; a
      // null from Previous also ends the walk.
      while (const char* back = before(L, c)) {
        if (back == L) break;
        const char* kept = c;
        const std::int32_t keptEnd = xEnd;
        c = back;
        xEnd = measure(L, c, &height);
        if (xEnd <= limit) {
          c = kept;
          xEnd = keptEnd;
          break;
        }
      }
    }
    // A paragraph that fits ends here with a last line; c == L at the terminator is an empty
    // paragraph.
    if (step.AtEnd(c) && (xEnd <= limit || c == L)) {
      addRun(L, c, true);
      return;
    }
    std::int32_t skip = 0;
    // Without a rule, B is L and the line is treated as having no break point.
    const char* B = m_Font.m_LineBreaker ? m_Font.m_LineBreaker->FindBreak(P, L, c, &skip) : L;
    const char* next;
    if (B > L) {
      addRun(L, B, false);
      // The rule's skip characters are stepped over, then any blanks; tabs are not skipped here.
      next = skipBlanks(step.Advance(B, skip));
    } else if (m_CutLongWords) {
      // Cutting drops the overflowing character; if nothing would remain, that character stays so
      // the line is not empty.
      const char* cut = before(L, c);
      if (!cut || cut == L) cut = c;
      addRun(L, cut, step.AtEnd(cut));
      if (step.AtEnd(cut)) return;
      next = cut;
    } else {
      // No break point and no cutting: the line runs on to the first blank or tab after the
      // overflow, or to the paragraph's end.
      const char* end = c;
      while (!step.AtEnd(end) && *end != blank && *end != tab) end = step.Next(end);
      addRun(L, end, step.AtEnd(end));
      if (step.AtEnd(end)) return;
      next = skipBlanks(end);
      while (*next == tab && !step.AtEnd(next)) next = skipBlanks(step.Next(next));
    }
    L = next;
  }
}

void CTextLayout::AlignLines() {
  const std::int32_t avail = m_Box.right - m_RightMargin - m_LeftMargin - m_Box.left;
  const bool rtl = m_Font.m_RightToLeft;
  const std::int32_t natural = rtl ? 1 : 0;
  // Mode 4 takes the script's natural side: 1 for right-to-left, 0 otherwise.
  std::int32_t mode = m_HorizontalAlign == 4 ? natural : m_HorizontalAlign;
  // Strip-blank fonts are not justified; mode 3 becomes 0.
  if (m_Font.m_StripBlanks && mode == 3) mode = 0;
  for (TextLine& line : m_Lines) {
    // Last lines of paragraphs take the natural side unless m_JustifyLastLines is set.
    const std::int32_t m = mode == 3 && line.m_Last && !m_JustifyLastLines ? natural : mode;
    line.m_XOffset = 0;
    line.m_Extra = 0;
    switch (m) {
      case 1:
        // With avail 180 and width 120, mode 1 shifts by 60, mode 2 by 30, and mode 3 gives 60
        // extra pixels; a line wider than the box gives negative values.
        line.m_XOffset = avail - line.m_Width;
        break;
      case 2:
        line.m_XOffset = (avail - line.m_Width) / 2;
        break;
      case 3:
        line.m_Extra = avail - line.m_Width;
        break;
      default:
        break;
    }
  }
}

void CTextLayout::PlaceLines() {
  std::vector<TextLine>& lines = m_Lines;
  if (lines.empty()) return;
  const std::int64_t avail = m_Box.bottom - m_BottomMargin - m_TopMargin - m_Box.top;
  const std::int64_t n = std::int64_t(lines.size());
  std::int64_t sum = 0;
  std::int64_t sumScaled = 0;
  for (const TextLine& line : lines) {
    // Each line steps by spacing * h / 100 truncated, the same step DrawLines takes, while total
    // scales the sum once; lost is the pixels that truncation drops. Three lines of h 15 at 110
    // step 16 each for 48, while total is 49, so lost is 1.
    const std::int64_t h = line.m_Height + m_ExtraLeading;
    sum += h;
    sumScaled += m_LineSpacing * h / 100;
  }
  const std::int64_t total = m_LineSpacing * sum / 100;
  const std::int64_t lost = total - sumScaled;
  const std::int64_t free = avail - total;
  std::int64_t yOffset = 0;
  std::int64_t gap = 0;
  std::int64_t remainder = lost;
  switch (m_VerticalAlign) {
    case 0:
      break;
    case 1:
      yOffset = free;
      break;
    case 2:
      yOffset = free / 2;
      break;
    // Lines are spread over the free height: avail 100, total 49 and three lines give free 51, gap
    // 25 and remainder 51 % 2 + 1 = 2. A single line stays at the top. Negative free space gives a
    // negative gap and remainder.
    case 3:
      if (n > 1) {
        gap = free / (n - 1);
        remainder = free % (n - 1) + lost;
      }
      break;
    // Other alignment values stay at the top and drop the rounding remainder too.
    default:
      remainder = 0;
      break;
  }
  // Every line gets the same values; DrawLines takes the offset and remainder from the first line
  // only and the gap from each.
  for (TextLine& line : lines) {
    line.m_YOffset = std::int32_t(yOffset);
    line.m_Gap = std::int32_t(gap);
    line.m_Remainder = std::int32_t(remainder);
  }
}

void CTextLayout::DrawLines(CTextLineRects* lineRects, CTextRegions* regions) {
  const std::vector<TextLine>& lines = m_Lines;
  if (lines.empty()) return;
  const TextStep step = m_Font.Step();
  m_Walks.clear();
  const std::int32_t bottomLimit = m_Box.bottom - m_BottomMargin;
  const bool rtl = m_Font.m_RightToLeft;
  std::int32_t y = m_Box.top + m_TopMargin + lines[0].m_YOffset;
  std::int32_t remainder = lines[0].m_Remainder;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TextLine& line = lines[i];
    bool reported = false;
    for (std::size_t r = line.m_FirstRun; r < line.m_FirstRun + line.m_RunCount; ++r) {
      const TextRun& run = m_Runs[r];
      const char* text = RunText(run);
      const std::int32_t x = line.m_XOffset + run.m_X;
      // With m_WholeLinesOnly, a run must end by the bottom limit; otherwise starting above it is
      // enough.
      bool visible = m_WholeLinesOnly ? y + run.m_Height <= bottomLimit : y < bottomLimit;
      // Clipping also needs the whole justified line inside the margins, with the right and bottom
      // edges counted as their last pixel.
      if (m_ClipToBox) {
        const std::int32_t width = line.m_Extra + line.m_Width;
        visible = visible && x >= m_Box.left + m_LeftMargin &&
                  x + width - 1 <= m_Box.right - m_RightMargin && y >= m_Box.top + m_TopMargin &&
                  y + line.m_Height - 1 <= bottomLimit;
      }
      // A hidden run is neither drawn nor reported, but y still advances below, so later lines
      // keep their places.
      if (!visible) continue;
      if (m_DrawText && m_Font.m_Renderer) {
        m_DC->SetTextColor(run.m_TextColour);
        m_DC->SetBkColor(run.m_BackColour);
        m_DC->SetBkMode(run.m_Transparent ? platform::TRANSPARENT : platform::OPAQUE);
        // The count is in characters of the run's copy, without its terminator.
        m_Font.m_Renderer->Draw(m_DC, text, step.Count(text, text + run.m_TextBytes - 1), {x, y},
                                rtl, line.m_Extra);
      }
      // Only the first visible run of a line reports the line's rectangle.
      if (lineRects && !reported) {
        lineRects->AddRect(x, y, line.m_Extra + line.m_Width, line.m_Height, line.m_Source);
        reported = true;
      }
      if (regions && m_Font.m_Renderer) {
        // Right-to-left runs are measured leftwards from their right edge, which includes the
        // justification extra.
        const std::int32_t anchor = rtl ? x + run.m_Width + line.m_Extra : x;
        CollectRegions(regions, std::int32_t(i), run, anchor, y, line.m_Extra);
      }
    }
    // Same truncated step as PlaceLines' sumScaled, plus the spreading gap.
    y += std::int32_t(std::int64_t(line.m_Height + m_ExtraLeading) * m_LineSpacing / 100) +
         line.m_Gap;
    // The pixels lost to rounding are handed out one per line, from the first.
    if (remainder != 0) {
      const std::int32_t unit = remainder > 0 ? 1 : -1;
      y += unit;
      remainder -= unit;
    }
  }
}

// Finds the part of each registered range that lies in this run and adds a rectangle for it,
// measured from the run's anchor. The per-range walks in m_Walks keep a range's end and counts
// across the runs of one Draw.
void CTextLayout::CollectRegions(CTextRegions* regions, std::int32_t lineIndex, const TextRun& run,
                                 std::int32_t anchor, std::int32_t y, std::int32_t extra) {
  std::vector<RangeWalk>& walks = m_Walks;
  const TextStep step = m_Font.Step();
  const bool strip = m_Font.m_StripBlanks;
  const char blank = char(m_Font.m_Blank);
  // Characters of [from, to) in the caller's text, blanks counted apart in strip-blank mode;
  // from moves to where the walk stopped.
  auto countFrom = [&](const char*& from, const char* to, std::int32_t* blanks) {
    std::int32_t n = 0;
    for (; from < to && !step.AtEnd(from); from = step.Next(from)) {
      if (strip && *from == blank) {
        ++*blanks;
      } else {
        ++n;
      }
    }
    return n;
  };
  // Counts on a copy of from; countFrom itself is used where a walk has to resume from where it
  // stopped.
  auto count = [&](const char* from, const char* to, std::int32_t* blanks) {
    return countFrom(from, to, blanks);
  };
  const char* runText = RunText(run);
  // Bytes and characters of the stripped copy, without the terminator.
  const auto runBytes = std::int32_t(run.m_TextBytes - 1);
  const std::int32_t runChars = step.Count(runText, runText + runBytes);
  const char* runEnd = run.m_Source + run.m_SourceBytes;
  const bool rtl = m_Font.m_RightToLeft;
  const auto& ranges = regions->Ranges();
  // DrawLines empties m_Walks, so each Draw measures its ranges afresh.
  if (walks.size() != ranges.size()) walks.assign(ranges.size(), RangeWalk{});
  for (std::size_t k = 0; k < ranges.size(); ++k) {
    const TextRange& range = ranges[k];
    RangeWalk& walk = walks[k];
    // A range that starts past the run counts at least the run's characters before it.
    if (range.m_Start >= runEnd) continue;
    if (!walk.m_Measured) {
      walk.m_End = step.Advance(range.m_Start, std::max(0, range.m_Count));
      walk.m_Chars = count(range.m_Start, walk.m_End, &walk.m_Blanks);
      walk.m_Measured = true;
    }
    // A range that ends by the run's start has nothing in this run.
    if (range.m_Start < run.m_Source && walk.m_End <= run.m_Source) continue;
    std::int32_t b = 0;
    std::int32_t bc = walk.m_Blanks;
    std::int32_t chars = walk.m_Chars;
    std::int32_t n;
    // A range starting inside the run begins n characters into it, with b blanks among them in
    // strip-blank mode.
    if (range.m_Start >= run.m_Source) {
      n = count(run.m_Source, range.m_Start, &b);
    } else {
      // A range that began in an earlier run resumes counting from where it stopped, unless this
      // run lies before the last one counted, in which case it starts again from the range start.
      if (!walk.m_Counted || run.m_Source < walk.m_Target) {
        walk.m_Counted = range.m_Start;
        walk.m_Before = 0;
      }
      std::int32_t ignored = 0;
      walk.m_Before += countFrom(walk.m_Counted, run.m_Source, &ignored);
      walk.m_Target = run.m_Source;
      n = -walk.m_Before;
    }
    // A negative n removes the characters before the run: a range of 10 starting 4 characters
    // earlier leaves 6, from the run's first character.
    if (n < 0) {
      chars += n;
      n = 0;
    }
    // Clamps to the run's end: with 5 run characters and n 0, those 6 become 5.
    if (n + chars > runChars) chars = runChars - n;
    if (chars <= 0) continue;
    TextSize lead;
    TextSize span;
    // Two measurements: lead is the width of the n characters before the part, and span is the
    // width of the part, starting at the byte where character n begins.
    m_Font.m_Renderer->Measure(m_DC, runText, runBytes, &lead, extra, 0, n);
    const std::int32_t startByte = std::int32_t(step.Advance(runText, n) - runText);
    m_Font.m_Renderer->Measure(m_DC, runText, runBytes, &span, extra, startByte, chars);
    const std::int32_t startX = rtl ? anchor - lead.cx : anchor + lead.cx;
    TextRegionRect rect;
    rect.m_Rect.top = y;
    rect.m_Rect.bottom = y + run.m_Height;
    rect.m_Rect.left = rtl ? startX - span.cx : startX;
    rect.m_Rect.right = rtl ? startX : startX + span.cx;
    rect.m_Line = lineIndex;
    // The rectangle's text points into the caller's text, past the blanks that the stripped copy
    // lacks; the count adds back the range's blanks.
    rect.m_Text = step.Advance(run.m_Source, n + b);
    rect.m_Count = chars + bc;
    rect.m_Range = &range;
    regions->Add(rect);
  }
}
