/*
 * Defines the elevator controls, the elevator box and the power box as constant tables passed to
 * CSpritePanel. The controls have their own sprite, zone and step lists. The two boxes go through
 * BoxSpec, which gives both one zone and one set of update, draw and display lists, so only their
 * sprite tables and create lists differ. All three share one destroy list. A Sprite(n) step names
 * the nth entry of the panel's sprite table, which is why both box tables keep the slot order of
 * Slot.
 */
#include "game/puzzles/panels.h"

using namespace puzzle::steps;
using puzzle::PanelStep;
using puzzle::SpriteSpec;
using puzzle::ZoneSpec;

namespace {

// The panels use the standard reference height; the medbot and the portal use the wide one.
constexpr std::int32_t kHeight = puzzle::kReferenceHeight;

// Every panel sprite answers the mouse over its drawn pixels only and plays once; `stopped`
// keeps it on frame 0 until a script starts it.
constexpr SpriteSpec Button(const char* name, const char* file, bool visible, bool stopped = true) {
  // Positions: name, file, height, visible, a flag every panel sprite sets, pixel hit, loop,
  // stopped.
  return {name, file, kHeight, visible, true, true, false, stopped};
}

// The elevator controls: the up button, the down button.
constexpr SpriteSpec kControlSprites[] = {
    Button("VYX_Up", "vyx\\p_sp_econtrols_upper.VYX", true, false),
    Button("VYX_Down", "vyx\\p_sp_econtrols_lower.VYX", true, false),
};
constexpr ZoneSpec kControlZone[] = {{puzzle::kPuzzleZone, {247, 72, 376, 359}}};

constexpr PanelStep kControlCreate[] = {kBase,        Sprite(0), Sprite(1),
                                        kAllPictures, kAllZones, kScript};
// The controls update the script before the sprites, down before up, and this list never steps the
// interface below.
constexpr PanelStep kControlUpdate[] = {kBase, kScript, Sprite(1), Sprite(0), kAllZones};
constexpr PanelStep kControlDraw[] = {kBase,     kAllPictures, Sprite(1),
                                      Sprite(0), kAllZones,    kPrevious};
// Both display passes use this list; here the interface below comes before the zones.
constexpr PanelStep kControlDisplay[] = {kBase, Sprite(1), Sprite(0), kPrevious, kAllZones};

// The boxes by slot: A the open lid, B the closed lid, C the switch, D the switch turned off.
// The elevator box's D steps from the start, hidden or not, to rest on its last frame.
constexpr SpriteSpec kElevatorBoxSprites[] = {
    Button("VYX_LidOpen", "vyx\\p_lp_elevatorbox_lidopen.VYX", true),
    Button("VYX_LidClose", "vyx\\p_lp_elevatorbox_lidclose.VYX", false),
    Button("VYX_SwitchOn", "vyx\\p_lp_elevatorbox_switchon.VYX", true),
    Button("VYX_SwitchOff", "vyx\\p_lp_elevatorbox_switchoff.VYX", false, false),
};
// Only the closed lid starts shown, and every power box sprite stays on frame 0 until the script
// starts it.
constexpr SpriteSpec kPowerBoxSprites[] = {
    Button("VYX_LidOpen", "vyx\\p_lp_powerbox_lidopen.VYX", false),
    Button("VYX_Lid", "vyx\\p_lp_powerbox_lid.VYX", true),
    Button("VYX_Switch", "vyx\\p_lp_powerbox_switch.VYX", false),
    Button("VYX_SwitchOff", "vyx\\p_lp_powerbox_switchoff.VYX", false),
};
// The slots index both box tables, so A to D must keep the same order in each.
enum Slot : std::uint8_t { kA, kB, kC, kD };
constexpr ZoneSpec kBoxZone[] = {{puzzle::kPuzzleZone, {130, 100, 555, 338}}};

constexpr PanelStep kElevatorBoxCreate[] = {kBase,      Sprite(kA),   Sprite(kB), Sprite(kC),
                                            Sprite(kD), kAllPictures, kAllZones,  kScript};
// Same slots as the elevator box, created closed lid first, then the switch, then the open lid;
// each slot keeps its index.
constexpr PanelStep kPowerBoxCreate[] = {kBase,      Sprite(kB),   Sprite(kC), Sprite(kA),
                                         Sprite(kD), kAllPictures, kAllZones,  kScript};
constexpr PanelStep kBoxUpdate[] = {kBase, kScript, kAllSprites, kAllZones};
// Both switches are drawn before both lids.
constexpr PanelStep kBoxDraw[] = {kBase,      kAllPictures, Sprite(kC), Sprite(kD),
                                  Sprite(kA), Sprite(kB),   kAllZones,  kPrevious};
constexpr PanelStep kBoxDisplay[] = {kBase, kAllSprites, kPrevious, kAllZones};

// Shared by all three panels: zones, sprites and pictures go before the script, the interface
// below and the base.
constexpr PanelStep kDestroy[] = {kAllZones, kAllSprites, kAllPictures, kScript, kPrevious, kBase};

// Both box constructors call this; the trailing flag is false, as it is for the controls.
puzzle::PanelSpec BoxSpec(const char* className, std::span<const SpriteSpec> sprites,
                          std::span<const PanelStep> create) {
  return {puzzle::ClassPictures(className),
          kBoxZone,
          sprites,
          {create, kBoxUpdate, kBoxDraw, kBoxDisplay, kBoxDisplay, kDestroy},
          false};
}

}  // namespace

CPuzzleSpElevatorControlsInterface::CPuzzleSpElevatorControlsInterface(CInterface* previous,
                                                                       std::int32_t variant)
    : CSpritePanel({puzzle::ClassPictures("CPuzzleSpElevatorControls"),
                    kControlZone,
                    kControlSprites,
                    {kControlCreate, kControlUpdate, kControlDraw, kControlDisplay, kControlDisplay,
                     kDestroy},
                    false},
                   previous, variant) {}

CPuzzleLpElevatorboxInterface::CPuzzleLpElevatorboxInterface(CInterface* previous,
                                                             std::int32_t variant)
    : CSpritePanel(BoxSpec("CPuzzleLpElevatorbox", kElevatorBoxSprites, kElevatorBoxCreate),
                   previous, variant) {}

CPuzzleLpPowerboxInterface::CPuzzleLpPowerboxInterface(CInterface* previous, std::int32_t variant)
    : CSpritePanel(BoxSpec("CPuzzleLpPowerbox", kPowerBoxSprites, kPowerBoxCreate), previous,
                   variant) {}
