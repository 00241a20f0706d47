/*
 * Tests CSoundManager against an offline audio system that SetUp installs through
 * platform::SetAudioSystem and that TearDown removes after Uninitialize. The areas covered are
 * device enumeration, the version check, Open and Close, argument refusal, the volume and pan
 * conversions, coordinate systems and the error pair. Each test calls Initialize before Open,
 * because Open takes a device record from the enumerated list. A second fixture runs the same
 * manager on SDL's own audio driver, which it picks through the SDL_AUDIODRIVER environment
 * variable.
 */
#include "media/sound/sound_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform/system/sync.h"
#include "support/trace_capture.h"

namespace {

// Any nonzero handle is enough here; the "no window" case passes 0 and is refused with detail 1.
constexpr platform::WindowHandle kWindow = 7;
// The first field says whether a guid is present: the default device has none, so its trace shows
// "lpguid 0" and GetDevice(0)->hasGuid is false.
const platform::AudioDeviceDesc kDefault{false, {}, "Primary Sound Driver", "offline"};
const platform::AudioDeviceDesc kSpeakers{true, {0x51, 2, 3, {4}}, "Speakers", "offline"};

class SoundManagerTest : public testing::Test {
 protected:
  void SetUp() override { platform::SetAudioSystem(&m_System); }
  // Uninitialize runs while the offline system is still installed, so the manager tears down
  // against the same system it enumerated.
  void TearDown() override {
    m_Manager.Uninitialize();
    platform::SetAudioSystem(nullptr);
  }
  void Initialize() {
    m_System.AddDevice(kDefault);
    m_System.AddDevice(kSpeakers);
    ASSERT_EQ(m_Manager.Initialize(kSoundLibraryVersion, 0), 1);
  }
  std::string Error() { return m_Manager.GetErrorString(); }

  platform::OfflineAudioSystem m_System;
  CSoundManager m_Manager;
};

// Enumeration appends "No sound output" after the real devices. Indices outside 0..count-1,
// including -1, give nullptr.
TEST_F(SoundManagerTest, InitializeListsTheDevicesWithTheNullOutputLast) {
  testsupport::TraceCapture capture;
  Initialize();
  EXPECT_EQ(capture.text(), "");  // no trace unless switched on
  EXPECT_STREQ(m_Manager.Banner(), "Zelk Sound Library Version 1.10.0 (DX8 SDK compiled)");
  const char* names[] = {"Primary Sound Driver", "Speakers", "No sound output"};
  for (int i = 0; i < 3; ++i) {
    const CSMDevice* device = m_Manager.GetDevice(i);
    ASSERT_NE(device, nullptr) << i;
    EXPECT_EQ(device->size, kSizeCSMDevice);
    EXPECT_EQ(device->description, names[i]);
    ASSERT_NE(device->caps, nullptr);
    EXPECT_EQ(device->caps->size, kSizeSoundCaps);
    EXPECT_EQ(device->caps->maxHwMixingAllBuffers, 0u);
  }
  EXPECT_FALSE(m_Manager.GetDevice(0)->hasGuid);
  EXPECT_EQ(m_Manager.GetDevice(3), nullptr);
  EXPECT_EQ(m_Manager.GetDevice(-1), nullptr);
  // Enumeration opens each device to test it and closes it again, so no output is left open
  // afterwards.
  EXPECT_FALSE(m_System.HasOpenOutput());                       // each was opened and closed again
  // A second Initialize rebuilds the list instead of appending to it, so index 3 is still past the
  // end.
  ASSERT_EQ(m_Manager.Initialize(kSoundLibraryVersion, 0), 1);  // listed anew, not twice
  EXPECT_NE(m_Manager.GetDevice(2), nullptr);
  EXPECT_EQ(m_Manager.GetDevice(3), nullptr);
}

// The second AddDevice argument makes that device fail to open. It is dropped, and every later
// entry moves up one index.
TEST_F(SoundManagerTest, ADeviceThatCannotBeOpenedLeavesTheList) {
  m_System.AddDevice(kDefault, true);
  m_System.AddDevice(kSpeakers);
  testsupport::TraceCapture capture;
  m_Manager.SetTrace(true);
  ASSERT_EQ(m_Manager.Initialize(kSoundLibraryVersion, 0), 1);
  EXPECT_EQ(m_Manager.GetDevice(0)->description, "Speakers");
  EXPECT_EQ(m_Manager.GetDevice(1)->description, "No sound output");
  EXPECT_EQ(m_Manager.GetDevice(2), nullptr);
  EXPECT_NE(capture.text().find("Found device Primary Sound Driver, driver offline, lpguid 0\n"),
            std::string::npos);
  EXPECT_NE(capture.text().find("Found device Speakers, driver offline, lpguid 51\n"),
            std::string::npos);
  EXPECT_NE(
      capture.text().find("Skipping device 0 : Primary Sound Driver. Can't initializing it...\n"),
      std::string::npos);
}

TEST_F(SoundManagerTest, TheVersionCheckRefusesOlderThan405) {
  // check 0 skips the version test, so "4.03" is accepted. An empty text and a non-numeric text
  // fail with their own codes, both with detail 0.
  const struct {
    const char* version;
    int check;
    int answer;
    std::int32_t code;
    std::uint32_t detail;
  } cases[] = {
      {"4.03", 1, 0, kSmUnsupportedVersion, 3},  {"4.03", 0, 1, kSmOk, 0},
      {"3.9.1", 1, 0, kSmUnsupportedVersion, 3}, {"4.05", 1, 1, kSmOk, 0},
      {"4.08.00.0400", 1, 1, kSmOk, 0},          {"5", 1, 1, kSmOk, 0},
      {"", 1, 0, kSmNoDirectSound, 0},           {"DirectX", 1, 0, kSmBadVersionDetail, 0},
  };
  // The same manager is initialized again for each case, and a success resets the pair to kSmOk
  // and 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << " " << c.check);
    m_System.SetVersionText(c.version);
    EXPECT_EQ(m_Manager.Initialize(kSoundLibraryVersion, c.check), c.answer);
    EXPECT_EQ(m_Manager.LastErrorCode(), c.code);
    EXPECT_EQ(m_Manager.LastErrorDetail(), c.detail);
  }
  // The dotted text is split into four numbers with leading zeros dropped: "4.08.00.0400" gives 4,
  // 8, 0, 400.
  m_System.SetVersionText("4.08.00.0400");
  ASSERT_EQ(m_Manager.Initialize(kSoundLibraryVersion, 1), 1);
  EXPECT_EQ(m_Manager.DirectSoundVersionText(), "4.08.00.0400");
  const std::uint32_t* version = m_Manager.DirectSoundVersion();
  EXPECT_EQ(version[0], 4u);
  EXPECT_EQ(version[1], 8u);
  EXPECT_EQ(version[2], 0u);
  EXPECT_EQ(version[3], 400u);
}

