/*
 * Builds the library display cases: each variant carries a word that names its files and target
 * press counts for three buttons. libcase::Counter counts the presses: a press after which
 * Matches() holds opens the case, a total above the targets' total locks the buttons, and a
 * per-frame countdown rearms them. CPuzzleMpLibInterface turns widget events into presses, locks
 * and unlocks the button widgets, and plays three sounds. It creates those sounds in its
 * constructor and destroys them on retire, or in its destructor if it never retired. Each update
 * frame it selects the hover cursor, counts down the lock and watches the case's animation frame
 * to hold it or close the puzzle.
 */
#include "game/puzzles/library_cases.h"

#include <numeric>

#include "core/file_manager.h"
#include "engine/core.h"
#include "framework/log.h"
#include "media/sound.h"
#include "media/sound_manager_ex.h"
#include "ui/jpeg_item.h"
#include "ui/vyx_item.h"
#include "ui/widget.h"

namespace libcase {

// A linear search on m_Index, so a variant number is the row's index field, not its position; an
// unknown number gives null.
const Variant* FindVariant(std::int32_t index) {
  for (const Variant& row : kVariants) {
    if (row.m_Index == index) return &row;
  }
  return nullptr;
}

// Only the first "%s" is replaced; a pattern without one comes back unchanged. For
// "vyx\p_mp_lib%s_bl.vyx" the word lands between "lib" and "_bl".
std::string FileOf(const char* pattern, const char* word) {
  std::string file = pattern;
  const std::size_t at = file.find("%s");
  if (at != std::string::npos) file.replace(at, 2, word);
  return file;
}

std::int32_t Counter::Sum(const std::array<std::int32_t, kButtonCount>& values) const {
  return std::accumulate(values.begin(), values.end(), 0);
}

// The press is counted before the checks, so the press that completes the targets opens the case.
// A press that does not match fails once the total passes the targets' total: with targets summing
// to 3, a non-matching fourth press fails. An out-of-range button counts nothing.
Counter::Press Counter::PressButton(std::size_t button) {
  if (button >= kButtonCount) return Press::kIgnored;
  ++m_Counts[button];
  if (Matches()) return Press::kOpened;
  if (Sum(m_Counts) > Sum(m_Targets)) {
    m_Failure = kFailStart;
    return Press::kFailed;
  }
  return Press::kCounted;
}

// While locked, each call lowers m_Failure by one. The call that brings it to kRearm or below
// clears the failure and all counts and returns true, so a lock set at kFailStart lasts kFailStart
// − kRearm calls, one per update frame.
bool Counter::CountDown() {
  if (!Locked()) return false;
  if (--m_Failure > kRearm) return false;
  m_Failure = 0;
  m_Counts = {};
  return true;
}

// Frames before kHoldFrame keep running; from that frame on, a solved case closes and an unsolved
// one holds.
Counter::CaseFrame Counter::OnCaseFrame(std::int32_t frame) const {
  if (frame < kHoldFrame) return CaseFrame::kRuns;
  return m_Solved ? CaseFrame::kClose : CaseFrame::kHold;
}

}  // namespace libcase

