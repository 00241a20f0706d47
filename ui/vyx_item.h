#pragma once
// A sprite file on the screen: the current frame drawn at the item's hot-spot position, frames
// cycled at a fixed delay, the rectangle kept on the drawn frame when asked, and the script told
// when the mouse enters, rests on, clicks or leaves it. The file name is kept, so the sprite is
// loaded again after a display rebuild.
#include <cstdint>
#include <memory>
#include <string>

#include "ui/item.h"

class CVyxSprite;

// A screen rectangle in pixels.
struct CFrameRect {
  std::int32_t m_Left = 0;
  std::int32_t m_Top = 0;
  std::int32_t m_Width = 0;
  std::int32_t m_Height = 0;
};

class CVyxItem : public CItem {
 public:
  CVyxItem();
  ~CVyxItem() override;

  void Reset() override;
  void OnPaint() override;
  void Update(std::int32_t milliseconds) override;
  bool IsInside(float x, float y) override;
  void SetPosition(float x, float y) override;
  float GetWidth() override;
  float GetHeight() override;
  float GetMaxWidth() override;
  float GetMaxHeight() override;
  void ReleaseDisplay() override;
  // The item's restore: the kept file is loaded again; frame and timing stay.
  void RestoreDisplay() override { Refresh(); }
  // Frames animate when the delay is above 0 and the file has more than one. The size is frame
  // 0's over the reference size; `unused` is not read.
  virtual bool Create(const char* name, const char* file, std::int32_t frameDelay, float x, float y,
                      std::int32_t referenceWidth, std::int32_t referenceHeight, bool unused,
                      bool fitRect);

  void Refresh();
  // Switches the animation of an animated sprite; nothing for a still one.
  virtual void AnimSprite(bool on);
  // The current frame's pixel rectangle at the item's position; untouched without a sprite.
  virtual void GetFrameRect(CFrameRect& rect);
  CVyxSprite* GetSprite() const { return m_Sprite.get(); }
  // The file the item was made from, as given.
  const std::string& GetFile() const { return m_File; }

  std::int32_t m_FrameDelay = 0;  // milliseconds; 0 for a still sprite
  std::int32_t m_FrameCount = 0;
  std::int32_t m_CurrentFrame = 0;
  std::int32_t m_TimeLeft = -1;  // -1 starts a new delay at the next update
  bool m_Animate = true;
  bool m_PixelTest = false;  // the hit test also asks whether the pixel under the mouse is drawn
  bool m_Loop = true;        // else the last frame stays
  bool m_FitRect = false;
  bool m_Hovered = false;

 private:
  // The item's rectangle becomes the current frame's.
  void FitToFrame();
  float FrameSize(std::int32_t frame, bool width) const;

  std::unique_ptr<CVyxSprite> m_Sprite;
  std::int32_t m_ReferenceWidth = 0;
  std::int32_t m_ReferenceHeight = 0;
  std::string m_File;
};

// A sprite item made from a file at (x, y), sized over the reference screen, stepping one frame
// per `frameDelay`; not registered.
CVyxItem* NewVyxItem(const char* name, const char* file, std::int32_t frameDelay, float x, float y,
                     std::int32_t referenceWidth, std::int32_t referenceHeight);
