// The core's start-up, shut-down and display rebuild.
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "core/option_keys.h"
#include "core/save_manager.h"
#include "engine/core.h"
#include "engine/engine_core_services.h"
#include "framework/config_number.h"
#include "framework/directx_layer.h"
#include "framework/input.h"
#include "framework/log.h"
#include "framework/trace.h"
#include "media/sound_manager_ex.h"
#include "platform/display/video_start.h"
#include "platform/files/data_path.h"
#include "platform/files/file_lock.h"
#include "render3d/renderer.h"
#include "text/language.h"
#include "ui/interface.h"
#include "ui/menu.h"
#include "ui/module.h"
#include "ui/transition.h"
#include "ui/video_item.h"
#include "world/scene.h"

namespace {

constexpr char kDisplayDriver[] = "display";
constexpr char kHardwareDevice[] = "Direct3D HAL";
constexpr char kInitialTitle[] = "qzrgame";
constexpr char kMainScript[] = "Scp\\Global.scp";
constexpr char kInterfaceScript[] = "Scp\\Interface.scp";
constexpr char kInstallDescription[] = "INS\\Install.ins";
constexpr std::int32_t kSaveCapacity = 20;
constexpr float kThumbnailScale = 0.42f;

// Display flags of the window: full screen, 3D device, present by blit.
constexpr std::uint32_t kFullScreen = 0x1;
constexpr std::uint32_t kDirect3D = 0x2;
constexpr std::uint32_t kPresentByBlit = 0x20;

// Work textures, smallest first; created largest first.
constexpr std::int32_t kWorkTextureSizes[] = {16, 32, 64, 128, 256};
constexpr std::uint32_t kWorkTextureFlags = 0x11;  // texture, managed

// The 3D device's states once the hardware display is open, in this order.
constexpr platform::D3DStateWrite kWindowDeviceStates[] = {
    platform::RenderWrite(platform::D3DRenderState::kTexturePerspective, 1),
    platform::RenderWrite(platform::D3DRenderState::kCullMode, platform::D3DCull::kNone),
    platform::StageWrite(platform::D3DStageState::kColourOperation,
                         platform::D3DOperation::kSelectArgument1),
    platform::StageWrite(platform::D3DStageState::kColourArgument1,
                         platform::D3DArgument::kTexture),
    platform::StageWrite(platform::D3DStageState::kColourArgument2,
                         platform::D3DArgument::kDiffuse),
    platform::StageWrite(platform::D3DStageState::kMagnificationFilter,
                         platform::D3DFilter::kLinear),
    platform::StageWrite(platform::D3DStageState::kMinificationFilter,
                         platform::D3DFilter::kLinear),
    // One address state for both directions.
    platform::StageWrite(platform::D3DStageState::kAddressU, platform::D3DAddress::kMirror),
    platform::StageWrite(platform::D3DStageState::kAddressV, platform::D3DAddress::kMirror),
};

void SendWindowDeviceStates() {
  platform::IDirect3DDevice* device = CDirect3DDevice::GetInterface();
  if (device == nullptr) return;
  for (const platform::D3DStateWrite& entry : kWindowDeviceStates) {
    platform::ApplyStateWrite(*device, entry);
  }
}

constexpr char kWindowLine[] = "Erreur( CCore \\ Create ) : Erreur creation fenetre !\n";

struct ScreenSize {
  std::uint16_t width;
  std::uint16_t height;
};

ScreenSize ResolutionOf(std::int32_t option) {
  switch (option) {
    case 1:
      return {800, 600};
    case 2:
      return {1024, 768};
    case 3:
      return {1280, 1024};
    default:
      return {640, 480};
  }
}

// The key event read last is F4 while Alt is down.
bool F4UnderAlt() {
  const std::int32_t key = LastKey >= 0 && LastKey < 256 ? ScanToKeyIndex[LastKey] : 0;
  return key == kKeyF4 && IsKeyDown(kKeyAlt);
}

}  // namespace

bool CCore::s_RebuildWindow = true;
std::string CCore::s_WindowTitle;

