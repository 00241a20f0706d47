#include "platform/audio/audio_system.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>


namespace platform {

namespace {

// The sound service's version the library reports: that of the DirectX 8 interface it stands for.
constexpr const char* kStandInVersion = "4.08.00.0400";

// ALSA writes every step of a failed open to the standard error (ten lines on a machine
// without a sound card). Its messages go nowhere instead: the sound layer logs one line when
// no output opens. The library stays loaded, so the one SDL opens later is this one.
void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
  static const bool quieted = [] {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr) return false;
    using SetHandler = int (*)(decltype(&IgnoreAlsaMessage));
    const auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    return set != nullptr && set(&IgnoreAlsaMessage) == 0;
  }();
  (void)quieted;
}

// Keeps SDL's audio subsystem running while it lives (SDL counts the users). Failures are not
// printed: the sound layer falls back to its silent output and says so once.
class SdlAudio {
 public:
  SdlAudio() : m_Running((QuietAlsa(), SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)) {}
  ~SdlAudio() {
    if (m_Running) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  bool Running() const { return m_Running; }

 private:
  bool m_Running;
};

// A stable identifier for a named output: the same name gives the same identifier every run.
Guid GuidOfName(const std::string& name) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  Guid guid;
  for (int round = 0; round < 2; ++round) {
    for (unsigned char c : name) hash = (hash ^ c) * 0x100000001b3ull;
    hash = (hash ^ static_cast<std::uint64_t>(round)) * 0x100000001b3ull;
    if (round == 0) {
      guid.data1 = static_cast<std::uint32_t>(hash);
      guid.data2 = static_cast<std::uint16_t>(hash >> 32);
      guid.data3 = static_cast<std::uint16_t>(hash >> 48);
    } else {
      for (int i = 0; i < 8; ++i) guid.data4[i] = static_cast<std::uint8_t>(hash >> (8 * i));
    }
  }
  return guid;
}

class SdlOutput final : public IAudioOutput {
 public:
  explicit SdlOutput(AudioRender render) : m_Render(std::move(render)) {}
  ~SdlOutput() override {
    if (m_Device != 0) SDL_CloseAudioDevice(m_Device);  // returns once no callback runs
  }

  bool Open(const char* name) {
    if (!m_Audio.Running()) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(kAudioOutputRate);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = static_cast<Uint16>(kAudioMaxRenderFrames);
    wanted.callback = &SdlOutput::Callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    m_Device = SDL_OpenAudioDevice(name, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (m_Device == 0) return false;
    m_Rate = static_cast<std::uint32_t>(obtained.freq);
    return true;
  }

  std::uint32_t Rate() const override { return m_Rate; }
  void Start() override { SDL_PauseAudioDevice(m_Device, 0); }

 private:
  static void Callback(void* user, Uint8* stream, int length) {
    auto* self = static_cast<SdlOutput*>(user);
    // One pull, however long: SDL asks for the next only once this one is played, and the
    // mixer steps through it.
    self->m_Render(reinterpret_cast<std::int16_t*>(stream), static_cast<std::uint32_t>(length) / 4);
  }

  SdlAudio m_Audio;
  AudioRender m_Render;
  SDL_AudioDeviceID m_Device = 0;
  std::uint32_t m_Rate = kAudioOutputRate;
};

class SdlAudioSystem final : public IAudioSystem {
 public:
  std::vector<AudioDeviceDesc> Devices() override {
    std::vector<AudioDeviceDesc> devices;
    SdlAudio audio;
    if (audio.Running()) {
      const char* driver = SDL_GetCurrentAudioDriver();
      const std::string module = driver ? driver : "";
      devices.push_back({false, Guid{}, "Primary Sound Driver", module});
      const int count = SDL_GetNumAudioDevices(0);
      for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        if (name == nullptr) continue;
        devices.push_back({true, GuidOfName(name), name, module});
      }
    }
    devices.push_back(NullAudioDevice());
    return devices;
  }

  std::unique_ptr<IAudioOutput> OpenOutput(const Guid* device, AudioRender render) override {
    if (device && *device == kNullAudioOutput) {
      return OpenNullOutput(kAudioOutputRate, std::move(render));
    }
    std::string name;
    if (device) {
      const auto devices = Devices();
      const auto found = std::find_if(devices.begin(), devices.end(), [&](const auto& d) {
        return d.hasGuid && d.guid == *device;
      });
      if (found == devices.end()) return nullptr;
      name = found->description;
    }
    auto output = std::make_unique<SdlOutput>(std::move(render));
    if (!output->Open(device ? name.c_str() : nullptr)) return nullptr;
    return output;
  }

  std::string VersionText() override { return kStandInVersion; }
};

