/*
 * Builds two puzzle pages that each accept one inventory object dropped on their zone. CDropPanel
 * picks out a click on the puzzle zone while the interface below drags the expected object and
 * hands it to the class's OnItemGiven. In the update operation it also uses the mouse class step
 * to run the base interface update only while the pointer is off the in-game interface. Every
 * other class step goes to OwnStep, where the cauldron tracks its steam from none to starting to
 * looping. The drop helpers reach the interface below only through its pointer and the one checked
 * cast.
 */
#include "game/puzzles/cauldron_fishbot.h"

#include "engine/script_globals.h"
#include "framework/script_calls.h"
#include "game/intefaceqz/interface_qz.h"
#include "ui/vyx_item.h"
#include "ui/widget.h"

namespace {

using namespace puzzle::steps;
using puzzle::PanelOp;
using puzzle::PanelStep;

constexpr char kKraklenut[] = "kraklenut";
constexpr char kShiny[] = "shiny";
constexpr char kTinInCauldron[] = "bKATinInCauldron";
constexpr char kLaunchEelVideo[] = "bBELaunchEelVideoDH";

// Put first in both update orders, so mouse input is handled before the script and the sprites
// update.
constexpr PanelStep kMouse = Class(CDropPanel::kMouseStep);
constexpr PanelStep kDestroyOrder[] = {kAllZones, kAllSprites, kAllPictures,
                                       kScript,   kPrevious,   kBase};
constexpr PanelStep kCreateOrder[] = {kBase, kAllSprites, kAllPictures, kAllZones, kScript};

// The cauldron: kNoSteam starts with no steam, kHandOver hands the start over to the loop,
// kBlack is the black fill.
constexpr puzzle::ZoneSpec kCauldronZones[] = {{puzzle::kPuzzleZone, {180, 100, 500, 338}}};
constexpr puzzle::SpriteSpec kCauldronSprites[] = {
    {"VYX_SteamStart", "vyx\\p_ka_cauldron_tinstart.VYX", puzzle::kReferenceHeight, false, true,
     true, false, false},
    {"VYX_SteamLoop", "vyx\\p_ka_cauldron_tinloop.VYX", puzzle::kReferenceHeight, false, true, true,
     true, false},
};
// Class indices begin at 1 because index 0 is the drop panel's mouse step, which the update
// operation intercepts.
constexpr std::uint8_t kNoSteam = 1;
constexpr std::uint8_t kHandOver = 2;
constexpr std::uint8_t kBlack = 3;
constexpr PanelStep kCauldronCreate[] = {kBase,     kAllSprites,     kAllPictures,
                                         kAllZones, Class(kNoSteam), kScript};
// The hand-over is checked after the script and before the sprites advance.
constexpr PanelStep kCauldronUpdate[] = {kMouse,       kScript,   Class(kHandOver), kAllSprites,
                                         kAllPictures, kAllZones, kPrevious};
// The black fill comes before the base, so the cauldron draws over a cleared screen.
constexpr PanelStep kCauldronDraw[] = {Class(kBlack), kBase,     kAllPictures, Sprite(0),
                                       Sprite(1),     kAllZones, kPrevious};
constexpr PanelStep kCauldronDisplay[] = {kBase, kAllSprites};

// The fishbot: three parts over its picture, on the wide reference.
constexpr puzzle::ZoneSpec kFishbotZones[] = {{puzzle::kPuzzleZone, {130, 100, 555, 338}}};
constexpr puzzle::SpriteSpec FishbotPart(const char* name, const char* file) {
  return {name, file, puzzle::kWideReferenceHeight, true, true, true, false, false};
}
constexpr puzzle::SpriteSpec kFishbotSprites[] = {
    FishbotPart("VYX_Button", "vyx\\p_be_fishbot_button.VYX"),
    FishbotPart("VYX_Canopy", "vyx\\p_be_fishbot_cano.VYX"),
    FishbotPart("VYX_Plate", "vyx\\p_be_fishbot_plate.VYX"),
};
constexpr PanelStep kFishbotUpdate[] = {kMouse, kPrevious, kScript, kAllSprites};
constexpr PanelStep kFishbotDraw[] = {kBase, kAllPictures, kAllSprites, kPrevious};
constexpr PanelStep kFishbotDisplay[] = {kBase, kAllZones, kAllSprites, kPrevious};

}  // namespace

