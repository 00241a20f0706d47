#pragma once
// The engine's core services: each forwards to the subsystem above the core that does the work
// (the world's item types and panorama, the fonts, the sound, the movie library, the renderer,
// the pages, the save store, the message box, the display and the clock). Every core installs it
// as the default when it is made; tests derive from it to record or answer some calls.
#include "core/core_services.h"

class CEngineCoreServices : public CCoreServices {
 public:
  bool RegisterItemType(ItemType type) override;
  bool CreateFonts(CFontManager& fonts, std::int32_t count, const FontDesc* table,
                   std::int32_t charset) override;
  void DeleteFonts(CFontManager& fonts) override;
  bool InitSoundSystem(CDirectDrawWindow& window) override;
  CSoundManagerEx* NewSoundManager() override;
  bool InitializeVyxLib() override;
  void ReleaseVyxLib() override;
  C3DRenderer* NewRenderer() override;
  CCursorItem* NewCursorItem() override;
  CTgaItem* NewTgaItem() override;
  CPrintManager* NewPrintManager() override;
  bool CreateLevel(const char* file, std::string& name, std::unique_ptr<CLevel>& level) override;
  CMenu* NewMenu() override;
  CVideoItem* NewVideoItem() override;
  bool CreateSaveStore(CSaveManager& store, std::int32_t capacity, float scale) override;
  bool SaveGame(CSaveManager& store, std::int32_t slot, const char* description) override;
  bool LoadGame(CSaveManager& store, std::int32_t slot) override;
  bool UpdateGame(CSaveManager& store) override;
  void ReleaseSaveDisplay(CSaveManager& store) override;
  void RestoreSaveDisplay(CSaveManager& store) override;
  void SetCameraScreen(float xMin, float xMax, float yMin, float yMax) override;
  void SetCameraDeadScreen(float xMin, float xMax, float yMin, float yMax) override;
  void FreePanorama() override;
  void SetPanoramaCentring(bool on) override;
  void SetSpritesEnabled(bool enabled) override;
  void SetZonesEnabled(bool enabled) override;
  void ClearSpriteAnimations() override;
  void UpdateMsgBox(std::int32_t frameTime) override;
  void DrawMsgBox() override;
  void ReleaseMsgBoxDisplay() override;
  void RestoreMsgBoxDisplay() override;
  bool SelectDisplayDevice(std::string_view driver, std::string_view device) override;
  bool SelectDisplayDriver(std::string_view driver, int width, int height) override;
  void OpenWindow(CDirectDrawWindow& window, int width, int height, const CPixelFormat& format,
                  std::uint32_t flags, const CPixelFormat& depthFormat, const char* title) override;
  CPixelFormat DisplayFormat(CDirectDrawWindow& window) override;
  void ClearWindow(CDirectDrawWindow& window, std::uint32_t colour) override;
  bool CanDraw(CDirectDrawWindow& window) override;
  void Flip(CDirectDrawWindow& window) override;
  double Now() override;
  std::uint32_t ProcessorMHz() override;
  void ExitApplication(int code) override;
};
