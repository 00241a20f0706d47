// Sound start-up on the program's window, and the system mixer's three line levels.
#include <cstring>
#include <string>

#include "core/engine_interface.h"
#include "core/option_keys.h"
#include "framework/log.h"
#include "media/sound.h"
#include "media/sound/adpcm.h"
#include "media/sound/sound_manager.h"
#include "media/sound_manager_ex.h"
#include "platform/audio/audio_system.h"
#include "platform/system/sync.h"

namespace {

// The levels of the lines, as 16-bit values per channel. The process starts at full level;
// a line can be taken away to stand for a machine without it.
struct LineState {
  MixerLine line;
  std::uint32_t value = 0xFFFF;
  bool present = true;
};
LineState g_Lines[] = {{kMixerLineWaveOut}, {kMixerLineLine}, {kMixerLineCompactDisc}};

LineState* FindLine(MixerLine line) {
  for (LineState& state : g_Lines) {
    if (state.line == line) return &state;
  }
  return nullptr;
}

// The wave-out level is what the software mixer plays at.
void ApplyWaveOut(std::uint32_t value) {
  if (platform::SoundMixer* mixer = TheSoundManager().Mixer()) {
    mixer->SetMasterGain(static_cast<double>(value) / 65535.0);
  }
}

constexpr std::uint32_t kFlags3D =
    kSmNoMute3DAtMaxDistance | kSmTimerNotifications | kSmNoPollingThread | kSmOpen3D;  // 0x4000C1
constexpr std::uint32_t kFlagsSoftware = kFlags3D | kSmSoftwareBuffers;                 // 0x6000C1

// "Mixing" exactly "s" or "S" puts every buffer in software memory.
std::uint32_t OpenFlags() {
  std::string mixing;
  CEngineInterface* engine = InstalledEngine();
  if (engine != nullptr && engine->GetOption(kMixingOption, mixing) &&
      (mixing == "s" || mixing == "S")) {
    return kFlagsSoftware;
  }
  return kFlags3D;
}

}  // namespace

// --- CSystemMixer ----------------------------------------------------------------------------

CSystemMixer::CSystemMixer() { SaveLevels(); }

// Nothing to give back at exit: the levels belong to this process's own mixer and end with it,
// so no other program's levels were changed.
CSystemMixer::~CSystemMixer() = default;

bool CSystemMixer::ReadLine(MixerLine line, std::uint32_t* value) {
  const LineState* state = FindLine(line);
  if (state == nullptr || !state->present) return false;
  *value = state->value;
  return true;
}

bool CSystemMixer::WriteLine(MixerLine line, std::uint32_t value) {
  LineState* state = FindLine(line);
  if (state == nullptr || !state->present) return false;
  state->value = value & 0xFFFF;
  if (line == kMixerLineWaveOut) ApplyWaveOut(state->value);
  return true;
}

void CSystemMixer::SetLinePresent(MixerLine line, bool present) {
  if (LineState* state = FindLine(line)) state->present = present;
}

bool CSystemMixer::ReadLevel(MixerLine line, float* level) {
  std::uint32_t value = 0;
  if (!ReadLine(line, &value)) return false;
  *level = static_cast<float>(value >> 8) / 255.0f;
  return true;
}

bool CSystemMixer::WriteLevel(MixerLine line, float level) {
  // Outside 0..1 the step would be undefined (below 0) or spill into the other channel's byte.
  if (!(level >= 0.0f && level <= 1.0f)) return false;
  const auto c = static_cast<std::uint32_t>(level * 255.0f);
  return WriteLine(line, c | c << 8);
}

bool CSystemMixer::SaveLevels() {
  return ReadLevel(kMixerLineWaveOut, &m_WaveOut) && ReadLevel(kMixerLineCompactDisc, &m_CD) &&
         ReadLevel(kMixerLineLine, &m_Line);
}

bool CSystemMixer::RestoreLevels() {
  return WriteLevel(kMixerLineWaveOut, m_WaveOut) && WriteLevel(kMixerLineCompactDisc, m_CD) &&
         WriteLevel(kMixerLineLine, m_Line);
}

bool CSystemMixer::SetWaveOutVolume(float level) { return WriteLevel(kMixerLineWaveOut, level); }
bool CSystemMixer::SetCDVolume(float level) { return WriteLevel(kMixerLineCompactDisc, level); }
bool CSystemMixer::SetLineVolume(float level) { return WriteLevel(kMixerLineLine, level); }

CSystemMixer& TheSystemMixer() {
  static CSystemMixer mixer;
  return mixer;
}

// --- Start-up --------------------------------------------------------------------------------

bool InitSoundSystem(platform::WindowHandle window) {
  CSystemMixer& mixer = TheSystemMixer();
  mixer.SaveLevels();
  mixer.SetWaveOutVolume(0.0f);  // silent while the device opens
  auto fail = [&mixer] {
    mixer.RestoreLevels();
    return false;
  };

  const int code = Adpcm_Init(kAdpcmLibraryVersion);
  if (code != kAdpcmOk) {
    char text[256] = {};
    Adpcm_GetErrorString(code, text, sizeof(text));
    WriteLog("Erreur donné par AdpcmInit : %s\n", text);
    return fail();
  }
  CSoundManager& device = TheSoundManager();
  // A second start-up in the same process (an engine created again) takes the device over anew.
  if (device.IsOpen()) device.Close();
  if (!device.Initialize(kSoundLibraryVersion, 0)) {
    WriteLog("Erreur donné par CSoundManager::Initialize : %s\n", device.GetErrorString());
    return fail();
  }
  CSMDevice* output = device.GetDevice(0);
  if (output == nullptr) {
    WriteLog("Erreur donné par CSoundManager::GetDevice(0) : %s\n", device.GetErrorString());
    return fail();
  }
  // Only the silent output opened: no sound card, or none that can be opened.
  if (output->hasGuid && output->guid == platform::kNullAudioOutput) {
    WriteLog("Attention( InitSoundSystem ) : aucune sortie son, le jeu tourne sans son !\n");
  }
  if (!device.Open(window, output, OpenFlags())) {
    WriteLog("Erreur donné par CSoundManager::Open :%s\n", device.GetErrorString());
    return fail();
  }
  device.ResetListener();
  device.SetListenerOrientation(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
  device.SetListenerPosition(0.0f, 0.0f, 0.0f);
  platform::SleepMilliseconds(50);
  mixer.RestoreLevels();
  return true;
}
