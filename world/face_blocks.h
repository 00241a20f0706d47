#pragma once
// Face-block save and restore: in the software path the scene's sprites paint straight into the
// six panorama face images, so the blocks they will cover are copied aside first and copied back
// once the warp has drawn the faces. The marks are the view item's dirty regions (one bit per
// block of a row); both operations walk them in the same order, so the buffer holds the marked
// bytes packed one run after the other. Runs and rows are clipped to each face image: faces may
// be narrower than the 1024-pixel regions. The buffer's memory comes from a resource, so that a
// buffer that cannot grow can be made and seen.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <vector>

#include "framework/pixel_buffer.h"
#include "raster/generic/span_region.h"

class CFaceBlockBuffer {
 public:
  static constexpr std::size_t kStep = 4096;

  explicit CFaceBlockBuffer(std::pmr::memory_resource* memory = std::pmr::get_default_resource())
      : m_Bytes(memory) {}

  // Bytes held by the buffer and bytes the last save took.
  std::size_t Capacity() const { return m_Bytes.size(); }
  std::size_t Saved() const { return m_Saved; }
  const std::uint8_t* Data() const { return m_Bytes.data(); }

 private:
  friend void SaveFaceBlocks(CFaceBlockBuffer&, const std::array<CPixelBuffer*, 6>&,
                             const std::array<CSpanRegion, 6>&);
  friend void RestoreFaceBlocks(const CFaceBlockBuffer&, const std::array<CPixelBuffer*, 6>&,
                                const std::array<CSpanRegion, 6>&);
  std::pmr::vector<std::uint8_t> m_Bytes;
  std::size_t m_Saved = 0;
};

// Copies every marked block of the locked faces into the buffer, which grows in whole steps and
// never shrinks. A buffer that cannot grow is logged and the save stops there.
void SaveFaceBlocks(CFaceBlockBuffer& buffer, const std::array<CPixelBuffer*, 6>& faces,
                    const std::array<CSpanRegion, 6>& regions);
// Writes back exactly the bytes the last save took, to the places they came from.
void RestoreFaceBlocks(const CFaceBlockBuffer& buffer, const std::array<CPixelBuffer*, 6>& faces,
                       const std::array<CSpanRegion, 6>& regions);