bool CCore::InitialisalizeLoader() {
  using Type = CEngineCoreServices::ItemType;
  static constexpr struct {
    Type type;
    const char* line;
  } kLoaders[] = {
      {Type::kFixedView,
       "Erreur( CCore \\ InitialisalizeLoader ) : Erreur initialisation loader CFixedView. !\n"},
      {Type::kWarp,
       "Erreur( CCore \\ InitialisalizeLoader ) : Erreur initialisation loader CWarpItem. !\n"},
      {Type::kSpw,
       "Erreur( CCore \\ InitialisalizeLoader ) : Erreur initialisation loader CSpwItem. !\n"},
      {Type::kZone,
       "Erreur( CCore \\ InitialisalizeLoader ) : Erreur initialisation loader CZoneItem. !\n"},
      {Type::kView,
       "Erreur( CCore \\ InitialisalizeLoader ) : Erreur initialisation loader CViewItem. !\n"},
  };
  for (const auto& loader : kLoaders) {
    if (!EngineCoreServices().RegisterItemType(loader.type)) {
      WriteLog("%s", loader.line);
      return false;
    }
  }
  return true;
}

void CCore::AddStartProblem(const std::string& line) {
  if (!m_StartProblems.empty()) m_StartProblems += '\n';
  m_StartProblems += line;
}

void CCore::CheckConfigFile() {
  std::FILE* file = platform::OpenRegularFile(m_ConfigPath, "rb");
  const std::uint64_t size = platform::OpenFileSize(file);
  if (file != nullptr) std::fclose(file);
  if (file == nullptr) {
    AddStartProblem("The configuration file " + m_ConfigPath + " is missing or cannot be read.");
  } else if (size == 0) {
    AddStartProblem("The configuration file " + m_ConfigPath + " is empty.");
  }
}

std::string CCore::DataFolder() const {
  std::error_code error;
  std::filesystem::path folder =
      std::filesystem::absolute(platform::ResolveDataPath(m_FileManager.GetRoot()), error)
          .lexically_normal();
  if (!folder.has_filename()) folder = folder.parent_path();  // "..\data\" ends in a separator
  return folder.string();
}

void CCore::CheckDataFolder() {
  const std::string& root = m_FileManager.GetRoot();
  const std::filesystem::path folder = DataFolder();
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return;
  const std::string from = m_DevMode
                               ? "\"" + root + "\" from the folder the game was started in, " +
                                     std::filesystem::current_path(error).string()
                               : "PATH of [INSTALL] in " + m_ConfigPath;
  AddStartProblem("The game data was looked for in " + folder.string() + " (" + from +
                  "), which is not a folder.");
}

bool CCore::Create(const CCreateParams& params) {
  if (m_Created) {
    WriteLog(
        "Erreur( CCore \\ Create ) : Erreur l'objet Core ne peut être instancié qu'une fois !\n");
    return false;
  }
  if (params.m_Interface == nullptr) {
    WriteLog("Erreur( CCore \\ Create ) : le pointeur sur interface est nul !\n");
    return false;
  }
  m_CurInterface = params.m_Interface;
  m_RootInterface = params.m_Interface;
  InitialisalizeLoader();

  StartLogAndOptions();
  if (!OpenGameData(params.m_DataPath, params.m_TextBank)) return false;
  if (!OpenWindowAndInput()) return false;
  if (!CreateManagers(params)) return false;
  if (!CreateRootInterface()) return false;
  m_Created = true;
  FinishStartUp();
  return true;
}

void CCore::StartLogAndOptions() {
  ApplyLogOption();
  // Traces reach the debugger output only in a run under the script debugger: elsewhere that
  // output is the console, which they would fill.
  SetTraceSwitch(m_ScriptDebugger);
  OpenLog(std::filesystem::path(m_ConfigPath).parent_path().c_str(), true, true);
  m_StartProblems.clear();
  CheckConfigFile();

  std::string option;
  GetOption(kLanguageOption, option);
  m_FileManager.SetLanguageIndex(ApplyLanguage(option));
  GetOption(kDataSetOption, option);
  std::int32_t dataSet = 0;
  if (!DataSetIndex(option, dataSet)) {
    WriteLog("Erreur( CCore \\ Create ) : dataset %s inconnu, LOW par defaut !\n", option.c_str());
  }
  m_FileManager.SetDataSetIndex(dataSet);
}

