// The in-game interface's widget tree and its per-frame update.
#include "game/intefaceqz/interface_qz.h"

#include <string>

#include "core/core_services.h"
#include "engine/core.h"
#include "framework/input.h"
#include "framework/key_press.h"
#include "framework/log.h"
#include "framework/script_calls.h"
#include "game/game_options.h"
#include "media/sound_manager_ex.h"
#include "scriptapi/api_interface.h"
#include "ui/button_item.h"
#include "ui/txt_item.h"
#include "ui/vyx_item.h"
#include "ui/widget.h"

namespace {

constexpr float kW = 800.0f;
constexpr float kH = 600.0f;
constexpr std::int32_t kFramePeriod = 66;
constexpr std::int32_t kStill = -1;
constexpr std::int32_t kSkipKey = 57;  // the space bar
// The subtitle boxes, by box number 1, 2 and any other: widget, text item and text colour.
struct DialogBox {
  const char* m_Widget;
  const char* m_Text;
  std::uint32_t m_Colour;
};
constexpr DialogBox kDialogBoxes[3] = {{"DialogA", "DialogA_TXT", 0xFFF0F0F0},
                                       {"DialogB", "DialogB_TXT", 0xFF75977B},
                                       {"DialogC", "DialogC_TXT", 0xFF8C7597}};
constexpr float kDialogX = 187.0f / kW;
constexpr float kDialogY = 498.0f / kH;
constexpr float kDialogWidth = 435.0f / kW;
constexpr float kDialogHeight = 84.0f / kH;
constexpr std::int32_t kDialogLayout = 2;
// The base plays the line; the colour it is given is not its to use.
constexpr std::uint32_t kLineGrey = 0xFF808080;

std::size_t DialogBoxIndex(std::int32_t box) { return box == 1 ? 0 : box == 2 ? 1 : 2; }

// Widgets take text id -1 and may be resized; `frame` draws their outline.
template <class Widget = CWidget>
Widget* NewWidget(const char* name, float x, float y, float width, float height, CItem* item,
                  bool frame, std::int32_t anchor = 0) {
  auto* widget = new Widget(name, x, y, width, height, anchor, -1, true, frame);
  widget->m_Item.Own(item);
  return widget;
}

void Show(CWidget* widget, bool shown) {
  if (widget != nullptr) widget->SetVisible(shown);
}
void Enable(CWidget* widget, bool enabled) {
  if (widget != nullptr) widget->SetEnabled(enabled);
}

}  // namespace

InterfaceQZ::InterfaceQZ() : CInterface(800, 600) {
  m_Capacity = kCapacity;
  m_HintDelay = kHintDelayMs;
  CCore::GetInstance()->CenterView(true);
}

InterfaceQZ::~InterfaceQZ() {
  if (!IsRetired()) InterfaceQZ::Destroy();
}

