/*
 * Builds and runs the main menu. Create sets the background, makes one sprite per entry with its
 * event target and animation off, then the entry texts from last to first and the title, and
 * finally initializes the script. Update steps the base, each entry's sprite and text, the title
 * and the script, stopping as soon as a step closes the interface. Draw chooses each sprite's
 * frame and place through ChooseEntryLook and paints entries from last to first, each text over
 * its sprite. OnCommand silences the entries while a modal box is on.
 */
#include "game/menus/main_menu.h"

#include "engine/core.h"
#include "framework/log.h"
#include "framework/script_calls.h"
#include "game/menus/menu_page.h"
#include "game/menus/menu_screen.h"
#include "ui/txt_item.h"
#include "ui/vyx_item.h"
#include "ui/widget.h"

namespace {

// Per entry: sprite name, file, frame period, text id, and y in 600-pixel reference units.
constexpr std::array<MainMenuEntry, kMainMenuEntryCount> kEntries{{
    {"MenuNewGame", "Vyx\\I_main_newgameY.VYX", 1, 364, 175},
    {"MenuLoadGame", "Vyx\\I_main_loadY.VYX", 1, 365, 232},
    {"MenuSaveGame", "Vyx\\I_main_saveY.VYX", 1, 366, 288},
    {"MenuResumeGame", "Vyx\\I_main_resumeY.VYX", 1, 363, 344},
    {"MenuOptions", "Vyx\\I_main_optionsY.VYX", 1, 367, 400},
    {"MenuCredits", "Vyx\\I_main_creditsY.VYX", 1, 368, 457},
    {"MenuExit", "Vyx\\I_main_quitY.VYX", 0, 369, 512},
}};

constexpr std::int32_t kTextLayout = 2;
// A 225 by 40 pixel text box on an 800 by 600 reference.
constexpr float kTextWidth = 225.0f / 800.0f;
constexpr float kTextHeight = 40.0f / 600.0f;
constexpr std::uint8_t kTextFont = 0;
constexpr std::uint8_t kTitleFont = 2;
constexpr float kTitleHeight = 0.15f;

// 175 gives about 0.292 of the screen height.
float EntryY(const MainMenuEntry& entry) { return float(entry.m_Y) / 600.0f; }

void WithShadow(CTxtItem& text) {
  text.m_Shadow = true;
  text.m_ShadowColour = menuscreen::kOpaqueBlack;
}

}  // namespace

const std::array<MainMenuEntry, kMainMenuEntryCount>& MainMenuEntries() { return kEntries; }

// A frame of -1 leaves the current frame. A silenced entry shows frame 0 without being moved. A
// disabled one shows frame 2 if it has more than two frames and stays at its entry place. An
// enabled one shows frame 0, or frame 1 under the mouse when it has at least two frames, and is
// painted from the origin.
EntryLook ChooseEntryLook(bool notify, bool enabled, bool mouseInside, std::int32_t frameCount) {
  if (!notify) return {0, EntryLook::kUnchanged};
  if (!enabled) return {frameCount > 2 ? 2 : -1, EntryLook::kAtEntry};
  if (!mouseInside) return {0, EntryLook::kAtOrigin};
  return {frameCount >= 2 ? 1 : -1, EntryLook::kAtOrigin};
}

MainMenuInterface::~MainMenuInterface() {
  if (!IsRetired()) MainMenuInterface::Destroy();
}

bool MainMenuInterface::Create(const char* scriptFile) {
  if (!CInterface::Create(scriptFile)) return false;
  CCore& core = *CCore::GetInstance();
  menuscreen::SetBackground(*m_Root, "Jpg\\I_main_2Dback.jpg");
  for (std::size_t i = 0; i < kEntries.size(); ++i) {
    CVyxItem* sprite =
        NewVyxItem(kEntries[i].m_Sprite, kEntries[i].m_File, kEntries[i].m_FramePeriod, 0.0f, 0.0f,
                   menuscreen::kReferenceWidth, menuscreen::kReferenceHeight);
    menuscreen::SendEventsTo(*sprite, *this);
    // The frames are states that Draw chooses, not an animation: the sprite's own update hit-tests
    // the current frame where it lands, so a frame stepped on by the clock would move the entry's
    // clickable place between frames.
    sprite->m_Animate = false;
    m_Sprites[i] = sprite;
    core.RegisterItem(sprite);
  }
  for (std::size_t i = kEntries.size(); i-- > 0;) {
    CTxtItem* text = menuscreen::MakeText(kTextName, kEntries[i].m_TextId, kTextFont, kEntryX,
                                          EntryY(kEntries[i]), kTextLayout, kTextLayout, kTextWidth,
                                          kTextHeight);
    WithShadow(*text);
    m_Texts[i] = text;
    core.RegisterItem(text);
  }
  CTxtItem* title = menuscreen::MakeText(kTitleName, kTitleTextId, kTitleFont, 0.0f, 0.0f,
                                         kTextLayout, kTextLayout, 1.0f, kTitleHeight);
  WithShadow(*title);
  m_Title = title;
  core.RegisterItem(title);
  core.Scripts().InitializeScript(m_ScriptId);
  return true;
}

