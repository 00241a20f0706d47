/*
 * Turns a source text with link markers into a laid-out surface with clickable rectangles, and
 * keeps their colours and clicks current frame by frame. BuildTextLink does the work in order: it
 * parses the markers out, measures the text through the font manager, makes the drawing tool and a
 * surface as tall as the text, then asks the font manager where each link's characters landed and
 * records one entry per rectangle. Update hit-tests the mouse against those rectangles in surface
 * rows, so scrolling moves them, and sends "Goto" on a fresh press. OnPaint draws the full text
 * only after a build, overpaints every link in its state's colour, and copies the scrolled window
 * to the target.
 */
#include "ui/link_text_item.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <new>

#include "core/display_facts.h"
#include "core/engine_interface.h"
#include "core/frame_input.h"
#include "framework/log.h"
#include "framework/pixel_convert.h"
#include "framework/truncate.h"
#include "platform/files/count_rule.h"
#include "text/font_manager.h"
#include "text/language.h"
#include "text/text_step.h"

namespace {

// Every line of the build names it first.
#define BUILD_LINE(text) "Erreur ( CLinkTextItem \\ BuildTextLink ) : " text
constexpr char kDigitsLine[] = BUILD_LINE("Erreur parsing card index de fiche > 16 chiffres !");
// A number of up to 15 digits may still be past what a card number holds: it is taken as the
// largest, as the C library's decimal conversion answers, and the log says so.
constexpr char kRangeLine[] = BUILD_LINE("Erreur parsing card index de fiche > 2147483647 !");
constexpr char kToolLine[] = BUILD_LINE("Erreur createur objet texte !");
constexpr char kSurfaceLine[] = BUILD_LINE("Erreur createur surface !");
constexpr char kBufferLine[] = BUILD_LINE("Erreur allocation buffer texte !");
constexpr char kTableLine[] = BUILD_LINE("Erreur allocation tableau de link !");
constexpr char kStringLine[] = BUILD_LINE("Erreur allocation chaîne de link !");
#undef BUILD_LINE
// Fifteen digits always fit in a long long, so strtoll below never overflows; a sixteenth digit
// fails the whole parse.
constexpr std::size_t kMaxDigits = 15;

// Memory that runs out while `make` runs fails the build with the line of what it was making.
template <class Make>
bool Allocated(const char* line, Make make) {
  try {
    make();
    return true;
  } catch (const std::bad_alloc&) {
    WriteLog("%s", line);
    return false;
  }
}

// Adds one half before TruncateToInt32, so for example 399.6 gives 400 and 399.4 gives 399.
std::int32_t Nearest(float value) { return TruncateToInt32(value + 0.5f); }

}  // namespace

bool ParseLinkText(const char* source, CParsedLinkText& parsed) {
  return ParseLinkText(source, parsed, platform::CodePage::Get(CurrentCodePage()));
}

