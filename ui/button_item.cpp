/*
 * A clickable button made of an optional sprite part and an optional text part, owned by the item.
 * One Create form places the label beside or over the sprite and sizes the button to fit both; the
 * other takes the rectangle and places the parts by codes from kPlacements. Update runs each
 * frame: it reads the mouse, picks the sprite frame (0 normal, 1 hover, 2 disabled, 3 held down,
 * each only when the sprite has that many frames) and the label colour, and notifies the script of
 * clicks and focus changes. SetPosition moves both parts by the same delta, so their placement
 * inside the button is kept.
 */
#include "ui/button_item.h"

#include <algorithm>
#include <array>
#include <new>

#include "core/display_facts.h"
#include "core/engine_interface.h"
#include "core/frame_input.h"
#include "framework/input.h"
#include "framework/log.h"

namespace {

constexpr char kNothingLine[] =
    "Erreur( CButtonItem \\ Create ) : Erreur vous ne pouvez pas créer de bouton sans texte ni "
    "sprite !";
constexpr char kBaseLine[] = "Erreur( CButtonItem \\ Create ) : Erreur appel fonction de base !";
constexpr char kCreationLine[] = "Erreur( CButtonItem \\ Create ) : Erreur creation du bouton !";

// Null and empty text both count as not given.
bool Given(const char* text) { return text != nullptr && text[0] != '\0'; }

// One placement code of the second form: where the sprite goes in the button's rectangle
// (x = X + W * wx - sprite width * sx, y = Y + H * hy - sprite height * sy) and the label's
// alignments inside it.
struct Placement {
  bool valid;
  float wx, sx, hy, sy;
  std::int32_t horizontal, vertical;
};
constexpr std::array<Placement, 11> kPlacements{{
    {true, 0.5f, 0.5f, 0.0f, 0.0f, 2, 0},  // 0 top centre
    {true, 0.5f, 0.5f, 1.0f, 1.0f, 2, 1},  // 1 bottom centre
    {true, 0.0f, 0.0f, 0.5f, 1.0f, 0, 2},  // 2 left
    {true, 0.5f, 0.5f, 0.5f, 1.0f, 1, 2},  // 3
    {true, 0.5f, 0.5f, 0.5f, 0.5f, 2, 2},  // 4 centre
    {true, 1.0f, 1.0f, 0.0f, 0.0f, 1, 0},  // 5 top right
    {true, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0},  // 6 top left
    {false, 0, 0, 0, 0, 0, 0},
    {false, 0, 0, 0, 0, 0, 0},
    {true, 0.0f, 0.0f, 1.0f, 1.0f, 0, 1},  // 9 bottom left
    {true, 1.0f, 1.0f, 1.0f, 1.0f, 1, 1},  // 10 bottom right
}};

// Codes outside 0 to 10, and the unused rows 7 and 8, give null.
const Placement* FindPlacement(std::int32_t code) {
  if (code < 0 || code >= std::int32_t(kPlacements.size())) return nullptr;
  const Placement& row = kPlacements[std::size_t(code)];
  return row.valid ? &row : nullptr;
}

}  // namespace

CButtonItem::~CButtonItem() {
  if (!IsRetired()) CButtonItem::Reset();
}

void CButtonItem::Reset() {
  // Each part's retirement resets it.
  m_Sprite.reset();
  m_Text.reset();
  m_HoverText.reset();
  CItem::Reset();
}

// Returns false only when a part cannot be allocated; the text part is handed a pointer to this
// item's normal colour.
bool CButtonItem::MakeParts(const char* name, const char* spriteFile, const char* text,
                            std::uint8_t font, float x, float y, std::int32_t referenceWidth,
                            std::int32_t referenceHeight, float textOffset) {
  // A part that fails its own creation stays as it is: it draws nothing.
  if (Given(spriteFile)) {
    m_Sprite.reset(new (std::nothrow) CVyxItem);
    if (!m_Sprite) return false;
    m_Sprite->Create(name, spriteFile, 0, x, y, referenceWidth, referenceHeight, true, false);
  }
  if (Given(text)) {
    m_Text.reset(new (std::nothrow) CTxtItem);
    if (!m_Text) return false;
    m_Text->Create(name, text, font, &m_NormalColour, x, y + textOffset, 4, 0, -1.0f, -1.0f);
  }
  return true;
}

