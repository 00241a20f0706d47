/*
 * Shows a sprite file on screen as a UI item. Create loads a CVyxSprite, keeps the reference size
 * that turns frame pixels into item sizes, sets up frame timing and gives frame 0's size to the
 * base Init. Update steps the frame from the elapsed time, refits the item's rectangle to the
 * drawn frame and, for an item with a script, reports hover and clicks. OnPaint and the hit tests
 * convert the item's position to screen pixels through ScreenPixels before asking the sprite.
 * ReleaseDisplay drops the sprite, and Refresh loads it again from the kept file name.
 */
#include "ui/vyx_item.h"

#include <algorithm>
#include <new>

#include "core/display_facts.h"
#include "core/engine_interface.h"
#include "core/frame_input.h"
#include "framework/directdraw_surface.h"
#include "framework/input.h"
#include "framework/log.h"
#include "script/script_manager.h"
#include "ui/vyx_sprite.h"

namespace {

// The screen size in pixels, as floats, so that pixel edges divide into fractions of the screen.
struct Screen {
  float width;
  float height;
};
Screen ScreenSize() {
  const CEngineInterface* engine = InstalledEngine();
  return {float(engine->Display().m_ScreenWidth), float(engine->Display().m_ScreenHeight)};
}

}  // namespace

CVyxItem::CVyxItem() : CItem(kItemVyx) {}

CVyxItem::~CVyxItem() { m_Sprite.reset(); }

void CVyxItem::Reset() {
  m_Sprite.reset();
  CItem::Reset();
}

bool CVyxItem::Create(const char* name, const char* file, std::int32_t frameDelay, float x, float y,
                      std::int32_t referenceWidth, std::int32_t referenceHeight, bool,
                      bool fitRect) {
  // Drops any sprite and base state from an earlier Create, so the item can be created again.
  Reset();
  m_Sprite.reset(new (std::nothrow) CVyxSprite);
  if (!m_Sprite) return false;
  if (!m_Sprite->Load(file)) {
    m_Sprite.reset();
    WriteLog("Erreur( CVyxItem \\ Create ) : Erreur creation sprite !");
    return false;
  }
  m_File = file;
  m_ReferenceWidth = referenceWidth;
  m_ReferenceHeight = referenceHeight;
  // Needs the loaded sprite and the reference size, so it comes after both are set. For example, a
  // frame 320 pixels wide over a reference width of 640 gives 0.5.
  const float width = FrameSize(0, true);
  const float height = FrameSize(0, false);
  m_CurrentFrame = 0;
  m_FrameCount = m_Sprite->GetFrameCount();
  m_FitRect = fitRect;
  // A delay on a file with only one frame still counts as a still sprite: the delay stays 0, so
  // AnimSprite cannot switch it on.
  if (frameDelay > 0 && m_FrameCount > 1) {
    m_FrameDelay = frameDelay;
    // Makes the first animated Update load a full delay instead of subtracting elapsed time.
    m_TimeLeft = -1;
    m_Animate = true;
  } else {
    m_FrameDelay = 0;
    m_TimeLeft = 0;
    m_Animate = false;
  }
  if (!Init(name, x, y, width, height)) {
    WriteLog("Erreur( CVyxItem \\ Create ) : Erreur appel createur de base !");
    return false;
  }
  // FitToFrame reads the item's position, so it can only run after Init has set it.
  if (m_FitRect) FitToFrame();
  return true;
}

void CVyxItem::AnimSprite(bool on) {
  if (m_FrameDelay != 0) m_Animate = on;
}

float CVyxItem::FrameSize(std::int32_t frame, bool width) const {
  VyxSize size{};
  if (!m_Sprite || !m_Sprite->GetFrameSize(frame, &size)) return 0.0f;
  const std::int32_t reference = width ? m_ReferenceWidth : m_ReferenceHeight;
  // A reference of 0 answers 0 rather than dividing by zero.
  if (reference == 0) return 0.0f;
  return float(width ? size.width : size.height) / float(reference);
}

float CVyxItem::GetWidth() { return FrameSize(m_CurrentFrame, true); }
float CVyxItem::GetHeight() { return FrameSize(m_CurrentFrame, false); }

float CVyxItem::GetMaxWidth() {
  float widest = 0.0f;
  // With no frames the loop does not run and the answer is 0.
  for (std::int32_t frame = 0; frame < m_FrameCount; ++frame) {
    widest = std::max(widest, FrameSize(frame, true));
  }
  return widest;
}

float CVyxItem::GetMaxHeight() {
  float tallest = 0.0f;
  for (std::int32_t frame = 0; frame < m_FrameCount; ++frame) {
    tallest = std::max(tallest, FrameSize(frame, false));
  }
  return tallest;
}

void CVyxItem::GetFrameRect(CFrameRect& rect) {
  if (!m_Sprite || m_Target == nullptr) return;
  const CEngineInterface* engine = InstalledEngine();
  // The incoming rect seeds the library's rectangle, so it comes back as it was given if
  // GetScreenRect writes nothing.
  VyxRect frame{rect.m_Left, rect.m_Top, rect.m_Width, rect.m_Height};
  m_Sprite->GetScreenRect(*m_Target, ScreenPixels(m_X, engine->Display().m_ScreenWidth),
                          ScreenPixels(m_Y, engine->Display().m_ScreenHeight), m_CurrentFrame,
                          &frame);
  rect = {frame.left, frame.top, frame.width, frame.height};
}

