/*
 * Builds the tables behind the three travel maps and the one step of their own. Each constructor
 * hands CTravelMapInterface a PanelSpec from MapSpec: pictures from the puzzle class table, one
 * puzzle zone, the destination sprites, and orders that are shared except for Draw. TSpritePanel
 * runs those lists, and the kMapCursor step forces the override cursor on each Update and turns it
 * off at Destroy.
 */
#include "game/puzzles/travel_maps.h"

#include "game/menus/menu_page.h"

using namespace puzzle::steps;
using puzzle::PanelOp;
using puzzle::PanelStep;
using puzzle::SpriteSpec;
using puzzle::ZoneSpec;

namespace {

constexpr std::int32_t kHeight = puzzle::kReferenceHeight;

// Texts show and say nothing; gems show and answer the mouse over their whole frame.
constexpr SpriteSpec Text(const char* name, const char* file, bool visible) {
  // Arguments follow SpriteSpec order: name, file, reference height, visible, then notify, pixel
  // hit, looping and stopped, so a text plays once at kSpritePeriod and keeps its last frame.
  return {name, file, kHeight, visible, false, false, false, false};
}
constexpr SpriteSpec Gem(const char* name, const char* file, bool visible) {
  // Only the notify flag differs from Text; it sends SpriteNotify to the interface script.
  return {name, file, kHeight, visible, true, false, false, false};
}

// kRowboatDraw names rows 4 and 5 as the crossings and rows 0 to 3 as the texts and gems by index,
// so reordering this table means renumbering that list.
constexpr SpriteSpec kRowboatSprites[] = {
    Text("VYX_JakarTXT", "vyx\\p_ja_rowboat_jakartxt.VYX", true),
    Gem("VYX_JakarGEM", "vyx\\p_ja_rowboat_jakargem.VYX", true),
    Text("VYX_NehliTXT", "vyx\\p_ja_rowboat_nehlitxt.VYX", true),
    Gem("VYX_NehliGEM", "vyx\\p_ja_rowboat_nehligem.VYX", true),
    // The crossings wait, hidden and still, until a script plays one.
    {"VYX_JakarToNehli", "vyx\\p_ja_rowboat_jton.VYX", kHeight, false, false, false, false, true},
    {"VYX_NehliToJakar", "vyx\\p_ja_rowboat_ntoj.VYX", kHeight, false, false, false, false, true},
};

constexpr SpriteSpec kBargeSprites[] = {
    Text("VYX_CausewayTXT", "vyx\\p_sp_bargemap_cw.VYX", true),
    Gem("VYX_CausewayGEM", "vyx\\p_sp_bargemap_cwgem.VYX", true),
    Text("VYX_MarketTXT", "vyx\\p_sp_bargemap_mk.VYX", true),
    Gem("VYX_MarketGEM", "vyx\\p_sp_bargemap_mkgem.VYX", true),
    Text("VYX_SpaceportTXT", "vyx\\p_sp_bargemap_sp.VYX", true),
    Gem("VYX_SpaceportGEM", "vyx\\p_sp_bargemap_spgem.VYX", true),
    Text("VYX_LaunchpadTXT", "vyx\\p_sp_bargemap_lp.VYX", true),
    Gem("VYX_LaunchpadGEM", "vyx\\p_sp_bargemap_lpgem.VYX", true),
};

// Only the spaceport, where the jetpack starts, shows before the scripts open the others.
constexpr SpriteSpec kJetpackSprites[] = {
    Text("VYX_DesertTXT", "vyx\\p_sp_jetpackmap_dh.VYX", false),
    Gem("VYX_DesertGEM", "vyx\\p_sp_jetpackmap_dhgem.VYX", false),
    Text("VYX_NehliTXT", "vyx\\p_sp_jetpackmap_ne.VYX", false),
    Gem("VYX_NehliGEM", "vyx\\p_sp_jetpackmap_negem.VYX", false),
    Text("VYX_RoyTXT", "vyx\\p_sp_jetpackmap_ro.VYX", false),
    Gem("VYX_RoyGEM", "vyx\\p_sp_jetpackmap_rogem.VYX", false),
    Text("VYX_BeachTXT", "vyx\\p_sp_jetpackmap_be.VYX", false),
    Gem("VYX_BeachGEM", "vyx\\p_sp_jetpackmap_begem.VYX", false),
    Text("VYX_KahleenaTXT", "vyx\\p_sp_jetpackmap_ka.VYX", false),
    Gem("VYX_KahleenaGEM", "vyx\\p_sp_jetpackmap_kagem.VYX", false),
    Text("VYX_SpaceportTXT", "vyx\\p_sp_jetpackmap_sp.VYX", true),
    Gem("VYX_SpaceportGEM", "vyx\\p_sp_jetpackmap_spgem.VYX", true),
};

constexpr ZoneSpec kRowboatZone[] = {{puzzle::kPuzzleZone, {40, 50, 720, 380}}};
constexpr ZoneSpec kSpaceportZone[] = {{puzzle::kPuzzleZone, {40, 90, 720, 380}}};

// The script starts last, once every item is registered and can be found by name.
constexpr PanelStep kCreate[] = {kBase, kAllPictures, kAllZones, kAllSprites, kScript};
constexpr PanelStep kCursor = Class(CTravelMapInterface::kMapCursor);
// The cursor step follows the script update, so the override stands at the end of each frame
// whatever the script picked.
constexpr PanelStep kUpdate[] = {kBase, kScript, kAllZones, kAllSprites, kCursor};
constexpr PanelStep kDisplay[] = {kBase, kAllPictures, kPrevious, kAllZones, kAllSprites};
// Zones go before kBase, whose root holds them; kCursor runs after it, so the override is switched
// off last.
constexpr PanelStep kDestroy[] = {kAllZones, kAllPictures, kAllSprites, kScript,
                                  kPrevious, kBase,        kCursor};
// The crossings lie under the texts and gems.
constexpr PanelStep kRowboatDraw[] = {kBase,     kAllPictures, kAllZones, Sprite(4), Sprite(5),
                                      Sprite(0), Sprite(1),    Sprite(2), Sprite(3), kPrevious};
// There is no zone step, so the barge map's zone is built and updated but not drawn.
constexpr PanelStep kBargeDraw[] = {kBase, kAllPictures, kAllSprites, kPrevious};
constexpr PanelStep kJetpackDraw[] = {kBase, kAllPictures, kAllZones, kAllSprites, kPrevious};

constexpr puzzle::PanelOrders Orders(std::span<const PanelStep> draw) {
  // Release and Restore share kDisplay, which holds no cursor step.
  return {kCreate, kUpdate, draw, kDisplay, kDisplay, kDestroy};
}

puzzle::PanelSpec MapSpec(const char* className, std::span<const ZoneSpec> zone,
                          std::span<const SpriteSpec> sprites, std::span<const PanelStep> draw) {
  // A false m_PassesDialogs makes PlayDialog refuse dialogue lines for every map.
  return {puzzle::ClassPictures(className), zone, sprites, Orders(draw), false};
}

}  // namespace

