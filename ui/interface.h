#pragma once
// The interactive module over the current page or scene. It owns a widget tree rooted in the
// container "Root", turns the mouse into widget events for the scene's and its own script, drags
// items, arms a hint beside the cursor, keeps an inventory, plays dialogue lines and hosts the
// modal message box. The engine creates the root interface at start-up and every page may bring its
// own; the game's interfaces derive from it, so the virtual operations keep their fixed order.
//
// Script handlers run inside Update and may change the tree under it (close the box, end a drag,
// reload or end the interface): every widget, the drag and the interface are retired, never
// deleted, so after each handler the interface asks whether it was retired, and a widget is told
// of an event only while it is not retired and still in the tree.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/retire.h"
#include "ui/module.h"

class CContainerWidget;
class CItem;
class CSoundManagerEx;
class CWidget;

// The answer callback of the message box: (box id, button 1 to 3, user value).
using MsgBoxCallback = void (*)(std::int32_t id, std::int32_t button, std::uint32_t value);

class CInterface : public CModule {
 public:
  static constexpr std::int32_t kInventoryCapacity = 8;
  static constexpr std::int32_t kHintDelay = 1000;  // milliseconds over a widget
  // The kinds of OnWidgetEvent.
  enum WidgetEvent : std::int32_t { kDrop, kEnter, kLeave, kClic, kRelease };

  // The design size in pixels; stored for the sprites the scripts create.
  explicit CInterface(std::int32_t designWidth = 800, std::int32_t designHeight = 600);
  ~CInterface() override;

  using CModule::Create;
  void Destroy() override;
  void Update(std::int32_t milliseconds) override;
  void Draw() override;
  void ReleaseDisplay() override;
  void RestoreDisplay() override;

  virtual bool PreCreate(const char* scriptFile) { return true; }
  // The sound manager, the script, the root and the hint widget.
  virtual bool Create(const char* scriptFile);
  // Runs the script's "Initialize".
  virtual bool Initialize(const char* scriptFile);
  // Told at the end of each frame whether it ran to its end.
  virtual void PresentFrame(bool completed) {}
  virtual void Hook() {}
  // Destroy, then Create with the stored script file. Refused (false) while the interface is
  // made or remade, which its own script may ask for as it loads or ends.
  virtual bool ReloadInterface();
  // The name, panel and colour belong to the game's subtitles.
  virtual bool PlayDialog(const char* name, std::int32_t panel, std::int32_t line,
                          std::uint32_t colour, CSoundManagerEx* sounds);
  virtual bool PlayMultipleChoiceDialog(const char* text, const std::array<std::int32_t, 5>& values,
                                        std::uint32_t colour1, std::uint32_t colour2);
  virtual void StopDialog();
  virtual bool IsDialogPlaying() { return m_DialogPlaying; }
  virtual bool AddInventoryItemByName(const char* name);
  // False for a null item, a name already held (without regard to case) or a full inventory.
  virtual bool AddInventoryItem(CItem* item);
  // Whether an emptied inventory would take all of these, by the rules of AddInventoryItem.
  virtual bool CanHoldInventory(const std::vector<CItem*>& items);
  virtual bool RemoveInventoryItem(const char* name);
  virtual void ClearInventory();
  virtual CItem* FindInventoryItem(const char* name);
  // One cursor shared by every interface; restart puts it on this list's first item. Null past
  // the last item and for a cursor on another interface's list.
  virtual const char* GetNextInventoryItemName(bool restart);
  virtual bool IsInventoryItem(const CItem* item);
  // Null ends the drag; an item while another is dragged changes nothing.
  virtual void SetDraggedItem(CItem* item);
  virtual CItem* GetDraggedItem();
  virtual void ShowMsgBox(std::int32_t id, std::int32_t type, const char* text, float value1,
                          float value2, MsgBoxCallback callback, std::uint32_t userValue,
                          std::int32_t scriptHandle);
  virtual void ShowMsgBoxId(std::int32_t id, std::int32_t type, std::int32_t textId, float value1,
                            float value2, MsgBoxCallback callback, std::uint32_t userValue,
                            std::int32_t scriptHandle);
  virtual void CloseMsgBox();
  virtual void UndoDrag();
  virtual bool ShowBaseDoc(std::int32_t kind, std::int32_t handle);
  virtual bool UpdateBaseDoc(std::int32_t milliseconds) { return true; }
  virtual bool DrawBaseDoc() { return true; }
  virtual bool CloseBaseDoc();
  // The command hook of the script function SendCommandInterface; null is no answer.
  virtual const char* OnCommand(const char* command, const char* value) { return nullptr; }
  virtual void ShowDraggedItem(bool show);
  virtual void OnWidgetEvent(CWidget* widget, std::int32_t kind, std::uintptr_t value);
  // Builds the hint of the hovered widget beside the cursor; the engine calls it every frame.
  virtual void ShowHint();
  // The next update reports the widget under the mouse again.
  virtual void ForgetHoveredWidget();

