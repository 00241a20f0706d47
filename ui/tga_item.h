#pragma once
// A TGA picture at its own pixel size: the scripts' pictures and the engine's "Mask". A
// colour-mapped picture is converted through its colour map into a1r5g5b5 (index 0 transparent),
// any other into r5g6b5. A missing picture shows as a small checkerboard and is no failure.
#include <cstdint>

#include "ui/picture_item.h"

class CDirectDrawWindow;

class CTgaItem : public CPictureItem {
 public:
  static constexpr char kLoadingLine[] = "Loading : ";
  static constexpr char kMissingLine[] = "Missing : ";

  CTgaItem() : CPictureItem(kItemTga) {}
  ~CTgaItem() override;

  void OnPaint() override;
  // Reads the picture; the item's size is the picture's over the screen's. The display is not
  // read and the colour is kept unused. False only when the item base refuses.
  virtual bool Create(const char* name, const char* pictureFile, CDirectDrawWindow* display,
                      float x, float y, std::uint32_t colour);

  std::uint32_t GetColour() const { return m_Colour; }
  bool IsLoaded() const { return m_Loaded; }

 private:
  void LoadPicture(const char* file);

  std::uint32_t m_Colour = 0;
  bool m_Loaded = false;
};
