#pragma once
// The interaction switch: whether the mouse acts on the picture. One per engine, written by the
// engine's ShowCursor and the interface's dialogue (which clears the third mark), and read every
// frame by the panorama, the zones, the sprites, the cursor step and the interfaces. The enabled
// byte keeps the name the interface reads; the changed and hidden marks serve the frame's cursor
// step and the dialogue playback.
class CInteractionState {
 public:
  CInteractionState() = default;
  virtual ~CInteractionState() = default;

  // Stores the enabled byte and raises the changed mark.
  void Set(bool enabled) {
    m_Shown = enabled;
    m_Hidden = !enabled;
    m_Changed = true;
  }
  void ClearChanged() { m_Changed = false; }
  void SetThird(bool third) { m_Hidden = third; }

  bool m_Changed = false;
  bool m_Shown = true;  // enabled: 1 while the cursor is shown and the mouse acts
  bool m_Hidden = false;
};
