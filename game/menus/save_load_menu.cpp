/*
 * Builds and runs the load and save screens, which differ only in their background. Create puts
 * the back and select buttons on root widgets and registers the arrows, name box, mask and
 * thumbnail with the core. It keeps the name text as its own. Update, Draw and the display calls
 * walk those items, skipping any that are gone. OnCommand takes the save name and the modal box
 * switch from the scripts. Destroy unregisters what Create registered.
 */
#include "game/menus/save_load_menu.h"

#include <strings.h>

#include <cstring>

#include "engine/core.h"
#include "framework/script_calls.h"
#include "game/menus/menu_page.h"
#include "game/menus/menu_screen.h"
#include "ui/button_item.h"
#include "ui/save_item.h"
#include "ui/txt_item.h"
#include "ui/vyx_item.h"
#include "ui/widget.h"

namespace {

constexpr float kButtonY = 0.82f;
constexpr float kButtonSize = 0.0625f;
constexpr std::uint8_t kNameFont = 7;
constexpr std::int32_t kNameHorizontal = 4;
constexpr std::int32_t kNameVertical = 0;

// Unlike menuscreen::MakeSprite, the sprite is registered with the core, which owns it from then
// on.
CVyxItem* MakeSprite(const char* name, const char* file, float x, float y) {
  CVyxItem* sprite = menuscreen::MakeSprite(name, file, x, y);
  CCore::GetInstance()->RegisterItem(sprite);
  return sprite;
}

// Frame 1 under the mouse while the arrow reacts, else frame 0, each when the sprite has it.
void PaintArrow(CVyxItem& arrow) {
  // An arrow whose events are switched off never shows its hover frame, even under the mouse.
  const bool hovered =
      arrow.GetNotify() && arrow.IsInside(menuscreen::MouseX(), menuscreen::MouseY());
  if (hovered && arrow.m_FrameCount >= 2) {
    arrow.m_CurrentFrame = 1;
  } else if (arrow.m_FrameCount >= 1) {
    arrow.m_CurrentFrame = 0;
  }
  arrow.OnPaint();
}

}  // namespace

SaveLoadMenuInterface::~SaveLoadMenuInterface() {
  // Skipped once the interface is retired, so Destroy runs at most once.
  if (!IsRetired()) SaveLoadMenuInterface::Destroy();
}

CItem* SaveLoadMenuInterface::AddButton(const char* name, const char* file, float x) {
  auto* button = new CButtonItem();
  button->Create(name, file, nullptr, 0, 0.0f, 0.0f, 0.0f, menuscreen::kReferenceWidth,
                 menuscreen::kReferenceHeight, 0.0f, 0);
  menuscreen::SendEventsTo(*button, *this);
  auto* widget = new CWidget(name, x, kButtonY, kButtonSize, kButtonSize, 0, -1, true, false);
  widget->m_Item.Own(button);
  m_Root->AddWidget(widget, false);
  // The widget owns the button; the caller keeps only a weak reference.
  return button;
}

bool SaveLoadMenuInterface::Create(const char* scriptFile) {
  if (!CInterface::Create(scriptFile)) return false;
  CCore& core = *CCore::GetInstance();
  menuscreen::SetBackground(*m_Root, m_Background);
  m_Back = AddButton("BackGem", "Vyx\\I_backgem.VYX", 0.04f);
  m_Select = AddButton("SelectGem", "Vyx\\G_closeupgem.VYX", 0.1f);
  CVyxItem* up = MakeSprite("UpGem", "Vyx\\I_load_upgemb.VYX", 0.515f, 166.0f / 600.0f);
  menuscreen::SendEventsTo(*up, *this);
  m_Up = up;
  CVyxItem* down = MakeSprite("DownGem", "Vyx\\I_load_downgemb.VYX", 0.6775f, 0.675f);
  menuscreen::SendEventsTo(*down, *this);
  m_Down = down;
  m_NameBox = MakeSprite("LoadNameBox", "Vyx\\I_load_namebox.vyx", 0.0f, 0.0f);
  m_Mask = MakeSprite("LoadScreenshotMask", "Vyx\\I_load_screenshot_mask.vyx", 0.0f, 0.0f);
  // The name text is owned here, not registered, so Destroy resets it instead of unregistering it.
  m_NameText.reset(new CTxtItem());
  // Shows "Empty Game" until a script sends the save name.
  m_NameText->Create("SaveNameTxt", "Empty Game", kNameFont, &menuscreen::kOpaqueWhite,
                     159.0f / 800.0f, 349.0f / 600.0f, kNameHorizontal, kNameVertical, 0.235f,
                     44.0f / 600.0f);
  menuscreen::SendEventsTo(*m_NameText, *this);

  // Held until its Create succeeds, so a thumbnail that fails is neither registered nor kept in
  // m_Thumbnail. In that case everything else is already built and stays until Destroy.
  RetiredPtr<CSaveItem> thumbnail(new CSaveItem());
  if (!thumbnail->Create("LoadScreenshot", 0.475f, 0.3f)) return false;
  m_Thumbnail = thumbnail.get();
  core.RegisterItem(thumbnail.release());
  core.Scripts().InitializeScript(m_ScriptId);
  return true;
}

