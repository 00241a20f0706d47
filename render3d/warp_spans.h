#pragma once
// The warp's span routines: one row of one triangle of a panorama face, the columns
// [SpanFirstX, SpanEndX) of the row at TargetLine (ZBufferLine for depth), sampled
// perspective-correct with one division per 32 pixels. Inputs come from the span state and the
// warp's own cells (warp_renderer.h); a span changes none of them.
//
// Every span keeps its reads inside the bound texture: a 32-pixel run whose first or last pixel
// would address a texel outside it is fitted between the texture's edges; a run inside it is
// drawn exactly as sampled. The filters take a texel of the last column or row as its own right
// or lower neighbour.

// Portable spans: texel coordinates with 8 fractional bits.
void WarpSpanC16();    // 16-bit texels into 16-bit pixels
void WarpSpanC32();    // 32-bit texels into 32-bit pixels
void WarpSpanC24();    // 32-bit texels into 3-byte pixels
void WarpSpanC16BF();  // bilinear, r5g6b5 channels
void WarpSpanC32BF();
void WarpSpanC24BF();
void WarpSpanCZ32();  // depth texels into a 32-bit z-buffer
void WarpSpanCZ16();  // into a 16-bit z-buffer
