#include "ui/slider_item.h"

#include <algorithm>

#include "core/display_facts.h"
#include "core/engine_interface.h"
#include "core/frame_input.h"

CVerticalSliderItem::~CVerticalSliderItem() {
  if (!IsRetired()) CVerticalSliderItem::Reset();
}

void CVerticalSliderItem::Reset() {
  ReleaseGrab();
  CItem::Reset();
}

void CVerticalSliderItem::ReleaseGrab() {
  if (!m_Dragging) return;
  m_Dragging = false;
  // The cursor was hidden for the drag; nothing else would ever show it again.
  if (CEngineInterface* engine = InstalledEngine()) engine->ShowCursor(true);
}

void CVerticalSliderItem::OnPaint() {
  if (m_Visible) m_Knob.OnPaint();
}

bool CVerticalSliderItem::IsInside(float x, float y) { return m_Knob.IsInside(x, y); }

void CVerticalSliderItem::SetPosition(float x, float y) {
  CItem::SetPosition(x, y);
  m_Knob.SetPosition(x, y);
}

bool CVerticalSliderItem::Create(const char* name, const char* spriteFile, float x, float y,
                                 float width, float height) {
  if (!CItem::Init(name, x, y, width, height)) return false;
  if (!m_Knob.Create(name, spriteFile, 0, x, y, 640, 480, true, false)) return false;
  m_Knob.SetPosition(x + width / 2 - m_Knob.GetWidth() / 2, y);
  return true;
}

void CVerticalSliderItem::PlaceKnob() {
  // An empty range would divide by zero: the knob then stays at the top.
  const float range = m_Maximum - m_Minimum;
  const float along = range != 0.0f ? (m_Value - m_Minimum) / range : 0.0f;
  m_Knob.SetPosition(m_X + m_Width * 0.5f - m_Knob.GetWidth() * 0.5f, m_Y + along * m_Height);
}

void CVerticalSliderItem::Update(std::int32_t) {
  CEngineInterface* engine = InstalledEngine();
  if (const std::optional<ScreenPoint> mouse = MouseOnScreen()) {
    const bool down = engine->Input().LeftButton();
    if (m_Dragging) {
      if (down) {
        const float value =
            m_GrabValue + (mouse->y - m_GrabY) * float(engine->Display().m_ScreenHeight);
        // max before min, so a range whose maximum is below its minimum still gives a value.
        m_Value = std::min(std::max(value, m_Minimum), m_Maximum);
        NotifyScript("Scroll", m_NotifyTarget, 0);
      } else {
        ReleaseGrab();
      }
    } else if (down && m_Knob.IsInside(mouse->x, mouse->y)) {
      m_GrabY = mouse->y;
      m_GrabValue = m_Value;
      engine->ShowCursor(false);
      m_Dragging = true;
    }
  }
  PlaceKnob();
}
