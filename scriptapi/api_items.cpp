/*
 * Builds the 2D items that scripts create and changes registered ones by name. Each creation
 * checks its text arguments, allocates without throwing, calls the item's Create, and then passes
 * the item to Register. Register hands it to the core's registry or resets and deletes it.
 * Class-specific setters find their item through the registry with a dynamic cast, so a name of
 * another class counts as not found. The colour packers and alignment tables here are also used by
 * the interface functions.
 */
#include "scriptapi/api_items.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>

#include "core/string_manager.h"
#include "engine/core.h"
#include "framework/directdraw_window.h"
#include "script/script_functions.h"
#include "scriptapi/api_program.h"
#include "ui/button_item.h"
#include "ui/interface.h"
#include "ui/jpeg_item.h"
#include "ui/link_text_item.h"
#include "ui/lstbox_item.h"
#include "ui/save_item.h"
#include "ui/slider_item.h"
#include "ui/tga_item.h"
#include "ui/txt_item.h"
#include "ui/vyx_item.h"
#include "world/scene.h"

namespace {

// Sprites are sized against the size the current interface was laid out for.
constexpr std::int32_t kDefaultReferenceWidth = 640;
// Fallback size when there is no current interface; only the Vyx creation uses it.
constexpr std::int32_t kDefaultReferenceHeight = 480;

// The list boxes the scripts make: one look, placed by their background sprite.
namespace lstbox {
constexpr float kLineHeight = 0.0333f;
constexpr std::int32_t kNoMaximum = -1;
constexpr char kBackgroundName[] = "lstspr";
constexpr float kBackgroundX = 0.1f;
constexpr float kBackgroundY = 0.1f;
constexpr std::int32_t kBackgroundFrameDelay = 1;
// The list box background is laid out against 800 by 600, not against the current interface's size
// as Vyx items are.
constexpr std::int32_t kReferenceWidth = 800;
constexpr std::int32_t kReferenceHeight = 600;
constexpr float kMarginLeft = 0.0375f;
constexpr float kMarginTop = 0.0334f;
constexpr float kMarginRight = 0.0688f;
constexpr float kMarginBottom = 0.0334f;
constexpr char kScrollBarName[] = "ScrollBar";
constexpr float kScrollBarX = 0.1f;
constexpr float kScrollBarY = 0.158f;
constexpr float kScrollBarWidth = 0.0275f;
constexpr float kScrollBarHeight = 0.584f;
constexpr char kUpSprite[] = "Vyx\\Test_ButtonUp.vyx";
constexpr char kDownSprite[] = "Vyx\\Test_ButtonDown.vyx";
constexpr char kThumbSprite[] = "Vyx\\Test_Slider.vyx";
}  // namespace lstbox

constexpr std::int32_t kButtonArrangement = 3;  // the label right of the picture
// Used when a text item has no text id, so that its Create never receives null.
constexpr char kBlank[] = " ";

// One keyword and the alignment value it stands for.
struct Keyword {
  const char* m_Text;
  std::int32_t m_Value;
};
constexpr Keyword kHorizontalAlignments[] = {
    {"HA_LEFT", 0}, {"HA_RIGHT", 1}, {"HA_CENTER", 2}, {"HA_JUSTIFY", 3}, {"HA_DEFAULT", 4},
};
// VA_DEFAULT shares value 0 with VA_TOP, whereas HA_DEFAULT has a value of its own (4).
constexpr Keyword kVerticalAlignments[] = {
    {"VA_TOP", 0}, {"VA_BOTTOM", 1}, {"VA_CENTER", 2}, {"VA_JUSTIFY", 3}, {"VA_DEFAULT", 0},
};

// This is a linear, case-sensitive scan. A null or unknown text answers false and leaves value
// untouched.
template <std::size_t N>
bool FindKeyword(const Keyword (&table)[N], const char* text, std::int32_t& value) {
  if (text == nullptr) return false;
  for (const Keyword& keyword : table) {
    if (std::strcmp(keyword.m_Text, text) == 0) {
      value = keyword.m_Value;
      return true;
    }
  }
  return false;
}

// With nothrow, a failed allocation gives an empty pointer, which every creator answers with nil
// instead of an exception.
template <class Item>
std::unique_ptr<Item> Make() {
  return std::unique_ptr<Item>(new (std::nothrow) Item);
}

// Registers a created item; a failed one is deleted and answers nil, and so does one the core
// refuses (it takes the item all the same, to end it: the shut-down's scripts make nothing).
template <class Item>
CItem* Register(std::unique_ptr<Item> item, bool created) {
  // An item that was never allocated cannot be reset, so it answers nil at once.
  if (!item) return nullptr;
  if (!created) {
    item->Reset();
    return nullptr;
  }
  // Ownership is released before the registry call, so the unique pointer never deletes an item
  // the core was handed.
  CItem* const made = item.release();
  return Core().RegisterItem(made) ? made : nullptr;
}

// A registered item of the class, or null for none and for an item of another class.
template <class Item>
Item* Registered(const char* name) {
  // The dynamic cast turns an item of the wrong class into null, the same answer as an unknown
  // name.
  return dynamic_cast<Item*>(Core().GetRegisteredItem(name));
}

// The registry first, then the current scene.
CItem* AnyItem(const char* name) { return Core().GetItem(name); }

// Id -1 means no text. Any other id is cast to unsigned and looked up in the text bank.
const char* TextOrNull(std::int32_t id) {
  return id == -1 ? nullptr : Core().Texts().GetText(static_cast<std::uint32_t>(id)).c_str();
}

// Every text argument of a creation must be given; the first nil one is logged.
bool Given(const char* function, std::initializer_list<const char*> texts) {
  for (const char* text : texts) {
    if (!ScriptTextGiven(function, text)) return false;
  }
  return true;
}

// Only the low eight bits survive; font 257 becomes 1.
std::uint8_t Font(std::int32_t font) { return static_cast<std::uint8_t>(font); }

// The background, margins and scroll bar of a list box the list box's own creation made;
// their failures leave the list as it is.
void Furnish(CLstBoxItem& list, const char* spriteFile) {
  // A background that fails to create is reset and deleted. FitToBackground follows SetBackground
  // so the list takes on the sprite's size.
  auto background = Make<CVyxItem>();
  if (background &&
      background->Create(lstbox::kBackgroundName, spriteFile, lstbox::kBackgroundFrameDelay,
                         lstbox::kBackgroundX, lstbox::kBackgroundY, lstbox::kReferenceWidth,
                         lstbox::kReferenceHeight, false, false)) {
    list.SetBackground(background.release());
    list.FitToBackground();
  } else if (background) {
    background->Reset();
  }
  // The margins are set whether or not a background exists.
  list.SetMargins(lstbox::kMarginLeft, lstbox::kMarginTop, lstbox::kMarginRight,
                  lstbox::kMarginBottom);
  auto scrollBar = Make<CScrollBarItem>();
  // A scroll bar that fails to create is dropped, and the list stays without one.
  if (scrollBar &&
      scrollBar->Create(lstbox::kScrollBarName, lstbox::kScrollBarX, lstbox::kScrollBarY,
                        lstbox::kScrollBarWidth, lstbox::kScrollBarHeight, lstbox::kUpSprite,
                        lstbox::kDownSprite, lstbox::kThumbSprite)) {
    list.SetScrollBar(scrollBar.release());
  }
}

}  // namespace

