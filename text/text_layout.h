#pragma once
// The Text library's layout: a multibyte text cut into paragraphs at line ends, lines filled by
// measuring and broken by the font's script rule, aligned in a box with margins, spacing and
// leading, drawn run by run with the font's renderer, and reported as line rectangles and as the
// rectangles of registered ranges. No exception leaves it: each call clears and sets the error
// pair and answers true or false. The font manager owns one layout and writes its fields before
// every call.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/text/text_system.h"
#include "text/text_font.h"

inline constexpr std::int32_t kTextLibraryVersion = 25801;
inline constexpr const char* kTextLibraryBanner = "Zelk Text Library Version 2.58.01";

// The error pair's codes.
inline constexpr std::int32_t kTextErrorNoText = -7425;
inline constexpr std::int32_t kTextErrorRunLength = -7430;
inline constexpr std::int32_t kTextErrorMeasureLength = -7440;
inline constexpr std::int32_t kTextErrorRenderer = -7450;

struct TextLineRect {
  platform::Rect m_Rect;
  const char* m_TextPos = nullptr;  // where the line's run begins in the caller's text
};

// The rectangles of the lines drawn; the caller owns and clears it, the layout only appends.
class CTextLineRects {
 public:
  void Clear() { m_Rects.clear(); }
  void AddRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
               const char* textPos);
  bool GetRect(std::int32_t index, platform::Rect* rect) const;
  bool GetTextPos(std::int32_t index, const char** textPos) const;
  std::int32_t GetCount() const { return std::int32_t(m_Rects.size()); }

 private:
  std::vector<TextLineRect> m_Rects;
};

struct TextRange {
  const char* m_Start = nullptr;
  std::int32_t m_Count = 0;  // characters
  std::int32_t m_Value = 0;
};

struct TextRegionRect {
  platform::Rect m_Rect;
  std::int32_t m_Line = 0;
  const char* m_Text = nullptr;  // where the visible part of the range begins
  std::int32_t m_Count = 0;      // characters of the range on that line
  const TextRange* m_Range = nullptr;
};

// Ranges of a text and, after a layout, where each landed, line by line.
class CTextRegions {
 public:
  void ClearAll();
  void ClearResults() { m_Rects.clear(); }
  // Refused when the new range's start or end lies within an existing range, ends included.
  bool AddRange(const char* start, std::int32_t count, std::int32_t value);
  const TextRegionRect* GetFirst();
  const TextRegionRect* GetNext();

  const std::deque<TextRange>& Ranges() const { return m_Ranges; }
  // The layout adds the rectangles line after line.
  void Add(const TextRegionRect& rect) { m_Rects.push_back(rect); }

 private:
  // The rectangles point at their ranges, which a new range never moves: the last layout's
  // rectangles stay until the next layout or a clear.
  std::deque<TextRange> m_Ranges;
  std::vector<TextRegionRect> m_Rects;
  std::size_t m_Cursor = 0;
};

// The layout's pieces hold their bytes as places in buffers of the layout's own, which keep
// their storage from one layout to the next.
struct TextParagraph {
  const char* m_Source = nullptr;
  std::size_t m_Offset = 0;  // of the paragraph's bytes and the terminator
  std::size_t m_Bytes = 0;   // the terminator included
};

struct TextRun {
  std::int32_t m_X = 0;
  std::int32_t m_Height = 0;
  std::int32_t m_Width = 0;
  std::size_t m_TextOffset = 0;  // of the run's bytes and the terminator
  std::size_t m_TextBytes = 0;   // the terminator included
  platform::ColorRef m_TextColour = 0;
  platform::ColorRef m_BackColour = 0;
  bool m_Transparent = true;
  const char* m_Source = nullptr;
  std::int32_t m_SourceBytes = 0;  // of the caller's text, blanks included
};

struct TextLine {
  std::int32_t m_Width = 0;
  std::int32_t m_XOffset = 0;
  std::int32_t m_YOffset = 0;
  std::int32_t m_Extra = 0;
  std::int32_t m_Gap = 0;
  std::int32_t m_Remainder = 0;
  std::int32_t m_Height = 0;
  const char* m_Source = nullptr;
  bool m_Last = false;
  std::size_t m_FirstRun = 0;
  std::size_t m_RunCount = 0;
};

