// The game's pages, menus and places driven by scripts. Each input is a program: open any of the
// game's pages by name (every puzzle class, every menu), call any function of the script API with
// arguments made of the names that exist (items, widgets, pages, sounds), of values kept from
// earlier calls (items, the scripts' "this", the menu, those of objects ended since too) and of
// numbers among NaN, the infinities, 2^31 either side and 1e300; end items by name, close the
// page, stop sounds, load a level and move between its scenes; and run the core's frames with
// the mouse moving and clicking. Every handler of every script (the pages', their interfaces', the
// in-game interface's, the scenes') runs the program's next step, so a handler ends the very
// page, interface, item, sound manager or scene that called it. A program also starts a new game,
// runs script files, saves and loads into the fuzz game folder's store, drags objects out of the
// inventory's boxes with the mouse and drops them on another box, the scene or nowhere, plays
// sounds that end (their end's handler runs the next step) and movies (so does theirs), and
// installs tag methods that run where the engine reads or writes a global or a table's field,
// which end the page, start a new game, save or load from there. The sanitizers see any touch of
// what was ended, and any number that reaches an integer unchecked.
//
// What no input changes (the game folder, fonts, the script state and its functions, the sound
// device) is made once; each input gets its interface, menu and save store anew, and what it
// made goes after it, its saves and scripts included.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <lua.hpp>
#include <string>
#include <vector>

#include "core/save_manager.h"
#include "engine/core.h"
#include "engine/engine_core_services.h"
#include "framework/input.h"
#include "framework/retire.h"
#include "fuzz/support/game_folder.h"
#include "fuzz/support/limits.h"
#include "fuzz/support/screen.h"
#include "fuzz/support/script_program.h"
#include "game/game_core.h"
#include "game/intefaceqz/interface_qz.h"
#include "game/menus/main_menu.h"
#include "game/menus/menu_page.h"
#include "game/page_factory.h"
#include "game/puzzles/library_cases.h"
#include "game/puzzles/puzzle_classes.h"
#include "media/sound/adpcm.h"
#include "media/sound.h"
#include "media/sound/sound_manager.h"
#include "media/sound_manager_ex.h"
#include "platform/audio/audio_system.h"
#include "platform/picture/jpeg.h"
#include "script/script_binding.h"
#include "script/script_manager.h"
#include "script/script_number.h"
#include "scriptapi/script_api.h"
#include "scriptapi/script_save_manager.h"
#include "tests/support/core_test_peer.h"
#include "tools/level_writer.h"
#include "tools/movie_gen.h"
#include "tools/vyx_builder.h"
#include "tools/wav_writer.h"
#include "ui/interface.h"
#include "ui/menu.h"
#include "ui/video_item.h"
#include "ui/vyx_lib.h"
#include "ui/widget.h"
#include "world/spw_item.h"

// A program's steps are bounded by count, not by its length: a long input is one that runs its
// 300 steps on few handlers. One input's heap holds a level, the pages' pictures and sprites, a
// movie's pictures and a save's thumbnail at once.
QZR_FUZZ_LIMITS(.maxLength = 1 << 13, .largest = {0, 4 << 20}, .live = {0, 32 << 20})

namespace {

constexpr int kMaxDepth = 3;    // handlers within handlers
constexpr int kMaxCalls = 300;  // per input, handlers included
constexpr int kValues = 8;      // the script's kept values V[0] to V[7]
// The screen, at half the game's 800 x 600: the pages place their widgets in fractions of it,
// and the transitions' blends over every pixel are most of a frame's work.
constexpr int kScreenWidth = 400;
constexpr int kScreenHeight = 300;

// The core, with what the fuzzer must reach to put it back between inputs.
class FuzzCore : public CGameCore {
 public:
  using CCore::DeleteLeftoverPages;
  using CGameCore::CGameCore;
};

// The game's clock and a display that always draws and flips nowhere.
class FuzzServices : public CEngineCoreServices {
 public:
  bool CanDraw(CDirectDrawWindow&) override { return true; }
  void Flip(CDirectDrawWindow&) override {}
  void ClearWindow(CDirectDrawWindow&, std::uint32_t) override {}
  double Now() override { return m_Now; }
  void ExitApplication(int) override {}

