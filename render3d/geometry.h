#pragma once
// The two geometric queries of the world: a segment against a triangle (the mouse ray against a
// clickable zone's quad) and one camera's screen rectangle mapped through another camera (the
// part of a panoramic view that a second camera covers). Misses and empty overlaps are results.
#include <cstdint>

#include "framework/pixel_rect.h"
#include "render3d/camera.h"
#include "render3d/vector.h"

// Accepted faces and the face bit of a hit.
inline constexpr std::int32_t kFrontFace = 1;
inline constexpr std::int32_t kBackFace = 2;
inline constexpr std::int32_t kHit = 8;

// The hit point and kHit | the face bit; a miss is (P, 0).
struct CSegmentHit {
  C3DVector m_Point;
  std::int32_t m_Code = 0;
};

// The segment P to Q against the triangle A, B, C; the front face is the one whose normal
// (B - A) x (C - A) the segment runs against.
CSegmentHit IntersectSegmentTriangle(const C3DVector& p, const C3DVector& q, const C3DVector& a,
                                     const C3DVector& b, const C3DVector& c,
                                     std::int32_t acceptedFaces);

// The rectangle of the source's screen seen through the destination camera, one pixel wider on
// every side; all zeros when the whole rectangle lies nearer than the destination's near plane.
CPixelRect ProjectRectBetweenCameras(const C3DCamera& destination, const C3DCamera& source,
                                     const CPixelRect& rect);

struct CCameraRect {
  CPixelRect m_Rect;
  std::uint8_t m_Valid = 0;
};

// The part of a's clip rectangle that b's clip rectangle sees, in a's screen; all zeros and not
// valid when they do not overlap.
CCameraRect ProjectCameraRect(const C3DCamera& a, const C3DCamera& b);
