/*
 * Wraps the engine's subsystems behind one class of thin forwarding methods: item-type
 * registration, fonts, sound, the 3D renderer, the save store, warp camera and panorama settings,
 * the message box, display selection and the window. Each method hands its arguments straight to a
 * member function, to a static of an item class, or to a free function of the same name, and keeps
 * no state of its own. The New methods return objects made with new, so the caller owns each one
 * and must delete it.
 */
#include "core/core_services.h"

#include "core/save_manager.h"
#include "framework/application.h"
#include "framework/clock.h"
#include "framework/directdraw_window.h"
#include "framework/display_select.h"
#include "framework/processor.h"
#include "media/sound_manager_ex.h"
#include "print/print_manager.h"
#include "render3d/renderer.h"
#include "text/font_manager.h"
#include "ui/cursor_item.h"
#include "ui/menu.h"
#include "ui/msg_box.h"
#include "ui/tga_item.h"
#include "ui/video_item.h"
#include "ui/vyx_item.h"
#include "ui/vyx_lib.h"
#include "world/fixed_view_item.h"
#include "world/level.h"
#include "world/spw_item.h"
#include "world/view_item.h"
#include "world/warp_item.h"
#include "world/zone_item.h"

// Only the five listed types reach a Register call. A value outside them falls through to the
// false at the end, and so does any Register that refuses.
bool CCoreServices::RegisterItemType(ItemType type) {
  switch (type) {
    case ItemType::kFixedView:
      return CFixedViewItem::Register();
    case ItemType::kWarp:
      return CWarpItem::Register();
    case ItemType::kSpw:
      return CSpwItem::Register();
    case ItemType::kZone:
      return CZoneItem::Register();
    case ItemType::kView:
      return CViewItem::Register();
  }
  return false;
}

bool CCoreServices::CreateFonts(CFontManager& fonts, std::int32_t count, const FontDesc* table,
                                std::int32_t charset) {
  // The count is narrowed to 8 bits before Create sees it, so a count of 300 arrives as 44 and a
  // count of -1 as 255.
  return fonts.Create(static_cast<std::uint8_t>(count), table, charset);
}

void CCoreServices::DeleteFonts(CFontManager& fonts) { fonts.DeleteFonts(); }

bool CCoreServices::InitSoundSystem(CDirectDrawWindow& window) {
  // The sound system is given whatever native handle the window holds at the time of the call.
  return ::InitSoundSystem(window.GetWindow());
}

CSoundManagerEx* CCoreServices::NewSoundManager() { return new CSoundManagerEx(); }

bool CCoreServices::InitializeVyxLib() { return ::InitializeVyxLib(); }

void CCoreServices::ReleaseVyxLib() { ::ReleaseVyxLib(); }

C3DRenderer* CCoreServices::NewRenderer() { return new C3DRenderer(); }

CCursorItem* CCoreServices::NewCursorItem() { return new CCursorItem(); }

CTgaItem* CCoreServices::NewTgaItem() { return new CTgaItem(); }

CPrintManager* CCoreServices::NewPrintManager() { return new CPrintManager(); }

bool CCoreServices::CreateLevel(const char* file, std::string& name,
                                std::unique_ptr<CLevel>& level) {
  CLevel* made = nullptr;
  const bool read = CLevel::Create(file, name, made);
  level.reset(made);  // owned even when the reading failed
  // Returns true only when CLevel::Create reported success and also produced a level. A reported
  // success with no level still returns false.
  return read && level != nullptr;
}

CMenu* CCoreServices::NewMenu() { return new CMenu(); }

CVideoItem* CCoreServices::NewVideoItem() { return new CVideoItem(); }

bool CCoreServices::CreateSaveStore(CSaveManager& store, std::int32_t capacity, float scale) {
  return store.Create(capacity, scale);
}

// The slot and description pass through unchanged. Which slots are valid, and what a null
// description means, is CSaveManager's rule.
bool CCoreServices::SaveGame(CSaveManager& store, std::int32_t slot, const char* description) {
  return store.SaveGame(slot, description);
}

bool CCoreServices::LoadGame(CSaveManager& store, std::int32_t slot) {
  return store.LoadGame(slot);
}

bool CCoreServices::UpdateGame(CSaveManager& store) { return store.UpdateGame(); }

void CCoreServices::ReleaseSaveDisplay(CSaveManager& store) { store.ReleaseDisplay(); }

void CCoreServices::RestoreSaveDisplay(CSaveManager& store) { store.RestoreDisplay(); }

// Both camera rectangles are static state of CWarpItem, so they are shared by all warp items
// rather than set for one.
void CCoreServices::SetCameraScreen(float xMin, float xMax, float yMin, float yMax) {
  CWarpItem::SetCameraScreen(xMin, xMax, yMin, yMax);
}

void CCoreServices::SetCameraDeadScreen(float xMin, float xMax, float yMin, float yMax) {
  CWarpItem::SetCameraDeadScreen(xMin, xMax, yMin, yMax);
}

void CCoreServices::FreePanorama() { CWarpItem::FreePanorama(); }

void CCoreServices::SetPanoramaCentring(bool on) { CWarpItem::SetCenterView(on); }

// Each toggle sets a static of its item class, so it applies to every item of that kind at once.
void CCoreServices::SetSpritesEnabled(bool enabled) { CSpwItem::SetSpritesEnabled(enabled); }

void CCoreServices::SetZonesEnabled(bool enabled) { CZoneItem::SetZonesEnabled(enabled); }

void CCoreServices::ClearSpriteAnimations() { ClearSpriteAnimMap(); }

// The message box is reached only through CMsgBox statics; no instance is passed through here.
void CCoreServices::UpdateMsgBox(std::int32_t frameTime) { CMsgBox::Update(frameTime); }

void CCoreServices::DrawMsgBox() { CMsgBox::Draw(); }

void CCoreServices::ReleaseMsgBoxDisplay() { CMsgBox::ReleaseDisplay(); }

void CCoreServices::RestoreMsgBoxDisplay() { CMsgBox::RestoreDisplay(); }

bool CCoreServices::SelectDisplayDevice(std::string_view driver, std::string_view device) {
  return ::SelectDisplayDevice(driver, device);
}

bool CCoreServices::SelectDisplayDriver(std::string_view driver, int width, int height) {
  return ::SelectDisplayDriver(driver, width, height);
}

void CCoreServices::OpenWindow(CDirectDrawWindow& window, int width, int height,
                               const CPixelFormat& format, std::uint32_t flags,
                               const CPixelFormat& depthFormat, const char* title) {
  window.Open(width, height, format, flags, depthFormat, title);
}

CPixelFormat CCoreServices::DisplayFormat(CDirectDrawWindow& window) { return BackBuffer.m_Format; }

void CCoreServices::ClearWindow(CDirectDrawWindow& window, std::uint32_t colour) {
  window.Clear(colour, false);
}

bool CCoreServices::CanDraw(CDirectDrawWindow& window) { return window.CanDraw(); }

void CCoreServices::Flip(CDirectDrawWindow& window) { window.Flip(); }

double CCoreServices::Now() { return ProcessClock().GetTime(); }

std::uint32_t CCoreServices::ProcessorMHz() { return GetProcessorMHz(); }

void CCoreServices::ExitApplication(int code) { CApplication().ExitApplication(code); }