// Consumes blocks of the render at the pace a device would, on a thread of its own.
class NullOutput final : public IAudioOutput {
 public:
  NullOutput(std::uint32_t rate, AudioRender render)
      : m_Rate(rate == 0 ? kAudioOutputRate : rate), m_Render(std::move(render)) {
    m_Thread = std::thread([this] { Run(); });
  }
  ~NullOutput() override {
    {
      std::lock_guard lock(m_Mutex);
      m_Stop = true;
    }
    m_Wake.notify_all();
    m_Thread.join();
  }

  std::uint32_t Rate() const override { return m_Rate; }
  void Start() override {
    {
      std::lock_guard lock(m_Mutex);
      m_Started = true;
    }
    m_Wake.notify_all();
  }

 private:
  void Run() {
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::microseconds(static_cast<std::int64_t>(kAudioMaxRenderFrames) *
                                                  1'000'000 / m_Rate);
    std::int16_t samples[kAudioMaxRenderFrames * 2];
    std::unique_lock lock(m_Mutex);
    m_Wake.wait(lock, [this] { return m_Started || m_Stop; });
    auto deadline = Clock::now();
    while (!m_Stop) {
      lock.unlock();
      m_Render(samples, kAudioMaxRenderFrames);
      lock.lock();
      deadline += period;
      // After a stall the device would have skipped ahead, not played everything late.
      if (deadline < Clock::now()) deadline = Clock::now();
      m_Wake.wait_until(lock, deadline, [this] { return m_Stop; });
    }
  }

  const std::uint32_t m_Rate;
  AudioRender m_Render;
  std::mutex m_Mutex;
  std::condition_variable m_Wake;
  bool m_Started = false;
  bool m_Stop = false;
  std::thread m_Thread;
};

IAudioSystem* g_Installed = nullptr;

}  // namespace

IAudioSystem& AudioSystem() {
  static SdlAudioSystem standIn;
  return g_Installed ? *g_Installed : standIn;
}

void SetAudioSystem(IAudioSystem* system) { g_Installed = system; }

AudioDeviceDesc NullAudioDevice() { return {true, kNullAudioOutput, "No sound output", "null"}; }

std::unique_ptr<IAudioOutput> OpenNullOutput(std::uint32_t rate, AudioRender render) {
  return std::make_unique<NullOutput>(rate, std::move(render));
}

class OfflineAudioSystem::Output final : public IAudioOutput {
 public:
  Output(OfflineAudioSystem& system, AudioRender render)
      : m_System(system), m_Render(std::move(render)) {
    m_System.m_Render = this;
  }
  ~Output() override {
    if (m_System.m_Render == this) m_System.m_Render = nullptr;
  }
  std::uint32_t Rate() const override { return m_System.m_Rate; }
  void Start() override { m_Started = true; }

  bool Started() const { return m_Started; }
  void Render(std::int16_t* samples, std::uint32_t frames) { m_Render(samples, frames); }

 private:
  OfflineAudioSystem& m_System;
  AudioRender m_Render;
  bool m_Started = false;
};

OfflineAudioSystem::OfflineAudioSystem() = default;
OfflineAudioSystem::~OfflineAudioSystem() = default;

std::vector<AudioDeviceDesc> OfflineAudioSystem::Devices() {
  std::vector<AudioDeviceDesc> devices;
  for (const Entry& entry : m_Devices) devices.push_back(entry.device);
  devices.push_back(NullAudioDevice());
  return devices;
}

std::unique_ptr<IAudioOutput> OfflineAudioSystem::OpenOutput(const Guid* device,
                                                             AudioRender render) {
  const auto found = std::find_if(m_Devices.begin(), m_Devices.end(), [&](const Entry& entry) {
    return device ? entry.device.hasGuid && entry.device.guid == *device : !entry.device.hasGuid;
  });
  const bool isNull = device && *device == kNullAudioOutput;
  if (!isNull && (found == m_Devices.end() || found->refuse)) return nullptr;
  if (m_Render != nullptr) return nullptr;  // one output at a time, like one sound card
  ++m_OpenCount;
  return std::make_unique<Output>(*this, std::move(render));
}

void OfflineAudioSystem::AddDevice(const AudioDeviceDesc& device, bool refuse) {
  m_Devices.push_back({device, refuse});
}

std::vector<std::int16_t> OfflineAudioSystem::Render(std::uint32_t frames) {
  if (m_Render == nullptr || !m_Render->Started()) return {};
  std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * 2);
  for (std::uint32_t done = 0; done < frames;) {
    const std::uint32_t step = std::min(frames - done, kAudioMaxRenderFrames);
    m_Render->Render(samples.data() + static_cast<std::size_t>(done) * 2, step);
    done += step;
  }
  return samples;
}

}  // namespace platform