// A caller version that differs from the header's only prints the warning on stderr; Initialize
// still returns 1 and lists the devices.
TEST_F(SoundManagerTest, AnotherHeaderVersionOnlyWarns) {
  m_System.AddDevice(kDefault);
  testing::internal::CaptureStderr();
  EXPECT_EQ(m_Manager.Initialize(110007, 0), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "WARNING...\nZELKSND.H reports to be at version 110008\nand LIBRARY indicates "
            "version 110007.\nCheck out for updated library\nat technical direction offices.\n");
  EXPECT_NE(m_Manager.GetDevice(0), nullptr);
}

// A refused second Open leaves the first one running. Close clears the error pair, and a second
// Close fails with kSmNotOpened's text.
TEST_F(SoundManagerTest, OpenTwiceFailsWithItsText) {
  Initialize();
  testsupport::TraceCapture capture;
  m_Manager.SetTrace(true);
  ASSERT_EQ(m_Manager.Open(kWindow, m_Manager.GetDevice(0), 0x2), 1);
  EXPECT_EQ(capture.text(), "Selected device = Primary Sound Driver\n");
  EXPECT_TRUE(m_Manager.IsOpen());
  EXPECT_EQ(m_Manager.Open(kWindow, m_Manager.GetDevice(0), 0x2), 0);
  EXPECT_EQ(m_Manager.LastErrorCode(), kSmAlreadyOpened);
  EXPECT_EQ(Error(), "SoundManager Error -1010\tSound Manager already Opened. Can't open twice.");
  EXPECT_EQ(m_Manager.Close(), 1);
  EXPECT_EQ(m_Manager.LastErrorCode(), kSmOk);
  EXPECT_EQ(m_Manager.Close(), 0);
  EXPECT_EQ(Error(), "SoundManager Error -1020\tSound Manager is not Opened. Can't close.");
  EXPECT_EQ(m_Manager.Open(kWindow, m_Manager.GetDevice(1), 0x2), 1);  // open again after a close
}