bool CCore::OpenGameData(const char* devDataPath, const char* textBank) {
  m_FileManager.SetDataFolder("datas");
  m_FileManager.SetRoot(m_DevMode ? devDataPath : m_InstallPath.c_str());
  const bool read = m_FileManager.Init(m_DevMode ? nullptr : kInstallDescription);
  // What the description loses or refuses is the player's to mend: said as the start-up's own
  // problems are, whatever LOG says, and kept in report.log.
  const std::vector<std::string> lost = m_FileManager.DescriptionProblems();
  for (const std::string& problem : lost) {
    WriteTrace("%s\n", problem.c_str());
    AddStartProblem(problem);
  }
  if (!read) {
    WriteLog("Erreur( CCore \\ Create ) : Erreur création file manager !\n");
    CheckDataFolder();
    if (!m_DevMode && lost.empty()) {
      AddStartProblem(std::string("The install description ") + kInstallDescription +
                      " cannot be read from " + DataFolder() + ".");
    }
    return false;
  }
  if (textBank == nullptr || !m_StringManager.Load(m_FileManager, textBank)) {
    WriteLog("Erreur( CCore \\ Create ) : Erreur creation gestionnaire de string !\n");
    CheckDataFolder();
    if (textBank != nullptr) {
      AddStartProblem(std::string("The text bank ") + textBank +
                      " cannot be read from the game data in " + DataFolder() + ".");
    }
    return false;
  }
  return true;
}

bool CCore::OpenWindowAndInput() {
  AllocTabCursor();
  std::string option;
  GetOption(kCenterMouseOption, option);
  m_CenterMouseOption = ConfigSwitchIsOne(option);

  if (!PreCreateWindow()) return false;
  if (!CreateWindow()) {
    WriteLog(kWindowLine);
    return false;
  }
  EngineCoreServices().InitializeVyxLib();
  m_MouseCentring = m_CenterMouseOption;
  m_FrameTask.m_StepCallback = CTaskCallback([](CTask*) { ProcessFrame(); });
  m_FrameTask.StartNow();
  KeyReleaseCallback = CKeyCallback([](CKeyEvent*) {
    if (CCore* core = Installed()) core->OnKeyRelease();
  });
  return true;
}

bool CCore::CreateManagers(const CCreateParams& params) {
  CEngineCoreServices& services = EngineCoreServices();
  if (!services.CreateFonts(m_FontManager, params.m_FontCount, params.m_Fonts, FontCharset())) {
    WriteLog("Erreur( CCore \\ Create ) : Erreur creation gestionnaire de font. !\n");
    return false;
  }
  if (!services.InitSoundSystem(m_Window)) {
    WriteLog("Erreur( CCore \\ Create ) : Erreur initialisation SoundManager( static ) !\n");
    return false;
  }
  m_SoundManagers.erase(m_SoundManager.get());  // one left by an earlier, failed start-up
  m_SoundManager.reset(services.NewSoundManager());
  RegisterSoundManager(m_SoundManager.get());

  // The store becomes the core's here and not before: a refusal above leaves it the caller's.
  // The store the core holds already (an earlier start-up that stopped after this step, handed
  // the same block) is not taken a second time. A missing store is refused like one that cannot
  // be created.
  if (params.m_SaveManager != m_SaveManager.get()) m_SaveManager.reset(params.m_SaveManager);
  if (m_SaveManager == nullptr ||
      !services.CreateSaveStore(*m_SaveManager, kSaveCapacity, kThumbnailScale)) {
    WriteLog("Erreur( CCore \\ Create ) : Erreur creation sauvegarde !\n");
    return false;
  }
  if (!m_ScriptManager.Create(kMainScript)) {
    WriteLog("Erreur( CCore \\ Create ) : Erreur creation script manager. !\n");
    return false;
  }
  services.SetCameraScreen(0.0f, 1.0f, 0.0f, 1.0f);
  services.SetCameraDeadScreen(0.1f, 0.9f, 0.1f, 0.9f);
  return true;
}

bool CCore::CreateRootInterface() {
  CInterface& root = *m_RootInterface;
  if (!root.PreCreate(kInterfaceScript)) {
    WriteLog("Erreur( CCore \\ Create ) : Erreur precreate interface !\n");
    return false;
  }
  if (!root.Create(kInterfaceScript)) {
    WriteLog("Erreur( CCore \\ Create ) : Erreur allocation interface !\n");
    return false;
  }
  if (!root.Initialize(kInterfaceScript)) {
    WriteLog("Erreur( CCore \\ Create ) : Erreur postcreate interface !\n");
    return false;
  }
  return true;
}