namespace {

struct SoundFile {
  const char* m_Name;
  const char* m_File;
};
constexpr SoundFile kSounds[] = {
    {libcase::kButtonSound, "OGG\\s_me_display button.ogg"},
    {libcase::kTurntableSound, "OGG\\s_me_display turntable.ogg"},
    {libcase::kFailSound, "OGG\\I_negative beep.ogg"},
};

struct ButtonRow {
  const char* m_Sprite;  // the right button keeps the centre's name: the scripts' contract
  const char* m_File;
};
// Each file pattern takes the case's word through FileOf.
constexpr ButtonRow kButtons[libcase::kButtonCount] = {
    {"VYX_ButtonLeft", "vyx\\p_mp_lib%s_bl.vyx"},
    {"VYX_ButtonCenter", "vyx\\p_mp_lib%s_bc.vyx"},
    {"VYX_ButtonCenter", "vyx\\p_mp_lib%s_br.vyx"},
};
constexpr char kBackground[] = "jpg\\p_mp_lib%s_bg.jpg";
constexpr char kCaseClosed[] = "vyx\\p_mp_lib%s_dc.vyx";
constexpr char kCaseFinal[] = "vyx\\p_mp_lib%s_dr.vyx";
constexpr char kCaseSprite[] = "VYX_DisplayCase";

// Cursor slots handed to SelectCursor for the root, the zone and a button.
constexpr std::int32_t kRootCursor = 11;
constexpr std::int32_t kZoneCursor = 0;
constexpr std::int32_t kButtonCursor = 12;

// A sprite shows a frame only when it has it.
void ShowFrame(CVyxItem* sprite, std::int32_t frame) {
  // A frame beyond the sprite's count leaves the current frame as it is.
  if (sprite != nullptr && sprite->m_FrameCount > frame) sprite->m_CurrentFrame = frame;
}

using namespace puzzle::steps;
using puzzle::PanelOp;
using puzzle::PanelStep;
using L = CPuzzleMpLibInterface;

// The buttons sit in the zone; each is zone 1 + its index and sprite 1 + its index.
constexpr std::uint8_t kZoneIndex = 0;
// The case is sprite 0; button i is sprite 1 + i and zone 1 + i.
constexpr std::uint8_t kCaseIndex = 0;
// The puzzle zone sits in the root; the three button zones sit inside it.
constexpr puzzle::ZoneSpec kZones[] = {
    {puzzle::kPuzzleZone, {0.0f, 0.0f, 0.8f, 0.7f}, 1, true, true, puzzle::kInRoot},
    {"ButtonLeft", {0.32f, 0.67f, 0.1f, 0.22f}, 0, true, false, kZoneIndex},
    {"ButtonCenter", {0.46f, 0.68f, 0.08f, 0.25f}, 0, true, false, kZoneIndex},
    {"ButtonRight", {0.58f, 0.67f, 0.1f, 0.22f}, 0, true, false, kZoneIndex},
};

// Without the data's listener script, Create still asks for its "Initialize" last, which the
// script host answers with its line for a script it does not hold; nothing ends one.
constexpr PanelStep kCreate[] = {kBase, kAllZones, kAllPictures, kAllSprites, kScript};
// The case-frame step runs right after the base each frame.
constexpr PanelStep kUpdate[] = {kBase, Class(L::kCaseFrame), kAllPictures, kAllSprites};
constexpr PanelStep kDraw[] = {kBase, kAllPictures, kAllSprites, kPrevious};
// Not the interface below.
constexpr PanelStep kDisplay[] = {kBase, kAllPictures, Zone(kZoneIndex), kAllSprites};
// kForget clears the stored pressed and hovered widgets once the zones are destroyed, so no stale
// widget pointer remains for later events.
constexpr PanelStep kDestroy[] = {kAllZones,   Class(L::kForget), kAllPictures,
                                  kAllSprites, kPrevious,         kBase};
// One order set is shared by every case and by the empty spec of an unknown variant.
constexpr puzzle::PanelOrders kOrders{kCreate, kUpdate, kDraw, kDisplay, kDisplay, kDestroy};

// A case's files carry its word, so each case has a table of its own, made once and never
// moved: the rows point into its names.
struct CaseTable {
  // m_Files holds the background at 0, the closed case at 1 and button i at 2 + i.
  explicit CaseTable(const libcase::Variant& variant) {
    m_Files[0] = libcase::FileOf(kBackground, variant.m_Word);
    m_Files[1] = libcase::FileOf(kCaseClosed, variant.m_Word);
    for (std::size_t i = 0; i < libcase::kButtonCount; ++i)
      m_Files[2 + i] = libcase::FileOf(kButtons[i].m_File, variant.m_Word);
    m_Picture[0] = {m_Files[0].c_str(), "Background"};
    // Every sprite waits on its first frame, hit over its drawn pixels, silent to the scripts.
    const auto still = [](const char* name, const std::string& file) {
      return puzzle::SpriteSpec{name,  file.c_str(), puzzle::kReferenceHeight, true, false, true,
                                false, true};
    };
    // The case uses the closed-case file; ShowOpenCase later swaps in the final one.
    m_Sprites[kCaseIndex] = still(kCaseSprite, m_Files[1]);
    for (std::size_t i = 0; i < libcase::kButtonCount; ++i)
      m_Sprites[1 + i] = still(kButtons[i].m_Sprite, m_Files[2 + i]);
  }
  // Copying is deleted because the picture and sprite rows hold c_str pointers into m_Files.
  CaseTable(const CaseTable&) = delete;
  CaseTable& operator=(const CaseTable&) = delete;