class CTextLayout {
 public:
  CTextLayout() = default;
  ~CTextLayout();
  CTextLayout(const CTextLayout&) = delete;
  CTextLayout& operator=(const CTextLayout&) = delete;

  // Warns when the caller was built for another version; records the platform family.
  bool Init(std::int32_t version);
  // Lays the text out on the context (its font selected with m_Font.Select) and draws it.
  bool Draw(platform::IDeviceContext* dc, CTextLineRects* lineRects, CTextRegions* regions);

  const char* m_Banner = nullptr;
  std::int32_t m_ErrorCode = 0;
  std::int32_t m_ErrorDetail = 0;
  CTextFont m_Font;
  platform::Rect m_Box;
  std::int32_t m_LeftMargin = 0;
  std::int32_t m_RightMargin = 0;
  std::int32_t m_TopMargin = 0;
  std::int32_t m_BottomMargin = 0;
  std::int32_t m_TextLength = 0;
  const char* m_Text = "";
  platform::ColorRef m_TextColour = 0x00FFFFFF;
  platform::ColorRef m_BackColour = 0;
  bool m_Transparent = true;
  std::int32_t m_LineSpacing = 100;  // percent
  std::int32_t m_ExtraLeading = 0;
  std::int32_t m_HorizontalAlign = 0;  // 0 left, 1 right, 2 centre, 3 justify, 4 natural
  std::int32_t m_VerticalAlign = 0;    // 0 top, 1 bottom, 2 centre, 3 spread
  bool m_JustifyLastLines = false;
  // The paragraphs of the last layout, and the bytes of one.
  std::vector<TextParagraph> m_Paragraphs;
  const char* ParagraphText(const TextParagraph& paragraph) const {
    return m_ParagraphBytes.data() + paragraph.m_Offset;
  }
  bool m_SaveContext = true;
  bool m_CutLongWords = false;
  bool m_WholeLinesOnly = false;
  bool m_ClipToBox = false;
  bool m_DrawText = true;
  platform::IDeviceContext* m_DC = nullptr;

  struct SavedContext {
    std::uint32_t m_TextAlign = 0;
    std::int32_t m_MapMode = 0;
    platform::ColorRef m_TextColour = 0;
    platform::ColorRef m_BackColour = 0;
    std::int32_t m_BackMode = 0;
    platform::IFont* m_Object = nullptr;
  } m_Saved;

 private:
  void SetError(std::int32_t code, std::int32_t detail);
  bool SplitParagraphs();
  void BuildLines();
  void BuildParagraph(const TextParagraph& paragraph, std::int32_t& lineNumber);
  std::int32_t MeasureRange(const char* first, const char* last, std::int32_t x0,
                            std::int32_t* height);
  void AddRun(std::int32_t lineNumber, std::int32_t height, std::int32_t xStart, std::int32_t xEnd,
              const char* first, const char* last, const char* source, bool last_);
  void AlignLines();
  void PlaceLines();
  void DrawLines(CTextLineRects* lineRects, CTextRegions* regions);
  void CollectRegions(CTextRegions* regions, std::int32_t line, const TextRun& run,
                      std::int32_t anchor, std::int32_t y, std::int32_t extra);
  // The bytes of a range, without blanks in strip-blank mode, and the terminator, appended.
  void AppendRunBytes(const char* first, std::int32_t bytes, std::vector<char>& to) const;
  const char* RunText(const TextRun& run) const { return m_RunBytes.data() + run.m_TextOffset; }

  std::vector<char> m_ParagraphBytes;
  std::vector<TextLine> m_Lines;
  std::vector<TextRun> m_Runs;
  std::vector<char> m_RunBytes;
  std::vector<char> m_Measured;  // a stripped range being measured
  // What the walks over one range found in a layout: its end and characters, measured once, and
  // how far its start has been counted towards the runs, which come in text order. Counting from
  // the range's start again for every line made a range over a long text quadratic.
  struct RangeWalk {
    bool m_Measured = false;
    const char* m_End = nullptr;
    std::int32_t m_Chars = 0;
    std::int32_t m_Blanks = 0;
    const char* m_Target = nullptr;   // the run source counted towards last
    const char* m_Counted = nullptr;  // where that count stopped
    std::int32_t m_Before = 0;        // characters from the start to m_Counted
  };
  std::vector<RangeWalk> m_Walks;
};