void CCore::FinishStartUp() {
  CEngineCoreServices& services = EngineCoreServices();
  m_InputRecorder = std::make_unique<CInputRecorder>();
  SetDataFileAccess(CDataFileAccess::Of(m_FileManager));
  if (m_HardwareRendering) CreateWorkTextures();
  m_Renderer.reset(services.NewRenderer());
  m_Renderer->InitDevice();
  SetUpCamera(m_InterfaceCamera, m_RootInterface->AreaWidth(), m_RootInterface->AreaHeight());
  SetUpCamera(m_ScreenCamera, m_ScreenWidth, m_ScreenHeight);
  m_ProcessorMHz = services.ProcessorMHz();
  platform::SetWindowTitle(m_WindowHandle, s_WindowTitle);

  ResetDisplay();
  DisplayRestoreCallback = CCallback<CDirectDrawWindow*>([](CDirectDrawWindow*) {
    if (CCore* core = Installed()) core->OnDisplayRestore();
  });
}

void CCore::SetWindowTitle(std::string title) {
  s_WindowTitle = std::move(title);
  platform::SetWindowTitle(m_WindowHandle, s_WindowTitle);
}

bool CCore::CreateWindow() {
  CEngineCoreServices& services = EngineCoreServices();
  m_ApplicationActive = false;

  // The facts are made aside and handed over whole where the opening ends, failed or not.
  CDisplayFacts facts = Display();
  std::string option;
  GetOption(kScreenResolutionOption, option);
  const ScreenSize size = ResolutionOf(ConfigNumber(option));
  facts.m_ScreenWidth = size.width;
  facts.m_ScreenHeight = size.height;
  if (size.width != 640 || size.height != 480) facts.m_HighResolution = true;

  GetOption(kUseHardwareOption, option);
  facts.m_HardwareRendering = ConfigSwitchIsOne(option);
  GetOption(kUse32BitsScreenOption, option);
  facts.m_ScreenFormat =
      CPixelFormat(ConfigSwitchIsOne(option) ? kPixelFormatX8R8G8B8 : kPixelFormatR5G6B5);

  if (facts.m_HardwareRendering && services.SelectDisplayDevice(kDisplayDriver, kHardwareDevice)) {
    const std::uint32_t flags = facts.m_FullScreen ? kFullScreen | kDirect3D : kDirect3D;
    services.OpenWindow(m_Window, facts.m_ScreenWidth, facts.m_ScreenHeight, facts.m_ScreenFormat,
                        flags, CPixelFormat(kPixelFormatD16), kInitialTitle);
    facts.m_ScreenFormat = services.DisplayFormat(m_Window);
    SendWindowDeviceStates();
  } else {
    facts.m_HardwareRendering = false;
    if (!services.SelectDisplayDriver(kDisplayDriver, facts.m_ScreenWidth, facts.m_ScreenHeight)) {
      SetDisplay(facts);
      WriteLog("Erreur( CCore \\ CreateWindow ) : Erreur initialisation Direct Draw.\n");
      // A video service that could not start (a display named but not to be had) is the
      // player's to mend: the start-up fails and says why, rather than end as if they had quit.
      const std::string video = platform::VideoStartProblem();
      if (!video.empty()) {
        // The start-up's box says it on the console: the log keeps it without a second copy.
        WriteTrace("%s\n", video.c_str());
        AddStartProblem(video);
        return false;
      }
      services.ExitApplication(0);
      return false;
    }
    const std::uint32_t flags = facts.m_FullScreen ? kFullScreen | kPresentByBlit : 0;
    services.OpenWindow(m_Window, facts.m_ScreenWidth, facts.m_ScreenHeight, facts.m_ScreenFormat,
                        flags, CPixelFormat(), kInitialTitle);
    if (!facts.m_FullScreen) facts.m_ScreenFormat = services.DisplayFormat(m_Window);
  }

  m_WindowHandle = m_Window.GetWindow();
  if (!m_WindowProcInstalled && m_WindowHandle != 0) {
    m_PreviousWindowProc = platform::SetWindowProcedure(m_WindowHandle, &CCore::WindowProc);
    m_WindowProcInstalled = true;
    platform::SetWindowStyle(m_WindowHandle,
                             platform::GetWindowStyle(m_WindowHandle) | platform::WS_SYSMENU);
  }
  if (facts.m_FullScreen) platform::ShowSystemCursor(false);
  services.ClearWindow(m_Window, 0);
  m_ApplicationActive = true;

  if (!facts.m_FullScreen) {
    const std::uint32_t depth = facts.m_ScreenFormat.m_BitsPerPixel;
    if (depth == 15 || depth == 16) SetOption(kUse32BitsScreenOption, "0");
    if (depth == 32) SetOption(kUse32BitsScreenOption, "1");
  }
  const CPixelFormat textures =
      facts.m_HardwareRendering ? CPixelFormat(kPixelFormatA8R8G8B8) : facts.m_ScreenFormat;
  facts.m_SpriteTextureFormat = textures;
  facts.m_PanoramaTextureFormat = textures;
  SetDisplay(facts);
  return true;
}

