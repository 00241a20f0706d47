#pragma once
// The loaded record of a "CSpwItem" payload, owned by the scene's item record. Its own header, so
// that a change of a field rebuilds only the loader and the code that reads a record.
#include <cstdint>
#include <string>

#include "world/spw_item.h"

struct SpwItemLoadData {
  SpwItemLoadData() = default;
  ~SpwItemLoadData();
  SpwItemLoadData(const SpwItemLoadData&) = delete;
  SpwItemLoadData& operator=(const SpwItemLoadData&) = delete;

  std::string m_Name;
  std::string m_File;
  SpwAnimMap m_Animations;
  std::string m_InitialAnimation;
  bool m_Interactive = false;
  std::int32_t m_Behaviour = 0;
  SpwTransitionList m_Transitions;
};
