#pragma once
// Placeholder for the interface until the pages-and-items subsystem brings it.
#include <cstdint>

class CItem;

class CInterface {
 public:
  // The reference size: 800 x 600 for the game's interface, 640 x 480 for the puzzles'.
  explicit CInterface(std::int32_t referenceWidth = 800, std::int32_t referenceHeight = 600)
      : m_ReferenceWidth(referenceWidth), m_ReferenceHeight(referenceHeight) {}
  virtual ~CInterface() = default;
  CInterface(const CInterface&) = delete;
  CInterface& operator=(const CInterface&) = delete;

  // The three creation steps, each with the interface script's name. Create takes the area
  // from the screen size.
  virtual bool PreCreate(const char* scriptFile) { return true; }
  virtual bool Create(const char* scriptFile);
  virtual bool PostCreate(const char* scriptFile) { return true; }

  virtual void Update(std::int32_t frameTime) {}
  virtual void Draw() {}
  // Shows the hint of the hovered widget.
  virtual void ShowHint() {}
  // Told at the end of each frame whether the frame ran to its end; empty here.
  virtual void EndFrame(bool completed) {}
  // Shows or hides the dragged item with the cursor.
  virtual void ShowDraggedItem(bool shown) {}
  // Its next update reports the hovered widget again.
  virtual void ForgetHoveredWidget() {}
  // Ends the dialogue line: the sprite and zone items take input again, the cursor shows.
  virtual void StopDialog() {}
  // The script that receives the interface's events; -1 without one.
  virtual std::int32_t GetScriptId() const { return -1; }
  virtual void ReleaseDisplay() {}
  virtual void RestoreDisplay() {}
  // Destroys the interface and creates it again from its stored script file.
  virtual bool Reload() { return true; }

  // The inventory, as the save store uses it. False for a null item, a name already held
  // (without regard to case) or a full inventory.
  virtual bool AddInventoryItem(CItem* item) { return false; }
  virtual void ClearInventory() {}
  // The first item's name with `restart`, else the next one's; null after the last.
  virtual const char* GetNextInventoryItemName(bool restart) { return nullptr; }

  std::int32_t AreaWidth() const { return m_AreaWidth; }
  std::int32_t AreaHeight() const { return m_AreaHeight; }
  std::int32_t ReferenceWidth() const { return m_ReferenceWidth; }
  std::int32_t ReferenceHeight() const { return m_ReferenceHeight; }
  // Set while the message box is shown; it keeps the menu screen from being updated.
  bool IsMsgBoxShown() const { return m_MsgBoxShown; }
  // The subtitles switch of the root interface.
  bool SubtitlesOn() const { return m_Subtitles; }

 protected:
  std::int32_t m_AreaWidth = 0;
  std::int32_t m_AreaHeight = 0;
  std::int32_t m_ReferenceWidth;
  std::int32_t m_ReferenceHeight;
  bool m_MsgBoxShown = false;
  bool m_Subtitles = false;
};
