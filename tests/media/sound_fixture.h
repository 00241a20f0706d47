#pragma once
// What the sound library's tests share: a PCM source in memory behind the library's callbacks,
// and a device opened on the offline audio system with a manual clock, so that rendering a
// number of frames and stepping the 5 ms timers move cursors, cues and laps exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "media/sound/sound_manager.h"
#include "platform/system/timer.h"

namespace soundtest {

constexpr platform::WindowHandle kWindow = 7;
constexpr std::uint32_t kTimerMode = kSmNoPollingThread | kSmTimerNotifications;

// 16-bit frames whose left sample counts up from 1 and whose right is its negative, so any
// rendered frame tells where in the data it came from.
inline std::int16_t LeftOf(std::uint32_t frame) {
  return static_cast<std::int16_t>(frame % 30000 + 1);
}

// A file of `header` bytes then PCM; seeks by the contract's origins; reads can be made to fail.
struct MemorySource {
  std::vector<std::uint8_t> file;
  std::uint32_t header = 44;
  std::uint32_t rate = 22050;
  std::uint32_t bits = 16;
  std::uint32_t channels = 2;
  std::int64_t position = 0;
  bool failOpen = false;
  int failReadsAfter = -1;  // reads that succeed before every read fails
  int opens = 0, closes = 0;
  std::atomic<int> reads{0};  // also watched while a polling thread refills
  std::vector<std::pair<std::int32_t, std::int32_t>> seeks;

  MemorySource(std::uint32_t dataBytes, std::uint32_t rateHz = 22050,
               std::uint32_t channelCount = 2)
      : rate(rateHz), channels(channelCount) {
    file.assign(header, 0xEE);
    const std::uint32_t frames = dataBytes / (2 * channels);
    for (std::uint32_t f = 0; f < frames; ++f) {
      for (std::uint32_t c = 0; c < channels; ++c) {
        const std::int16_t sample = c == 0 ? LeftOf(f) : static_cast<std::int16_t>(-LeftOf(f));
        file.push_back(static_cast<std::uint8_t>(sample & 0xFF));
        file.push_back(static_cast<std::uint8_t>((sample >> 8) & 0xFF));
      }
    }
    file.resize(header + dataBytes, 0);
  }
  std::uint32_t DataBytes() const { return static_cast<std::uint32_t>(file.size()) - header; }

  static int Open(const char*, std::uint32_t* bytes, std::uint32_t* rate, std::uint32_t* bits,
                  std::uint32_t* channels, void* user) {
    auto* source = static_cast<MemorySource*>(user);
    ++source->opens;
    if (source->failOpen) return 0;
    *bytes = source->DataBytes();
    *rate = source->rate;
    *bits = source->bits;
    *channels = source->channels;
    source->position = source->header;
    return 1;
  }
  static int Read(void* buffer, std::uint32_t bytes, void* user) {
    auto* source = static_cast<MemorySource*>(user);
    if (source->failReadsAfter >= 0 && source->reads >= source->failReadsAfter) return 0;
    ++source->reads;
    if (source->position + bytes > static_cast<std::int64_t>(source->file.size())) return 0;
    std::memcpy(buffer, source->file.data() + source->position, bytes);
    source->position += bytes;
    return 1;
  }
  static std::int32_t Seek(std::int32_t offset, std::int32_t origin, void* user) {
    auto* source = static_cast<MemorySource*>(user);
    source->seeks.emplace_back(offset, origin);
    std::int64_t base;
    switch (origin) {
      case kSmSeekStart:
        base = 0;
        break;
      case kSmSeekCurrent:
        base = source->position;
        break;
      case kSmSeekEnd:
        base = static_cast<std::int64_t>(source->file.size());
        break;
      default:
        return -1;
    }
    source->position = base + offset;
    return static_cast<std::int32_t>(source->position);
  }
  static int Close(void* user) {
    ++static_cast<MemorySource*>(user)->closes;
    return 1;
  }
};

class SoundFixture : public testing::Test {
 protected:
  void SetUp() override {
    platform::SetAudioSystem(&m_System);
    m_Clock = std::make_unique<platform::ManualClock>(1000);
    ASSERT_EQ(m_Manager.Initialize(kSoundLibraryVersion, 0), 1);
  }
  void TearDown() override {
    if (m_Manager.IsOpen()) m_Manager.Close();
    m_Manager.Uninitialize();
    m_Clock.reset();
    platform::SetAudioSystem(nullptr);
  }
  void Open(std::uint32_t flags) {
    ASSERT_EQ(m_Manager.Open(kWindow, m_Manager.GetDevice(0), flags), 1)
        << m_Manager.GetErrorString();
    if (flags & kSmOpen3D) m_Manager.ResetListener();
  }
  void Load(CSMSound* sound, MemorySource* source, const char* name = "sound.wav") {
    ASSERT_EQ(m_Manager.LoadSoundUser(name, sound, &MemorySource::Open, &MemorySource::Read,
                                      &MemorySource::Close, source, 0),
              1)
        << m_Manager.GetErrorString();
  }
  // Renders frames in slices of about 5 ms, each followed by one timer step; answers the
  // left samples heard.
  std::vector<std::int16_t> Play(std::uint32_t frames, std::uint32_t slice = 110) {
    std::vector<std::int16_t> left;
    while (frames > 0) {
      const std::uint32_t n = std::min(frames, slice);
      const std::vector<std::int16_t> out = m_System.Render(n);
      for (std::size_t i = 0; i < out.size(); i += 2) left.push_back(out[i]);
      frames -= n;
      m_Clock->Advance(5);
    }
    return left;
  }
  CSMBuffer* LastBuffer() {
    return m_Manager.PoolBuffer(static_cast<std::size_t>(m_Manager.LastInstance()));
  }
  std::int32_t Code() const { return m_Manager.LastErrorCode(); }
  std::uint32_t Detail() const { return m_Manager.LastErrorDetail(); }

  platform::OfflineAudioSystem m_System;
  std::unique_ptr<platform::ManualClock> m_Clock;
  CSoundManager m_Manager;
};

}  // namespace soundtest
