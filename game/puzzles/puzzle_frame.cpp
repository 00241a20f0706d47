#include "game/puzzles/puzzle_frame.h"

#include <algorithm>
#include <utility>

#include "engine/core.h"
#include "framework/directdraw_window.h"
#include "framework/script_calls.h"
#include "ui/jpeg_item.h"
#include "ui/vyx_item.h"
#include "ui/widget.h"

namespace {

// Zones a reloaded root took with it are gone already; the zone added last goes first.
void RemoveZones(CContainerWidget* root, std::vector<CWeak<CWidget>>& zones) {
  for (auto held = zones.rbegin(); held != zones.rend(); ++held) {
    CWidget* zone = held->Get();
    puzzle::DeleteWidget(root, zone);
  }
  zones.clear();
}

}  // namespace

namespace puzzle {

CJpegItem* MakePicture(const char* name, const char* file) {
  auto* picture = new CJpegItem();
  picture->Create(name, file, &Core().Window(), 0.0f, kTop);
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
  Retire(own);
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
  if (!IsRetired()) CPagePuzzle::OnRetire();
}

void CPagePuzzle::OnRetire() {
  puzzle::SetBackCursor(false);
  CPagePuzzle::Destroy();
}

std::vector<CWidget*> CPagePuzzle::Zones() const {
  std::vector<CWidget*> zones;
  for (const CWeak<CWidget>& zone : m_Zones) {
    if (zone) zones.push_back(zone.Get());
  }
  return zones;
}

std::vector<CVyxItem*> CPagePuzzle::Sprites() const {
  std::vector<CVyxItem*> sprites;
  for (const CWeak<CVyxItem>& sprite : m_Sprites) {
    if (sprite) sprites.push_back(sprite.Get());
  }
  return sprites;
}

bool CPagePuzzle::Init() {
  if (!CModule::Create(m_Shape.m_ObjectName, m_Shape.m_PageScript, puzzle::kModuleValue)) {
    return false;
  }
  m_Initialised = true;
  CInterface* current = Core().GetCurInterface();
  CContainerWidget* root = current != nullptr ? current->GetRoot() : nullptr;
  m_Root = root;
  if (root != nullptr && !m_Shape.m_KeepsRootItem) {
    // The page keeps what the root showed, and the root shows it on until the picture comes.
    m_SavedRootItem = std::move(root->m_Item);
    root->m_Item.Show(m_SavedRootItem.Get());
    m_RootSaved = true;
  }
  BuildItems();
  RegisterBuiltSprites();
  // The script's Initialize may close the page at once.
  return LivesOn(*this, [this] { Core().Scripts().InitializeScript(m_ScriptId); });
}

void CPagePuzzle::RegisterBuiltSprites() {
  // The registry keeps the build order: the scripts find the first item of a name.
  for (; m_SpritesRegistered < m_Sprites.size(); ++m_SpritesRegistered) {
    Core().RegisterItem(m_Sprites[m_SpritesRegistered].Get());
  }
}

void CPagePuzzle::AddPicture(const char* name, const char* file) {
  RegisterBuiltSprites();
  CJpegItem* picture = puzzle::MakePicture(name, file);
  m_Picture = picture;
  CContainerWidget* root = m_Root.Get();
  if (m_Shape.m_Picture == PictureHold::kRegistered || root == nullptr) {
    Core().RegisterItem(picture);
    m_PictureRegistered = true;
    return;
  }
  // The page ends its picture; the root only shows it.
  root->m_Item.Show(picture);
  root->m_ItemAlign = CWidget::kDefaultItemAlign;
}

CWidget* CPagePuzzle::AddZone(const char* name, float x, float y, float width, float height) {
  RegisterBuiltSprites();
  CWidget* zone = nullptr;
  if (CContainerWidget* root = m_Root.Get()) {
    zone = puzzle::MakeZone(*root, name, x, y, width, height);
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
  CJpegItem* picture = m_Picture.Get();
  m_Picture = {};
  if (picture != nullptr) {
    if (m_PictureRegistered) {
      Core().UnRegisterItem(picture);
    } else {
      // Shown by the root widget, so an interface may be dragging it: all of them let it go.
      Core().ForgetRegisteredObject(picture);
      Retire(picture);
    }
  }
  m_PictureRegistered = false;
}

// Each class in its own order: the picture, the zones, the sprites; or, for the picture that
// goes last, the zones, the sprites, the picture.
void CPagePuzzle::Destroy() {
  CCore& core = Core();
  CContainerWidget* root = m_Root.Get();
  if (!m_Shape.m_PictureLast) DestroyPicture();
  RemoveZones(root, m_Zones);
  if (CInterface* current = core.GetCurInterface()) current->ForgetHoveredWidget();
  for (const CWeak<CVyxItem>& held : m_Sprites) {
    CVyxItem* sprite = held.Get();
    if (sprite != nullptr) core.UnRegisterItem(sprite);
  }
  m_Sprites.clear();
  m_SpritesRegistered = 0;
  DestroyPicture();
  if (m_RootSaved && root != nullptr) {
    // Whatever a script showed there meanwhile, the root gets back what it showed before.
    root->m_Item = std::move(m_SavedRootItem);
    root->m_ItemAlign = CWidget::kDefaultItemAlign;
  }
  m_RootSaved = false;
  // The root ended while the page was open: what it owned before has no holder left but this page.
  m_SavedRootItem.Reset();
  m_Root = {};
  if (m_Initialised) {
    m_Initialised = false;
    core.Scripts().UnInitializeScript(m_ScriptId);
  }
  CModule::Destroy();
}

void CPagePuzzle::Update(std::int32_t milliseconds) {
  // A sprite's handler may end sprites, or close this page. Weak references by index: a frame
  // allocates nothing.
  for (std::size_t i = 0; i < m_Sprites.size(); ++i) {
    const auto update = [&] {
      if (CVyxItem* sprite = m_Sprites[i].Get()) sprite->Update(milliseconds);
    };
    if (!LivesOn(*this, update)) return;
  }
  Core().Scripts().ScriptUpdate(m_ScriptId, static_cast<std::uint32_t>(milliseconds));
}

void CPagePuzzle::Draw() {
  if (m_Shape.m_ClearsScreen) puzzle::ClearScreen();
  if (CJpegItem* picture = m_Picture.Get(); picture != nullptr && m_PictureRegistered) {
    picture->OnPaint();
  }
  for (const CWeak<CVyxItem>& sprite : m_Sprites) {
    if (sprite) sprite->OnPaint();
  }
}

void CPagePuzzle::ReleaseDisplay() {
  if (!m_Shape.m_ForwardsDisplay) return;
  for (const CWeak<CVyxItem>& sprite : m_Sprites) {
    if (sprite) sprite->ReleaseDisplay();
  }
}

void CPagePuzzle::RestoreDisplay() {
  if (!m_Shape.m_ForwardsDisplay) return;
  for (const CWeak<CVyxItem>& sprite : m_Sprites) {
    if (sprite) sprite->RestoreDisplay();
  }
}

// ---------------------------------------------------------------------------------------------
// The interface page

CInterfacePage::CInterfacePage(const Shape& shape, std::int32_t variant)
    : m_Shape(shape), m_Variant(variant) {}

CInterfacePage::~CInterfacePage() {
  if (!IsRetired()) CInterfacePage::Destroy();
}

bool CInterfacePage::Init() {
  if (!CModule::Create(m_Shape.m_ObjectName, m_Shape.m_PageScript, puzzle::kModuleValue)) {
    return false;
  }
  CCore& core = Core();
  m_Previous = core.GetCurInterface();
  // A class's interface may write a script global as it is made (a tag method may run there and
  // close the page): one made for a page that went is ended here, as no teardown saw it.
  CInterface* made = nullptr;
  if (!LivesOn(*this, [&] { made = MakeInterface(m_Previous.Get()); })) {
    puzzle::EndInterface(made);
    return false;
  }
  m_Interface = made;
  if (m_Interface == nullptr) return false;
  bool created = false;
  // The interface script's Initialize may close the page, and the interface with it.
  if (!LivesOn(*this, [&] { created = m_Interface->Create(m_Shape.m_InterfaceScript); })) {
    return false;
  }
  if (!created && m_Interface->GetRoot() == nullptr) {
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
    if (Core().GetCurInterface() == own) Core().SetCurInterface(m_Previous.Get());
    puzzle::EndInterface(own);
  }
  m_Previous = {};
  CModule::Destroy();
}

void CInterfacePage::Draw() { puzzle::ClearScreen(); }

void CInterfacePage::ReleaseDisplay() {
  if (CInterface* previous = m_Previous.Get()) previous->ReleaseDisplay();
}

void CInterfacePage::RestoreDisplay() {
  if (CInterface* previous = m_Previous.Get()) previous->RestoreDisplay();
}
