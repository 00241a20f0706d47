/*
 * Adapts one archive entry to std::streambuf and std::istream. CBigFileBuf keeps a get area of its
 * own that underflow fills with the archive's Read; xsgetn drains it and sends large requests
 * straight to the caller's buffer. Every seek goes through SeekTo, which empties the get area so
 * the next read refills from the archive's new position. Position subtracts the bytes still held
 * from the archive's own position. CBigFileStream owns one buffer and reports a failed Open
 * through failbit.
 */
#include "core/data_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "core/bigfile/bigfile.h"

namespace {

using traits = std::char_traits<char>;

// The standard failure answer of the seek members, the position -1.
const std::streambuf::pos_type kBadPosition{std::streambuf::off_type(-1)};

}  // namespace

CBigFileBuf::CBigFileBuf(std::shared_ptr<CBigFile> archive)
    : m_Archive(std::move(archive)), m_GetArea(new char[kGetAreaSize]) {
  setg(m_GetArea.get(), m_GetArea.get(), m_GetArea.get());
}

CBigFileBuf::~CBigFileBuf() {
  // Only a positive handle that this buffer opened is closed; the archive itself is shared.
  if (m_OwnsHandle && m_Archive && m_Handle > 0) m_Archive->Close(m_Handle);
}

CBigFileBuf* CBigFileBuf::Open(const char* name, std::ios::openmode mode) {
  if (m_Handle > 0 || !m_Archive || name == nullptr) return nullptr;
  const std::int32_t archiveMode =
      (mode & std::ios::binary) != 0 ? kBigFileBinaryMode : kBigFileTextMode;
  int handle = 0;
  // The archive answers 0 on failure; a handle of 0 or below counts as a failure too.
  if (m_Archive->Open(name, &handle, archiveMode) == 0 || handle <= 0) return nullptr;
  m_Handle = handle;
  m_OwnsHandle = true;
  setg(m_GetArea.get(), m_GetArea.get(), m_GetArea.get());
  return this;
}

std::int64_t CBigFileBuf::Position() const {
  if (!IsOpen()) return -1;
  const std::int32_t ahead = m_Archive->Tell(m_Handle);
  if (ahead < 0) return -1;
  // The archive stands after everything the get area read: Tell 16384 with 100 bytes unread gives
  // 16284.
  return std::int64_t{ahead} - (egptr() - gptr());
}

CBigFileBuf::int_type CBigFileBuf::overflow(int_type c) {
  // The archive is read-only: its write always fails.
  if (IsOpen() && !traits::eq_int_type(c, traits::eof())) {
    const char byte = traits::to_char_type(c);
    std::uint32_t written = 0;
    m_Archive->Write(m_Handle, &byte, 1, &written);
  }
  return traits::eof();
}

CBigFileBuf::int_type CBigFileBuf::pbackfail(int_type c) {
  if (!IsOpen()) return traits::eof();
  // Putting back eof must not answer eof, so not_eof turns it into a success value.
  const int_type answer = traits::eq_int_type(c, traits::eof()) ? traits::not_eof(c) : c;
  if (gptr() > eback()) {
    // The byte stays as read from the entry.
    gbump(-1);
    return answer;
  }
  // Nothing read is held: the entry itself steps back one byte.
  if (m_Archive->Seek(m_Handle, -1 - static_cast<std::int32_t>(egptr() - gptr()), 1) == 0) {
    return traits::eof();
  }
  setg(m_GetArea.get(), m_GetArea.get(), m_GetArea.get());
  return answer;
}

CBigFileBuf::int_type CBigFileBuf::underflow() {
  if (gptr() < egptr()) return traits::to_int_type(*gptr());
  if (!IsOpen()) return traits::eof();
  std::uint32_t got = 0;
  // Fills up to a whole get area; when no byte comes, the stream answers eof.
  m_Archive->Read(m_Handle, m_GetArea.get(), kGetAreaSize, &got);
  setg(m_GetArea.get(), m_GetArea.get(), m_GetArea.get() + got);
  return got == 0 ? traits::eof() : traits::to_int_type(*gptr());
}

