#pragma once
// The frame's mouse buttons, hover and cursor state: one record a frame, which every layer reads
// through its getters. No caller writes it directly: the layers below the engine write it only
// through the engine interface's named calls (an item takes a press, the current scene's items
// claim the hover, the scene resets the focus, a page overrides the cursor, the interface's
// dialogue clears the third mark of the interaction switch), and the engine's frame step sets the
// buttons and its ShowCursor the interaction switch, through the protected members: the engine
// object holds its input as a private member of a class that opens them to it alone.
#include <cstdint>
#include <string>
#include <utility>

#include "core/interaction_state.h"

class CFrameInput {
 public:
  // A state changes only when the button did, and the previous one then keeps the old state.
  bool LeftButton() const { return m_LeftButton; }
  bool RightButton() const { return m_RightButton; }
  bool PreviousLeftButton() const { return m_PreviousLeftButton; }
  bool PreviousRightButton() const { return m_PreviousRightButton; }

  // The hover claim of the frame and the previous frame's hover: "ZCN" or "SPW" and the name of
  // the item under the mouse. The current scene empties the claim before its items update and
  // makes it the previous hover afterwards. Copies: a handler may change them meanwhile.
  std::string GetHoverClaim() const { return m_HoverClaim; }
  std::string GetPreviousHover() const { return m_PreviousHover; }
  bool HasHoverClaim() const { return !m_HoverClaim.empty(); }
  // The scene tells the hovered item its leave at its next update.
  bool FocusResetRequested() const { return m_ResetFocus; }

  // An active item under the mouse chose the cursor this frame.
  bool CursorOverActiveItem() const { return m_CursorOverActiveItem; }
  // While set, the cursor of the override slot is shown instead of the current one.
  bool CursorOverride() const { return m_CursorOverride; }
  std::int32_t CursorOverrideSlot() const { return m_CursorOverrideSlot; }

  // Whether the mouse acts on the picture.
  const CInteractionState& CursorVisibility() const { return m_CursorVisibility; }

 protected:
  // The engine's writes: the frame step's buttons and ShowCursor's switch.
  void SetLeftButton(bool down) { m_LeftButton = down; }
  void SetRightButton(bool down) { m_RightButton = down; }
  void SetPreviousLeftButton(bool down) { m_PreviousLeftButton = down; }
  void SetPreviousRightButton(bool down) { m_PreviousRightButton = down; }
  CInteractionState m_CursorVisibility;

 private:
  // The writes the engine interface's named calls make, for the layers below the engine.
  friend class CEngineInterface;
  void ConsumeLeftPress() { m_LeftButton = false; }
  void SetHoverClaim(std::string claim) { m_HoverClaim = std::move(claim); }
  void SetPreviousHover(std::string hover) { m_PreviousHover = std::move(hover); }
  void CarryHoverClaim() { m_PreviousHover = m_HoverClaim; }
  void SetFocusReset(bool requested) { m_ResetFocus = requested; }
  void SetCursorOverActiveItem(bool over) { m_CursorOverActiveItem = over; }
  void SetCursorOverride(bool on) { m_CursorOverride = on; }
  void SetCursorOverrideSlot(std::int32_t slot) { m_CursorOverrideSlot = slot; }
  void ClearCursorHiddenOutsideDialogue() { m_CursorVisibility.SetThird(false); }

  bool m_LeftButton = false;
  bool m_RightButton = false;
  bool m_PreviousLeftButton = false;
  bool m_PreviousRightButton = false;
  std::string m_HoverClaim;
  std::string m_PreviousHover;
  bool m_ResetFocus = false;
  bool m_CursorOverActiveItem = false;
  bool m_CursorOverride = false;
  std::int32_t m_CursorOverrideSlot = 14;
};
