// Projection, unprojection and clip codes of the camera kinds, and the cube camera's faces.
#include "render3d/camera.h"

#include <cmath>
#include <numbers>

#include "framework/truncate.h"
#include "render3d/frame_records.h"

namespace {

// Kind bits above the low four never affect projection; e.g. 0x11 is treated as kPerspective.
std::int32_t KindOf(std::int32_t kind) { return kind & 0xF; }

}  // namespace

// With the perspective kind this gives a focal length of about 409.6 on both axes, since 640 / (2
// tan 0.663) ≈ 409.6 and 640/480 over 4/3 is 1.
C3DCamera::C3DCamera() { SetFov(std::numbers::pi_v<float> * 0.42222223f, 640, 480, 4, 3); }

void C3DCamera::SetNear(float distance) {
  // NaN needs its own test because NaN < 1 is false.
  m_Near = distance < 1.0f || std::isnan(distance) ? 1.0f : distance;
  UpdateFrustum();
}

void C3DCamera::SetFar(float distance) {
  m_Far = distance;
  // m_FarSetting keeps the value given here, because UpdateFrustum overwrites m_Far for
  // kEyePointFar.
  m_FarSetting = distance;
  UpdateFrustum();
}

void C3DCamera::SetCenter(float x, float y) {
  m_CenterX = x;
  m_CenterY = y;
  UpdateFrustum();
}

void C3DCamera::SetFov(float fov, std::int32_t width, std::int32_t height, std::int32_t aspectX,
                       std::int32_t aspectY) {
  m_Fov = fov;
  // With -1 the height and both aspect arguments are ignored as well.
  if (width != -1) {
    m_ScreenWidth = width;
    m_ScreenHeight = height;
    m_AspectX = aspectX;
    m_AspectY = aspectY;
  }
  UpdateFocal();
}

void C3DCamera::SetScreenRect(const CPixelRect& rect) {
  m_Clip = rect;
  UpdateFocal();
}

// Perspective focal is in pixels: half the width over tan(fov/2). Parallel focal has no width
// factor. The eye-point kinds keep their focal lengths and only refresh the frustum.
void C3DCamera::UpdateFocal() {
  const auto width = static_cast<float>(m_ScreenWidth);
  const auto height = static_cast<float>(m_ScreenHeight);
  switch (KindOf(m_Kind)) {
    case kPerspective:
      m_FocalX = width / (2.0f * std::tan(m_Fov / 2.0f));
      break;
    case kParallel:
      m_FocalX = 1.0f / (2.0f * std::tan(m_Fov / 2.0f));
      break;
    default:
      UpdateFrustum();
      return;
  }
  // Pixels are square when the screen ratio equals the aspect ratio, giving FocalY equal to
  // FocalX.
  m_FocalY =
      m_FocalX * (width / height) / (static_cast<float>(m_AspectX) / static_cast<float>(m_AspectY));
  UpdateFrustum();
}