void CCore::Destroy() {
  // What this core owns reaches the engine as it goes through the installed one, the layers below
  // knowing no other: while it tears down, this core is the installed engine, and the engine it
  // stood in for comes back after.
  CCore* const standing = s_Instance;
  CEngineInterface* const engine = InstalledEngine();
  if (standing != this) Install(this);
  // The scripts that run from here on (pages closing, the interfaces', the host's) make nothing
  // that would outlive the shut-down.
  m_TearingDown = true;
  CEngineCoreServices& services = EngineCoreServices();
  if (m_Video) {
    m_Video->Stop();
    m_ScriptManager.PostActionNotify(m_Video->GetScriptId(), m_Video->GetName().c_str(), "End", 0,
                                     0);
    m_Video.reset();
  }
  m_VideoPlaying = false;

  m_RestoreLevelView = false;
  while (m_CurPage != nullptr) {
    const CModule* closing = m_CurPage;
    StopPuzzleIm();
    if (m_CurPage == closing) break;  // a page that does not close must not hang the exit
  }
  m_PageStack.clear();
  DeleteLeftoverPages();
  services.FreePanorama();
  m_LevelToDestroy.clear();
  DestroyLevelIm();

  // Retired in registration order; an object's teardown may still look the registry up, and finds
  // none of them (a walk over a snapshot would let it find those not yet retired).
  std::vector<RetiredPtr<CItem>> registered = std::move(m_RegisteredItems);
  m_RegisteredItems.clear();
  for (RetiredPtr<CItem>& object : registered) {
    ForgetRegisteredObject(object.get());
    object.reset();
  }

  m_Menu.reset();
  m_SaveManager.reset();
  DestroyMask();
  FreeTabCursor();
  // The shut-down's UnInitialize handlers find the database empty.
  m_DataBase.Clear();
  // The interfaces' scripts and sounds go while the script host is still open.
  if (m_CurInterface != nullptr && m_CurInterface != m_RootInterface) m_CurInterface->Destroy();
  if (m_RootInterface != nullptr) m_RootInterface->Destroy();

  m_StringManager.Clear();
  m_ScriptManager.Destroy();
  // Once no script can run: what the handlers above filled or showed again goes too.
  m_DataBase.Clear();
  m_MenuShown = false;
  SetCursorOverride(false);
  services.DeleteFonts(m_FontManager);
  m_FileManager.Reset();
  DestroyPrintManager();

  if (m_CurInterface != m_RootInterface) Retire(m_CurInterface);
  Retire(m_RootInterface);
  m_CurInterface = nullptr;
  m_RootInterface = nullptr;

  if (m_HardwareRendering) DestroyWorkTextures();
  // The set of sound managers must not keep the deleted manager.
  m_SoundManagers.erase(m_SoundManager.get());
  m_SoundManager.reset();
  m_InputRecorder.reset();
  SetDataFileAccess({});  // the recorder's reads must not outlive the file manager's tables
  m_Renderer.reset();
  services.ReleaseVyxLib();
  m_Created = false;
  // The next start has what this run ran on: the values the file refused get one last wait, all
  // of them together, once no script can set one again.
  {
    const platform::SharedLockDeadline together;
    WriteUnwrittenValues();
  }
  // No handler runs at shut-down: what was retired goes now.
  FreeRetired();
  m_TearingDown = false;
  if (standing != this && s_Instance == this) Install(standing, engine);
}