bool CButtonItem::Create(const char* name, const char* spriteFile, const char* text,
                         std::uint8_t font, float gap, float x, float y,
                         std::int32_t referenceWidth, std::int32_t referenceHeight,
                         float textOffset, std::int32_t arrangement) {
  if (!Given(spriteFile) && !Given(text)) {
    WriteLog(kNothingLine);
    return false;
  }
  if (!MakeParts(name, spriteFile, text, font, x, y, referenceWidth, referenceHeight, textOffset)) {
    WriteLog(kCreationLine);
    return false;
  }
  // Sprite 32 by 32, label 50 by 12 and gap 4 make a button 86 wide and 32 high.
  float width = 0.0f;
  float height = 0.0f;
  if (m_Sprite) {
    width = m_Sprite->GetWidth();
    height = m_Sprite->GetHeight();
  }
  if (m_Text) {
    width = m_Text->GetWidth() + gap + width;
    height = std::max(height, m_Text->GetHeight());
  }
  const float spriteWidth = m_Sprite ? m_Sprite->GetWidth() : 0.0f;
  const float spriteHeight = m_Sprite ? m_Sprite->GetHeight() : 0.0f;
  // The sprite is centred vertically in the button's height, which for a sprite at least as tall
  // as the label leaves it at y.
  if (m_Sprite) m_Sprite->SetPosition(x, y + height * 0.5f - spriteHeight * 0.5f);
  if (m_Text) {
    const float textWidth = m_Text->GetWidth();
    const float textHeight = m_Text->GetHeight();
    if (!m_Sprite) {
      m_Text->SetPosition(x, y);
    } else if (arrangement == 3) {
      m_Text->SetPosition(x + spriteWidth + gap, y + textOffset);
    } else if (arrangement == 4) {
      m_Text->SetPosition(x + gap + (spriteWidth - textWidth) * 0.5f,
                          y + textOffset - (spriteHeight - textHeight) * 0.5f);
    } else {
      m_Text->SetPosition(x + gap, y + textOffset);
    }
  }
  // Init comes last here because the size is only known once the parts exist.
  if (!Init(name, x, y, width, height)) {
    WriteLog(kBaseLine);
    return false;
  }
  return true;
}

bool CButtonItem::Create(const char* name, const char* spriteFile, std::int32_t spritePlacement,
                         const char* text, std::uint8_t font, std::int32_t textPlacement, float x,
                         float y, float width, float height, bool pixelTest) {
  if (!Init(name, x, y, width, height)) {
    WriteLog(kBaseLine);
    return false;
  }
  if (!Given(spriteFile) && !Given(text)) {
    WriteLog(kNothingLine);
    return false;
  }
  // This form always creates the sprite against a 640 by 480 reference size.
  if (!MakeParts(name, spriteFile, text, font, x, y, 640, 480, 0.0f)) {
    WriteLog(kCreationLine);
    return false;
  }
  const Placement* spriteRow = FindPlacement(spritePlacement);
  const Placement* textRow = FindPlacement(textPlacement);
  if (m_Sprite) {
    m_Sprite->m_PixelTest = pixelTest;
    // Code 1 in a rectangle at x 100, width 200, y 50, height 60 puts a 40 by 20 sprite at 100 +
    // 100 - 20 = 180 and 50 + 60 - 20 = 90.
    if (spriteRow != nullptr) {
      m_Sprite->SetPosition(x + width * spriteRow->wx - m_Sprite->GetWidth() * spriteRow->sx,
                            y + height * spriteRow->hy - m_Sprite->GetHeight() * spriteRow->sy);
    }
  }
  if (m_Text && textRow != nullptr) {
    m_Text->m_HorizontalAlign = textRow->horizontal;
    m_Text->m_VerticalAlign = textRow->vertical;
    m_Text->SetSize(width, height);
  }
  // The parts found a valid row are already placed when an unknown code makes this return false.
  if (spriteRow == nullptr || textRow == nullptr) {
    WriteLog(kCreationLine);
    return false;
  }
  return true;
}

// A null pointer leaves that colour as it is.
void CButtonItem::SetTextColors(const std::uint32_t* normal, const std::uint32_t* hover,
                                const std::uint32_t* disabled) {
  if (normal != nullptr) m_NormalColour = *normal;
  if (hover != nullptr) m_HoverColour = *hover;
  if (disabled != nullptr) m_DisabledColour = *disabled;
}

// A point must be inside the item's rectangle and also inside one of the parts.
bool CButtonItem::IsInside(float x, float y) {
  if (!CItem::IsInside(x, y)) return false;
  return (m_Sprite && m_Sprite->IsInside(x, y)) || (m_Text && m_Text->IsInside(x, y));
}

