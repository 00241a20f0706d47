#pragma once
// Placeholder for the sprite item until the pages-and-items subsystem brings it.
#include <cstdint>

#include "ui/item.h"

// A screen rectangle in pixels.
struct CFrameRect {
  std::int32_t m_Left = 0;
  std::int32_t m_Top = 0;
  std::int32_t m_Width = 0;
  std::int32_t m_Height = 0;
};

class CVyxItem : public CItem {
 public:
  CVyxItem() : CItem(kItemVyx) {}
  // Loads the sprite; its size is the first frame's over the reference size. The frames animate
  // when the animation value is at least 1 and the sprite has two frames or more.
  virtual bool Create(const char* name, const char* spriteFile, std::int32_t animation, float x,
                      float y, std::int32_t referenceWidth, std::int32_t referenceHeight, bool flag,
                      bool clip) {
    m_Name = name != nullptr ? name : "";
    return true;
  }
  // The screen rectangle of the current frame.
  virtual CFrameRect GetFrameRect() { return {}; }
  // Switches the frame animation on or off when a sprite is loaded.
  virtual void AnimSprite(bool on) {}

  // The sprite items' program-wide refresh table, emptied before a display rebuild.
  static void ClearRefreshTable() {}

  std::int32_t m_FrameCount = 0;
  std::int32_t m_CurrentFrame = 0;
  std::int32_t m_AnimationStart = 0;  // -1 restarts the animation
  bool m_Looping = true;              // cleared: the animation stops on its last frame
};
