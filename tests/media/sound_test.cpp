/*
 * Tests CSound against the fixture's device: sounds are made whole or streamed from WAV, APC and
 * Ogg files, played, paused, resumed and stopped, and their volume, pitch and pan are set. The
 * fixture supplies the file writers, the encoders, m_Device and the captured log that each test
 * clears and compares. Creation can succeed while the file is still unread, so most tests call
 * Play before they check what was opened. A missing WAV falls back to an Ogg of the same base
 * name, and only a bad extension writes to the log.
 */
#include "media/sound.h"

#include <gtest/gtest.h>

#include "named_sound_fixture.h"

namespace soundtest {
namespace {

using SoundTest = NamedSoundTest;

TEST_F(SoundTest, AMissingWavFilePlaysItsOggReplacementAndTakesItsName) {
  // Only the Ogg file is written and no door.wav exists, so each way of creating the sound has to
  // fall back to it.
  WriteData("ogg\\door.ogg", EncodeOgg(ToneSamples(4410, 1, 22050, 440, 0.5), 1, 22050));
  for (bool streamed : {false, true}) {
    SCOPED_TRACE(streamed);
    CSound sound;
    // Neither a stream nor a Create with its fourth argument false has read the file yet, so Play
    // is what proves the replacement was opened.
    ASSERT_TRUE(streamed ? sound.CreateStream("sfx\\wav\\door.wav", kSoundSfx, true, &m_Device)
                         : sound.Create("sfx\\wav\\door.wav", kSoundSfx, true, false, &m_Device));
    ASSERT_TRUE(sound.Play(1, false));
    EXPECT_EQ(sound.GetFileName(), "ogg\\door.ogg");
    EXPECT_EQ(sound.GetFormat(), kSoundFormatOgg);
    EXPECT_TRUE(sound.Stop());
  }
  CSound missing;
  // With no replacement either, the load fails, yet the name has already become the Ogg name.
  EXPECT_FALSE(missing.Create("wav\\none.wav", kSoundSfx, true, true, &m_Device));
  EXPECT_EQ(missing.GetFileName(), "ogg\\none.ogg");
}

// IsADPCM matches the extension without regard to case or to a folder prefix; "wav" with no dot
// and an unknown extension both give kSoundFormatNone.
TEST_F(SoundTest, TheFormatComesFromTheExtension) {
  const struct {
    const char* name;
    SoundFormat format;
  } cases[] = {{"a.wav", kSoundFormatWav},    {"A.WAV", kSoundFormatWav},
               {"x\\b.Apc", kSoundFormatApc}, {"c.ogg", kSoundFormatOgg},
               {"d.mp3", kSoundFormatNone},   {"wav", kSoundFormatNone}};
  for (const auto& c : cases) EXPECT_EQ(CSound::IsADPCM(c.name), c.format) << c.name;
  // Clears what earlier steps logged, so only Create's own output is compared.
  ClearLog();
  CSound sound;
  EXPECT_FALSE(sound.Create("music\\theme.mp3", kSoundSfx, true, true, &m_Device));
  EXPECT_EQ(
      Log(),
      " Erreur ( CSound \\ IsADPCM ) : extension de son invalide (ni .wav ni .apc ni.ogg)!\n");
}

// The log a sound writes, whole or streamed: its extension line and nothing else. A file that
// cannot be played, or that is missing with its Ogg replacement, fails silently: the library
// keeps the error.
TEST_F(SoundTest, TheExtensionLineIsASoundsOnlyLogLine) {
  // A WAV header announcing 65535 channels around four PCM bytes.
  WriteData("wav\\many.wav", WriteWav({.channels = 65535}, PcmBytes({1, 2, 3, 4})));
  WriteData("apc\\bad.apc", "ZELK_APC1.50" + std::string(40, '\0'));
  WriteData("ogg\\bad.ogg", "OggS" + std::string(60, 'x'));
  // The exact line, spacing included, that an unknown extension logs.
  const std::string extension =
      " Erreur ( CSound \\ IsADPCM ) : extension de son invalide (ni .wav ni .apc ni.ogg)!\n";
  const struct {
    const char* file;
    std::string log;
  } cases[] = {
      {"wav\\many.wav", ""},  // 65535 channels
      {"apc\\bad.apc", ""},   // a version the codec does not know
      {"ogg\\bad.ogg", ""},   // no Vorbis stream
      {"wav\\none.wav", ""},  // neither it nor ogg\none.ogg
      {"music\\theme.mp3", extension},
  };
  for (const auto& c : cases) {
    for (const bool streamed : {false, true}) {
      SCOPED_TRACE(std::string(c.file) + (streamed ? " streamed" : " whole"));
      ClearLog();
      CSound sound;
      if (streamed) {
        // A stream is created without reading its file, so even these files give true here and
        // only Play fails.
        ASSERT_TRUE(sound.CreateStream(c.file, kSoundSfx, true, &m_Device));
        EXPECT_FALSE(sound.Play(1, false));
      } else {
        // Create with its fourth argument true loads at once, so the broken file makes creation
        // itself fail.
        EXPECT_FALSE(sound.Create(c.file, kSoundSfx, true, true, &m_Device));
      }
      EXPECT_EQ(Log(), c.log);
    }
  }
}

// SetVolume accepts 0 to 100, scales by the category factor, and sends 100 on as 99.
TEST_F(SoundTest, VolumesReachTheLibraryThroughTheCategoryFactorAndBelow100) {
  WriteTone("wav\\a.wav");
  WriteTone("wav\\b.wav");
  CSound a, b;
  ASSERT_TRUE(a.Create("wav\\a.wav", kSoundVoice, true, true, &m_Device));
  ASSERT_TRUE(b.Create("wav\\b.wav", kSoundVoice, true, true, &m_Device));
  ASSERT_TRUE(a.Play(1, false));
  ASSERT_TRUE(b.Play(1, false));
  ASSERT_TRUE(a.SetVolume(100));
  ASSERT_TRUE(b.SetVolume(99));
  EXPECT_EQ(BufferVolume(a), BufferVolume(b));  // 100 goes as 99
  *SoundCategoryFactor(kSoundVoice) = 0.5f;
  // The factor is read when SetVolume runs: setting it back to 1 afterwards leaves a's buffer at
  // 50 x 0.5.
  ASSERT_TRUE(a.SetVolume(50));
  *SoundCategoryFactor(kSoundVoice) = 1.0f;
  ASSERT_TRUE(b.SetVolume(25));
  EXPECT_EQ(BufferVolume(a), BufferVolume(b));  // 50 x 0.5 goes as 25
  // Values outside 0 to 100 are refused and leave the stored volume alone.
  EXPECT_FALSE(a.SetVolume(150));
  EXPECT_FALSE(a.SetVolume(-1));
  // GetVolume returns the requested 50, not the 25 after scaling.
  EXPECT_EQ(a.GetVolume(), 50.0f);
}

// The rate is the file's rate times 2^(semitones/12), truncated: 22050 x 2^(5/12) is about
// 29433.6, giving 29433, and 22050 x 2^(-5/12) is about 16518.4, giving 16518. Here -5 and 5 are
// accepted while -6 and 12 are refused, and a refusal keeps the last rate set.
TEST_F(SoundTest, PitchChangesTheRateBySemitones) {
  WriteTone("wav\\p.wav");
  CSound sound;
  EXPECT_TRUE(sound.Create("wav\\p.wav", kSoundSfx, true, false, &m_Device));
  EXPECT_TRUE(sound.SetPitch(3));  // nothing decoded yet: stored only
  EXPECT_EQ(sound.GetPitch(), 3);
  // The frequency stays 0 until the data has been loaded.
  EXPECT_EQ(sound.GetFrequency(), 0);
  ASSERT_TRUE(sound.Load());
  const struct {
    std::int32_t semitones;
    bool accepted;
    std::int32_t frequency;
  } cases[] = {{-5, true, 16518},
               {0, true, 22050},
               {5, true, 29433},
               {12, false, 29433},
               {-6, false, 29433}};
  for (const auto& c : cases) {
    EXPECT_EQ(sound.SetPitch(c.semitones), c.accepted) << c.semitones;
    EXPECT_EQ(sound.GetFrequency(), c.frequency) << c.semitones;
  }
}

// Play loads a deferred sound, and a second Play while playing succeeds. A count of 1 gives 0
// repeats, 3 gives 2, while 0 and -1 are kept as given.
TEST_F(SoundTest, RepeatCountsAndLoadingAtPlay) {
  WriteTone("wav\\r.wav");
  CSound sound;
  ASSERT_TRUE(sound.Create("wav\\r.wav", kSoundSfx, true, false, &m_Device));
  EXPECT_FALSE(sound.IsLoaded());
  const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 0}, {1, 0}, {3, 2}, {-1, -1}};
  for (const auto& [count, repeats] : cases) {
    ASSERT_TRUE(sound.Play(count, false)) << count;
    EXPECT_TRUE(sound.IsLoaded());
    EXPECT_TRUE(sound.IsPlaying());
    EXPECT_EQ(sound.GetRepeats(), repeats) << count;
  }
  EXPECT_TRUE(sound.Pause());
  EXPECT_FALSE(sound.Pause());
  EXPECT_TRUE(sound.Resume());
  EXPECT_FALSE(sound.Resume());
  // Stop returns true whether or not the sound is playing, unlike Pause and Resume, which fail
  // when they change nothing.
  EXPECT_TRUE(sound.Stop());
  EXPECT_FALSE(sound.IsPlaying());
  EXPECT_TRUE(sound.Stop());  // not playing
  EXPECT_FALSE(sound.Pause());
  // A 3D play needs its placement: without one it is refused, not played in 2D.
  EXPECT_FALSE(sound.Play3D(nullptr, 1, false));
  EXPECT_FALSE(sound.IsPlaying());
}

