/*
 * Builds Athera's cell page as a sprite panel out of constant tables: one puzzle zone, three
 * sprites, and the step order for each panel operation, with the display order given for two of
 * the slots. When the page is created, its sprites, pictures and zones come first, then the class
 * step sets the variant's visibility, then the script runs, so the script starts from the
 * variant's state. The class step does nothing for any other operation.
 */
#include "game/puzzles/athera.h"

#include "ui/vyx_item.h"

namespace {

using namespace puzzle::steps;
using puzzle::PanelStep;

constexpr puzzle::ZoneSpec kZones[] = {{puzzle::kPuzzleZone, {130, 100, 555, 338}}};

// The three sprites differ only in visibility; the table shows only the standby sprite.
constexpr puzzle::SpriteSpec Athera(const char* name, const char* file, bool visible) {
  return {name, file, puzzle::kWideReferenceHeight, visible, true, true, true, false};
}
constexpr puzzle::SpriteSpec kSprites[] = {
    Athera("VYX_Athera_bed", "vyx\\p_pr_Athera1.VYX", false),
    Athera("VYX_Athera_standby", "vyx\\p_pr_Athera2b.VYX", true),
    Athera("VYX_Athera_talking", "vyx\\p_pr_Athera2a.VYX", false),
};

using S = CPuzzlePrAtheraInterface::SpriteIndex;
constexpr PanelStep kCreateOrder[] = {kBase,
                                      kAllSprites,
                                      kAllPictures,
                                      kAllZones,
                                      Class(CPuzzlePrAtheraInterface::kVariantVisibility),
                                      kScript};
constexpr PanelStep kUpdateOrder[] = {kBase, kScript, kAllSprites, kPrevious};
constexpr PanelStep kDrawOrder[] = {kBase, kAllPictures, kAllSprites, kPrevious};
// The picture's display goes with the core's registered items.
constexpr PanelStep kDisplayOrder[] = {
    kBase, kAllZones, Sprite(S::kBed), Sprite(S::kTalking), Sprite(S::kStandby), kPrevious};
constexpr PanelStep kDestroyOrder[] = {kAllZones, kAllSprites, kAllPictures,
                                       kScript,   kPrevious,   kBase};

}  // namespace

CPuzzlePrAtheraInterface::CPuzzlePrAtheraInterface(CInterface* previous, std::int32_t variant)
    : CSpritePanel(
          {puzzle::ClassPictures("CPuzzlePrAthera"),
           kZones,
           kSprites,
           {kCreateOrder, kUpdateOrder, kDrawOrder, kDisplayOrder, kDisplayOrder, kDestroyOrder},
           true},
          previous, variant) {}

// Variant 0 shows standby and leaves bed as the table has it, hidden; variant 1 hides standby and
// shows bed; talking is hidden in both.
void CPuzzlePrAtheraInterface::ClassStep(puzzle::PanelOp op, std::uint8_t, std::int32_t) {
  if (op != puzzle::PanelOp::kCreate) return;
  CVyxItem* bed = Sprite(kBed);
  CVyxItem* standby = Sprite(kStandby);
  CVyxItem* talking = Sprite(kTalking);
  // Other variants keep the table's visibility.
  if (GetVariant() != 0 && GetVariant() != 1) return;
  standby->SetVisible(GetVariant() == 0);
  talking->SetVisible(false);
  if (GetVariant() == 1) bed->SetVisible(true);
}
