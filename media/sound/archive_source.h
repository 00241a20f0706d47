#pragma once
// The library's own byte source over a BigFile archive, in place of its "ZBFM" multimedia-file
// procedure: a name dir\base.ZBFM+ext opens dir\base.ext in the library-wide archive. Nothing in
// the program sets that archive, so every open answers the cannot-open result until one is set.
// Reads and seeks take the archive's own lock; a stream's refill calls them under the
// notification lock, which is the order the two locks are always taken in.
#include <cstdint>

class CBigFile;

// The multimedia-file layer's cannot-open result.
inline constexpr std::int32_t kMmioCannotOpen = 259;

void SetSoundArchive(CBigFile* archive);
CBigFile* SoundArchive();

// One open file: the position after the last operation, the archive's handle, the archive.
struct ZbfmFile {
  std::int32_t diskOffset = 0;
  int handle = 0;
  CBigFile* archive = nullptr;
};

// 0, or kMmioCannotOpen without an archive or entry.
std::int32_t ZbfmOpen(ZbfmFile* file, const char* name);
// The bytes read; 0 when the entry's end cut the read short; -1 on failure.
std::int32_t ZbfmRead(ZbfmFile* file, void* buffer, std::int32_t count);
// Origin 0, 1, 2 (start, current, end); the new position, -1 on failure or another origin.
std::int32_t ZbfmSeek(ZbfmFile* file, std::int32_t offset, std::int32_t origin);
// 0 when the archive closed the handle, 1 otherwise.
std::int32_t ZbfmClose(ZbfmFile* file);
