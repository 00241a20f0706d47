/*
 * Runs an interface built from its class's table (PanelSpec). Making, stepping, drawing, display
 * release and restore, and teardown each run their own list of steps. Run walks a list, and each
 * step names a part and an index or kEvery: the base interface, the interface script, the
 * interface below, a picture, a zone, a sprite, or a step of the class's own. Pictures and sprites
 * are made and registered with the core by the Create list and unregistered by the Destroy list.
 * Zones go into the root or into an earlier container zone. The panel holds its parts weakly, so a
 * part a script ended reads null and is skipped.
 */
#include "game/puzzles/sprite_panel.h"

#include "engine/core.h"
#include "game/intefaceqz/interface_qz.h"
#include "ui/jpeg_item.h"
#include "ui/vyx_item.h"
#include "ui/widget.h"

using puzzle::PanelOp;
using puzzle::PanelPart;
using puzzle::PanelStep;

namespace {

// Runs `each` on the step's entry of `items`, or on all of them in table order.
template <typename Each>
void ForIndex(std::size_t count, std::uint8_t index, Each each) {
  // kEvery visits every entry in table order; an index past the end visits nothing, so index 3 of
  // two sprites is a no-op.
  if (index == puzzle::kEvery) {
    for (std::size_t i = 0; i < count; ++i) each(i);
  } else if (index < count) {
    each(index);
  }
}

}  // namespace

namespace puzzle {

// Counts the row's pictures up to the first with a null file, so a row of {a, null} gives one
// picture; an unknown class gives an empty span.
std::span<const PuzzlePicture> ClassPictures(const char* className) {
  const PuzzleClass* row = FindPuzzleClass(className);
  if (row == nullptr) return {};
  std::size_t count = 0;
  while (count < row->m_Pictures.size() && row->m_Pictures[count].m_File != nullptr) ++count;
  return {row->m_Pictures.data(), count};
}

namespace {

// The same settings serve a newly made sprite and a remade one, so both end up matching the row.
void SetAsRow(CVyxItem& sprite, const SpriteSpec& row, std::int32_t scriptId) {
  sprite.SetVisible(row.m_Visible);
  sprite.SetScriptId(scriptId);
  sprite.SetNotify(row.m_Notify, 0);
  sprite.m_PixelTest = row.m_PixelHit;
  sprite.m_Loop = row.m_Looping;
  if (row.m_Stopped) sprite.AnimSprite(false);
}

}  // namespace

CVyxItem* MakeSprite(const SpriteSpec& row, std::int32_t scriptId) {
  CVyxItem* sprite = MakeSprite(row.m_Name, row.m_File, row.m_ReferenceHeight, row.m_Period);
  SetAsRow(*sprite, row, scriptId);
  return sprite;
}

// Re-creates the existing sprite object from the row, so every holder of this sprite keeps the
// same pointer.
void RemakeSprite(CVyxItem& sprite, const SpriteSpec& row, std::int32_t scriptId) {
  sprite.Create(row.m_Name, row.m_File, row.m_Period, 0.0f, kTop, kReferenceWidth,
                row.m_ReferenceHeight, false, false);
  SetAsRow(sprite, row, scriptId);
}

}  // namespace puzzle

CInterfacePage::Shape InterfacePageShape(const char* className) {
  const PuzzleClass* row = FindPuzzleClass(className);
  // An unknown class, or a class without an interface script, gets empty strings for all three
  // names.
  if (row == nullptr || row->m_InterfaceScript == nullptr) return {"", "", ""};
  return {row->m_ObjectName, row->m_PageScript, row->m_InterfaceScript};
}

// Each weak list is sized to its table and filled with nulls, so slot i always stands for table
// row i, even before the item is made.
template <class Base>
TSpritePanel<Base>::TSpritePanel(const puzzle::PanelSpec& table, CInterface* previous,
                                 std::int32_t variant)
    : m_Table(table),
      m_Previous(previous),
      m_Variant(variant),
      m_Pictures(table.m_Pictures.size(), nullptr),
      m_Zones(table.m_Zones.size(), nullptr),
      m_Sprites(table.m_Sprites.size(), nullptr) {
  puzzle::SetBackCursor(true);
}

