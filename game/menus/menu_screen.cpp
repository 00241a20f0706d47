/*
 * Helpers the menu screens share. They build a background picture, sprites and bank texts on the
 * 800 by 600 reference screen, send an item's events to an interface's script, unregister items,
 * and read the mouse as fractions of the reference screen.
 */
#include "game/menus/menu_screen.h"

#include "engine/core.h"
#include "framework/input.h"
#include "ui/interface.h"
#include "ui/jpeg_item.h"
#include "ui/txt_item.h"
#include "ui/vyx_item.h"
#include "ui/widget.h"

namespace menuscreen {

void SetBackground(CContainerWidget& root, const char* file) {
  auto* picture = new CJpegItem();
  picture->Create(kBackgroundName, file, &CCore::GetInstance()->Window(), 0.0f, 0.0f);
  picture->SetVisible(true);
  // The root's item takes ownership of the picture.
  root.m_Item.Own(picture);
  root.m_ItemAlign = CWidget::kDefaultItemAlign;
}

void SendEventsTo(CItem& item, const CInterface& face) {
  item.SetScriptId(face.GetScriptId());
  item.SetNotify(true, reinterpret_cast<std::uintptr_t>(&face));
}

CVyxItem* MakeSprite(const char* name, const char* file, float x, float y) {
  return NewVyxItem(name, file, 1, x, y, kReferenceWidth, kReferenceHeight);
}

CTxtItem* MakeText(const char* name, std::int32_t textId, std::uint8_t font, float x, float y,
                   std::int32_t horizontal, std::int32_t vertical, float width, float height) {
  auto* text = new CTxtItem();
  const std::string& caption =
      CCore::GetInstance()->Texts().GetText(static_cast<std::uint32_t>(textId));
  text->Create(name, caption.c_str(), font, &kTextColour, x, y, horizontal, vertical, width,
               height);
  return text;
}

void DropItem(CItem* item) {
  if (item != nullptr) CCore::GetInstance()->UnRegisterItem(item);
}

// Divided by the reference size, not the display's: a mouse at x 400 gives 0.5.
float MouseX() { return float(MousePosition.x) / float(kReferenceWidth); }
float MouseY() { return float(MousePosition.y) / float(kReferenceHeight); }

}  // namespace menuscreen
