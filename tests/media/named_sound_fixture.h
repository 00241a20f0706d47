#pragma once
// Named sounds over a real device object: a core on a scratch data root, the library opened on
// the offline audio system (rendered by hand, so a sound ends when enough frames are pulled),
// and every "SoundNotify" recorded instead of reaching a script.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/core_fixture.h"
#include "media/sound.h"
#include "media/sound/adpcm.h"
#include "media/sound/sound_manager.h"
#include "media/sound_manager_ex.h"
#include "platform/audio/audio_system.h"
#include "tools/apc_writer.h"
#include "tools/ogg_writer.h"
#include "tools/wav_writer.h"

namespace soundtest {

struct Note {
  std::int32_t handle;
  std::string name;
  bool a, b;
  std::uint32_t category;
  std::string Text() const {
    return name + " " + (a ? "1" : "0") + (b ? "1" : "0") + " " + std::to_string(category) + " @" +
           std::to_string(handle);
  }
};

inline std::vector<Note> g_Notes;
// Runs inside a notification, as a script handler would.
inline std::function<void(const Note&)> g_Handler;

inline void RecordNote(std::int32_t handle, const char* name, bool a, bool b,
                       std::uint32_t category) {
  g_Notes.push_back({handle, name, a, b, category});
  if (g_Handler) g_Handler(g_Notes.back());
}

// The library opened in 3D on the offline audio system, as the start-up opens it.
struct OfflineSoundDevice {
  void Open() {
    ASSERT_EQ(Adpcm_Init(kAdpcmLibraryVersion), kAdpcmOk);
    platform::SetAudioSystem(&m_System);
    m_System.AddDevice({false, {}, "Primary Sound Driver", "offline"});
    ASSERT_EQ(m_Device.Initialize(kSoundLibraryVersion, 0), 1);
    ASSERT_EQ(m_Device.Open(7, m_Device.GetDevice(0),
                            kSmNoMute3DAtMaxDistance | kSmTimerNotifications | kSmNoPollingThread |
                                kSmOpen3D),
              1);
  }
  void Close() {
    m_Device.Close();
    m_Device.Uninitialize();
    platform::SetAudioSystem(nullptr);
    for (std::int32_t category = 0; category < kSoundCategoryCount; ++category) {
      *SoundCategoryFactor(category) = 1.0f;
    }
  }

  platform::OfflineAudioSystem m_System;
  CSoundManager m_Device;
};

class NamedSoundTest : public coretest::CoreTest, protected OfflineSoundDevice {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    Open();
    m_Manager.SetDevice(&m_Device);
    g_Notes.clear();
    g_Handler = nullptr;
    CSoundManagerEx::SetNotifyFunction(RecordNote);
  }
  void TearDown() override {
    m_Manager.DestroyAllSounds();
    Close();
    CSoundManagerEx::SetNotifyFunction(nullptr);
    g_Handler = nullptr;
    CoreTest::TearDown();
  }

  // A 16-bit mono tone of `frames` frames at 22050 Hz.
  void WriteTone(const std::string& name, std::uint32_t frames = 2205) {
    WriteData(name, WriteWav({}, PcmBytes(ToneSamples(frames, 1, 22050, 440, 0.5))));
  }
  // Pulls enough of the mix for every sound shorter than `frames` to end.
  void Play(std::uint32_t frames = 8820) { m_System.Render(frames); }

  std::vector<std::string> Notes() const {
    std::vector<std::string> out;
    for (const Note& note : g_Notes) out.push_back(note.Text());
    return out;
  }

  // The attenuation the library holds for the first buffer of a static sound.
  std::int32_t BufferVolume(CSound& sound) {
    CSMBuffer* buffer = m_Device.PoolBuffer(sound.Descriptor().indices.at(0));
    return buffer == nullptr ? 1 : buffer->volume;
  }

  CSoundManagerEx m_Manager;
};

}  // namespace soundtest