template <class Base>
TSpritePanel<Base>::~TSpritePanel() {
  // A retired panel has already run OnRetire, so the destructor must not tear down again;
  // otherwise it runs only the Destroy list.
  if (this->IsRetired()) return;
  puzzle::SetBackCursor(false);
  TSpritePanel::Destroy();
}

template <class Base>
void TSpritePanel<Base>::OnRetire() {
  // As a page ends its interface: the back cursor first, so a script that sets it in its
  // UnInitialize keeps its own; then the Destroy list and the base's own teardown (the in-game
  // interface's parts too).
  puzzle::SetBackCursor(false);
  TSpritePanel::Destroy();
  Base::Destroy();
}

template <class Base>
CJpegItem* TSpritePanel<Base>::Picture(std::size_t index) const {
  // Null both for an index past the table and for an item that was never made or has ended.
  return index < m_Pictures.size() ? m_Pictures[index].Get() : nullptr;
}

template <class Base>
CWidget* TSpritePanel<Base>::Zone(std::size_t index) const {
  return index < m_Zones.size() ? m_Zones[index].Get() : nullptr;
}

template <class Base>
CVyxItem* TSpritePanel<Base>::Sprite(std::size_t index) const {
  return index < m_Sprites.size() ? m_Sprites[index].Get() : nullptr;
}

template <class Base>
std::vector<CJpegItem*> TSpritePanel<Base>::Pictures() const {
  std::vector<CJpegItem*> pictures;
  // Ended pictures stay in the list as nulls, so position i still matches table row i.
  for (std::size_t i = 0; i < m_Pictures.size(); ++i) pictures.push_back(Picture(i));
  return pictures;
}

template <class Base>
std::vector<CVyxItem*> TSpritePanel<Base>::Sprites() const {
  std::vector<CVyxItem*> sprites;
  for (std::size_t i = 0; i < m_Sprites.size(); ++i) sprites.push_back(Sprite(i));
  return sprites;
}

template <class Base>
bool TSpritePanel<Base>::Create(const char* scriptFile) {
  // The script file is held only for the Create run, where the kBase step passes it to
  // CInterface::Create.
  m_ScriptFile = scriptFile;
  // False when the base's Create fails or a step's handler retires the panel partway.
  const bool created = Run(PanelOp::kCreate, m_Table.m_Orders.m_Create, 0);
  m_ScriptFile = nullptr;
  return created;
}

template <class Base>
void TSpritePanel<Base>::Destroy() {
  Run(PanelOp::kDestroy, m_Table.m_Orders.m_Destroy, 0);
}

template <class Base>
void TSpritePanel<Base>::Update(std::int32_t milliseconds) {
  Run(PanelOp::kUpdate, m_Table.m_Orders.m_Update, milliseconds);
}

template <class Base>
void TSpritePanel<Base>::Draw() {
  Run(PanelOp::kDraw, m_Table.m_Orders.m_Draw, 0);
}

template <class Base>
void TSpritePanel<Base>::ReleaseDisplay() {
  Run(PanelOp::kRelease, m_Table.m_Orders.m_Release, 0);
}

template <class Base>
void TSpritePanel<Base>::RestoreDisplay() {
  Run(PanelOp::kRestore, m_Table.m_Orders.m_Restore, 0);
}

template <class Base>
bool TSpritePanel<Base>::PlayDialog(const char* name, std::int32_t panel, std::int32_t line,
                                    std::uint32_t colour, CSoundManagerEx* sounds) {
  return puzzle::PassDialog(m_Previous.Get(), m_Table.m_PassesDialogs, name, panel, line, colour,
                            sounds);
}

template <class Base>
void TSpritePanel<Base>::StopDialog() {
  puzzle::PassStopDialog(m_Previous.Get(), m_Table.m_PassesDialogs);
}