// Each component keeps its low eight bits and alpha is forced to 0xFF. Example: (255, 128, 0)
// gives 0xFFFF8000, and red 300 keeps 300 & 0xFF = 44.
std::uint32_t ScriptMaskedColour(std::int32_t red, std::int32_t green, std::int32_t blue) {
  return 0xFF000000u | (std::uint32_t(red) & 0xFF) << 16 | (std::uint32_t(green) & 0xFF) << 8 |
         (std::uint32_t(blue) & 0xFF);
}

// Example: red 300, green -5, blue 10, alpha 128 clamp to 255, 0, 10, 128 and give 0x80FF000A.
std::uint32_t ScriptClampedColour(std::int32_t red, std::int32_t green, std::int32_t blue,
                                  std::int32_t alpha) {
  // Below 0 too, so a component never spills into its neighbours.
  const auto part = [](std::int32_t value) { return std::uint32_t(std::clamp(value, 0, 255)); };
  return part(alpha) << 24 | part(red) << 16 | part(green) << 8 | part(blue);
}

bool ScriptHorizontalAlignment(const char* keyword, std::int32_t& value) {
  return FindKeyword(kHorizontalAlignments, keyword, value);
}

bool ScriptVerticalAlignment(const char* keyword, std::int32_t& value) {
  return FindKeyword(kVerticalAlignments, keyword, value);
}

