// The game core's hooks inside the frame: the band the 3D scene is drawn in, the default movie
// position, the screen transitions by kind and the commands scripts send through SendCommand.
// Transitions and commands are tables: a new kind or command is a new row.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "engine/script_globals.h"
#include "framework/directdraw_window.h"
#include "framework/directx_layer.h"
#include "framework/log.h"
#include "game/game_core.h"
#include "render3d/renderer.h"
#include "script/lua_run.h"
#include "script/script_host.h"

namespace {

// What the development path of "include" may be: the 260-byte buffer it always had, with its
// terminator.
constexpr std::size_t kMaxIncludePath = 259;

// The movie default: under the 37-pixel band at the top.
constexpr std::int32_t kMovieTop = 37;

constexpr std::int32_t kCrossFadeDuration = 700;
constexpr std::int32_t kBlackFadeDuration = 500;

enum class Fade { kCross, kBlack };
struct TransitionRow {
  std::int32_t m_Kind;
  Fade m_Fade;
};
// Kinds 35 and 45 name a transition the game never made: like every other kind, none.
constexpr TransitionRow kTransitions[] = {
    {1, Fade::kCross},  {10, Fade::kCross}, {20, Fade::kCross}, {5, Fade::kBlack},
    {15, Fade::kBlack}, {25, Fade::kBlack}, {30, Fade::kBlack},
};

bool IsOne(const char* value) { return std::strcmp(value, "1") == 0; }

}  // namespace

bool CGameCore::RestoreCamCommand(const char*) {
  RequestCameraRestore();
  return true;
}

bool CGameCore::IncludeCommand(const char* file) {
  lua_State* L = Scripts().GetState();
  if (L == nullptr) return false;
  if (ScriptDevMode()) {
    const std::string path = ScriptDevPath(file);
    if (path.size() > kMaxIncludePath) {
      WriteLog("Erreur( CGameCore \\ OnScriptCommand ) : Erreur chemin trop long '%s' !\n",
               path.c_str());
      return false;
    }
    // A file that cannot be opened runs nothing; the runner reports errors of the script.
    LuaDoFile(L, path.c_str());
    return true;
  }
  std::string bytes;
  if (!ReadScriptFile(file, bytes)) return false;
  LuaDoBuffer(L, bytes.data(), bytes.size(), "?");
  return true;
}

bool CGameCore::Stream1InitializedCommand(const char* value) {
  WriteLog("SetAmbientMusicStream1Initialized= %s", value);
  m_AmbientMusic.m_Stream1Initialised = IsOne(value);
  return true;
}

bool CGameCore::Stream2InitializedCommand(const char* value) {
  WriteLog("SetAmbientMusicStream2Initialized= %s", value);
  m_AmbientMusic.m_Stream2Initialised = IsOne(value);
  return true;
}

bool CGameCore::ActiveStreamCommand(const char* value) {
  WriteLog("SetAmbientMusicActiveStream= %s", value);
  if (!IsOne(value) && std::strcmp(value, "2") != 0) WriteLog("Error SetAmbientMusicActiveStream");
  m_AmbientMusic.m_ActiveStream = IsOne(value) ? 1 : 2;
  return true;
}

bool CGameCore::SetupAmbientMusicCommand(const char*) {
  SetScriptGlobalNumber("nAmbientMusicActiveStream", float(m_AmbientMusic.m_ActiveStream));
  SetScriptGlobalNumber("bAmbientMusicStream1Initialized",
                        m_AmbientMusic.m_Stream1Initialised ? 1.0f : 0.0f);
  SetScriptGlobalNumber("bAmbientMusicStream2Initialized",
                        m_AmbientMusic.m_Stream2Initialised ? 1.0f : 0.0f);
  return true;
}

void CGameServices::ClearDisplay(CDirectDrawWindow& window) { window.Clear(0, false); }

void CGameServices::SetDeviceViewport(const CPixelRect& rect) { CDirect3DViewport::Viewport(rect); }

void CGameServices::SetRasterViewport(C3DRenderer* renderer, const CPixelRect& rect) {
  if (renderer == nullptr) return;
  const std::int32_t cells[4] = {rect.m_Top, rect.m_Bottom, rect.m_Right, rect.m_Left};
  renderer->Rasterizer().SetViewport(cells);
}

CGameCore::~CGameCore() {
  // The core keeps a running transition by pointer; the objects go with this core.
  DropTransition(m_CrossFade.get());
  DropTransition(m_BlackFade.get());
}

namespace {

void SetViewport(CGameCore& core, const CPixelRect& rect) {
  if (core.Display().m_HardwareRendering) {
    GameServices().SetDeviceViewport(rect);
  } else {
    GameServices().SetRasterViewport(core.Renderer(), rect);
  }
}

}  // namespace

void CGameCore::BeforeSceneDraw() {
  GameServices().ClearDisplay(Window());
  SetViewport(*this, kSceneViewport);
}

void CGameCore::AfterSceneDraw() { SetViewport(*this, kWholeScreen); }

bool CGameCore::PlayVideo(const char* file, std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t height, const char* subtitle) {
  if (x == -1 && y == -1) {
    x = 0;
    y = kMovieTop;
  }
  return CCore::PlayVideo(file, x, y, width, height, subtitle);
}

CTransition* CGameCore::CreateTransition(std::int32_t kind) {
  const auto row = std::find_if(std::begin(kTransitions), std::end(kTransitions),
                                [kind](const TransitionRow& r) { return r.m_Kind == kind; });
  if (row == std::end(kTransitions)) return nullptr;
  if (row->m_Fade == Fade::kCross) {
    // Hidden whether or not the object exists; shown again when the transition ends.
    ShowCursor(false);
    if (!m_CrossFade) {
      m_CrossFade = std::make_unique<CCrossFadeTransition>();
      const std::int32_t params[] = {kCrossFadeDuration, -1};
      m_CrossFade->SetParams(params);
    }
    GetScriptGlobalBool("bActivateFlares", m_FlaresActivated);
    return m_CrossFade.get();
  }
  if (!m_BlackFade) {
    m_BlackFade = std::make_unique<CBlackFadeTransition>();
    const std::int32_t params[] = {kBlackFadeDuration, -1};
    m_BlackFade->SetParams(params);
  }
  return m_BlackFade.get();
}

void CGameCore::DestroyTransitions(CTransition*) {
  ShowCursor(true);
  DropTransition(m_CrossFade.get());
  DropTransition(m_BlackFade.get());
  m_CrossFade.reset();
  m_BlackFade.reset();
}

std::int32_t CGameCore::OnScriptCommand(const char* name, const char* value) {
  struct CommandRow {
    const char* m_Name;
    bool (CGameCore::*m_Run)(const char* value);
  };
  static constexpr CommandRow kCommands[] = {
      {"RestoreCam", &CGameCore::RestoreCamCommand},
      {"include", &CGameCore::IncludeCommand},
      {"SetAmbientMusicStream1Initialized", &CGameCore::Stream1InitializedCommand},
      {"SetAmbientMusicStream2Initialized", &CGameCore::Stream2InitializedCommand},
      {"SetAmbientMusicActiveStream", &CGameCore::ActiveStreamCommand},
      {"SetupAmbientMusic", &CGameCore::SetupAmbientMusicCommand},
  };
  if (name == nullptr) return 0;
  if (value == nullptr) value = "";
  for (const CommandRow& row : kCommands) {
    if (strcasecmp(name, row.m_Name) != 0) continue;
    if (!(this->*row.m_Run)(value)) break;
  }
  return 0;
}