std::streamsize CBigFileBuf::xsgetn(char_type* s, std::streamsize count) {
  std::streamsize done = 0;
  while (done < count) {
    const std::streamsize held = egptr() - gptr();
    if (held > 0) {
      const std::streamsize n = std::min(held, count - done);
      std::memcpy(s + done, gptr(), static_cast<std::size_t>(n));
      gbump(static_cast<int>(n));
      done += n;
      continue;
    }
    if (!IsOpen()) break;
    const std::streamsize left = count - done;
    // Requests smaller than the get area go through it, so many small reads share one archive
    // read.
    if (left < static_cast<std::streamsize>(kGetAreaSize)) {
      if (traits::eq_int_type(underflow(), traits::eof())) break;
      continue;
    }
    // A large request goes straight to the caller's buffer. The get area is emptied first, so
    // that a byte put back afterwards is never taken from it.
    setg(m_GetArea.get(), m_GetArea.get(), m_GetArea.get());
    const auto chunk = static_cast<std::uint32_t>(
        std::min<std::streamsize>(left, std::numeric_limits<std::int32_t>::max()));
    std::uint32_t got = 0;
    m_Archive->Read(m_Handle, s + done, chunk, &got);
    done += got;
    if (got < chunk) break;
  }
  return done;
}

CBigFileBuf::pos_type CBigFileBuf::SeekTo(std::int32_t offset, int origin) {
  if (m_Archive->Seek(m_Handle, offset, origin) == 0) return kBadPosition;
  // Bytes still held belong to the old position, so they are dropped after a successful move.
  setg(m_GetArea.get(), m_GetArea.get(), m_GetArea.get());
  const std::int32_t position = m_Archive->Tell(m_Handle);
  return position < 0 ? kBadPosition : pos_type(off_type(position));
}

CBigFileBuf::pos_type CBigFileBuf::seekoff(off_type offset, std::ios::seekdir origin,
                                           std::ios::openmode) {
  if (!IsOpen()) return kBadPosition;
  int archiveOrigin;
  if (origin == std::ios::beg) {
    archiveOrigin = 0;
  } else if (origin == std::ios::cur) {
    // The entry stands past what the get area still holds.
    if (offset == 0) {
      const std::int64_t position = Position();
      return position < 0 ? kBadPosition : pos_type(off_type(position));
    }
    // The offset is taken from the next byte handed out, not the archive's position: cur +10 with
    // 30 bytes held seeks the archive by -20.
    offset -= egptr() - gptr();
    archiveOrigin = 1;
  } else if (origin == std::ios::end) {
    // A stream adds the offset to the end; the archive counts its offset back from the end.
    if (offset == std::numeric_limits<off_type>::min()) return kBadPosition;
    offset = -offset;
    archiveOrigin = 2;
  } else {
    return kBadPosition;
  }
  // The archive's Seek takes a 32-bit offset; a larger one fails instead of being cut.
  if (offset < std::numeric_limits<std::int32_t>::min() ||
      offset > std::numeric_limits<std::int32_t>::max()) {
    return kBadPosition;
  }
  return SeekTo(static_cast<std::int32_t>(offset), archiveOrigin);
}

CBigFileBuf::pos_type CBigFileBuf::seekpos(pos_type position, std::ios::openmode) {
  const off_type offset = position;
  if (!IsOpen() || offset < 0 || offset > std::numeric_limits<std::int32_t>::max()) {
    return kBadPosition;
  }
  return SeekTo(static_cast<std::int32_t>(offset), 0);
}

std::streambuf* CBigFileBuf::setbuf(char_type*, std::streamsize) {
  // The archive's stream is shared by every entry and outlives this buffer, so a caller's
  // buffer is never handed to it.
  return m_Archive && m_Archive->Stream() != nullptr ? this : nullptr;
}

int CBigFileBuf::sync() {
  std::FILE* stream = m_Archive ? m_Archive->Stream() : nullptr;
  if (stream == nullptr) return -1;
  return std::fflush(stream) == 0 ? 0 : -1;
}

CBigFileStream::CBigFileStream(std::shared_ptr<CBigFile> archive)
    : std::istream(nullptr), m_Buffer(std::make_unique<CBigFileBuf>(std::move(archive))) {
  // The buffer is bound here because the istream base is built first, with none.
  init(m_Buffer.get());
}

CBigFileStream::~CBigFileStream() = default;

bool CBigFileStream::Open(const char* name, std::ios::openmode mode) {
  if (m_Buffer->Open(name, mode) == nullptr) {
    setstate(std::ios::failbit);
    return false;
  }
  // Clears a failbit left by an earlier failed Open.
  clear();
  return true;
}