bool InterfaceQZ::Create(const char* scriptFile) {
  if (!CInterface::Create(scriptFile)) return false;

  for (std::size_t i = 0; i < m_Dialogs.size(); ++i) {
    auto* text = new CTxtItem();
    // Every box starts in the first box's colour; each line sets its own.
    text->Create(kDialogBoxes[i].m_Text, "", m_DialogFont, &kDialogBoxes[0].m_Colour, 0.0f, 0.0f,
                 kDialogLayout, kDialogLayout, kDialogWidth, kDialogHeight);
    m_Dialogs[i] = NewWidget(kDialogBoxes[i].m_Widget, kDialogX, kDialogY, kDialogWidth,
                             kDialogHeight, text, false);
    m_Dialogs[i]->SetVisible(false);
    m_Dialogs[i]->SetEnabled(false);
    m_Root->AddWidget(m_Dialogs[i], false);
  }

  m_JetpackSprite =
      NewVyxItem("JetpackVYX", "vyx\\I_JetPulse.VYX", kFramePeriod, 0.0f, 0.0f, 32, 32);
  m_Jetpack = NewWidget<CContainerWidget>("Jetpack", 0.925f, 0.1f, 0.04f, 0.0533333f,
                                          m_JetpackSprite, false);
  m_Jetpack->SetVisible(false);
  m_Root->AddWidget(m_Jetpack, false);

  m_Zoomer = NewWidget<CContainerWidget>(
      "InventoryZoomer", 0.3975f, 0.2f, 0.4725f, 0.63f,
      NewVyxItem("ZoomerFrame", "vyx\\G_closeupframe.VYX", kStill, 0.0f, 0.0f, 800, 600), false);
  m_ZoomerObject = NewWidget("InventoryZoomerObject", 0.0f, 0.0f, 0.45f, 0.6f, nullptr, false, 1);
  m_Zoomer->AddWidget(m_ZoomerObject, false);
  // Shown only once a zoom has re-made it for its object.
  if (m_ZoomSprite == nullptr) m_ZoomSprite = new CVyxItem();
  m_ZoomSprite->Create("ZoomerObject", "vyx\\GZ_wrench.VYX", kStill, 0.0f, 0.0f, 360, 360, false,
                       false);
  auto* closeGem = new CButtonItem();
  closeGem->Create("ZoomerCloseGem", "vyx\\G_closeupgem.VYX", "", 0, 0.0f, 0.0f, 0.0f, 800, 600,
                   0.0f, 4);
  closeGem->SetScriptId(GetScriptId());
  closeGem->SetNotify(true, 0);
  m_ZoomerGem = NewWidget("ZoomerCloseGem", 0.8730159f, 0.0529101f, -1.0f, -1.0f, closeGem, true);
  m_Zoomer->AddWidget(m_ZoomerGem, false);
  m_Zoomer->SetEnabled(false);
  m_Zoomer->SetVisible(false);
  m_Root->AddWidget(m_Zoomer, false);

  m_Panel = NewWidget<CContainerWidget>("InventoryPanel", 0.0f, 487.0f / kH, 1.0f, 64.0f / kH,
                                        nullptr, false);
  m_Root->AddWidget(m_Panel, false);
  m_PulseGem = NewVyxItem("VYX_PulseGem", "Vyx\\I_Gemglo.vyx", kFramePeriod, 0.0f, 0.0f, 64, 64);
  m_PulseGem->m_Loop = false;
  m_GemWidget = NewWidget("InvPulsingGem", 0.0f, 0.0f, 0.08f, 1.0f, m_PulseGem, true);
  m_GemWidget->SetVisible(false);
  m_Panel->AddWidget(m_GemWidget, false);
  m_Loupe = NewWidget(
      "InvZoomGem", 0.0f, 0.0f, 0.08f, 1.0f,
      NewVyxItem("VYX_Loupe", "Vyx\\II_lookingglass.vyx", kStill, 0.0f, 0.0f, 64, 64), true);
  m_Panel->AddWidget(m_Loupe, false);
  m_ScrollLeft = NewWidget(
      "InvScrollLeft", 0.105f, 0.0f, 0.06f, 1.0f,
      NewVyxItem("VYX_InvScrollLeft", "Vyx\\I_scroll_left.VYX", kStill, 0.0f, 0.0f, 48, 64), true);
  m_Panel->AddWidget(m_ScrollLeft, false);
  m_ScrollRight = NewWidget(
      "InvScrollRight", 0.9375f, 0.0f, 0.06f, 1.0f,
      NewVyxItem("VYX_InvScrollRight", "Vyx\\I_scroll_right.VYX", kStill, 0.0f, 0.0f, 48, 64), true,
      5);
  m_Panel->AddWidget(m_ScrollRight, false);
  m_BoxContainer =
      NewWidget<CContainerWidget>("InventoryItem", 0.1775f, 0.0f, 0.835f, 1.0f, nullptr, true);
  m_Panel->AddWidget(m_BoxContainer, false);
  for (std::int32_t i = 0; i < kBoxesPerPane; ++i) {
    const std::string name = "Inv2Box" + std::to_string(i);
    m_Boxes[std::size_t(i)] = NewWidget(name.c_str(), float(i) * 66.0f / 668.0f, 0.0f,
                                        64.0f / 668.0f, 1.0f, nullptr, false, 5);
    m_Boxes[std::size_t(i)]->m_Draggable = true;
    m_BoxContainer->AddWidget(m_Boxes[std::size_t(i)], false);
  }
  return true;
}

void InterfaceQZ::Destroy() {
  ForgetTree();
  Retire(m_ZoomSprite);
  m_ZoomSprite = nullptr;
  CInterface::Destroy();
}

void InterfaceQZ::ForgetTree() {
  m_Dialogs = {};
  m_Boxes = {};
  m_Jetpack = m_Zoomer = m_Panel = m_BoxContainer = nullptr;
  m_ZoomerObject = m_ZoomerGem = m_GemWidget = m_Loupe = m_ScrollLeft = m_ScrollRight = nullptr;
  m_JetpackSprite = m_PulseGem = nullptr;
}

