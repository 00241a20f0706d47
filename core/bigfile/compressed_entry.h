#pragma once
// The reader of one open compressed archive entry: the codec fed from the archive file.
//
// Opening one costs about what decoding a small entry costs unless it stays cheap: the entry
// reads the archive's own descriptor at explicit offsets (no descriptor, seek or size query of its
// own), and its input block grows to the largest request its decoder makes, which a small entry
// keeps small.
#include <cstdint>
#include <memory>

#include "core/bigfile/lzss_codec.h"

class CCompressedEntry {
 public:
  static constexpr std::int32_t kBlockSize = 16384;

  CCompressedEntry() = default;
  ~CCompressedEntry();
  CCompressedEntry(const CCompressedEntry&) = delete;
  CCompressedEntry& operator=(const CCompressedEntry&) = delete;

  // Starts decoding the stream at `start` in the open file `file`, which stays open until Close;
  // the stream's bytes end at `end` at the latest, or where the file ends: the entry decodes only
  // them and ends short where they end. An open `sibling` on the same stream of the same file
  // shares what either decodes. False on any failure.
  bool Open(int file, std::int64_t start, std::int64_t end,
            const CCompressedEntry* sibling = nullptr);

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
  std::unique_ptr<std::uint8_t[]> m_Block;
  std::int32_t m_BlockCapacity = 0;
  // Reads go to explicit offsets, so no other handle of the archive can move this entry's place
  // in the file. The descriptor is the archive's.
  int m_File = -1;
  std::int64_t m_Base = 0;
  std::int64_t m_Offset = 0;
  // Where the stream's bytes end at the latest, from the base.
  std::int64_t m_FileEnd = 0;
};
