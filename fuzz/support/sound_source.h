#pragma once
// A sound source (WAV, Ogg, APC) driven as the Sound library drives it: a whole load (open, one
// read of every byte, close) and a stream (open, reads of a buffer's quarter, seeks from every
// origin, reads again, close), over one input of the game folder, a loose file or an archive
// entry.
#include <cstdint>
#include <vector>

#include "fuzz/support/game_folder.h"
#include "fuzz/support/limits.h"
#include "media/sound/adpcm.h"
#include "media/sound_sources.h"

namespace fuzz {

template <class Source>
void DriveSoundSource(SoundFormat format, const char* name, const std::uint8_t* data,
                      std::size_t size, const Limits& limits) {
  static const bool ready = Adpcm_Init(kAdpcmLibraryVersion) == kAdpcmOk;
  if (!ready) return;
  CGameFolder& folder = CGameFolder::Get();
  const InputEntry entry = folder.PutInput(name, data, size);
  const CBoundedRun run(limits, entry.size);
  // The library allocates what open announces, as here: the sources bound it by their file,
  // and an allocation past the target's bound is a finding.
  std::uint32_t bytes = 0, rate = 0, bits = 0, channels = 0;
  {
    const SoundSourceProcs& procs = *SoundSourceFor(format, false);
    Source source;
    source.files = &folder.Files();
    if (procs.open(name, &bytes, &rate, &bits, &channels, &source) == 1) {
      std::vector<std::uint8_t> pcm(bytes);
      procs.read(pcm.data(), bytes, &source);
      procs.close(&source);
    }
  }
  {
    const SoundSourceProcs& procs = *SoundSourceFor(format, true);
    Source source;
    source.files = &folder.Files();
    if (procs.open(name, &bytes, &rate, &bits, &channels, &source) == 1) {
      std::vector<std::uint8_t> block(4096);
      for (int i = 0; i < 64 && procs.read(block.data(), 4096, &source) == 1; ++i) {
      }
      const std::int32_t seeks[][2] = {{0, 1}, {100, 1}, {-64, 2}, {-4, 4}, {1 << 20, 1}, {7, 1}};
      for (const auto& seek : seeks) {
        if (procs.seek != nullptr) procs.seek(seek[0], seek[1], &source);
        procs.read(block.data(), 1000, &source);
      }
      procs.close(&source);
    }
  }
}

}  // namespace fuzz