void C3DCamera::UpdateFrustum() {
  // Unproject's perspective path uses these inverses.
  m_InverseFocalX = 1.0f / m_FocalX;
  m_InverseFocalY = 1.0f / m_FocalY;
  const auto top = static_cast<float>(m_Clip.m_Top);
  const auto bottom = static_cast<float>(m_Clip.m_Bottom);
  const auto right = static_cast<float>(m_Clip.m_Right);
  const auto left = static_cast<float>(m_Clip.m_Left);
  const std::int32_t kind = KindOf(m_Kind);
  if (kind == kPerspective) {
    // E.g. left 0, centre x 320 and focal 409.6 give (0 - 320 - 1) / 409.6 ≈ -0.784.
    m_SlopeLeft = (left - m_CenterX - 1.0f) / m_FocalX;
    m_SlopeRight = (right - m_CenterX + 1.0f) / m_FocalX;
    m_SlopeTop = (top - m_CenterY - 1.0f) / m_FocalY;
    m_SlopeBottom = (bottom - m_CenterY + 1.0f) / m_FocalY;
    // For the left plane, normal . p = -x + slope * z, which is at most 0 exactly when x is at
    // least slope * z.
    m_PlaneLeft = Normalised({-1.0f, 0.0f, m_SlopeLeft});
    m_PlaneRight = Normalised({1.0f, 0.0f, -m_SlopeRight});
    m_PlaneTop = Normalised({0.0f, -1.0f, m_SlopeTop});
    m_PlaneBottom = Normalised({0.0f, 1.0f, -m_SlopeBottom});
  } else if (kind == kEyePointFar || kind == kEyePoint) {
    // From the rectangle's top-left and bottom-right corners on z = 0 to the eye.
    const C3DVector a(m_Eye.x - (left - m_CenterX) / m_FocalX,
                      m_Eye.y - (top - m_CenterY) / m_FocalY, m_Eye.z);
    const C3DVector b(m_Eye.x - (right - m_CenterX) / m_FocalX,
                      m_Eye.y - (bottom - m_CenterY) / m_FocalY, m_Eye.z);
    // Each side plane passes through the origin and the matching corner point.
    m_PlaneLeft = Normalised({-a.z, 0.0f, a.x});
    m_PlaneRight = Normalised({b.z, 0.0f, -b.x});
    m_PlaneTop = Normalised({0.0f, -a.z, a.y});
    m_PlaneBottom = Normalised({0.0f, b.z, -b.y});
    // Far is counted from the eye, so eye z 500 and a setting of 100 give a far of 400.
    if (kind == kEyePointFar) m_Far = m_Eye.z - m_FarSetting;
  }
  // Depth a - b/z is 0 at z = near and (far - near)/(far - near) = 1 at z = far.
  m_DepthA = m_Far / (m_Far - m_Near);
  m_DepthB = m_Near * m_DepthA;
}

std::uint8_t C3DCamera::GetClipCodes(const C3DVector& p) const {
  std::uint8_t codes = 0;
  if (p.z < m_Near) {
    codes |= kClipNear;
  } else if (p.z > m_Far) {
    codes |= kClipFar;
  }
  const std::int32_t kind = KindOf(m_Kind);
  if (kind == kPerspective) {
    // Compares against the widened slopes, so a point up to one pixel past the clip rectangle
    // still counts as inside.
    if (p.x < p.z * m_SlopeLeft) {
      codes |= kClipLeft;
    } else if (p.x > p.z * m_SlopeRight) {
      codes |= kClipRight;
    }
    if (p.y < p.z * m_SlopeTop) {
      codes |= kClipTop;
    } else if (p.y > p.z * m_SlopeBottom) {
      codes |= kClipBottom;
    }
  } else if (kind == kParallel || kind == kEyePointFar || kind == kEyePoint) {
    // These kinds test the projected pixel against the clip rectangle, edges included.
    const C3DVector s = Project(p);
    if (s.x < static_cast<float>(m_Clip.m_Left)) {
      codes |= kClipLeft;
    } else if (s.x > static_cast<float>(m_Clip.m_Right)) {
      codes |= kClipRight;
    }
    if (s.y < static_cast<float>(m_Clip.m_Top)) {
      codes |= kClipTop;
    } else if (s.y > static_cast<float>(m_Clip.m_Bottom)) {
      codes |= kClipBottom;
    }
  } else {
    // An unknown kind reports no clipping at all, near and far included.
    return 0;
  }
  return codes;
}

C3DVector C3DCamera::Project(const C3DVector& p) const {
  // The third component is 1/z for every kind, so z = 0 is not usable.
  const float r = 1.0f / p.z;
  switch (KindOf(m_Kind)) {
    case kPerspective:
      return {p.x * m_FocalX * r + m_CenterX, p.y * m_FocalY * r + m_CenterY, r};
    case kParallel:
      return {p.x * m_FocalX + m_CenterX, p.y * m_FocalY + m_CenterY, r};
    case kEyePointFar:
    case kEyePoint: {
      // t is where the segment from p to the eye crosses z = 0, since p.z + t(eye.z - p.z) = 0
      // there; x and y are mixed by that same t.
      const float t = p.z / (p.z - m_Eye.z);
      return {m_CenterX + m_FocalX * (t * m_Eye.x + (1.0f - t) * p.x),
              m_CenterY + m_FocalY * ((1.0f - t) * p.y + t * m_Eye.y), r};
    }
    default:
      return {};
  }
}

