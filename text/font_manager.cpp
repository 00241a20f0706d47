/*
 * Holds the engine's fonts and serves four text jobs over a surface (measuring a text in a box,
 * finding where ranges of a text land, measuring a text's height at a width, drawing) by driving
 * the one layout object the manager owns. Create fills the layout's font record once per
 * description and keeps each font it makes. Every service then calls Prepare, which sets the box,
 * alignments and text, and then RunLayout, which runs the layout inside the surface's device
 * context. The measuring services switch drawing off for their pass and fold the region or line
 * rectangles the layout collects into the caller's records. Characters are counted in the code
 * page current at each call.
 */
#include "text/font_manager.h"

#include <algorithm>
#include <cstring>

#include "framework/directdraw_surface.h"
#include "framework/exceptions.h"
#include "text/language.h"

namespace {

// Built from the current code page on every call, so a language applied after Create changes the
// counts of later calls.
TextStep CoreTextStep() { return {&platform::CodePage::Get(CurrentCodePage()), '\0'}; }

std::int32_t CharacterCount(const char* text) {
  // Counts characters, not bytes: in a code page with two-byte characters the count can be smaller
  // than strlen gives.
  return CoreTextStep().Count(text, text + std::strlen(text));
}

// A side of the box: -1 or past the screen stands for the screen's edge.
std::int64_t BoxEnd(std::int32_t start, std::int32_t size, std::int32_t screen) {
  // Answers a far side, not a size: start 100, size 50, screen 640 gives 150; size -1 or 700 gives
  // 640.
  return size == -1 || size > screen ? screen : std::int64_t{start} + size;
}

// Far beyond any screen, and small enough that a few sides and margins added stay 32-bit.
constexpr std::int64_t kLayoutRange = std::int64_t{1} << 28;

std::int32_t InLayoutRange(std::int64_t side) {
  // A side of 5000000000 becomes 268435456, and one of -5000000000 becomes -268435456; sides
  // within range pass unchanged.
  return static_cast<std::int32_t>(std::clamp(side, -kLayoutRange, kLayoutRange));
}

}  // namespace

// DeleteFonts first makes the layout forget its selected font, then destroys the font objects.
CFontManager::~CFontManager() { DeleteFonts(); }

bool CFontManager::Create(std::uint8_t count, const FontDesc* fonts, std::int32_t charSet) {
  // A failed start returns before any font is touched, so the previous fonts stay.
  if (!m_Layout.Init(kTextLibraryVersion)) return false;
  m_Layout.m_LeftMargin = m_Layout.m_RightMargin = 0;
  m_Layout.m_TopMargin = m_Layout.m_BottomMargin = 0;
  // Only defaults: Prepare overwrites both alignments on every service call.
  m_Layout.m_HorizontalAlign = 4;
  m_Layout.m_VerticalAlign = 0;
  m_Layout.m_LineSpacing = 100;
  m_Layout.m_ExtraLeading = 1;
  m_Layout.m_CutLongWords = true;
  m_Layout.m_Transparent = true;
  m_Layout.m_Font.m_LineEndMode = 2;

  // Old fonts go only once the layout has started, so the count is 0 until the new table is built.
  DeleteFonts();
  m_Fonts.resize(count);
  m_FontCount = count;
  m_CharSet = charSet;
  // The one record is reused for every description; each pass sets every field, so nothing carries
  // over from the previous font.
  CTextFont& record = m_Layout.m_Font;
  for (std::uint8_t i = 0; i < count; ++i) {
    const FontDesc& desc = fonts[i];
    record.m_Height = desc.m_Height;
    record.m_Width = 0;
    record.m_Escapement = 0;
    record.m_Orientation = 0;
    record.m_Weight = desc.m_Weight;
    record.m_Italic = desc.m_Italic;
    record.m_Underline = 0;
    record.m_StrikeOut = 0;
    record.m_CharSet = static_cast<std::uint32_t>(charSet);
    record.m_OutPrecision = 0;
    record.m_ClipPrecision = 0;
    record.m_Quality = 4;
    record.m_PitchAndFamily = 2;
    // A null face is passed on as an empty name.
    record.m_FaceName = desc.m_Face != nullptr ? desc.m_Face : "";
    m_Fonts[i] = record.CreateFont();
    // Stops at the first font that cannot be made; fonts made before it stay in their slots.
    if (!m_Fonts[i]) return false;
  }
  return true;
}

void CFontManager::DeleteFonts() {
  // The layout must not keep a font that is gone.
  m_Layout.m_Font.ForgetFonts();
  m_Fonts.clear();
  m_FontCount = 0;
}

bool CFontManager::Refused(std::int32_t font, const char* text) const {
  // Refuses a negative index, an index at or past the count, and a null text.
  return font < 0 || font >= m_FontCount || text == nullptr;
}