  // The spec points into this table, which as a function-local static lives for the rest of the
  // program.
  puzzle::PanelSpec Panel() const { return {m_Picture, kZones, m_Sprites, kOrders, true}; }

  std::array<std::string, 2 + libcase::kButtonCount> m_Files;
  PuzzlePicture m_Picture[1]{};
  puzzle::SpriteSpec m_Sprites[1 + libcase::kButtonCount]{};
};

// A variant outside the table builds nothing; its Create refuses before the table is read.
puzzle::PanelSpec TableOf(const libcase::Variant* variant) {
  // Built on the first call, one table per kVariants row and in the same order; the static_assert
  // keeps the two counts equal.
  static const CaseTable tables[] = {
      CaseTable(libcase::kVariants[0]), CaseTable(libcase::kVariants[1]),
      CaseTable(libcase::kVariants[2]), CaseTable(libcase::kVariants[3]),
      CaseTable(libcase::kVariants[4]), CaseTable(libcase::kVariants[5])};
  static_assert(std::size(tables) == libcase::kVariants.size());
  if (variant == nullptr) return {{}, {}, {}, kOrders, true};
  // FindVariant returns a pointer into kVariants, so the difference is the row's position in
  // tables.
  return tables[variant - libcase::kVariants.data()].Panel();
}

}  // namespace

// An unknown variant gets the empty spec and zero targets; Create then refuses it.
CPuzzleMpLibInterface::CPuzzleMpLibInterface(CInterface* previous, std::int32_t variant)
    : CSpritePanel(TableOf(libcase::FindVariant(variant)), previous, variant),
      m_Variant(libcase::FindVariant(variant)),
      m_Counter(m_Variant != nullptr ? m_Variant->m_Targets
                                     : std::array<std::int32_t, libcase::kButtonCount>{}) {
  if (CSoundManagerEx* sounds = Core().GetSoundManager()) {
    for (const SoundFile& sound : kSounds)
      sounds->CreateSound(sound.m_Name, sound.m_File, 0, false, true);
  }
}

// A retired interface has already destroyed its sounds in OnRetire, so the destructor does not
// destroy them a second time.
CPuzzleMpLibInterface::~CPuzzleMpLibInterface() {
  if (!IsRetired()) DestroySounds();
}

void CPuzzleMpLibInterface::OnRetire() {
  // As a page ends its interface: the panel's end (the back cursor first, then Destroy), then
  // what this destructor adds.
  CSpritePanel::OnRetire();
  DestroySounds();
}

void CPuzzleMpLibInterface::DestroySounds() {
  if (CSoundManagerEx* sounds = Core().GetSoundManager()) {
    for (const SoundFile& sound : kSounds) sounds->DestroySound(sound.m_Name);
  }
}

