#pragma once
// The span routines of the processor families: one row of one triangle, the columns
// [TunedSpanFirstX, TunedSpanEndX) of the row at TunedTargetLine (TunedZBufferLine for depth),
// starting from the edge at TunedLeftEdge. They read the tuned work area (raster/tuned_state.h),
// so each runs only after the family triangle routine the routine table pairs it with.
//
// They sample at the first pixel and every 32 pixels, and sample the last run at its last pixel,
// stepping by (end - start) x 1/(r - 1) from the tail tables. The P5 span keeps 8-bit fractions
// with carries; the others step 16-bit coordinate words with 6 fractional bits (TexelShift). The
// processors stepped two pixels (four for the SSE2 depth span) with doubled steps; here every word
// family steps four pixels in one SSE2 register, which gives the same words modulo 2^16. The
// 3DNow! spans take 1/w from the approximate reciprocal. Every run is fitted inside the texture at its ends, so a
// face of any size never reads outside it and no coordinate word wraps.
void WarpSpanP5();       // 16-bit texels, 8-bit fractions and carry tables
void WarpSpanMMX16();    // 16-bit texels into 16-bit pixels
void WarpSpanMMX16BF();  // bilinear through the target's channel masks
void WarpSpanPII32();    // 32-bit texels into 32-bit pixels
void WarpSpanPII24();    // into 3-byte pixels
void WarpSpanPII32BF();  // bilinear, the last texture row sampled twice
void WarpSpanPII24BF();
void WarpSpanK6();  // the 3DNow! colour spans
void WarpSpanK6_32();
void WarpSpanK6_24();
void WarpSpanMMXZ16();     // depth into a 16-bit z-buffer
void WarpSpanMMXZ32();     // depth into a 32-bit z-buffer
void WarpSpanMMXZ32Raw();  // the whole depth texel, without the depth factor
void WarpSpanP4Z16();      // four pixels a step
void WarpSpanK6Z16();      // the 3DNow! depth spans: coordinate shift fixed at 7
void WarpSpanK6Z32();