// The index is ignored because kMapCursor is the only class step; Create, Draw, Release and
// Restore do nothing here.
void CTravelMapInterface::ClassStep(PanelOp op, std::uint8_t, std::int32_t) {
  if (op == PanelOp::kUpdate) SetMenuCursorOverride(true);
  if (op == PanelOp::kDestroy) SetMenuCursorOverride(false);
}

CPuzzleJaRowboatMapInterface::CPuzzleJaRowboatMapInterface(CInterface* previous,
                                                           std::int32_t variant)
    : CTravelMapInterface(
          MapSpec("CPuzzleJaRowboatMap", kRowboatZone, kRowboatSprites, kRowboatDraw), previous,
          variant) {}

CPuzzleSpBargeMapInterface::CPuzzleSpBargeMapInterface(CInterface* previous, std::int32_t variant)
    : CTravelMapInterface(MapSpec("CPuzzleSpBargeMap", kSpaceportZone, kBargeSprites, kBargeDraw),
                          previous, variant) {}

CPuzzleSpJetpackMapInterface::CPuzzleSpJetpackMapInterface(CInterface* previous,
                                                           std::int32_t variant)
    : CTravelMapInterface(
          MapSpec("CPuzzleSpJetpackMap", kSpaceportZone, kJetpackSprites, kJetpackDraw), previous,
          variant) {}
