#include "game/puzzles/puzzle_frame.h"

#include <algorithm>

#include "core/core.h"
#include "framework/directdraw_window.h"
#include "ui/jpeg_item.h"
#include "ui/vyx_item.h"
#include "ui/widget.h"

namespace {

// Takes the item out of the widget's hands before its owner deletes or unregisters it: the
// widget would delete it again.
void TakeOutOf(CWidget* widget, const CItem* item) {
  if (widget != nullptr && item != nullptr && widget->m_Item == item) widget->m_Item = nullptr;
}

// The zone added last goes first.
void RemoveZones(CContainerWidget* root, std::vector<CWidget*>& zones) {
  for (auto zone = zones.rbegin(); zone != zones.rend(); ++zone) puzzle::DeleteWidget(root, *zone);
  zones.clear();
}

}  // namespace

namespace puzzle {

CJpegItem* MakePicture(const char* name, const char* file) {
  auto* picture = new CJpegItem();
  picture->Create(name, file, &Core().m_Window, 0.0f, kTop);
  picture->SetVisible(true);
  return picture;
}

CVyxItem* MakeSprite(const char* name, const char* file, std::int32_t referenceHeight,
                     std::int32_t period) {
  return NewVyxItem(name, file, period, 0.0f, kTop, kReferenceWidth, referenceHeight);
}

CWidget* MakeZone(CContainerWidget& root, const char* name, float x, float y, float width,
                  float height) {
  auto* zone = new CWidget(name, x, y, width, height, 0, -1, true, false);
  zone->SetEnabled(true);
  root.AddWidget(zone, false);
  return zone;
}

void SetBackCursor(bool pageOpen) {
  Core().Cursor(kBackCursorSlot, pageOpen ? kGoBackCursor : kGoCloserCursor);
}

void ClearScreen() { BackBuffer.Clear(kOpaqueBlack); }

bool PassDialog(CInterface* below, bool passes, const char* name, std::int32_t panel,
                std::int32_t line, std::uint32_t colour, CSoundManagerEx* sounds) {
  if (!passes || below == nullptr) return false;
  return below->PlayDialog(name, panel, line, colour, sounds);
}

void EndInterface(CInterface*& interface) {
  if (interface == nullptr) return;
  CInterface* own = interface;
  interface = nullptr;
  own->Destroy();
  delete own;
}

void PassStopDialog(CInterface* below, bool passes) {
  if (passes && below != nullptr) below->StopDialog();
}

}  // namespace puzzle

// ---------------------------------------------------------------------------------------------
// The page-only page

CPagePuzzle::CPagePuzzle(const Shape& shape, std::int32_t variant)
    : m_Shape(shape), m_Variant(variant) {
  puzzle::SetBackCursor(true);
}

CPagePuzzle::~CPagePuzzle() {
  puzzle::SetBackCursor(false);
  CPagePuzzle::Destroy();
}

bool CPagePuzzle::Init() {
  if (!CModule::Create(m_Shape.m_ObjectName, m_Shape.m_PageScript, puzzle::kModuleValue)) {
    return false;
  }
  m_Initialised = true;
  CInterface* current = Core().m_CurInterface;
  m_Root = current != nullptr ? current->GetRoot() : nullptr;
  if (m_Root != nullptr && !m_Shape.m_KeepsRootItem) {
    m_SavedRootItem = m_Root->m_Item;
    m_RootSaved = true;
  }
  BuildItems();
  RegisterBuiltSprites();
  Core().m_ScriptManager.InitializeScript(m_ScriptId);
  return true;
}

void CPagePuzzle::RegisterBuiltSprites() {
  // The registry keeps the build order: the scripts find the first item of a name.
  for (; m_SpritesRegistered < m_Sprites.size(); ++m_SpritesRegistered) {
    Core().RegisterItem(m_Sprites[m_SpritesRegistered]);
  }
}

void CPagePuzzle::AddPicture(const char* name, const char* file) {
  RegisterBuiltSprites();
  m_Picture = puzzle::MakePicture(name, file);
  if (m_Shape.m_Picture == PictureHold::kRegistered || m_Root == nullptr) {
    Core().RegisterItem(m_Picture);
    m_PictureRegistered = true;
    return;
  }
  // The root's former item is the saved one; it is not deleted here.
  m_Root->m_Item = m_Picture;
  m_Root->m_ItemAlign = CWidget::kDefaultItemAlign;
}

CWidget* CPagePuzzle::AddZone(const char* name, float x, float y, float width, float height) {
  RegisterBuiltSprites();
  CWidget* zone = nullptr;
  if (m_Root != nullptr) {
    zone = puzzle::MakeZone(*m_Root, name, x, y, width, height);
  } else {
    zone = new CWidget(name, x, y, width, height, 0, -1, true, false);
    zone->SetEnabled(true);
  }
  m_Zones.push_back(zone);
  return zone;
}

