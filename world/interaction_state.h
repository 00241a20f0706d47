#pragma once
// Placeholder for the cursor visibility state until the world subsystem brings it.

class CInteractionState {
 public:
  // Stores the shown value and raises the changed mark.
  void Set(bool shown) {
    m_Shown = shown;
    m_Hidden = !shown;
    m_Changed = true;
  }
  void ClearChanged() { m_Changed = false; }
  void SetThird(bool third) { m_Hidden = third; }

  bool m_Changed = false;
  bool m_Shown = true;
  bool m_Hidden = false;
};