CItem* ScriptCreateLstBoxItem(const char* name, const char* spriteFile, std::int32_t font, float x,
                              float y, float width, float height) {
  // The text arguments are checked before anything is allocated, so a nil name costs nothing.
  if (!Given("CreateLstBoxItem", {name, spriteFile})) return nullptr;
  auto list = Make<CLstBoxItem>();
  if (!list) return nullptr;
  // All three colours are fully opaque: white, black and a dark grey.
  const bool created =
      list->Create(name, x, y, width, height, Font(font), lstbox::kLineHeight,
                   ScriptClampedColour(255, 255, 255, 255), ScriptClampedColour(0, 0, 0, 255),
                   ScriptClampedColour(50, 50, 50, 255), lstbox::kNoMaximum);
  // The list is furnished before registration, so the registry only ever sees a complete list box.
  if (created) Furnish(*list, spriteFile);
  return Register(std::move(list), created);
}

CItem* ScriptCreateButtonItem(const char* name, const char* spriteFile, std::int32_t textId,
                              std::int32_t font, float gap, float x, float y, float textOffset,
                              std::int32_t referenceWidth, std::int32_t referenceHeight) {
  if (!Given("CreateButtonItem", {name, spriteFile})) return nullptr;
  auto button = Make<CButtonItem>();
  if (!button) return nullptr;
  const bool created =
      button->Create(name, spriteFile, TextOrNull(textId), Font(font), gap, x, y, referenceWidth,
                     referenceHeight, textOffset, kButtonArrangement);
  return Register(std::move(button), created);
}

CItem* ScriptCreateTextItem(const char* name, std::int32_t textId, std::int32_t font, float x,
                            float y, float width, float height, std::int32_t red,
                            std::int32_t green, std::int32_t blue, const char* horizontal,
                            const char* vertical) {
  if (!Given("CreateTextItem", {name})) return nullptr;
  std::int32_t across = 0;
  std::int32_t down = 0;
  // Both keywords must be in their tables, and a nil keyword fails as well. The check runs before
  // allocation, so a bad keyword leaves nothing behind.
  if (!ScriptHorizontalAlignment(horizontal, across) || !ScriptVerticalAlignment(vertical, down)) {
    return nullptr;
  }
  auto text = Make<CTxtItem>();
  if (!text) return nullptr;
  const char* shown = TextOrNull(textId);
  const std::uint32_t colour = ScriptMaskedColour(red, green, blue);
  // The colour is passed by the address of a local.
  const bool created = text->Create(name, shown != nullptr ? shown : kBlank, Font(font), &colour, x,
                                    y, across, down, width, height);
  return Register(std::move(text), created);
}

CItem* ScriptCreateVerticalSliderItem(const char* name, const char* spriteFile, float x, float y,
                                      float width, float height) {
  if (!Given("CreateVerticalSliderItem", {name, spriteFile})) return nullptr;
  auto slider = Make<CVerticalSliderItem>();
  if (!slider) return nullptr;
  const bool created = slider->Create(name, spriteFile, x, y, width, height);
  return Register(std::move(slider), created);
}

CItem* ScriptCreateSaveItem(const char* name, float x, float y) {
  if (!Given("CreateSaveItem", {name})) return nullptr;
  auto save = Make<CSaveItem>();
  if (!save) return nullptr;
  const bool created = save->Create(name, x, y);
  return Register(std::move(save), created);
}

CItem* ScriptCreateLinkTextItem(const char* name, const char* text, std::int32_t font, float x,
                                float y, float width, float height) {
  if (!Given("CreateLinkTextItem", {name, text})) return nullptr;
  auto linkText = Make<CLinkTextItem>();
  if (!linkText) return nullptr;
  const bool created = linkText->Create(name, text, Font(font), x, y, width, height);
  return Register(std::move(linkText), created);
}

