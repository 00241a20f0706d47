/*
 * Converts a decoded picture's three 4:2:0 planes into one packed pixel layout with the codec
 * library's global colour conversion. The planes are first copied, row by row, into a per-thread
 * contiguous YV12 block, because the conversion takes only that single-block input. The library's
 * global set-up has to have run, so the first call makes and drops a throwaway decoder whose
 * creation runs it.
 */
#include "platform/movie/yuv_convert.h"

#include <xvid.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace platform {

bool ConvertYuvPlanes(const Mpeg4Image& planes, std::int32_t width, std::int32_t height,
                      Mpeg4ColorSpace target, void* destination, std::int32_t stride) {
  // The conversion tables come from the library's global set-up, which a decoder runs once.
  static const bool ready = [] {
    // The decoder exists only for Create's library set-up and is destroyed at the end of the
    // lambda. The static initialiser runs once per process, and C++ makes that first run
    // thread-safe.
    Mpeg4Decoder decoder;
    return decoder.Create();
  }();
  if (!ready || destination == nullptr || width <= 0 || height <= 0) return false;
  for (int i = 0; i < 3; ++i) {
    if (planes.m_Planes[i] == nullptr) return false;
  }
  int space = XVID_CSP_NULL;
  switch (target) {
    case Mpeg4ColorSpace::kBgra:
      space = XVID_CSP_BGRA;
      break;
    case Mpeg4ColorSpace::kRgb555:
      space = XVID_CSP_RGB555;
      break;
    case Mpeg4ColorSpace::kRgb565:
      space = XVID_CSP_RGB565;
      break;
    // kInternal is the planar layout itself, not a packed target, so the call is refused.
    case Mpeg4ColorSpace::kInternal:
      return false;
  }
  // The library converts from one YV12 block only (Y, then V, then U, rows packed), so the
  // planes are packed into one first.
  const std::int32_t chromaWidth = width / 2, chromaHeight = height / 2;
  // For a 320 x 240 picture, luma is 76800 bytes and each chroma plane is 160 x 120 = 19200, which
  // makes a 115200-byte block.
  const std::size_t luma = std::size_t(width) * height;
  const std::size_t chroma = std::size_t(chromaWidth) * chromaHeight;
  // Each thread keeps its own buffer, so concurrent calls never share it. It is reused and resized
  // on every call.
  thread_local std::vector<std::uint8_t> block;
  block.resize(luma + 2 * chroma);
  const auto pack = [](const void* plane, std::int32_t stride, std::int32_t columns,
                       std::int32_t rows, std::uint8_t* out) {
    const auto* in = static_cast<const std::uint8_t*>(plane);
    for (std::int32_t y = 0; y < rows; ++y) {
      std::memcpy(out + std::size_t(y) * columns, in + std::ptrdiff_t(y) * stride, columns);
    }
  };
  pack(planes.m_Planes[0], planes.m_Strides[0], width, height, block.data());
  // YV12 order puts V before U, so the V plane (m_Planes[2]) is packed right after luma. Both
  // chroma planes use m_Strides[1].
  pack(planes.m_Planes[2], planes.m_Strides[1], chromaWidth, chromaHeight, block.data() + luma);
  pack(planes.m_Planes[1], planes.m_Strides[1], chromaWidth, chromaHeight,
       block.data() + luma + chroma);

  xvid_gbl_convert_t convert{};
  convert.version = XVID_VERSION;
  convert.input.csp = XVID_CSP_YV12;
  convert.input.plane[0] = block.data();
  // The block's rows are packed, so its stride is the width.
  convert.input.stride[0] = width;
  convert.output.csp = space;
  convert.output.plane[0] = destination;
  convert.output.stride[0] = stride;
  convert.width = width;
  convert.height = height;
  convert.interlacing = 0;
  return xvid_global(nullptr, XVID_GBL_CONVERT, &convert, nullptr) >= 0;
}

}  // namespace platform