void CButtonItem::SetPosition(float x, float y) {
  const float dx = x - m_X;
  const float dy = y - m_Y;
  CItem::SetPosition(x, y);
  // Each part moves by the same delta, keeping its offset inside the button.
  if (m_Sprite) m_Sprite->SetPosition(m_Sprite->GetX() + dx, m_Sprite->GetY() + dy);
  if (m_Text) m_Text->SetPosition(m_Text->GetX() + dx, m_Text->GetY() + dy);
  if (m_ShowHoverText && m_HoverText) PlaceHoverText();
}

// The layout is recalculated before the size is read. The text is centred on the button and half
// above its top edge, then held within the bounds below: with m_X 0.9, m_Width 0.1 and width 0.2,
// x starts at 0.85, and 1.05 passes 0.95, so x becomes 0.75.
void CButtonItem::PlaceHoverText() {
  m_HoverText->ReCalcLayout(false);
  const float width = m_HoverText->GetWidth();
  const float height = m_HoverText->GetHeight();
  float x = std::max(m_X + m_Width * 0.5f - width * 0.5f, 0.0078125f);
  if (x + width > 0.95f) x = 0.95f - width;
  float y = std::max(m_Y - height * 0.5f, 0.001f);
  if (y + height > 1.0f) y = 1.0f - height;
  m_HoverText->SetPosition(x, y);
  m_HoverText->ReCalcLayout(false);
}

void CButtonItem::OnPaint() {
  if (!m_Visible) return;
  if (m_Sprite) m_Sprite->OnPaint();
  if (m_Text) m_Text->OnPaint();
  if (m_ShowHoverText && m_HoverText) {
    const float x = m_HoverText->GetX();
    const float y = m_HoverText->GetY();
    // Drawn 0.01 higher and put back afterwards, so the stored position does not drift from one
    // paint to the next.
    m_HoverText->SetPosition(x, y - 0.01f);
    m_HoverText->OnPaint();
    m_HoverText->SetPosition(x, y);
  }
}

void CButtonItem::ReleaseDisplay() {
  if (m_Sprite) m_Sprite->ReleaseDisplay();
  if (m_Text) m_Text->ReleaseDisplay();
}

void CButtonItem::RestoreDisplay() {
  if (m_Sprite) m_Sprite->RestoreDisplay();
  if (m_Text) m_Text->RestoreDisplay();
}

void CButtonItem::SetLabelColour(std::uint32_t colour) {
  if (m_Text) m_Text->m_Colour = colour;
}

void CButtonItem::SetSpriteFrame(std::int32_t frame) {
  if (m_Sprite) m_Sprite->m_CurrentFrame = frame;
}

void CButtonItem::Update(std::int32_t) {
  if (!m_Visible) return;
  // The frame count decides which state frames can be shown: disabled needs more than 2, held down
  // at least 4, hover more than 1.
  const std::int32_t frames = m_Sprite ? m_Sprite->m_FrameCount : 0;
  if (!m_Enabled) {
    m_ShowHoverText = false;
    if (frames > 2) SetSpriteFrame(2);
    SetLabelColour(m_DisabledColour);
    return;
  }
  const std::optional<ScreenPoint> mouse = InteractiveMouse();
  if (!mouse) {
    m_ShowHoverText = false;
    return;
  }
  CEngineInterface* engine = InstalledEngine();
  bool focusChanged = false;
  if (IsInside(mouse->x, mouse->y)) {
    if (!m_Hovered) {
      m_Hovered = true;
      focusChanged = true;
    }
    bool click = false;
    // A click is the left button down in this frame but not in the previous one, so holding it
    // does not click again.
    if (engine->Input().LeftButton() && !engine->Input().PreviousLeftButton()) {
      m_ShowHoverText = false;
      engine->ConsumeLeftPress();  // nothing updated after the button sees the press
      click = true;
    } else {
      m_ShowHoverText = true;
    }
    // The button held down, whatever the frame's state (which a press clears).
    const bool down = (MouseButtons & 1u) != 0;
    if (down && frames >= 4) {
      SetSpriteFrame(3);
    } else if (frames > 1) {
      SetSpriteFrame(1);
    }
    SetLabelColour(m_HoverColour);
    // The click is notified after the visuals are set and before any focus notice, so entering and
    // clicking in one update sends "Clic" first, then "Focus".
    if (click) NotifyScript("Clic", m_NotifyTarget, 0);
  } else {
    m_ShowHoverText = false;
    if (m_Hovered) {
      m_Hovered = false;
      focusChanged = true;
    }
    if (frames > 0) SetSpriteFrame(0);
    SetLabelColour(m_NormalColour);
  }
  // One notice per change: 1 on entering, 0 on leaving.
  if (focusChanged) NotifyScript("Focus", m_NotifyTarget, m_Hovered ? 1 : 0);
}
