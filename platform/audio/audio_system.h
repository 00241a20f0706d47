#pragma once
// The audio output service the sound library is written against, in place of DirectSound's
// device list and primary buffer. An output is a render pull: the output's own thread asks for
// interleaved 16-bit stereo frames at the output's rate, and the software mixer (sound_mixer.h)
// answers it. Three systems stand behind the interface: SDL audio (the default output, then every
// named output), a null output listed last that consumes silence in real time so that everything
// runs the same without a sound card, and an offline system for tests that renders on demand.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/directx_types.h"

namespace platform {

// One output device. The default output has no identifier.
struct AudioDeviceDesc {
  bool hasGuid = false;
  Guid guid;
  std::string description;
  std::string module;  // the driver that serves it
};

// The identifier of the null output, which ends every device list.
inline constexpr Guid kNullAudioOutput = {
    0x3f0a6d51, 0x92c4, 0x4e7b, {0x8d, 0x15, 0x60, 0xb2, 0x4c, 0x9e, 0x07, 0xa3}};

// The rate every output is asked for; an output may answer another.
inline constexpr std::uint32_t kAudioOutputRate = 22050;
// The frames an output asks for in one pull (SDL may ask for more).
inline constexpr std::uint32_t kAudioMaxRenderFrames = 512;

// Fills frames x 2 samples (left, right): one pull of the output, asked for once the output has
// played the pulls before it. Runs on the output's thread; must not block long.
using AudioRender = std::function<void(std::int16_t* samples, std::uint32_t frames)>;

// An opened output: silent until started; closing (destruction) waits for a render in progress.
class IAudioOutput {
 public:
  virtual ~IAudioOutput() = default;
  virtual std::uint32_t Rate() const = 0;
  virtual void Start() = 0;
};

class IAudioSystem {
 public:
  virtual ~IAudioSystem() = default;
  // The outputs in order: the default first, the null output last.
  virtual std::vector<AudioDeviceDesc> Devices() = 0;
  // Opens the output of the device (null: the default output); null when it cannot be opened.
  virtual std::unique_ptr<IAudioOutput> OpenOutput(const Guid* device, AudioRender render) = 0;
  // The version text of the sound service ("major.minor.build.revision").
  virtual std::string VersionText() = 0;
};

// The system in use: SDL audio unless one was installed.
IAudioSystem& AudioSystem();
// Installs a system (tests); null restores SDL audio. The caller keeps it alive while in use.
void SetAudioSystem(IAudioSystem* system);

// The null output's device record, and an output of it at the given rate.
AudioDeviceDesc NullAudioDevice();
std::unique_ptr<IAudioOutput> OpenNullOutput(std::uint32_t rate, AudioRender render);

// The tests' system: the devices it is given (the null output is appended), outputs that render
// only when the test asks, and the version text it is told.
class OfflineAudioSystem final : public IAudioSystem {
 public:
  OfflineAudioSystem();
  ~OfflineAudioSystem() override;

  std::vector<AudioDeviceDesc> Devices() override;
  std::unique_ptr<IAudioOutput> OpenOutput(const Guid* device, AudioRender render) override;
  std::string VersionText() override { return m_Version; }

  // Devices before the null output; an entry with refuse set cannot be opened.
  void AddDevice(const AudioDeviceDesc& device, bool refuse = false);
  void SetVersionText(std::string version) { m_Version = std::move(version); }
  void SetRate(std::uint32_t rate) { m_Rate = rate; }
  // How many outputs were opened, and whether one is open now.
  int OpenCount() const { return m_OpenCount; }
  bool HasOpenOutput() const { return m_Render != nullptr; }

  // Pulls frames from the open, started output in calls of at most kAudioMaxRenderFrames, as a
  // device would; empty when no output is open or started.
  std::vector<std::int16_t> Render(std::uint32_t frames);

 private:
  class Output;
  struct Entry {
    AudioDeviceDesc device;
    bool refuse = false;
  };
  std::vector<Entry> m_Devices;
  std::string m_Version = "4.08.00.0400";
  std::uint32_t m_Rate = kAudioOutputRate;
  int m_OpenCount = 0;
  Output* m_Render = nullptr;
};

}  // namespace platform
