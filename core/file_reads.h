#pragma once
// Reading a file of the file manager into memory, the one way every reader of a whole file or a
// stated block does it: the buffer grows with the bytes the reads deliver (ReadGrowing), never by
// the size the file states, which for an archive entry is only what the listing claims.
#include <cstddef>
#include <cstdint>

#include "core/file_manager.h"
#include "platform/files/growing_read.h"

// Up to `count` bytes from the read position into `bytes`; true when all came.
template <class Bytes>
bool ReadFileBytes(CFileManager& files, std::uint32_t handle, Bytes& bytes, std::uint64_t count) {
  return ReadGrowing(bytes, count, [&](void* at, std::size_t n) {
    return files.Read(handle, at, static_cast<std::uint32_t>(n));
  });
}

// The file from its read position to the end it states, as far as its reads deliver; true when
// they reached that end.
template <class Bytes>
bool ReadFileRest(CFileManager& files, std::uint32_t handle, Bytes& bytes) {
  bytes.clear();
  const std::int32_t position = files.Tell(handle);
  const std::int64_t rest = std::int64_t{files.GetSize(handle)} - position;
  return position >= 0 && rest >= 0 && ReadFileBytes(files, handle, bytes, std::uint64_t(rest));
}
