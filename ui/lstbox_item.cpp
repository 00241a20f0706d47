/*
 * Implements a scroll bar made of three sprites (up, down, thumb) and a text list box that can own
 * a background item and such a scroll bar. The bar keeps an integer position clamped to a
 * minimum..maximum range and places the thumb along the track between the buttons in proportion to
 * it. The position moves when the thumb is dragged or an arrow button is held, and the arrow steps
 * are paced by a repeat timer. The list derives its visible line count from the text area and line
 * height, and gives the bar a range of line count minus visible lines. Each update it reads the
 * bar's position back as its first visible line. Clicks and keys move the selection and notify the
 * script, and painting draws each visible line in the disabled, selected or normal colour.
 */
#include "ui/lstbox_item.h"

#include <algorithm>
#include <new>

#include "core/display_facts.h"
#include "core/engine_interface.h"
#include "core/frame_input.h"
#include "framework/input.h"
#include "framework/script_calls.h"
#include "framework/truncate.h"
#include "text/font_manager.h"

namespace {

// Shared by every scroll bar, so a held button repeats at the same pace whichever bar updates.
std::int32_t g_LastScrollUpdate = 0;

// A frame the sprite does not have leaves the current one.
void ShowFrame(CVyxItem* sprite, std::int32_t frame) {
  // For example, a sprite with one frame stays on frame 0 when OnMouse asks for the hover (1) or
  // pressed (2) frame.
  if (sprite != nullptr && sprite->m_FrameCount > frame) sprite->m_CurrentFrame = frame;
}

void ResetPart(RetiredPtr<CVyxItem>& part) { part.reset(); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// CScrollBarItem

CScrollBarItem::~CScrollBarItem() {
  // A retired item has had its teardown already. The qualified call runs this class's Reset, not a
  // derived override.
  if (!IsRetired()) CScrollBarItem::Reset();
}

void CScrollBarItem::ForgetUpdateTime() { g_LastScrollUpdate = 0; }

void CScrollBarItem::Reset() {
  CItem::Reset();
  // The released parts become null, which OnPaint, SetPosition and PlaceThumb all check for.
  ResetPart(m_Up);
  ResetPart(m_Down);
  ResetPart(m_Thumb);
}

void CScrollBarItem::OnPaint() {
  if (!m_Visible) return;
  if (m_Up) m_Up->OnPaint();
  if (m_Down) m_Down->OnPaint();
  // An empty range has nothing to scroll, so the thumb is hidden; PlaceThumb leaves it unplaced
  // then too.
  if (m_Thumb && m_Minimum != m_Maximum) m_Thumb->OnPaint();
}

void CScrollBarItem::Update(std::int32_t milliseconds) {
  // A disabled bar leaves the shared time untouched; the cap below absorbs the large gap when it
  // is enabled again.
  if (!m_Enabled) return;
  CItem::Update(milliseconds);
  // Modular, as the clock's difference wraps; it stops growing past the delay, so neither a
  // wrap nor a long hold away from the buttons can stall or flood the repeat.
  const std::uint32_t elapsed = std::uint32_t(milliseconds) - std::uint32_t(g_LastScrollUpdate);
  // With kRepeatDelay 200 and 16 ms frames, the time after a step climbs 16, 32, ... 192, then 208
  // is capped to 201. So a held button steps again on the 13th frame.
  m_RepeatTime = std::min(m_RepeatTime + std::min(elapsed, kRepeatDelay + 1), kRepeatDelay + 1);
  g_LastScrollUpdate = milliseconds;
  // Runs after the time is counted, so a step this frame sees this frame's elapsed time.
  OnMouse();
}

void CScrollBarItem::SetPosition(float x, float y) {
  // The deltas are taken against the old m_X and m_Y, which is why the base SetPosition comes
  // last.
  const float dx = x - m_X;
  const float dy = y - m_Y;
  for (CVyxItem* part : {m_Up.get(), m_Down.get(), m_Thumb.get()}) {
    if (part != nullptr) part->SetPosition(part->GetX() + dx, part->GetY() + dy);
  }
  CItem::SetPosition(x, y);
}

void CScrollBarItem::SetSize(float width, float height) {
  CItem::SetSize(width, height);
  // The up button stays at the top; the down button moves to the new bottom edge, and the thumb is
  // re-placed for the new track length.
  if (m_Down) m_Down->SetPosition(m_X, m_Y + height - m_Down->GetHeight());
  PlaceThumb();
}

bool CScrollBarItem::Create(const char* name, float x, float y, float width, float height,
                            const char* upFile, const char* downFile, const char* thumbFile) {
  if (!CItem::Init(name, x, y, width, height)) return false;
  RetiredPtr<CVyxItem>* parts[] = {&m_Up, &m_Down, &m_Thumb};
  const char* files[] = {upFile, downFile, thumbFile};
  for (std::size_t i = 0; i < 3; ++i) {
    // With nothrow, a failed allocation gives null, which the check below treats like a failed
    // Create.
    parts[i]->reset(new (std::nothrow) CVyxItem);
    CVyxItem* part = parts[i]->get();
    if (part == nullptr || !part->Create(name, files[i], 1, 0, 0, 800, 600, true, false)) {
      // Releases whichever parts were already made, so a failed Create leaves no sprites behind.
      Reset();
      return false;
    }
    part->AnimSprite(false);
    part->m_CurrentFrame = 0;
  }
  // Layout for position 0: up at the top, down flush with the bottom, thumb just below the up
  // button.
  m_Up->SetPosition(x, y);
  m_Down->SetPosition(x, y + height - m_Down->GetHeight());
  m_Thumb->SetPosition(x, y + m_Up->GetHeight());
  m_Position = 0;
  return true;
}

float CScrollBarItem::GetRatio() {
  if (m_Maximum == m_Minimum) return 0.0f;
  // For example, range 0..10 at position 5 gives 0.5.
  return float(m_Position - m_Minimum) / float(m_Maximum - m_Minimum);
}

std::int32_t CScrollBarItem::GetPos() { return m_Position; }

void CScrollBarItem::SetRange(std::int32_t minimum, std::int32_t maximum) {
  m_Minimum = minimum;
  // A maximum below the minimum collapses the range: SetRange(5, 2) gives 5..5.
  m_Maximum = std::max(maximum, minimum);
  // OnMouse skips the thumb on an empty range, so the drag and pressed frame are ended here or
  // they would stay.
  if (m_Minimum == m_Maximum) {
    m_Dragging = false;
    ShowFrame(m_Thumb.get(), 0);
  }
}

void CScrollBarItem::SetPos(std::int32_t position) {
  // For example, on range 0..7, SetPos(9) gives 7 and SetPos(-3) gives 0.
  m_Position = std::min(std::max(position, m_Minimum), m_Maximum);
  PlaceThumb();
}

bool CScrollBarItem::IsDragging() { return m_Dragging; }

void CScrollBarItem::PlaceThumb() {
  if (!m_Thumb || !m_Up || !m_Down || m_Minimum == m_Maximum) return;
  const float upHeight = m_Up->GetHeight();
  // The room left between the buttons once the thumb's own height is taken off. Ratio 0 puts the
  // thumb under the up button, ratio 1 just above the down button. For example, height 0.5 with
  // buttons of 0.05 and a thumb of 0.1 gives a track of 0.3, so ratio 0.5 puts the thumb top at
  // m_Y + 0.2.
  const float track = m_Height - upHeight - m_Down->GetHeight() - m_Thumb->GetHeight();
  m_Thumb->SetPosition(m_X, m_Y + upHeight + GetRatio() * track);
}

void CScrollBarItem::OnMouse() {
  const bool held = (MouseButtons & 1u) != 0;
  // Releasing makes the next press step at once instead of waiting out the delay.
  if (!held) m_RepeatTime = kRepeatDelay + 1;
  const std::optional<ScreenPoint> mouse = InteractiveMouse();
  if (!mouse) return;
  const float px = mouse->x;
  const float py = mouse->y;
  if (m_Thumb && m_Up && m_Down && m_Minimum != m_Maximum) {
    if (m_Dragging) {
      if (held) {
        const float top = m_Y + m_Up->GetHeight();
        const float bottom = m_Y + m_Height - m_Down->GetHeight() - m_Thumb->GetHeight();
        // The inverse of PlaceThumb: the thumb top the pointer implies is mapped to 0..1 over the
        // track. A zero-length track gives 0.
        float u = bottom != top ? ((py - m_GrabOffset) - top) / (bottom - top) : 0.0f;
        u = std::clamp(u, 0.0f, 1.0f);
        // Adding 0.5 rounds to the nearest position. On range 0..10, u 0.34 gives 3 and u 0.36
        // gives 4. No clamp is needed, since u is already in 0..1.
        m_Position = m_Minimum + TruncateToInt32(float(m_Maximum - m_Minimum) * u + 0.5f);
        PlaceThumb();
      } else {
        m_Dragging = false;
      }
    } else if (m_Thumb->IsInside(px, py)) {
      if (held) {
        ShowFrame(m_Thumb.get(), 2);
        m_Dragging = true;
        // Remembers where on the thumb it was grabbed, so the thumb does not jump to put its top
        // under the pointer.
        m_GrabOffset = py - m_Thumb->GetY();
      } else {
        ShowFrame(m_Thumb.get(), 1);
      }
    } else {
      ShowFrame(m_Thumb.get(), 0);
    }
  }
  // While dragging, the arrows are neither stepped nor given new frames.
  if (m_Dragging) return;
  // The up button steps towards the minimum, the down button towards the maximum.
  struct Arrow {
    CVyxItem* button;
    std::int32_t step;
  };
  for (const Arrow& arrow : {Arrow{m_Up.get(), -1}, Arrow{m_Down.get(), 1}}) {
    if (arrow.button == nullptr) continue;
    if (!arrow.button->IsInside(px, py)) {
      ShowFrame(arrow.button, 0);
      continue;
    }
    if (!held) {
      ShowFrame(arrow.button, 1);
      continue;
    }
    ShowFrame(arrow.button, 2);
    // Held over the button within the delay: it shows pressed but does not step.
    if (m_RepeatTime <= kRepeatDelay) continue;
    // The timer restarts even when there is no room, so a held button at an end also waits out the
    // delay.
    m_RepeatTime = 0;
    const bool room = arrow.step < 0 ? m_Position > m_Minimum : m_Position < m_Maximum;
    if (room) {
      m_Position += arrow.step;
      PlaceThumb();
    }
  }
}

// ---------------------------------------------------------------------------------------------
// CLstBoxItem

CLstBoxItem::~CLstBoxItem() {
  // As in the scroll bar, a retired list has had its teardown, and the qualified call keeps to
  // this class's Reset.
  if (!IsRetired()) CLstBoxItem::Reset();
}

void CLstBoxItem::Reset() {
  CLstItem::Reset();
  // Runs while the scroll bar still exists, so its range is emptied too before the bar is freed.
  ClearLines();
  m_Background.reset();
  m_ScrollBar.reset();
}

bool CLstBoxItem::Create(const char* name, float x, float y, float width, float height,
                         std::uint8_t font, float lineHeight, std::uint32_t selectedColour,
                         std::uint32_t normalColour, std::uint32_t disabledColour,
                         std::int32_t maxLines) {
  if (!CLstItem::Init(name, x, y, width, height)) return false;
  m_Font = font;
  m_LineHeight = lineHeight;
  m_SelectedColour = selectedColour;
  m_NormalColour = normalColour;
  m_DisabledColour = disabledColour;
  // -1 puts no limit on the number of lines, as Insert and AddLines test for.
  m_MaxLines = maxLines;
  Recompute();
  // Keys queued before the list existed are dropped, so OnKeys does not read them as moves.
  CKeyBuffer::Get().Clear();
  return true;
}

void CLstBoxItem::UpdateTextArea() {
  m_TextLeft = m_Left + m_MarginLeft;
  m_TextRight = m_Right - m_MarginRight;
  m_TextTop = m_Top + m_MarginTop;
  m_TextBottom = m_Bottom - m_MarginBottom;
}

void CLstBoxItem::SetScrollRange() {
  if (!m_ScrollBar) return;
  const std::int32_t count = GetLineCount();
  m_ScrollBar->SetRange(0, count > m_VisibleLines ? count - m_VisibleLines : 0);
}

void CLstBoxItem::Recompute() {
  UpdateTextArea();
  // A zero line height would divide by zero: one line then. Sizes come from scripts: a huge,
  // negative or NaN area still gives a count in 0..kMaxVisibleLines.
  if (m_LineHeight > 0.0f) {
    // For example, top 0.1, bottom 0.5 and line height 0.05 give 8 lines; a line height of 0.12
    // gives 3.33, which truncates to 3.
    const double lines = (double(m_TextBottom) - double(m_TextTop)) / double(m_LineHeight);
    m_VisibleLines = lines >= 0.0 ? std::int32_t(std::min(lines, double(kMaxVisibleLines))) : 0;
  } else {
    m_VisibleLines = 1;
  }
  SetScrollRange();
}

void CLstBoxItem::SetPosition(float x, float y) {
  const float dx = x - m_X;
  const float dy = y - m_Y;
  if (m_Background) m_Background->SetPosition(m_Background->GetX() + dx, m_Background->GetY() + dy);
  if (m_ScrollBar) m_ScrollBar->SetPosition(m_ScrollBar->GetX() + dx, m_ScrollBar->GetY() + dy);
  CItem::SetPosition(x, y);
  // Only the text area moves; the visible line count stays, since the size is unchanged.
  UpdateTextArea();
}

void CLstBoxItem::SetSize(float width, float height) {
  CItem::SetSize(width, height);
  Recompute();
}

void CLstBoxItem::SetSelectCallback(SelectCallback callback) {
  m_SelectCallback = std::move(callback);
}

std::int32_t CLstBoxItem::Insert(std::size_t at, const char* text) {
  // A full list ignores the text and just answers the count.
  if (m_MaxLines != -1 && GetLineCount() >= m_MaxLines) return GetLineCount();
  // An index past the end appends, and a null text becomes an empty line.
  m_Lines.insert(m_Lines.begin() + std::ptrdiff_t(std::min(at, m_Lines.size())),
                 text != nullptr ? text : "");
  // Below the visible count the range stays 0..0, so it is only reset once lines overflow the
  // view.
  if (GetLineCount() > m_VisibleLines) SetScrollRange();
  return GetLineCount();
}

std::int32_t CLstBoxItem::AddLine(const char* text) { return Insert(m_Lines.size(), text); }

std::int32_t CLstBoxItem::InsertLineFront(const char* text) { return Insert(0, text); }

std::int32_t CLstBoxItem::InsertLine(std::int32_t index, const char* text) {
  // A negative index appends.
  return Insert(index < 0 ? m_Lines.size() : std::size_t(index), text);
}

void CLstBoxItem::ClearLines() {
  m_Lines.clear();
  m_Selection = 0;
  if (m_ScrollBar) m_ScrollBar->SetRange(0, 0);
  m_FirstVisible = 0;
}

std::int32_t CLstBoxItem::AddLines(std::int32_t number, const char* const* texts) {
  for (std::int32_t i = 0; i < number && texts != nullptr; ++i) {
    if (m_MaxLines != -1 && GetLineCount() >= m_MaxLines) break;
    // Each text goes before the one added just before it, so {"a", "b", "c"} on an empty list
    // reads c, b, a. A null entry becomes an empty line.
    m_Lines.insert(m_Lines.begin(), texts[i] != nullptr ? texts[i] : "");
  }
  return GetLineCount();
}

void CLstBoxItem::SetFirstVisible(std::int32_t line) {
  line = std::max(std::min(line, GetLineCount() - m_VisibleLines), 0);
  m_FirstVisible = line;
  // Keeps the bar in step, since Update reads its position back as the first line each frame.
  if (m_ScrollBar) m_ScrollBar->SetPos(line);
}

const char* CLstBoxItem::GetLine(std::int32_t index) {
  if (index < 0 || index >= GetLineCount()) return "";
  // The pointer lasts only while that string stays unchanged in the vector; an insert or clear may
  // invalidate it.
  return m_Lines[std::size_t(index)].c_str();
}

// After a click below the last line the selection is -1, which gives "".
const char* CLstBoxItem::GetSelectedLine() { return GetLine(m_Selection); }

std::int32_t CLstBoxItem::GetSelection() { return m_Selection; }

std::int32_t CLstBoxItem::GetLineCount() { return std::int32_t(m_Lines.size()); }

void CLstBoxItem::SetBackground(CItem* item) {
  // Given again, the item stays: a reset to the same pointer would end what it then holds.
  if (m_Background.get() != item) m_Background.reset(item);
  // The background is placed at the list's top-left, and a null item frees the current one.
  if (item != nullptr) item->SetPosition(m_Left, m_Top);
}

CItem* CLstBoxItem::GetBackground() { return m_Background.get(); }

void CLstBoxItem::FitToBackground() {
  // SetSize then recomputes the visible lines for that size.
  if (m_Background) SetSize(m_Background->GetWidth(), m_Background->GetHeight());
}

void CLstBoxItem::SetMargins(float left, float top, float right, float bottom) {
  m_MarginLeft = left;
  m_MarginTop = top;
  m_MarginRight = right;
  m_MarginBottom = bottom;
  Recompute();
}

void CLstBoxItem::SetScrollBar(CScrollBarItem* scrollBar) {
  // Same guard as SetBackground; a null bar frees the current one.
  if (m_ScrollBar.get() != scrollBar) m_ScrollBar.reset(scrollBar);
}

void CLstBoxItem::SetLstPos(std::int32_t line) {
  m_Selection = std::min(std::max(line, 0), GetLineCount() - 1);
  MakeSelectionVisible();
}

void CLstBoxItem::MakeSelectionVisible() {
  if (m_Selection < m_FirstVisible) {
    SetFirstVisible(m_Selection);
  } else if (m_Selection > m_FirstVisible + m_VisibleLines - 1) {
    SetFirstVisible(m_Selection - m_VisibleLines + 1);
  }
}

void CLstBoxItem::Clic() { NotifyScript("Clic", m_NotifyTarget, 0); }

void CLstBoxItem::Update(std::int32_t milliseconds) {
  if (!m_Enabled) return;
  CLstItem::Update(milliseconds);
  // Any item may be the background, and its handler may end the list.
  if (m_Background && !LivesOn(*this, [&] { m_Background->Update(milliseconds); })) return;
  if (m_ScrollBar) {
    m_ScrollBar->Update(milliseconds);
    // The bar's position decides the first line each frame, so drags and arrow steps scroll the
    // text.
    m_FirstVisible = m_ScrollBar->GetPos();
  }
  // A thumb drag over the text does not change the selection.
  if (!m_ScrollBar || !m_ScrollBar->IsDragging()) OnMouse();
}

void CLstBoxItem::OnKeys(std::int32_t milliseconds) {
  CLstItem::OnKeys(milliseconds);
  CKeyBuffer& keys = CKeyBuffer::Get();
  // -1 for an empty list, which the empty-list checks below test for.
  const std::int32_t last = GetLineCount() - 1;
  // Pop's zero ends the loop.
  while (const std::int32_t code = keys.Pop()) {
    switch (code) {
      case kKeyCodeEnter:
      case kKeyCodeNumpadEnter:
        Clic();
        // The callback follows the script notice and gets the selected text, "" when the selection
        // is -1.
        if (m_SelectCallback) m_SelectCallback(m_Selection, GetSelectedLine());
        return;  // the codes still queued wait for the next update
      case kKeyCodeHome:
        if (last < 0) break;
        if (m_Selection != 0) Clic();
        m_Selection = 0;
        SetFirstVisible(0);
        break;
      case kKeyCodeEnd:
        if (last < 0) break;
        if (m_Selection != last) Clic();
        m_Selection = last;
        // SetFirstVisible clamps this, so the last lines fill the view.
        SetFirstVisible(GetLineCount() - m_VisibleLines);
        break;
      case kKeyCodeUp:
        if (m_Selection < 1) break;
        Clic();
        --m_Selection;
        MakeSelectionVisible();
        break;
      case kKeyCodeDown:
        // This also stops an empty list, where last is -1.
        if (m_Selection >= last) break;
        Clic();
        ++m_Selection;
        MakeSelectionVisible();
        break;
      case kKeyCodePageUp:
        if (last < 0) break;
        if (m_Selection != 0) Clic();
        // For example, selection 10 with 4 visible becomes 7, and the first line is set to 4,
        // showing 4..7 with the selection at the bottom.
        m_Selection = std::max(0, m_Selection - m_VisibleLines + 1);
        SetFirstVisible(m_Selection - m_VisibleLines + 1);
        break;
      case kKeyCodePageDown:
        if (last < 0) break;
        if (m_Selection != last) Clic();
        // For example, selection 3 with 4 visible becomes 6 (or last), and it becomes the first
        // line, clamped by SetFirstVisible.
        m_Selection = std::min(last, m_Selection + m_VisibleLines - 1);
        SetFirstVisible(m_Selection);
        break;
      default:
        break;
    }
  }
}

void CLstBoxItem::OnMouse() {
  const std::optional<ScreenPoint> mouse = InteractiveMouse();
  if (!mouse) return;
  const float px = mouse->x;
  const float py = mouse->y;
  CEngineInterface* engine = InstalledEngine();
  if (px < m_TextLeft || px > m_TextRight || py < m_TextTop || py > m_TextBottom) return;
  // Acts only on the press edge (down now, up the frame before), so a held button clicks once.
  if (!engine->Input().LeftButton() || engine->Input().PreviousLeftButton()) return;
  // The notice goes out for any press in the text area, even one below the last line.
  Clic();
  if (!IsFocused()) {
    SetFocus(true);
    CKeyBuffer::Get().Clear();
  }
  // Stays -1 unless a visible line's band holds the press.
  m_Selection = -1;
  const std::int32_t y =
      TruncateToInt32(float(engine->Display().m_ScreenHeight) * (py - m_TextTop));
  // Both values are in pixels, since the area is in screen fractions. For example, with a
  // 480-pixel screen and line height 0.05, h is 24; a press 0.1 below the text top gives y 48,
  // which falls in band 48..72, the third visible line. An h of 0 matches no band.
  const std::int32_t h = TruncateToInt32(float(engine->Display().m_ScreenHeight) * m_LineHeight);
  // 64 bits: a script's line height may be far past the screen.
  std::int64_t band = 0;
  for (std::int32_t line = m_FirstVisible;
       line < GetLineCount() && line < m_FirstVisible + m_VisibleLines; ++line, band += h) {
    if (y >= band && y < band + h) {
      m_Selection = line;
      break;
    }
  }
}

void CLstBoxItem::OnPaint() {
  if (!m_Visible) return;
  // The background, then the bar, then the text on top.
  if (m_Background) m_Background->OnPaint();
  if (m_ScrollBar) m_ScrollBar->OnPaint();
  CEngineInterface* engine = InstalledEngine();
  // Without an engine, only the child items are painted.
  if (engine == nullptr) return;
  const float screenWidth = float(engine->Display().m_ScreenWidth);
  const float screenHeight = float(engine->Display().m_ScreenHeight);
  std::int64_t y = TruncateToInt32(screenHeight * m_TextTop);
  const std::int32_t h = TruncateToInt32(screenHeight * m_LineHeight);
  // Lines below the screen show nothing; 64 bits, as a script's line height may be huge.
  for (std::int32_t line = m_FirstVisible;
       line < m_FirstVisible + m_VisibleLines && line < GetLineCount() &&
       y <= engine->Display().m_ScreenHeight;
       ++line, y += h) {
    // A disabled list shows every line, the selected one too, in the disabled colour.
    const std::uint32_t colour = !m_Enabled            ? m_DisabledColour
                                 : line == m_Selection ? m_SelectedColour
                                                       : m_NormalColour;
    engine->Fonts().m_FirstLine = 0;
    engine->Fonts().m_LineList = nullptr;
    DrawTextParams params;
    params.m_Surface = m_Target;
    params.m_Text = GetLine(line);
    params.m_Font = m_Font;
    // Points at the local colour, which lives through the DrawTextEx call.
    params.m_Colour = &colour;
    params.m_X = TruncateToInt32(screenWidth * m_TextLeft);
    params.m_Y = std::int32_t(y);
    params.m_Width = TruncateToInt32(screenWidth * (m_TextRight - m_TextLeft));
    params.m_Height = h;
    params.m_HorizontalAlign = 4;
    params.m_VerticalAlign = 0;
    engine->Fonts().DrawTextEx(params);
  }
}
