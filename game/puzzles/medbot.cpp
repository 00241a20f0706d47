/*
 * Builds the medbot panel from constant tables handed to CSpritePanel: three sprites laid out on
 * the wide reference height, one zone, and step lists for creation, update, draw, both display
 * passes and destruction.
 */
#include "game/puzzles/medbot.h"

using namespace puzzle::steps;
using puzzle::PanelStep;
using puzzle::SpriteSpec;

namespace {

constexpr std::int32_t kWide = puzzle::kWideReferenceHeight;
// Indices into kSprites in its order; Sprite(kStandby) is entry 1, so the enum and the array must
// change together.
enum MedbotSprite : std::uint8_t { kVisor, kStandby, kTalking };

// The visor answers anywhere in its frame; the character only over its drawn pixels.
constexpr SpriteSpec kSprites[] = {
    {"VYX_MedbotVisor", "vyx\\p_sp_medbot_visor.VYX", kWide, true, true, false, false, false},
    {"VYX_Jakar_standby", "vyx\\p_sp_medbot_jakar1a.VYX", kWide, false, true, true, true, false},
    {"VYX_Jakar_talking", "vyx\\p_sp_medbot_jakar1b.VYX", kWide, false, true, true, true, false},
};
constexpr puzzle::ZoneSpec kZone[] = {{puzzle::kPuzzleZone, {130, 100, 555, 338}}};

// The script is created last, once every sprite, picture and zone exists.
constexpr PanelStep kCreate[] = {kBase,        Sprite(kVisor), Sprite(kStandby), Sprite(kTalking),
                                 kAllPictures, kAllZones,      kScript};
// The interface below first, so its dialogue playback and subtitles advance before the script.
constexpr PanelStep kUpdate[] = {kBase,          kPrevious,        kScript,
                                 Sprite(kVisor), Sprite(kTalking), Sprite(kStandby)};
// Pictures first, then the character, then the visor over it.
constexpr PanelStep kDraw[] = {kBase,          kAllPictures, Sprite(kTalking), Sprite(kStandby),
                               Sprite(kVisor), kPrevious};
constexpr PanelStep kDisplay[] = {
    kBase, kAllPictures, kAllZones, Sprite(kVisor), Sprite(kTalking), Sprite(kStandby), kPrevious};
// The base is torn down last, after the script and the interface below.
constexpr PanelStep kDestroy[] = {kAllZones,    Sprite(kVisor), Sprite(kTalking), Sprite(kStandby),
                                  kAllPictures, kScript,        kPrevious,        kBase};

}  // namespace

CPuzzleSpMedbotInterface::CPuzzleSpMedbotInterface(CInterface* previous, std::int32_t variant)
    : CSpritePanel({puzzle::ClassPictures("CPuzzleSpMedbot"),
                    kZone,
                    kSprites,
                    {kCreate, kUpdate, kDraw, kDisplay, kDisplay, kDestroy},
                    true},
                   previous, variant) {}
