#pragma once
// Writes BigFile archives and compressed-entry streams: fixtures for the tests and the demo data.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The compressed-entry stream of `data`: compressed, or stored as it is under a negative head.
std::string LzssCompress(std::string_view data);
std::string LzssStore(std::string_view data);

class CBigFileWriter {
 public:
  CBigFileWriter();
  ~CBigFileWriter();

  // '/' and '\' separate folders, which are made as needed. False for an empty name or a name
  // (in any case) that the folder already holds as the other kind or as a file.
  bool AddFile(std::string_view path, std::string_view data, bool compressed);
  // An entry written as given: `stored` are its bytes in the archive (a compressed entry's
  // stream, made with LzssCompress or LzssStore), `listedSize` the size its record states,
  // true or not. For fixtures of archives that misstate a size.
  bool AddStoredEntry(std::string_view path, std::string_view stored, bool compressed,
                      std::int32_t listedSize);
  // An entry whose data lies in another's, as a packer that stores equal bytes once writes it:
  // `skip` bytes into the data of the entry at `of` (added before), listed at `listedSize`. False
  // when `of` is no file entry or the name is taken.
  bool AddSharedEntry(std::string_view path, std::string_view of, std::int64_t skip,
                      std::int32_t listedSize, bool compressed);
  bool AddDirectory(std::string_view path);

  // The whole archive: header, the root's listing right after it, then the entries' data.
  std::string Build() const;
  bool WriteTo(const std::filesystem::path& file) const;

 private:
  struct Node;
  Node* Folder(std::string_view path, bool create);
  Node* AddEntry(std::string_view path);
  std::unique_ptr<Node> m_Root;
};

// Packs every folder and regular file below `folder` into `archive`; `compressed` (given the
// path inside the archive, '/'-separated) says which entries are stored compressed. Symbolic
// links, FIFOs, sockets and devices are left out (a link could lead out of the folder, a FIFO
// would block the read) and listed in `skipped`. False on a read or write failure, with the
// reason in `error`.
bool PackFolder(const std::filesystem::path& folder, const std::filesystem::path& archive,
                const std::function<bool(const std::string&)>& compressed, std::string* error,
                std::vector<std::string>* skipped = nullptr);