  // The decor's sound manager, kept for the game's interface.
  void SetDecorSoundManager(CSoundManagerEx* manager);
  void ResetDecorSoundManager(CSoundManagerEx* manager);
  // An item about to be deleted leaves the inventory and the drag (detached, not deleted); a
  // derived interface also lets go of every widget that shows it.
  virtual void ForgetItem(const CItem* item);
  // The box leaves the root when it is deleted while shown here.
  void MsgBoxDeleted();

  // The screen size of the creation.
  std::int32_t AreaWidth() const { return m_ScreenWidth; }
  std::int32_t AreaHeight() const { return m_ScreenHeight; }
  std::int32_t ReferenceWidth() const { return m_DesignWidth; }
  std::int32_t ReferenceHeight() const { return m_DesignHeight; }
  bool IsMsgBoxShown() const { return m_MsgBoxShown; }
  bool SubtitlesOn() const { return m_Subtitles; }
  // Whether the engine's movies show their subtitles.
  void SetSubtitles(bool on) { m_Subtitles = on; }
  CContainerWidget* GetRoot() const { return m_Root; }
  // Null once the widget is gone.
  CWidget* GetHoveredWidget() const { return m_Hovered.Get(); }
  CWidget* GetModalWidget() const { return m_Modal; }
  CWidget* GetDragWidget() const { return m_DragWidget; }
  CWidget* GetDragSource() const { return m_DragSource.Get(); }
  CWidget* GetHintWidget() const { return m_HintWidget; }
  bool IsHintArmed() const { return m_HintArmed; }
  const std::vector<CItem*>& Inventory() const { return m_Inventory; }
  // Counts the reloads, so that a caller sees one that a handler made.
  const CChangeCount& Remakes() const { return m_Remakes; }
  bool IsBaseDocOpen() const { return m_BaseDocOpen; }
  std::int32_t BaseDocKind() const { return m_BaseDocKind; }
  std::int32_t BaseDocHandle() const { return m_BaseDocHandle; }

 protected:
  // Sends the event to the first recipient, then to the second when it is another handle and
  // `secondWhile` still holds; false when a handler ended this interface, which the caller must
  // then leave at once.
  template <typename Condition>
  bool Deliver(std::string widget, const char* event, std::string item, const char* text,
               Condition secondWhile);
  bool Deliver(std::string widget, const char* event, std::string item, const char* text);
  // After a handler, on an interface that goes on: the widget, taken in this frame, is not
  // retired and still in the tree.
  bool InTree(const CWidget* widget) const;
  // In the root's tree or the modal one, and drawn there: it and each container on the way
  // visible.
  bool Shown(const CWidget* widget) const;
  std::int32_t FirstRecipient() const;
  void SetHovered(CWidget* widget);
  bool ShowBox();
  void DeleteDragWidget();
  // Steps 4 to 8 of the event loop; false when a handler changed the tree.
  bool MouseEvents(std::int32_t milliseconds);

  CContainerWidget* m_Root = nullptr;
  CWeak<CWidget> m_Hovered;
  CWeak<CSoundManagerEx> m_DecorSoundManager;
  std::vector<CItem*> m_Inventory;  // not owned
  std::int32_t m_Capacity = kInventoryCapacity;
  std::int32_t m_HintDelay = kHintDelay;
  std::int32_t m_HoverStart = 0;  // 0: not started
  bool m_HintArmed = false;
  CWidget* m_HintWidget = nullptr;
  std::uint32_t m_HintTextColour = 0xFFFFFFFF;
  std::uint32_t m_HintBackColour = 0x80000000;
  bool m_MsgBoxShown = false;
  CWidget* m_Modal = nullptr;
  bool m_BaseDocOpen = false;
  std::int32_t m_BaseDocKind = 0;
  std::int32_t m_BaseDocHandle = -1;
  bool m_DialogPlaying = false;
  std::string m_DialogSound;
  CWidget* m_DragWidget = nullptr;
  CWeak<CWidget> m_DragSource;
  std::string m_CreateScript;
  std::int32_t m_DesignWidth;
  std::int32_t m_DesignHeight;
  bool m_Subtitles = false;

 private:
  // Create's steps, under the refusal of a reload.
  bool Make(const char* scriptFile);

  bool m_Making = false;  // a Create or a reload is under way
  CChangeCount m_Remakes;
};
