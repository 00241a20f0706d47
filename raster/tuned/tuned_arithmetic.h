#pragma once
// The arithmetic of the rasteriser's processor families, as policies of their polygon, triangle
// and span templates. The x87 families (MMX, Pentium II/III) compute in double precision and
// round every value they store toward zero to a float, as the x87 under a truncating control
// word does; the 3DNow! family computes in single precision with a reciprocal estimate and
// saturating conversions. Neither touches the floating-point environment: the rounding is
// explicit, so the caller's rounding mode and MXCSR are the same after every routine.
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "framework/truncate.h"
#include "raster/truncation.h"
#include "raster/tuned_state.h"

// d rounded toward zero to a float; beyond the float range the largest float of d's sign.
inline float StoreTowardZero(double d) {
  if (d != d) return float(d);
  if (d > double(FLT_MAX)) return FLT_MAX;
  if (d < -double(FLT_MAX)) return -FLT_MAX;
  float f = float(d);
  if (std::fabs(double(f)) > std::fabs(d)) f = std::nextafter(f, 0.0f);
  return f;
}

struct X87Arithmetic {
  using Real = double;
  static float Store(double value) { return StoreTowardZero(value); }
  static double Reciprocal(double value) { return 1.0 / value; }
  // -2^31 outside the 32-bit range, as a truncating fistp gives.
  static std::int32_t Truncate(double value) { return TruncateToInt32(value); }
};

struct K63DArithmetic {
  using Real = float;
  static float Store(float value) { return value; }
  static float Reciprocal(float value) { return ApproxReciprocal(value); }
  static std::int32_t Truncate(float value) { return TruncateSaturating(value); }
};
