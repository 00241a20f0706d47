#pragma once
// The sources a CSound hands to the Sound library: WAV, Ogg Vorbis and APC files read through the
// file manager, so that a sound may be a loose file or an archive entry. Each source is a record
// and the four callbacks of the library's contract (open, read, seek, close) taking the record as
// their user value; a whole load and a stream use different opens and reads of the same record.
// Seek origins are the contract's: 1 start, 2 current, 4 end.
//
// A stream's read and seek run on the library's timer thread while the main thread opens and
// closes other files: every use resolves the handle again through the file manager, whose handle
// table is safe against that.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/sound/adpcm.h"
#include "media/sound/sound_records.h"

class CFileManager;

// The callbacks of one kind of source; seek is null for a whole load.
struct SoundSourceProcs {
  SmOpenProc open;
  SmReadProc read;
  SmSeekProc seek;
  SmCloseProc close;
};

// What every source reads through: the file manager (the engine's when none is given) and the
// handle of the open file, 0 when closed.
struct SoundSourceFile {
  CFileManager* files = nullptr;
  std::uint32_t handle = 0;
  // Why the last open refused the file, empty after a good open: the library hears only that it
  // failed, and nothing logs it.
  std::string refusal;
};

// A RIFF "WAVE" file: the format bytes of its "fmt " chunk and its "data" chunk.
struct WavSource : SoundSourceFile {
  std::uint32_t fmtSize = 0;
  std::uint32_t dataSize = 0;
  std::uint32_t dataStart = 0;
  // Read as the format record: tag, channels, rate, bytes per second, block align, bits.
  std::uint8_t format[24] = {};
  // A whole load's data chunk, as far as the file delivered it; empty for a stream.
  std::vector<std::uint8_t> data;
};

struct OggVorbisFile;  // the decoder's state, kept out of this header

struct OggSource : SoundSourceFile {
  OggSource();
  ~OggSource();
  OggSource(const OggSource&) = delete;
  OggSource& operator=(const OggSource&) = delete;

  std::unique_ptr<OggVorbisFile> decoder;
  bool decoderOpen = false;
  bool started = false;  // a read has happened since the open
};

struct ApcSource : SoundSourceFile {
  std::uint32_t fileSize = 0;
  std::vector<std::uint8_t> buffer;  // the whole file image, or the current block
  std::uint16_t bits = 16;
  std::uint16_t channels = 1;
  StreamDatas decoder;
  std::uint8_t header[kApcHeaderSize] = {};
  bool restart = false;
};

// Source formats, as CSound names them.
enum SoundFormat : std::int32_t {
  kSoundFormatNone = 0,
  kSoundFormatWav = 1,
  kSoundFormatApc = 2,
  kSoundFormatOgg = 3,
};

// The callbacks for a format, for a whole load or for a stream; null for format 0.
const SoundSourceProcs* SoundSourceFor(SoundFormat format, bool streamed);

// The formats the mixer plays: 1 or 2 channels of 8 or 16 bits at a rate it can resample.
bool PlayableSoundFormat(std::uint32_t rate, std::uint32_t bits, std::uint32_t channels);

// The file manager a source without one reads through: the engine's.
CFileManager& SoundSourceFiles(SoundSourceFile& source);
