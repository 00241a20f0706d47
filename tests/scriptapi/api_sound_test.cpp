// The script functions for sound and music, run from scripts through the real host: named
// sounds of the core's own manager over the offline audio device, the category volumes that
// every registered manager applies, the menu screen's sounds and the ambience flag.
#include <memory>
#include <string>
#include <vector>

#include "api_fixture.h"
#include "media/named_sound_fixture.h"
#include "support/core_test_peer.h"
#include "ui/menu.h"
#include "ui/video_item.h"
#include "world/decor.h"
#include "world/level.h"

namespace {

// Records each pause and resume request as "pause <name>" or "resume <name>" in call order, so a
// test can check which menu sound the script functions reached and in what sequence.
class RecordingMenu : public CMenu {
 public:
  void PauseSound(const char* name) override { m_Calls.push_back(std::string("pause ") + name); }
  void ResumeSound(const char* name) override { m_Calls.push_back(std::string("resume ") + name); }
  std::vector<std::string> m_Calls;
};

// Counts calls to UpdateSounds, which is how the video test sees whether a video step ran the
// ambience.
class CountingDecor : public CDecor {
 public:
  void UpdateSounds() override { ++m_Updates; }
  int m_Updates = 0;
};

// A level whose current decor is always its own counting decor, so the core reaches a decor
// without loading one.
class OneDecorLevel : public CLevel {
 public:
  CDecor* GetCurDecorPtr() override { return &m_Decor; }
  CountingDecor m_Decor;
};

// A video item that always reports the playing state, so each VideoStep takes the path for a
// running movie.
class PlayingVideo : public CVideoItem {
 public:
  std::int32_t GetState() override { return kPlaying; }
};

// Each test gets two managers on the same offline device: m_Sounds, installed as the core's own
// manager and registered, and m_Other, registered only, so a test can show what reaches a manager
// the core does not hold.
class SoundApiTest : public scripttest::ApiTest, protected soundtest::OfflineSoundDevice {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    // The device is opened before any manager is given it, and TearDown closes it only after both
    // managers are detached.
    Open();
    auto sounds = std::make_unique<CSoundManagerEx>();
    sounds->SetDevice(&m_Device);
    m_Sounds = sounds.get();
    // m_Sounds keeps a raw pointer to the manager after the unique_ptr releases it into the core's
    // RetiredPtr.
    CCoreTestPeer::SetSoundManager(*m_Core, RetiredPtr<CSoundManagerEx>(sounds.release()));
    m_Core->RegisterSoundManager(m_Sounds);
    m_Other.SetDevice(&m_Device);
    m_Core->RegisterSoundManager(&m_Other);
    // The one sound file the tests load; a script names it as 'wav\\a.wav', which the C++ literal
    // writes as "wav\\\\a.wav" so that Lua receives one backslash.
    WriteData("wav\\a.wav", WriteWav({}, PcmBytes(ToneSamples(22050, 1, 22050, 440, 0.5))));
  }
  void TearDown() override {
    // m_Other is unregistered before its sounds are destroyed, so the core stops reaching it; it
    // is a member and outlives TearDown.
    m_Core->UnRegisterSoundManager(&m_Other);
    m_Other.DestroyAllSounds();
    CCoreTestPeer::SetSoundManager(*m_Core, nullptr);
    Close();
    ApiTest::TearDown();
  }

  CSoundManagerEx* m_Sounds = nullptr;
  CSoundManagerEx m_Other;
};

