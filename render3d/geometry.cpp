// Segment-triangle hits (Moller-Trumbore restricted to the segment) and rectangles carried from
// one camera's screen into another's.
#include "render3d/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "framework/truncate.h"
#include "render3d/frame.h"

namespace {

// Bounds of projected corners, with the margin computed wide so that extreme corners cannot
// overflow.
struct Bounds {
  std::int32_t minX = 2147483647, minY = 2147483647;
  std::int32_t maxX = -2147483647, maxY = -2147483647;

  void Add(const C3DCamera& camera, const C3DVector& point) {
    const C3DVector s = camera.Project(point);
    const std::int32_t x = TruncateToInt32(s.x);
    const std::int32_t y = TruncateToInt32(s.y);
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
  static std::int32_t Widened(std::int32_t value, std::int64_t by) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(value + by, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()));
  }
  CPixelRect WithMargin() const {
    return CPixelRect(Widened(minX, -1), Widened(minY, -1), Widened(maxX, 1), Widened(maxY, 1));
  }
};

// Edge against edge only, so a clip rectangle given inverted still meets what crosses it.
bool Overlaps(const CPixelRect& s, const CPixelRect& b) {
  return !(s.m_Bottom < b.m_Top || b.m_Bottom < s.m_Top || b.m_Right < s.m_Left ||
           s.m_Right < b.m_Left);
}

}  // namespace

CSegmentHit IntersectSegmentTriangle(const C3DVector& p, const C3DVector& q, const C3DVector& a,
                                     const C3DVector& b, const C3DVector& c,
                                     std::int32_t acceptedFaces) {
  const CSegmentHit miss{p, 0};
  const C3DVector e1 = b - a;
  const C3DVector e2 = c - a;
  const C3DVector d = q - p;
  const C3DVector h = CrossProduct(d, e2);
  const float det = DotProduct(e1, h);
  const std::int32_t face = det > 0.0f ? kFrontFace : kBackFace;
  if ((acceptedFaces & face) == 0 || !(std::fabs(det) > kEpsilon3D)) return miss;
  const C3DVector s = p - a;
  const float u = DotProduct(s, h) / det;
  if (!(u >= 0.0f && u <= 1.0f)) return miss;
  const C3DVector k = CrossProduct(s, e1);
  const float v = DotProduct(d, k) / det;
  if (!(v >= 0.0f && u + v <= 1.0f)) return miss;
  const float t = DotProduct(e2, k) / det;
  if (!(t >= 0.0f && t <= 1.0f)) return miss;
  return {p + d.Scale(t), face | kHit};
}

CPixelRect ProjectRectBetweenCameras(const C3DCamera& destination, const C3DCamera& source,
                                     const CPixelRect& rect) {
  C3DTransform between;
  between.SetBetweenFrames(destination.m_Frame, source.m_Frame, 7);
  const float left = static_cast<float>(rect.m_Left), right = static_cast<float>(rect.m_Right);
  const float top = static_cast<float>(rect.m_Top), bottom = static_cast<float>(rect.m_Bottom);
  const float screen[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  C3DVector corners[4];
  bool nearer[4];
  Bounds bounds;
  int nearerCount = 0;
  for (int i = 0; i < 4; ++i) {
    const C3DVector ray = source.Unproject(screen[i][0], screen[i][1], 0.0001f);
    corners[i] = between.m_Translation + between.m_Matrix.Transform(ray);
    nearer[i] = (destination.GetClipCodes(corners[i]) & kClipNear) != 0;
    if (nearer[i]) {
      ++nearerCount;
    } else {
      bounds.Add(destination, corners[i]);
    }
  }
  if (nearerCount == 4) return {};
  // A corner behind the near plane is replaced by the near-plane crossings of its two edges
  // towards corners in front of it.
  const float nearZ = destination.m_Near;
  for (int i = 0; i < 4; ++i) {
    if (!nearer[i]) continue;
    for (const int j : {(i + 1) % 4, (i + 3) % 4}) {
      if (nearer[j]) continue;
      const C3DVector& from = corners[j];
      const float k = (nearZ - from.z) / (corners[i].z - from.z);
      bounds.Add(destination, {from.x + (corners[i].x - from.x) * k,
                               from.y + (corners[i].y - from.y) * k, nearZ});
    }
  }
  return bounds.WithMargin();
}

CCameraRect ProjectCameraRect(const C3DCamera& a, const C3DCamera& b) {
  // The all-zero rectangle means every corner lay behind the camera: it is no pixel (0, 0), and
  // a seen rectangle always has its margins, so the two cannot be confused.
  const CPixelRect seenByB = ProjectRectBetweenCameras(b, a, a.m_Clip);
  if (seenByB == CPixelRect() || !Overlaps(seenByB, b.m_Clip)) return {};
  const CPixelRect seenByA = ProjectRectBetweenCameras(a, b, seenByB.Intersect(b.m_Clip));
  if (seenByA == CPixelRect() || !Overlaps(seenByA, a.m_Clip)) return {};
  return {seenByA.Intersect(a.m_Clip), 1};
}
