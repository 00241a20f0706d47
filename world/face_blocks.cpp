/*
 * Copies the marked blocks of the six face images into a packed buffer and back. WalkRuns turns
 * each face's dirty rows into pixel runs clipped to the image. SaveFaceBlocks appends each run's
 * bytes, growing the buffer in kStep pieces, and records how many bytes it holds.
 * RestoreFaceBlocks walks the marks again and copies back in the same order. Only the walk order
 * says where each byte belongs, so a restore must be given the same faces and regions as the save
 * before it.
 */
#include "world/face_blocks.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "framework/log.h"

namespace {

// Calls run(pixels, bytes) for every marked run, in the order both operations share: faces 0 to
// 5, marked rows top to bottom, runs of a row from bit 0 (the rightmost block) upwards. A run
// answers false to end the walk.
template <class Run>
void WalkRuns(const std::array<CPixelBuffer*, 6>& faces, const std::array<CSpanRegion, 6>& regions,
              Run run) {
  constexpr std::uint32_t kColumns = CSpanRegion::kBlocksPerLine;
  for (std::size_t f = 0; f < faces.size(); ++f) {
    const CPixelBuffer* face = faces[f];
    const CSpanRegion& region = regions[f];
    if (face == nullptr || face->m_Pixels == nullptr || !region.IsDirty()) continue;
    const std::int64_t bytesPerPixel = face->BytesPerPixel();
    const std::int64_t width = face->m_Width;
    // Rows are limited to the region's marks, the face's height and the lines the region holds,
    // whichever ends first.
    const std::int32_t first = std::max(region.Top(), 0);
    const std::int32_t last = static_cast<std::int32_t>(
        std::min<std::int64_t>({region.Bottom(), std::int64_t(face->m_Height) - 1,
                                std::int64_t(region.Lines().size()) - 1}));
    for (std::int32_t row = first; row <= last; ++row) {
      std::uint64_t mask = region.Lines()[row];
      // The pitch is taken in pixels here, hence the multiplication by bytes per pixel.
      std::uint8_t* line = face->m_Pixels + std::int64_t(row) * face->m_Pitch * bytesPerPixel;
      while (mask != 0) {
        const int start = std::countr_zero(mask);
        // For the mask 0b1110000, start is 4 and count is 3; the next line clears bits 0 to 6,
        // which ends this row. A run reaching bit 63 clears the whole mask, because a shift by 64
        // is undefined.
        const int count = std::countr_one(mask >> start);
        mask &= count + start >= 64 ? 0 : ~std::uint64_t(0) << (start + count);
        // Bit 0 is the rightmost block, so with start 4 and count 3 the run begins (kColumns - 7)
        // block widths from the left.
        const std::int64_t left = std::int64_t(kColumns - start - count) * region.BlockWidth();
        // A run wholly past a narrow face's right edge is skipped; a run crossing it is cut at the
        // edge.
        if (left >= width) continue;
        const std::int64_t pixels =
            std::min<std::int64_t>(std::int64_t(count) * region.BlockWidth(), width - left);
        if (!run(line + left * bytesPerPixel, std::size_t(pixels * bytesPerPixel))) return;
      }
    }
  }
}

}  // namespace

void SaveFaceBlocks(CFaceBlockBuffer& buffer, const std::array<CPixelBuffer*, 6>& faces,
                    const std::array<CSpanRegion, 6>& regions) {
  std::pmr::vector<std::uint8_t>& bytes = buffer.m_Bytes;
  // Reset before anything else, so a failed first allocation leaves nothing to restore.
  buffer.m_Saved = 0;
  try {
    if (bytes.empty()) bytes.resize(CFaceBlockBuffer::kStep);
  } catch (const std::bad_alloc&) {
    WriteLog("Erreur( SaveFaceBlocks ) : Erreur allocation tampon de sauvegarde !\n");
    return;
  }
  std::size_t offset = 0;
  WalkRuns(faces, regions, [&](std::uint8_t* pixels, std::size_t count) {
    if (offset + count > bytes.size()) {
      // With 4096 bytes held, offset 4000 and a run of 200, 104 bytes are missing: 104 / 4096 + 1
      // gives one step, making 8192.
      const std::size_t steps = (offset + count - bytes.size()) / CFaceBlockBuffer::kStep + 1;
      try {
        bytes.resize(bytes.size() + steps * CFaceBlockBuffer::kStep);
      } catch (const std::bad_alloc&) {
        // What was saved stays restorable; the rest of the frame's marks are not saved.
        WriteLog("Erreur( SaveFaceBlocks ) : Erreur allocation tampon de sauvegarde !\n");
        return false;
      }
    }
    std::memcpy(bytes.data() + offset, pixels, count);
    offset += count;
    // Updated after each run, so a save stopped by allocation still restores every run it copied.
    buffer.m_Saved = offset;
    return true;
  });
}

void RestoreFaceBlocks(const CFaceBlockBuffer& buffer, const std::array<CPixelBuffer*, 6>& faces,
                       const std::array<CSpanRegion, 6>& regions) {
  if (buffer.m_Bytes.empty()) return;
  std::size_t offset = 0;
  WalkRuns(faces, regions, [&](std::uint8_t* pixels, std::size_t count) {
    // The restore stops at the first run that the last save did not copy.
    if (offset + count > buffer.m_Saved) return false;
    std::memcpy(pixels, buffer.m_Bytes.data() + offset, count);
    offset += count;
    return true;
  });
}