TEST_F(SoundApiTest, ArgumentsAreCheckedBeforeTheManagerIsAsked) {
  // The rows run in order on this one manager and share its state: 'a' exists from here until the
  // first DestroySnd, which is why the second DestroySnd fails, and GetPanSnd reads back the 70
  // set two rows earlier.
  ASSERT_EQ(Answer("r = CreateSnd('a', 'wav\\\\a.wav', 0, 0)"), "0");
  const struct {
    const char* chunk;
    const char* result;
  } cases[] = {
      {"r = CreateSnd('b', 'wav\\\\a.wav', 2, 0)", "-1"},
      {"r = CreateSnd('a', 'wav\\\\a.wav', 0, 0)", "-1"},   // the name is taken
      {"r = CreateSnd('s3d', 'wav\\\\a.wav', 1, 3)", "0"},  // category 3 is allowed here
      {"r = CreateStream('c', 'wav\\\\a.wav', 0, 3)", "-1"},
      {"r = CreateStream('c', 'wav\\\\a.wav', 1, 2)", "0"},
      {"r = PlaySnd('a', -2)", "-1"},
      {"r = PlaySnd('none', 1)", "-1"},
      {"r = PlaySnd('a', -1)", "0"},
      {"r = SetVolumeSnd('a', -1)", "-1"},
      {"r = SetVolumeSnd('a', 101)", "-1"},
      {"r = SetVolumeSnd('a', 0)", "0"},
      {"r = SetVolumeSnd('a', 100)", "0"},
      {"r = SetPanSnd('a', -10)", "-1"},
      {"r = SetPanSnd('a', 70)", "0"},
      {"r = GetPanSnd('a')", "70"},
      {"r = GetVolumeSnd('a')", "100"},
      {"r = GetVolumeSnd('never')", "-1"},
      {"r = GetPanSnd('never')", "0"},
      {"r = FadeInSnd('a', 100, 10, 101, 1)", "-1"},
      {"r = FadeInSnd('a', 100, 50, 10, 1)", "-1"},
      {"r = FadeInSnd('a', 100, 10, 50, -2)", "-1"},
      {"r = FadeInSnd('a', 100, 10, 50, 1)", "0"},
      {"r = FadeOutSnd('a', 100, 10, 50)", "-1"},
      {"r = FadeOutSnd('a', 100, -1, 0)", "-1"},
      {"r = FadeOutSnd('a', 100, 50, 0)", "0"},
      {"r = PauseSound('a')", "0"},
      {"r = ResumeSnd('a')", "0"},
      {"r = PlaySnd3dEntity('a', 1, 'door', 'open')", "-1"},  // no scene
      {"r = StopSnd('a')", "0"},
      {"r = StopSnd('never')", "-1"},
      {"r = DestroySnd('a')", "0"},
      {"r = DestroySnd('a')", "-1"},
  };
  // Volumes accept 0 to 100 inclusive; an unknown name answers -1 for its volume but 0 for its
  // pan.
  for (const auto& c : cases) EXPECT_EQ(Answer(c.chunk), c.result) << c.chunk;
}

TEST_F(SoundApiTest, NilTextsReachTheManagerWhichWritesTheOnlyLine) {
  const struct {
    const char* chunk;
    const char* result;
    const char* line;
  } cases[] = {
      {"r = CreateSnd(nil, 'wav\\\\a.wav', 0, 0)", "-1",
       "Erreur( CSoundManagerEx \\ CreateSound ) : Argument invalide !\n"},
      {"r = CreateStream('s', nil, 0, 0)", "-1",
       "Erreur( CSoundManagerEx \\ CreateStream ) : Argument invalide !\n"},
      {"r = PlaySnd(nil, 1)", "-1",
       "Erreur( CSoundManagerEx \\ PlaySound ) : Argument invalide !\n"},
      {"r = GetVolumeSnd(nil)", "-1",
       "Erreur( CSoundManagerEx \\ GetSoundVolume ) : Argument invalide !\n"},
      {"r = GetPanSnd(nil)", "-1",
       "Erreur( CSoundManagerEx \\ GetSoundPanning ) : Argument invalide !\n"},
      {"r = DestroySnd(nil)", "-1",
       "Erreur( CSoundManagerEx \\ DestroySound ) : Argument invalide( ptr ) !\n"},
  };
  // The log is cleared before each row, so Log() must equal exactly the single line the manager
  // writes for that call.
  for (const auto& c : cases) {
    ClearLog();
    EXPECT_EQ(Answer(c.chunk), c.result) << c.chunk;
    EXPECT_EQ(Log(), c.line) << c.chunk;
  }
}

TEST_F(SoundApiTest, WithoutTheCoresManagerEveryNamedSoundFunctionAnswersMinusOne) {
  // Unregistering first leaves the core no registration of the manager once its own pointer is
  // cleared.
  m_Core->UnRegisterSoundManager(m_Sounds);
  CCoreTestPeer::SetSoundManager(*m_Core, nullptr);
  // Each named-sound function and each category volume getter needs the core's manager, so each
  // answers -1 here.
  for (const char* chunk :
       {"r = CreateSnd('a', 'wav\\\\a.wav', 0, 0)", "r = CreateStream('a', 'wav\\\\a.wav', 0, 0)",
        "r = DestroySnd('a')", "r = PlaySnd('a', 1)", "r = PlaySnd3dEntity('a', 1, 's', 'a')",
        "r = StopSnd('a')", "r = PauseSound('a')", "r = ResumeSnd('a')",
        "r = FadeInSnd('a', 1, 0, 1, 1)", "r = FadeOutSnd('a', 1, 1, 0)",
        "r = SetVolumeSnd('a', 1)", "r = SetPanSnd('a', 1)", "r = GetVolumeSnd('a')",
        "r = GetPanSnd('a')", "r = GetVolumeSfx()", "r = GetVolumeVoice()",
        "r = GetVolumeAmbient()", "r = GetVolumeSfx3d()"}) {
    EXPECT_EQ(Answer(chunk), "-1") << chunk;
  }
  EXPECT_EQ(Answer("r = SetVolumeSfx(30)"), "0");  // through the core, manager or not
}