bool ParseLinkText(const char* source, CParsedLinkText& parsed, const platform::CodePage& page) {
  // Starts empty, so a null source answers true with no text and no links.
  parsed = {};
  if (source == nullptr) return true;
  // Character by character: the trail byte of a double-byte character may be any of the marks.
  const TextStep step{&page, '\0'};
  // Outside a link; after the marker (digits); inside the brackets.
  enum { kText, kNumber, kBracket } where = kText;
  // The link being read; it is pushed only at its closing bracket, so a source that ends inside a
  // link keeps that link's text but not the link.
  CParsedLinkText::Link link;
  std::string digits;
  for (const char* p = source; !step.AtEnd(p); p = step.Next(p)) {
    const std::int32_t bytes = step.Bytes(p);
    // A multi-byte character gets '\0' here, so it never matches a mark and is always kept whole.
    const char c = bytes == 1 ? *p : '\0';
    // Inside brackets each kept character, whatever its byte count, adds one to m_Count, which is
    // why the count is in characters rather than bytes.
    const auto keep = [&] {
      parsed.m_Text.append(p, std::size_t(bytes));
      if (where == kBracket) ++link.m_Count;
    };
    switch (where) {
      case kText:
        // For "@12[la carte]": '@' moves to kNumber, "12" collects, '[' sets card 12 and m_Start
        // to the text length so far, "la carte" is kept with a count of 8, and ']' pushes the
        // link. Stray brackets in plain text are dropped.
        if (c == '@' || c == '_') {
          where = kNumber;
          link = {};
          link.m_Marker = c;
          digits.clear();
        } else if (c != '[' && c != ']') {
          keep();
        }
        break;
      case kNumber:
        if (std::isdigit(static_cast<unsigned char>(c))) {
          if (digits.size() == kMaxDigits) {
            WriteLog(kDigitsLine);
            return false;
          }
          digits += c;
        } else if (c == '[') {
          // With no digits, as in "@[x]", strtoll answers 0 and the card is 0.
          long long card = std::strtoll(digits.c_str(), nullptr, 10);
          if (card > INT_MAX) {
            WriteLog(kRangeLine);
            card = INT_MAX;
          }
          link.m_Card = static_cast<std::int32_t>(card);
          link.m_Start = static_cast<std::int32_t>(parsed.m_Text.size());
          where = kBracket;
        } else if (c != '@' && c != '_' && c != ']') {
          // Other characters between the marker and '[' are shown; further marks there are dropped
          // without restarting the link.
          keep();
        }
        break;
      case kBracket:
        if (c == ']') {
          parsed.m_Links.push_back(link);
          where = kText;
        } else if (c != '@' && c != '_' && c != '[') {
          keep();
        }
        break;
    }
  }
  return true;
}

CLinkTextItem::~CLinkTextItem() {
  if (!IsRetired()) CLinkTextItem::Reset();
}

void CLinkTextItem::ReleaseSurface() {
  if (m_HasSurface) m_Surface.Destroy();
  m_HasSurface = false;
}

void CLinkTextItem::Reset() {
  ReleaseSurface();
  m_Entries.clear();
  m_NeedsRedraw = false;
  CItem::Reset();
}

void CLinkTextItem::ReleaseDisplay() {
  ReleaseSurface();
  m_Tool.ReleaseDisplay();
}

void CLinkTextItem::RestoreDisplay() {
  // A copy, because BuildTextLink assigns m_Source from its text argument and would otherwise read
  // a string it is overwriting. The alignment goes back to 3 and 0 whatever SetText gave.
  const std::string source = m_Source;
  BuildTextLink(source.c_str(), 3, 0);
  m_NeedsRedraw = true;
}

bool CLinkTextItem::Create(const char* name, const char* text, std::uint8_t font, float x, float y,
                           float width, float height) {
  // Reset first, so a second Create starts with no surface and no entries.
  Reset();
  if (!CItem::Init(name, x, y, width, height)) return false;
  m_Font = font;
  return BuildTextLink(text, 3, 0);
}

bool CLinkTextItem::SetText(const char* text, std::int32_t horizontal, std::int32_t vertical) {
  // Clearing the entries here means no selection carries over a SetText; only a display rebuild
  // keeps one.
  m_Entries.clear();
  return BuildTextLink(text, horizontal, vertical);
}

void CLinkTextItem::SetColors(std::uint32_t selected, std::uint32_t link, std::uint32_t hover,
                              std::uint32_t plainLink) {
  m_SelectedColour = selected;
  m_LinkColour = link;
  m_HoverColour = hover;
  m_PlainLinkColour = plainLink;
}

bool CLinkTextItem::RefuseSurface() {
  WriteLog(kSurfaceLine);
  m_Entries.clear();
  return false;
}

