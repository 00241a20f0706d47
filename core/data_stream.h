#pragma once
// Archive entries as standard input streams, for readers written against std::istream (textures,
// frame databases, TGA pictures). The file manager hands them out (CFileManager::OpenStream).
#include <cstdint>
#include <istream>
#include <memory>
#include <streambuf>

class CBigFile;

// Reads one entry of an archive through the archive's handle operations, into a get area of its
// own. Bytes pass through unconverted. Seeks answer as a file stream's do: seekoff(-3, end) stands
// 3 bytes before the end (the offset is turned for the archive, which counts back from the end).
// A target past the entry's end fails, as the archive has no position there.
class CBigFileBuf : public std::streambuf {
 public:
  explicit CBigFileBuf(std::shared_ptr<CBigFile> archive);
  ~CBigFileBuf() override;  // closes the entry when this buffer opened it
  CBigFileBuf(const CBigFileBuf&) = delete;
  CBigFileBuf& operator=(const CBigFileBuf&) = delete;

  // Opens `name` in the archive: binary when `mode` has std::ios::binary, else text, which a
  // compressed entry refuses. Null when an entry is already open or it does not open.
  CBigFileBuf* Open(const char* name, std::ios::openmode mode);
  bool IsOpen() const { return m_Handle > 0; }

 protected:
  int_type overflow(int_type c) override;
  // Putting back a byte other than the one read changes nothing: the entry's byte comes again.
  int_type pbackfail(int_type c) override;
  int_type underflow() override;
  std::streamsize xsgetn(char_type* s, std::streamsize count) override;
  pos_type seekoff(off_type offset, std::ios::seekdir origin, std::ios::openmode which) override;
  pos_type seekpos(pos_type position, std::ios::openmode which) override;
  // Both act on the archive's own file stream and fail when it has none.
  std::streambuf* setbuf(char_type* buffer, std::streamsize size) override;
  int sync() override;

 private:
  static constexpr std::size_t kGetAreaSize = 16384;

  // Where the next byte handed out lies in the entry; -1 without an entry.
  std::int64_t Position() const;
  pos_type SeekTo(std::int32_t offset, int origin);

  std::shared_ptr<CBigFile> m_Archive;
  int m_Handle = -1;
  bool m_OwnsHandle = false;
  std::unique_ptr<char[]> m_GetArea;
};

// An input stream over one archive entry; the stream owns its buffer.
class CBigFileStream : public std::istream {
 public:
  explicit CBigFileStream(std::shared_ptr<CBigFile> archive);
  ~CBigFileStream() override;

  // The buffer's Open; a failure sets failbit.
  bool Open(const char* name, std::ios::openmode mode);
  CBigFileBuf* rdbuf() const { return m_Buffer.get(); }

 private:
  std::unique_ptr<CBigFileBuf> m_Buffer;
};
