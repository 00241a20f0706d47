#pragma once
// The half-transparent box drawn behind texts: every pixel of the rectangle becomes the mean of
// itself and the colour (the colour's alpha is ignored). Each channel is halved by one shift and
// one mask that drops the bit a channel would pass to its neighbour; the mask follows from the
// length of the green mask.
#include <cstdint>

#include "framework/pixel_buffer.h"
#include "platform/display/surface_system.h"

// The halving mask of a pixel format: 0x7F7F7F for 32-bit, 0x7BEF for 5:6:5, 0x3DEF for 5:5:5;
// 0 for a format the box does not draw on.
std::uint32_t HalfBlendMask(const CPixelFormat& format);
// Right and bottom edges excluded; clipped to the buffer. Locks the buffer unless it carries
// lock bits already.
void DrawHalfBox(CPixelBuffer& buffer, const platform::Rect& rect, std::uint32_t colour);

class C3DRenderer;
class CDirectDrawSurface;
struct CDisplayFacts;
// The box behind a text as the rendering mode draws it: in software on the surface, or by the 3D
// renderer blending a texture of the colour over the screen.
void DrawTextBox(const CDisplayFacts& display, C3DRenderer* renderer, CDirectDrawSurface* surface,
                 const platform::Rect& rect, std::uint32_t colour);