bool CLinkTextItem::BuildTextLink(const char* text, std::int32_t horizontal,
                                  std::int32_t vertical) {
  // The selection is remembered by its index and restored below only if that index still exists.
  std::int32_t selected = -1;
  if (m_RememberSelection) {
    for (std::size_t i = 0; i < m_Entries.size(); ++i) {
      if (m_Entries[i].m_State == kSelected) {
        selected = std::int32_t(i);
        break;
      }
    }
  }
  CParsedLinkText parsed;
  bool readable = false;
  // m_Source takes the new text even if parsing fails, while m_Displayed keeps the previous text
  // until a parse succeeds.
  if (!Allocated(kBufferLine, [&] {
        m_Source = text != nullptr ? text : "";
        readable = ParseLinkText(m_Source.c_str(), parsed);
        if (readable) m_Displayed = parsed.m_Text;
      }) ||
      !readable) {
    m_Entries.clear();
    return false;
  }
  m_Horizontal = horizontal;
  m_Vertical = vertical;

  CEngineInterface* engine = InstalledEngine();
  CFontManager& fonts = engine->Fonts();
  const float screenWidth = float(engine->Display().m_ScreenWidth);
  const float screenHeight = float(engine->Display().m_ScreenHeight);
  // For example a screen 800 wide and a width of 0.5 gives 400 pixels.
  const std::int32_t pixelWidth = Nearest(screenWidth * m_Width);
  // A size that no page needs is refused as a surface that cannot be made: the width before the
  // text is laid out at it, the height once the text gave it.
  const auto fits = [&](std::int32_t height) {
    return ScriptSurfaceFits(pixelWidth, height, engine->Display().m_ScreenWidth,
                             engine->Display().m_ScreenHeight);
  };
  if (!fits(0)) return RefuseSurface();
  m_TextHeight = fonts.GetTextHeight(pixelWidth, m_Target, m_Displayed.c_str(), m_Font, horizontal,
                                     vertical, false, nullptr);
  // The surface is at least as tall as the item: text of 120 rows in an item 0.25 of a 600-row
  // screen gives 150.
  if (screenHeight * m_Height > float(m_TextHeight)) {
    m_TextHeight = TruncateToInt32(screenHeight * m_Height);
  }
  if (!fits(m_TextHeight)) return RefuseSurface();

  m_Tool.Reset();
  // The tool is made at the origin, with the item's width and the text height as a fraction of the
  // screen, and draws with the selected colour.
  if (!m_Tool.Create("Txt", m_Displayed.c_str(), m_Font, &m_SelectedColour, 0.0f, 0.0f, horizontal,
                     vertical, m_Width, float(m_TextHeight) / screenHeight)) {
    WriteLog(kToolLine);
    m_Entries.clear();
    return false;
  }

  // Whole pixels, so the surface and the copied window agree.
  m_Width = float(pixelWidth) / screenWidth;
  ReleaseSurface();
  m_SurfaceWidth = pixelWidth;
  m_SurfaceHeight = m_TextHeight;
  try {
    // Initialize may throw; the surface is then destroyed, and the null interface check below
    // refuses it. Each side is at least one pixel.
    m_Surface.Initialize(std::uint32_t(std::max(pixelWidth, 1)),
                         std::uint32_t(std::max(m_TextHeight, 1)), engine->Display().m_ScreenFormat,
                         SurfaceFlag::kSystemMemory);
    m_Surface.SetColorKey(kTransparent);
  } catch (const std::exception&) {
    m_Surface.Destroy();
  }
  if (m_Surface.GetInterface() == nullptr) return RefuseSurface();
  m_HasSurface = true;
  m_Tool.SetTarget(&m_Surface);
  m_Surface.Clear(kTransparent);
  // The whole text is drawn at the next OnPaint, not here.
  m_NeedsRedraw = true;

  TextBox box{0, 0, pixelWidth, m_TextHeight};
  TextRunList runs;
  m_Entries.clear();
  bool placed = false;
  if (!Allocated(kTableLine, [&] {
        for (const CParsedLinkText::Link& link : parsed.m_Links) {
          // One run per parsed link; m_Value keeps the link's index so that its card and marker
          // can be found after the font manager fills the rectangles.
          TextRunRect& run = runs.emplace_back();
          run.m_Value = std::int32_t(&link - parsed.m_Links.data());
          run.m_Text = m_Displayed.c_str() + link.m_Start;
          run.m_Count = link.m_Count;
        }
        // With no links the font manager is not asked at all, and the item ends with no entries.
        placed = !runs.empty() && fonts.GetRunRects(&box, &m_Surface, m_Displayed.c_str(), &runs,
                                                    m_Font, horizontal, vertical, false);
        if (placed) m_Entries.reserve(runs.size());
      })) {
    return false;
  }
  // Rectangles that could not be placed leave no entries, yet the build still answers true.
  if (!placed) runs.clear();
  for (const TextRunRect& run : runs) {
    const CParsedLinkText::Link& link = parsed.m_Links[std::size_t(run.m_Value)];
    Entry entry;
    if (!Allocated(kStringLine, [&] { entry.m_Text = run.m_Text != nullptr ? run.m_Text : ""; })) {
      m_Entries.clear();
      return false;
    }
    entry.m_Card = link.m_Card;
    entry.m_Left = run.m_Rect.left;
    entry.m_Top = run.m_Rect.top;
    entry.m_Right = run.m_Rect.right;
    entry.m_Bottom = run.m_Rect.bottom;
    // Only the '_' marker gives the plain-link state; '@' gives the ordinary link.
    entry.m_BaseState = link.m_Marker == '_' ? kPlainLink : kLink;
    entry.m_State = entry.m_BaseState;
    m_Entries.push_back(std::move(entry));
  }
  if (selected >= 0 && std::size_t(selected) < m_Entries.size()) {
    m_Entries[std::size_t(selected)].m_State = kSelected;
    Spread(std::size_t(selected));
  }
  return true;
}

