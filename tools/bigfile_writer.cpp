/*
 * Builds archives in memory from a tree of folders and entries, and packs a folder from disk into
 * one. Entries are added either with their own stored bytes, optionally LZSS-compressed into an
 * in-memory sink, or as shares pointing into another entry's data. Build walks the tree twice in
 * case-insensitive name order. The first walk lays out each non-sharing entry's data and records
 * its offset; the second writes the listing, whose shares read those offsets. The header goes in
 * front last, since its data offset depends on the listing's length.
 */
#include "tools/bigfile_writer.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

#include "core/bigfile/bigfile.h"
#include "core/bigfile/lzss_codec.h"
#include "platform/system/byte_order.h"
#include "tools/output_file.h"

namespace {

// Collects the codec's output; the head is written last, at the start.
struct MemorySink {
  std::string out;
  std::size_t at = 0;
  std::vector<std::uint8_t> block = std::vector<std::uint8_t>(16384);

  // The codec fills block and reports count bytes. They are copied into out at the current
  // position, growing out when needed, and the same buffer is handed back for the next fill.
  static std::uint8_t* Block(std::int32_t count, void* user) {
    auto* self = static_cast<MemorySink*>(user);
    const auto n = static_cast<std::size_t>(count);
    if (self->out.size() < self->at + n) self->out.resize(self->at + n);
    std::copy_n(self->block.begin(), n, self->out.begin() + static_cast<std::ptrdiff_t>(self->at));
    self->at += n;
    return self->block.data();
  }
  // A restart moves the write position back, so later blocks overwrite what is there and extend
  // out only past its end.
  static void Restart(std::int32_t position, void* user) {
    static_cast<MemorySink*>(user)->at = static_cast<std::size_t>(position);
  }
};

// Each call uses a fresh codec and sink, and passes the sink's buffer size as the block size.
std::string Encode(std::string_view data, std::int32_t direction) {
  MemorySink sink;
  CLzssCodec codec;
  codec.Init(kLzssVersion);
  codec.SetCallbacks(&MemorySink::Block, &MemorySink::Restart,
                     static_cast<std::int32_t>(sink.block.size()), &sink);
  codec.Begin(direction);
  codec.Write(data.data(), static_cast<std::int32_t>(data.size()));
  codec.End();
  codec.Release();
  return sink.out;
}

// Only ASCII A to Z are folded; every other byte compares as its unsigned value.
int FoldCase(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

bool LessNoCase(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return FoldCase(static_cast<unsigned char>(x)) < FoldCase(static_cast<unsigned char>(y));
  });
}

// Equal when neither name sorts before the other: same length and same bytes after folding.
bool EqualNoCase(std::string_view a, std::string_view b) {
  return !LessNoCase(a, b) && !LessNoCase(b, a);
}

std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t at = 0;
  // Both slash kinds separate parts, and empty parts are dropped, so "/a//b/" gives a and b. The
  // loop runs up to at == size to take the last part.
  while (at <= path.size()) {
    std::size_t next = path.find_first_of("/\\", at);
    if (next == std::string_view::npos) next = path.size();
    if (next > at) parts.push_back(path.substr(at, next - at));
    at = next + 1;
  }
  return parts;
}

void PutInt(std::string* out, std::int64_t value) {
  // Each field is 4 little-endian bytes, and a 64-bit value keeps only its low 32 bits.
  AppendLe32(*out, static_cast<std::uint32_t>(value));
}

}  // namespace

std::string LzssCompress(std::string_view data) { return Encode(data, kLzssEncode); }
std::string LzssStore(std::string_view data) { return Encode(data, kLzssEncodeStored); }

struct CBigFileWriter::Node {
  std::string name;
  bool directory = true;
  std::string stored;  // the entry's bytes in the archive
  std::int64_t size = 0;
  bool compressed = false;
  // An entry whose data lies in another's, `skip` bytes in.
  const Node* sharing = nullptr;
  std::int64_t skip = 0;
  std::vector<std::unique_ptr<Node>> children;

