/*
 * Provides the same forwarding services as CCoreServices, under the class CEngineCoreServices,
 * together with a process-wide hook that picks which instance the engine calls. EngineCoreServices
 * returns the instance set by SetEngineCoreServices, or a default instance built on first use when
 * none is set. CCore's start-up, display reset and shut-down reach these subsystems through that
 * hook. SetEngineCoreServices also passes the same pointer to SetCoreServices, and
 * InstallDefaultCoreServices hands the default instance to SetDefaultCoreServices.
 */
#include "engine/engine_core_services.h"

#include "core/save_manager.h"
#include "framework/application.h"
#include "framework/directdraw_window.h"
#include "framework/display_select.h"
#include "framework/processor.h"
#include "framework/program_clock.h"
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

// CCore::InitialisalizeLoader calls this for the five types in order and stops, logging, at the
// first false. Any other value returns false.
bool CEngineCoreServices::RegisterItemType(ItemType type) {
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

bool CEngineCoreServices::CreateFonts(CFontManager& fonts, std::int32_t count, const FontDesc* table,
                                std::int32_t charset) {
  // CCore passes params.m_FontCount here. The cast to 8 bits means a count of 256 arrives as 0.
  return fonts.Create(static_cast<std::uint8_t>(count), table, charset);
}

void CEngineCoreServices::DeleteFonts(CFontManager& fonts) { fonts.DeleteFonts(); }

bool CEngineCoreServices::InitSoundSystem(CDirectDrawWindow& window) {
  return ::InitSoundSystem(window.GetWindow());
}

CSoundManagerEx* CEngineCoreServices::NewSoundManager() { return new CSoundManagerEx(); }

// ResetDisplay releases the library before the window is rebuilt and initializes it again once the
// rebuild has succeeded.
bool CEngineCoreServices::InitializeVyxLib() { return ::InitializeVyxLib(); }

void CEngineCoreServices::ReleaseVyxLib() { ::ReleaseVyxLib(); }

C3DRenderer* CEngineCoreServices::NewRenderer() { return new C3DRenderer(); }

CCursorItem* CEngineCoreServices::NewCursorItem() { return new CCursorItem(); }

CTgaItem* CEngineCoreServices::NewTgaItem() { return new CTgaItem(); }

CPrintManager* CEngineCoreServices::NewPrintManager() { return new CPrintManager(); }

bool CEngineCoreServices::CreateLevel(const char* file, std::string& name,
                                std::unique_ptr<CLevel>& level) {
  CLevel* made = nullptr;
  const bool read = CLevel::Create(file, name, made);
  level.reset(made);  // owned even when the reading failed
  return read && level != nullptr;
}

CMenu* CEngineCoreServices::NewMenu() { return new CMenu(); }

CVideoItem* CEngineCoreServices::NewVideoItem() { return new CVideoItem(); }

// CCore asks for a capacity of 20 and a thumbnail scale of 0.42. A refusal here stops the
// start-up.
bool CEngineCoreServices::CreateSaveStore(CSaveManager& store, std::int32_t capacity, float scale) {
  return store.Create(capacity, scale);
}

// Around a display rebuild, ResetDisplay saves to slot 0 with a null description while a level is
// held. After restoring, it calls LoadGame with slot -1; what -1 selects is CSaveManager's rule.
bool CEngineCoreServices::SaveGame(CSaveManager& store, std::int32_t slot, const char* description) {
  return store.SaveGame(slot, description);
}

bool CEngineCoreServices::LoadGame(CSaveManager& store, std::int32_t slot) {
  return store.LoadGame(slot);
}

bool CEngineCoreServices::UpdateGame(CSaveManager& store) { return store.UpdateGame(); }

void CEngineCoreServices::ReleaseSaveDisplay(CSaveManager& store) { store.ReleaseDisplay(); }

void CEngineCoreServices::RestoreSaveDisplay(CSaveManager& store) { store.RestoreDisplay(); }

// CCore sets the camera screen to the full 0 to 1 range and the dead screen to 0.1 to 0.9 on both
// axes, after the script manager is created.
void CEngineCoreServices::SetCameraScreen(float xMin, float xMax, float yMin, float yMax) {
  CWarpItem::SetCameraScreen(xMin, xMax, yMin, yMax);
}

void CEngineCoreServices::SetCameraDeadScreen(float xMin, float xMax, float yMin, float yMax) {
  CWarpItem::SetCameraDeadScreen(xMin, xMax, yMin, yMax);
}

void CEngineCoreServices::FreePanorama() { CWarpItem::FreePanorama(); }

void CEngineCoreServices::SetPanoramaCentring(bool on) { CWarpItem::SetCenterView(on); }

void CEngineCoreServices::SetSpritesEnabled(bool enabled) { CSpwItem::SetSpritesEnabled(enabled); }

void CEngineCoreServices::SetZonesEnabled(bool enabled) { CZoneItem::SetZonesEnabled(enabled); }

void CEngineCoreServices::ClearSpriteAnimations() { ClearSpriteAnimMap(); }

void CEngineCoreServices::UpdateMsgBox(std::int32_t frameTime) { CMsgBox::Update(frameTime); }

void CEngineCoreServices::DrawMsgBox() { CMsgBox::Draw(); }

void CEngineCoreServices::ReleaseMsgBoxDisplay() { CMsgBox::ReleaseDisplay(); }

void CEngineCoreServices::RestoreMsgBoxDisplay() { CMsgBox::RestoreDisplay(); }

// CreateWindow tries this device first when hardware rendering is set. On false it falls back to
// SelectDisplayDriver with software rendering, and if that also fails the start-up ends.
bool CEngineCoreServices::SelectDisplayDevice(std::string_view driver, std::string_view device) {
  return ::SelectDisplayDevice(driver, device);
}

bool CEngineCoreServices::SelectDisplayDriver(std::string_view driver, int width, int height) {
  return ::SelectDisplayDriver(driver, width, height);
}

void CEngineCoreServices::OpenWindow(CDirectDrawWindow& window, int width, int height,
                               const CPixelFormat& format, std::uint32_t flags,
                               const CPixelFormat& depthFormat, const char* title) {
  window.Open(width, height, format, flags, depthFormat, title);
}

// CreateWindow reads the format back after each hardware opening and each windowed software
// opening. This way the facts it stores hold the format the display actually got, not the one
// requested.
CPixelFormat CEngineCoreServices::DisplayFormat(CDirectDrawWindow& window) { return BackBuffer.m_Format; }

void CEngineCoreServices::ClearWindow(CDirectDrawWindow& window, std::uint32_t colour) {
  window.Clear(colour, false);
}

bool CEngineCoreServices::CanDraw(CDirectDrawWindow& window) { return window.CanDraw(); }

void CEngineCoreServices::Flip(CDirectDrawWindow& window) { window.Flip(); }

double CEngineCoreServices::Now() { return ProcessClock().GetTime(); }

std::uint32_t CEngineCoreServices::ProcessorMHz() { return GetProcessorMHz(); }

void CEngineCoreServices::ExitApplication(int code) { CApplication().ExitApplication(code); }

namespace {

// Null means no override: EngineCoreServices then falls back to the default instance.
CEngineCoreServices* s_Installed = nullptr;

CEngineCoreServices& DefaultServices() {
  static CEngineCoreServices s_Default;
  return s_Default;
}

}  // namespace

CEngineCoreServices& EngineCoreServices() {
  return s_Installed != nullptr ? *s_Installed : DefaultServices();
}

// Passing null sends EngineCoreServices back to the default. The same pointer goes to
// SetCoreServices unchanged.
void SetEngineCoreServices(CEngineCoreServices* services) {
  s_Installed = services;
  SetCoreServices(services);
}

void InstallDefaultCoreServices() { SetDefaultCoreServices(&DefaultServices()); }