// For example, with entry cards 5, 7, 7, 7, 9 and index 2, entries 1 and 3 take its state and 3 is
// answered, so Update's loop skips past them.
std::size_t CLinkTextItem::Spread(std::size_t index) {
  const Entry& entry = m_Entries[index];
  // `i-- > 0` stops at once for index 0 and otherwise walks down from index - 1.
  for (std::size_t i = index; i-- > 0 && m_Entries[i].m_Card == entry.m_Card;) {
    m_Entries[i].m_State = entry.m_State;
  }
  std::size_t last = index;
  while (last + 1 < m_Entries.size() && m_Entries[last + 1].m_Card == entry.m_Card) {
    m_Entries[++last].m_State = entry.m_State;
  }
  return last;
}

void CLinkTextItem::Update(std::int32_t) {
  if (!m_Enabled || !m_Visible) return;
  const std::optional<ScreenPoint> mouse = InteractiveMouse();
  if (!mouse) return;
  CEngineInterface* engine = InstalledEngine();
  const float screenWidth = float(engine->Display().m_ScreenWidth);
  const float screenHeight = float(engine->Display().m_ScreenHeight);
  // Mouse offsets in surface pixels: 0.1 of a 600-row screen is 60, and a scroll offset of 200
  // makes it row 260, the space the entry rectangles are in.
  const std::int32_t px = Nearest((mouse->x - m_X) * screenWidth);
  // 64 bits: the scroll offset is a script's.
  const std::int64_t py = std::int64_t{Nearest((mouse->y - m_Y) * screenHeight)} + m_ScrollOffset;
  for (std::size_t i = 0; i < m_Entries.size(); ++i) {
    Entry& entry = m_Entries[i];
    const bool kept = m_RememberSelection && entry.m_State == kSelected;
    // Edges count as inside. Outside its rectangle, an entry goes back to its base state unless it
    // is the remembered selection.
    if (px < entry.m_Left || px > entry.m_Right || py < entry.m_Top || py > entry.m_Bottom) {
      if (!kept) entry.m_State = entry.m_BaseState;
      continue;
    }
    bool clicked = false;
    // Only a press that is new this frame clicks. With remembering on, clicking a new link first
    // resets all others so that one selection stays.
    if (engine->Input().LeftButton() && !engine->Input().PreviousLeftButton()) {
      clicked = true;
      if (m_RememberSelection && !kept) {
        for (Entry& other : m_Entries) other.m_State = other.m_BaseState;
      }
      entry.m_State = kSelected;
      engine->ConsumeLeftPress();  // nothing updated after the link sees the press
    } else if (!kept) {
      entry.m_State = kHover;
    }
    const std::int32_t card = entry.m_Card;
    // Its neighbours of the same card take the new state and are not tested on their own; the loop
    // goes on after the last of them.
    i = Spread(i);
    if (clicked) NotifyScript("Goto", m_NotifyTarget, std::uint32_t(card));
  }
}

