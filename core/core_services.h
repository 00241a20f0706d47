#pragma once
// What the core's start-up, shut-down, display rebuild and frame reach outside the core: the
// subsystems built on top of it, the display and the clock, as an abstract service, and the slot
// that holds the one in use. The engine's service (engine/engine_core_services.h) forwards to
// them; tests install one that records the calls and answers as they need.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "framework/pixel_format.h"

class C3DRenderer;
class CCursorItem;
class CDirectDrawWindow;
class CFontManager;
class CLevel;
class CMenu;
class CPrintManager;
class CSaveManager;
class CSoundManagerEx;
class CTgaItem;
class CVideoItem;
struct FontDesc;

class CCoreServices {
 public:
  // The item types of the world, in the order the start-up registers them.
  enum class ItemType { kFixedView, kWarp, kSpw, kZone, kView };

  virtual ~CCoreServices() = default;

  virtual bool RegisterItemType(ItemType type) = 0;
  virtual bool CreateFonts(CFontManager& fonts, std::int32_t count, const FontDesc* table,
                           std::int32_t charset) = 0;
  virtual void DeleteFonts(CFontManager& fonts) = 0;
  virtual bool InitSoundSystem(CDirectDrawWindow& window) = 0;
  virtual CSoundManagerEx* NewSoundManager() = 0;
  virtual bool InitializeVyxLib() = 0;
  virtual void ReleaseVyxLib() = 0;
  virtual C3DRenderer* NewRenderer() = 0;
  virtual CCursorItem* NewCursorItem() = 0;
  virtual CTgaItem* NewTgaItem() = 0;
  virtual CPrintManager* NewPrintManager() = 0;

  // Reads a level file into a new level named by the file; false when it cannot be read.
  virtual bool CreateLevel(const char* file, std::string& name, std::unique_ptr<CLevel>& level) = 0;
  virtual CMenu* NewMenu() = 0;
  virtual CVideoItem* NewVideoItem() = 0;

  // The save-game store.
  virtual bool CreateSaveStore(CSaveManager& store, std::int32_t capacity, float scale) = 0;
  virtual bool SaveGame(CSaveManager& store, std::int32_t slot, const char* description) = 0;
  virtual bool LoadGame(CSaveManager& store, std::int32_t slot) = 0;
  // Takes the current picture for the next save.
  virtual bool UpdateGame(CSaveManager& store) = 0;
  virtual void ReleaseSaveDisplay(CSaveManager& store) = 0;
  virtual void RestoreSaveDisplay(CSaveManager& store) = 0;

  // The panorama's program-wide settings and the scenes' item switches.
  virtual void SetCameraScreen(float xMin, float xMax, float yMin, float yMax) = 0;
  virtual void SetCameraDeadScreen(float xMin, float xMax, float yMin, float yMax) = 0;
  virtual void FreePanorama() = 0;
  virtual void SetPanoramaCentring(bool on) = 0;
  virtual void SetSpritesEnabled(bool enabled) = 0;
  virtual void SetZonesEnabled(bool enabled) = 0;
  // Forgets every animation a sprite transition started (the game starts again).
  virtual void ClearSpriteAnimations() = 0;

  // The global message box.
  virtual void UpdateMsgBox(std::int32_t frameTime) = 0;
  virtual void DrawMsgBox() = 0;
  virtual void ReleaseMsgBoxDisplay() = 0;
  virtual void RestoreMsgBoxDisplay() = 0;

  // The display.
  virtual bool SelectDisplayDevice(std::string_view driver, std::string_view device) = 0;
  virtual bool SelectDisplayDriver(std::string_view driver, int width, int height) = 0;
  virtual void OpenWindow(CDirectDrawWindow& window, int width, int height,
                          const CPixelFormat& format, std::uint32_t flags,
                          const CPixelFormat& depthFormat, const char* title) = 0;
  // The pixel format of the open display's back buffer.
  virtual CPixelFormat DisplayFormat(CDirectDrawWindow& window) = 0;
  virtual void ClearWindow(CDirectDrawWindow& window, std::uint32_t colour) = 0;
  virtual bool CanDraw(CDirectDrawWindow& window) = 0;
  virtual void Flip(CDirectDrawWindow& window) = 0;

  // Seconds of the program's clock.
  virtual double Now() = 0;
  virtual std::uint32_t ProcessorMHz() = 0;
  // Ends the program through the exit callback; returns only from a test's service.
  virtual void ExitApplication(int code) = 0;
};

// The service in use: the installed one, else the default.
CCoreServices& CoreServices();
// Installs a service (tests); null restores the default. The caller keeps it alive while in use.
void SetCoreServices(CCoreServices* services);
// The service used when none is installed. Its members forward to the layers above the core,
// so the engine, which stands above them, provides it: each core installs it when it is made.
void SetDefaultCoreServices(CCoreServices* services);
