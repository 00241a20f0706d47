#pragma once
// What the main, options, load and save screens build alike: the background picture as the
// root widget's item, items whose events go to the interface's script, the text colour of the
// menus and the menu cursor's switch.
#include <cstdint>

#include "framework/retire.h"

class CContainerWidget;
class CInterface;
class CItem;
class CTxtItem;
class CVyxItem;

namespace menuscreen {

inline constexpr std::uint32_t kTextColour = 0xFFEEE29A;
inline constexpr std::uint32_t kOpaqueBlack = 0xFF000000;
inline constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFF;
inline constexpr std::int32_t kReferenceWidth = 800;
inline constexpr std::int32_t kReferenceHeight = 600;
inline constexpr char kBackgroundName[] = "MainMenuBG";

// A visible picture of the core's display, the root's item at the default placement.
void SetBackground(CContainerWidget& root, const char* file);
// The item's events go to the interface's script, with the interface as their target.
void SendEventsTo(CItem& item, const CInterface& face);
// A sprite placed on the reference screen at (x, y), with the menus' frame period of 1 ms.
CVyxItem* MakeSprite(const char* name, const char* file, float x = 0.0f, float y = 0.0f);
// A text of the text bank in a new text item; a missing id shows an empty text.
CTxtItem* MakeText(const char* name, std::int32_t textId, std::uint8_t font, float x, float y,
                   std::int32_t horizontal, std::int32_t vertical, float width, float height);
// A registered item unregistered (the registry retires it), the reference nulled; one a script
// ended already passes.
void DropItem(CItem* item);
template <class Item>
void DropItem(CWeak<Item>& item) {
  CItem* any = item.Get();
  item = {};
  DropItem(any);
}
// The mouse as fractions of the reference screen.
float MouseX();
float MouseY();

}  // namespace menuscreen
