#pragma once
// A clickable button made of an optional sprite item and an optional text item. Its four
// states (normal, hover, pressed, disabled) choose the sprite's frame (0 normal, 1 hover,
// 2 disabled, 3 pressed) and the label's colour; the script hears "Focus" when the mouse enters
// or leaves and "Clic" when the left button goes down over it. An owner may give it a hover text
// shown above it while the mouse rests on it.
#include <cstdint>
#include <memory>

#include "ui/item.h"
#include "ui/txt_item.h"
#include "ui/vyx_item.h"

class CButtonItem : public CItem {
 public:
  CButtonItem() : CItem(kItemButton) {}
  ~CButtonItem() override;

  void Reset() override;
  void OnPaint() override;
  // Neither the base's nor the parts' updates run: the sprite does not animate.
  void Update(std::int32_t milliseconds) override;
  bool IsInside(float x, float y) override;
  void SetPosition(float x, float y) override;
  void ReleaseDisplay() override;
  void RestoreDisplay() override;

  // A sprite and a label side by side; the button's size follows its parts. Arrangement 3 puts
  // the label right of the picture, 4 centred on it.
  virtual bool Create(const char* name, const char* spriteFile, const char* text, std::uint8_t font,
                      float gap, float x, float y, std::int32_t referenceWidth,
                      std::int32_t referenceHeight, float textOffset, std::int32_t arrangement);
  // A button of the given rectangle with its sprite and label placed inside it by the two
  // placement codes (0 to 6, 9 and 10).
  virtual bool Create(const char* name, const char* spriteFile, std::int32_t spritePlacement,
                      const char* text, std::uint8_t font, std::int32_t textPlacement, float x,
                      float y, float width, float height, bool pixelTest);

  void SetTextColors(const std::uint32_t* normal, const std::uint32_t* hover,
                     const std::uint32_t* disabled);

  CVyxItem* GetSprite() const { return m_Sprite.get(); }
  CTxtItem* GetText() const { return m_Text.get(); }

  std::uint32_t m_NormalColour = 0xFFFFFFFF;
  std::uint32_t m_HoverColour = 0xFFC4544B;
  std::uint32_t m_DisabledColour = 0xFFC0C0C0;
  bool m_Hovered = false;
  RetiredPtr<CTxtItem> m_HoverText;  // set by the owner
  bool m_ShowHoverText = false;

 private:
  // Makes the parts that have a file or a text; false only when memory runs out.
  bool MakeParts(const char* name, const char* spriteFile, const char* text, std::uint8_t font,
                 float x, float y, std::int32_t referenceWidth, std::int32_t referenceHeight,
                 float textOffset);
  void SetLabelColour(std::uint32_t colour);
  void SetSpriteFrame(std::int32_t frame);
  void PlaceHoverText();

  RetiredPtr<CVyxItem> m_Sprite;
  RetiredPtr<CTxtItem> m_Text;
};