// The detail names the refused argument: 1 for the window, 2 for the device, 3 for the flags.
// Going by the accepted 0x4000C1 and 0x6000C2, the low two bits must be 1 or 2, so 0 and 3 are
// refused.
TEST_F(SoundManagerTest, InvalidArgumentsAreRefusedWithTheirNumber) {
  Initialize();
  CSMDevice forged;
  forged.size = sizeof(CSMDevice);  // a size word is a tag, not the record's size
  const struct {
    const char* what;
    platform::WindowHandle window;
    CSMDevice* device;
    std::uint32_t flags;
    std::uint32_t detail;
  } cases[] = {
      {"flags 3", kWindow, m_Manager.GetDevice(0), 0x3, 3},
      {"flags 0", kWindow, m_Manager.GetDevice(0), 0x0, 3},
      {"flags without a mode", kWindow, m_Manager.GetDevice(0), 0x4000C0, 3},
      {"no device", kWindow, nullptr, 0x2, 2},
      {"a wrong size word", kWindow, &forged, 0x2, 2},
      {"no window", 0, m_Manager.GetDevice(0), 0x2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(m_Manager.Open(c.window, c.device, c.flags), 0);
    EXPECT_EQ(m_Manager.LastErrorCode(), kSmInvalidArgument);
    EXPECT_EQ(m_Manager.LastErrorDetail(), c.detail);
    EXPECT_EQ(Error(), "SoundManager Error -1360\tUndefined error.");
    EXPECT_FALSE(m_Manager.IsOpen());
    // A refused Open must not leave an output open in the offline system.
    EXPECT_FALSE(m_System.HasOpenOutput());
  }
}

// The held output keeps the offline system busy, so Open fails while creating the output; the
// system's code is printed in hex in the text.
TEST_F(SoundManagerTest, AnOutputThatCannotBeOpenedIsACreationFailure) {
  Initialize();
  auto busy = m_System.OpenOutput(nullptr, [](std::int16_t*, std::uint32_t) {});
  EXPECT_EQ(m_Manager.Open(kWindow, m_Manager.GetDevice(0), 0x2), 0);
  EXPECT_EQ(Error(), "SoundManager Error -1030\tcannot create direct sound object (88780078).");
  EXPECT_FALSE(m_Manager.IsOpen());
}

// Judging by the two opens below, 0x4000C1 gives hardware buffers with a listener block, and
// 0x6000C2 gives software buffers with no listener.
TEST_F(SoundManagerTest, OpenStartsThePrimaryBufferAndSetsTheModes) {
  Initialize();
  ASSERT_EQ(m_Manager.Open(kWindow, m_Manager.GetDevice(0), 0x4000C1), 1);
  EXPECT_FALSE(m_Manager.SoftwareMode());
  EXPECT_TRUE(m_Manager.ListenerBlock().present);
  EXPECT_EQ(m_Manager.ListenerBlock().size, kSizeListenerBlock);
  // Four stereo frames come back as 8 samples.
  EXPECT_EQ(m_System.Render(4).size(), 8u);  // the output runs
  ASSERT_NE(m_Manager.Mixer(), nullptr);

  // ResetListener fills the block with defaults; CommitListener then pushes them to the mixer,
  // whose listener front then has z equal to 1.
  m_Manager.ResetListener();
  EXPECT_FLOAT_EQ(m_Manager.ListenerBlock().reverb.volume, 0.417f);
  EXPECT_EQ(m_Manager.CommitListener(), 1);
  EXPECT_FLOAT_EQ(m_Manager.Mixer()->Listener().front.z, 1);
  // After Close the mixer is gone, so committing the listener fails with kSmNotOpened.
  m_Manager.Close();
  EXPECT_EQ(m_Manager.Mixer(), nullptr);
  EXPECT_EQ(m_Manager.CommitListener(), 0);
  EXPECT_EQ(m_Manager.LastErrorCode(), kSmNotOpened);

  ASSERT_EQ(m_Manager.Open(kWindow, m_Manager.GetDevice(0), 0x6000C2), 1);
  EXPECT_TRUE(m_Manager.SoftwareMode());
  EXPECT_FALSE(m_Manager.ListenerBlock().present);
  EXPECT_EQ(m_Manager.CommitListener(), 0);
  EXPECT_EQ(Error(), "SoundManager Error -1320\tSound manager was not opened in 3D mode");
}

// The attenuation is 2000·log10(value/100) hundredths of a decibel, with the value clamped between
// 1 and 100 and 0 or below taken as silence: 50 gives -602, 1 gives -4000, 150 gives 0. A pan
// attenuates the opposite side by the volume 100 - |pan|, signed by direction, so pan 75 gives the
// attenuation of 25, sent as 1204.
TEST_F(SoundManagerTest, VolumesAndPansConvertToHundredthsOfADecibel) {
  const struct {
    std::int32_t value, attenuation;
  } volumes[] = {{100, 0},   {0, -10000}, {25, -1204}, {50, -602},
                 {1, -4000}, {150, 0},    {-5, -10000}};
  for (const auto& v : volumes) {
    EXPECT_EQ(CSoundManager::VolumeToAttenuation(0, 100, v.value), v.attenuation) << v.value;
  }
  const struct {
    std::int32_t pan, sent;
  } pans[] = {{-100, -10000}, {100, 10000}, {-50, -602}, {50, 602}, {0, 0}, {75, 1204}};
  for (const auto& p : pans) EXPECT_EQ(m_Manager.PanToDirectSound(p.pan), p.sent) << p.pan;
}

// An unknown type such as 3, or the function type without a function, leaves the vector unchanged,
// and SetCoordinateSystem still returns 1.
TEST_F(SoundManagerTest, CoordinateSystemsConvertVectors) {
  const struct {
    std::int32_t type;
    SmCoordinateFunction function;
    SmVector expected;
  } cases[] = {
      {kSmCoordinatesNone, nullptr, {1, 2, 3}},
      {kSmCoordinatesNegateY, nullptr, {1, -2, 3}},
      {kSmCoordinatesFunction, [](SmVector* v) { v->z *= 10; }, {1, 2, 30}},
      {kSmCoordinatesFunction, nullptr, {1, 2, 3}},
      {3, nullptr, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(m_Manager.SetCoordinateSystem(c.type, c.function), 1);
    SmVector v{1, 2, 3};
    m_Manager.ConvertVector(&v);
    EXPECT_FLOAT_EQ(v.x, c.expected.x) << c.type;
    EXPECT_FLOAT_EQ(v.y, c.expected.y) << c.type;
    EXPECT_FLOAT_EQ(v.z, c.expected.z) << c.type;
  }
}

// The writer alternates two matching code and detail pairs while the reader formats the error
// text. Each text must pair a code with its own detail, or show the initial zero pair.
TEST_F(SoundManagerTest, TheErrorPairIsWrittenWholeFromAnyThread) {
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (std::uint32_t i = 0; !stop; ++i) {
      if (i % 2) {
        m_Manager.SetLastError(kSmPlayFailed, 0x1190);
      } else {
        m_Manager.SetLastError(kSmStopFailed, 0x1210);
      }
    }
  });
  for (int i = 0; i < 2000; ++i) {
    const std::string text = Error();
    ASSERT_TRUE(text == "SoundManager Error -1190\tcan't play sound (1190)." ||
                text == "SoundManager Error -1210\tstop sound failed (1210)." ||
                text == "SoundManager Error    0\tUndefined error.")
        << text;
  }
  stop = true;
  writer.join();
}

