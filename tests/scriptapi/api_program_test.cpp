// The script functions of the program as a whole, run from scripts through the real host:
// random numbers, options, paths, file tests, restarting the game, running scripts, the display
// settings and the core state they read and write.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "api_fixture.h"
#include "framework/input_recorder.h"
#include "platform/display/window_system.h"
#include "platform/files/profile.h"
#include "platform/system/crt_random.h"
#include "platform/system/monotonic_clock.h"
#include "script/script.h"
#include "support/core_test_peer.h"
#include "tools/bigfile_writer.h"

namespace {

using scripttest::ApiCore;
using scripttest::ApiTest;

// ---------------------------------------------------------------------------------------------
// Random numbers

// What the runtime's draw gives after the x87's arithmetic: the float nearest to 1/32767, both
// products in extended precision, truncated to 32 bits and read as unsigned.
std::uint32_t ExpectedDraw(platform::CrtRandom& generator, std::int32_t n) {
  const long double product =
      static_cast<long double>(generator.Next()) * (1.0f / 32767.0f) * static_cast<long double>(n);
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(product));
}

// The draws a script makes after seeding, read back as the numbers the script holds.
std::vector<double> Draws(lua_State* L, const std::string& seed, std::int32_t n, int count) {
  const std::string chunk = "SeedRandom(" + seed + ")\ndraws = {}\nfor i = 1, " +
                            std::to_string(count) + " do draws[i] = Random(" + std::to_string(n) +
                            ") end";
  EXPECT_EQ(LuaDoString(L, chunk.c_str()), 0);
  std::vector<double> draws;
  lua_getglobal(L, "draws");
  for (int i = 1; i <= count; ++i) {
    lua_rawgeti(L, -1, i);
    draws.push_back(lua_tonumber(L, -1));
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return draws;
}

TEST_F(ApiTest, RandomFollowsTheRuntimeGeneratorAndItsArithmetic) {
  constexpr int kCount = 300;
  for (const std::int32_t n : {0, 1, 6, -3, 1000, 0x3fffffff, 0x7fffffff}) {
    SCOPED_TRACE(n);
    const std::vector<double> draws = Draws(L(), "5", n, kCount);
    platform::CrtRandom reference(5);
    bool wrapped = false;
    for (const double draw : draws) {
      const std::uint32_t expected = ExpectedDraw(reference, n);
      ASSERT_EQ(draw, static_cast<double>(expected));
      if (n == 0 || n == 1) {
        EXPECT_EQ(draw, 0);
      } else if (n > 1) {
        EXPECT_LT(draw, n);
      } else {
        // A negative product reads as 2^32 minus it.
        EXPECT_TRUE(draw == 0 || draw >= 4294967296.0 + n) << draw;
        wrapped = wrapped || draw != 0;
      }
    }
    if (n < 0) {
      EXPECT_TRUE(wrapped);
    }
    // The same seed gives the same draws again.
    EXPECT_EQ(Draws(L(), "5", n, kCount), draws);
  }
}

TEST_F(ApiTest, SeedRandomAnswersTheSeedAndMinusOneTakesTheClock) {
  EXPECT_EQ(Answer("r = SeedRandom(5)"), "5");

  const std::uint32_t before = platform::TimeGetTime();
  ASSERT_EQ(Run("r = SeedRandom(-1)\ndraw = Random(1000)"), 0) << Log();
  const std::uint32_t after = platform::TimeGetTime();
  lua_getglobal(L(), "r");
  const auto seed = static_cast<std::uint32_t>(static_cast<std::int32_t>(lua_tonumber(L(), -1)));
  lua_pop(L(), 1);
  EXPECT_GE(seed, before);
  EXPECT_LE(seed, after);
  platform::CrtRandom reference(seed);
  EXPECT_EQ(Global("draw"), std::to_string(ExpectedDraw(reference, 1000)));
}

// ---------------------------------------------------------------------------------------------
// The configuration file

constexpr char kConfig[] =
    "[OPTION]\nName=Anna\nEmpty=\n[INSTALL]\nPATH=C:\\Game\n[Sound]\nVolume=70\n";

struct OptionCase {
  const char* name;
  const char* chunk;   // leaves its answer in r
  const char* result;  // r as text
  const char* logged;  // in the log, or null when the log must stay free of errors
};

class OptionReads : public ApiTest, public testing::WithParamInterface<OptionCase> {};

TEST_P(OptionReads, AnswerTheValueOrNilWithTheKeyLogged) {
  m_Dir.Write("config.ini", kConfig);
  EXPECT_EQ(Answer(GetParam().chunk), GetParam().result);
  if (GetParam().logged != nullptr) {
    EXPECT_NE(Log().find(GetParam().logged), std::string::npos) << Log();
  } else {
    EXPECT_EQ(Log().find("Erreur"), std::string::npos) << Log();
  }
  EXPECT_EQ(testsupport::ReadFile(m_Dir / "config.ini"), kConfig);  // reading writes nothing
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OptionReads,
    testing::Values(
        OptionCase{"Present", "r = GetMemoVar('Name')", "Anna", nullptr},
        OptionCase{"PresentButEmpty", "r = GetMemoVar('Empty')", "nil",
                   "Empty\n\nErreur ( CScriptFunction \\ GetMemoVar ) : Erreur lecture variable "
                   "mémo !\n"},
        OptionCase{"Missing", "r = GetMemoVar('Volume')", "nil",
                   "Volume\n\nErreur ( CScriptFunction \\ GetMemoVar ) : Erreur lecture"},
        OptionCase{"KeyIsNoFormat", "r = GetMemoVar('%s%n%d')", "nil",
                   "%s%n%d\n\nErreur ( CScriptFunction \\ GetMemoVar )"},
        OptionCase{"OtherSection", "r = GetSectionMemoVar('Sound', 'Volume')", "70", nullptr},
        OptionCase{"OtherSectionMissing", "r = GetSectionMemoVar('Sound', 'Name')", "nil",
                   "Name\n\nErreur ( CScriptFunction \\ GetSectionMemoVar ) : Erreur lecture "
                   "variable mémo !\n"},
        OptionCase{"NilKey", "r = GetMemoVar(nil)", "nil",
                   "Erreur ( CScriptFunction \\ GetMemoVar ) : Argument invalide !"},
        OptionCase{"NilSection", "r = GetSectionMemoVar(nil, 'PATH')", "nil",
                   "Erreur ( CScriptFunction \\ GetSectionMemoVar ) : Argument invalide !"},
        // Nil never deletes a key or a section: the writes refuse it.
        OptionCase{"SetNilKey", "r = SetMemoVar(nil, 'x')", "-1",
                   "Erreur ( CScriptFunction \\ SetMemoVar ) : Argument invalide !"},
        OptionCase{"SetNilValue", "r = SetMemoVar('Name', nil)", "-1",
                   "Erreur ( CScriptFunction \\ SetMemoVar ) : Argument invalide !"},
        OptionCase{"SetNilSectionKey", "r = SetSectionMemoVar('Sound', nil, nil)", "-1",
                   "Erreur ( CScriptFunction \\ SetSectionMemoVar ) : Argument invalide !"}),
    [](const testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

TEST_F(ApiTest, OptionWritesGoThroughTheOptionStoreIntoAnySection) {
  m_Dir.Write("config.ini", kConfig);
  EXPECT_EQ(Answer("r = SetMemoVar('Music', 80) .. SetSectionMemoVar('INSTALL', 'PATH', "
                   "'D:\\\\Other')"),
            "00");
  const std::filesystem::path config = m_Dir / "config.ini";
  EXPECT_EQ(platform::GetProfileString("OPTION", "Music", "", config), "80");
  EXPECT_EQ(platform::GetProfileString("INSTALL", "PATH", "", config), "D:\\Other");
  EXPECT_EQ(Answer("r = GetMemoVar('Music') .. GetSectionMemoVar('install', 'path')"),
            "80D:\\Other");
  // A key that would not read back is refused by the store; the script still gets 0.
  EXPECT_EQ(Answer("r = SetMemoVar('[Bad', 'x')"), "0");
  EXPECT_EQ(platform::GetProfileString("OPTION", "[Bad", "", config), "");
}

// A zero byte in a key or a value would not read back: the store refuses it whole, with its line,
// and keeps it for the run under its whole key; nothing is cut at the zero byte.
TEST_F(ApiTest, OptionTextsHoldingAZeroByteAreRefusedWhole) {
  m_Dir.Write("config.ini", kConfig);
  const std::filesystem::path config = m_Dir / "config.ini";
  EXPECT_EQ(Answer("r = SetMemoVar('Name', 'a' .. strchar(0) .. 'b')"), "0");
  EXPECT_EQ(Answer("r = SetMemoVar('RevK' .. strchar(0) .. 'one', '1') .. "
                   "SetMemoVar('RevK' .. strchar(0) .. 'two', '2') .. "
                   "SetSectionMemoVar('Sound', 'Volume' .. strchar(0), '9')"),
            "000");
  EXPECT_EQ(testsupport::ReadFile(config), kConfig);
  EXPECT_NE(Log().find("Erreur( CCore \\ SetConfigString ) : Erreur ecriture [OPTION] Name dans "),
            std::string::npos)
      << Log();
  EXPECT_NE(Log().find("la valeur ne se relirait pas telle qu'ecrite"), std::string::npos);
  // Two keys, each answered as it was set; the key up to the zero byte is not touched.
  EXPECT_EQ(Answer("r = GetMemoVar('RevK' .. strchar(0) .. 'one') .. "
                   "GetMemoVar('RevK' .. strchar(0) .. 'two') .. "
                   "GetSectionMemoVar('Sound', 'Volume')"),
            "1270");
  EXPECT_EQ(Answer("r = strlen(GetMemoVar('Name'))"), "3");
}

TEST_F(ApiTest, GfxEngineUpdateWritesTheOptionsAndQueuesTheRebuild) {
  m_Dir.Write("config.ini", kConfig);
  EXPECT_EQ(Answer("r = GfxEngineUpdate(1, 0, 1, 2, 7)"), "1");
  const std::filesystem::path config = m_Dir / "config.ini";
  EXPECT_EQ(platform::GetProfileString("OPTION", "bUseHardware", "", config), "1");
  EXPECT_EQ(platform::GetProfileString("OPTION", "bUse32BitsSprites", "", config), "0");
  EXPECT_EQ(platform::GetProfileString("OPTION", "bUse32BitsScreen", "", config), "1");
  EXPECT_EQ(platform::GetProfileString("OPTION", "bScreenResolution", "", config), "2");
  // The rebuild waits for the next frame's queue.
  ASSERT_EQ(CCoreTestPeer::Commands(*m_Core).size(), 1u);
  EXPECT_EQ(CCoreTestPeer::Commands(*m_Core)[0].m_Type, CoreCommand::kResetDisplay);
  EXPECT_EQ(CCoreTestPeer::NextCommand(*m_Core), 0u);
}

// ---------------------------------------------------------------------------------------------
// The core state that scripts read and write

struct StateCase {
  const char* name;
  std::function<void(ApiCore&)> before;
  const char* chunk;
  const char* result;  // r as text
  std::function<void(ApiCore&)> after;
  const char* logged = nullptr;
};

class CoreState : public ApiTest, public testing::WithParamInterface<StateCase> {};

TEST_P(CoreState, ReadAndWrittenByScripts) {
  if (GetParam().before) GetParam().before(*m_Api);
  EXPECT_EQ(Answer(GetParam().chunk), GetParam().result);
  if (GetParam().after) GetParam().after(*m_Api);
  if (GetParam().logged != nullptr) {
    EXPECT_NE(Log().find(GetParam().logged), std::string::npos) << Log();
  }
}

void Nothing(ApiCore&) {}

INSTANTIATE_TEST_SUITE_P(
    Cases, CoreState,
    testing::Values(
        StateCase{"TimeReadsAsUnsigned", [](ApiCore& c) { CCoreTestPeer::SetFrameTime(c, -5); },
                  "r = GetTime()", "4294967291", Nothing},
        StateCase{"Time", [](ApiCore& c) { CCoreTestPeer::SetFrameTime(c, 1234); }, "r = GetTime()",
                  "1234", Nothing},
        // Truth values are numbers: 0 must not reach the script as nil.
        StateCase{"NotDevMode", Nothing, "r = IsDevMode()", "0", Nothing},
        StateCase{"DevMode", [](ApiCore& c) { CCoreTestPeer::SetDevMode(c, true); },
                  "r = IsDevMode()", "1", Nothing},
        StateCase{"SoftwareRendering", Nothing, "r = IsRenderHardware()", "0", Nothing},
        StateCase{"HardwareRendering",
                  [](ApiCore& c) {
                    CDisplayFacts facts = c.Display();
                    facts.m_HardwareRendering = true;
                    CCoreTestPeer::SetDisplay(c, facts);
                  },
                  "r = IsRenderHardware()", "1", Nothing},
        StateCase{"VersionBeforeAnyIsSet", Nothing, "r = GetGameVersion()", "0.0.0", Nothing},
        StateCase{"VersionSetByScript", Nothing, "SetGameVersion(1, 2, 15) r = GetGameVersion()",
                  "1.2.15",
                  [](ApiCore& c) {
                    EXPECT_EQ(c.GameVersion().m_Major, 1);
                    EXPECT_EQ(c.GameVersion().m_Minor, 2);
                    EXPECT_EQ(c.GameVersion().m_Build, 15);
                  }},
        StateCase{"SkipFlipsLeavesNothing", Nothing, "r = SkipFlips(3)", "nil",
                  [](ApiCore& c) { EXPECT_EQ(CCoreTestPeer::FlipCountdown(c), 3); }},
        StateCase{"ClearInputEvent",
                  [](ApiCore& c) {
                    CCoreTestPeer::SetLeftButtonStates(c, true, c.Input().PreviousLeftButton());
                  },
                  "ClearInputEvent() r = 0", "0",
                  [](ApiCore& c) { EXPECT_FALSE(c.Input().LeftButton()); }},
        StateCase{"ResetFocus", Nothing, "ResetFocus() r = 0", "0",
                  [](ApiCore& c) { EXPECT_TRUE(c.Input().FocusResetRequested()); }},
        StateCase{"BuildCmnPath", [](ApiCore& c) { c.Files().SetRoot("..\\data\\"); },
                  "r = BuildCmnPath('Scp\\\\Intro.scp')", "..\\data\\CMN\\CMN\\Scp\\Intro.scp",
                  Nothing},
        StateCase{"BuildCmnPathOfNil", Nothing, "r = BuildCmnPath(nil)", "nil", Nothing,
                  "Erreur ( CScriptFunction \\ BuildCmnPath ) : Argument invalide !"},
        StateCase{"LogIsPlainText", Nothing, "r = Log('100% done %s %n')", "nil", Nothing,
                  "100% done %s %n"},
        StateCase{"LogOfNil", Nothing, "Log(nil) r = 0", "0", Nothing,
                  "Erreur ( CScriptFunction \\ Log ) : Argument invalide !"},
        // The hook answers a value, which is no text: the script gets nil.
        StateCase{"SendCommand", Nothing, "r = SendCommand('SetupAmbientMusic', '1')", "nil",
                  [](ApiCore& c) {
                    EXPECT_EQ(c.m_Commands, std::vector<std::string>{"SetupAmbientMusic|1"});
                  }},
        StateCase{
            "SendCommandWithoutArgument", Nothing, "r = SendCommand('RestoreCam', nil)", "nil",
            [](ApiCore& c) { EXPECT_EQ(c.m_Commands, std::vector<std::string>{"RestoreCam|"}); }},
        StateCase{"SendCommandOfNil", Nothing, "r = SendCommand(nil, 'x')", "nil",
                  [](ApiCore& c) { EXPECT_TRUE(c.m_Commands.empty()); },
                  "Erreur ( CScriptFunction \\ SendCommand ) : Argument invalide !"},
        StateCase{"NoRecorderNoSequence", Nothing, "PlaySequence('x.seq') r = IsSequenceRunning()",
                  "0", Nothing}),
    [](const testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

// A negative count would never count down to the next flip: it skips none.
TEST_F(ApiTest, SkipFlipsTakesNoNegativeCount) {
  const struct {
    const char* count;
    std::int32_t countdown;
  } cases[] = {{"0 / 0", 0},       {"-1 / 0", 0},    {"-2147483648", 0}, {"-1", 0},
               {"0", 0},           {"3", 3},         {"1 / 0", INT32_MAX},
               {"1e300", INT32_MAX}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    m_Api->SetFlipCountdown(7);
    ASSERT_EQ(Run(std::string("SkipFlips(") + c.count + ")"), 0) << Log();
    EXPECT_EQ(CCoreTestPeer::FlipCountdown(*m_Api), c.countdown);
  }
}

TEST_F(ApiTest, ExitGamePostsTheQuitMessage) {
  platform::ResetMessageQueue();
  ASSERT_EQ(Run("ExitGame()"), 0) << Log();
  platform::Message message;
  bool quit = false;
  while (!quit && platform::PeekAppMessage(&message, true)) {
    quit = message.message == platform::WM_QUIT && message.wParam == 0;
  }
  EXPECT_TRUE(quit);
  platform::ResetMessageQueue();
}

// ---------------------------------------------------------------------------------------------
// Files and scripts

TEST_F(ApiTest, IsFileExistLooksAtTheDiskOnly) {
  // One file only inside an archive the file manager serves, one loose file in another case.
  CBigFileWriter archive;
  ASSERT_TRUE(archive.AddFile("Scp/Packed.scp", "packed", false));
  std::filesystem::create_directories(m_Dir / "game/cd1");
  ASSERT_TRUE(archive.WriteTo(m_Dir / "game/cd1/cmn_cmn.bf"));
  ASSERT_TRUE(m_Core->Files().AddBigFile("cmn_cmn.bf", 0, 1));
  ASSERT_TRUE(m_Core->Files().AddFile("SCP\\PACKED.SCP", 0, 1));
  std::uint32_t handle = 0;
  ASSERT_TRUE(m_Core->Files().Open(handle, "SCP\\PACKED.SCP", "rb"));
  m_Core->Files().Close(handle);
  m_Dir.Write("game/cmn/cmn/scp/loose.scp", "loose");

  const struct {
    const char* call;
    const char* result;
  } cases[] = {
      {"IsFileExist('Scp\\\\Packed.scp')", "0"},
      {"IsFileExist('SCP\\\\PACKED.SCP')", "0"},
      {"IsFileExist('CMN\\\\CMN\\\\Scp\\\\Loose.scp')", "1"},
      {"IsFileExist('Loose.scp')", "0"},
      {"IsFileExist(nil)", "-1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Answer(std::string("r = ") + c.call), c.result) << c.call;
  }
}

TEST_F(ApiTest, ExecuteScriptLoadsUnderANewHandleAndInitializes) {
  WriteData("Scp\\Extra.scp", "EXTRA = {Initialize = function() Inits = (Inits or 0) + 1 end}\n");
  const std::int32_t next = CScriptManager::NewHandle() + 1;
  EXPECT_EQ(Answer("r = ExecuteScript('Scp\\\\Extra.scp')"), "0");
  EXPECT_EQ(Global("Inits"), "1");
  ASSERT_NE(Host().FindScript(next), nullptr);  // stays loaded
  EXPECT_EQ(Host().FindScript(next)->GetName(), "EXTRA");

  EXPECT_EQ(Answer("r = ExecuteScript('Scp\\\\Missing.scp')"), "-1");
  EXPECT_EQ(Answer("r = ExecuteScript(nil)"), "-1");
  EXPECT_NE(Log().find("Erreur ( CScriptManager \\ CreateScript ) : Argument invalide !"),
            std::string::npos);
  EXPECT_EQ(Global("Inits"), "1");
}

// The host's close runs no script: it clears the script API's globals raw, so a "setglobal"
// method of the function tag is not asked there (it would start a re-initialisation and file a
// script that outlives the state), and a script that a handler files while the host closes is
// refused.
TEST_F(ApiTest, TheHostsCloseRunsNoScriptAndFilesNone) {
  WriteData("Scp\\Extra.scp", "EXTRA = {UnInitialize = function() SendCommand('extra') end}\n");
  WriteData("Scp\\Closing.scp",
            "CLOSING = {Initialize = function() end, UnInitialize = function()\n"
            "  SendCommand('closing', ExecuteScript('Scp\\\\Extra.scp'))\n"
            "  SendCommand('reinit', ReInitGame())\nend}\n");
  ASSERT_EQ(Answer("r = ExecuteScript('Scp\\\\Closing.scp')"), "0");
  ASSERT_EQ(Run("settagmethod(tag(print), 'setglobal', function(name, old, new)\n"
                "  SendCommand('setglobal', name) ReInitGame() ExecuteScript('Scp\\\\Extra.scp')\n"
                "end)"),
            0);
  const int reloads = m_Interface->m_Reloads;
  Host().Destroy();
  EXPECT_EQ(m_Api->m_Commands, (std::vector<std::string>{"closing|-1", "reinit|-1"}));
  EXPECT_EQ(m_Interface->m_Reloads, reloads + 1);  // the handler's own try, refused by the host
  EXPECT_NE(Log().find("Erreur ( CScriptManager \\ CreateScript ) : Erreur objet LUA non ouvert !"),
            std::string::npos);
  EXPECT_FALSE(Host().IsOpen());
}

// The main script counts its runs; FailAgain makes every later run fail.
constexpr char kMainScript[] =
    "Runs = (Runs or 0) + 1\nif FailAgain and Runs > 1 then error('main script failed') end\n";

struct ReInitCase {
  const char* name;
  bool reloadFails;
  bool mainFails;
  const char* result;
  const char* runs;  // of the main script, after the first
  bool variablesEmptied;
  int hooks;  // OnGameReInit
};

class ReInitGame : public ApiTest, public testing::WithParamInterface<ReInitCase> {};

TEST_P(ReInitGame, StopsAtTheFirstFailingStep) {
  const ReInitCase& c = GetParam();
  WriteData("Scp\\Main.scp", kMainScript);
  ASSERT_TRUE(Host().Create("Scp\\Main.scp"));
  ASSERT_EQ(Answer("r = AddVariableSav('Runs')"), "0");
  m_Interface->m_ReloadFails = c.reloadFails;
  if (c.mainFails) {
    ASSERT_EQ(Run("FailAgain = 1"), 0);
  }

  EXPECT_EQ(Answer("r = ReInitGame()"), c.result);
  EXPECT_EQ(m_Interface->m_Reloads, 1);
  EXPECT_EQ(Global("Runs"), c.runs);
  EXPECT_EQ(m_Api->m_ReInits, c.hooks);
  // An emptied set takes the name again.
  EXPECT_EQ(Answer("r = AddVariableSav('Runs')"), c.variablesEmptied ? "0" : "-1");
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ReInitGame,
    testing::Values(ReInitCase{"AllSucceed", false, false, "0", "2", true, 1},
                    ReInitCase{"InterfaceFails", true, false, "-1", "1", false, 0},
                    ReInitCase{"MainScriptFails", false, true, "-1", "2", true, 0}),
    [](const testing::TestParamInfo<ReInitCase>& info) { return std::string(info.param.name); });

TEST_F(ApiTest, PlaySequenceReplaysARecordedFile) {
  CCoreTestPeer::SetInputRecorder(*m_Core, std::make_unique<CInputRecorder>());
  SetDataFileAccess(CDataFileAccess::Of(m_Core->Files()));
  std::string bytes(2 * InputEvent::kSize, '\0');
  InputEvent key;
  key.m_Type = InputEvent::kKey;
  key.m_Code = 1;
  key.m_X = 1;
  key.m_Time = 100000;
  key.Store(reinterpret_cast<std::uint8_t*>(bytes.data()));
  InputEvent().Store(reinterpret_cast<std::uint8_t*>(bytes.data()) + InputEvent::kSize);
  WriteData("Seq\\Demo.seq", bytes);

  // The recorder's answer to a nil file: the recording ends, no replay starts, no line.
  CCoreTestPeer::InputRecorder(*m_Core)->StartRecording(true);
  ClearLog();
  EXPECT_EQ(Answer("PlaySequence(nil) r = IsSequenceRunning()"), "0");
  EXPECT_FALSE(CCoreTestPeer::InputRecorder(*m_Core)->IsRecording());
  EXPECT_EQ(Log().find("PlaySequence"), std::string::npos) << Log();
  EXPECT_EQ(Answer("PlaySequence('Seq\\\\Missing.seq') r = IsSequenceRunning()"), "0");
  EXPECT_EQ(Answer("PlaySequence('Seq\\\\Demo.seq') r = IsSequenceRunning()"), "1");
  EXPECT_EQ(CCoreTestPeer::InputRecorder(*m_Core)->Events().size(), 2u);
  SetDataFileAccess({});
}

}  // namespace
