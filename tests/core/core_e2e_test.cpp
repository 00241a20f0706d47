// The whole road on the real stand-ins: an installed game folder, start-up, a few hundred frames
// on SDL's offscreen display, a frame written to PNG, shut-down and the log it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <lua.hpp>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/offscreen_fixture.h"
#include "core/save_manager.h"
#include "engine/core.h"
#include "framework/directdraw_window.h"
#include "framework/directx_layer.h"
#include "framework/input.h"
#include "framework/log.h"
#include "media/sound/sound_manager.h"
#include "platform/audio/audio_system.h"
#include "platform/debugger/full_path.h"
#include "platform/files/count_rule.h"
#include "scriptapi/script_save_manager.h"
#include "support/core_test_peer.h"
#include "support/debug_capture.h"
#include "support/png_frame.h"
#include "support/temp_dir.h"
#include "tools/apc_writer.h"
#include "tools/luadebug_peer.h"
#include "tools/ogg_writer.h"
#include "tools/text_bank_writer.h"
#include "tools/wav_writer.h"
#include "ui/interface.h"

namespace {

// The game's part: a core that counts the frames that ran to their end.
class CountingCore : public CCore {
 public:
  explicit CountingCore(const std::filesystem::path& config) : CCore(config) {}
  void PresentFrame(bool completed) override {
    if (completed) ++m_CompletedFrames;
    CCore::PresentFrame(completed);
  }
  int m_CompletedFrames = 0;
};

// The one font most runs ask for.
constexpr FontDesc kOneFont[] = {{"Arial", 16, 700, 0}};

class EndToEndTest : public offscreen::OffscreenTest {
 protected:
  // A core of its own for the installed game under `root`, installed.
  CountingCore* InstallCore(const std::string& root = "") {
    auto* core = new CountingCore(m_Dir / (root + "game/config.ini"));
    CCore::SetInstance(core);
    return core;
  }
  // What the game's start-up hands the core: the data root as the game gives it, a fresh
  // interface and save store, the text bank and `fonts`.
  static CCore::CCreateParams GameParams(std::span<const FontDesc> fonts = kOneFont,
                                         const char* dataPath = "..\\data") {
    CCore::CCreateParams params;
    params.m_DataPath = dataPath;
    params.m_Interface = new CInterface(800, 600);
    params.m_SaveManager = new CScriptSaveManager();
    params.m_TextBank = "Txt\\qzr_new.bin";
    params.m_FontCount = static_cast<std::int32_t>(fonts.size());
    params.m_Fonts = fonts.data();
    return params;
  }
  std::string Report(const std::string& root = "") const {
    return testsupport::ReadFile(m_Dir / (root + "game/report.log"));
  }
  // Ends the game and the core; what the game left in report.log.
  std::string StopGame(CountingCore* core, const std::string& root = "") {
    core->Destroy();
    CCore::SetInstance(nullptr);
    return Report(root);
  }