void InterfaceQZ::Update(std::int32_t milliseconds) {
  CCore* core = CCore::GetInstance();
  CCoreServices& world = CoreServices();
  // This frame's press as the interface meets it, and the drag it may end or start.
  const bool pressed = core->Input().LeftButton() && !core->Input().PreviousLeftButton();
  const bool capturedBefore = MouseCaptured();
  const CWidget* const dragBefore = m_DragWidget;
  const bool lineBefore = IsDialogPlaying();
  // The widgets hear the mouse only while the cursor shows; a line hides it.
  const bool heard = core->Input().CursorVisibility().m_Shown;
  const std::uint32_t remakes = Remakes().Mark();
  const bool sceneBlocked = SceneDeaf();
  world.SetZonesEnabled(!sceneBlocked);
  world.SetSpritesEnabled(!sceneBlocked);
  if (!sceneBlocked) world.SetCameraScreen(0.0f, 1.0f, 0.0f, 1.0f);

  bool centring = true;
  if (m_PanelOpen) {
    UpdateOpenPanel();
    centring = false;
  } else {
    for (CWidget* box : m_Boxes) Enable(box, false);
    Show(m_BoxContainer, false);
    Show(m_Panel, false);
    Enable(m_Panel, false);
    Show(m_Loupe, false);
    m_ZoomOpen = false;
    // On for the scene, while a line plays too (its hidden cursor keeps the zones quiet, and the
    // zone under the pointer heard its leave as the line started); not while the pointer rests on
    // a widget of the interface or a message box, where the zone's cursor must not show.
    world.SetZonesEnabled(!m_PointerOverInterface && !IsMsgBoxShown());
    world.SetCameraScreen(0.0f, 1.0f, 0.0f, 1.0f);
  }
  core->CenterView(centring);

  const bool jetpack = m_JetpackShown && core->GetCurPage() == nullptr;
  Show(m_Jetpack, jetpack);
  if (m_JetpackSprite != nullptr) {
    m_JetpackSprite->m_Animate = jetpack;
    m_JetpackSprite->m_Loop = jetpack;
  }

  if (m_ZoomerObject != nullptr) {
    m_ZoomerObject->m_Item.Show(m_ZoomOpen ? m_ZoomSprite : nullptr);
    Show(m_ZoomerObject, m_ZoomOpen);
    Show(m_Zoomer, m_ZoomOpen);
    // Made disabled, the zoomer's close gem could never be hit: the gem alone answers the mouse
    // while the zoomer shows. The zoomer itself stays disabled, so a press on its frame is the
    // root's, whose right button closes the panel and the zoomer with it.
    Enable(m_ZoomerGem, m_ZoomOpen);
    if (m_ZoomOpen) world.SetZonesEnabled(false);
  }

  UpdateGem(milliseconds);
  if (m_JetpackSprite != nullptr) m_JetpackSprite->Update(milliseconds);
  if (m_Jetpack != nullptr) m_Jetpack->Update(milliseconds);

  if (!LivesOn(*this, [&] { CInterface::Update(milliseconds); })) return;
  // A press the interface took is consumed here, before the scene's zones and sprites and the
  // page's sprites are updated: one press acts once. A press while a line plays is no widget's,
  // the zoomer's or a message box's (the hidden cursor leaves the widgets deaf), so a page's
  // sprites, which hear the mouse without a cursor, take it. A handler that remade the interface
  // (a new game) took the hovered widget and the drag with it, and acted on the press all the
  // same.
  const bool lineStarted = !lineBefore && IsDialogPlaying();
  if (pressed && heard &&
      (capturedBefore || MouseCaptured() || lineStarted || OverOwnWidget() ||
       m_DragWidget != dragBefore || Remakes().ChangedSince(remakes))) {
    core->ConsumeLeftPress();
  }

  // Only remembered while a line plays, so a press held from before acts once a line starts.
  if (IsDialogPlaying() && TakeKeyPress(kSkipKey, m_SkipKeyDown)) SkipDialogLine();
}

void InterfaceQZ::Draw() {
  if (m_PanelOpen) UpdateOpenPanel();
  CInterface::Draw();
}

bool InterfaceQZ::SceneDeaf() {
  // An object in hand leaves the scene hearing: a zone's script may take it used on the zone.
  return IsDialogPlaying() || m_PointerOverInterface || m_ZoomOpen || IsMsgBoxShown();
}

