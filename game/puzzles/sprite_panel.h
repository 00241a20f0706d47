#pragma once
// The interface puzzles that are pictures, click zones and sprites and nothing more. A class is
// a table of what it builds and six lists saying in which order each operation touches those
// parts; the base only runs the lists. The orders decide which item takes a press and what is
// drawn on top, and they differ from class to class, so every class keeps its own exactly
// rather than sharing one. Whatever a class does beyond them is one step of its own (kClass).
#include <cstdint>
#include <span>
#include <vector>

#include "game/puzzles/grid.h"
#include "game/puzzles/puzzle_classes.h"
#include "game/puzzles/puzzle_frame.h"
#include "ui/interface.h"

class CContainerWidget;
class CJpegItem;
class CVyxItem;
class CWidget;

namespace puzzle {

// What a step does in each operation (Create / Update / Draw / Release and Restore / Destroy);
// a step runs on what is present and skips what is not:
// - kBase: CInterface's own operation; a false CInterface::Create ends Create with false.
// - kScript: InitializeScript / ScriptUpdate / nothing / nothing / UnInitializeScript.
// - kPicture, kSprite: built, set and registered / Update / OnPaint / the item's / unregistered.
// - kZone: built, enabled, appended to the root / Update / Draw / the widget's / removed, retired.
// - kPrevious: nothing / Update / Draw / the interface's / forgotten; skipped when there is none.
// - kClass: the class's ClassStep.
// kBase belongs at the end of Destroy: the root it ends holds the zones. Pages end their
// interface through puzzle::EndInterface, which retires it: its retirement runs the Destroy list
// while the class is whole. The panel holds its pictures, zones and sprites weakly: a script may
// end any registered item by name, and a run passes over what is gone. A run stops as soon as a
// handler of one of its steps retires the panel.
enum class PanelPart : std::uint8_t { kBase, kScript, kPicture, kZone, kSprite, kPrevious, kClass };
enum class PanelOp : std::uint8_t { kCreate, kUpdate, kDraw, kRelease, kRestore, kDestroy };

inline constexpr std::uint8_t kEvery = 0xFF;  // every picture, zone or sprite, in table order

struct PanelStep {
  PanelPart m_Part;
  std::uint8_t m_Index = kEvery;
};

namespace steps {
inline constexpr PanelStep kBase{PanelPart::kBase};
inline constexpr PanelStep kScript{PanelPart::kScript};
inline constexpr PanelStep kPrevious{PanelPart::kPrevious};
inline constexpr PanelStep kAllPictures{PanelPart::kPicture};
inline constexpr PanelStep kAllZones{PanelPart::kZone};
inline constexpr PanelStep kAllSprites{PanelPart::kSprite};
constexpr PanelStep Picture(std::uint8_t index) { return {PanelPart::kPicture, index}; }
constexpr PanelStep Zone(std::uint8_t index) { return {PanelPart::kZone, index}; }
constexpr PanelStep Sprite(std::uint8_t index) { return {PanelPart::kSprite, index}; }
// A class's own step, by the name the class gives it in an enum of its own.
template <class Step>
constexpr PanelStep Class(Step step) {
  return {PanelPart::kClass, static_cast<std::uint8_t>(step)};
}
}  // namespace steps

// The pictures a class shows, as the puzzle class table gives them: one source for the names
// the scripts use. Empty for a class that is not there.
std::span<const PuzzlePicture> ClassPictures(const char* className);

inline constexpr std::uint8_t kInRoot = 0xFF;

// A zone on the grid, enabled, in the root; or, given in fractions, with its alignment flags, its
// enabled state, whether it holds other zones and the earlier container zone it sits in.
struct ZoneSpec {
  constexpr ZoneSpec(const char* name, GridRect rect) : m_Name(name), m_Rect(ToFractions(rect)) {}
  constexpr ZoneSpec(const char* name, ScreenRect rect, std::int32_t align, bool enabled,
                     bool container, std::uint8_t parent)
      : m_Name(name),
        m_Rect(rect),
        m_Align(align),
        m_Enabled(enabled),
        m_Container(container),
        m_Parent(parent) {}

  const char* m_Name;
  ScreenRect m_Rect;
  std::int32_t m_Align = 0;
  bool m_Enabled = true;
  bool m_Container = false;
  std::uint8_t m_Parent = kInRoot;
};

// Every sprite steps one frame per kSpritePeriod at (0, kTop), its script the interface's.
struct SpriteSpec {
  const char* m_Name;
  const char* m_File;
  std::int32_t m_ReferenceHeight;  // kReferenceHeight, or 450 for the wide sprites
  bool m_Visible;
  bool m_Notify;                          // SpriteNotify to the interface script
  bool m_PixelHit;                        // hit only over drawn pixels, else anywhere in the frame
  bool m_Looping;                         // else the last frame stays
  bool m_Stopped;                         // the animation off until a script starts it
  std::int32_t m_Period = kSpritePeriod;  // -1: a still sprite
};

inline constexpr std::int32_t kWideReferenceHeight = 450;

// The sprite of a table row, set and not yet registered: the registry never holds a half-made one.
CVyxItem* MakeSprite(const SpriteSpec& spec, std::int32_t scriptId);
// A sprite made again in place as a row says, so the registered item keeps the name the scripts
// find it by.
void RemakeSprite(CVyxItem& sprite, const SpriteSpec& spec, std::int32_t scriptId);

struct PanelOrders {
  std::span<const PanelStep> m_Create;
  std::span<const PanelStep> m_Update;
  std::span<const PanelStep> m_Draw;
  std::span<const PanelStep> m_Release;
  std::span<const PanelStep> m_Restore;
  std::span<const PanelStep> m_Destroy;
};

struct PanelSpec {
  std::span<const PuzzlePicture> m_Pictures;
  std::span<const ZoneSpec> m_Zones;
  std::span<const SpriteSpec> m_Sprites;
  PanelOrders m_Orders;
  bool m_PassesDialogs;  // dialogue lines play in the interface below, else refused
};

}  // namespace puzzle