// An unknown variant logs and fails. When no script is given, the listener script is used if it
// can be opened; otherwise null goes on to the panel's Create.
bool CPuzzleMpLibInterface::Create(const char* scriptFile) {
  if (m_Variant == nullptr) {
    WriteLog("CPuzzleMpLibInterface: no display case %d\n", GetVariant());
    return false;
  }
  if (scriptFile == nullptr) {
    CFileManager& files = Core().Files();
    std::uint32_t handle = 0;
    if (files.Open(handle, libcase::kListenerScript, "rb")) scriptFile = libcase::kListenerScript;
    files.Close(handle);
  }
  return CSpritePanel::Create(scriptFile);
}

CContainerWidget* CPuzzleMpLibInterface::GetZone() const {
  return static_cast<CContainerWidget*>(Zone(kZoneIndex));
}

CWidget* CPuzzleMpLibInterface::GetButton(std::size_t button) const {
  return button < libcase::kButtonCount ? Zone(1 + button) : nullptr;
}

CVyxItem* CPuzzleMpLibInterface::GetCase() const { return Sprite(kCaseIndex); }

CVyxItem* CPuzzleMpLibInterface::GetButtonSprite(std::size_t button) const {
  return button < libcase::kButtonCount ? Sprite(1 + button) : nullptr;
}

// The update step runs the case frame; the destroy step forgets the stored widgets.
void CPuzzleMpLibInterface::ClassStep(PanelOp op, std::uint8_t index, std::int32_t) {
  if (op == PanelOp::kUpdate && index == kCaseFrame) {
    RunCaseFrame();
  } else if (op == PanelOp::kDestroy && index == kForget) {
    m_Pressed = nullptr;
    m_HoveredWidget = nullptr;
  }
}

// Returns kButtonCount for null or for any widget that is not a button zone.
std::size_t CPuzzleMpLibInterface::ButtonOf(const CWidget* widget) const {
  for (std::size_t i = 0; i < libcase::kButtonCount; ++i) {
    if (widget != nullptr && GetButton(i) == widget) return i;
  }
  return libcase::kButtonCount;
}

void CPuzzleMpLibInterface::PlaySound(const char* name) {
  if (CSoundManagerEx* sounds = Core().GetSoundManager()) sounds->PlaySound(name, 1, false);
}

// Entering records the hover for the cursor; a click presses, a release counts. Other kinds are
// ignored.
void CPuzzleMpLibInterface::OnWidgetEvent(CWidget* widget, std::int32_t kind, std::uintptr_t) {
  if (widget == nullptr) return;
  switch (kind) {
    case kEnter:
      m_HoveredWidget = widget;
      break;
    case kClic:
      Press(widget);
      break;
    case kRelease:
      Release(widget);
      break;
    default:
      break;
  }
}

// A click on the root opens the case if the counts already match, and otherwise leaves the puzzle.
// A click on a button shows its pressed frame 1, when it has one, and plays the click. Any clicked
// widget, the root included, is remembered for Release.
void CPuzzleMpLibInterface::Press(CWidget* widget) {
  if (widget == m_Root) {
    if (m_Counter.Matches()) {
      Core().ShowCursor(false);
      m_Counter.Solve();
      PlaySound(libcase::kTurntableSound);
      if (CVyxItem* box = GetCase()) ShowOpenCase(*box);
    } else {
      Core().StopPuzzle();
    }
  } else if (const std::size_t button = ButtonOf(widget); button < libcase::kButtonCount) {
    if (CVyxItem* sprite = GetButtonSprite(button); sprite != nullptr && sprite->m_FrameCount > 1) {
      sprite->m_CurrentFrame = 1;
    }
    PlaySound(libcase::kButtonSound);
  }
  m_Pressed = widget;
}

// The open case turns on a loop of its own.
void CPuzzleMpLibInterface::ShowOpenCase(CVyxItem& box) {
  // The file string lives only until RemakeSprite returns; the row copies the case's row with the
  // final file, set to loop and run.
  const std::string file = libcase::FileOf(kCaseFinal, m_Variant->m_Word);
  puzzle::SpriteSpec row = Table().m_Sprites[kCaseIndex];
  row.m_File = file.c_str();
  row.m_Looping = true;
  row.m_Stopped = false;
  puzzle::RemakeSprite(box, row, m_ScriptId);
}

