#include "game/puzzles/flute.h"

#include "core/core.h"
#include "ui/item.h"
#include "ui/widget.h"

namespace {

// A grid edge as a screen fraction. A size is taken as the difference of its two edges: the
// float sum of a position and a plain size can land past the next pixel's edge, and the hit test
// would give that pixel to the hole.
float GridX(std::int32_t px) { return float(px) / 800.0f; }
float GridY(std::int32_t py) { return float(py) / 600.0f; }

}  // namespace

CPuzzleNcFluteInterface::CPuzzleNcFluteInterface(CInterface* previous)
    : CPuzzleInterface({true, false}, previous, 0) {}

void CPuzzleNcFluteInterface::BuildItems() {
  AddPicture("NbFluteBG", "Jpg\\p_nc_flute_bg.jpg");
  AddZone(puzzle::kPuzzleZone, 0.1625f, 100.0f / 600.0f, 0.69375f, 0.563333f);
  // Added after the zone, so a point inside a hole belongs to the hole.
  for (const flute::Hole& hole : flute::kHoles) {
    const std::int32_t right = hole.m_Left + flute::kHoleSize;
    const std::int32_t bottom = flute::kHoleTop + flute::kHoleSize;
    AddZone(hole.m_Name, GridX(hole.m_Left), GridY(flute::kHoleTop),
            GridX(right) - GridX(hole.m_Left), GridY(bottom) - GridY(flute::kHoleTop));
  }
}

void CPuzzleNcFluteInterface::Update(std::int32_t milliseconds) {
  CInterface::Update(milliseconds);
  CCore::GetInstance()->m_ScriptManager.ScriptUpdate(m_ScriptId,
                                                     static_cast<std::uint32_t>(milliseconds));
  for (CItem* item : Items()) item->Update(milliseconds);
  for (CWidget* zone : Zones()) zone->Update(milliseconds);
  if (CInterface* previous = GetPrevious()) previous->Update(milliseconds);
}

void CPuzzleNcFluteInterface::Draw() {
  puzzle::ClearScreen();
  CPuzzleInterface::Draw();
}

void CPuzzleNcFluteInterface::ReleaseDisplay() { CInterface::ReleaseDisplay(); }

void CPuzzleNcFluteInterface::RestoreDisplay() { CInterface::RestoreDisplay(); }

CPuzzleNcFlute::CPuzzleNcFlute()
    : CInterfacePage(
          {"CPuzzleNcFlute", "scp\\PuzzleNcFlute.scp", "scp\\PuzzleNcFluteInterface.scp"}, 0) {}

CInterface* CPuzzleNcFlute::MakeInterface(CInterface* previous) {
  return new CPuzzleNcFluteInterface(previous);
}