CItem* ScriptCreateJpegItem(const char* name, const char* file, float x, float y, float width,
                            float height) {
  if (!Given("CreateJpegItem", {name, file})) return nullptr;
  auto picture = Make<CJpegItem>();
  if (!picture) return nullptr;
  CDirectDrawWindow* display = &Core().Window();
  // Only when both width and height are nonzero is the sized Create used; if either is 0, the
  // picture is made at its own size.
  const bool created = width != 0.0f && height != 0.0f
                           ? picture->Create(name, file, display, x, y, width, height)
                           : picture->Create(name, file, display, x, y);
  return Register(std::move(picture), created);
}

CItem* ScriptCreateTgaItem(const char* name, const char* file, float x, float y, std::int32_t red,
                           std::int32_t green, std::int32_t blue) {
  if (!Given("CreateTgaItem", {name, file})) return nullptr;
  auto picture = Make<CTgaItem>();
  if (!picture) return nullptr;
  const bool created =
      picture->Create(name, file, &Core().Window(), x, y, ScriptMaskedColour(red, green, blue));
  return Register(std::move(picture), created);
}

CItem* ScriptCreateVyxItem(const char* name, const char* file, std::int32_t animation, float x,
                           float y, std::int32_t) {
  // The name alone decides whether one is made: a registered one is answered whatever the file.
  if (!Given("CreateVyxItem", {name})) return nullptr;
  if (CItem* existing = Core().GetRegisteredItem(name)) return existing;
  if (!Given("CreateVyxItem", {file})) return nullptr;
  // The sprite takes its reference size from the current interface, or 640 by 480 without one.
  const CInterface* current = Core().GetCurInterface();
  const std::int32_t width =
      current != nullptr ? current->ReferenceWidth() : kDefaultReferenceWidth;
  const std::int32_t height =
      current != nullptr ? current->ReferenceHeight() : kDefaultReferenceHeight;
  auto sprite = Make<CVyxItem>();
  if (!sprite) return nullptr;
  const bool created = sprite->Create(name, file, animation, x, y, width, height, false, false);
  return Register(std::move(sprite), created);
}

std::int32_t ScriptDestroyItem(CItem* item) { return ScriptResult(Core().UnRegisterItem(item)); }

std::int32_t ScriptDestroyItemByName(const char* name) {
  return ScriptResult(Core().DestroyRegisteredItem(name));
}

const char* ScriptGetItemName(CItem* item) {
  return item != nullptr ? item->GetName().c_str() : nullptr;
}

// Answers -1 when the name is unknown or belongs to an item of another class; otherwise whatever
// AddLine returns.
std::int32_t ScriptAddLstLine(const char* list, const char* text) {
  CLstBoxItem* found = Registered<CLstBoxItem>(list);
  return found != nullptr ? found->AddLine(text) : -1;
}

std::int32_t ScriptClearLstLines(const char* list) {
  CLstBoxItem* found = Registered<CLstBoxItem>(list);
  if (found == nullptr) return -1;
  found->ClearLines();
  return 0;
}

std::int32_t ScriptGetLstPos(const char* list) {
  CLstBoxItem* found = Registered<CLstBoxItem>(list);
  return found != nullptr ? found->GetSelection() : -1;
}

// The line number is passed through without a range check here.
std::int32_t ScriptSetLstPos(const char* list, std::int32_t line) {
  CLstBoxItem* found = Registered<CLstBoxItem>(list);
  if (found == nullptr) return -1;
  found->SetLstPos(line);
  return 0;
}

