#pragma once
// Placeholder for the sprite item of scenes until the world subsystem brings it.
#include <cstdint>
#include <string>

#include "render3d/frame.h"
#include "ui/item.h"

class CDecor;
struct CSM3DParams;

// One entry of a decor's sprite-state table.
struct SpwStateRecord {
  std::string m_Animation;
  std::int32_t m_Frame = 0;
  std::int32_t m_Loop = 0;
  std::int32_t m_Mode = 0;
  bool m_Visible = true;
};

class CSpwItem : public CItem {
 public:
  CSpwItem() : CItem(kItemSpw) {}
  static bool Register() { return true; }
  // Enables the hover and click handling of every sprite item.
  static void SetSpritesEnabled(bool enabled) {}

  // The three-character key: the first two characters and the fourth of the file's base name.
  virtual std::string GetSpriteKey() const { return {}; }
  virtual void GetFrame(C3DFrame& frame) const {}
  virtual void SaveAnimState(CDecor* decor) {}
  virtual void RestoreAnimState(CDecor* decor) {}
  virtual bool PlayAnim(const char* name, std::int32_t startFrame, std::int32_t resetCounter) {
    return false;
  }
  virtual std::int32_t StopAnimNotify() { return 0; }
  virtual const CSM3DParams* FindAnimSoundParams(const char* name) { return nullptr; }

  // 1 for a bank sprite (any file but ".SPW"), 0 for an SPW sprite.
  std::int32_t m_UsesBank = 0;
  bool m_Paused = false;
};
