#pragma once
// The reader of one open compressed archive entry: the codec fed from the archive file.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/bigfile/lzss_codec.h"

class CCompressedEntry {
 public:
  static constexpr std::int32_t kBlockSize = 16384;

  CCompressedEntry() = default;
  ~CCompressedEntry();
  CCompressedEntry(const CCompressedEntry&) = delete;
  CCompressedEntry& operator=(const CCompressedEntry&) = delete;

  // Starts decoding the stream at the archive stream's current position; false on any failure.
  bool Open(std::FILE* archiveStream);

  // The codec's answer: the number of bytes not produced, or a negative code.
  std::int32_t Read(void* buffer, std::int32_t count);
  // Moves to an offset in the decoded data; the new position or a negative code.
  std::int32_t Seek(std::int32_t offset);
  std::int32_t Tell() const;
  void Close();

 private:
  static std::uint8_t* Block(std::int32_t count, void* user);
  static void Restart(std::int32_t position, void* user);

  CLzssCodec m_Codec;
  std::vector<std::uint8_t> m_Block;
  // Reads go to a descriptor of its own at explicit offsets, so no other handle of the archive
  // can move this entry's place in the file.
  int m_File = -1;
  std::int64_t m_Base = 0;
  std::int64_t m_Offset = 0;
  // Where the archive file ended when the entry was opened, from the base.
  std::int64_t m_FileEnd = 0;
};