std::int32_t ScriptSetColorTxtButtonItem(const char* button, std::int32_t red1, std::int32_t green1,
                                         std::int32_t blue1, std::int32_t red2, std::int32_t green2,
                                         std::int32_t blue2, std::int32_t red3, std::int32_t green3,
                                         std::int32_t blue3) {
  CButtonItem* found = Registered<CButtonItem>(button);
  if (found == nullptr) return -1;
  // Three opaque colours, built from the low eight bits of each component, passed by the addresses
  // of locals.
  const std::uint32_t normal = ScriptMaskedColour(red1, green1, blue1);
  const std::uint32_t hover = ScriptMaskedColour(red2, green2, blue2);
  const std::uint32_t disabled = ScriptMaskedColour(red3, green3, blue3);
  found->SetTextColors(&normal, &hover, &disabled);
  return 0;
}

std::int32_t ScriptSetColorLinkTextItem(const char* linkText, std::int32_t red1,
                                        std::int32_t green1, std::int32_t blue1, std::int32_t red2,
                                        std::int32_t green2, std::int32_t blue2, std::int32_t red3,
                                        std::int32_t green3, std::int32_t blue3) {
  CLinkTextItem* found = Registered<CLinkTextItem>(linkText);
  if (found == nullptr) return -1;
  found->SetColors(ScriptMaskedColour(red1, green1, blue1), ScriptMaskedColour(red2, green2, blue2),
                   ScriptMaskedColour(red3, green3, blue3), 0);
  return 0;
}

std::int32_t ScriptSetMemoSelectionLinkTextItem(const char* linkText, std::int32_t flag) {
  CLinkTextItem* found = Registered<CLinkTextItem>(linkText);
  if (found == nullptr) return -1;
  found->SetMemoSelection(flag != 0);
  return 0;
}

// Only the registry is searched, so scene items cannot be given a script this way.
std::int32_t ScriptSetScriptItem(const char* name, std::int32_t script) {
  CItem* found = Core().GetRegisteredItem(name);
  if (found == nullptr) return -1;
  found->SetScriptId(script);
  return 0;
}

std::int32_t ScriptSetNotifyItem(const char* name, CMenu* menu, std::int32_t flag) {
  CItem* found = Core().GetRegisteredItem(name);
  if (found == nullptr || menu == nullptr) return -1;
  // The menu pointer travels as an integer, and only a flag of 1 turns notification on.
  found->SetNotify(flag == 1, reinterpret_cast<std::uintptr_t>(menu));
  return 0;
}

// Only the current scene is searched, not the registry. The item notifies the scene itself and is
// enabled or disabled along with the flag.
std::int32_t ScriptSetNotifyZone(const char* name, std::int32_t flag) {
  CScene* scene = Core().GetCurScenePtr();
  CItem* found = scene != nullptr && name != nullptr ? scene->FindItem(name) : nullptr;
  if (found == nullptr) return -1;
  const bool on = flag == 1;
  found->SetNotify(on, reinterpret_cast<std::uintptr_t>(scene));
  found->SetEnabled(on);
  return 0;
}

// AnyItem searches the registry first and then the current scene, and any nonzero flag means
// visible.
std::int32_t ScriptSetVisibleItem(const char* name, std::int32_t flag) {
  CItem* found = AnyItem(name);
  if (found == nullptr) return -1;
  found->SetVisible(flag != 0);
  return 0;
}

std::int32_t ScriptSetVisibleItemCond(const char* name, std::int32_t flag) {
  CItem* found = AnyItem(name);
  if (found == nullptr) return -1;
  if (found->IsVisible() != (flag != 0)) found->SetVisible(flag != 0);
  return 0;
}

// Unlike visibility, only 1 enables. A flag of 2 therefore shows an item through
// ScriptSetVisibleItem but disables it here.
std::int32_t ScriptEnableItem(const char* name, std::int32_t flag) {
  CItem* found = AnyItem(name);
  if (found == nullptr) return -1;
  found->SetEnabled(flag == 1);
  return 0;
}

std::int32_t ScriptSetItemLocDescr(const char* name, std::int32_t first, std::int32_t second) {
  return ScriptSetItemLocDescr2(name, first, second, -1);
}

// All three ids are replaced together, and the lookup uses the registry only.
std::int32_t ScriptSetItemLocDescr2(const char* name, std::int32_t first, std::int32_t second,
                                    std::int32_t third) {
  CItem* found = Core().GetRegisteredItem(name);
  if (found == nullptr) return -1;
  found->m_LocDescr = {first, second, third};
  return 0;
}