// A press on one widget and a release on another counts both: pressing Left and releasing over
// Center counts Left, then Center. The inner call sees m_Pressed equal to its own widget, so the
// recursion stops after one level.
void CPuzzleMpLibInterface::Release(CWidget* widget) {
  if (m_Pressed != nullptr && m_Pressed != widget) {
    // The press went down elsewhere: that button counts first.
    Release(m_Pressed);
    m_Pressed = nullptr;
  }
  const std::size_t button = ButtonOf(widget);
  if (button == libcase::kButtonCount) return;
  ShowFrame(GetButtonSprite(button), 0);
  PressButton(button);
}

// Opening hides the cursor, starts the case animation if it is not already running, and locks the
// buttons against further counts. A failure locks them until CountDown rearms. A counted or
// ignored press changes nothing here.
void CPuzzleMpLibInterface::PressButton(std::size_t button) {
  switch (m_Counter.PressButton(button)) {
    case libcase::Counter::Press::kOpened:
      Core().ShowCursor(false);
      if (CVyxItem* box = GetCase(); box != nullptr && !box->m_Animate) {
        box->m_TimeLeft = -1;
        box->AnimSprite(true);
      }
      PlaySound(libcase::kTurntableSound);
      LockButtons(true);
      break;
    case libcase::Counter::Press::kFailed:
      LockButtons(true);
      PlaySound(libcase::kFailSound);
      break;
    default:
      break;
  }
}

// Locked buttons are disabled and show frame 1; unlocked ones are enabled and show frame 0.
void CPuzzleMpLibInterface::LockButtons(bool locked) {
  for (std::size_t i = 0; i < libcase::kButtonCount; ++i) {
    if (CWidget* widget = GetButton(i)) widget->SetEnabled(!locked);
    ShowFrame(GetButtonSprite(i), locked ? 1 : 0);
  }
}

// Without a hover, or with a hovered widget that is neither the root, the zone nor a button, the
// cursor is left as it is.
void CPuzzleMpLibInterface::SelectCursorByHover() {
  if (m_HoveredWidget == nullptr) return;
  std::int32_t slot = kButtonCursor;
  if (m_HoveredWidget == m_Root) {
    slot = kRootCursor;
  } else if (m_HoveredWidget == GetZone()) {
    slot = kZoneCursor;
  } else if (ButtonOf(m_HoveredWidget) == libcase::kButtonCount) {
    return;
  }
  Core().SelectCursor(slot);
}

// The cursor is chosen first, then the lock countdown runs, whose end re-enables the buttons. The
// case's frame then decides: kClose shows the cursor and stops the puzzle; kHold stops the
// animation and freezes the case on kHoldFrame.
void CPuzzleMpLibInterface::RunCaseFrame() {
  SelectCursorByHover();
  if (m_Counter.CountDown()) LockButtons(false);
  CVyxItem* box = GetCase();
  if (box == nullptr) return;
  switch (m_Counter.OnCaseFrame(box->m_CurrentFrame)) {
    case libcase::Counter::CaseFrame::kClose:
      Core().ShowCursor(true);
      Core().StopPuzzle();
      break;
    case libcase::Counter::CaseFrame::kHold:
      Core().ShowCursor(true);
      box->AnimSprite(false);
      box->m_Loop = false;
      ShowFrame(box, libcase::kHoldFrame);
      break;
    case libcase::Counter::CaseFrame::kRuns:
      break;
  }
}

// The page's object name is the class name, and both of its scripts are null.
CPuzzleMpLib::CPuzzleMpLib(std::int32_t variant)
    : CInterfacePage({"CPuzzleMpLib", nullptr, nullptr}, variant) {}

CInterface* CPuzzleMpLib::MakeInterface(CInterface* previous) {
  return new CPuzzleMpLibInterface(previous, GetVariant());
}
