#pragma once
// The common base of the two view items a scene shows its place through: the panorama item and
// the fixed view item. It adds no field; it makes each view item give its own reset, drawing,
// update, hit test, display rebuild and creation, and scenes keep their view item through it.
#include <cstdint>

#include "ui/item.h"

class CSceneItem : public CItem {
 public:
  void Reset() override = 0;
  void OnPaint() override = 0;
  void Update(std::int32_t milliseconds) override = 0;
  bool IsInside(float x, float y) override = 0;
  void RestoreDisplay() override = 0;
  // The name, the panorama or picture file, and the view's rectangle on the screen.
  virtual bool Create(const char* name, const char* file, float x, float y, float width,
                      float height) = 0;

 protected:
  explicit CSceneItem(std::int32_t type) : CItem(type) {}
};
