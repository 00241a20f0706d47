/*
 * Builds the flute as a sprite panel with no sprites: the class's pictures, one puzzle zone, six
 * hole zones and a step list for each operation. Its only class step clears the screen during
 * Draw, and it comes first in the draw list so the black lies under the picture and the holes.
 */
#include "game/puzzles/flute.h"

namespace {

using namespace puzzle::steps;
using puzzle::PanelStep;

// The zone first and the holes after it, so a point inside a hole belongs to the hole.
constexpr puzzle::ZoneSpec kZones[] = {
    {puzzle::kPuzzleZone, {130, 100, 555, 338}},
    {"Hole1", {403, 215, 36, 36}},
    {"Hole2", {444, 215, 36, 36}},
    {"Hole3", {483, 215, 36, 36}},
    {"Hole4", {523, 215, 36, 36}},
    {"Hole5", {563, 215, 36, 36}},
    {"Hole6", {605, 215, 36, 36}},
};

constexpr PanelStep kCreateOrder[] = {kBase, kAllPictures, kAllZones, kScript};
// The interface below updates last, after the flute's own parts.
constexpr PanelStep kUpdateOrder[] = {kBase, kScript, kAllPictures, kAllZones, kPrevious};
// Black under everything. The holes draw nothing, "PuzzleZone" is not drawn.
constexpr PanelStep kDrawOrder[] = {Class(CPuzzleNcFluteInterface::kBlackFill),
                                    kBase,
                                    kAllPictures,
                                    Zone(1),
                                    Zone(2),
                                    Zone(3),
                                    Zone(4),
                                    Zone(5),
                                    Zone(6),
                                    kPrevious};
// The same list fills both display slots; only the base takes part.
constexpr PanelStep kDisplayOrder[] = {kBase};
// The zones go before the pictures, and the base goes last.
constexpr PanelStep kDestroyOrder[] = {kAllZones, kAllPictures, kScript, kPrevious, kBase};

}  // namespace

// The empty braces give the panel no sprites; the variant passes through unchanged.
CPuzzleNcFluteInterface::CPuzzleNcFluteInterface(CInterface* previous, std::int32_t variant)
    : CSpritePanel(
          {puzzle::ClassPictures("CPuzzleNcFlute"),
           kZones,
           {},
           {kCreateOrder, kUpdateOrder, kDrawOrder, kDisplayOrder, kDisplayOrder, kDestroyOrder},
           false},
          previous, variant) {}

// The index is ignored, so any class step in the draw list clears the screen. Class steps appear
// in no other list, so nothing else ever happens here.
void CPuzzleNcFluteInterface::ClassStep(puzzle::PanelOp op, std::uint8_t, std::int32_t) {
  if (op == puzzle::PanelOp::kDraw) puzzle::ClearScreen();
}
