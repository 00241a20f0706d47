#include "game/puzzles/dispenser_kooz.h"

#include <array>

#include "core/core.h"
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

constexpr std::array<SpriteSpec, 2> kKoozSprites{{
    {"VYX_Berries", "vyx\\p_nb_koozbush_berries.VYX", kReferenceHeight, true, true, true, false,
     false},
    {"VYX_Glowbugs", "vyx\\p_nb_koozbush_glowbugs.VYX", kReferenceHeight, true, false, false, true,
     false},
}};

// The far picture shows first; the close one waits for the scripts.
constexpr CInventoryPuzzleInterface::Shape kDispenser{kDispenserSprites, "CPuzzleBaDispenser", 1,
                                                      true, true};
constexpr CInventoryPuzzleInterface::Shape kKooz{kKoozSprites, "CPuzzleNbKooz", 1, false, false};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The shared part

CInventoryPuzzleInterface::CInventoryPuzzleInterface(const Shape& shape, CInterface* previous)
    : m_Shape(shape), m_Previous(previous) {
  puzzle::SetBackCursor(true);
}

CInventoryPuzzleInterface::~CInventoryPuzzleInterface() {
  puzzle::SetBackCursor(false);
  CInventoryPuzzleInterface::Destroy();
}

bool CInventoryPuzzleInterface::Create(const char* scriptFile) {
  if (!CInterface::Create(scriptFile)) return false;
  m_Initialised = true;
  CCore& core = Core();
  for (const SpriteSpec& row : m_Shape.m_Sprites) {
    CVyxItem* sprite = puzzle::MakeSprite(row, m_ScriptId);
    core.RegisterItem(sprite);
    m_Sprites.push_back(sprite);
  }
  for (const PuzzlePicture& row : puzzle::ClassPictures(m_Shape.m_Class)) {
    CJpegItem* picture = puzzle::MakePicture(row.m_Item, row.m_File);
    picture->SetVisible(m_Pictures.size() < m_Shape.m_ShownPictures);
    core.RegisterItem(picture);
    m_Pictures.push_back(picture);
  }
  BuildZones();
  core.m_ScriptManager.InitializeScript(m_ScriptId);
  return true;
}

template <class Widget>
Widget* CInventoryPuzzleInterface::AddZone(CContainerWidget& parent, Widget* zone) {
  zone->SetEnabled(true);
  parent.AddWidget(zone, false);
  m_Zones.push_back(zone);
  m_ZoneParents.push_back(&parent);
  return zone;
}

void CInventoryPuzzleInterface::Destroy() {
  // Children leave before their parents, so every parent is still alive when asked.
  while (!m_Zones.empty()) {
    puzzle::DeleteWidget(m_ZoneParents.back(), m_Zones.back());
    m_Zones.pop_back();
    m_ZoneParents.pop_back();
  }
  ForgetHoveredWidget();
  CCore& core = Core();
  for (CVyxItem* sprite : m_Sprites) core.UnRegisterItem(sprite);
  m_Sprites.clear();
  for (CJpegItem* picture : m_Pictures) core.UnRegisterItem(picture);
  m_Pictures.clear();
  if (m_Initialised) {
    m_Initialised = false;
    core.m_ScriptManager.UnInitializeScript(m_ScriptId);
  }
  m_Previous = nullptr;
  CInterface::Destroy();
}

template <typename Answer, typename... Args, typename... Passed>
Answer CInventoryPuzzleInterface::Forward(Answer (CInterface::*operation)(Args...), Answer none,
                                          Passed&&... args) {
  if (m_Previous == nullptr) return none;
  return (m_Previous->*operation)(std::forward<Passed>(args)...);
}

bool CInventoryPuzzleInterface::PlayDialog(const char* name, std::int32_t box, std::int32_t line,
                                           std::uint32_t colour, CSoundManagerEx* sounds) {
  return puzzle::PassDialog(m_Previous, m_Shape.m_PassesDialogs, name, box, line, colour, sounds);
}

void CInventoryPuzzleInterface::StopDialog() {
  puzzle::PassStopDialog(m_Previous, m_Shape.m_PassesDialogs);
}

bool CInventoryPuzzleInterface::AddInventoryItem(CItem* item) {
  return Forward(&CInterface::AddInventoryItem, false, item);
}

bool CInventoryPuzzleInterface::RemoveInventoryItem(const char* name) {
  return Forward(&CInterface::RemoveInventoryItem, false, name);
}

void CInventoryPuzzleInterface::SetDraggedItem(CItem* item) {
  if (m_Previous != nullptr) m_Previous->SetDraggedItem(item);
}

CItem* CInventoryPuzzleInterface::GetDraggedItem() {
  return Forward(&CInterface::GetDraggedItem, static_cast<CItem*>(nullptr));
}

void CInventoryPuzzleInterface::OnWidgetEvent(CWidget* widget, std::int32_t kind,
                                              std::uintptr_t value) {
  if (m_Shape.m_BaseWidgetEvents && widget != nullptr)
    CInterface::OnWidgetEvent(widget, kind, value);
}

