#pragma once
// The interaction switch: whether the mouse acts on the picture. One per engine, written by the
// engine's ShowCursor and the interface's dialogue (which clears the third mark), and read every
// frame by the panorama, the zones, the sprites, the cursor step and the interfaces. The enabled
// byte keeps the name the interface reads; the changed mark serves the frame's cursor step, and
// the third mark says the cursor was hidden by someone other than the dialogue playback.
class CInteractionState {
 public:
  CInteractionState() = default;
  virtual ~CInteractionState() = default;

  // Stores the enabled byte and raises the changed mark.
  void Set(bool enabled) {
    m_Shown = enabled;
    m_HiddenOutsideDialogue = !enabled;
    m_Changed = true;
  }
  void ClearChanged() { m_Changed = false; }
  // The third mark: ShowCursor sets it to "hidden"; the dialogue clears it after the hide that
  // starts a line and the show that ends one, as the hiding is its own.
  void SetThird(bool hiddenOutsideDialogue) { m_HiddenOutsideDialogue = hiddenOutsideDialogue; }

  bool m_Changed = false;
  bool m_Shown = true;  // enabled: 1 while the cursor is shown and the mouse acts
  bool m_HiddenOutsideDialogue = false;
};