TEST_F(SoundApiTest, ACategoryVolumeReachesEveryRegisteredManager) {
  // The sound is made and played on m_Other directly, not through a script, so it has a device
  // buffer whose volume only the category path can change.
  ASSERT_TRUE(m_Other.CreateSound("amb", "wav\\a.wav", kSoundAmbient, false, true));
  ASSERT_TRUE(m_Other.PlaySound("amb", -1, false));
  CSound& sound = *m_Other.GetNameSnd("amb");
  // The first pool buffer's volume at full category volume is the baseline; after
  // SetVolumeAmbient(50) it must be lower, which shows the change reached a manager the core does
  // not hold.
  const std::int32_t full = m_Device.PoolBuffer(sound.Descriptor().indices.at(0))->volume;
  EXPECT_EQ(Answer("r = SetVolumeAmbient(50)"), "0");
  EXPECT_EQ(Answer("r = GetVolumeAmbient()"), "50");
  EXPECT_LT(m_Device.PoolBuffer(sound.Descriptor().indices.at(0))->volume, full);
  // Each out-of-range value is refused with -1 and leaves the stored level alone, as the next read
  // of 50 shows.
  for (const char* chunk : {"r = SetVolumeSfx(-1)", "r = SetVolumeVoice(101)",
                            "r = SetVolumeAmbient(200)", "r = SetVolumeSfx3d(-5)"}) {
    EXPECT_EQ(Answer(chunk), "-1") << chunk;
  }
  EXPECT_EQ(Answer("r = GetVolumeAmbient()"), "50");
  // Categories are independent: setting voice to 0 and sfx3d to 100 leaves sfx at 100.
  EXPECT_EQ(Answer("SetVolumeVoice(0) SetVolumeSfx3d(100) r = GetVolumeVoice() .. ' ' .. "
                   "GetVolumeSfx3d() .. ' ' .. GetVolumeSfx()"),
            "0 100 100");
}

TEST_F(SoundApiTest, TheMenuSoundsNeedAMenuScreen) {
  // Without a menu screen the function answers -1 before any menu could be asked.
  EXPECT_EQ(Answer("r = PauseSoundMenu('Music')"), "-1");
  auto menu = std::make_unique<RecordingMenu>();
  RecordingMenu* seen = menu.get();
  CCoreTestPeer::SetMenu(*m_Core, RetiredPtr<CMenu>(menu.release()));
  // Both calls answer 0, concatenated as "00", and the recording shows they reached the menu in
  // call order with the name unchanged.
  EXPECT_EQ(Answer("r = PauseSoundMenu('Music') .. ResumeSoundMenu('Music')"), "00");
  EXPECT_EQ(seen->m_Calls, (std::vector<std::string>{"pause Music", "resume Music"}));
}

TEST_F(SoundApiTest, TheAmbienceRunsDuringAMovieUnlessDisabled) {
  auto level = std::make_unique<OneDecorLevel>();
  // The reference stays valid after the move below, because moving the unique_ptr into the core
  // does not move the level itself.
  CountingDecor& decor = level->m_Decor;
  CCoreTestPeer::AddLevel(*m_Core, "hall", std::move(level));
  CCoreTestPeer::SetCurLevel(*m_Core, "hall");
  CCoreTestPeer::SetLevelCurrent(*m_Core, true);
  CCoreTestPeer::SetVideo(*m_Core, RetiredPtr<CVideoItem>(new PlayingVideo()));
  // With a current level and a playing video, each VideoStep updates the decor's sounds once while
  // ambience during video is enabled.
  m_Core->VideoStep();
  EXPECT_EQ(decor.m_Updates, 1);
  // Disabling clears the core's flag, so the next step leaves the count at 1; enabling again makes
  // the following step count 2.
  ASSERT_EQ(Run("DisableAmbianceDuringVideo()"), 0);
  EXPECT_FALSE(CCoreTestPeer::AmbientDuringVideo(*m_Core));
  m_Core->VideoStep();
  EXPECT_EQ(decor.m_Updates, 1);
  ASSERT_EQ(Run("EnableAmbianceDuringVideo()"), 0);
  m_Core->VideoStep();
  EXPECT_EQ(decor.m_Updates, 2);
  // The video is cleared and the level made not current before the levels are dropped, since
  // dropping them destroys the decor that holds the counter.
  CCoreTestPeer::SetVideo(*m_Core, nullptr);
  CCoreTestPeer::SetLevelCurrent(*m_Core, false);
  CCoreTestPeer::SetLevels(*m_Core, {});
}

}  // namespace
