#pragma once
// Profile (INI) files: "[section]" lines, then "key=value" lines. Keys are read and written one
// at a time, the way the program's configuration file always was.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The callers' value buffer: at most 259 characters and the terminator.
inline constexpr std::size_t kProfileBufferSize = 260;

// The value of `key` in `section`. Section and key names match without regard to case (ASCII)
// and without their surrounding blanks; the first match in the file wins. The value loses its
// surrounding blanks and one pair of enclosing quotes (" or '). A missing file, section or key
// gives `defaultValue` without its trailing blanks, and so does a file that cannot be read
// (ProfileRefused). Of a file larger than kCeilingProfileBytes (count_rule.h) only the first
// kCeilingProfileBytes bytes are read, as far as their last whole line. Either answer is cut to
// `bufferSize` - 1 characters (nothing for a size of 0).
std::string GetProfileString(std::string_view section, std::string_view key,
                             std::string_view defaultValue, const std::filesystem::path& file,
                             std::size_t bufferSize = kProfileBufferSize);

// Whether `file` stands at its name but is refused: it cannot be opened as a regular file. Reads
// of it give the defaults and writes to it answer false.
bool ProfileRefused(const std::filesystem::path& file);
// The size of `file` when it is larger than kCeilingProfileBytes, read only up to the ceiling and
// refusing writes: what a player is told to make it whole again. None for any other file.
std::optional<std::uint64_t> ProfileSizeBeyondCeiling(const std::filesystem::path& file);

// What a value written to the file reads back as: without its surrounding blanks and one pair
// of enclosing quotes, cut to `bufferSize` - 1 characters.
std::string ProfileValueAsRead(std::string_view written,
                               std::size_t bufferSize = kProfileBufferSize);
// Whether two section or key names name the same one in the file: without regard to case
// (ASCII) and to their surrounding blanks.
bool SameProfileName(std::string_view a, std::string_view b);

// Why WriteProfileString left the file as it was.
enum class ProfileRefusal {
  kNone,
  kWouldNotReadBack,  // the text would not read back as the same key and value
  kPastCeiling,       // the file is larger than kCeilingProfileBytes, or the new text would be
  kLockHeld,          // another holder kept the lock past the wait's bound
  kUnwritable,        // the file or its lock cannot be read, opened or replaced
};

// Sets `key` in `section` to `value`: the key's line is rewritten, or a new line goes after the
// section's last line, or the section is appended; the file is created when missing. Every other
// line stays byte for byte. False, with the file untouched, when it cannot be written, when it is
// larger than kCeilingProfileBytes or the new text would be, or when the text would not read back
// as the same key and value (a line break anywhere, a value that ProfileValueAsRead changes: with
// blanks around it, in enclosing quotes or longer than a caller's buffer holds; an empty key, '='
// in the key or a key that starts like a section or a comment, ']' in the section). Writers of one
// file at once, threads or processes, keep every key they set: each read, change and replacement
// holds an advisory lock on "<file>.lock" beside it; false too when the lock cannot be had within
// the wait's bound (FileLock::Wait, SharedLockDeadline). `refusal`, when given, says why a write
// was refused.
bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value,
                        const std::filesystem::path& file, ProfileRefusal* refusal = nullptr);

}  // namespace platform
