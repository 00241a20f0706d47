#pragma once
// What the JPEG and TGA picture items share: the picture surface they copy to their target, its
// release with the item's geometry, the 32 x 32 checkerboard that stands for a missing picture,
// and the clipping of a destination rectangle to the target.
#include <cstdint>

#include "framework/directdraw_surface.h"
#include "framework/pixel_rect.h"
#include "ui/item.h"

class CPictureItem : public CItem {
 public:
  static constexpr std::uint32_t kPlaceholderSize = 32;
  static constexpr std::int32_t kPlaceholderCell = 2;

  explicit CPictureItem(std::int32_t type) : CItem(type) {}
  ~CPictureItem() override;
  // Destroys the picture, then the item base's Reset.
  void Reset() override;

  CDirectDrawSurface& GetPicture() { return m_Picture; }

 protected:
  // The picture becomes the checkerboard in that format; nothing when the display cannot make it.
  void MakePlaceholder(const CPixelFormat& format, std::uint32_t flags);
  // Copies the whole picture into the destination (edges included) clipped to the target, the
  // picture squeezed into what is left; nothing when the destination misses the target or the
  // display refuses the copy.
  void DrawInto(CPixelRect destination);

  CDirectDrawSurface m_Picture;
};
