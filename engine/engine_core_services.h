#pragma once
// The engine's services: the core services the layers below ask (a sound manager, the sprites'
// and zones' switches, the camera screen), and the engine's own steps that leave it: the world's
// item types and panorama, the fonts, the sound system, the sprite library, the renderer, the
// items and pages it makes, the level reader, the save store, the message box, the display and
// the clock. Each default calls its layer directly. The engine asks its steps here and nowhere
// else; the layers below see only the core services. Tests derive from it to record or answer
// some calls and install it for both.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/core_services.h"
#include "framework/pixel_format.h"

class C3DRenderer;
class CCursorItem;
class CDirectDrawWindow;
class CFontManager;
class CLevel;
class CMenu;
class CPrintManager;
class CSaveManager;
class CTgaItem;
class CVideoItem;
struct FontDesc;

class CEngineCoreServices : public CCoreServices {
 public:
  // The item types of the world, in the order the start-up registers them.
  enum class ItemType { kFixedView, kWarp, kSpw, kZone, kView };

  // What the layers below ask, which the engine's own steps ask too.
  CSoundManagerEx* NewSoundManager() override;
  void SetCameraScreen(float xMin, float xMax, float yMin, float yMax) override;
  void SetSpritesEnabled(bool enabled) override;
  void SetZonesEnabled(bool enabled) override;

  virtual bool RegisterItemType(ItemType type);
  virtual bool CreateFonts(CFontManager& fonts, std::int32_t count, const FontDesc* table,
                           std::int32_t charset);
  virtual void DeleteFonts(CFontManager& fonts);
  virtual bool InitSoundSystem(CDirectDrawWindow& window);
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

  // The panorama's program-wide settings.
  virtual void SetCameraDeadScreen(float xMin, float xMax, float yMin, float yMax);
  virtual void FreePanorama();
  virtual void SetPanoramaCentring(bool on);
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

// The services the engine's steps use: the installed ones, else the default.
CEngineCoreServices& EngineCoreServices();
// Installs services for the engine's steps and as the core services of the layers below (tests, a
// stepped run); null restores the defaults. The caller keeps them alive while in use.
void SetEngineCoreServices(CEngineCoreServices* services);
// Makes the engine's default services the layers' below when none is installed; each core does
// it when it is made.
void InstallDefaultCoreServices();
