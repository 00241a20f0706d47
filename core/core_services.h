#pragma once
// What the core's start-up, shut-down, display rebuild and frame reach outside the core: the
// subsystems built on top of it, the display and the clock. The default service forwards to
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

  virtual bool RegisterItemType(ItemType type);
  virtual bool CreateFonts(CFontManager& fonts, std::int32_t count, const FontDesc* table,
                           std::int32_t charset);
  virtual void DeleteFonts(CFontManager& fonts);
  virtual bool InitSoundSystem(CDirectDrawWindow& window);
  virtual CSoundManagerEx* NewSoundManager();
  virtual bool InitializeVyxLib();
  virtual void ReleaseVyxLib();
  virtual C3DRenderer* NewRenderer();
  virtual CCursorItem* NewCursorItem();
  virtual CTgaItem* NewTgaItem();
  virtual CPrintManager* NewPrintManager();

  // Reads a level file into a new level named by the file; false when it cannot be read.
  virtual bool CreateLevel(const char* file, std::string& name, std::unique_ptr<CLevel>& level);
  virtual CMenu* NewMenu();
  virtual CVideoItem* NewVideoItem();

  // The save-game store.
  virtual bool CreateSaveStore(CSaveManager& store, std::int32_t capacity, float scale);
  virtual bool SaveGame(CSaveManager& store, std::int32_t slot, const char* description);
  virtual bool LoadGame(CSaveManager& store, std::int32_t slot);
  // Takes the current picture for the next save.
  virtual bool UpdateGame(CSaveManager& store);
  virtual void ReleaseSaveDisplay(CSaveManager& store);
  virtual void RestoreSaveDisplay(CSaveManager& store);

  // The panorama's program-wide settings and the scenes' item switches.
  virtual void SetCameraScreen(float xMin, float xMax, float yMin, float yMax);
  virtual void SetCameraDeadScreen(float xMin, float xMax, float yMin, float yMax);
  virtual void FreePanorama();
  virtual void SetPanoramaCentring(bool on);
  virtual void SetSpritesEnabled(bool enabled);
  virtual void SetZonesEnabled(bool enabled);
  // Forgets every animation a sprite transition started (the game starts again).
  virtual void ClearSpriteAnimations();

  // The global message box.
  virtual void UpdateMsgBox(std::int32_t frameTime);
  virtual void DrawMsgBox();
  virtual void ReleaseMsgBoxDisplay();
  virtual void RestoreMsgBoxDisplay();

  // The display.
  virtual bool SelectDisplayDevice(std::string_view driver, std::string_view device);
  virtual bool SelectDisplayDriver(std::string_view driver, int width, int height);
  virtual void OpenWindow(CDirectDrawWindow& window, int width, int height,
                          const CPixelFormat& format, std::uint32_t flags,
                          const CPixelFormat& depthFormat, const char* title);
  // The pixel format of the open display's back buffer.
  virtual CPixelFormat DisplayFormat(CDirectDrawWindow& window);
  virtual void ClearWindow(CDirectDrawWindow& window, std::uint32_t colour);
  virtual bool CanDraw(CDirectDrawWindow& window);
  virtual void Flip(CDirectDrawWindow& window);

  // Seconds of the program's clock.
  virtual double Now();
  virtual std::uint32_t ProcessorMHz();
  // Ends the program through the exit callback; returns only from a test's service.
  virtual void ExitApplication(int code);
};

// The service in use: the installed one, else the default.
CCoreServices& CoreServices();
// Installs a service (tests); null restores the default. The caller keeps it alive while in use.
void SetCoreServices(CCoreServices* services);
// The service used when none is installed. Its members forward to the layers above the core,
// so the engine, which stands above them, provides it: each core installs it when it is made.
void SetDefaultCoreServices(CCoreServices* services);