namespace drop {

// dynamic_cast yields null for any interface that is not the in-game one, and for a null pointer.
InterfaceQZ* InGameInterface(CInterface* previous) { return dynamic_cast<InterfaceQZ*>(previous); }

bool PointerOverInterface(CInterface* previous) {
  const InterfaceQZ* inGame = InGameInterface(previous);
  return inGame != nullptr && inGame->m_PointerOverInterface;
}

bool DropsItem(CInterface* previous, const CWidget* widget, std::int32_t kind, const char* item) {
  // Only a click counts, and only with both the widget and the interface below present.
  if (kind != CInterface::kClic || widget == nullptr || previous == nullptr) return false;
  if (widget->GetName() != puzzle::kPuzzleZone) return false;
  const CItem* dragged = previous->GetDraggedItem();
  return dragged != nullptr && dragged->GetName() == item;
}

void ConsumeItem(CInterface* previous, const char* item) {
  // The object leaves the inventory before the drag is cleared.
  if (previous == nullptr) return;
  previous->RemoveInventoryItem(item);
  previous->SetDraggedItem(nullptr);
}

}  // namespace drop

// ---------------------------------------------------------------------------------------------
// The drop panel

CDropPanel::CDropPanel(const puzzle::PanelSpec& panel, CInterface* previous, const char* item)
    : CSpritePanel(panel, previous, 0), m_Item(item) {}

void CDropPanel::OnWidgetEvent(CWidget* widget, std::int32_t kind, std::uintptr_t) {
  // The event's value is ignored; only the drop test decides.
  if (drop::DropsItem(GetPrevious(), widget, kind, m_Item)) OnItemGiven();
}

void CDropPanel::ClassStep(PanelOp op, std::uint8_t index, std::int32_t ms) {
  // Only the update operation's mouse step is caught here; index 0 under any other operation still
  // goes to OwnStep.
  if (op == PanelOp::kUpdate && index == kMouseStep) {
    // While the mouse is on the in-game interface's widgets, the puzzle's zone hears nothing.
    if (!drop::PointerOverInterface(GetPrevious())) CInterface::Update(ms);
    return;
  }
  OwnStep(op, index, ms);
}

// ---------------------------------------------------------------------------------------------
// The cauldron

CPuzzleKaCauldronInterface::CPuzzleKaCauldronInterface(CInterface* previous, std::int32_t)
    : CDropPanel({puzzle::ClassPictures("CPuzzleKaCauldron"),
                  kCauldronZones,
                  kCauldronSprites,
                  {kCauldronCreate, kCauldronUpdate, kCauldronDraw, kCauldronDisplay,
                   kCauldronDisplay, kDestroyOrder},
                  false},
                 previous, kKraklenut) {}

void CPuzzleKaCauldronInterface::OnItemGiven() {
  // The start animation is rewound to frame 0 and shown before the state changes, so the hand-over
  // counts its frames from the drop.
  CVyxItem* start = GetSteamStart();
  if (start != nullptr) {
    start->SetVisible(true);
    start->m_CurrentFrame = 0;
    start->m_TimeLeft = -1;
  }
  m_Steam = Steam::kStarting;
  drop::ConsumeItem(GetPrevious(), m_Item);
  // The global is written last, after the object is consumed.
  SetScriptGlobalNumber(kTinInCauldron, 1.0f);
}

// Hand-over example: once the start sprite passes frame 49 (kLastStartFrame), which is at frame 50
// or later, it is hidden and the loop is shown from frame 0.
void CPuzzleKaCauldronInterface::OwnStep(PanelOp op, std::uint8_t index, std::int32_t) {
  CVyxItem* start = GetSteamStart();
  CVyxItem* loop = GetSteamLoop();
  // This runs in the create order after the sprites exist and before the script.
  if (op == PanelOp::kCreate && index == kNoSteam) {
    // Not saved: a reopened cauldron starts without steam, whatever the global says.
    m_Steam = Steam::kNone;
  } else if (op == PanelOp::kDraw && index == kBlack) {
    puzzle::ClearScreen();
  } else if (op == PanelOp::kUpdate && index == kHandOver && m_Steam == Steam::kStarting &&
             start != nullptr && loop != nullptr && start->m_CurrentFrame > kLastStartFrame) {
    start->SetVisible(false);
    loop->SetVisible(true);
    loop->m_CurrentFrame = 0;
    loop->m_TimeLeft = -1;
    m_Steam = Steam::kLooping;
  }
}

// ---------------------------------------------------------------------------------------------
// The fishbot

CPuzzleBeFishbotInterface::CPuzzleBeFishbotInterface(CInterface* previous, std::int32_t)
    : CDropPanel({puzzle::ClassPictures("CPuzzleBeFishbot"),
                  kFishbotZones,
                  kFishbotSprites,
                  {kCreateOrder, kFishbotUpdate, kFishbotDraw, kFishbotDisplay, kFishbotDisplay,
                   kDestroyOrder},
                  true},
                 previous, kShiny) {}

void CPuzzleBeFishbotInterface::OnItemGiven() {
  // The write may run a script (a tag method) that closes this page or ends the interface below:
  // the object is taken from that one only while both live on.
  if (!LivesOn(*this, [] { SetScriptGlobalBool(kLaunchEelVideo, true); })) return;
  drop::ConsumeItem(GetPrevious(), m_Item);
}
