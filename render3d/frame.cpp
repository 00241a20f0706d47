// The frame tree: placement relative to any reference frame, the lazily cached world placement,
// re-linking and the root's counted lifetime.
#include "render3d/frame.h"

#include <cmath>

#include "framework/log.h"

// Stays null until the first RootFrameInit is constructed, and returns to null when the last one
// is destroyed.
C3DFrame* RootFrame = nullptr;

namespace {

// The number of live RootFrameInit objects; the root exists exactly while it is above zero.
int g_RootFrameUsers = 0;

}  // namespace

RootFrameInit::RootFrameInit() {
  // The post-increment means only the first initialiser builds the root; the root constructor
  // calls no AddChild, so the root has no parent.
  if (g_RootFrameUsers++ == 0) RootFrame = new C3DFrame(C3DFrame::RootTag{});
}

RootFrameInit::~RootFrameInit() {
  if (--g_RootFrameUsers == 0) {
    delete RootFrame;
    RootFrame = nullptr;
  }
}

// The root's world cache starts valid, so UpdateWorld never recomputes it and its identity local
// placement is its world placement.
C3DFrame::C3DFrame(RootTag) { m_WorldValid = 1; }

// Links under RootFrame, so a frame built this way needs the unit's RootFrameInit to have run
// first.
C3DFrame::C3DFrame() { AddChild(*RootFrame); }

C3DFrame::C3DFrame(C3DFrame& parent, const C3DVector& position, const CQuaternion& orientation,
                   const float& scale)
    : m_Orientation(orientation), m_Position(position), m_Scale(scale) {
  AddChild(parent);
}

// The members start at their defaults with a null parent, so Assign skips its Unlink.
C3DFrame::C3DFrame(const C3DFrame& other) { Assign(other); }

C3DFrame& C3DFrame::operator=(const C3DFrame& other) {
  Assign(other);
  return *this;
}

// Children are re-parented with keepWorld 1 before the frame unlinks itself, so they keep their
// world placement under the grandparent.
C3DFrame::~C3DFrame() {
  if (m_Parent == nullptr) return;
  MoveChildrenTo(*m_Parent);
  Unlink();
}

void C3DFrame::Assign(const C3DFrame& other) {
  if (this == RootFrame || this == &other) return;
  // The root has no parent, so a copy of the root is hung under the root itself.
  const bool underRoot = &other == RootFrame;
  C3DFrame* parent = underRoot ? RootFrame : other.m_Parent;
  // HasInSubtree walks up from the parent; if this frame is on that path, linking under it would
  // make a cycle.
  if (HasInSubtree(parent)) {
    WriteLog("C3DFrame::Assign: refused, the other frame's parent lies below this frame.\n");
    return;
  }
  // AddChild only pushes onto the new list, so the frame must leave its old sibling list first.
  if (m_Parent != nullptr) Unlink();
  AddChild(*parent);
  m_Orientation = underRoot ? CQuaternion() : other.m_Orientation;
  m_Position = underRoot ? C3DVector() : other.m_Position;
  m_Scale = underRoot ? 1.0f : other.m_Scale;
  Invalidate();
}

void C3DFrame::SetPosition(const C3DFrame& ref, const C3DVector& position) {
  if (this == RootFrame) return;
  if (&ref == m_Parent) {
    m_Position = position;
  } else if (&ref == RootFrame) {
    m_Position = m_Parent->FromWorld(position);
  } else {
    // The position goes from ref's space to world space, then into the parent's space.
    m_Position = m_Parent->FromWorld(ref.ToWorld(position));
  }
  Invalidate();
}

C3DVector C3DFrame::GetPosition(const C3DFrame& ref) const {
  if (this == RootFrame) return &ref == RootFrame ? m_Position : ref.FromWorld(m_Position);
  // A frame's own origin is zero in its own space.
  if (&ref == this) return {};
  if (&ref == m_Parent) return m_Position;
  if (&ref == RootFrame) return WorldPosition();
  // The parent's ToWorld of the local position is this frame's world position, which is then taken
  // into ref's space.
  return ref.FromWorld(m_Parent->ToWorld(m_Position));
}

