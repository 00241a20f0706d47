#pragma once
// The frame hierarchy: every placed thing of the 3D side owns a C3DFrame, a node of one
// process-wide tree under RootFrame. A frame keeps its placement relative to its parent and
// caches its world placement, recomputed on the first read after a change; every setter and
// getter speaks in the space of a reference frame, so callers never combine transforms.
// The tree only links frames: each frame belongs to its owner, and a destroyed frame hands its
// children to its own parent.
#include <cmath>
#include <cstdint>

#include "render3d/matrix.h"
#include "render3d/quaternion.h"
#include "render3d/vector.h"

// A scale that would flatten a frame or poison it with NaN stays neutral instead.
inline float OneIfZeroOrNaN(float scale) {
  return scale == 0.0f || std::isnan(scale) ? 1.0f : scale;
}

class C3DFrame {
 public:
  // Identity placement, first child of RootFrame.
  C3DFrame();
  C3DFrame(C3DFrame& parent, const C3DVector& position, const CQuaternion& orientation,
           const float& scale);
  // The other frame's parent and local placement; the children are not copied.
  C3DFrame(const C3DFrame& other);
  C3DFrame& operator=(const C3DFrame& other);
  ~C3DFrame();

  // Takes other's parent (RootFrame's copy is an identity child of RootFrame) and local
  // placement; keeps its own children. Refused, with a log line, when other's parent lies in
  // this frame's subtree.
  void Assign(const C3DFrame& other);

  // Placement in the space of a reference frame. The setters, Rotate and SetParent do nothing
  // on RootFrame.
  void SetPosition(const C3DFrame& ref, const C3DVector& position);
  C3DVector GetPosition(const C3DFrame& ref) const;
  void SetOrientation(const C3DFrame& ref, const CQuaternion& orientation);
  CQuaternion GetOrientation(const C3DFrame& ref) const;
  // Turns the frame by q given in ref's space (about its own axes when ref is the frame).
  void Rotate(const C3DFrame& ref, const CQuaternion& q);
  void SetScale(const C3DFrame& ref, const float& scale);
  // Re-links the frame under newParent, keeping its world placement when keepWorld is non-zero.
  // A new parent inside the frame's own subtree would make a cycle: refused with a log line.
  void SetParent(C3DFrame& newParent, std::uint8_t keepWorld);

  // Brings the world cache (and the ancestors' caches) up to date.
  void UpdateWorld() const;
  // A point of this frame's space in world space, and back: scaled, then turned by the world
  // orientation's two quaternion products, whose rounding every world position takes.
  C3DVector ToWorld(const C3DVector& point) const {
    if (m_WorldValid == 0) UpdateWorld();
    return m_WorldPosition + RotateVector(m_WorldOrientation, point.Scale(m_WorldScale));
  }
  C3DVector FromWorld(const C3DVector& point) const;

  const CQuaternion& LocalOrientation() const { return m_Orientation; }
  const C3DVector& LocalPosition() const { return m_Position; }
  float LocalScale() const { return m_Scale; }
  const CQuaternion& WorldOrientation() const { return UpdateWorld(), m_WorldOrientation; }
  const C3DVector& WorldPosition() const { return UpdateWorld(), m_WorldPosition; }
  float WorldScale() const { return UpdateWorld(), m_WorldScale; }
  bool IsWorldValid() const { return m_WorldValid != 0; }

  C3DFrame* Parent() const { return m_Parent; }
  C3DFrame* FirstChild() const { return m_FirstChild; }
  C3DFrame* NextSibling() const { return m_Next; }

 private:
  friend struct RootFrameInit;
  struct RootTag {};
  explicit C3DFrame(RootTag);

  void AddChild(C3DFrame& parent);
  void Unlink();
  void MoveChildrenTo(C3DFrame& frame);
  void KeepWorldUnder(const C3DFrame& newParent);
  void Invalidate();
  void InvalidateSubtree();
  bool HasInSubtree(const C3DFrame* frame) const;

  CQuaternion m_Orientation;
  C3DVector m_Position;
  float m_Scale = 1.0f;
  mutable CQuaternion m_WorldOrientation;
  mutable C3DVector m_WorldPosition;
  mutable float m_WorldScale = 1.0f;
  C3DFrame* m_Parent = nullptr;  // null only for RootFrame (and a copy being built)
  mutable std::uint8_t m_WorldValid = 0;
  C3DFrame* m_Previous = nullptr;
  C3DFrame* m_Next = nullptr;
  C3DFrame* m_FirstChild = nullptr;
};

// The process-wide root of all frames: identity placement, always valid, never moved.
extern C3DFrame* RootFrame;

// One in every unit that includes this header, before any static frame of the unit: the first
// constructed creates the root, the last destroyed deletes it.
struct RootFrameInit {
  RootFrameInit();
  ~RootFrameInit();
  RootFrameInit(const RootFrameInit&) = delete;
  RootFrameInit& operator=(const RootFrameInit&) = delete;
};
static RootFrameInit s_RootFrameInit;

// The relation between two frames for the transform stages: p of one frame's space is
// m_Translation + m_Matrix p in the other's.
struct C3DTransform {
  // Maps points of to's space into from's space: parts 2 the rotation only, 7 the whole
  // placement, any other value the identity.
  void SetBetweenFrames(const C3DFrame& from, const C3DFrame& to, std::int32_t parts);

  C3DVector m_Translation;
  C3DMatrix m_Matrix;
  float m_Scale = 1.0f;
};