bool InterfaceQZ::MouseCaptured() { return m_ZoomOpen || IsMsgBoxShown(); }

bool InterfaceQZ::OverOwnWidget() {
  // A page's zones, which the pages put in the root, are the page's.
  const CWidget* hovered = GetHoveredWidget();
  if (hovered == nullptr) return false;
  for (const CContainerWidget* own : {m_Panel, m_Zoomer, m_Jetpack}) {
    if (own != nullptr && (hovered == own || own->Contains(hovered))) return true;
  }
  return false;
}

void InterfaceQZ::UpdateOpenPanel() {
  for (CWidget* box : m_Boxes) Enable(box, true);
  Show(m_BoxContainer, true);
  Show(m_Panel, true);
  Enable(m_Panel, true);
  Show(m_Loupe, true);
  const bool arrows = m_PaneCount > 1;
  Show(m_ScrollLeft, arrows && LeftArrowWorks());
  Enable(m_ScrollLeft, arrows && LeftArrowWorks());
  Show(m_ScrollRight, arrows && RightArrowWorks());
  Enable(m_ScrollRight, arrows && RightArrowWorks());
  for (std::int32_t i = 0; i < kBoxesPerPane; ++i) {
    CWidget* box = m_Boxes[std::size_t(i)];
    if (box == nullptr) continue;
    const std::int32_t index = BoxIndex(i);
    if (index >= 0) {
      CItem* object = m_Inventory[std::size_t(index)];
      // The registry owns the objects; the boxes only show them.
      box->m_Item.Show(object);
      box->SetTextId(object->m_LocDescr[0]);
    } else {
      box->m_Item.Reset();
      box->SetTextId(-1);
    }
  }
  Show(m_GemWidget, false);
}

void InterfaceQZ::UpdateGem(std::int32_t milliseconds) {
  if (!m_GemPulsing) return;
  if (m_PanelOpen) {
    StopGemPulse();
    return;
  }
  Show(m_Panel, true);
  Show(m_BoxContainer, false);
  Show(m_ScrollLeft, false);
  Show(m_ScrollRight, false);
  Show(m_Loupe, false);
  Show(m_GemWidget, true);
  if (m_PulseGem == nullptr) return;
  m_PulseGem->Update(milliseconds);
  if (m_PulseGem->m_CurrentFrame > kGemLastFrame) StopGemPulse();
}

bool InterfaceQZ::PlayDialog(const char* name, std::int32_t box, std::int32_t line, std::uint32_t,
                             CSoundManagerEx* sounds) {
  const bool played = CInterface::PlayDialog(name, box, line, kLineGrey, sounds);
  m_PanelOpen = false;
  if (!played) return false;
  // The scene stops hearing the mouse as the line starts, not at the next update: the zone or
  // sprite under the pointer hears its leave now, before the hidden cursor lets its hover go.
  CoreServices().SetZonesEnabled(false);
  CoreServices().SetSpritesEnabled(false);
  const std::size_t index = DialogBoxIndex(box);
  CWidget* widget = m_Dialogs[index];
  auto* text = widget != nullptr ? dynamic_cast<CTxtItem*>(widget->m_Item.Get()) : nullptr;
  CCore* core = CCore::GetInstance();
  if (text == nullptr || NumberOption(kSubtitlesOption) == 0) return true;
  widget->SetVisible(true);
  const std::string& words = core->Texts().GetText(std::uint32_t(line));
  text->Create(kDialogBoxes[index].m_Text, words.c_str(), m_DialogFont,
               &kDialogBoxes[index].m_Colour, 0.0f, 0.0f, kDialogLayout, kDialogLayout,
               kDialogWidth, kDialogHeight);
  return true;
}

void InterfaceQZ::StopDialog() {
  CInterface::StopDialog();
  CoreServices().SetCameraScreen(0.0f, 1.0f, 0.0f, 1.0f);
  CCore::GetInstance()->CenterView(true);
  for (CWidget* dialog : m_Dialogs) Show(dialog, false);
}

void InterfaceQZ::SkipDialogLine() {
  WriteLog("%s\n", m_DialogSound.c_str());
  // Where the script function plays lines, so the line stops where it plays.
  if (CSoundManagerEx* sounds = DialogSoundManager()) sounds->StopSound(m_DialogSound.c_str());
}
