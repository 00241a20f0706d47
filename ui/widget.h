#pragma once
// Widgets: named rectangles of an interface that show at most one item, are hit by the mouse,
// carry a hint text and can be outlined. A container holds child widgets placed relative to its
// own rectangle; while it runs a child's drawing, hit test or update it turns the child's stored
// values into screen fractions and puts them back afterwards, so a widget's own operations always
// see screen fractions. The virtual operations keep their fixed order; interfaces and the game's
// pages derive from both classes.
#include <cstdint>
#include <deque>
#include <string>

#include "framework/retire.h"

class CItem;

// The item a widget shows. Who ends it is said once, where it is put in: an owned item ends with
// the widget or when another is put in its place; a shown one belongs to someone else (the
// registry, a script, the interface) and the widget only lets go of it. Either reads null once
// the item is retired. Moving hands the item on with its ownership (a drag and its way back).
class CWidgetItem {
 public:
  CWidgetItem() = default;
  CWidgetItem(CWidgetItem&& other) noexcept;
  CWidgetItem& operator=(CWidgetItem&& other) noexcept;
  ~CWidgetItem();

  void Own(CItem* item);
  void Show(CItem* item);
  // Lets go of the item, ending it when owned.
  void Reset();

  CItem* Get() const { return m_Item.Get(); }
  operator CItem*() const { return Get(); }  // NOLINT: read like the plain pointer it stands for
  CItem* operator->() const { return Get(); }
  bool IsOwned() const { return m_Owned; }

 private:
  CWeak<CItem> m_Item;
  bool m_Owned = false;
};

class CWidget : public CRetirable {
 public:
  // Where the parent places a widget; index = anchor (0 to 16).
  static constexpr std::int32_t kAnchorCount = 17;
  // The default item alignment: centred (sprite-like items by their centre).
  static constexpr std::int32_t kDefaultItemAlign = 16;

  CWidget(const char* name, float x, float y, float width, float height, std::int32_t anchor,
          std::int32_t textId, bool resizable, bool frame);
  // Ends an owned item.
  ~CWidget() override;

  virtual void Draw();
  virtual void ReleaseDisplay();
  virtual void RestoreDisplay();
  virtual void SetPosition(float x, float y);
  virtual void Move(float dx, float dy);
  // False when not resizable.
  virtual bool Scale(float sx, float sy);
  virtual bool SetSize(float width, float height);
  // The interface's widget events (kind 0 Drop, 1 Enter, 2 Leave, 3 Clic, 4 Release).
  virtual void OnNotify(std::int32_t kind, std::uintptr_t value);
  // Half-open rectangle; only enabled widgets are hit, visible or not.
  virtual CWidget* HitTest(float x, float y);
  virtual void SetVisible(bool visible);
  virtual void Reserved();
  virtual void Update(std::int32_t milliseconds);
  virtual void SetEnabled(bool enabled);
  // Compared without regard to case; a container searches its children only.
  virtual CWidget* FindByName(const char* name);
  virtual bool SetLayoutMode(std::int32_t mode);

  // Lets go of the item, retiring it when owned; false when there is none.
  bool DeleteItem();
  // -1 clears the hint; another id takes its text from the text bank.
  void SetTextId(std::int32_t id);
  // Where the item sits inside the widget, as the drawing places it.
  void GetItemOffset(float& dx, float& dy);

  const std::string& GetName() const { return m_Name; }
  CItem* GetItem() const { return m_Item.Get(); }
  bool HasHint() const { return m_HasHint; }
  const std::string& GetHintText() const { return m_HintText; }
  std::int32_t GetTextId() const { return m_TextId; }

  bool m_Resizable;
  float m_X;
  float m_Y;
  float m_Width;
  float m_Height;
  std::int32_t m_Anchor;
  CWidgetItem m_Item;
  std::int32_t m_ItemAlign = kDefaultItemAlign;
  float m_ItemOffsetX = 0.0f;
  float m_ItemOffsetY = 0.0f;
  std::string m_Name;
  bool m_Visible = true;
  bool m_Draggable = false;
  bool m_ItemLeavesOnDrag = true;
  std::string m_HintText;
  std::int32_t m_TextId = 0;
  bool m_HasHint = false;
  float m_PlacedX = 0.0f;
  float m_PlacedY = 0.0f;
  std::int32_t m_UpdateTime = 0;
  bool m_Frame;
  bool m_Enabled = true;
  std::int32_t m_LayoutMode = 7;

 protected:
  void OnRetire() override { DeleteItem(); }
};

class CContainerWidget : public CWidget {
 public:
  using CWidget::CWidget;
  // Ends every child, front to back.
  ~CContainerWidget() override;

  void Draw() override;
  void ReleaseDisplay() override;
  void RestoreDisplay() override;
  void OnNotify(std::int32_t kind, std::uintptr_t value) override;
  // The child drawn last is tested first; the container itself when no child answers.
  CWidget* HitTest(float x, float y) override;
  // Itself and every child: shown again, the whole tree shows, whatever a child's owner had
  // hidden in it. Whoever hides a tree for a while and wants its children as they were keeps
  // the tree from drawing instead.
  void SetVisible(bool visible) override;
  // An item's handler may end any widget of the tree, this one included: the children ended or
  // taken out meanwhile are passed over, and the walk stops when this container is retired.
  void Update(std::int32_t milliseconds) override;
  void SetEnabled(bool enabled) override;
  CWidget* FindByName(const char* name) override;
  bool SetLayoutMode(std::int32_t mode) override { return Layout(mode); }

  // Sizes and spreads the children by their stored values; false for an unknown mode.
  bool Layout(std::int32_t mode);
  // Whether the children fit the mode; changes nothing but the stored mode.
  virtual bool CanLayout(std::int32_t mode);

  // A negative size of a child with an item becomes the item's largest size; the container
  // owns the child from then on. A null child is ignored.
  void AddWidget(CWidget* child, bool atFront);
  // Takes the first occurrence out; the child belongs to the caller again.
  void RemoveWidget(CWidget* child);
  // Computes the child's placed position from the anchor rules.
  void PlaceChild(CWidget& child);
  // Anywhere below this container. Only for a widget whose memory is valid: one taken in this
  // frame, or held through a CWeak.
  bool Contains(const CWidget* child) const;
  // The widget is this container or below it, and it and every container on the way are
  // visible. The same rule of memory as Contains.
  bool Shows(const CWidget* widget) const;

  const std::deque<CWidget*>& Children() const { return m_Children; }

  std::deque<CWidget*> m_Children;  // owned; the front is drawn first and hit last
  float m_Spacing = 0.0f;           // the gap of layout mode 8; the owner sets it first

 protected:
  void OnRetire() override;

 private:
  void EndChildren();
  // Runs `operation` with the child placed in screen fractions, then restores its values.
  template <typename Operation>
  auto WithChildPlaced(CWidget& child, Operation operation);
};
