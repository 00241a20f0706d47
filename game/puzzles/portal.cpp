/*
 * Builds the portal panel: three sprites, one zone, and six step lists handed to CSpritePanel, one
 * each for create, update, draw, release, restore and destroy.
 */
#include "game/puzzles/portal.h"

namespace {

using namespace puzzle::steps;
using puzzle::PanelStep;

constexpr puzzle::ZoneSpec kZones[] = {{puzzle::kPuzzleZone, {130, 100, 555, 338}}};

// Every portal sprite starts hidden and is never held stopped; only pixel hit and looping vary.
constexpr puzzle::SpriteSpec Portal(const char* name, const char* file, bool pixelHit,
                                    bool looping) {
  return {name, file, puzzle::kWideReferenceHeight, false, true, pixelHit, looping, false};
}
// The apparition answers anywhere in its frame, the other two on their drawn pixels only.
constexpr puzzle::SpriteSpec kSprites[] = {
    Portal("VYX_PortalApparition", "vyx\\p_ma_portal_pa.VYX", false, false),
    Portal("VYX_PortalLoop", "vyx\\p_ma_portal_pl.VYX", true, true),
    Portal("VYX_PortalFruit", "vyx\\p_ma_portal_pf.VYX", true, false),
};

// Sprites are created before the pictures, and the script last.
constexpr PanelStep kCreateOrder[] = {kBase, kAllSprites, kAllPictures, kAllZones, kScript};
constexpr PanelStep kUpdateOrder[] = {kBase, kPrevious, kScript, kAllSprites};
constexpr PanelStep kDrawOrder[] = {kBase, kAllPictures, kAllSprites, kPrevious};
// Release and restore differ only in order: release steps the interface below before the sprites,
// restore after them.
constexpr PanelStep kReleaseOrder[] = {kBase, kAllPictures, kAllZones, kPrevious, kAllSprites};
constexpr PanelStep kRestoreOrder[] = {kBase, kAllPictures, kAllZones, kAllSprites, kPrevious};
constexpr PanelStep kDestroyOrder[] = {kAllZones, kAllSprites, kAllPictures,
                                       kScript,   kPrevious,   kBase};

}  // namespace

CPuzzleMaPortalInterface::CPuzzleMaPortalInterface(CInterface* previous, std::int32_t variant)
    : CSpritePanel(
          {puzzle::ClassPictures("CPuzzleMaPortal"),
           kZones,
           kSprites,
           {kCreateOrder, kUpdateOrder, kDrawOrder, kReleaseOrder, kRestoreOrder, kDestroyOrder},
           true},
          previous, variant) {}