void CFontManager::Prepare(const BoxSides& box, std::int32_t horizontal, std::int32_t vertical,
                           const char* text) {
  // Each 64-bit side is clamped before it is narrowed to the layout's 32-bit box.
  m_Layout.m_Box = {InLayoutRange(box.left), InLayoutRange(box.top), InLayoutRange(box.right),
                    InLayoutRange(box.bottom)};
  m_Layout.m_HorizontalAlign = horizontal;
  m_Layout.m_VerticalAlign = vertical;
  m_Layout.m_Text = text;
  // The length is in characters of the current code page.
  m_Layout.m_TextLength = CharacterCount(text);
}

bool CFontManager::RunLayout(CDirectDrawSurface* surface, std::int32_t font, bool relock,
                             CTextLineRects* lines, CTextRegions* regions) {
  if (surface == nullptr) return false;
  if (relock) {
    // The flags are masked and the surface unlocked so that a device context can be taken; both
    // steps are undone after the layout.
    surface->m_Flags &= PixelBufferFlag::kUnlockMask;
    surface->Unlock();
  }
  platform::IDeviceContext* dc = nullptr;
  try {
    // GetDC may throw a CDirectDrawException; the catch turns that into a null context.
    dc = surface->GetDC();
  } catch (const Morwen::CDirectDrawException&) {
    dc = nullptr;  // a surface that gives no context is not drawn on
  }
  if (dc != nullptr) {
    m_Layout.m_Font.Select(dc, m_Fonts[static_cast<std::size_t>(font)].get());
    // Set back to 2 before every layout, whatever a caller changed through GetLayout.
    m_Layout.m_Font.m_LineEndMode = 2;
    m_Layout.Draw(dc, lines, regions);
    surface->ReleaseDC(dc);
  }
  if (relock) {
    surface->m_Flags |= PixelBufferFlag::kLockedDestination;
    surface->Lock(0);
  }
  // Answers only whether a context was obtained; the surface is relocked either way.
  return dc != nullptr;
}

// Shared by every manager and null until SetScreenSource is called.
CFontManager::ScreenSource CFontManager::s_ScreenSource = nullptr;

void CFontManager::SetScreenSource(ScreenSource source) { s_ScreenSource = source; }

bool CFontManager::MeasureText(TextBox* box, CDirectDrawSurface* surface, const char* text,
                               std::int32_t font, std::int32_t horizontal, std::int32_t vertical,
                               bool relock) {
  // The whole text becomes a single region with value 0.
  if (Refused(font, text) || box == nullptr) return false;
  CTextRegions regions;
  if (!regions.AddRange(text, CharacterCount(text), 0)) return false;
  // Without a source the screen is 0 by 0, so a width of -1 with x 10 gives a right side of 0.
  const ScreenSize screen = s_ScreenSource != nullptr ? s_ScreenSource() : ScreenSize{};
  const std::int32_t screenWidth = screen.width;
  const std::int32_t screenHeight = screen.height;
  Prepare({box->m_X, box->m_Y, BoxEnd(box->m_X, box->m_Width, screenWidth),
           BoxEnd(box->m_Y, box->m_Height, screenHeight)},
          horizontal, vertical, text);
  // With drawing off the layout only records where the regions land; drawing is switched back on
  // even when no context was obtained.
  m_Layout.m_DrawText = false;
  RunLayout(surface, font, relock, nullptr, &regions);
  m_Layout.m_DrawText = true;

  // Fields at -1 take the first region's edges; the others take part as given, so an input x of 10
  // stays unless a region starts left of it, and width and height act as right and bottom edges to
  // exceed.
  for (const TextRegionRect* r = regions.GetFirst(); r != nullptr; r = regions.GetNext()) {
    if (box->m_X == -1 || box->m_X > r->m_Rect.left) box->m_X = r->m_Rect.left;
    if (box->m_Y == -1 || box->m_Y > r->m_Rect.top) box->m_Y = r->m_Rect.top;
    if (box->m_Width == -1 || box->m_Width < r->m_Rect.right) box->m_Width = r->m_Rect.right;
    if (box->m_Height == -1 || box->m_Height < r->m_Rect.bottom) {
      box->m_Height = r->m_Rect.bottom;
    }
  }
  // Edges become inclusive sizes: top 20 and bottom 59 give a height of 40.
  box->m_Height = box->m_Height + 1 - box->m_Y;
  box->m_Width = box->m_Width - box->m_X + 1;
  return true;
}