  // The search is linear and case-insensitive, so "Data" and "data" are the same child.
  Node* Child(std::string_view childName) const {
    for (const auto& child : children) {
      if (EqualNoCase(child->name, childName)) return child.get();
    }
    return nullptr;
  }
};

CBigFileWriter::CBigFileWriter() : m_Root(std::make_unique<Node>()) {}
CBigFileWriter::~CBigFileWriter() = default;

// Walks from the root, making missing folders when create is set. A part naming a file, or a
// missing part without create, gives null. An empty path gives the root.
CBigFileWriter::Node* CBigFileWriter::Folder(std::string_view path, bool create) {
  Node* folder = m_Root.get();
  for (std::string_view part : SplitPath(path)) {
    Node* child = folder->Child(part);
    if (child == nullptr) {
      if (!create) return nullptr;
      auto made = std::make_unique<Node>();
      made->name = part;
      child = made.get();
      folder->children.push_back(std::move(made));
    }
    if (!child->directory) return nullptr;
    folder = child;
  }
  return folder;
}

bool CBigFileWriter::AddDirectory(std::string_view path) {
  // A path with no parts would name the root itself and is refused.
  return !SplitPath(path).empty() && Folder(path, true) != nullptr;
}

bool CBigFileWriter::AddFile(std::string_view path, std::string_view data, bool compressed) {
  // The listed size is the original length even when compressed bytes are stored.
  return AddStoredEntry(path, compressed ? LzssCompress(data) : std::string(data), compressed,
                        static_cast<std::int32_t>(data.size()));
}

// The name is whatever follows the last separator, so a path ending in a separator is refused.
// Folders are created as needed, and a name already present in any case is refused, whether file
// or folder.
CBigFileWriter::Node* CBigFileWriter::AddEntry(std::string_view path) {
  const std::size_t cut = path.find_last_of("/\\");
  const std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  if (name.empty()) return nullptr;
  Node* folder =
      Folder(cut == std::string_view::npos ? std::string_view{} : path.substr(0, cut), true);
  if (folder == nullptr || folder->Child(name) != nullptr) return nullptr;
  auto file = std::make_unique<Node>();
  file->name = name;
  file->directory = false;
  Node* added = file.get();
  folder->children.push_back(std::move(file));
  return added;
}

bool CBigFileWriter::AddStoredEntry(std::string_view path, std::string_view stored, bool compressed,
                                    std::int32_t listedSize) {
  Node* file = AddEntry(path);
  if (file == nullptr) return false;
  file->size = listedSize;
  file->compressed = compressed;
  file->stored = stored;
  return true;
}

bool CBigFileWriter::AddSharedEntry(std::string_view path, std::string_view of, std::int64_t skip,
                                    std::int32_t listedSize, bool compressed) {
  const std::size_t cut = of.find_last_of("/\\");
  // The target is looked up without creating folders. It must be a file holding its own data, so
  // shares never chain.
  const Node* folder =
      Folder(cut == std::string_view::npos ? std::string_view{} : of.substr(0, cut), false);
  const Node* target = folder != nullptr
                           ? folder->Child(cut == std::string_view::npos ? of : of.substr(cut + 1))
                           : nullptr;
  if (target == nullptr || target->directory || target->sharing != nullptr) return false;
  Node* file = AddEntry(path);
  if (file == nullptr) return false;
  file->size = listedSize;
  file->compressed = compressed;
  file->sharing = target;
  file->skip = skip;
  return true;
}