void C3DFrame::SetOrientation(const C3DFrame& ref, const CQuaternion& orientation) {
  if (this == RootFrame) return;
  if (&ref == m_Parent) {
    m_Orientation = orientation;
  } else if (&ref == RootFrame) {
    m_Orientation = CQuaternion::ConjugateMultiply(m_Parent->WorldOrientation(), orientation);
  } else {
    m_Orientation = CQuaternion::ConjugateMultiply(
        m_Parent->WorldOrientation(), CQuaternion::Multiply(ref.WorldOrientation(), orientation));
  }
  Invalidate();
}

CQuaternion C3DFrame::GetOrientation(const C3DFrame& ref) const {
  if (this == RootFrame) {
    return &ref == RootFrame
               ? m_Orientation
               : CQuaternion::ConjugateMultiply(ref.WorldOrientation(), m_Orientation);
  }
  if (&ref == this) return {};
  if (&ref == m_Parent) return m_Orientation;
  if (&ref == RootFrame) return WorldOrientation();
  return CQuaternion::ConjugateMultiply(
      ref.WorldOrientation(), CQuaternion::Multiply(m_Parent->WorldOrientation(), m_Orientation));
}

void C3DFrame::Rotate(const C3DFrame& ref, const CQuaternion& q) {
  if (this == RootFrame) return;
  if (&ref == m_Parent) {
    // Multiplying on the left applies q in the parent's space; the next branch multiplies on the
    // right, which turns the frame about its own axes.
    m_Orientation = CQuaternion::Multiply(q, m_Orientation);
  } else if (&ref == this) {
    m_Orientation = CQuaternion::Multiply(m_Orientation, q);
  } else {
    // Into ref's space, turned there, and back under the parent.
    const CQuaternion& parent = m_Parent->WorldOrientation();
    const CQuaternion& reference = ref.WorldOrientation();
    const CQuaternion world = CQuaternion::Multiply(parent, m_Orientation);
    const CQuaternion turned =
        CQuaternion::Multiply(q, CQuaternion::ConjugateMultiply(reference, world));
    m_Orientation =
        CQuaternion::ConjugateMultiply(parent, CQuaternion::Multiply(reference, turned));
  }
  Invalidate();
}

void C3DFrame::SetScale(const C3DFrame& ref, const float& scale) {
  if (this == RootFrame) return;
  if (&ref == m_Parent) {
    m_Scale = scale;
  } else if (&ref == RootFrame) {
    // Local scale is the world scale over the parent's world scale: a requested world scale of 2
    // under a parent at 4 gives 0.5.
    m_Scale = OneIfZeroOrNaN(scale / m_Parent->WorldScale());
  } else {
    // With ref's world scale at 2, a scale of 3 means a world scale of 6; under a parent at 3 the
    // local scale becomes 2.
    const float world = OneIfZeroOrNaN(ref.WorldScale() * scale);
    m_Scale = OneIfZeroOrNaN(world / m_Parent->WorldScale());
  }
  Invalidate();
}

void C3DFrame::SetParent(C3DFrame& newParent, std::uint8_t keepWorld) {
  if (this == RootFrame || &newParent == this || &newParent == m_Parent) return;
  if (HasInSubtree(&newParent)) {
    WriteLog("C3DFrame::SetParent: refused, the new parent lies below the frame.\n");
    return;
  }
  // KeepWorldUnder reads the old parent, so it must run before Unlink and AddChild replace
  // m_Parent.
  if (keepWorld != 0) KeepWorldUnder(newParent);
  Unlink();
  AddChild(newParent);
  Invalidate();
}

void C3DFrame::UpdateWorld() const {
  if (m_WorldValid != 0) return;
  // A null parent means the root (already valid) or a copy still being built.
  if (m_Parent == RootFrame || m_Parent == nullptr) {
    // Straight under the root the local placement is the world one, a scale of 0 included.
    m_WorldOrientation = m_Orientation;
    m_WorldPosition = m_Position;
    m_WorldScale = m_Scale;
  } else {
    // The recursion ends at the first valid ancestor at the latest, and the root is always valid.
    m_Parent->UpdateWorld();
    m_WorldOrientation = CQuaternion::Multiply(m_Parent->m_WorldOrientation, m_Orientation);
    m_WorldPosition = m_Parent->ToWorld(m_Position);
    // A local scale of 0 under a parent at 2 gives a product of 0, which becomes 1, so frames
    // below the first level never get a zero world scale.
    m_WorldScale = OneIfZeroOrNaN(m_Scale * m_Parent->m_WorldScale);
  }
  m_WorldValid = 1;
}

