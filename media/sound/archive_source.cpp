/*
 * Maps the multimedia-file calls onto one process-wide archive pointer. Open turns the name into
 * an archive handle, and read, seek and close pass that handle through, each refreshing diskOffset
 * from the archive's Tell. A record must come from a successful open; close clears its archive,
 * after which read, seek and close on it fail.
 */
#include "media/sound/archive_source.h"

#include <atomic>
#include <string>

#include "core/bigfile/bigfile.h"

namespace {

// Atomic so the archive can be set while opens run elsewhere; each open copies it once and uses
// that copy throughout.
std::atomic<CBigFile*> g_Archive{nullptr};

constexpr const char kTag[] = ".ZBFM+";

}  // namespace

void SetSoundArchive(CBigFile* archive) { g_Archive = archive; }

CBigFile* SoundArchive() { return g_Archive; }

std::int32_t ZbfmOpen(ZbfmFile* file, const char* name) {
  CBigFile* archive = g_Archive;
  if (file == nullptr || name == nullptr || archive == nullptr) return kMmioCannotOpen;
  // dir\base.ZBFM+ext names dir\base.ext.
  std::string path = name;
  const std::size_t tag = path.find(kTag);
  // Only the first tag is replaced; a name without it is opened as given.
  if (tag != std::string::npos) path.replace(tag, sizeof kTag - 1, ".");
  int handle = 0;
  if (!archive->Open(path.c_str(), &handle, kBigFileBinaryMode) || handle == 0) {
    return kMmioCannotOpen;
  }
  *file = ZbfmFile{archive->Tell(handle), handle, archive};
  return 0;
}

std::int32_t ZbfmRead(ZbfmFile* file, void* buffer, std::int32_t count) {
  if (file == nullptr || file->archive == nullptr || count < 0) return -1;
  std::uint32_t delivered = 0;
  if (count > 0 &&
      !file->archive->Read(file->handle, buffer, static_cast<std::uint32_t>(count), &delivered)) {
    return -1;
  }
  file->diskOffset = file->archive->Tell(file->handle);
  // Reaching the end during this read reports 0 even when delivered is nonzero, though those bytes
  // are already in buffer.
  if (file->archive->IsEof(file->handle)) return 0;
  return static_cast<std::int32_t>(delivered);
}

std::int32_t ZbfmSeek(ZbfmFile* file, std::int32_t offset, std::int32_t origin) {
  if (file == nullptr || file->archive == nullptr || origin < 0 || origin > 2) return -1;
  if (!file->archive->Seek(file->handle, offset, origin)) return -1;
  file->diskOffset = file->archive->Tell(file->handle);
  return file->diskOffset;
}

std::int32_t ZbfmClose(ZbfmFile* file) {
  if (file == nullptr || file->archive == nullptr) return 1;
  file->diskOffset = file->archive->Tell(file->handle);
  const bool closed = file->archive->Close(file->handle) != 0;
  file->handle = 0;
  file->archive = nullptr;
  return closed ? 0 : 1;
}