std::string CBigFileWriter::Build() const {
  std::string listing;
  std::string data;
  std::int64_t directories = 0;
  std::int64_t files = 0;
  // Each entry's data in the listing's order; an entry that shares another's is placed after.
  std::map<const Node*, std::int64_t> offsets;
  std::function<void(const Node&)> place = [&](const Node& folder) {
    std::vector<const Node*> children;
    for (const auto& child : folder.children) children.push_back(child.get());
    // Children are sorted exactly as the listing will sort them, so the data lies in listing
    // order.
    std::stable_sort(children.begin(), children.end(),
                     [](const Node* a, const Node* b) { return LessNoCase(a->name, b->name); });
    for (const Node* child : children) {
      if (child->directory) {
        place(*child);
      } else if (child->sharing == nullptr) {
        // Offsets count from the start of the data block, not from the start of the archive.
        offsets[child] = static_cast<std::int64_t>(data.size());
        data += child->stored;
      }
    }
  };
  place(*m_Root);
  std::function<void(const Node&)> write = [&](const Node& folder) {
    std::vector<const Node*> children;
    for (const auto& child : folder.children) children.push_back(child.get());
    std::stable_sort(children.begin(), children.end(),
                     [](const Node* a, const Node* b) { return LessNoCase(a->name, b->name); });
    // Each folder's listing is its child count, then each child's name length, name and kind. A
    // subfolder's own listing follows its entry right away, depth first.
    PutInt(&listing, static_cast<std::int64_t>(children.size()));
    for (const Node* child : children) {
      PutInt(&listing, static_cast<std::int64_t>(child->name.size()));
      listing += child->name;
      PutInt(&listing, child->directory ? kBigFileDirectoryFlag : kBigFileFileFlag);
      if (child->directory) {
        ++directories;
        write(*child);
      } else {
        ++files;
        PutInt(&listing, child->size);
        PutInt(&listing, child->compressed ? 1 : 0);
        // A share's offset is its target's offset plus skip. Every target holds its own data, so
        // the first walk has already placed it.
        PutInt(&listing,
               child->sharing != nullptr ? offsets[child->sharing] + child->skip : offsets[child]);
      }
    }
  };
  write(*m_Root);

  // kFieldsEnd counts the header bytes and the four 4-byte fields that follow, so the listing
  // starts there and the data right after it. With a 120-byte listing, the data starts at
  // kFieldsEnd + 120.
  constexpr std::int64_t kFieldsEnd = kBigFileHeaderSize + 16;
  std::string archive(kBigFileHeader, sizeof kBigFileHeader - 1);
  archive.push_back(static_cast<char>(kBigFileHeaderEnd));
  PutInt(&archive, directories);
  PutInt(&archive, files);
  PutInt(&archive, kFieldsEnd);
  PutInt(&archive, kFieldsEnd + static_cast<std::int64_t>(listing.size()));
  return archive + listing + data;
}

bool CBigFileWriter::WriteTo(const std::filesystem::path& file) const {
  return WriteOutputFile(file, Build());
}

bool PackFolder(const std::filesystem::path& folder, const std::filesystem::path& archive,
                const std::function<bool(const std::string&)>& compressed, std::string* error,
                std::vector<std::string>* skipped) {
  namespace fs = std::filesystem;
  auto failed = [&](const std::string& reason) {
    // Every failure stores its reason when error is given, and returns false.
    if (error != nullptr) *error = reason;
    return false;
  };
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return failed("not a folder: " + folder.string());
  std::vector<std::pair<fs::path, fs::file_type>> paths;
  // Listing stops at the first error, which is then reported with the folder.
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // The entry's own type: a link is not followed, into the tree or out of it.
    paths.emplace_back(it->path(), it->symlink_status(ec).type());
  }
  if (ec) return failed("cannot list " + folder.string() + ": " + ec.message());
  // Sorting puts each folder before the paths inside it, so the archive does not depend on the
  // file system's listing order.
  std::sort(paths.begin(), paths.end());

  CBigFileWriter writer;
  for (const auto& [path, type] : paths) {
    // Archive names are relative to the packed folder and use forward slashes.
    const std::string inside = path.lexically_relative(folder).generic_string();
    if (type == fs::file_type::directory) {
      writer.AddDirectory(inside);
      continue;
    }
    // Links and other non-regular entries are not packed; their names go to skipped when it is
    // given.
    if (type != fs::file_type::regular) {
      if (skipped != nullptr) skipped->push_back(inside);
      continue;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return failed("cannot read " + path.string());
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The compressed test is optional and decides per relative name. Because entries compare
    // case-insensitively, files whose names differ only by case fail here.
    if (!writer.AddFile(inside, bytes, compressed && compressed(inside))) {
      return failed("two entries named alike: " + inside);
    }
  }
  return WriteOutputFile(archive, writer.Build(), error);
}
