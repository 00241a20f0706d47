#pragma once
// Placeholder for the cursor visibility state until the world subsystem brings it.

class CInteractionState {
 public:
  bool m_Changed = false;
  bool m_Shown = true;
  bool m_Hidden = false;
};
