#pragma once
// The archive form of a reader's input: the reader finds its file as an entry of an archive
// instead of a loose file, and the entry's listed size is the fuzzer's to choose. An input in
// this form starts with the tag, then one byte of form (modulo 3: a plain entry, a compressed
// entry, a compressed entry whose stream holds its bytes as they are; divided by 3, odd: another
// entry's data follows the entry's stream in the archive), then a signed 32-bit little-endian
// number added to the entry's true size to make its listed size (0 lists the truth however a
// mutation changes the length); the rest is the entry's contents. Any other input is the loose
// file itself.
//
// The entry that follows is what a listing that lies reaches into: a reader that believes the
// listed size, or bounds it by the archive's end rather than by the entry's own stream, reads or
// sizes for bytes that are not its entry's.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

inline constexpr std::string_view kArchiveTag{"ZBF\x1A", 4};
inline constexpr std::size_t kArchiveHead = kArchiveTag.size() + 1 + 4;

enum class EntryForm : std::uint8_t { kPlain = 0, kCompressed = 1, kStoredStream = 2 };

// The bytes of the entry that follows the input's entry when the form asks for one: enough that
// a listing bounded by the archive's end could claim megabytes.
inline constexpr std::size_t kFollowingEntrySize = 256 << 10;

struct InputEntry {
  bool archived = false;
  EntryForm form = EntryForm::kPlain;
  bool followed = false;  // another entry's data after this entry's stream
  std::int32_t sizeChange = 0;
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;

  // The size the archive lists: the true size and the change, wrapping as the 32-bit field does.
  std::int32_t ListedSize() const {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(size) +
                                     static_cast<std::uint32_t>(sizeChange));
  }
};

inline InputEntry ReadInputEntry(const std::uint8_t* data, std::size_t size) {
  InputEntry entry;
  entry.data = data;
  entry.size = size;
  if (size < kArchiveHead ||
      std::string_view(reinterpret_cast<const char*>(data), kArchiveTag.size()) != kArchiveTag) {
    return entry;
  }
  const std::uint8_t* head = data + kArchiveTag.size();
  entry.archived = true;
  entry.form = static_cast<EntryForm>(head[0] % 3);
  entry.followed = head[0] / 3 % 2 != 0;
  entry.sizeChange =
      static_cast<std::int32_t>(std::uint32_t{head[1]} | std::uint32_t{head[2]} << 8 |
                                std::uint32_t{head[3]} << 16 | std::uint32_t{head[4]} << 24);
  entry.data = data + kArchiveHead;
  entry.size = size - kArchiveHead;
  return entry;
}

// An input of the archive form, for the seeds.
inline std::string ArchiveInput(EntryForm form, std::int32_t sizeChange, std::string_view contents,
                                bool followed = false) {
  std::string input(kArchiveTag);
  input += static_cast<char>(static_cast<int>(form) + (followed ? 3 : 0));
  const auto change = static_cast<std::uint32_t>(sizeChange);
  for (int i = 0; i < 4; ++i) input += static_cast<char>(change >> (8 * i));
  input += contents;
  return input;
}

}  // namespace fuzz