void SaveLoadMenuInterface::Update(std::int32_t milliseconds) {
  // Each step may run a script that ends items, or closes the page and this interface with it:
  // the widgets' handlers, the items' handlers and the interface script's update.
  if (!LivesOn(*this, [&] { CInterface::Update(milliseconds); })) return;
  // Fresh weak references are taken before the loop, so an item that a script ends during an
  // earlier item's update reads as null and is skipped.
  for (const CWeak<CItem>& item : std::array<CWeak<CItem>, 6>{
           m_NameBox.Get(), m_Mask.Get(), m_Thumbnail.Get(), m_Up.Get(), m_Down.Get(),
           m_NameText.get()}) {
    if (item && !LivesOn(*this, [&] { item->Update(milliseconds); })) return;
  }
  if (!LivesOn(*this, [&] {
        CCore::GetInstance()->Scripts().ScriptUpdate(m_ScriptId,
                                                     static_cast<std::uint32_t>(milliseconds));
      })) {
    return;
  }
  // Reached only in a frame the interface survived.
  SetMenuCursorOverride(true);
}

void SaveLoadMenuInterface::Draw() {
  CInterface::Draw();
  // The mask goes over the thumbnail.
  for (CItem* item : std::array<CItem*, 4>{NameBox(), NameText(), Thumbnail(), Mask()}) {
    if (item != nullptr) item->OnPaint();
  }
  // The arrows are painted last, with their hover frames chosen at paint time.
  if (CVyxItem* up = UpArrow()) PaintArrow(*up);
  if (CVyxItem* down = DownArrow()) PaintArrow(*down);
}

std::array<CItem*, 6> SaveLoadMenuInterface::DisplayItems() const {
  return {NameBox(), Mask(), Thumbnail(), NameText(), UpArrow(), DownArrow()};
}

void SaveLoadMenuInterface::ReleaseDisplay() {
  CInterface::ReleaseDisplay();
  for (CItem* item : DisplayItems()) {
    if (item != nullptr) item->ReleaseDisplay();
  }
}

void SaveLoadMenuInterface::RestoreDisplay() {
  CInterface::RestoreDisplay();
  for (CItem* item : DisplayItems()) {
    if (item != nullptr) item->RestoreDisplay();
  }
}

const char* SaveLoadMenuInterface::OnCommand(const char* command, const char* value) {
  // The save name command is matched without regard to case; ModalBox must match exactly.
  if (command != nullptr && strcasecmp(command, kSetSaveText) == 0 && m_NameText != nullptr) {
    m_NameText->SetText(value);
  }
  // Values other than "on" or "off" leave the notifications as they are.
  if (command != nullptr && value != nullptr && std::strcmp(command, kModalBox) == 0 &&
      (std::strcmp(value, "on") == 0 || std::strcmp(value, "off") == 0)) {
    // A modal box is up while it is "on": the buttons and arrows neither highlight nor react.
    const bool notify = std::strcmp(value, "off") == 0;
    for (CItem* item : {BackButton(), SelectButton(), static_cast<CItem*>(UpArrow()),
                        static_cast<CItem*>(DownArrow())}) {
      // Switching back on passes this interface as the target again, as SendEventsTo did.
      if (item != nullptr) item->SetNotify(notify, reinterpret_cast<std::uintptr_t>(this));
    }
  }
  // Both commands also reach the base handler, and its answer is what is returned.
  return CInterface::OnCommand(command, value);
}

void SaveLoadMenuInterface::Destroy() {
  // The base goes first: the buttons end with the root, so their references are only cleared.
  CInterface::Destroy();  // the buttons go with the root
  m_Back = {};
  m_Select = {};
  menuscreen::DropItem(m_NameBox);
  menuscreen::DropItem(m_Mask);
  menuscreen::DropItem(m_Thumbnail);
  menuscreen::DropItem(m_Up);
  menuscreen::DropItem(m_Down);
  m_NameText.reset();
  // The normal cursor returns when the screen goes.
  SetMenuCursorOverride(false);
}
