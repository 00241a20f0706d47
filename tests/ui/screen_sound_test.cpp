// The menu screen's own sound manager on the offline audio device: the looping "Music" faded in,
// pausing and resuming it, and the manager leaving the core with the menu.
#include <gtest/gtest.h>

#include <memory>

#include "engine/engine_core_services.h"
#include "support/core_test_peer.h"
#include "tests/media/named_sound_fixture.h"
#include "ui/menu.h"

namespace {

// Sound managers made on the test's device.
class DeviceServices : public CEngineCoreServices {
 public:
  explicit DeviceServices(CSoundManager* device) : m_Device(device) {}
  CSoundManagerEx* NewSoundManager() override {
    auto* manager = new CSoundManagerEx();
    manager->SetDevice(m_Device);
    return manager;
  }

 private:
  CSoundManager* m_Device;
};

class ScreenSoundTest : public coretest::CoreTest, protected soundtest::OfflineSoundDevice {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    Open();
    m_Services = std::make_unique<DeviceServices>(&m_Device);
    SetEngineCoreServices(m_Services.get());
    WriteData("wav\\music.wav",
              WriteWav({}, PcmBytes(ToneSamples(22050, 1, 22050,
                                                                                  440, 0.5))));
  }
  void TearDown() override {
    m_Menu.Destroy();
    SetEngineCoreServices(nullptr);
    Close();
    CoreTest::TearDown();
  }
  CMenu m_Menu;
  std::unique_ptr<DeviceServices> m_Services;
};

TEST_F(ScreenSoundTest, TheMusicFadesInAndPausesAndResumesAtFullVolume) {
  ASSERT_TRUE(m_Menu.Create("Menu", "", "wav\\music.wav", 100.0f));
  CSoundManagerEx* sounds = m_Menu.GetSoundManager();
  ASSERT_NE(sounds, nullptr);
  EXPECT_TRUE(CCoreTestPeer::SoundManagers(*m_Core).contains(sounds));
  EXPECT_TRUE(sounds->HasSound("Music"));
  EXPECT_TRUE(sounds->IsSndPlaying("Music"));
  EXPECT_LT(sounds->GetSoundVolume("Music"), 100);  // fading in from 0
  m_Menu.PauseSound("Music");
  EXPECT_FALSE(sounds->IsSndPlaying("Music"));
  m_Menu.ResumeSound("Music");
  EXPECT_TRUE(sounds->IsSndPlaying("Music"));
  EXPECT_EQ(sounds->GetSoundVolume("Music"), 100);
  m_Menu.PauseSound("Other");  // not the screen's: nothing happens
  m_Menu.Destroy();
  EXPECT_EQ(m_Menu.GetSoundManager(), nullptr);
  EXPECT_FALSE(CCoreTestPeer::SoundManagers(*m_Core).contains(sounds));
}

TEST_F(ScreenSoundTest, WithoutMusicTheScreenHasNoSound) {
  ASSERT_TRUE(m_Menu.Create("Menu", "", "", 100.0f));
  EXPECT_FALSE(m_Menu.GetSoundManager()->HasSound("Music"));
}

}  // namespace
