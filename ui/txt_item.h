#pragma once
// One text on the screen in one of the engine's fonts, with a colour and the layout's alignments,
// optionally over a half-transparent box and with a one-pixel shadow. Its size is given or
// measured from the text. Nothing is kept between frames: the text is laid out again at every
// paint, so there is nothing to give back when the display is rebuilt.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "text/text_layout.h"
#include "ui/item.h"

class CFontManager;

class CTxtItem : public CItem {
 public:
  CTxtItem();
  ~CTxtItem() override;

  void Reset() override;
  void OnPaint() override;
  // A negative width or height asks for the measured one; 0 stays 0.
  virtual bool Create(const char* name, const char* text, std::uint8_t font,
                      const std::uint32_t* colour, float x, float y, std::int32_t horizontal,
                      std::int32_t vertical, float width, float height);

  // A null or empty text is stored as one blank; false only when memory runs out.
  bool SetText(const char* text);
  // Measures the text again and takes the measured size; logs and keeps the size on failure.
  void ReCalcLayout(bool relock);
  const char* GetText() const { return m_Text ? m_Text->c_str() : nullptr; }

  // Written by the item's owner after creation.
  bool m_Box = false;
  std::uint32_t m_BoxColour = 0;
  bool m_Shadow = false;
  std::uint32_t m_ShadowColour = 0xFF000000;
  std::int32_t m_FirstLine = 0;
  CTextLineRects m_LineList;
  std::uint8_t m_Font = 0;
  std::uint32_t m_Colour = 0;
  std::int32_t m_HorizontalAlign = 0;
  std::int32_t m_VerticalAlign = 0;

 private:
  void FreeText();
  void Draw(std::int32_t x, std::int32_t y, std::uint32_t colour);

  CFontManager* m_FontManager = nullptr;
  // Kept with its storage: an item whose owner sets its texts in turn every frame makes none.
  std::optional<std::string> m_Text;
};