template <class Base>
bool TSpritePanel<Base>::Run(PanelOp op, std::span<const PanelStep> order, std::int32_t ms) {
  // The Destroy list runs in the retirement itself; any other run ends when a handler of one of
  // its steps retires the panel.
  const bool retired = this->IsRetired();
  for (const PanelStep& step : order) {
    // Compares rather than tests: the Destroy list starts already retired and runs to its end,
    // while any other list stops as soon as retirement flips.
    if (this->IsRetired() != retired) return false;
    switch (step.m_Part) {
      case PanelPart::kBase:
        // A failed base Create stops the list, so the steps after it, such as the script's
        // Initialize, never run.
        if (!RunBase(op, ms)) return false;
        break;
      case PanelPart::kScript:
        RunScript(op, ms);
        break;
      case PanelPart::kPrevious:
        RunPrevious(op, ms);
        break;
      case PanelPart::kPicture:
        ForIndex(m_Pictures.size(), step.m_Index, [&](std::size_t i) { RunPicture(op, i, ms); });
        break;
      case PanelPart::kZone:
        ForIndex(m_Zones.size(), step.m_Index, [&](std::size_t i) { RunZone(op, i, ms); });
        break;
      case PanelPart::kSprite:
        ForIndex(m_Sprites.size(), step.m_Index, [&](std::size_t i) { RunSprite(op, i, ms); });
        break;
      case PanelPart::kClass:
        // The step's index goes to the class unchanged; kEvery is not expanded here.
        ClassStep(op, step.m_Index, ms);
        break;
    }
  }
  return true;
}

template <class Base>
bool TSpritePanel<Base>::RunBase(PanelOp op, std::int32_t ms) {
  switch (op) {
    case PanelOp::kCreate:
      // Only Create reports an answer; every other operation counts as done.
      return CInterface::Create(m_ScriptFile);
    case PanelOp::kUpdate:
      CInterface::Update(ms);
      break;
    case PanelOp::kDraw:
      CInterface::Draw();
      break;
    case PanelOp::kRelease:
      CInterface::ReleaseDisplay();
      break;
    case PanelOp::kRestore:
      CInterface::RestoreDisplay();
      break;
    case PanelOp::kDestroy:
      CInterface::Destroy();
      break;
  }
  return true;
}

template <class Base>
void TSpritePanel<Base>::RunScript(PanelOp op, std::int32_t ms) {
  CScriptManager& scripts = Core().Scripts();
  // The flag makes UnInitialize run only after an Initialize, and only once. A panel whose Create
  // list stopped before the script step skips UnInitialize.
  if (op == PanelOp::kCreate) {
    scripts.InitializeScript(m_ScriptId);
    m_ScriptInitialised = true;
  } else if (op == PanelOp::kUpdate) {
    scripts.ScriptUpdate(m_ScriptId, static_cast<std::uint32_t>(ms));
  } else if (op == PanelOp::kDestroy && m_ScriptInitialised) {
    m_ScriptInitialised = false;
    scripts.UnInitializeScript(m_ScriptId);
  }
}

// Every part of a panel steps, draws, releases and restores alike but for how it paints; making
// and ending it are each part's own.
namespace {

// False for the operations the part does its own way.
template <auto Paint, typename Part>
bool RunFrame(PanelOp op, Part& part, std::int32_t ms) {
  // The four frame operations run on the part and answer true; Create and Destroy answer false and
  // are left to the caller. Draw calls Paint, which is OnPaint for items and Draw for widgets and
  // the interface below.
  switch (op) {
    case PanelOp::kUpdate:
      part.Update(ms);
      return true;
    case PanelOp::kDraw:
      (part.*Paint)();
      return true;
    case PanelOp::kRelease:
      part.ReleaseDisplay();
      return true;
    case PanelOp::kRestore:
      part.RestoreDisplay();
      return true;
    case PanelOp::kCreate:
    case PanelOp::kDestroy:
      break;
  }
  return false;
}

// Pictures and sprites share everything but their making. A registered item a script ended is
// gone here too.
template <typename Item>
void RunItem(PanelOp op, CWeak<Item>& held, std::int32_t ms) {
  Item* item = held.Get();
  // A null item is skipped; a frame operation is complete once RunFrame answers true.
  if (item == nullptr || RunFrame<&Item::OnPaint>(op, *item, ms)) return;
  if (op == PanelOp::kDestroy) {
    // The reference is cleared before unregistering, so nothing reaches the item through this
    // panel while it goes.
    held = {};
    Core().UnRegisterItem(item);
  }
}

}  // namespace

template <class Base>
void TSpritePanel<Base>::RunPrevious(PanelOp op, std::int32_t ms) {
  // An interface puzzle opened with no interface below has nothing to pass on to.
  CInterface* previous = m_Previous.Get();
  // The interface below takes no part in Create, and Destroy only drops the reference: it is never
  // ended here.
  if (previous == nullptr || RunFrame<&CInterface::Draw>(op, *previous, ms)) return;
  if (op == PanelOp::kDestroy) m_Previous = nullptr;
}