void CVyxItem::FitToFrame() {
  if (!m_Sprite) return;
  const Screen screen = ScreenSize();
  CFrameRect rect;
  GetFrameRect(rect);
  // Pixel edges become fractions of the screen. For example, left 160 and width 320 on a 640-pixel
  // screen give m_Left 0.25 and m_Right 0.75.
  m_Left = float(rect.m_Left) / screen.width;
  m_Right = float(rect.m_Left + rect.m_Width) / screen.width;
  m_Top = float(rect.m_Top) / screen.height;
  m_Bottom = float(rect.m_Top + rect.m_Height) / screen.height;
}

void CVyxItem::SetPosition(float x, float y) {
  CItem::SetPosition(x, y);
  if (m_FitRect) FitToFrame();
}

bool CVyxItem::IsInside(float x, float y) {
  if (!CItem::IsInside(x, y) || !m_Sprite) return false;
  // The rectangle test alone decides unless m_PixelTest also asks for the drawn pixel under the
  // point.
  if (!m_PixelTest) return true;
  const CEngineInterface* engine = InstalledEngine();
  return m_Sprite->Collision(ScreenPixels(x, engine->Display().m_ScreenWidth),
                             ScreenPixels(y, engine->Display().m_ScreenHeight),
                             ScreenPixels(m_X, engine->Display().m_ScreenWidth),
                             ScreenPixels(m_Y, engine->Display().m_ScreenHeight), m_CurrentFrame);
}

void CVyxItem::OnPaint() {
  if (!m_Visible || !m_Sprite || m_Target == nullptr) return;
  const CEngineInterface* engine = InstalledEngine();
  m_Sprite->Draw(*m_Target, ScreenPixels(m_X, engine->Display().m_ScreenWidth),
                 ScreenPixels(m_Y, engine->Display().m_ScreenHeight), m_CurrentFrame, false);
}

void CVyxItem::Update(std::int32_t milliseconds) {
  CItem::Update(milliseconds);
  // A delay of 0 written by an owner would never end the wait.
  if (m_Animate && m_FrameDelay > 0 && m_FrameCount > 0) {
    // Example: delay 100, 30 left, m_Elapsed 250 gives -220, so steps = 220/100 + 1 = 3 and 80 is
    // left. From frame 2 of 4 that is next 5: frame 1 when looping, else frame 3.
    m_TimeLeft = m_TimeLeft == -1 ? m_FrameDelay : m_TimeLeft - m_Elapsed;
    if (m_TimeLeft <= 0) {
      // Several frames may pass in one long update.
      const std::int64_t steps = (-std::int64_t{m_TimeLeft}) / m_FrameDelay + 1;
      m_TimeLeft = static_cast<std::int32_t>(m_TimeLeft + steps * m_FrameDelay);
      const std::int64_t next = m_CurrentFrame + steps;
      m_CurrentFrame = static_cast<std::int32_t>(
          m_Loop ? next % m_FrameCount : std::min<std::int64_t>(next, m_FrameCount - 1));
    }
  }
  // Refits the rectangle on every update, whatever m_FitRect says.
  FitToFrame();

  // Hover and clicks are reported only for an item bound to a script with m_Notify set.
  if (m_ScriptId == -1 || !m_Notify) return;
  CEngineInterface* engine = InstalledEngine();
  const std::optional<ScreenPoint> mouse = MouseOnScreen();
  // The handler may delete this item: its state is written before the call, and the call gets
  // a copy of the name.
  const std::string name = m_Name;
  if (mouse && IsInside(mouse->x, mouse->y)) {
    m_Hovered = true;
    // A click is the press edge: the button is down now and was up before.
    const bool click = engine->Input().LeftButton() && !engine->Input().PreviousLeftButton();
    engine->Scripts().SpriteNotifyScript(m_ScriptId, name.c_str(), true, click);
    // Nothing under the item sees the button.
    engine->ConsumeLeftPress();
  } else if (m_Hovered) {
    // Cleared before the call, so leaving the item is reported only once.
    m_Hovered = false;
    engine->Scripts().SpriteNotifyScript(m_ScriptId, name.c_str(), false, false);
  }
}

void CVyxItem::ReleaseDisplay() {
  if (!m_Sprite) return;
  // m_File is kept, so Refresh can load the sprite again.
  m_Sprite->Free();
  m_Sprite.reset();
}

void CVyxItem::Refresh() {
  // Does nothing while a sprite is held, so the frame and timing set by Create stay.
  if (m_Sprite) return;
  m_Sprite.reset(new (std::nothrow) CVyxSprite);
  if (!m_Sprite) {
    WriteLog("Erreur( CVyxItem \\ Refresh ) : Erreur allocation sprite !");
    return;
  }
  if (!m_Sprite->Load(m_File.c_str())) {
    m_Sprite.reset();
    WriteLog("Erreur( CVyxItem \\ Refresh ) : Erreur creation sprite !");
  }
}

CVyxItem* NewVyxItem(const char* name, const char* file, std::int32_t frameDelay, float x, float y,
                     std::int32_t referenceWidth, std::int32_t referenceHeight) {
  // The caller owns the returned item.
  auto* sprite = new CVyxItem();
  sprite->Create(name, file, frameDelay, x, y, referenceWidth, referenceHeight, false, false);
  return sprite;
}