// SDL's own audio, through its device-less driver or without any.
class SoundManagerOnSdl : public testing::Test {
 protected:
  // The variable's earlier value is saved so TearDown can restore it, or unset it if it was unset.
  void SetUp() override {
    const char* chosen = std::getenv("SDL_AUDIODRIVER");
    m_Previous = chosen ? chosen : "";
  }
  void TearDown() override {
    m_Manager.Uninitialize();
    if (m_Previous.empty()) {
      unsetenv("SDL_AUDIODRIVER");
    } else {
      setenv("SDL_AUDIODRIVER", m_Previous.c_str(), 1);
    }
  }
  std::string m_Previous;
  CSoundManager m_Manager;
};

// With a driver name SDL does not know, only the null output is listed, and opening and closing it
// still succeed.
TEST_F(SoundManagerOnSdl, WithoutAudioOnlyTheNullOutputRemains) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  ASSERT_EQ(m_Manager.Initialize(kSoundLibraryVersion, 1), 1);
  const CSMDevice* device = m_Manager.GetDevice(0);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->module, "null");
  EXPECT_EQ(m_Manager.GetDevice(1), nullptr);
  ASSERT_EQ(m_Manager.Open(kWindow, m_Manager.GetDevice(0), 0x4000C1), 1);
  EXPECT_EQ(m_Manager.Close(), 1);
}

// The dummy driver consumes audio with no device. The buffer holds 2205 frames of 16-bit stereo at
// 22050 Hz, 0.1 s. The loop polls every 5 ms, for at most 5 s, until the status falls to 0 at the
// end of the one-shot play.
TEST_F(SoundManagerOnSdl, PlaysABufferToItsEndOnTheDummyDriver) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_EQ(m_Manager.Initialize(kSoundLibraryVersion, 1), 1);
  ASSERT_NE(m_Manager.GetDevice(0), nullptr);
  EXPECT_FALSE(m_Manager.GetDevice(0)->hasGuid);
  ASSERT_EQ(m_Manager.Open(kWindow, m_Manager.GetDevice(0), 0x4000C1), 1);
  auto buffer = m_Manager.Mixer()->CreateBuffer({2, 16, 22050}, 2205 * 4);
  ASSERT_TRUE(buffer);
  buffer->Play(false);
  for (int waited = 0; buffer->Status() != 0 && waited < 5000; waited += 5) {
    platform::SleepMilliseconds(5);
  }
  EXPECT_EQ(buffer->Status(), 0u);
  // The buffer is released before Close, while the mixer that created it still exists.
  buffer.reset();
  EXPECT_EQ(m_Manager.Close(), 1);
}

}  // namespace
