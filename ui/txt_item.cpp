/*
 * Keeps one text string per item and draws it through the engine's shared font manager. Create
 * stores the text, font, colour and alignments, converts the position to pixels, has MeasureText
 * fill in any side asked to be measured, and only then initialises the item base with fractions of
 * the screen. OnPaint turns the fractions back into pixels, draws the optional box, then draws the
 * shadow and the text through Draw. Draw first points the shared font manager at this item's first
 * line and line list.
 */
#include "ui/txt_item.h"

#include <cstring>
#include <new>

#include "core/display_facts.h"
#include "core/engine_interface.h"
#include "core/text_box.h"
#include "framework/directdraw_window.h"
#include "framework/log.h"
#include "text/font_manager.h"

namespace {

// A size of 0 or below is measured. The size as given decides, not its rounded pixels: a width
// under half a pixel is a given one of 0 pixels, not one measured to the screen's edge.
std::int32_t MeasuredOrGiven(float size, std::uint32_t screen) {
  // -1 is the box's request for MeasureText to fill that side in.
  return size > 0.0f ? ScreenPixels(size, screen) : -1;
}

}  // namespace

CTxtItem::CTxtItem() : CItem(kItemTxt) {}

CTxtItem::~CTxtItem() { FreeText(); }

void CTxtItem::FreeText() { m_Text.reset(); }

void CTxtItem::Reset() {
  CItem::Reset();
  FreeText();
}

bool CTxtItem::SetText(const char* text) {
  // The blank stored for an empty text is what OnPaint reads as "no box".
  const char* stored = text != nullptr && text[0] != '\0' ? text : " ";
  try {
    // The string is created only once and then reassigned, so its storage is reused.
    if (!m_Text) m_Text.emplace();
    m_Text->assign(stored);
  } catch (const std::bad_alloc&) {
    // After a failed allocation the text is gone, and GetText answers null.
    FreeText();
    return false;
  }
  return true;
}

bool CTxtItem::Create(const char* name, const char* text, std::uint8_t font,
                      const std::uint32_t* colour, float x, float y, std::int32_t horizontal,
                      std::int32_t vertical, float width, float height) {
  // A null text is refused before anything changes; an empty one is accepted.
  if (text == nullptr) {
    WriteLog("Erreur ( CTxtItem \\ Create ) : Erreur argument invalide !");
    return false;
  }
  CEngineInterface* engine = InstalledEngine();
  // The font manager is kept even when a later step fails.
  m_FontManager = &engine->Fonts();
  if (!SetText(text)) {
    WriteLog("Erreur ( CTxtItem \\ Create ) : Erreur initialisation chaine !");
    return false;
  }
  m_Font = font;
  // A null colour gives 0.
  m_Colour = colour != nullptr ? *colour : 0;
  m_HorizontalAlign = horizontal;
  m_VerticalAlign = vertical;
  const std::uint32_t screenWidth = engine->Display().m_ScreenWidth;
  const std::uint32_t screenHeight = engine->Display().m_ScreenHeight;
  TextBox box{ScreenPixels(x, screenWidth), ScreenPixels(y, screenHeight),
              MeasuredOrGiven(width, screenWidth), MeasuredOrGiven(height, screenHeight)};
  if (!m_FontManager->MeasureText(&box, &BackBuffer, GetText(), font, horizontal, vertical,
                                  false)) {
    WriteLog("Erreur ( CTxtItem \\ Create ) : Erreur calcule dimension texte !");
    return false;
  }
  // Only negative sizes take the measurement: 200 measured pixels on an 800-pixel screen give
  // 0.25. A size of 0 is measured but stays 0.
  if (width < 0.0f) width = float(box.m_Width) / float(screenWidth);
  if (height < 0.0f) height = float(box.m_Height) / float(screenHeight);
  // Init comes last, so a failure here leaves the text and font set on an item whose base is not
  // initialised.
  if (!Init(name, x, y, width, height)) {
    WriteLog("Erreur ( CTxtItem \\ Create ) : Erreur appel createur de base !");
    return false;
  }
  return true;
}

void CTxtItem::ReCalcLayout(bool relock) {
  const CEngineInterface* engine = InstalledEngine();
  // Both sides are always measured again, whatever size Create was given.
  TextBox box{ScreenPixels(m_X, engine->Display().m_ScreenWidth),
              ScreenPixels(m_Y, engine->Display().m_ScreenHeight), -1, -1};
  if (m_FontManager == nullptr ||
      !m_FontManager->MeasureText(&box, &BackBuffer, GetText(), m_Font, m_HorizontalAlign,
                                  m_VerticalAlign, relock)) {
    WriteLog("Erreur ( CTxtItem \\ ReCalcLayout ) : Erreur calcule dimension texte !");
    return;
  }
  m_Width = float(box.m_Width) / float(engine->Display().m_ScreenWidth);
  m_Height = float(box.m_Height) / float(engine->Display().m_ScreenHeight);
}

void CTxtItem::Draw(std::int32_t x, std::int32_t y, std::uint32_t colour) {
  const CEngineInterface* engine = InstalledEngine();
  // The font manager is shared, so these settings hold for this item only during the draw call
  // that follows.
  m_FontManager->m_FirstLine = m_FirstLine;
  m_FontManager->m_LineList = &m_LineList;
  DrawTextParams params;
  params.m_Surface = m_Target;
  params.m_Text = GetText();
  params.m_Font = m_Font;
  // Points to the argument and is read only during DrawTextEx.
  params.m_Colour = &colour;
  params.m_X = x;
  params.m_Y = y;
  params.m_Width = ScreenPixels(m_Width, engine->Display().m_ScreenWidth);
  params.m_Height = ScreenPixels(m_Height, engine->Display().m_ScreenHeight);
  params.m_HorizontalAlign = m_HorizontalAlign;
  params.m_VerticalAlign = m_VerticalAlign;
  m_FontManager->DrawTextEx(params);
}

void CTxtItem::OnPaint() {
  if (!m_Visible) return;
  CEngineInterface* engine = InstalledEngine();
  if (engine == nullptr) {
    WriteLog("Erreur ( CTxtItem \\ OnPaint ) : Pointeur pFontManager invalide !");
    return;
  }
  const std::int32_t x = ScreenPixels(m_X, engine->Display().m_ScreenWidth);
  const std::int32_t y = ScreenPixels(m_Y, engine->Display().m_ScreenHeight);
  // A text that starts with a blank (the blank of an empty text) gets no box.
  if (m_Text && (*m_Text)[0] != ' ' && m_Box) {
    DrawTextBox(engine->Display(), engine->Renderer(), m_Target,
                {x, y, x + ScreenPixels(m_Width, engine->Display().m_ScreenWidth),
                 y + ScreenPixels(m_Height, engine->Display().m_ScreenHeight)},
                m_BoxColour);
  }
  // A missing font manager is taken now, and the text is drawn from the next paint on.
  if (m_FontManager == nullptr) {
    m_FontManager = &engine->Fonts();
    return;
  }
  if (!m_Text) return;
  // The shadow is drawn first, one pixel to the right, so the main text covers it.
  if (m_Shadow) Draw(x + 1, y, m_ShadowColour);
  Draw(x, y, m_Colour);
}
