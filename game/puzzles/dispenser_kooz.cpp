/*
 * Builds two puzzle interfaces, the dispenser and the kooz bush, as sprite panels described
 * entirely by constant tables: sprites, zones and one step list per panel operation, which PanelOf
 * joins into the spec handed to the shared base. The shared base, CInventoryPuzzleInterface, runs
 * the class steps those lists name (its own widget update, a black clear, hiding the later
 * pictures). It also passes inventory and drag calls on to the previous interface, answering a
 * default when there is none. The two classes differ only in their tables, in the widget-event
 * flag and in the spec's last flag; both keep only their first picture shown at creation. The spec
 * refers to the tables without copying them, which is why they are namespace-scope constants.
 */
#include "game/puzzles/dispenser_kooz.h"

#include <array>

#include "engine/core.h"
#include "ui/jpeg_item.h"
#include "ui/vyx_item.h"
#include "ui/widget.h"

namespace {

using puzzle::kReferenceHeight;
using puzzle::SpriteSpec;

// The far view shows first; its close-view twins start hidden.
constexpr std::array<SpriteSpec, 12> kDispenserSprites{{
    {"VYX_Selector", "vyx\\p_ba_dispf_selector.VYX", kReferenceHeight, true, true, true, false,
     false},
    {"VYX_SelectorC", "vyx\\p_ba_dispc_selector.VYX", kReferenceHeight, false, true, true, false,
     false},
    {"VYX_GlowGreen", "vyx\\p_ba_dispf_displaygreen.VYX", kReferenceHeight, true, true, true, false,
     false},
    {"VYX_GlowGreenC", "vyx\\p_ba_dispc_displaygreen.VYX", kReferenceHeight, false, true, true,
     false, false},
    {"VYX_GlowRed", "vyx\\p_ba_dispf_displayred.VYX", kReferenceHeight, true, true, true, false,
     false},
    {"VYX_GlowRedC", "vyx\\p_ba_dispc_displayred.VYX", kReferenceHeight, false, true, true, false,
     false},
    {"VYX_Glass", "vyx\\p_ba_dispf_tumbler.VYX", kReferenceHeight, true, true, true, false, false},
    {"VYX_Button", "vyx\\p_ba_dispf_button.VYX", kReferenceHeight, true, true, true, false, false},
    {"VYX_ButtonC", "vyx\\p_ba_dispc_button.VYX", kReferenceHeight, false, true, true, false,
     false},
    {"VYX_Screen", "vyx\\p_ba_dispf_display.VYX", kReferenceHeight, true, true, true, false, false},
    {"VYX_ScreenC", "vyx\\p_ba_dispc_display.VYX", kReferenceHeight, false, true, true, false,
     false},
    {"VYX_Closed", "vyx\\p_ba_dispf_cover.VYX", kReferenceHeight, true, true, true, false, false},
}};

// Both kooz sprites start shown (the first flag, as in the dispenser's far-view rows); the
// glowbugs row differs from the berries' in the three flags after it.
constexpr std::array<SpriteSpec, 2> kKoozSprites{{
    {"VYX_Berries", "vyx\\p_nb_koozbush_berries.VYX", kReferenceHeight, true, true, true, false,
     false},
    {"VYX_Glowbugs", "vyx\\p_nb_koozbush_glowbugs.VYX", kReferenceHeight, true, false, false, true,
     false},
}};

using namespace puzzle::steps;
using puzzle::PanelOp;
using puzzle::PanelStep;
using I = CInventoryPuzzleInterface;

// The kLaterHidden step comes after kAllPictures because it can only hide pictures that step has
// already built; the script starts last, once every widget exists.
constexpr PanelStep kCreate[] = {kBase,     kAllSprites, kAllPictures, Class(I::kLaterHidden),
                                 kAllZones, kScript};
// Shared by both classes: the black clear comes first so everything else draws over it, and the
// interface below draws last, on top of the puzzle.
constexpr PanelStep kDraw[] = {Class(I::kClear), kBase, kAllPictures, kAllSprites, kPrevious};
// The dispenser's closer view leaves before the zone that holds it.
constexpr PanelStep kDestroy[] = {Zone(1), Zone(0),   kAllSprites, kAllPictures,
                                  kScript, kPrevious, kBase};

// The dispenser's zones take no part in its update; the interface below updates before the script.
constexpr PanelStep kDispenserUpdate[] = {Class(I::kOwnWidgets), kPrevious, kScript, kAllSprites,
                                          kAllPictures};
// PanelOf puts this list in both display slots of the orders.
constexpr PanelStep kDispenserDisplay[] = {kBase, kAllZones, kPrevious, kAllSprites};

// Unlike the dispenser's list, this one updates the zones and runs the interface below last.
constexpr PanelStep kKoozUpdate[] = {Class(I::kOwnWidgets), kScript,   kAllSprites,
                                     kAllPictures,          kAllZones, kPrevious};
// Only the base and the sprites take part; neither the pictures, the zones nor the interface below
// do.
constexpr PanelStep kKoozDisplay[] = {kBase, kAllSprites};

// The far picture shows first; the close one waits for the scripts. The dispenser's lines play
// in the interface below and its widget events reach the plain handler; the kooz bush's do not.
constexpr puzzle::ZoneSpec kDispenserZones[] = {
    {puzzle::kPuzzleZone, {0.0f, 0.0f, 0.8f, 0.6f}, 1, true, true, puzzle::kInRoot},
    {"CloserView", {0.0f, 0.3f, 0.3f, 0.4f}, 10, true, false, 0},
};
// In grid pixels the rectangle is x 130, y 100, about 555 wide and 338 high (0.1625 × 800, 100 /
// 600, 0.69375 × 800, 0.563333 × 600).
constexpr puzzle::ZoneSpec kKoozZones[] = {
    {puzzle::kPuzzleZone,
     {0.1625f, 100.0f / 600.0f, 0.69375f, 0.563333f},
     0,
     true,
     false,
     puzzle::kInRoot},
};

// Create, Draw and Destroy share one list for both classes; only the update and display lists
// vary. Every span points at a namespace-scope constant, so the spec stays valid for as long as
// the interface does.
puzzle::PanelSpec PanelOf(const char* className, std::span<const puzzle::ZoneSpec> zones,
                          std::span<const SpriteSpec> sprites, std::span<const PanelStep> update,
                          std::span<const PanelStep> display, bool passesDialogs) {
  return {puzzle::ClassPictures(className),
          zones,
          sprites,
          {kCreate, update, kDraw, display, display, kDestroy},
          passesDialogs};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The shared part

CInventoryPuzzleInterface::CInventoryPuzzleInterface(const puzzle::PanelSpec& table,
                                                     std::size_t shownPictures,
                                                     bool baseWidgetEvents, CInterface* previous)
    : TSpritePanel(table, previous, 0),
      m_ShownPictures(shownPictures),
      m_BaseWidgetEvents(baseWidgetEvents) {}

// A step runs only when both its index and the operation match, so a class step placed in another
// operation's list does nothing.
void CInventoryPuzzleInterface::ClassStep(PanelOp op, std::uint8_t index, std::int32_t ms) {
  if (index == kOwnWidgets && op == PanelOp::kUpdate) {
    // This calls the plain CInterface update and skips InterfaceQZ's. While the mouse is over a
    // widget of the interface below, the puzzle's own widgets get no update that frame.
    if (!PointerOverPrevious()) CInterface::Update(ms);
  } else if (index == kClear && op == PanelOp::kDraw) {
    puzzle::ClearScreen();
  } else if (index == kLaterHidden && op == PanelOp::kCreate) {
    // Pictures at m_ShownPictures and after are hidden. With a count of 1 and two pictures, only
    // picture 1 is hidden; with a count at or above the picture count, nothing is hidden. A null
    // picture is skipped.
    for (std::size_t i = m_ShownPictures; i < Pictures().size(); ++i) {
      if (CJpegItem* picture = Picture(i)) picture->SetVisible(false);
    }
  }
}

// Calls the given CInterface member on the previous interface, forwarding the arguments, and
// returns `none` when there is no previous interface. Args is deduced from the member pointer and
// Passed from the call, so arguments that only convert to the parameters still match.
template <typename Answer, typename... Args, typename... Passed>
Answer CInventoryPuzzleInterface::Forward(Answer (CInterface::*operation)(Args...), Answer none,
                                          Passed&&... args) {
  if (GetPrevious() == nullptr) return none;
  return (GetPrevious()->*operation)(std::forward<Passed>(args)...);
}

bool CInventoryPuzzleInterface::AddInventoryItem(CItem* item) {
  return Forward(&CInterface::AddInventoryItem, false, item);
}

bool CInventoryPuzzleInterface::RemoveInventoryItem(const char* name) {
  return Forward(&CInterface::RemoveInventoryItem, false, name);
}

// Forward cannot serve here: a void member leaves no `none` value to return.
void CInventoryPuzzleInterface::SetDraggedItem(CItem* item) {
  if (GetPrevious() != nullptr) GetPrevious()->SetDraggedItem(item);
}

CItem* CInventoryPuzzleInterface::GetDraggedItem() {
  // The cast makes `none` a CItem*, matching the member's return type; a bare nullptr would deduce
  // std::nullptr_t and conflict with it.
  return Forward(&CInterface::GetDraggedItem, static_cast<CItem*>(nullptr));
}

void CInventoryPuzzleInterface::OnWidgetEvent(CWidget* widget, std::int32_t kind,
                                              std::uintptr_t value) {
  // When enabled, events go to CInterface's handler, not InterfaceQZ's. Events with a null widget
  // are always dropped.
  if (m_BaseWidgetEvents && widget != nullptr) CInterface::OnWidgetEvent(widget, kind, value);
}

bool CInventoryPuzzleInterface::PointerOverPrevious() const {
  // The previous interface need not be an InterfaceQZ; in that case, or when there is none, the
  // answer is false.
  const auto* inGame = dynamic_cast<const InterfaceQZ*>(GetPrevious());
  return inGame != nullptr && inGame->m_PointerOverInterface;
}

// ---------------------------------------------------------------------------------------------
// The dispenser

CPuzzleBaDispenserInterface::CPuzzleBaDispenserInterface(CInterface* previous, std::int32_t)
    : CInventoryPuzzleInterface(PanelOf("CPuzzleBaDispenser", kDispenserZones, kDispenserSprites,
                                        kDispenserUpdate, kDispenserDisplay, true),
                                1, true, previous) {}

// ---------------------------------------------------------------------------------------------
// The kooz bush

CPuzzleNbKoozInterface::CPuzzleNbKoozInterface(CInterface* previous, std::int32_t)
    : CInventoryPuzzleInterface(
          PanelOf("CPuzzleNbKooz", kKoozZones, kKoozSprites, kKoozUpdate, kKoozDisplay, false), 1,
          false, previous) {}
