// Placeholder for the movie's sound output until the Sound-library streams arrive: movies play
// silent on the frame timer.
#include "media/hnm/hnm_player.h"

std::int32_t CHnmPlayer::SetUpSound(const HnmFrameSlot& first) {
  m_Audio = false;
  return kHnmOk;
}

std::int32_t CHnmPlayer::StartSound() { return kHnmOk; }

std::int32_t CHnmPlayer::PresentSound(const HnmFrameSlot& slot, std::uint8_t* buffer,
                                      std::uint32_t bytes) {
  return kHnmOk;
}

void CHnmPlayer::CloseSound() { m_Audio = false; }
void CHnmPlayer::PauseSound() {}
void CHnmPlayer::ResumeSound() {}
void CHnmPlayer::SetSoundVolume(std::int32_t volume) {}
void CHnmPlayer::SetSoundRate(float framesPerSecond) {}

bool CHnmPlayer::GetSoundFormat(bool* stereo, std::int32_t* sampleRate) const { return false; }