C3DVector C3DCamera::Unproject(float x, float y, float reciprocalDepth) const {
  const float w = 1.0f / reciprocalDepth;
  switch (KindOf(m_Kind)) {
    case kPerspective:
      return {(x - m_CenterX) * m_InverseFocalX * w, (y - m_CenterY) * m_InverseFocalY * w, w};
    case kParallel:
      // Parallel x and y ignore depth; the eye-point kinds fall to the zero vector.
      return {(x - m_CenterX) / m_FocalX, (y - m_CenterY) / m_FocalY, w};
    default:
      return {};
  }
}

void C3DCamera::SetFromDesc(const FrameDbCamera& record, C3DCamera& camera) {
  // -1 keeps the screen size and aspect; near then goes through SetNear's clamp of 1.
  camera.SetFov(record.FieldOfView, -1, -1, 4, 3);
  camera.SetNear(record.Near);
  camera.SetFar(record.Far);
  camera.m_Frame.SetOrientation(*RootFrame, record.Orientation);
  camera.m_Frame.SetPosition(*RootFrame, record.Position);
  camera.m_Name = record.Name;
}

namespace {

struct FaceView {
  C3DVector direction;
  C3DVector up;
};

// Each face's view direction and the up vector of its screen.
constexpr FaceView kFaceViews[6] = {
    {{0, 0, 1}, {0, -1, 0}}, {{0, 0, -1}, {0, -1, 0}}, {{0, -1, 0}, {0, 0, -1}},
    {{0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, -1, 0}}, {{1, 0, 0}, {0, -1, 0}},
};

}  // namespace

CCubeCamera::CCubeCamera(std::uint32_t faceSize) {
  for (std::size_t i = 0; i < m_Faces.size(); ++i) {
    m_Faces[i] = CQuaternion(kFaceViews[i].direction, kFaceViews[i].up);
  }
  const auto n = static_cast<std::int32_t>(faceSize);
  // The centre uses integer halving, so a face size of 256 gives a centre of 128 and a clip
  // rectangle of 0..255.
  m_Camera.SetCenter(static_cast<float>(faceSize / 2), static_cast<float>(faceSize / 2));
  m_Camera.SetScreenRect(CPixelRect(0, 0, n - 1, n - 1));
  // Slightly over 90 degrees, so that neighbouring faces overlap by a pixel.
  m_Camera.SetFov(std::numbers::pi_v<float> * 0.50124586f, n, n, n, n);
  m_Camera.SetNear(1.0f);
  // -1 makes the first SelectFace always set the orientation.
  m_CurFace = -1;
}

C3DCamera& CCubeCamera::SelectFace(std::int32_t face) {
  if (face != m_CurFace) {
    m_Camera.m_Frame.SetOrientation(*RootFrame, m_Faces[face]);
    m_CurFace = face;
  }
  return m_Camera;
}

CCubeFacePoint CCubeCamera::ScreenPointToFace(const C3DCamera& source, const CPixelPoint& point) {
  const C3DVector ray =
      source.Unproject(static_cast<float>(point.m_X), static_cast<float>(point.m_Y), 0.0001f);
  const C3DVector world = source.m_Frame.ToWorld(ray);
  for (std::int32_t face = 0; face < 6; ++face) {
    const C3DCamera& camera = SelectFace(face);
    const C3DVector q = camera.m_Frame.FromWorld(world);
    // Written as a negation so that NaN depths are skipped too, as are points behind or at the
    // near plane.
    if (!(q.z > camera.m_Near)) continue;
    const C3DVector s = camera.Project(q);
    // Truncation, not rounding: 12.9 gives pixel 12.
    const std::int32_t x = TruncateToInt32(s.x);
    const std::int32_t y = TruncateToInt32(s.y);
    // Faces are tried 0 to 5, so a pixel in the overlap between faces goes to the lower index.
    if (camera.m_Clip.Contains(x, y)) return {x, y, face};
  }
  // When no face holds the point, the source point is returned unchanged.
  return {point.m_X, point.m_Y, -1};
}