// The one base of the puzzle interfaces, over the plain interface or over the in-game one (whose
// command hook and flags the inventory puzzles keep): every operation, the teardown included, is
// the class's list run over its parts, and every widget goes through RunWidget.
template <class Base>
class TSpritePanel : public Base {
 public:
  // Sets the back cursor, as every puzzle interface does. The tables must outlive it.
  TSpritePanel(const puzzle::PanelSpec& table, CInterface* previous, std::int32_t variant);
  ~TSpritePanel() override;

  bool Create(const char* scriptFile) override;
  void Destroy() override;
  void Update(std::int32_t milliseconds) override;
  void Draw() override;
  void ReleaseDisplay() override;
  void RestoreDisplay() override;
  // Passed to the interface below when the class passes lines; false without one.
  bool PlayDialog(const char* name, std::int32_t panel, std::int32_t line, std::uint32_t colour,
                  CSoundManagerEx* sounds) override;
  void StopDialog() override;
  void OnWidgetEvent(CWidget*, std::int32_t, std::uintptr_t) override {}

  // Null once the interface below was ended.
  CInterface* GetPrevious() const { return m_Previous.Get(); }
  std::int32_t GetVariant() const { return m_Variant; }
  const puzzle::PanelSpec& Table() const { return m_Table; }
  // By table index; null before Create, after Destroy and once a script ended the item.
  CJpegItem* Picture(std::size_t index) const;
  CWidget* Zone(std::size_t index) const;
  CVyxItem* Sprite(std::size_t index) const;
  // Every entry of the table, null where there is none.
  std::vector<CJpegItem*> Pictures() const;
  std::vector<CVyxItem*> Sprites() const;

 protected:
  using Base::m_Root;
  using Base::m_ScriptId;

  // The Destroy list, then the destructors' steps.
  void OnRetire() override;

  // A class's own step: `index` is the one its list gave.
  virtual void ClassStep(puzzle::PanelOp, std::uint8_t, std::int32_t) {}
  // A widget of the class through one operation but its making; its destruction takes it off
  // `parent` (the panel's root unless given) and retires it.
  void RunWidget(puzzle::PanelOp op, CWidget*& widget, std::int32_t ms);
  void RunWidget(puzzle::PanelOp op, CWidget*& widget, std::int32_t ms, CContainerWidget* parent);

 private:
  // False only when CInterface::Create failed.
  bool Run(puzzle::PanelOp op, std::span<const puzzle::PanelStep> order, std::int32_t ms);
  bool RunBase(puzzle::PanelOp op, std::int32_t ms);
  void RunScript(puzzle::PanelOp op, std::int32_t ms);
  void RunPrevious(puzzle::PanelOp op, std::int32_t ms);
  void RunPicture(puzzle::PanelOp op, std::size_t index, std::int32_t ms);
  void RunZone(puzzle::PanelOp op, std::size_t index, std::int32_t ms);
  void RunSprite(puzzle::PanelOp op, std::size_t index, std::int32_t ms);
  // The root, or the container zone a zone sits in; null when that one is not there.
  CContainerWidget* ParentOf(std::size_t index) const;

  puzzle::PanelSpec m_Table;
  CWeak<CInterface> m_Previous;  // not owned
  std::int32_t m_Variant;
  bool m_ScriptInitialised = false;
  const char* m_ScriptFile = nullptr;  // during Create only
  std::vector<CWeak<CJpegItem>> m_Pictures;  // registered: the core owns them
  std::vector<CWeak<CWidget>> m_Zones;       // in the root while the interface lives
  std::vector<CWeak<CVyxItem>> m_Sprites;    // registered
};

// Both bases are made once, in sprite_panel.cpp.
extern template class TSpritePanel<CInterface>;

using CSpritePanel = TSpritePanel<CInterface>;

// The object name and scripts of an interface class of the puzzle class table; empty names for
// a class that is not there, so its page never opens.
CInterfacePage::Shape InterfacePageShape(const char* className);

// The page of a sprite-panel puzzle: its names come from the puzzle class table, its interface
// is `Panel`(previous interface, variant).
template <class Panel>
class CPanelPage : public CInterfacePage {
 public:
  CPanelPage(const char* className, std::int32_t variant)
      : CInterfacePage(InterfacePageShape(className), variant) {}

 protected:
  CInterface* MakeInterface(CInterface* previous) override {
    return new Panel(previous, GetVariant());
  }
};