bool CCore::ResetDisplay() {
  CEngineCoreServices& services = EngineCoreServices();
  ReleaseItems();
  if (m_Transition != nullptr) m_Transition->ReleaseDisplay();
  if (m_Renderer) m_Renderer->ReleaseSurfaces();
  if (m_HardwareRendering) DestroyWorkTextures();

  // The level-current flag is not looked at: a level left at the position is carried over.
  const bool levelHeld = m_CurLevel != m_Levels.end();
  if (levelHeld) {
    if (m_SaveManager) services.SaveGame(*m_SaveManager, 0, nullptr);
    if (CScene* scene = GetCurScenePtr()) {
      if (scene->m_Kind == CScene::kPanorama) services.FreePanorama();
      scene->ReleaseDisplay();
    }
  }
  const bool pages = m_CurPage != nullptr || !m_PageStack.empty();
  if (pages) {
    if (m_CurPage != nullptr) m_CurPage->ReleaseDisplay();
    for (const CPageStackEntry& entry : m_PageStack) {
      if (entry.m_Page != nullptr) entry.m_Page->ReleaseDisplay();
      if (entry.m_Interface != nullptr) entry.m_Interface->ReleaseDisplay();
    }
  }
  if (m_SaveManager) services.ReleaseSaveDisplay(*m_SaveManager);
  if (m_Menu) m_Menu->ReleaseDisplay();
  if (m_CurInterface != nullptr) m_CurInterface->ReleaseDisplay();
  services.ReleaseMsgBoxDisplay();
  services.ReleaseVyxLib();

  if (s_RebuildWindow && !CreateWindow()) {
    WriteLog(kWindowLine);
    return false;
  }
  s_RebuildWindow = true;
  services.InitializeVyxLib();

  services.RestoreMsgBoxDisplay();
  if (m_CurInterface != nullptr) m_CurInterface->RestoreDisplay();
  if (pages) {
    if (m_CurPage != nullptr) m_CurPage->RestoreDisplay();
    for (const CPageStackEntry& entry : m_PageStack) {
      if (entry.m_Page != nullptr) entry.m_Page->RestoreDisplay();
      if (entry.m_Interface != nullptr) entry.m_Interface->RestoreDisplay();
    }
  }
  if (m_Menu) m_Menu->RestoreDisplay();
  if (m_SaveManager) services.RestoreSaveDisplay(*m_SaveManager);
  if (levelHeld) {
    if (CScene* scene = GetCurScenePtr()) scene->RestoreDisplay();
    if (m_SaveManager) services.LoadGame(*m_SaveManager, -1);
  }

  if (m_HardwareRendering) CreateWorkTextures();
  SetUpCamera(m_ScreenCamera, m_ScreenWidth, m_ScreenHeight);
  if (m_Renderer) m_Renderer->RestoreSurfaces();
  if (m_Transition != nullptr) m_Transition->RestoreDisplay();
  RestoreItems();
  return true;
}

void CCore::RequestDisplayReset() { QueueCommand(CoreCommand(CoreCommand::kResetDisplay, {})); }

void CCore::OnDisplayRestore() {
  if (EngineCoreServices().CanDraw(m_Window) || !m_FullScreen) return;
  s_RebuildWindow = false;
  RequestDisplayReset();
}

void CCore::OnKeyRelease() {
  if (F4UnderAlt()) EngineCoreServices().ExitApplication(0);
}

void CCore::SetDisplay(const CDisplayFacts& facts) { static_cast<CDisplayFacts&>(*this) = facts; }

void CCore::CreateWorkTextures() {
  for (std::size_t i = std::size(kWorkTextureSizes); i-- > 0;) {
    const auto size = static_cast<std::uint32_t>(kWorkTextureSizes[i]);
    m_WorkTextures[i].m_Surface.Initialize(size, size, m_SpriteTextureFormat, kWorkTextureFlags);
  }
}

void CCore::DestroyWorkTextures() {
  for (CFaceTexture& texture : m_WorkTextures) texture.m_Surface.Destroy();
}

CFaceTexture& CCore::GetWorkSurface(std::int32_t size) {
  for (std::size_t i = 0; i + 1 < std::size(kWorkTextureSizes); ++i) {
    if (kWorkTextureSizes[i] == size) return m_WorkTextures[i];
  }
  return m_WorkTextures.back();
}

void CCore::SetUpCamera(C3DCamera& camera, std::int32_t width, std::int32_t height) {
  const auto w = static_cast<float>(width);
  const auto h = static_cast<float>(height);
  camera.SetCenter(0.5f * w, 0.5f * h);
  camera.SetScreenRect(CPixelRect(0, 0, width - 1, height - 1));
  camera.SetFov(std::numbers::pi_v<float> * 0.42222222f, width, height, width, height);
  camera.SetNear(1.5f);
  camera.SetFar(100000.0f);
}