// For all three formats Stream() is set only on a streamed play and is released by Stop; a pan of
// 101 is refused and leaves -40 in place.
TEST_F(SoundTest, EveryFormatLoadsWholeOrStreams) {
  WriteTone("wav\\w.wav", 30000);
  ApcFile apc;
  WriteData("apc\\v.apc", EncodeApc(apc, ToneSamples(30000, 1, 22050, 500, 0.4)).file);
  WriteData("ogg\\m.ogg", EncodeOgg(ToneSamples(30000, 2, 22050, 300, 0.4), 2, 22050));
  for (const char* name : {"wav\\w.wav", "apc\\v.apc", "ogg\\m.ogg"}) {
    for (bool streamed : {false, true}) {
      SCOPED_TRACE(std::string(name) + (streamed ? " streamed" : " whole"));
      CSound sound;
      ASSERT_TRUE(streamed ? sound.CreateStream(name, kSoundAmbient, true, &m_Device)
                           : sound.Create(name, kSoundAmbient, true, true, &m_Device));
      ASSERT_TRUE(sound.Play(1, false));
      EXPECT_EQ(streamed, sound.Stream() != nullptr);
      EXPECT_TRUE(sound.SetPan(-40));
      EXPECT_FALSE(sound.SetPan(101));
      EXPECT_EQ(sound.GetPan(), -40);
      EXPECT_TRUE(sound.Stop());
      EXPECT_EQ(sound.Stream(), nullptr);
    }
  }
}

}  // namespace
}  // namespace soundtest
