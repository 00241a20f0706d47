#pragma once
// The loader structure of a "CZoneItem" payload: name, 12 floats (P0 to P3), destination decor,
// scene and view, the transition flag byte and, only when it is set, the movie and the approach
// view. Its own header, so that a change of a field rebuilds only the loader and the code that
// reads a record.
#include <array>
#include <cstdint>
#include <string>

#include "render3d/vector.h"
#include "world/zone_item.h"

struct CZoneItem::LoadedRecord {
  std::string m_Name;
  std::array<C3DVector, 4> m_Quad;
  std::string m_Decor;
  std::string m_Scene;
  std::string m_View;
  std::uint8_t m_Transition = 0;
  std::string m_Video;
  std::string m_ApproachView;
};
