// Script-driven items, pages and widgets: each input is a program of script calls (create,
// destroy, notify, show, enable, add to a page, switch pages, fill lists, drag, show and close
// the message box, reload the interface, end the menu) run between frames of mouse motion and
// clicks, and run again inside the handlers that the items, widgets and pages call (a script's
// "UnInitialize" among them), so a handler deletes the very item, widget, tree, page or menu that
// called it; a call through a script's "this" reaches its owner. The sanitizers see any touch of
// what it freed.
#include <cstdint>
#include <lua.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core.h"
#include "framework/input.h"
#include "framework/retire.h"
#include "fuzz/support/game_folder.h"
#include "fuzz/support/screen.h"
#include "fuzz/support/script_program.h"
#include "platform/picture/jpeg.h"
#include "script/script_manager.h"
#include "scriptapi/script_api.h"
#include "tests/support/core_test_peer.h"
#include "text/font_manager.h"
#include "tools/vyx_builder.h"
#include "ui/interface.h"
#include "ui/menu.h"
#include "ui/vyx_item.h"
#include "ui/vyx_lib.h"
#include "ui/widget.h"

namespace {

constexpr int kItemNames = 6;    // i0 to i5
constexpr int kWidgetNames = 4;  // W0 to W3, each with its sprite item s0 to s3
constexpr int kMaxDepth = 3;     // handlers within handlers
constexpr int kMaxCalls = 400;   // per input, handlers included

// The input, with the item target's own readings of it.
struct Program : fuzz::CScriptProgram {
  // A screen fraction a little past both edges.
  std::string Fraction() { return std::to_string(double(Byte()) / 200.0 - 0.1); }
  std::string Number() { return std::to_string(int(Byte()) - 8); }
};
Program g_Program;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// The name an operation acts on: its caller's when the byte says so, else one of the set.
std::string Target(const std::string& caller, char prefix, int count) {
  const std::uint8_t byte = g_Program.Byte();
  if ((byte & 0x80) != 0 && !caller.empty()) return caller;
  return std::string(1, prefix) + std::to_string(byte % count);
}

// One script call, its arguments taken from the next bytes.
std::string NextCall(const std::string& caller) {
  Program& p = g_Program;
  const std::uint8_t op = p.Byte();
  const std::string item = Quoted(Target(caller, 'i', kItemNames));
  const std::string widget = Quoted(Target(caller, 'W', kWidgetNames));
  const std::string page = Quoted(p.Byte() % 2 == 0 ? "p0" : "p1");
  switch (op % 28) {
    case 0:
      return "CreateVyxItem(" + item + ", 'vyx\\\\S.vyx', " + p.Number() + ", " + p.Fraction() +
             ", " + p.Fraction() + ", 0)";
    case 1:
      return "CreateVerticalSliderItem(" + item + ", 'vyx\\\\S.vyx', " + p.Fraction() + ", " +
             p.Fraction() + ", " + p.Fraction() + ", " + p.Fraction() + ")";
    case 2:
      return "CreateLstBoxItem(" + item + ", 'vyx\\\\S.vyx', 0, " + p.Fraction() + ", " +
             p.Fraction() + ", " + p.Fraction() + ", " + p.Fraction() + ")";
    case 3:
      return "CreateButtonItem(" + item + ", 'vyx\\\\S.vyx', -1, 0, 0.01, " + p.Fraction() + ", " +
             p.Fraction() + ", 0, 640, 480)";
    case 4:
      return "CreateLinkTextItem(" + item + ", 'Voir @1[une] et _22[deux] ici', 0, " +
             p.Fraction() + ", " + p.Fraction() + ", " + p.Fraction() + ", " + p.Fraction() + ")";
    case 5:
      return "CreateJpegItem(" + item + ", 'pic.jpg', " + p.Fraction() + ", " + p.Fraction() +
             ", 0, 0)";
    case 6:
    case 7:
      return "DestroyItemByName(" + item + ")";
    case 8:
      return "SetScriptItem(" + item + ", Handle)";
    case 9:
      return "SetNotifyItem(" + item + ", GetMenuPtr(), " + std::to_string(p.Byte() % 2) + ")";
    case 10:
      return "SetVisibleItem(" + item + ", " + std::to_string(p.Byte() % 2) + ")";
    case 11:
      return "EnableItem(" + item + ", " + std::to_string(p.Byte() % 2) + ")";
    case 12:
      return "AddItemMenu(GetMenuPtr(), " + page + ", " + item + ")";
    case 13:
      return "ActivatePage(GetMenuPtr(), " + page + ")";
    case 14:
      return "RefreshPage(GetMenuPtr(), " + page + ")";
    case 15:
      return "AddLstLine(" + item + ", 'line') SetLstPos(" + item + ", " + p.Number() + ")";
    case 16:
      return "ClearLstLines(" + item + ")";
    case 17:
      return "SetSliderLevel(GetMenuPtr(), " + page + ", " + item + ", " + p.Number() + ")";
    case 18:
      return "SetLinkTextLevel(GetMenuPtr(), " + page + ", " + item + ", " + p.Number() + ")";
    case 19:
      return "SetDraggedItem(" + item + ")";
    case 20:
      return "RemDraggedItem(" + item + ")";
    case 21:
      return "AddInventoryItem(" + item + ") SupInventoryItem(" + item + ")";
    case 22:
      return "ShowMessageTBox(1, 'vyx\\\\S.vyx', 'Sure?', 1, 1)";
    case 23:
      return "CloseMessageBox()";
    case 24:
      return "SetNotifyWidget(" + widget + ", " + std::to_string(p.Byte() % 2) + ")";
    case 26:
      // The owner of the script initialised last, a page's menu among them.
      return "StopAnimSprite(FUZZ.this, " + item + ")";
    case 27:
      // As the engine ends the menu screen; the next input makes another.
      return "FuzzEndMenu()";
    default:
      // What the game's own interfaces do to their trees.
      return p.Byte() % 2 == 0 ? "FuzzDeleteWidget(" + widget + ")" : "FuzzReload()";
  }
}

void Run(lua_State* L, const std::string& code) { g_Program.Run(L, code); }

// The handlers' body: one more call of the program, from the item or widget named.
int Step(lua_State* L) {
  Program& p = g_Program;
  if (p.depth >= kMaxDepth || p.Done()) return 0;
  const char* caller = lua_tostring(L, 1);
  ++p.depth;
  ++p.calls;
  Run(L, NextCall(caller != nullptr ? caller : ""));
  --p.depth;
  return 0;
}

void MakeInterface();

// The widgets' sprites. A drag takes a sprite out of its widget and a script may end the drag
// with the sprite in nobody's hands, as the game's interfaces do when they place it elsewhere:
// what outlives the interface is this program's to end.
std::vector<CWeak<CItem>> g_Sprites;

int DeleteWidget(lua_State* L) {
  const char* name = lua_tostring(L, 1);
  CInterface* root = CCoreTestPeer::RootInterface(Core());
  if (name == nullptr || root == nullptr || root->GetRoot() == nullptr) return 0;
  if (CWidget* widget = root->GetRoot()->FindByName(name)) {
    root->GetRoot()->RemoveWidget(widget);
    Retire(widget);
  }
  return 0;
}

int EndMenu(lua_State*) {
  CCoreTestPeer::SetMenu(Core(), nullptr);
  return 0;
}

int Reload(lua_State*) {
  if (CInterface* root = CCoreTestPeer::RootInterface(Core())) {
    root->ReloadInterface();
    MakeInterface();
  }
  return 0;
}

// Widgets W0 to W3 across the top of the screen, each showing a notifying sprite item.
void MakeInterface() {
  CInterface* root = CCoreTestPeer::RootInterface(Core());
  if (root == nullptr || root->GetRoot() == nullptr) return;
  for (int i = 0; i < kWidgetNames; ++i) {
    const std::string name = "W" + std::to_string(i);
    if (root->GetRoot()->FindByName(name.c_str()) != nullptr) continue;
    auto* widget =
        new CWidget(name.c_str(), 0.25f * float(i), 0.0f, 0.25f, 0.5f, 0, -1, true, false);
    auto* sprite = new CVyxItem;
    const std::string item = "s" + std::to_string(i);
    if (sprite->Create(item.c_str(), "vyx\\S.vyx", 50, 0.0f, 0.0f, 640, 480, false, false)) {
      sprite->SetScriptId(root->GetScriptId());
      sprite->SetNotify(true, 0);
    }
    widget->m_Item.Own(sprite);
    g_Sprites.emplace_back(sprite);
    widget->m_Draggable = i % 2 == 0;
    root->GetRoot()->AddWidget(widget, false);
  }
}

std::string SpriteFile() {
  std::vector<CVyxSlot> frames;
  for (int f = 0; f < 2; ++f) {
    std::vector<CVyxRow> rows;
    for (int y = 0; y < 12; ++y) {
      rows.push_back({CVyxRun::Skip(1), CVyxRun::Copy(std::vector<std::uint32_t>(15, f))});
    }
    frames.push_back(CVyxFrame::Of(16, rows));
  }
  return BuildVyxFile("VYXZELK ",
                      {vyx::flag::kRows | vyx::flag::kIndexStream | vyx::flag::kPalette32,
                       {0xFF0000, 0x00FF00},
                       frames});
}

std::string JpegFile(std::uint32_t width, std::uint32_t height) {
  const std::string rgb(std::size_t(width) * height * 3, char(90));
  return platform::JpegCompress(reinterpret_cast<const std::uint8_t*>(rgb.data()), width, height,
                                width * 3, platform::JpegColor::kBgr, 80);
}

void Put(fuzz::CGameFolder& folder, const std::string& name, const std::string& bytes) {
  folder.Put(name, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// The script of the items, the interface and the pages: every handler runs one more call.
constexpr char kHandlers[] =
    "FUZZ = {}\n"
    "function FUZZ.Initialize() end\n"
    "function FUZZ.UnInitialize() Step('') end\n"
    "function FUZZ.SpriteNotify(n, a, b) Step(n) end\n"
    "function FUZZ.ActionNotify(n, e, v, c) Step(n) end\n"
    "function FUZZ.WidgetNotify(w, e, i, t) Step(w) end\n";
// A page's opening script runs calls too.
constexpr char kOpening[] =
    "OPEN = {}\n"
    "function OPEN.Initialize() Step('') end\n"
    "function OPEN.UnInitialize() end\n";

bool SetUp() {
  RegisterScriptFunctions();  // as the game's start-up does
  fuzz::CGameFolder& folder = fuzz::CGameFolder::Get();
  CCore& core = Core();
  fuzz::OpenFakeScreen(core);
  static const FontDesc kFonts[] = {{"Arial", 16, 700, 0}};
  core.Fonts().Create(1, kFonts, 0);
  if (!InitializeVyxLib()) return false;
  Put(folder, "vyx\\S.vyx", SpriteFile());
  // Small: a page decodes its background at each opening, and the size finds nothing more.
  Put(folder, "page.jpg", JpegFile(80, 60));
  Put(folder, "pic.jpg", JpegFile(32, 24));
  Put(folder, "Scp\\Fuzz.scp", kHandlers);
  Put(folder, "Scp\\Open.scp", kOpening);
  if (!core.Scripts().Create(nullptr)) return false;
  lua_State* L = core.Scripts().GetState();
  lua_register(L, "Step", &Step);
  lua_register(L, "FuzzDeleteWidget", &DeleteWidget);
  lua_register(L, "FuzzReload", &Reload);
  lua_register(L, "FuzzEndMenu", &EndMenu);
  return true;
}

// Frames until the program ends: the pointer, the buttons, then the menu, the items named, the
// interface and the queued notifications, as the core's frame runs them.
void Frames(lua_State* L) {
  CCore& core = Core();
  Program& p = g_Program;
  std::int32_t now = 0;
  while (!p.Done()) {
    const std::uint8_t kind = p.Byte();
    if (kind % 3 != 0) {
      ++p.calls;
      Run(L, NextCall(""));
      continue;
    }
    MousePosition = {std::int32_t(p.Byte()) * 3 - 60, std::int32_t(p.Byte()) * 2 - 20};
    const std::uint8_t buttons = p.Byte();
    CCoreTestPeer::SetLeftButtonStates(core, (buttons & 1) != 0, core.Input().LeftButton());
    CCoreTestPeer::SetRightButtonStates(core, (buttons & 2) != 0, core.Input().RightButton());
    SetMouseButtons(buttons & 3);
    now += 40 + (buttons >> 2) * 8;
    if (core.GetMenu()) core.GetMenu()->Update(now);
    // Looked up by name each time: any update may delete any item.
    for (int i = 0; i < kItemNames; ++i) {
      const std::string name = "i" + std::to_string(i);
      if (CItem* item = core.GetRegisteredItem(name.c_str())) item->Update(now);
    }
    if (CInterface* root = CCoreTestPeer::RootInterface(core)) root->Update(now);
    core.Scripts().DispatchActionNotify();
    FreeRetired();  // the frame's end, as the core's
    ++p.calls;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = SetUp();
  if (!ready) return 0;
  CCore& core = Core();
  lua_State* L = core.Scripts().GetState();
  g_Program = {};
  g_Program.data = data;
  g_Program.size = size;
  g_Program.maxCalls = kMaxCalls;

  // Every input starts from the same screen: a menu of two pages and a root interface.
  CCoreTestPeer::SetMenu(core, RetiredPtr<CMenu>(new CMenu()));
  auto interface = std::make_unique<CInterface>(640, 480);
  const bool made = interface->Create("Scp\\Fuzz.scp");
  CCoreTestPeer::SetRootInterface(core, interface.get());
  core.SetCurInterface(interface.get());
  const std::int32_t handle = CScriptManager::NewHandle();
  core.Scripts().CreateScript(nullptr, handle, "Scp\\Fuzz.scp");
  lua_pushnumber(L, handle);
  lua_setglobal(L, "Handle");
  if (made) {
    MakeInterface();
    Run(L,
        "CreatePageMenu(GetMenuPtr(), 'p0', 'page.jpg', 'Scp\\\\Open.scp', 'Scp\\\\Fuzz.scp') "
        "CreatePageMenu(GetMenuPtr(), 'p1', 'page.jpg', 'Scp\\\\Open.scp', '')");
    Frames(L);
  }

  // Everything goes before the next input, as the core's shutdown takes it down.
  // A handler names items after its caller too ("W0", "Root"): every one goes, so that no
  // input leans on an earlier one.
  while (
      !CCoreTestPeer::RegisteredItems(core).empty() &&
      core.DestroyRegisteredItem(CCoreTestPeer::RegisteredItems(core).front()->GetName().c_str())) {
  }
  core.Scripts().DestroyScript(handle);
  core.SetCurInterface(nullptr);
  CCoreTestPeer::SetRootInterface(core, nullptr);
  interface.reset();
  CCoreTestPeer::SetMenu(core, nullptr);
  for (const CWeak<CItem>& sprite : g_Sprites) Retire(sprite.Get());
  g_Sprites.clear();
  FreeRetired();
  CCoreTestPeer::SetLeftButtonStates(core, false, false);
  CCoreTestPeer::SetRightButtonStates(core, false, false);
  core.ShowCursor(true);
  SetMouseButtons(0);
  return 0;
}