  // An installed game: the program's folder with its configuration, the data root with the
  // install description, the text bank and the scripts in the common folder.
  void WriteGame(bool hardware = false, const std::string& root = "") {
    m_Dir.Write(root + "game/config.ini",
                "[OPTION]\r\nDEVMODE=0\r\nLOG=1\r\nLOC=UK\r\ndataset=1\r\nbFullScreen=0\r\n"
                "bScreenResolution=1\r\nbUseHardware=" +
                    std::string(hardware ? "1" : "0") +
                    "\r\nbUse32BitsScreen=1\r\n"
                    "bCenterMouse=1\r\n[INSTALL]\r\nPATH=" +
                    (m_Dir / (root + "data")).string() + "\r\nLANGUAGE=UK\r\n");
    m_Dir.Write(root + "data/CMN/CMN/INS/Install.ins",
                "SetGameVersion(1.2.3)\n"
                "AddFile(\"Txt\\qzr_new.bin\",255,0)\n"
                "AddFile(\"Scp\\Global.scp\",255,0)\n"
                "AddFile(\"Scp\\Interface.scp\",255,0)\n");
    CTextBankWriter bank;
    bank.Add(511, "QZR\r\nThe Demo");
    bank.Add(1000, "New game");
    m_Dir.Write(root + "data/CMN/CMN/Txt/qzr_new.bin", bank.Build());
    m_Dir.Write(root + "data/CMN/CMN/Scp/Global.scp",
                "DemoName = \"QZR demo\"\n"
                "DemoPlaces = { hall = 1100, garden = 1101 }\n"
                "function DemoPlaceCount()\n"
                "  local count = 0\n"
                "  for name, text in DemoPlaces do count = count + 1 end\n"
                "  return count\n"
                "end\n"
                "PlaceCount = DemoPlaceCount()\n");
    m_Dir.Write(root + "data/CMN/CMN/Scp/Interface.scp", "INTERFACE = {}\n");
  }
};

TEST_F(EndToEndTest, StartsRunsFramesAndStopsCleanly) {
  WriteGame();
  CountingCore* core = InstallCore();
  static const FontDesc kFonts[] = {{"Arial", 16, 700, 0},           {"Arial", 20, 700, 0},
                                    {"Arial", 30, 700, 0},           {"Arial", 20, 500, 0},
                                    {"Times New Roman", 14, 500, 0}, {"Arial", 16, 700, 0},
                                    {"Times New Roman", 37, 500, 0}, {"Arial", 16, 400, 0}};
  ASSERT_TRUE(core->Create(GameParams(kFonts)));

  EXPECT_EQ(core->GameVersion().m_Major, 1);
  EXPECT_EQ(core->GameVersion().m_Build, 3);
  EXPECT_EQ(core->Files().GetLanguageIndex(), 1);
  EXPECT_EQ(core->Files().GetDataSetIndex(), 2);
  EXPECT_EQ(core->Texts().GetText(1000), "New game");
  lua_State* L = core->Scripts().GetState();
  lua_getglobal(L, "PlaceCount");
  EXPECT_EQ(lua_tonumber(L, -1), 2.0);
  lua_pop(L, 1);
  EXPECT_EQ(core->Display().m_ScreenWidth, 800);
  EXPECT_EQ(CCoreTestPeer::RootInterface(*core)->AreaWidth(), 800);

  // The scheduler ticks the input task and the frame task until enough frames have run.
  for (int tick = 0; tick < 20000 && core->m_CompletedFrames < 300; ++tick) TickTasks();
  EXPECT_GE(core->m_CompletedFrames, 300);

  // The core's procedure comes first in the window's chain: in the background no frame runs.
  ASSERT_TRUE(CCoreTestPeer::WindowProcInstalled(*core));
  platform::SendAppMessage(CCoreTestPeer::WindowHandle(*core), platform::WM_ACTIVATEAPP, 0, 0);
  EXPECT_FALSE(CCoreTestPeer::ApplicationActive(*core));
  EXPECT_FALSE(core->Window().IsActive());  // handed on to the display window
  const int before = core->m_CompletedFrames;
  for (int tick = 0; tick < 50; ++tick) TickTasks();
  EXPECT_EQ(core->m_CompletedFrames, before);
  platform::SendAppMessage(CCoreTestPeer::WindowHandle(*core), platform::WM_ACTIVATEAPP, 1, 0);
  for (int tick = 0; tick < 1000 && core->m_CompletedFrames < before + 10; ++tick) TickTasks();
  EXPECT_GE(core->m_CompletedFrames, before + 10);

  // The frame kept as a PNG reads back at the screen's size.
  testsupport::BackBufferFrame(m_Dir / "frame.png");

  // Leaving the game posts the quit message that the input task ends the program with.
  ExitGame();
  platform::Message message;
  bool quit = false;
  while (!quit && platform::PeekAppMessage(&message, true)) {
    quit = message.message == platform::WM_QUIT;
  }
  EXPECT_TRUE(quit);

  core->Destroy();
  EXPECT_FALSE(CCoreTestPeer::Created(*core));
  CCore::SetInstance(nullptr);

  const std::string report = Report();
  EXPECT_EQ(report.rfind("//=========================================//", 0), 0u) << report;
  EXPECT_NE(report.find("// Debugging : "), std::string::npos) << report;
  EXPECT_EQ(report.find("Erreur"), std::string::npos) << report;
}

// Development mode with the script debugger: the client stops the main script, reads and
// changes a global, and the script goes on with the new value; the client's commands reach the
// link through the game window's procedure.
TEST_F(EndToEndTest, TheScriptDebuggerStopsTheMainScriptAndChangesAGlobal) {
  WriteGame();
  const std::string data = (m_Dir / "data").string();
  m_Dir.Write("game/config.ini",
              "[OPTION]\r\nDEVMODE=1\r\nDEBUGGER=1\r\nLOG=1\r\nLOC=UK\r\ndataset=1\r\n"
              "bFullScreen=0\r\nbScreenResolution=1\r\nbUseHardware=0\r\nbUse32BitsScreen=1\r\n");
  m_Dir.Write("data/CMN/CMN/Scp/Global.scp",
              "Value = 1\nValue = Value + 1\nLog(\"Value after the stop: \" .. Value)\n");
  std::filesystem::create_directories(m_Dir / "run");
  ::setenv("XDG_RUNTIME_DIR", (m_Dir / "run").c_str(), 1);
  const std::string global = *platform::FullPath(data + "/CMN\\CMN\\Scp\\Global.scp");

  CLuaDebugPeer peer;
  std::string why;
  ASSERT_TRUE(peer.Listen(&why)) << why;
  std::vector<std::string> seen;
  // The game connects during its start-up and ends the link when it is destroyed, however long
  // a loaded machine takes for either: the client waits for those events, not for a time. The
  // bound on a frame is only a safety net against a game that neither sends nor ends.
  std::atomic<bool> startUpReturned{false};
  constexpr int kAcceptSliceMs = 100;
  constexpr int kSafetyNetMs = 10 * 60 * 1000;
  std::thread client([&] {
    for (;;) {
      const bool noMoreConnection = startUpReturned;
      if (peer.Accept(kAcceptSliceMs, &why)) break;
      if (noMoreConnection) return;
    }
    while (auto frame = peer.Next(kSafetyNetMs)) {
      seen.push_back(CLuaDebugPeer::Describe(*frame));
      if (frame->command == CLuaDebuggerServer::kHello) peer.SetBreakpoint(global, 2);
      if (frame->command == CLuaDebuggerServer::kStopped) {
        peer.Inspect("Value");
        peer.Assign("Value", "41");
        peer.Continue();
      }
      if (frame->command == CLuaDebuggerServer::kClosing) break;
    }
  });

  CountingCore* core = InstallCore();
  const bool created = core->Create(GameParams(kOneFont, data.c_str()));
  startUpReturned = true;
  const std::string report = StopGame(core);
  client.join();
  ::unsetenv("XDG_RUNTIME_DIR");
  ASSERT_TRUE(created);

  const auto has = [&seen](const std::string& line) {
    return std::find(seen.begin(), seen.end(), line) != seen.end();
  };
  ASSERT_FALSE(seen.empty());
  EXPECT_NE(seen.front(), "hello window 0");  // the game window: commands go through it
  EXPECT_TRUE(has("stopped " + global + " line 2"));
  EXPECT_TRUE(has("variable Value = 1"));
  EXPECT_TRUE(has("variable Value = 41"));
  EXPECT_EQ(seen.back(), "closing");
  EXPECT_NE(report.find("Value after the stop: 42"), std::string::npos) << report;
}

// The same road on the 3D path: the window opens through the software 3D device, the renderer
// sets its states, and the frames it shows match the software path's.
TEST_F(EndToEndTest, TheHardwarePathRunsOnTheSoftware3DDevice) {
  std::vector<std::uint32_t> frames[2];
  std::string reports[2];
  for (const bool hardware : {false, true}) {
    SCOPED_TRACE(hardware ? "3D" : "software");
    offscreen::ResetFramework();
    const std::string root = hardware ? "3d/" : "software/";
    WriteGame(hardware, root);
    CountingCore* core = InstallCore(root);
    ASSERT_TRUE(core->Create(GameParams()));
    EXPECT_EQ(core->Display().m_HardwareRendering, hardware);
    EXPECT_EQ(CDirect3DDevice::GetInterface() != nullptr, hardware);
    for (int tick = 0; tick < 5000 && core->m_CompletedFrames < 30; ++tick) TickTasks();
    EXPECT_GE(core->m_CompletedFrames, 30);
    frames[hardware] = testsupport::BackBufferFrame(m_Dir / (root + "frame.png"));
    reports[hardware] = StopGame(core, root);
    EXPECT_EQ(reports[hardware].find("Erreur"), std::string::npos) << reports[hardware];
  }
  EXPECT_NE(reports[1].find("Direct3D HAL"), std::string::npos) << reports[1];
  EXPECT_EQ(reports[0].find("Direct3D HAL"), std::string::npos);
  ASSERT_EQ(frames[0].size(), frames[1].size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < frames[0].size(); ++i) {
    for (int shift : {0, 8, 16}) {
      const int a = int(frames[0][i] >> shift & 0xFF), b = int(frames[1][i] >> shift & 0xFF);
      if (std::abs(a - b) > 8) ++differing;
    }
  }
  EXPECT_EQ(differing, 0u);
}

// A config.ini that a player grew past its ceiling with comment lines after its sections starts
// the game as its first MiB does, with its install path and options, to its frames; a key only
// past the ceiling takes its default. The standard error says so once, and the file is kept.
TEST_F(EndToEndTest, AConfigFileGrownPastItsCeilingStartsWithItsFirstMiB) {
  const struct {
    const char* what;
    bool dataSetPastTheCeiling;
    std::int32_t dataSetIndex;
  } cases[] = {
      {"comments after its sections", false, 2},
      {"its data set only past the ceiling", true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    offscreen::ResetFramework();
    WriteGame();
    const std::filesystem::path path = m_Dir / "game/config.ini";
    std::string text = testsupport::ReadFile(path);
    const std::string dataSet = "dataset=1\r\n";
    if (c.dataSetPastTheCeiling) text.erase(text.find(dataSet), dataSet.size());
    while (text.size() < kCeilingProfileBytes + 100 * 1024) {
      text += "; a line the player added to remember what the options were\r\n";
    }
    if (c.dataSetPastTheCeiling) text += "[OPTION]\r\n" + dataSet;
    m_Dir.Write("game/config.ini", text);
    testsupport::DebugCapture debugger;
    CountingCore* core = InstallCore();
    ASSERT_TRUE(core->Create(GameParams()));
    EXPECT_EQ(core->InstallPath(), (m_Dir / "data").string());
    EXPECT_EQ(core->Files().GetLanguageIndex(), 1);
    EXPECT_EQ(core->Files().GetDataSetIndex(), c.dataSetIndex);
    for (int tick = 0; tick < 5000 && core->m_CompletedFrames < 1; ++tick) TickTasks();
    EXPECT_GE(core->m_CompletedFrames, 1);
    const std::string report = StopGame(core);
    const std::string said = path.string() + " is " + std::to_string(text.size()) + " bytes";
    const std::string& output = debugger.text();
    const std::size_t first = output.find(said);
    EXPECT_NE(first, std::string::npos) << output;
    EXPECT_EQ(output.find(said, first + 1), std::string::npos) << output;
    EXPECT_TRUE(testsupport::ReadFile(path) == text);
    EXPECT_NE(report.find("// Debugging : "), std::string::npos);
  }
}

// The global script's sounds, loaded whole or streamed from the three formats, reach the mix
// that the test audio system pulls, and leave no sound error in the log.
TEST_F(EndToEndTest, TheGlobalScriptsSoundsReachTheMix) {
  WriteGame();
  platform::OfflineAudioSystem audio;
  audio.AddDevice({false, {}, "Primary Sound Driver", "offline"});
  platform::SetAudioSystem(&audio);
  const std::vector<std::int16_t> tone = ToneSamples(44100, 1, 22050, 440, 0.5);
  m_Dir.Write("data/CMN/CMN/Wav/knock.wav", WriteWav({}, PcmBytes(tone)));
  m_Dir.Write("data/CMN/CMN/Ogg/theme.ogg",
              EncodeOgg(ToneSamples(44100, 2, 22050, 220, 0.5), 2, 22050));
  m_Dir.Write("data/CMN/CMN/Apc/hello.apc", EncodeApc({}, tone).file);
  m_Dir.Write("data/CMN/CMN/INS/Install.ins",
              "SetGameVersion(1.2.3)\n"
              "AddFile(\"Txt\\qzr_new.bin\",255,0)\n"
              "AddFile(\"Scp\\Global.scp\",255,0)\n"
              "AddFile(\"Scp\\Interface.scp\",255,0)\n"
              "AddFile(\"Wav\\knock.wav\",255,0)\n"
              "AddFile(\"Ogg\\theme.ogg\",255,0)\n"
              "AddFile(\"Apc\\hello.apc\",255,0)\n");
  m_Dir.Write(
      "data/CMN/CMN/Scp/Global.scp",
      "Made = CreateSnd(\"knock\", \"Wav\\\\knock.wav\", 0, 0) + "
      "CreateSnd(\"greeting\", \"Apc\\\\hello.apc\", 0, 1) + "
      "CreateStream(\"music\", \"Ogg\\\\theme.ogg\", 0, 2)\n"
      "Played = PlaySnd(\"knock\", 1) + PlaySnd(\"greeting\", 1) + PlaySnd(\"music\", -1)\n");

  CountingCore* core = InstallCore();
  ASSERT_TRUE(core->Create(GameParams()));
  lua_State* L = core->Scripts().GetState();
  for (const char* name : {"Made", "Played"}) {
    lua_getglobal(L, name);
    EXPECT_EQ(lua_tonumber(L, -1), 0.0) << name;
    lua_pop(L, 1);
  }
  double energy = 0;
  for (int round = 0; round < 20; ++round) {
    for (int tick = 0; tick < 50; ++tick) TickTasks();
    for (std::int16_t sample : audio.Render(2205)) energy += double(sample) * sample;
  }
  EXPECT_GT(energy, 1e9);

  const std::string report = StopGame(core);
  TheSoundManager().Close();
  TheSoundManager().Uninitialize();
  platform::SetAudioSystem(nullptr);
  EXPECT_EQ(report.find("Erreur"), std::string::npos) << report;
  EXPECT_EQ(report.find("Son"), std::string::npos) << report;
}

}  // namespace
