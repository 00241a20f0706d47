#pragma once
// A decoded MPEG-4 picture's 4:2:0 planes (Y, U, V as the decoder keeps them) turned into
// packed pixels by the codec library's own colour conversion, so a movie drawn from its planes
// matches one decoded straight into pixels.
#include <cstdint>

#include "platform/movie/mpeg4.h"

namespace platform {

// planes: the Y, U and V planes and their strides (U and V share stride 1). `stride` is in
// bytes; `target` one of the packed layouts. False when the library refuses or a plane is null.
bool ConvertYuvPlanes(const Mpeg4Image& planes, std::int32_t width, std::int32_t height,
                      Mpeg4ColorSpace target, void* destination, std::int32_t stride);

}  // namespace platform