bool CInventoryPuzzleInterface::PointerOverPrevious() const {
  const auto* inGame = dynamic_cast<const InterfaceQZ*>(m_Previous);
  return inGame != nullptr && inGame->m_PointerOverInterface;
}

void CInventoryPuzzleInterface::UpdateOwnWidgets(std::int32_t milliseconds) {
  if (!PointerOverPrevious()) CInterface::Update(milliseconds);
}

void CInventoryPuzzleInterface::UpdateScript(std::int32_t milliseconds) {
  Core().m_ScriptManager.ScriptUpdate(m_ScriptId, static_cast<std::uint32_t>(milliseconds));
}

void CInventoryPuzzleInterface::UpdateSprites(std::int32_t milliseconds) {
  for (CVyxItem* sprite : m_Sprites) sprite->Update(milliseconds);
}

void CInventoryPuzzleInterface::UpdatePictures(std::int32_t milliseconds) {
  for (CJpegItem* picture : m_Pictures) picture->Update(milliseconds);
}

void CInventoryPuzzleInterface::UpdatePrevious(std::int32_t milliseconds) {
  if (m_Previous != nullptr) m_Previous->Update(milliseconds);
}

void CInventoryPuzzleInterface::DrawLayers() {
  puzzle::ClearScreen();
  CInterface::Draw();
  for (CJpegItem* picture : m_Pictures) picture->OnPaint();
  for (CVyxItem* sprite : m_Sprites) sprite->OnPaint();
  if (m_Previous != nullptr) m_Previous->Draw();
}

void CInventoryPuzzleInterface::DisplaySprites(bool restore) {
  for (CVyxItem* sprite : m_Sprites) restore ? sprite->RestoreDisplay() : sprite->ReleaseDisplay();
}

void CInventoryPuzzleInterface::DisplayPrevious(bool restore) {
  if (m_Previous == nullptr) return;
  restore ? m_Previous->RestoreDisplay() : m_Previous->ReleaseDisplay();
}

// ---------------------------------------------------------------------------------------------
// The dispenser

CPuzzleBaDispenserInterface::CPuzzleBaDispenserInterface(CInterface* previous, std::int32_t)
    : CInventoryPuzzleInterface(kDispenser, previous) {}

void CPuzzleBaDispenserInterface::BuildZones() {
  auto* zone = AddZone(*m_Root, new CContainerWidget(puzzle::kPuzzleZone, 0.0f, 0.0f, 0.8f, 0.6f, 1,
                                                     -1, true, false));
  AddZone(*zone, new CWidget("CloserView", 0.0f, 0.3f, 0.3f, 0.4f, 10, -1, true, false));
}

void CPuzzleBaDispenserInterface::Update(std::int32_t milliseconds) {
  UpdateOwnWidgets(milliseconds);
  UpdatePrevious(milliseconds);
  UpdateScript(milliseconds);
  UpdateSprites(milliseconds);
  UpdatePictures(milliseconds);
}

void CPuzzleBaDispenserInterface::Draw() { DrawLayers(); }

void CPuzzleBaDispenserInterface::ReleaseDisplay() {
  CInterface::ReleaseDisplay();
  for (CWidget* zone : Zones()) zone->ReleaseDisplay();
  DisplayPrevious(false);
  DisplaySprites(false);
}

void CPuzzleBaDispenserInterface::RestoreDisplay() {
  CInterface::RestoreDisplay();
  for (CWidget* zone : Zones()) zone->RestoreDisplay();
  DisplayPrevious(true);
  DisplaySprites(true);
}

// ---------------------------------------------------------------------------------------------
// The kooz bush

CPuzzleNbKoozInterface::CPuzzleNbKoozInterface(CInterface* previous, std::int32_t)
    : CInventoryPuzzleInterface(kKooz, previous) {}

void CPuzzleNbKoozInterface::BuildZones() {
  AddZone(*m_Root, new CWidget(puzzle::kPuzzleZone, 0.1625f, 100.0f / 600.0f, 0.69375f, 0.563333f,
                               0, -1, true, false));
}

void CPuzzleNbKoozInterface::Update(std::int32_t milliseconds) {
  UpdateOwnWidgets(milliseconds);
  UpdateScript(milliseconds);
  UpdateSprites(milliseconds);
  UpdatePictures(milliseconds);
  for (CWidget* zone : Zones()) zone->Update(milliseconds);
  UpdatePrevious(milliseconds);
}

void CPuzzleNbKoozInterface::Draw() { DrawLayers(); }

void CPuzzleNbKoozInterface::ReleaseDisplay() {
  CInterface::ReleaseDisplay();
  DisplaySprites(false);
}

void CPuzzleNbKoozInterface::RestoreDisplay() {
  CInterface::RestoreDisplay();
  DisplaySprites(true);
}