  double m_Now = 1.0;
};
FuzzServices g_Services;

// The sound device, on the offline system: the frames pull its mix, so that sounds end.
platform::OfflineAudioSystem g_Audio;

fuzz::CScriptProgram g_Program;

// The numbers a script may compute, the absurd ones among them.
constexpr const char* kNumbers[] = {
    "0",    "1",     "-1",         "2",          "3",          "16",          "100",
    "0.5",  "0.25",  "-0.5",       "1.5",        "(0/0)",      "(1/0)",       "(-1/0)",
    "1e30", "1e300", "-1e300",     "2147483647", "2147483648", "-2147483648", "-2147483649",
    "1e10", "500",   "4294967296", "0.1",        "-2",         "40",          "66"};

// Functions left out: they leave the process, write outside the game folder, print, or play
// recorded input, which other targets cover.
constexpr const char* kLeftOut[] = {
    "ExitGame",           "PrintCard",    "PrintChapter",    "PrintDatabase", "PrintScreenshot",
    "CreatePrintManager", "PlaySequence", "GfxEngineUpdate", "SetMemoVar",    "SetSectionMemoVar"};

std::vector<std::string> g_Functions;  // every other registered function
std::vector<std::string> g_Tables;     // the script tables the target wrote

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string Number() { return kNumbers[g_Program.Byte() % (sizeof kNumbers / sizeof kNumbers[0])]; }
std::string Value() { return "V[" + std::to_string(g_Program.Byte() % kValues) + "]"; }

// A name that exists, or might: of an item, a widget, a page, a sound, a table.
std::string Text() {
  const std::uint8_t kind = g_Program.Byte();
  const std::string index = std::to_string(g_Program.Byte());
  switch (kind % 7) {
    case 0:
    case 1:
      return "FuzzItem(" + index + ")";
    case 2:
      return "FuzzWidget(" + index + ")";
    case 3:
      return Quoted(PageTable()[g_Program.Byte() % kPageCount].m_Key);
    case 4:
      return Quoted("s" + std::to_string(g_Program.Byte() % 4));
    case 5:
      return Quoted(g_Tables.empty() ? "" : g_Tables[g_Program.Byte() % g_Tables.size()]);
    default:
      return "''";
  }
}

std::string Argument() {
  switch (g_Program.Byte() % 6) {
    case 0:
    case 1:
      return Number();
    case 2:
    case 3:
      return Text();
    case 4:
      return Value();
    default:
      return "nil";
  }
}

// Any function of the API, its arguments made of the next bytes.
std::string AnyCall() {
  const std::string& function = g_Functions[g_Program.Byte() % g_Functions.size()];
  std::string call = function + "(";
  const int count = g_Program.Byte() % 10;
  for (int i = 0; i < count; ++i) call += (i == 0 ? "" : ", ") + Argument();
  return call + ")";
}

// The save store: the globals a save holds, saves and loads by slot, the quick ones, the temporary
// save, the listing under a player's name.
std::string SaveCall() {
  fuzz::CScriptProgram& p = g_Program;
  const std::string slot = std::to_string(int(p.Byte() % 4) - 1);
  switch (p.Byte() % 10) {
    case 0:
      return "AddVariableSav('Inventory')";
    case 1:
      return "FuzzN = " + Number() + " AddVariableSav('FuzzN')";
    case 2:
      return "SaveGameSav(" + slot + ", 'd')";
    case 3:
      return "RestaureGameSav(" + slot + ")";
    case 4:
      return "QuickSaveSav()";
    case 5:
      return "QuickLoadSav()";
    case 6:
      return "UpdateGameSav()";
    case 7:
      return "SelectGameSav(" + slot + ")";
    case 8:
      return "UpdateTextSav('P')";
    default:
      return "SaveGameSav(" + Number() + ", " + Text() + ")";
  }
}

// The tag of the tables whose fields run a script as they are read and written, made once.
int g_FieldTag = 0;

// A tag method that runs a script where the engine reads or writes a global or a table's field:
// the nil tag's getglobal and setglobal (a global that is nil, as a saved global may be), the
// fuzz tag's gettable and settable (given to a script's table, whose handlers the engine looks
// up, or to the kept values), and the table tag's index (an absent field of any table, such as a
// handler a script does not define). Its body ends the page, starts a new game, saves or loads,
// gives the menu screen's page a script or remakes it (from within that page's own load too), or
// runs the program's next step; TM.n keeps a method set off by its own body from running again
// within itself. The saved global may be made nil, so that the save's walk runs the method.
std::string TagMethod() {
  fuzz::CScriptProgram& p = g_Program;
  static constexpr const char* kBodies[] = {
      "StopPuzzleIm()",
      "ReInitGame()",
      "QuickSaveSav()",
      "QuickLoadSav()",
      "SaveGameSav(0, 'd')",
      "RestaureGameSav(0)",
      "StopPuzzle()",
      "Step('TAG')",
      "ChangeScriptPage(GetMenuPtr(), 'p0', 'Scp\\\\Exec.scp')",
      "RefreshPage(GetMenuPtr(), 'p0')"};
  const std::string body = kBodies[p.Byte() % std::size(kBodies)];
  const std::string guarded = "if TM.n < 2 then TM.n = TM.n + 1 " + body + " TM.n = TM.n - 1 end ";
  const std::string tag = std::to_string(g_FieldTag);
  std::string chunk;
  switch (p.Byte() % 5) {
    case 0:
      chunk = "settagmethod(tag(nil), 'getglobal', function(n, v) " + guarded +
              "return rawget(globals(), n) end)";
      break;
    case 1:
      chunk = "settagmethod(tag(nil), 'setglobal', function(n, o, v) " + guarded +
              "rawset(globals(), n, v) end)";
      break;
    case 2:
      chunk = "settagmethod(" + tag + ", 'gettable', function(t, k) " + guarded +
              "return rawget(t, k) end)";
      break;
    case 3:
      chunk = "settagmethod(" + tag + ", 'settable', function(t, k, v) " + guarded +
              "rawset(t, k, v) end)";
      break;
    default:
      chunk = "settagmethod(tag({}), 'index', function(t, k) " + guarded + "return nil end)";
      break;
  }
  const std::uint8_t more = p.Byte();
  if (more % 4 == 1) chunk += " settag(V, " + tag + ")";
  if (more % 4 == 2 && !g_Tables.empty()) {
    chunk += " settag(" + g_Tables[p.Byte() % g_Tables.size()] + ", " + tag + ")";
  }
  if (more / 4 % 2 == 1) chunk += " FuzzN = nil";
  return chunk;
}

// Takes every tag method away, first of all at an input's end: what the end runs reads globals.
void RemoveTagMethods(lua_State* L) {
  const std::string tag = std::to_string(g_FieldTag);
  luaL_dostring(L, ("settagmethod(tag(nil), 'getglobal', nil) "
                    "settagmethod(tag(nil), 'setglobal', nil) "
                    "settagmethod(tag({}), 'index', nil) settagmethod(" +
                    tag + ", 'gettable', nil) settagmethod(" + tag + ", 'settable', nil)")
                       .c_str());
  lua_settop(L, 0);
}

// One step of the program, as a chunk of script, or empty for the fuzzer's own operations.
std::string NextCall() {
  fuzz::CScriptProgram& p = g_Program;
  const std::uint8_t op = p.Byte();
  switch (op % 27) {
    case 0:
    case 1:
    case 2:
      return Value() + " = " + AnyCall();
    case 3:
      return "StartPuzzle(" + Quoted(PageTable()[p.Byte() % kPageCount].m_Key) + ")";
    case 4:
      return "StopPuzzleIm()";
    case 5:
      return "StopPuzzle()";
    case 6:
      return "SendCommandInterface('SendStopPuzzle', '')";
    case 7:
      return "DestroyItemByName(FuzzItem(" + std::to_string(p.Byte()) + "))";
    case 8:
      return "DestroyItem(" + Value() + ")";
    case 9:
      return Value() + " = " +
             (g_Tables.empty() ? "nil" : g_Tables[p.Byte() % g_Tables.size()] + ".this");
    case 10:
      return Value() + " = GetMenuPtr()";
    case 11:
      return Value() + " = CreateVyxItem(FuzzItem(" + std::to_string(p.Byte()) +
             ") .. 'x', 'vyx\\\\S.vyx', " + Number() + ", " + Number() + ", " + Number() + ", 0)";
    case 12:
      switch (p.Byte() % 5) {
        case 0:
          return "LoadLevel('lvl\\\\Fuzz.lvl')";
        case 1:
          return std::string("SetStateLevel('fuzz', 'house', ") + (p.Byte() % 2 ? "'A'" : "'B'") +
                 ", '')";
        case 2:
          return "DestroyAllLevel()";
        case 3:
          return "DestroyLevel('fuzz')";
        default:
          return "SetCameraView('view', 1)";
      }
    case 13:
      switch (p.Byte() % 6) {
        case 0:
          return "GetItemName(" + Value() + ")";
        case 1:
          return "StopAnimSprite(" + Value() + ", 'hero')";
        case 2:
          return "PlayAnimSprite(" + Value() + ", 'hero', 'walk', " + Number() + ")";
        case 3:
          return "ActivatePage(" + Value() + ", 'p0')";
        case 4:
          return "SetFPS(" + Value() + ", 'hero', " + Number() + ")";
        default:
          return "AddItemMenu(" + Value() + ", 'p0', " + Text() + ")";
      }
    case 14:
      switch (p.Byte() % 5) {
        case 0:
          return "SetLinkTextLevel(GetMenuPtr(), 'p0', " + Text() + ", " + Number() + ")";
        case 1:
          return "GetCard(" + Number() + ")";
        case 2:
          return "SetCurChapter(" + Number() + ")";
        case 3:
          return "CreateLinkTextItem(FuzzItem(" + std::to_string(p.Byte()) +
                 ") .. 'L', 'a @1[link] b', 0, " + Number() + ", " + Number() + ", " + Number() +
                 ", " + Number() + ")";
        default:
          return "CreatePageMenu(GetMenuPtr(), 'p0', 'Jpg\\\\Pic.jpg', '', '')";
      }
    case 15:
      return "FuzzSounds(" + std::to_string(p.Byte()) + ")";
    case 16:
      switch (p.Byte() % 4) {
        case 0:
          return "AddInventoryItem(" + Text() + ")";
        case 1:
          return "SetDraggedItem(" + Text() + ")";
        case 2:
          return "UndoDrag()";
        default:
          return "SupInventoryItem(" + Text() + ")";
      }
    case 17:
      return p.Byte() % 2 == 0 ? "ShowMessageTBox(1, 'vyx\\\\S.vyx', 'Sure?', 1, 1)"
                               : "CloseMessageBox()";
    case 18:
      return "SetScriptItem(" + Text() + ", " + Number() + ")";
    case 19:
      return "DisplayMenu(" + std::to_string(p.Byte() % 3) + ")";
    case 20:
    case 21:
      return "SetNotifyItem(" + Text() + ", GetMenuPtr(), 1)";
    case 22:
      // A new game (the main script runs again), or a script file run on its own.
      switch (p.Byte() % 3) {
        case 0:
          return "ReInitGame()";
        case 1:
          return "ExecuteScript('Scp\\\\Exec.scp')";
        default:
          return "ExecuteScript(" + Text() + ")";
      }
    case 23:
      return SaveCall();
    case 24:
      return "FuzzSounds(" + std::to_string(p.Byte()) + ")";
    case 26:
      return TagMethod();
    default:
      switch (p.Byte() % 3) {
        case 0:
          return "StartVideo('Vid\\\\Tiny.hnm', " + (p.Byte() % 2 ? Text() : "''") + ")";
        case 1:
          return "StartPuzzle('gamestart')";
        default:
          return Value() + " = IsVideoPlaying()";
      }
  }
}

void Run(lua_State* L, const std::string& code) { g_Program.Run(L, code); }

// The handlers' body: one more step of the program.
int Step(lua_State* L) {
  fuzz::CScriptProgram& p = g_Program;
  if (p.depth >= kMaxDepth || p.Done()) return 0;
  ++p.depth;
  ++p.calls;
  Run(L, NextCall());
  --p.depth;
  return 0;
}

// The name of the registered item at that place (wrapping), so that a step names one that is.
int FuzzItem(lua_State* L) {
  const auto& items = CCoreTestPeer::RegisteredItems(Core());
  const auto index = ScriptInteger<std::uint32_t>(lua_tonumber(L, 1));
  lua_pushstring(L, items.empty() ? "none" : items[index % items.size()]->GetName().c_str());
  return 1;
}

// The name of a widget of the current interface's root, at that place (wrapping).
int FuzzWidget(lua_State* L) {
  const CInterface* face = Core().GetCurInterface();
  const CContainerWidget* root = face != nullptr ? face->GetRoot() : nullptr;
  if (root == nullptr || root->Children().empty()) {
    lua_pushstring(L, "Root");
    return 1;
  }
  const auto index = ScriptInteger<std::uint32_t>(lua_tonumber(L, 1));
  lua_pushstring(L, root->Children()[index % root->Children().size()]->GetName().c_str());
  return 1;
}

// Pulls that many frames of the device's mix, as the sound card would.
void PlayAudio(std::uint32_t frames) { g_Audio.Render(std::min<std::uint32_t>(frames, 8192)); }

// Sounds of the current interface: s0 and s1 never loaded, whose stop only tells the scripts;
// t0 a short tone that plays and ends, once or again, whose end tells them too. The handlers may
// end the interface and its manager while the manager walks its sounds.
int FuzzSounds(lua_State* L) {
  CInterface* face = Core().GetCurInterface();
  CSoundManagerEx* sounds = face != nullptr ? face->GetSoundManager() : nullptr;
  if (sounds == nullptr) return 0;
  const std::uint32_t what = ScriptInteger<std::uint32_t>(lua_tonumber(L, 1));
  for (const char* name : {"s0", "s1"}) {
    if (!sounds->HasSound(name))
      sounds->CreateSound(name, "wav\\none.wav", 0, what % 3 == 0, false);
  }
  switch (what % 7) {
    case 0:
      sounds->StopSound("s0");
      break;
    case 1:
      sounds->StopAllSounds();
      break;
    case 2:
      face->Update(CCoreTestPeer::FrameTime(Core()));
      break;
    case 3:
    case 4:
      // Once, twice or looping; destroyed at its end or kept.
      if (!sounds->HasSound("t0")) {
        sounds->CreateSound("t0", "wav\\Tone.wav", std::int32_t(what / 8 % 4), what / 32 % 2 == 0,
                            true);
      }
      sounds->PlaySound("t0", std::int32_t(what / 64 % 3) - 1, what / 16 % 2 == 1);
      break;
    case 5:
      sounds->StopSound("t0");
      break;
    default:
      // The tone's end, heard at once.
      PlayAudio(4096);
      face->Update(CCoreTestPeer::FrameTime(Core()));
      break;
  }
  return 0;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The game names its folders in any case; on this file system each folder is one, in capitals.
void Put(const std::string& name, const std::string& bytes) {
  const std::size_t slash = name.find_last_of('\\');
  const std::string file = Upper(name.substr(0, slash + 1)) + name.substr(slash + 1);
  fuzz::CGameFolder::Get().Put(file, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                               bytes.size());
}

// A script of the file's table whose every handler runs the program's next step.
void PutScript(const std::string& file) {
  std::string table = file.substr(file.find_last_of('\\') + 1);
  table = Upper(table.substr(0, table.size() - 4));
  for (const std::string& known : g_Tables) {
    if (known == table) return;
  }
  g_Tables.push_back(table);
  std::string text = table + " = {}\n";
  for (const char* handler :
       {"Initialize()", "UnInitialize()", "Update(ms)", "SoundNotify(n, a, b, v)",
        "SpriteAnimNotify(n, m, a, b, c)", "SpriteNotify(n, a, b)", "WidgetNotify(w, e, i, t)"}) {
    text += "function " + table + "." + handler + " Step('" + table + "') end\n";
  }
  // The answers that let a zone move and an action count as handled.
  text += "function " + table + ".ZoneClicNotify(z, a, b) Step('" + table + "') return 1 end\n";
  text += "function " + table + ".ActionNotify(n, e, v, c) Step('" + table + "') return 1 end\n";
  Put(file, text);
}

std::string Sprite(bool grouped) {
  const auto frame = CVyxFrame::Of(
      8, std::vector<CVyxRow>(6, CVyxRow{CVyxRun::Skip(1), CVyxRun::Copy({1, 1, 1, 1, 1, 1, 1})}));
  if (!grouped) {
    return BuildVyxFile("VYXZELK ",
                        {vyx::flag::kRows | vyx::flag::kIndexStream | vyx::flag::kPalette32,
                         {0xFF0000, 0x00FF00},
                         {frame, frame}});
  }
  std::vector<CVyxGroup> groups(12);
  for (CVyxGroup& group : groups) group[4] = frame;
  return BuildVyxFile("SPWZELK ", {vyx::flag::kRows | vyx::flag::kIndexStream |
                                       vyx::flag::kPalette32 | vyx::flag::kGrouped,
                                   {0, 0xFF0000},
                                   {},
                                   groups});
}

// Three frames of a small silent movie, at 100 a second: the player's clock runs in real time.
std::string Movie() {
  MovieDescription movie;
  movie.width = 32;
  movie.height = 24;
  movie.frames = 3;
  movie.framesPerSecond = 100;
  std::string error;
  return BuildMovie(movie, {}, 0, 0, &error);
}

std::string Jpeg() {
  const std::string rgb(16u * 12u * 3u, char(90));
  return platform::JpegCompress(reinterpret_cast<const std::uint8_t*>(rgb.data()), 16, 12, 16 * 3,
                                platform::JpegColor::kBgr, 80);
}

// A level of one decor with two fixed scenes, each with its picture, a zone to the other scene
// and a sprite with an animation that tells its scene.
std::string Level() {
  DecorFixture decor;
  decor.name = "house";
  for (const char* name : {"A", "B"}) {
    SceneFixture scene;
    scene.type = 2;
    scene.name = name;
    scene.script = std::string("Scp\\Scene") + name + ".scp";
    scene.items.push_back(MakeItemRecord("view", "CFixedViewItem",
                                         BuildFixedViewItemPayload("view", "Jpg\\Pic.jpg")));
    ZonePayloadFixture zone;
    zone.m_Name = "door";
    zone.m_Quad = ZoneQuad({0.1f, 0.1f, 0, 0.5f, 0.1f, 0, 0.5f, 0.5f, 0, 0.1f, 0.5f, 0});
    zone.m_Decor = "house";
    zone.m_Scene = name[0] == 'A' ? "B" : "A";
    scene.items.push_back(MakeItemRecord("door", "CZoneItem", BuildZoneItemPayload(zone)));
    SpriteItemFixture hero;
    hero.m_Name = "hero";
    hero.m_File = "spr\\Hero.spw";
    SpriteAnimationFixture walk;
    walk.m_Name = "walk";
    walk.m_Default = 1;
    walk.m_HasLoop = 1;
    walk.m_LoopFirst = 0;
    walk.m_LoopLast = 5;
    walk.m_LoopCount = -1;
    walk.m_NotifyStart = walk.m_NotifyLoop = walk.m_NotifyEnd = 1;
    hero.m_Animations = {walk};
    scene.items.push_back(MakeItemRecord("hero", "CSpwItem", BuildSpriteItemPayload(hero)));
    decor.scenes.push_back(scene);
  }
  return BuildLevel({"fuzz", {decor}, {}});
}

bool SetUp() {
  fuzz::CGameFolder& folder = fuzz::CGameFolder::Get();
  RegisterScriptFunctions();  // as the game's start-up does
  CCore::SetInstance(new FuzzCore(folder.Root() / "config.ini"));
  FuzzCore& core = static_cast<FuzzCore&>(Core());
  folder.Prepare(core.Files());
  SetEngineCoreServices(&g_Services);
  fuzz::OpenFakeScreen(core, kScreenWidth, kScreenHeight);
  CCoreTestPeer::SetInstallPath(core, (folder.Root() / "install").string());
  CCoreTestPeer::SetWindowHandle(core, 7);  // a window of no system: the movies only need one named
  // The sound library on the offline system, as the start-up opens it on a card.
  if (Adpcm_Init(kAdpcmLibraryVersion) != kAdpcmOk) return false;
  platform::SetAudioSystem(&g_Audio);
  g_Audio.AddDevice({false, {}, "Primary Sound Driver", "offline"});
  CSoundManager& device = TheSoundManager();
  if (device.Initialize(kSoundLibraryVersion, 0) != 1 ||
      device.Open(
          7, device.GetDevice(0),
          kSmNoMute3DAtMaxDistance | kSmTimerNotifications | kSmNoPollingThread | kSmOpen3D) != 1) {
    return false;
  }
  if (!core.Fonts().Create(CGameCore::kFontCount, CGameCore::kFonts, 0)) return false;
  if (!InitializeVyxLib() || !core.InitialisalizeLoader()) return false;

  Put("vyx\\S.vyx", Sprite(false));
  Put("spr\\Hero.spw", Sprite(true));
  Put("Jpg\\Pic.jpg", Jpeg());
  Put("lvl\\Fuzz.lvl", Level());
  Put("wav\\Tone.wav", WriteWav({}, PcmBytes(ToneSamples(300, 1, 22050, 440, 0.5))));
  // The movie of StartVideo and of the start page's three.
  for (const char* file :
       {"Vid\\Tiny.hnm", "vid\\ovr.hnm", "vid\\dunmore.hnm", "vid\\tarvel.hnm"}) {
    Put(file, Movie());
  }
  // The main script, which a new game runs again.
  Put("Scp\\Main.scp", "MAIN = {}\nif Step then Step('MAIN') end\n");
  // Every file the pages and menus show is one small sprite or picture.
  for (const PuzzleClass& row : PuzzleClasses()) {
    for (const PuzzlePicture& picture : row.m_Pictures) {
      if (picture.m_File != nullptr) Put(picture.m_File, Jpeg());
    }
    if (row.m_PageOnly != nullptr) {
      for (const PuzzleSpriteSpec& sprite : row.m_PageOnly->m_Sprites) {
        if (sprite.m_File != nullptr) Put(sprite.m_File, Sprite(false));
      }
    }
    if (row.m_PageScript != nullptr) PutScript(row.m_PageScript);
    if (row.m_InterfaceScript != nullptr) PutScript(row.m_InterfaceScript);
  }
  // The library cases' listener, which the data may give them.
  PutScript(libcase::kListenerScript);
  for (const MainMenuEntry& entry : MainMenuEntries()) Put(entry.m_File, Sprite(false));
  for (const MenuPageRow& row : MenuPages()) {
    PutScript(row.m_PageScript);
    PutScript(row.m_InterfaceScript);
  }
  for (const char* file : {"Scp\\Interface.scp", "Scp\\SceneA.scp", "Scp\\SceneB.scp",
                           "scp\\BUILDMENU.scp", "scp\\credits.scp", "Scp\\Exec.scp"}) {
    PutScript(file);
  }

  if (!core.Scripts().Create("Scp\\Main.scp")) return false;
  lua_State* L = core.Scripts().GetState();
  lua_register(L, "Step", &Step);
  lua_register(L, "FuzzItem", &FuzzItem);
  lua_register(L, "FuzzWidget", &FuzzWidget);
  lua_register(L, "FuzzSounds", &FuzzSounds);
  if (luaL_dostring(L, "return newtag()") != 0 || !lua_isnumber(L, -1)) return false;
  g_FieldTag = static_cast<int>(lua_tointeger(L, -1));
  lua_settop(L, 0);
  for (const ScriptApiEntry* entry = ScriptApiBegin(); entry != ScriptApiEnd(); ++entry) {
    bool out = entry->m_Wrapper == nullptr;
    for (const char* name : kLeftOut) out = out || std::string(name) == entry->m_Name;
    if (!out) g_Functions.push_back(entry->m_Name);
  }
  if (!core.AllocTabCursor()) return false;
  for (std::int32_t slot = 0; slot < CCore::kCursorSlots; ++slot) core.Cursor(slot, "vyx\\S.vyx");
  CCoreTestPeer::SetSoundManager(core, RetiredPtr<CSoundManagerEx>(new CSoundManagerEx()));
  core.RegisterSoundManager(core.GetSoundManager());
  CCoreTestPeer::SetCreated(core, true);
  CCoreTestPeer::SetApplicationActive(core, true);
  return true;
}

// The mouse moves and presses, the clock advances (now and then far, across the wrap of its 32
// bits), and the core runs one frame.
// `x` and `y` on the game's 800 x 600 screen.
void RunFrame(std::int32_t x, std::int32_t y, std::uint32_t buttons, double seconds) {
  MousePosition = {x * kScreenWidth / 800, y * kScreenHeight / 600};
  SetMouseButtons(buttons);
  g_Services.m_Now += seconds;
  PlayAudio(std::uint32_t(std::min(seconds, 1.0) * 22050));
  CCore::ProcessFrame();
}

void Frame() {
  fuzz::CScriptProgram& p = g_Program;
  const std::int32_t x = std::int32_t(p.Byte()) * 4 - 100;
  const std::int32_t y = std::int32_t(p.Byte()) * 3 - 60;
  const std::uint32_t buttons = p.Byte() & 3;
  const std::uint8_t step = p.Byte();
  RunFrame(x, y, buttons, step == 255 ? 2147483.0 : double(step) / 1000.0 + 0.016);
}

// The centre of an inventory box, of the panel's row at the screen's foot.
struct Point {
  std::int32_t x, y;
};
Point BoxCentre(int box) { return {174 + 66 * box, 519}; }

// An object taken out of a box with the mouse and dropped: the panel opened, perhaps an object
// given first, then over the box, a press and release that take its object, the pointer away
// and a press and release on another box, the looking glass, the scene or off the screen.
void Drag(lua_State* L) {
  fuzz::CScriptProgram& p = g_Program;
  const std::uint8_t how = p.Byte();
  if (how & 1) Run(L, "SendCommandInterface('Inventory', 'Up')");
  if (how & 2) Run(L, "AddInventoryItem(" + Text() + ")");
  const Point from = BoxCentre(p.Byte() % 9);
  Point to{};
  switch (how / 4 % 4) {
    case 0:
      to = BoxCentre(p.Byte() % 9);
      break;
    case 1:
      to = {400, 200};  // the scene
      break;
    case 2:
      to = {32, 519};  // the looking glass
      break;
    default:
      to = {-40, 700};  // nowhere
      break;
  }
  constexpr double kStep = 0.02;
  RunFrame(from.x, from.y, 0, kStep);
  RunFrame(from.x, from.y, 1, kStep);
  RunFrame(from.x, from.y, 0, kStep);
  RunFrame(to.x, to.y, 0, kStep);
  RunFrame(to.x, to.y, how & 16 ? 2 : 1, kStep);
  RunFrame(to.x, to.y, 0, kStep);
}

void RunProgram(lua_State* L) {
  fuzz::CScriptProgram& p = g_Program;
  while (!p.Done()) {
    ++p.calls;
    switch (p.Byte() % 6) {
      case 0:
      case 3:
        Frame();
        break;
      case 5:
        Drag(L);
        break;
      default:
        Run(L, NextCall());
        break;
    }
  }
}

// Everything the input made goes, so that no input leans on an earlier one.
void Reset(FuzzCore& core, lua_State* L, std::int32_t firstScript) {
  g_Program = {};
  RemoveTagMethods(L);
  if (CCoreTestPeer::Video(core)) CCoreTestPeer::Video(core)->Stop();
  CCoreTestPeer::SetVideo(core, nullptr);
  CCoreTestPeer::SetStopVideoRequested(core, false);
  CCoreTestPeer::SetVideoPlaying(core, false);
  CCoreTestPeer::SetMenuMusicPausedForVideo(core, false);
  CCoreTestPeer::SetRestoreLevelView(core, false);
  for (int i = 0; i < 8 && CCoreTestPeer::CurPage(core) != nullptr; ++i) core.StopPuzzleIm();
  CCoreTestPeer::SetPageStack(core, {});
  CCoreTestPeer::SetCurPage(core, nullptr);
  CCoreTestPeer::EmptyCommandQueue(core);
  core.DeleteLeftoverPages();
  CCoreTestPeer::SetLevelToDestroy(core, "");
  core.DestroyLevelIm();
  CCoreTestPeer::SetCameraPending(core, false);
  CCoreTestPeer::SetPlaceChangePending(core, false);
  CCoreTestPeer::SetZoneTransition(core, false);
  CCoreTestPeer::SetMenu(core, nullptr);
  core.SetMenuShown(false);
  if (core.GetCurInterface() != CCoreTestPeer::RootInterface(core))
    core.SetCurInterface(core.GetRootInterface());
  Retire(CCoreTestPeer::RootInterface(core));
  CCoreTestPeer::SetRootInterface(core, nullptr);
  core.SetCurInterface(nullptr);
  core.SetGameInterface(nullptr);
  CCoreTestPeer::UnRegisterAllItems(core);
  // The scripts the input ran on their own (ExecuteScript); the pages' went with them.
  const std::int32_t lastScript = CScriptManager::NewHandle();
  for (std::int32_t handle = firstScript; handle < lastScript; ++handle) {
    core.Scripts().DestroyScript(handle);
  }
  core.GetSoundManager()->DestroyAllSounds();
  CCoreTestPeer::SetSaveManager(core, nullptr);
  const std::filesystem::path root = fuzz::CGameFolder::Get().Root();
  std::error_code ignored;
  std::filesystem::remove_all(root / "Users", ignored);
  std::filesystem::remove_all(root / "install", ignored);
  CCoreTestPeer::SetPageOpen(core, false);
  core.ResumePuzzle();
  CCoreTestPeer::SetLeftButtonStates(core, false, false);
  CCoreTestPeer::SetRightButtonStates(core, false, false);
  core.ShowCursor(true);
  core.SetCursorOverride(false);
  SetMouseButtons(0);
  FreeRetired();
  // The scripts' globals go, and with them what the input's scripts made: an input that leaves
  // no more blocks than it found is not run again for a leak.
  for (const std::string& table : g_Tables) {
    lua_pushnil(L);
    lua_setglobal(L, table.c_str());
  }
  for (const char* global : {"V", "TM", "FuzzN", "MAIN"}) {
    lua_pushnil(L);
    lua_setglobal(L, global);
  }
  lua_gc(L, LUA_GCCOLLECT, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = SetUp();
  if (!ready) return 0;
  FuzzCore& core = static_cast<FuzzCore&>(Core());
  lua_State* L = core.Scripts().GetState();
  luaL_dostring(L, "V = {} TM = {n = 0}");
  const std::int32_t firstScript = CScriptManager::NewHandle();

  // Every input starts at the in-game interface over no page, with the menu screen built and a
  // save store that lists nothing.
  std::filesystem::create_directories(fuzz::CGameFolder::Get().Root() / "install");
  CCoreTestPeer::SetSaveManager(core, std::make_unique<CScriptSaveManager>());
  core.GetSaveManager()->Create(4, 0.1f);
  auto* face = new InterfaceQZ();
  CCoreTestPeer::SetRootInterface(core, face);
  core.SetCurInterface(face);
  core.SetGameInterface(face);
  if (face->Create("Scp\\Interface.scp")) {
    face->Initialize("Scp\\Interface.scp");
    core.BuildMenu();
    g_Program.data = data;
    g_Program.size = size;
    g_Program.maxCalls = kMaxCalls;
    const fuzz::CBoundedRun bounded(kLimits, size);
    RunProgram(L);
  }
  Reset(core, L, firstScript);
  return 0;
}
