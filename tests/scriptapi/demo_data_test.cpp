// The demo game's data, as the build makes it, read by the engine's own readers.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <regex>

#include "core/database.h"
#include "engine/core.h"
#include "framework/log.h"
#include "media/sound/adpcm.h"
#include "media/sound_sources.h"
#include "print/print_manager.h"
#include "script/lua_run.h"
#include "script/script_manager.h"
#include "support/core_test_peer.h"
#include "support/debug_capture.h"
#include "support/pdf_pages.h"
#include "support/temp_dir.h"

namespace {

class DemoDataTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    m_Core = new CCore(std::filesystem::path(QZR_DEMO_DIR) / "game/config.ini");
    CCore::SetInstance(m_Core);
    // As a player's game reads it: through the install description its build wrote.
    ASSERT_FALSE(CCoreTestPeer::DevMode(*m_Core)) << "the demo ships installed";
    m_Core->Files().SetRoot((std::string(QZR_DEMO_DIR) + "/data/").c_str());
    ASSERT_TRUE(m_Core->Files().Init("INS\\Install.ins"));
  }
  void TearDown() override { CCore::SetInstance(nullptr); }

  // GlobalText runs the chunk in the host's state and reads the global result. lua_isstring also
  // accepts a number, so a number comes back as its text form; anything else yields "(not a
  // text)". The pop leaves the stack as it found it. A failing chunk is reported, but whatever
  // result already held is still read.
  std::string GlobalText(const char* chunk) {
    lua_State* L = m_Core->Scripts().GetState();
    EXPECT_EQ(LuaDoString(L, chunk), 0) << chunk;
    lua_getglobal(L, "result");
    std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(not a text)";
    lua_pop(L, 1);
    return text;
  }

  CCore* m_Core = nullptr;
};

// DemoGreeter must return a function, since the chunk calls its answer at once with () to get the
// greeting.
TEST_F(DemoDataTest, GlobalScriptRunsInTheScriptDialect) {
  ASSERT_TRUE(m_Core->Scripts().Create("Scp\\Global.scp"));
  EXPECT_EQ(GlobalText("result = DemoName"), "QZR demo");
  EXPECT_EQ(GlobalText("result = tostring(DemoPlaceCount())"), "2");
  EXPECT_EQ(GlobalText("result = DemoGreeter(\"player\")()"), "Hello, player");
}

// The calls follow one order on one handle: Global.scp first, then a fresh handle from NewHandle,
// then CreateScript, InitializeScript, ScriptUpdate and DestroyScript. INTERFACE.ready must read 1
// once InitializeScript has run.
TEST_F(DemoDataTest, InterfaceScriptHasItsTableAndHandlers) {
  CScriptManager& host = m_Core->Scripts();
  ASSERT_TRUE(host.Create("Scp\\Global.scp"));
  const std::int32_t handle = CScriptManager::NewHandle();
  ASSERT_TRUE(host.CreateScript(nullptr, handle, "Scp\\Interface.scp"));
  EXPECT_TRUE(host.InitializeScript(handle));
  EXPECT_EQ(GlobalText("result = tostring(INTERFACE.ready)"), "1");
  EXPECT_FALSE(host.ScriptUpdate(handle, 16));  // its Update answers 0
  EXPECT_TRUE(host.DestroyScript(handle));
}

// The bank is loaded into a CStringManager of its own through the core's file system. An id with
// no entry, such as 9999, yields an empty string.
TEST_F(DemoDataTest, TextBankHoldsTheWindowTitle) {
  CStringManager texts;
  ASSERT_TRUE(texts.Load(m_Core->Files(), "Txt\\qzr_new.bin"));
  EXPECT_EQ(texts.GetText(511), "QZR\r\nThe Demo");
  EXPECT_EQ(texts.GetText(1003), "Quit");
  EXPECT_EQ(texts.GetText(9999), "");
}

// The font manager breaks lines at CR LF alone: a bare LF would be drawn as a glyph.
TEST_F(DemoDataTest, TextBankBreaksItsLinesWithCrLf) {
  CStringManager texts;
  ASSERT_TRUE(texts.Load(m_Core->Files(), "Txt\\qzr_new.bin"));
  // Each search for LF restarts one past the previous one. The at > 0 test keeps text[at - 1] in
  // range when a text begins with LF.
  for (const std::uint32_t id : {508u, 511u}) {
    const std::string text = texts.GetText(id);
    EXPECT_NE(text.find("\r\n"), std::string::npos) << id;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
      EXPECT_TRUE(at > 0 && text[at - 1] == '\r') << id << " at " << at;
  }
}