bool CFontManager::GetRunRects(TextBox* box, CDirectDrawSurface* surface, const char* text,
                               TextRunList* runs, std::int32_t font, std::int32_t horizontal,
                               std::int32_t vertical, bool relock) {
  if (Refused(font, text) || box == nullptr || runs == nullptr) return false;
  CTextRegions regions;
  for (const TextRunRect& run : *runs) {
    // Each input range becomes a region keyed by its value, with its length in characters.
    if (!regions.AddRange(run.m_Text, run.m_Count, run.m_Value)) return false;
  }
  // Unlike MeasureText, the sides here are the plain sums, with no screen edge.
  Prepare({box->m_X, box->m_Y, std::int64_t{box->m_X} + box->m_Width,
           std::int64_t{box->m_Y} + box->m_Height},
          horizontal, vertical, text);
  m_Layout.m_DrawText = false;
  RunLayout(surface, font, relock, nullptr, &regions);
  m_Layout.m_DrawText = true;

  // From here runs holds only outputs, one per region, in the order the regions list them.
  runs->clear();
  const TextStep step = CoreTextStep();
  for (const TextRegionRect* r = regions.GetFirst(); r != nullptr; r = regions.GetNext()) {
    // The region length is in characters; Advance turns it into a byte end, so three Shift-JIS
    // characters of which two take two bytes give 5 bytes.
    const char* end = step.Advance(r->m_Text, r->m_Count);
    const auto bytes = static_cast<std::int32_t>(end - r->m_Text);
    TextRunRect& out = runs->emplace_back();
    out.m_Value = r->m_Range->m_Value;
    // One byte more for the terminating NUL.
    out.m_Copy = std::make_unique<char[]>(static_cast<std::size_t>(bytes) + 1);
    std::memcpy(out.m_Copy.get(), r->m_Text, static_cast<std::size_t>(bytes));
    out.m_Copy[static_cast<std::size_t>(bytes)] = '\0';
    // The text points into the record's own copy, so it stays readable while the record lives,
    // whatever happens to the caller's text.
    out.m_Text = out.m_Copy.get();
    out.m_Count = bytes;
    out.m_Rect = r->m_Rect;
  }
  return true;
}

void CFontManager::FreeRunTexts(TextRunList* runs) {
  // Clearing destroys every record, and with them the copies they own.
  if (runs != nullptr) runs->clear();
}

std::int32_t CFontManager::GetTextHeight(std::int32_t width, CDirectDrawSurface* surface,
                                         const char* text, std::int32_t font,
                                         std::int32_t horizontal, std::int32_t vertical,
                                         bool relock, CTextLineRects* lines) {
  if (Refused(font, text)) return 0;
  CTextLineRects local;
  // Line rectangles go to the caller's list when one is given, else to a local list.
  CTextLineRects* list = lines != nullptr ? lines : &local;
  // A bottom far below any text, so only the width decides where lines break.
  Prepare({0, 0, width, 0xFFFFFF}, horizontal, vertical, text);
  m_Layout.m_DrawText = false;
  RunLayout(surface, font, relock, list, nullptr);
  m_Layout.m_DrawText = true;

  platform::Rect first;
  platform::Rect last;
  list->GetRect(0, &first);
  list->GetRect(list->GetCount() - 1, &last);
  // The line count is kept for scrolling callers.
  m_LineCount = list->GetCount();
  // First line top 0 and last line bottom 48 give 48.
  return last.bottom - first.top;
}

bool CFontManager::DrawTextEx(const DrawTextParams& params) {
  if (Refused(params.m_Font, params.m_Text)) return false;
  Prepare({params.m_X, params.m_Y, std::int64_t{params.m_X} + params.m_Width,
           std::int64_t{params.m_Y} + params.m_Height},
          params.m_HorizontalAlign, params.m_VerticalAlign, params.m_Text);
  // A null colour draws black; 0x00FF8000 gives red 255, green 128, blue 0.
  const std::uint32_t colour = params.m_Colour != nullptr ? *params.m_Colour : 0;
  m_Layout.m_TextColour =
      platform::Rgb(std::uint8_t(colour >> 16), std::uint8_t(colour >> 8), std::uint8_t(colour));
  // A first line of 0, a missing list or a line past the list's count leaves the whole text to be
  // drawn.
  if (m_FirstLine != 0 && m_LineList != nullptr && m_FirstLine < m_LineList->GetCount()) {
    const char* start = nullptr;
    // When that line's text position cannot be found, an empty text is drawn.
    if (m_LineList->GetTextPos(m_FirstLine, &start) && start != nullptr) {
      m_Layout.m_Text = start;
      m_Layout.m_TextLength = CharacterCount(start);
    } else {
      m_Layout.m_Text = "";
      m_Layout.m_TextLength = 0;
    }
  }
  // The answer is true even when the surface gave no device context, since RunLayout's answer is
  // not used.
  RunLayout(params.m_Surface, params.m_Font, params.m_Relock, nullptr, nullptr);
  return true;
}
