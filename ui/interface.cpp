#include "ui/interface.h"

#include "core/core.h"

bool CInterface::Create(const char* scriptFile) {
  if (const CCore* core = CCore::GetInstance()) {
    m_AreaWidth = core->m_ScreenWidth;
    m_AreaHeight = core->m_ScreenHeight;
  }
  return true;
}