CVyxItem* CPagePuzzle::AddSprite(const char* name, const char* file, std::int32_t referenceHeight) {
  RegisterBuiltSprites();
  CVyxItem* sprite = puzzle::MakeSprite(name, file, referenceHeight);
  m_Sprites.push_back(sprite);
  return sprite;
}

void CPagePuzzle::DestroyPicture() {
  if (m_Picture == nullptr) return;
  CJpegItem* picture = m_Picture;
  m_Picture = nullptr;
  TakeOutOf(m_Root, picture);
  if (m_PictureRegistered) {
    Core().UnRegisterItem(picture);
  } else {
    // Shown by the root widget, so an interface may be dragging it: all of them let it go.
    Core().ForgetRegisteredObject(picture);
    picture->Reset();
    delete picture;
  }
  m_PictureRegistered = false;
}

// Each class in its own order: the picture, the zones, the sprites; or, for the picture that
// goes last, the zones, the sprites, the picture.
void CPagePuzzle::Destroy() {
  CCore& core = Core();
  if (!m_Shape.m_PictureLast) DestroyPicture();
  RemoveZones(m_Root, m_Zones);
  if (CInterface* current = core.m_CurInterface) current->ForgetHoveredWidget();
  for (CVyxItem* sprite : m_Sprites) {
    TakeOutOf(m_Root, sprite);
    core.UnRegisterItem(sprite);
  }
  m_Sprites.clear();
  m_SpritesRegistered = 0;
  DestroyPicture();
  if (m_RootSaved && m_Root != nullptr) {
    // Whatever a script showed there meanwhile, the root gets back what it showed before.
    m_Root->m_Item = m_SavedRootItem;
    m_Root->m_ItemAlign = CWidget::kDefaultItemAlign;
  }
  m_RootSaved = false;
  m_SavedRootItem = nullptr;
  m_Root = nullptr;
  if (m_Initialised) {
    m_Initialised = false;
    core.m_ScriptManager.UnInitializeScript(m_ScriptId);
  }
  CModule::Destroy();
}

void CPagePuzzle::Update(std::int32_t milliseconds) {
  for (CVyxItem* sprite : m_Sprites) sprite->Update(milliseconds);
  Core().m_ScriptManager.ScriptUpdate(m_ScriptId, static_cast<std::uint32_t>(milliseconds));
}

void CPagePuzzle::Draw() {
  if (m_Shape.m_ClearsScreen) puzzle::ClearScreen();
  if (m_Picture != nullptr && m_PictureRegistered) m_Picture->OnPaint();
  for (CVyxItem* sprite : m_Sprites) sprite->OnPaint();
}

void CPagePuzzle::ReleaseDisplay() {
  if (!m_Shape.m_ForwardsDisplay) return;
  for (CVyxItem* sprite : m_Sprites) sprite->ReleaseDisplay();
}

void CPagePuzzle::RestoreDisplay() {
  if (!m_Shape.m_ForwardsDisplay) return;
  for (CVyxItem* sprite : m_Sprites) sprite->RestoreDisplay();
}

// ---------------------------------------------------------------------------------------------
// The interface page

CInterfacePage::CInterfacePage(const Shape& shape, std::int32_t variant)
    : m_Shape(shape), m_Variant(variant) {}

CInterfacePage::~CInterfacePage() { CInterfacePage::Destroy(); }

bool CInterfacePage::Init() {
  if (!CModule::Create(m_Shape.m_ObjectName, m_Shape.m_PageScript, puzzle::kModuleValue)) {
    return false;
  }
  CCore& core = Core();
  m_Previous = core.m_CurInterface;
  m_Interface = MakeInterface(m_Previous);
  if (m_Interface == nullptr) return false;
  if (!m_Interface->Create(m_Shape.m_InterfaceScript) && m_Interface->GetRoot() == nullptr) {
    // Without a root the interface can be neither updated nor drawn: the page closes and the
    // previous interface stays.
    puzzle::EndInterface(m_Interface);
    return false;
  }
  core.SetCurInterface(m_Interface);
  return true;
}

void CInterfacePage::Destroy() {
  if (m_Interface != nullptr) {
    CInterface* own = m_Interface;
    m_Interface = nullptr;
    // The previous interface is current again before the own one goes, so nothing that the
    // teardown runs can reach a half-deleted interface through the core.
    if (Core().m_CurInterface == own) Core().SetCurInterface(m_Previous);
    puzzle::EndInterface(own);
  }
  m_Previous = nullptr;
  CModule::Destroy();
}

void CInterfacePage::Draw() { puzzle::ClearScreen(); }

void CInterfacePage::ReleaseDisplay() {
  if (m_Previous != nullptr) m_Previous->ReleaseDisplay();
}

void CInterfacePage::RestoreDisplay() {
  if (m_Previous != nullptr) m_Previous->RestoreDisplay();
}