void CLinkTextItem::OnPaint() {
  if (!m_Visible || !m_HasSurface) return;
  CEngineInterface* engine = InstalledEngine();
  const float screenWidth = float(engine->Display().m_ScreenWidth);
  const float screenHeight = float(engine->Display().m_ScreenHeight);
  // The full text is drawn in the selected colour once per build; the links are painted over it
  // every frame.
  if (m_NeedsRedraw) {
    m_NeedsRedraw = false;
    m_Tool.m_Colour = m_SelectedColour;
    m_Tool.m_HorizontalAlign = m_Horizontal;
    m_Tool.m_VerticalAlign = m_Vertical;
    m_Tool.SetText(m_Displayed.c_str());
    m_Tool.SetPosition(0.0f, 0.0f);
    m_Tool.SetSize(float(m_SurfaceWidth) / screenWidth, float(m_SurfaceHeight) / screenHeight);
    m_Tool.OnPaint();
  }
  for (const Entry& entry : m_Entries) {
    std::uint32_t colour = 0;
    switch (entry.m_State) {
      case kLink:
        colour = m_LinkColour;
        break;
      case kHover:
        colour = m_HoverColour;
        break;
      case kSelected:
        colour = m_SelectedColour;
        break;
      case kPlainLink:
        colour = m_PlainLinkColour;
        break;
      default:
        continue;
    }
    // The link's area is cleared to transparent first so the previous colour does not stay under
    // the new one.
    m_Surface.ClearRect({entry.m_Left, entry.m_Top, entry.m_Right - 1, entry.m_Bottom - 1},
                        kTransparent);
    m_Tool.m_Colour = colour;
    m_Tool.SetText(entry.m_Text.c_str());
    m_Tool.m_HorizontalAlign = 4;
    m_Tool.m_VerticalAlign = 0;
    m_Tool.SetPosition(float(entry.m_Left) / screenWidth, float(entry.m_Top) / screenHeight);
    m_Tool.SetSize(float(entry.m_Right - entry.m_Left) / screenWidth,
                   float(entry.m_Bottom - entry.m_Top) / screenHeight);
    m_Tool.OnPaint();
  }
  // Without a target the surface is still kept current, but nothing is copied.
  if (m_Target == nullptr) return;
  const std::int32_t windowHeight = Nearest(screenHeight * m_Height);
  const std::int32_t windowWidth = TruncateToInt32(screenWidth * m_Width);
  // Source rows run from the scroll offset for the item's height, for example 100 to 399 for 300
  // rows, saturated because the offset comes from a script.
  const CPixelRect source(0, m_ScrollOffset, SaturateToInt32(std::int64_t{windowWidth} - 1),
                          SaturateToInt32(std::int64_t{m_ScrollOffset} + windowHeight - 1));
  const CPixelRect destination(Nearest(screenWidth * m_X), Nearest(screenHeight * m_Y),
                               Nearest(screenWidth * (m_X + m_Width)),
                               Nearest(screenHeight * (m_Y + m_Height)));
  // The colour key leaves the target unchanged wherever the surface is still transparent.
  BlitRectColorKey(*m_Target, destination, m_Surface, source, kTransparent);
}
