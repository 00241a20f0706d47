#pragma once
// The loader structure of a "CViewItem" payload: name, orientation x, y, z, w, position x, y, z
// and field of view (radians), little-endian floats. Its own header, so that a change of a field
// rebuilds only the loader and the code that reads a record.
#include <string>

#include "render3d/quaternion.h"
#include "render3d/vector.h"
#include "world/view_item.h"

struct CViewItem::LoadedRecord {
  std::string m_Name;
  CQuaternion m_Orientation;
  C3DVector m_Position;
  float m_Fov = 0.0f;
};
