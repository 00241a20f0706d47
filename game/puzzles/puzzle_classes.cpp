/*
 * Holds the constant class table. For each puzzle class it gives the shape, the object name the
 * class reports, its page script, its interface script and one or two background pictures as file
 * and item name. For the page-only classes it also gives a layout with the picture hold, the page
 * flags, two zone slots and three sprite slots. The thirteen page-only rows come first; the
 * interface rows after them carry no layout. PuzzleClasses returns the table whole, and
 * FindPuzzleClass finds a row by its class name.
 */
#include "game/puzzles/puzzle_classes.h"

namespace {

// Short aliases to keep the rows readable. kPage rows need a layout pointer, because
// CPageOnlyPuzzle dereferences it unchecked.
constexpr PuzzleShape kPage = PuzzleShape::kPageOnly;
constexpr PuzzleShape kFace = PuzzleShape::kInterface;
// Fills an unused second picture slot; its null file is what keeps OtherVariant on the first
// picture for every variant.
constexpr PuzzlePicture kNoPicture{nullptr, nullptr};

// Page-only layouts. A zone's second rectangle is the one of any variant other than 0.
constexpr PuzzleZoneSpec Zone(const char* name, GridRect rect) { return {name, rect, rect}; }
// A zone slot with no name; BuildZones skips it, so a layout may have fewer than two zones.
constexpr PuzzleZoneSpec kNoZone{nullptr, {}, {}};
// An empty sprite slot that BuildSprites skips for its null name; kNoSprites fills all three slots
// of a layout without sprites.
constexpr PuzzleSpriteSpec kNoSprite{nullptr, nullptr, 0, 0};
constexpr std::array<PuzzleSpriteSpec, 3> kNoSprites{{kNoSprite, kNoSprite, kNoSprite}};
// The grid top given to the Merari Cave, tube and light sprites; BuildSprites converts it with
// ToFractions.
constexpr std::int16_t kBelowBand = 37;
constexpr PictureHold kRegistered = PictureHold::kRegistered;
constexpr PictureHold kRootItem = PictureHold::kRootItem;
constexpr std::uint8_t kClears = page_flag::kClearsScreen;
constexpr std::uint8_t kForwards = page_flag::kForwardsDisplay;
constexpr std::uint8_t kShown = sprite_flag::kShown;
constexpr std::uint8_t kLoops = sprite_flag::kLoops;
// Used by the cell and both tubes.
constexpr PuzzleZoneSpec kWideZone = Zone("PuzzleZone", {55, 56, 650, 416});
// Shared by the fountain, the hatch and the spigot; it is the same rectangle as the medbot, portal
// and box zones.
constexpr PuzzleZoneSpec kHatchZone = Zone("PuzzleZone", {130, 100, 555, 338});

// The fountain's sprite sits on the band, above its picture, and is built first; its picture
// goes last.
constexpr PageOnlyLayout kAlienFountain{
    kRegistered,
    page_flag::kKeepsRootItem | page_flag::kSpritesFirst | page_flag::kPictureLast,
    {{kHatchZone, kNoZone}},
    {{{"VYX_AlienSpigot", "vyx\\P_spwspigot.VYX",
       kShown | sprite_flag::kNotify | sprite_flag::kPixelHit, 0},
      kNoSprite,
      kNoSprite}}};
// The crank has a second picture, so any variant other than 0 shows the water background, but Zone
// gives both zones one rectangle, so they do not move.
constexpr PageOnlyLayout kCrank{
    kRootItem,
    0,
    {{Zone("PuzzleZone", {245, 56, 517, 416}), Zone("CrankHole", {343, 119, 328, 338})}},
    kNoSprites};
// The only layout whose zone moves with the variant. At variant 0 the keyhole is {289, 306, 84,
// 78}, and at any other it is {241, 203, 279, 228}, picked by OtherVariant together with the
// second picture.
constexpr PageOnlyLayout kHatch{
    kRootItem,
    kClears,
    {{kHatchZone, {"HatchKeyHole", {289, 306, 84, 78}, {241, 203, 279, 228}}}},
    kNoSprites};
// No zones at all; its one sprite is shown and loops from the start.
constexpr PageOnlyLayout kMerariCave{
    kRegistered,
    kClears | kForwards,
    {{kNoZone, kNoZone}},
    {{{"VYX_Up", "vyx\\p_dh_meraricave_portal.VYX", kShown | kLoops, kBelowBand},
      kNoSprite,
      kNoSprite}}};
// The ring, the spigot and the crank keep their picture on the root item and set no page flags.
constexpr PageOnlyLayout kRing{
    kRootItem,
    0,
    {{Zone("PuzzleZone", {420, 57, 373, 395}), Zone("RingKeyHole", {610, 165, 103, 107})}},
    kNoSprites};
// A named Spigot zone inside the hatch-size puzzle zone.
constexpr PageOnlyLayout kSpigot{
    kRootItem, 0, {{kHatchZone, Zone("Spigot", {405, 109, 109, 98})}}, kNoSprites};
constexpr PageOnlyLayout kCell{kRegistered, kClears, {{kWideZone, kNoZone}}, kNoSprites};
constexpr PageOnlyLayout kHandReader{
    kRegistered, kClears, {{Zone("PuzzleZone", {267, 70, 370, 384}), kNoZone}}, kNoSprites};
// The tube sprites start hidden: the script shows them.
constexpr PageOnlyLayout kTubeLeft{
    kRegistered,
    kClears | kForwards,
    {{kWideZone, kNoZone}},
    {{{"VYX_Anim1", "vyx\\p_pr_tubeleft_sa.VYX", 0, kBelowBand},
      {"VYX_Anim2", "vyx\\p_pr_tubeleft_sb.VYX", 0, kBelowBand},
      {"VYX_Loop", "vyx\\p_pr_tubeleft_l.VYX", kLoops, kBelowBand}}}};
// Same slots as the left tube, with its own files; the loop starts hidden too, since only kLoops
// is set.
constexpr PageOnlyLayout kTubeRight{
    kRegistered,
    kClears | kForwards,
    {{kWideZone, kNoZone}},
    {{{"VYX_Anim1", "vyx\\p_pr_tuberight_sa.VYX", 0, kBelowBand},
      {"VYX_Anim2", "vyx\\p_pr_tuberight_sb.VYX", 0, kBelowBand},
      {"VYX_Loop", "vyx\\p_pr_tuberight_l.VYX", kLoops, kBelowBand}}}};
// The wide zone, 725 across instead of 650.
constexpr PageOnlyLayout kTroughs{
    kRegistered, kClears, {{Zone("PuzzleZone", {55, 56, 725, 416}), kNoZone}}, kNoSprites};
// Like the Merari Cave: no zones and one sprite shown looping from the start.
constexpr PageOnlyLayout kNiLight{
    kRegistered,
    kClears | kForwards,
    {{kNoZone, kNoZone}},
    {{{"VYX_Bugs", "vyx\\p_ni_light_bugs.VYX", kShown | kLoops, kBelowBand},
      kNoSprite,
      kNoSprite}}};
// Picture only: no zones and no sprites.
constexpr PageOnlyLayout kPumproom{kRegistered, kClears, {{kNoZone, kNoZone}}, kNoSprites};

// Each row holds, in order, the class name, the shape, the object name, the page script, the
// interface script (null for page-only rows), the two pictures as file and item name, and the
// layout pointer, which the interface rows leave out. The library row names no scripts, and its
// file holds a %s, the pattern form that libcase::FileOf fills with a variant word, so cup would
// give jpg\p_mp_libcup_bg.jpg. The initializer lists 34 rows, so a kPuzzleClassCount below that
// does not compile.
constexpr std::array<PuzzleClass, kPuzzleClassCount> kClasses{{
    {"CPuzzleDhAlienFountain",
     kPage,
     "CPuzzleDhAlienFountain",
     "scp\\PuzzleDhAlienFountain.scp",
     nullptr,
     {{{"Jpg\\p_dh_alienfountain_bg.jpg", "DhRingBG"}, kNoPicture}},
     &kAlienFountain},
    {"CPuzzleDhCrank",
     kPage,
     "CPuzzleDhCrank",
     "scp\\PuzzleDhCrank.scp",
     nullptr,
     {{{"Jpg\\p_dh_crank_bg.jpg", "DhCrankBG"}, {"Jpg\\p_dh_crankwater_bg.jpg", "DhCrankBG"}}},
     &kCrank},
    {"PuzzleDhHatch",
     kPage,
     "PuzzleDhHatch",
     "scp\\PuzzleDhHatch.scp",
     nullptr,
     {{{"Jpg\\p_dh_hatch_bg.jpg", "DhHatchBG"}, {"Jpg\\p_dh_hatcho_bg.jpg", "DhHatchBG"}}},
     &kHatch},
    {"CPuzzleDhMerariCave",
     kPage,
     "CPuzzleDhMerariCave",
     "scp\\PuzzleDhMerariCave.scp",
     nullptr,
     {{{"Jpg\\p_dh_meraricave_bg.jpg", "DhCaveBG"}, kNoPicture}},
     &kMerariCave},
    {"PuzzleDhRing",
     kPage,
     "PuzzleDhRing",
     "scp\\PuzzleDhRing.scp",
     nullptr,
     {{{"Jpg\\p_dh_ring_bg.jpg", "DhRingBG"}, kNoPicture}},
     &kRing},
    // The spigot runs its own script under the ring's object name.
    {"CPuzzleDhSpigot",
     kPage,
     "PuzzleDhRing",
     "scp\\PuzzleDhSpigot.scp",
     nullptr,
     {{{"Jpg\\p_dh_spigot_bg.jpg", "DhRingBG"}, kNoPicture}},
     &kSpigot},
    {"CPuzzlePrCell",
     kPage,
     "CPuzzlePrCell",
     "scp\\PuzzlePrCell.scp",
     nullptr,
     {{{"Jpg\\p_pr_cell_bg.jpg", "PrCellBG"}, kNoPicture}},
     &kCell},
    {"CPuzzlePrHandReader",
     kPage,
     "CPuzzlePrHandReader",
     "scp\\PuzzlePrHandreader.scp",
     nullptr,
     {{{"Jpg\\p_pr_handreader_bg.jpg", "DhHatchBG"}, kNoPicture}},
     &kHandReader},
    {"CPuzzlePrTubeLeft",
     kPage,
     "CPuzzlePrTubeLeft",
     "scp\\PuzzlePrTubeLeft.scp",
     nullptr,
     {{{"Jpg\\p_pr_tubeleft_bg.jpg", "PrTubeLeftBG"}, kNoPicture}},
     &kTubeLeft},
    {"CPuzzlePrTubeRight",
     kPage,
     "CPuzzlePrTubeRight",
     "scp\\PuzzlePrTubeRight.scp",
     nullptr,
     {{{"Jpg\\p_pr_tuberight_bg.jpg", "PrTubeLeftBG"}, kNoPicture}},
     &kTubeRight},
    {"CPuzzleNbTroughs",
     kPage,
     "CPuzzleNbTroughs",
     "scp\\PuzzleNbTroughs.scp",
     nullptr,
     {{{"Jpg\\p_nb_algaetroughs_bg.jpg", "DhAlgaeTroughBG"}, kNoPicture}},
     &kTroughs},
    {"CPuzzleNiLight",
     kPage,
     "CPuzzleNiLight",
     "scp\\PuzzleNiLight.scp",
     nullptr,
     {{{"Jpg\\p_ni_light_bg.jpg", "NiLightBG"}, kNoPicture}},
     &kNiLight},
    {"CPuzzleMcPumproom",
     kPage,
     "CPuzzleMcPumproom",
     "scp\\PuzzleMcPumproom.scp",
     nullptr,
     {{{"Jpg\\p_mc_pumproom_bg.jpg", "McPumpBG"}, kNoPicture}},
     &kPumproom},
    {"CPuzzleJaKeypad1",
     kFace,
     "CPuzzleJaKeypad1",
     "scp\\PuzzleJaKeypad1.scp",
     "scp\\PuzzleJaKeypad1Interface.scp",
     {{{"Jpg\\p_ja_keypad1_bg.jpg", "JaKeypad1ViewBG"}, kNoPicture}}},
    {"CPuzzleJaKeypad2",
     kFace,
     "CPuzzleJaKeypad2",
     "scp\\PuzzleJaKeypad2.scp",
     "scp\\PuzzleJaKeypad2Interface.scp",
     {{{"Jpg\\p_ja_keypad2_bg.jpg", "JaKeypad2ViewBG"}, kNoPicture}}},
    {"CPuzzleJaKeypad3",
     kFace,
     "CPuzzleJaKeypad3",
     "scp\\PuzzleJaKeypad3.scp",
     "scp\\PuzzleJaKeypad3Interface.scp",
     {{{"Jpg\\p_ja_keypad3_bg.jpg", "JaKeypad1ViewBG"}, kNoPicture}}},
    {"CPuzzleJaRowboatMap",
     kFace,
     "CPuzzleJaRowboatMap",
     "scp\\PuzzleJaRowboatMap.scp",
     "scp\\PuzzleJaRowboatMapInterface.scp",
     {{{"Jpg\\p_ja_rowboat_bg.jpg", "SpViewBG"}, kNoPicture}}},
    {"CPuzzlePrAthera",
     kFace,
     "CPuzzlePrAthera",
     "scp\\PuzzlePrAthera.scp",
     "scp\\PuzzlePrAtheraInterface.scp",
     {{{"Jpg\\p_pr_athera_bg.jpg", "PrCellBG"}, kNoPicture}}},
    {"CPuzzleMaCavan",
     kFace,
     "CPuzzleMaCavan",
     "scp\\PuzzleMaCavan.scp",
     "scp\\PuzzleMaCavanInterface.scp",
     {{{"Jpg\\p_ma_01_board.jpg", "MaCavanBG"}, kNoPicture}}},
    {"CPuzzleMaPortal",
     kFace,
     "CPuzzleMaPortal",
     "scp\\PuzzleMaPortal.scp",
     "scp\\PuzzleMaPortalInterface.scp",
     {{{"Jpg\\p_ma_portal_bg.jpg", "MaPortalBG"}, kNoPicture}}},
    {"CPuzzleBaDispenser",
     kFace,
     "CPuzzleBaDispenser",
     "scp\\PuzzleBaDispenser.scp",
     "scp\\PuzzleBaDispenserInterface.scp",
     {{{"Jpg\\p_ba_dispf_bg.jpg", "BaDispF"}, {"Jpg\\p_ba_dispc_bg.jpg", "BaDispC"}}}},
    {"CPuzzleBaViewfinder",
     kFace,
     "CPuzzleBaViewfinder",
     "scp\\PuzzleBaViewfinder.scp",
     "scp\\PuzzleBaViewfinderInterface.scp",
     {{{"Jpg\\p_ba_viewfinder_bg.jpg", "BaViewBG"}, kNoPicture}}},
    {"CPuzzleSpBargeMap",
     kFace,
     "CPuzzleSpBargeMap",
     "scp\\PuzzleSpBargeMap.scp",
     "scp\\PuzzleSpBargeMapInterface.scp",
     {{{"Jpg\\p_sp_bargemap_bg.jpg", "SpViewBG"}, kNoPicture}}},
    {"CPuzzleSpElevatorControls",
     kFace,
     "CPuzzleSpElevatorControls",
     "scp\\PuzzleSpElevatorControls.scp",
     "scp\\PuzzleSpElevatorControlsInterface.scp",
     {{{"Jpg\\p_sp_econtrols_panel.jpg", "SpViewBG"}, kNoPicture}}},
    {"CPuzzleSpJetpackMap",
     kFace,
     "CPuzzleSpJetpackMap",
     "scp\\PuzzleSpJetpackMap.scp",
     "scp\\PuzzleSpJetpackMapInterface.scp",
     {{{"Jpg\\p_sp_jetpackmap_bg.jpg", "SpViewBG"}, kNoPicture}}},
    {"CPuzzleSpMedbot",
     kFace,
     "CPuzzleSpMedbot",
     "scp\\PuzzleSpMedbot.scp",
     "scp\\PuzzleSpMedbotInterface.scp",
     {{{"Jpg\\p_sp_medbot_bg.jpg", "SpMedbotBG"}, kNoPicture}}},
    {"CPuzzleNbKooz",
     kFace,
     "CPuzzleNbKooz",
     "scp\\PuzzleNbKooz.scp",
     "scp\\PuzzleNbKoozInterface.scp",
     {{{"Jpg\\p_nb_koozbush_bg.jpg", "NbKoozBG"}, kNoPicture}}},
    {"CPuzzleNcFlute",
     kFace,
     "CPuzzleNcFlute",
     "scp\\PuzzleNcFlute.scp",
     "scp\\PuzzleNcFluteInterface.scp",
     {{{"Jpg\\p_nc_flute_bg.jpg", "NbFluteBG"}, kNoPicture}}},
    {"CPuzzleLpElevatorbox",
     kFace,
     "CPuzzleLpElevatorbox",
     "scp\\PuzzleLpElevatorbox.scp",
     "scp\\PuzzleLpElevatorboxInterface.scp",
     {{{"Jpg\\p_lp_elevatorbox_bg.jpg", "LpPowerBoxBG"}, kNoPicture}}},
    {"CPuzzleLpPowerbox",
     kFace,
     "CPuzzleLpPowerbox",
     "scp\\PuzzleLpPowerbox.scp",
     "scp\\PuzzleLpPowerboxInterface.scp",
     {{{"Jpg\\p_lp_powerbox_bg.jpg", "LpPowerBoxBG"}, kNoPicture}}},
    {"CPuzzleMpLib",
     kFace,
     "CPuzzleMpLib",
     nullptr,
     nullptr,
     {{{"jpg\\p_mp_lib%s_bg.jpg", "Background"}, kNoPicture}}},
    {"CPuzzleEvDiary",
     kFace,
     "CPuzzleEvDiary",
     "scp\\PuzzleEvDiary.scp",
     "scp\\PuzzleEvDiaryInterface.scp",
     {{{"Jpg\\p_ev_diary_bg.jpg", "EvDiaryBG"}, kNoPicture}}},
    {"CPuzzleKaCauldron",
     kFace,
     "CPuzzleKaCauldron",
     "scp\\PuzzleKaCauldron.scp",
     "scp\\PuzzleKaCauldronInterface.scp",
     {{{"Jpg\\p_ka_cauldron_bg.jpg", "KaCauldronBG"}, kNoPicture}}},
    {"CPuzzleBeFishbot",
     kFace,
     "CPuzzleBeFishbot",
     "scp\\PuzzleBeFishbot.scp",
     "scp\\PuzzleBeFishbotInterface.scp",
     {{{"Jpg\\p_be_fishbot_bg.jpg", "BeFishbotBG"}, kNoPicture}}},
}};

}  // namespace

// Returns the table itself, which has static storage, so the reference and any row pointer taken
// from it stay valid for the whole run.
const std::array<PuzzleClass, kPuzzleClassCount>& PuzzleClasses() { return kClasses; }

// A linear scan that compares the whole class name, case-sensitively, against m_Class and never
// the object name; the first match wins and null means no row. "CPuzzleDhSpigot" finds the spigot
// row although it reports "PuzzleDhRing"; "PuzzleDhRing" finds the ring row. TPageOnlyPuzzle
// dereferences the result unchecked, so each of its class names must be in the table.
const PuzzleClass* FindPuzzleClass(std::string_view className) {
  for (const PuzzleClass& row : kClasses) {
    if (className == row.m_Class) return &row;
  }
  return nullptr;
}
