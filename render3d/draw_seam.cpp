/*
 * DrawSeam returns the seam set by SetDrawSeam, or a static do-nothing default.
 */
#include "render3d/draw_seam.h"

namespace {
C3DDrawSeam s_Placeholder;
C3DDrawSeam* s_Seam = nullptr;
}  // namespace

C3DDrawSeam& DrawSeam() { return s_Seam != nullptr ? *s_Seam : s_Placeholder; }
void SetDrawSeam(C3DDrawSeam* seam) { s_Seam = seam; }
