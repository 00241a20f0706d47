// The demo game's data, as the build makes it, read by the engine's own readers.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "core/core.h"
#include "framework/log.h"
#include "media/sound/adpcm.h"
#include "media/sound_sources.h"
#include "script/lua_run.h"
#include "script/script_manager.h"

namespace {

// Fixture that builds a CCore from the demo's config.ini, installs it as the instance, and opens
// the file manager on the demo's data folder. Every test reads its files through that file
// manager.
class DemoDataTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    m_Core = new CCore(std::filesystem::path(QZR_DEMO_DIR) / "game/config.ini");
    CCore::SetInstance(m_Core);
    ASSERT_TRUE(m_Core->m_DevMode) << "the demo runs from loose files";
    // File names such as "Scp\\Global.scp" are taken relative to this root.
    m_Core->m_FileManager.SetRoot((std::string(QZR_DEMO_DIR) + "/data/").c_str());
    ASSERT_TRUE(m_Core->m_FileManager.Init(nullptr));
  }
  // Clears the instance so that no later test reaches this core.
  void TearDown() override { CCore::SetInstance(nullptr); }

  // Runs a chunk in the script manager's state and answers the global "result" as text. A number
  // passes lua_isstring and is converted. Anything else gives "(not a text)". The pop leaves the
  // stack as it was found.
  std::string GlobalText(const char* chunk) {
    lua_State* L = m_Core->m_ScriptManager.GetState();
    EXPECT_EQ(LuaDoString(L, chunk), 0) << chunk;
    lua_getglobal(L, "result");
    std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(not a text)";
    lua_pop(L, 1);
    return text;
  }

  CCore* m_Core = nullptr;
};

TEST_F(DemoDataTest, GlobalScriptRunsInTheScriptDialect) {
  // Global.scp is loaded first, and the chunks below read the globals it defines.
  ASSERT_TRUE(m_Core->m_ScriptManager.Create("Scp\\Global.scp"));
  EXPECT_EQ(GlobalText("result = DemoName"), "QZR demo");
  EXPECT_EQ(GlobalText("result = tostring(DemoPlaceCount())"), "2");
  EXPECT_EQ(GlobalText("result = DemoGreeter(\"player\")()"), "Hello, player");
}

TEST_F(DemoDataTest, InterfaceScriptHasItsTableAndHandlers) {
  CScriptManager& host = m_Core->m_ScriptManager;
  ASSERT_TRUE(host.Create("Scp\\Global.scp"));
  // One handle ties the script through CreateScript, InitializeScript, ScriptUpdate and
  // DestroyScript.
  const std::int32_t handle = CScriptManager::NewHandle();
  ASSERT_TRUE(host.CreateScript(nullptr, handle, "Scp\\Interface.scp"));
  EXPECT_TRUE(host.InitializeScript(handle));
  EXPECT_EQ(GlobalText("result = tostring(INTERFACE.ready)"), "1");
  EXPECT_FALSE(host.ScriptUpdate(handle, 16));  // its Update answers 0
  EXPECT_TRUE(host.DestroyScript(handle));
}

TEST_F(DemoDataTest, TextBankHoldsTheWindowTitle) {
  CStringManager texts;
  ASSERT_TRUE(texts.Load(m_Core->m_FileManager, "Txt\\qzr_new.bin"));
  EXPECT_EQ(texts.GetText(511), "QZR\r\nThe Demo");
  EXPECT_EQ(texts.GetText(1003), "Quit");
  // An id with no text answers an empty string.
  EXPECT_EQ(texts.GetText(9999), "");
}

TEST_F(DemoDataTest, SoundsAreMadeFromTheirWaveSources) {
  // The ADPCM library is initialised before the apc source is opened.
  ASSERT_EQ(Adpcm_Init(kAdpcmLibraryVersion), kAdpcmOk);
  const struct {
    const char* name;
    SoundFormat format;
    std::uint32_t channels;
  } sounds[] = {{"Wav\\door.wav", kSoundFormatWav, 1},
                {"Apc\\hello.apc", kSoundFormatApc, 1},
                {"Ogg\\theme.ogg", kSoundFormatOgg, 1}};
  for (const auto& sound : sounds) {
    SoundSourceFile* source = nullptr;
    WavSource wav;
    ApcSource apc;
    OggSource ogg;
    // All three sources are built on each round, and the format picks the one whose address the
    // shared procs receive.
    source = sound.format == kSoundFormatWav   ? static_cast<SoundSourceFile*>(&wav)
             : sound.format == kSoundFormatApc ? static_cast<SoundSourceFile*>(&apc)
                                               : static_cast<SoundSourceFile*>(&ogg);
    source->files = &m_Core->m_FileManager;
    const SoundSourceProcs& procs = *SoundSourceFor(sound.format, false);
    std::uint32_t bytes = 0, rate = 0, bits = 0, channels = 0;
    // open answers 1 on success and fills the size in bytes, the rate, the bits and the channels.
    // The bits are not checked.
    ASSERT_EQ(procs.open(sound.name, &bytes, &rate, &bits, &channels, source), 1) << sound.name;
    EXPECT_GT(bytes, 8000u) << sound.name;
    EXPECT_EQ(rate, 22050u) << sound.name;
    EXPECT_EQ(channels, sound.channels) << sound.name;
    // Closed within the round, before the chosen source goes out of scope.
    procs.close(source);
  }
}

}  // namespace
