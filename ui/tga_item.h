#pragma once
// Placeholder for the TGA picture item until the pages-and-items subsystem brings it.
#include <cstdint>

#include "ui/item.h"

class CDirectDrawWindow;

class CTgaItem : public CItem {
 public:
  CTgaItem() : CItem(kItemTga) {}
  // Reads the picture; its size is the picture's over the screen's. False when it cannot be read.
  virtual bool Create(const char* name, const char* pictureFile, CDirectDrawWindow* display,
                      float x, float y, std::uint32_t colourKey) {
    m_Name = name != nullptr ? name : "";
    return true;
  }
  // Frees the picture.
  virtual void Release() {}
};
