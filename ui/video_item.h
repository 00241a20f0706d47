#pragma once
// Placeholder for the movie item until the pages-and-items subsystem brings it.
#include <cstdint>

#include "platform/window_system.h"
#include "ui/item.h"

class CVideoItem : public CItem {
 public:
  CVideoItem() : CItem(kItemVideo) {}
  enum Status : std::int32_t { kIdle = 0, kPlaying = 1, kFinished = 2 };

  // Opens the movie and fits it in the rectangle. Nothing is opened here.
  virtual bool Create(const char* name, platform::WindowHandle window, const char* file, float x,
                      float y, float width, float height, std::int32_t flag1, std::int32_t flag2) {
    return false;
  }
  // True when the movie plays.
  virtual bool Start() { return false; }
  virtual void Stop() {}
  // Finished also when the item holds no movie.
  virtual std::int32_t GetStatus() { return kFinished; }
  virtual void SetSubTitles(const char* file, std::int32_t flag1, std::int32_t flag2) {}
};
