// BigFile archives: open, look up the names the seeds hold and a few that walk the tree, read
// every entry found whole and by seeks.
#include "core/bigfile/bigfile.h"

#include <cstdint>
#include <vector>

#include "fuzz/support/input_file.h"
#include "fuzz/support/limits.h"

// The bounds, in bytes a byte of input and a floor: one allocation, the directory's entries, a few
// times the bytes of their records; the heap held at once, the directory's entries and a read
// buffer.
QZR_FUZZ_LIMITS(.maxLength = 1 << 18, .largest = {32, 1 << 20}, .live = {32, 1 << 20})

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::CInputFile& file = fuzz::CInputFile::Get();
  if (!file.Write(data, size)) return 0;
  const fuzz::CBoundedRun run(kLimits, size);
  CBigFile archive(8);
  // The archive's calls answer 1 for success.
  if (archive.Init(kBigFileLibraryVersion) != 1) return 0;
  if (archive.OpenArchive(file.Path().c_str(), 0) != 1) return 0;
  static const char* const kNames[] = {
      "a.txt", "A.TXT",     "dir\\b.scp",     "dir/b.scp",  "dir\\sub\\c.bin", "dir",      "",
      "\\",    "..\\a.txt", "dir\\..\\a.txt", "x\\y\\z\\w", "big.bin",         "empty.txt"};
  std::vector<char> buffer(4096);
  for (const char* name : kNames) {
    for (std::int32_t mode : {kBigFileBinaryMode, kBigFileTextMode}) {
      int handle = -1;
      if (archive.Open(name, &handle, mode) != 1) continue;
      const std::int32_t total = archive.GetSize(handle);
      std::uint32_t delivered = 0;
      std::int32_t read = 0;
      while (read < (1 << 22) &&
             archive.Read(handle, buffer.data(), static_cast<std::uint32_t>(buffer.size()),
                          &delivered) == 1 &&
             delivered > 0) {
        read += static_cast<std::int32_t>(delivered);
      }
      archive.IsEof(handle);
      for (std::int32_t offset : {0, total / 2, total, total + 3, -1}) {
        if (archive.Seek(handle, offset, 0) == 1) {
          archive.Tell(handle);
          archive.Read(handle, buffer.data(), 100, &delivered);
        }
      }
      archive.Seek(handle, -2, 2);
      archive.Read(handle, buffer.data(), 10, &delivered);
      archive.Close(handle);
    }
  }
  archive.CloseArchive();
  return 0;
}