void MainMenuInterface::Update(std::int32_t milliseconds) {
  // Each step may run a script that ends entries, or closes the page and this interface with it:
  // the widgets' handlers, the entries' handlers and the interface script's update.
  if (!LivesOn(*this, [&] { CInterface::Update(milliseconds); })) return;
  for (std::size_t i = 0; i < kEntries.size(); ++i) {
    CVyxItem* sprite = Sprite(i);
    // Each entry's sprite is stepped before its text, and the loop ends the moment a step closes
    // the interface.
    if (sprite != nullptr && !LivesOn(*this, [&] { sprite->Update(milliseconds); })) return;
    CTxtItem* text = Text(i);
    if (text != nullptr && !LivesOn(*this, [&] { text->Update(milliseconds); })) return;
  }
  CTxtItem* title = Title();
  if (title != nullptr && !LivesOn(*this, [&] { title->Update(milliseconds); })) return;
  if (!LivesOn(*this, [&] {
        CCore::GetInstance()->Scripts().ScriptUpdate(m_ScriptId,
                                                     static_cast<std::uint32_t>(milliseconds));
      })) {
    return;
  }
  SetMenuCursorOverride(true);
}

void MainMenuInterface::Draw() {
  CInterface::Draw();
  for (std::size_t i = kEntries.size(); i-- > 0;) {
    CVyxItem* sprite = Sprite(i);
    if (sprite == nullptr) continue;
    const float y = EntryY(kEntries[i]);
    bool inside = false;
    if (sprite->GetNotify()) {
      // Placed at its entry before the hit test, so IsInside measures the entry's place; the look
      // may then move it to the origin for painting.
      sprite->SetPosition(kEntryX, y);
      if (sprite->IsEnabled())
        inside = sprite->IsInside(menuscreen::MouseX(), menuscreen::MouseY());
    }
    const EntryLook look =
        ChooseEntryLook(sprite->GetNotify(), sprite->IsEnabled(), inside, sprite->m_FrameCount);
    // A negative frame keeps whatever frame the sprite had.
    if (look.m_Frame >= 0) sprite->m_CurrentFrame = look.m_Frame;
    if (look.m_Place == EntryLook::kAtOrigin) sprite->SetPosition(0.0f, 0.0f);
    sprite->OnPaint();
    if (CTxtItem* text = Text(i)) text->OnPaint();
  }
  if (CTxtItem* title = Title()) title->OnPaint();
}

// Only the sprites are released here beside the base; the texts and the title are not touched.
void MainMenuInterface::ReleaseDisplay() {
  CInterface::ReleaseDisplay();
  for (const CWeak<CVyxItem>& sprite : m_Sprites) {
    if (sprite) sprite->ReleaseDisplay();
  }
}

void MainMenuInterface::RestoreDisplay() {
  CInterface::RestoreDisplay();
  for (const CWeak<CVyxItem>& sprite : m_Sprites) {
    if (sprite) sprite->RestoreDisplay();
  }
}

const char* MainMenuInterface::OnCommand(const char* command, const char* value) {
  // A null command or value becomes an empty string before comparison.
  const std::string name = command != nullptr ? command : "";
  const std::string argument = value != nullptr ? value : "";
  WriteLog("%s %s", name.c_str(), argument.c_str());
  // A modal box is up while it is "on": the entries neither highlight nor react.
  if (name == "ModalBox" && (argument == "on" || argument == "off")) {
    for (const CWeak<CVyxItem>& sprite : m_Sprites) {
      // "off" turns the notifications back on and "on" turns them off; any other value changes
      // nothing, and the base receives every command.
      if (sprite) sprite->SetNotify(argument == "off", reinterpret_cast<std::uintptr_t>(this));
    }
  }
  return CInterface::OnCommand(command, value);
}

void MainMenuInterface::Destroy() {
  for (std::size_t i = 0; i < kEntries.size(); ++i) {
    // Each sprite and text is dropped before the title and before the base teardown; the cursor
    // override is cleared last.
    menuscreen::DropItem(m_Sprites[i]);
    menuscreen::DropItem(m_Texts[i]);
  }
  menuscreen::DropItem(m_Title);
  CInterface::Destroy();
  SetMenuCursorOverride(false);
}