C3DVector C3DFrame::FromWorld(const C3DVector& point) const {
  UpdateWorld();
  // Undoes ToWorld step by step: subtract the world position, turn back, then divide by the world
  // scale.
  return InverseRotateVector(m_WorldOrientation, point - m_WorldPosition).DivideBy(m_WorldScale);
}

void C3DFrame::AddChild(C3DFrame& parent) {
  m_Parent = &parent;
  m_Previous = nullptr;
  m_Next = parent.m_FirstChild;
  if (m_Next != nullptr) m_Next->m_Previous = this;
  parent.m_FirstChild = this;
}

void C3DFrame::Unlink() {
  if (m_Previous != nullptr) {
    m_Previous->m_Next = m_Next;
  } else if (m_Parent != nullptr && m_Parent->m_FirstChild == this) {
    m_Parent->m_FirstChild = m_Next;
  }
  if (m_Next != nullptr) m_Next->m_Previous = m_Previous;
  m_Previous = nullptr;
  m_Next = nullptr;
}

void C3DFrame::MoveChildrenTo(C3DFrame& frame) {
  for (C3DFrame* child = m_FirstChild; child != nullptr;) {
    // Saved first because SetParent moves the child to the head of another list, which rewrites
    // its m_Next.
    C3DFrame* const next = child->m_Next;  // the move relinks the child
    child->SetParent(frame, 1);
    child = next;
  }
}

void C3DFrame::KeepWorldUnder(const C3DFrame& newParent) {
  const C3DFrame& parent = *m_Parent;
  // Example: old parent at world scale 2 and local scale 3 give 6; under a new parent at 4 the
  // local scale becomes 1.5.
  const float world = OneIfZeroOrNaN(parent.WorldScale() * m_Scale);
  const float newParentScale = newParent.WorldScale();
  m_Scale = OneIfZeroOrNaN(world / newParentScale);
  m_Position = newParent.FromWorld(parent.ToWorld(m_Position));
  m_Orientation = CQuaternion::ConjugateMultiply(
      newParent.WorldOrientation(),
      CQuaternion::Multiply(parent.WorldOrientation(), m_Orientation));
}

void C3DFrame::Invalidate() {
  // UpdateWorld validates every ancestor before the frame itself, so an invalid frame can only
  // have invalid descendants.
  if (m_WorldValid == 0) return;  // its subtree is already invalid
  InvalidateSubtree();
}

void C3DFrame::InvalidateSubtree() {
  for (C3DFrame* child = m_FirstChild; child != nullptr; child = child->m_Next) {
    if (child->m_WorldValid != 0) child->InvalidateSubtree();
  }
  m_WorldValid = 0;
}

bool C3DFrame::HasInSubtree(const C3DFrame* frame) const {
  // Walks from frame up through its parents; true when this is frame itself or one of its
  // ancestors.
  for (; frame != nullptr; frame = frame->m_Parent) {
    if (frame == this) return true;
  }
  return false;
}

void C3DTransform::SetBetweenFrames(const C3DFrame& from, const C3DFrame& to, std::int32_t parts) {
  m_Translation = {};
  m_Matrix = {};
  m_Scale = 1.0f;
  // Read before the parts check, so both world caches are refreshed even when the result stays the
  // identity.
  const CQuaternion& fromOrientation = from.WorldOrientation();
  const CQuaternion& toOrientation = to.WorldOrientation();
  if (parts != 2 && parts != 7) return;
  m_Matrix = C3DMatrix(CQuaternion::ConjugateMultiply(fromOrientation, toOrientation));
  if (parts == 2) return;
  const float inverseFrom = 1.0f / from.WorldScale();
  m_Translation = InverseRotateVector(
      fromOrientation, (to.WorldPosition() - from.WorldPosition()).Scale(inverseFrom));
  // The matrix also carries to's scale relative to from's; for example, to at 2 and from at 4 give
  // k = 0.5.
  const float k = to.WorldScale() * inverseFrom;
  for (auto& row : m_Matrix.m) {
    for (float& element : row) element *= k;
  }
  // A zero world scale for to counts as 1 here, and a zero product falls back to 1.
  const float scale = (to.WorldScale() == 0.0f ? 1.0f : to.WorldScale()) * inverseFrom;
  m_Scale = scale == 0.0f ? 1.0f : scale;
}