template <class Base>
void TSpritePanel<Base>::RunPicture(PanelOp op, std::size_t index, std::int32_t ms) {
  CWeak<CJpegItem>& picture = m_Pictures[index];
  if (op == PanelOp::kCreate) {
    // An item already held is kept, so a second Create run adds no duplicate.
    if (picture) return;
    const PuzzlePicture& row = m_Table.m_Pictures[index];
    CJpegItem* made = puzzle::MakePicture(row.m_Item, row.m_File);
    picture = made;
    // Registered under the row's item name, the name the scripts look it up by.
    Core().RegisterItem(made);
    return;
  }
  RunItem(op, picture, ms);
}

template <class Base>
void TSpritePanel<Base>::RunSprite(PanelOp op, std::size_t index, std::int32_t ms) {
  CWeak<CVyxItem>& sprite = m_Sprites[index];
  if (op == PanelOp::kCreate) {
    if (sprite) return;
    // The sprite is made with the panel's script id, then takes the row's settings.
    CVyxItem* made = puzzle::MakeSprite(m_Table.m_Sprites[index], m_ScriptId);
    sprite = made;
    // Registered once set, so the registry never holds a half-made sprite.
    Core().RegisterItem(made);
    return;
  }
  RunItem(op, sprite, ms);
}

template <class Base>
void TSpritePanel<Base>::RunZone(PanelOp op, std::size_t index, std::int32_t ms) {
  CWeak<CWidget>& held = m_Zones[index];
  // The parent is looked up for every operation, because a container zone may have been made or
  // ended meanwhile.
  CContainerWidget* parent = ParentOf(index);
  if (op == PanelOp::kCreate) {
    // Without a parent the zone is not made, and its slot stays null from then on.
    if (held || parent == nullptr) return;
    const puzzle::ZoneSpec& row = m_Table.m_Zones[index];
    const puzzle::ScreenRect& at = row.m_Rect;
    CWidget* zone = row.m_Container
                        ? new CContainerWidget(row.m_Name, at.m_X, at.m_Y, at.m_Width, at.m_Height,
                                               row.m_Align, -1, true, false)
                        : new CWidget(row.m_Name, at.m_X, at.m_Y, at.m_Width, at.m_Height,
                                      row.m_Align, -1, true, false);
    zone->SetEnabled(row.m_Enabled);
    parent->AddWidget(zone, false);
    held = zone;
    return;
  }
  // The zones of a container end with it: their references read null from then on.
  CWidget* zone = held.Get();
  // The panel's reference is cleared first; RunWidget then nulls its own copy as it removes the
  // widget.
  if (op == PanelOp::kDestroy) held = {};
  RunWidget(op, zone, ms, parent);
}

template <class Base>
CContainerWidget* TSpritePanel<Base>::ParentOf(std::size_t index) const {
  const std::uint8_t parent = m_Table.m_Zones[index].m_Parent;
  if (parent == puzzle::kInRoot) return m_Root;
  // Only an earlier container holds a zone.
  if (parent >= index || !m_Table.m_Zones[parent].m_Container) return nullptr;
  // Null also when the container was never made or has already ended.
  return static_cast<CContainerWidget*>(m_Zones[parent].Get());
}

template <class Base>
void TSpritePanel<Base>::RunWidget(PanelOp op, CWidget*& widget, std::int32_t ms) {
  // The form for widgets that sit directly in the root.
  RunWidget(op, widget, ms, m_Root);
}

template <class Base>
void TSpritePanel<Base>::RunWidget(PanelOp op, CWidget*& widget, std::int32_t ms,
                                   CContainerWidget* parent) {
  if (widget == nullptr || RunFrame<&CWidget::Draw>(op, *widget, ms)) return;
  if (op == PanelOp::kDestroy) {
    // Removed from its parent and retired; the hover is cleared afterwards, because the current
    // interface may still point at this widget.
    puzzle::DeleteWidget(parent, widget);
    // The hover may still point at it.
    this->ForgetHoveredWidget();
  }
}

// Instantiated for the plain interface and the in-game interface, the only two bases this file
// builds the template for.
template class TSpritePanel<CInterface>;
template class TSpritePanel<InterfaceQZ>;
