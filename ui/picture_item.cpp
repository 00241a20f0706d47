/*
 * Handles the picture surface shared by picture items. Reset and destruction free the surface, and
 * MakePlaceholder fills it with a checkerboard. DrawInto clips a destination to the target before
 * copying the whole picture into it.
 */
#include "ui/picture_item.h"

#include <algorithm>

#include "framework/draw2d.h"
#include "framework/exceptions.h"

CPictureItem::~CPictureItem() { m_Picture.Destroy(); }

void CPictureItem::Reset() {
  m_Picture.Destroy();
  CItem::Reset();
}

void CPictureItem::MakePlaceholder(const CPixelFormat& format, std::uint32_t flags) {
  try {
    m_Picture.Initialize(kPlaceholderSize, kPlaceholderSize, format, flags);
    // If Initialize leaves no surface, nothing is drawn; if an error is thrown, whatever was made
    // is freed.
    if (m_Picture.GetInterface() == nullptr) return;
    CPixelBufferLock lock(m_Picture, PixelBufferFlag::kLockedDestination);
    DrawCheckerboard(m_Picture, kPlaceholderCell);
    lock.Release();
  } catch (const Morwen::CException&) {
    m_Picture.Destroy();
  }
}

void CPictureItem::DrawInto(CPixelRect destination) {
  if (m_Target == nullptr || m_Picture.GetInterface() == nullptr) return;
  const auto width = static_cast<std::int32_t>(m_Target->m_Width);
  const auto height = static_cast<std::int32_t>(m_Target->m_Height);
  // A destination lying wholly outside the target is dropped before any clipping.
  if (destination.m_Left > width - 1 || destination.m_Top > height - 1 ||
      destination.m_Right < 0 || destination.m_Bottom < 0) {
    return;
  }
  // For example, on a target 640 wide, a destination from -10 to 700 becomes 0 to 639.
  destination.m_Left = std::max(destination.m_Left, 0);
  destination.m_Top = std::max(destination.m_Top, 0);
  destination.m_Right = std::min(destination.m_Right, width - 1);
  destination.m_Bottom = std::min(destination.m_Bottom, height - 1);
  if (destination.IsEmpty()) return;
  try {
    CDirectDrawSurface::BlitRect(*m_Target, destination, m_Picture, m_Picture.Bounds(),
                                 platform::DDBLT_WAIT);
  } catch (const Morwen::CException&) {
    // A copy the display refuses (another pixel format, a lost surface) skips this frame.
  }
}
