#pragma once
// A knob sprite dragged up and down inside the item's rectangle to set a value, one unit per
// pixel of mouse motion. The cursor is hidden while the knob is held, and every update of the
// drag tells the script "Scroll". The script API reads and writes the value and its range.
#include <cstdint>

#include "ui/vyx_item.h"

class CVerticalSliderItem : public CItem {
 public:
  CVerticalSliderItem() : CItem(kItemVerticalSlider) {}
  ~CVerticalSliderItem() override;

  // A slider reset or deleted in the middle of a drag gives the cursor back.
  void Reset() override;
  void OnPaint() override;
  void Update(std::int32_t milliseconds) override;
  bool IsInside(float x, float y) override;
  // The knob goes to the corner; the next update places it by the value.
  void SetPosition(float x, float y) override;

  virtual bool Create(const char* name, const char* spriteFile, float x, float y, float width,
                      float height);

  bool IsDragging() const { return m_Dragging; }
  CVyxItem& GetKnob() { return m_Knob; }

  float m_Value = 100.0f;
  float m_Minimum = 0.0f;
  float m_Maximum = 100.0f;

 private:
  void PlaceKnob();
  // Ends a drag and shows the cursor again.
  void ReleaseGrab();

  bool m_Dragging = false;
  float m_GrabY = -1.0f;
  float m_GrabValue = 0.0f;
  CVyxItem m_Knob;
};