TEST_F(DemoDataTest, SoundsAreMadeFromTheirWaveSources) {
  // The ADPCM library is initialised once, before the loop opens the APC source, and must answer
  // kAdpcmOk.
  ASSERT_EQ(Adpcm_Init(kAdpcmLibraryVersion), kAdpcmOk);
  const struct {
    const char* name;
    SoundFormat format;
    std::uint32_t channels;
  } sounds[] = {{"Wav\\door.wav", kSoundFormatWav, 1},
                {"Apc\\hello.apc", kSoundFormatApc, 1},
                {"Ogg\\theme.ogg", kSoundFormatOgg, 1}};
  // All three source objects are built on each pass, and the format picks the one handed to the
  // procedures. Setting files makes that source read through the core's file system. open must
  // answer 1 and fill in the byte count, rate and channels; close then releases the same source.
  for (const auto& sound : sounds) {
    SoundSourceFile* source = nullptr;
    WavSource wav;
    ApcSource apc;
    OggSource ogg;
    source = sound.format == kSoundFormatWav   ? static_cast<SoundSourceFile*>(&wav)
             : sound.format == kSoundFormatApc ? static_cast<SoundSourceFile*>(&apc)
                                               : static_cast<SoundSourceFile*>(&ogg);
    source->files = &m_Core->Files();
    const SoundSourceProcs& procs = *SoundSourceFor(sound.format, false);
    std::uint32_t bytes = 0, rate = 0, bits = 0, channels = 0;
    ASSERT_EQ(procs.open(sound.name, &bytes, &rate, &bits, &channels, source), 1) << sound.name;
    EXPECT_GT(bytes, 8000u) << sound.name;
    EXPECT_EQ(rate, 22050u) << sound.name;
    EXPECT_EQ(channels, sound.channels) << sound.name;
    procs.close(source);
  }
}

// Any object may be dropped on the zoomer, which shows "vyx\GZ_<object>.vyx": every object the
// interface script gives has that picture.
TEST_F(DemoDataTest, EveryObjectTheInterfaceGivesHasAZoomPicture) {
  // The script is read as raw text from disk, not through the engine. The first argument of each
  // AddObject("...") call names a picture to open. A repeated call is counted and opened again,
  // and the count must reach 6.
  const std::string script =
      testsupport::ReadFile(std::filesystem::path(QZR_DEMO_DIR) / "data/CMN/CMN/Scp/Interface.scp");
  const std::regex given(R"re(AddObject\("(\w+)")re");
  int objects = 0;
  for (std::sregex_iterator at(script.begin(), script.end(), given), end; at != end; ++at) {
    const std::string file = "vyx\\GZ_" + (*at)[1].str() + ".vyx";
    std::uint32_t handle = 0;
    EXPECT_TRUE(m_Core->Files().Open(handle, file.c_str(), "rb")) << file;
    m_Core->Files().Close(handle);
    ++objects;
  }
  EXPECT_EQ(objects, 6);
}

// The database script fills two chapters; printed with pictures on the PDF file device (no print
// server answers), one page a card, the first with its frame and its picture upright.
TEST_F(DemoDataTest, DatabaseScriptFillsTheDatabaseThatPrintsToAFile) {
  const testsupport::TempDir dir;
  ::setenv("CUPS_SERVER", (dir / "no-server.sock").c_str(), 1);
  // With the log switched on and captured, the log can be searched for the PDF's name and printed
  // if the file is missing.
  m_Core->SetLogSwitch(true);
  testsupport::DebugCapture log;
  ASSERT_TRUE(m_Core->Texts().Load("Txt\\qzr_new.bin"));
  ASSERT_TRUE(m_Core->Scripts().Create(nullptr));
  ASSERT_TRUE(m_Core->DataBase().Create("Scp\\Database.scp"));
  EXPECT_EQ(m_Core->DataBase().GetChapterCount(), 2u);
  std::string links;
  ASSERT_TRUE(m_Core->DataBase().BuildSubChapterLinkText(0, links));
  EXPECT_EQ(links, "@10[Indoors]\r\n@11[Outdoors]\r\n");

  // The Users folder is emptied before printing, so PrintDatabase-001.pdf cannot be left over from
  // an earlier run. It is emptied again at the end.
  const std::filesystem::path folder = std::filesystem::path(QZR_DEMO_DIR) / "Users";
  std::filesystem::remove_all(folder);
  CPrintManager printer;
  printer.SetQuality(platform::DMRES_DRAFT);
  ASSERT_TRUE(printer.PrintDatabase(true));
  const std::filesystem::path pdf = folder / "PrintDatabase-001.pdf";
  ASSERT_TRUE(std::filesystem::exists(pdf)) << log.text();
  EXPECT_NE(log.text().find("PrintDatabase-001.pdf"), std::string::npos);
  // At 75 dpi, 620 x 877 pixels is 8.27 x 11.69 inches, the A4 size.
  EXPECT_EQ(testsupport::PdfPageCount(pdf), 4);
  // Page 620 x 877: headings, the title to 130, the picture 277 high from 147, 369 wide.
  const testsupport::RgbPage page = testsupport::RenderPdfPage(pdf, 1, 75);
  ASSERT_EQ(page.width, 620);
  // On row 400, the frame's left edge reads 0 in red and its right edge reads 0 in blue.
  EXPECT_EQ(page.At(0, 400)[0], 0);
  EXPECT_EQ(page.At(619, 400)[2], 0);
  // Column 310 is the middle of the 620-wide page. The picture spans rows 147 to 424 (147 + 277),
  // so row 200 lies in its upper part and row 380 in its lower part. Each part must lead in its
  // own channel by more than 100.
  const std::uint8_t* top = page.At(310, 200);
  const std::uint8_t* bottom = page.At(310, 380);
  EXPECT_GT(top[0], top[2] + 100);        // the hall's reddish top
  EXPECT_GT(bottom[2], bottom[0] + 100);  // above its blue lower half
  std::filesystem::remove_all(folder);
  ::unsetenv("CUPS_SERVER");
}

}  // namespace
