#include "platform/files/profile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>

#include "platform/files/count_rule.h"
#include "platform/files/data_path.h"
#include "platform/files/file_lock.h"
#include "platform/files/partial_file.h"

namespace platform {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  a = Trim(a);
  b = Trim(b);
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

// A line break would end the line early; a zero byte ends the text every caller reads back.
bool BreaksTheLine(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != text.npos;
}

// One line of the file, as views into it: its text without the line end, the line end as found
// (the '\r's before "\n" and the "\n", or on a last line without a newline its closing '\r's or
// ""), and where the line starts.
struct Line {
  std::string_view text;
  std::string_view end;
  std::size_t start = 0;
};

// Calls `visit` with each line of `body` in order while it answers true. A line ends at "\n" or
// the end of the file, and the '\r's right before the end are never part of the text ("\r\n",
// "\r\r\n" as an editor that adds a '\r' to each leaves it), on the last line too: a write that
// adds a line after it changes no value it holds. Lines are never kept, so a file of line ends
// costs no more than its bytes.
template <class Visit>
void ForEachLine(std::string_view body, Visit visit) {
  std::size_t at = 0;
  while (at < body.size()) {
    const std::size_t newline = body.find('\n', at);
    const std::size_t next = newline == body.npos ? body.size() : newline + 1;
    Line line{body.substr(at, next - at), {}, at};
    std::size_t endSize = newline == body.npos ? 0 : 1;
    while (line.text.size() > endSize && line.text[line.text.size() - endSize - 1] == '\r') {
      ++endSize;
    }
    line.end = line.text.substr(line.text.size() - endSize);
    line.text.remove_suffix(endSize);
    if (!visit(line)) return;
    at = next;
  }
}

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

enum class Opened { kMissing, kRefused, kOpen };

// Opens the file for reading into `in`: missing, refused (it cannot be opened), or open.
Opened OpenProfile(const std::filesystem::path& path, File& in) {
  in.reset(OpenRegularFile(path, "rb"));
  if (in) return Opened::kOpen;
  return errno == ENOENT || errno == ENOTDIR ? Opened::kMissing : Opened::kRefused;
}

// The file's text, looked up and changed in place, written back unchanged elsewhere.
class ProfileFile {
 public:
  // Empty when the file is missing; nothing at all when it is refused, so that a write never
  // replaces a file it could not read. A file beyond the ceiling is read as far as the last whole
  // line of its first kCeilingProfileBytes bytes: comments a player piled up after the sections
  // leave the game its options, and nothing past the ceiling is read or held.
  static std::optional<ProfileFile> Load(const std::filesystem::path& path) {
    ProfileFile profile;
    File in(nullptr, &std::fclose);
    const Opened opened = OpenProfile(path, in);
    if (opened == Opened::kMissing) return profile;
    if (opened == Opened::kRefused) return std::nullopt;
    profile.m_Body.reserve(static_cast<std::size_t>(
        std::min<std::uint64_t>(OpenFileSize(in.get()), kCeilingProfileBytes)));
    char block[4096];
    std::size_t read = 0;
    // The file may grow while it is read: its size is what comes.
    while (profile.m_Body.size() < kCeilingProfileBytes &&
           (read = std::fread(
                block, 1,
                std::min<std::size_t>(sizeof block, kCeilingProfileBytes - profile.m_Body.size()),
                in.get())) > 0) {
      profile.m_Body.append(block, read);
    }
    if (std::ferror(in.get()) != 0) return std::nullopt;
    if (profile.m_Body.size() == kCeilingProfileBytes && std::fgetc(in.get()) != EOF) {
      profile.m_BeyondCeiling = true;
      const std::size_t lastEnd = profile.m_Body.rfind('\n');
      profile.m_Body.resize(lastEnd == std::string::npos ? 0 : lastEnd + 1);
    }
    if (std::string_view(profile.m_Body).starts_with(kUtf8Mark)) {
      profile.m_Mark = kUtf8Mark;
      profile.m_Body.erase(0, kUtf8Mark.size());
    }
    return profile;
  }

  std::optional<std::string_view> Find(std::string_view section, std::string_view key) const {
    const std::optional<Line> line = FindKey(section, key);
    if (!line) return std::nullopt;
    return line->text.substr(line->text.find('=') + 1);
  }

  void Set(std::string_view section, std::string_view key, std::string_view value) {
    key = Trim(key);
    if (const std::optional<Line> line = FindKey(section, key)) {
      const std::string_view written = Trim(line->text.substr(0, line->text.find('=')));
      m_Body.replace(line->start, line->text.size(),
                     std::string(written) + "=" + std::string(value));
      return;
    }
    const std::string keyLine = std::string(key) + "=" + std::string(value);
    // The first section of that name, up to its last line that is not blank.
    std::optional<Line> last;
    ForEachLine(m_Body, [&](const Line& line) {
      if (const std::optional<std::string_view> name = SectionName(line.text)) {
        if (last) return false;
        if (SameName(*name, section)) last = line;
      } else if (last && !Trim(line.text).empty()) {
        last = line;
      }
      return true;
    });
    if (last) {
      Insert(last->start + last->text.size() + last->end.size(), keyLine);
      return;
    }
    Insert(m_Body.size(), "[" + std::string(Trim(section)) + "]");
    Insert(m_Body.size(), keyLine);
  }

  std::string Text() const { return m_Mark + m_Body; }
  // Whether the file goes on past the ceiling: then it takes no write, which would lose its rest.
  bool BeyondCeiling() const { return m_BeyondCeiling; }

 private:
  static std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    if (!line.starts_with('[')) return std::nullopt;
    line.remove_prefix(1);
    return line.substr(0, line.find(']'));
  }

  // The key part of a "key=value" line; none for sections, comments and lines without '='.
  static std::optional<std::string_view> KeyName(std::string_view line) {
    const std::string_view trimmed = Trim(line);
    if (trimmed.starts_with('[') || trimmed.starts_with(';')) return std::nullopt;
    const std::size_t equals = line.find('=');
    if (equals == line.npos) return std::nullopt;
    return line.substr(0, equals);
  }

  std::optional<Line> FindKey(std::string_view section, std::string_view key) const {
    bool inSection = false;
    std::optional<Line> found;
    ForEachLine(m_Body, [&](const Line& line) {
      if (const std::optional<std::string_view> name = SectionName(line.text)) {
        inSection = SameName(*name, section);
        return true;
      }
      const std::optional<std::string_view> name = KeyName(line.text);
      if (inSection && name && SameName(*name, key)) found = line;
      return !found;
    });
    return found;
  }

  // A new line takes the file's own line end; a last line without one gets it first.
  void Insert(std::size_t position, const std::string& text) {
    const std::size_t newline = m_Body.find('\n');
    const std::string_view end = newline == m_Body.npos                       ? "\n"
                                 : newline > 0 && m_Body[newline - 1] == '\r' ? "\r\n"
                                                                              : "\n";
    std::string line = text + std::string(end);
    if (position == m_Body.size() && !m_Body.empty() && m_Body.back() != '\n') {
      // A last line that ends in '\r' ends there already: the newline completes its end.
      line.insert(0, m_Body.back() == '\r' ? std::string_view("\n") : end);
    }
    m_Body.insert(position, line);
  }

  std::string m_Mark;
  std::string m_Body;  // the text after the mark
  bool m_BeyondCeiling = false;
};

std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::string_view kLockSuffix = ".lock";

// Replaces the file through a neighbour of this write's own, so that a failed write or a power
// cut leaves the old file whole.
bool ReplaceFile(const std::filesystem::path& path, const std::string& text) {
  PartialFile out;
  if (!out.Create(path, kTemporarySuffix)) return false;
  if (std::fwrite(text.data(), 1, text.size(), out.File()) != text.size()) return false;
  return out.Commit();
}

}  // namespace

std::string GetProfileString(std::string_view section, std::string_view key,
                             std::string_view defaultValue, const std::filesystem::path& file,
                             std::size_t bufferSize) {
  if (bufferSize == 0) return {};
  const std::optional<ProfileFile> profile = ProfileFile::Load(file);
  std::optional<std::string_view> found;
  if (profile) found = profile->Find(section, key);
  if (found) return ProfileValueAsRead(*found, bufferSize);
  std::string_view value = defaultValue;
  while (!value.empty() && IsBlank(value.back())) value.remove_suffix(1);
  return std::string(value.substr(0, bufferSize - 1));
}

bool ProfileRefused(const std::filesystem::path& file) {
  File in(nullptr, &std::fclose);
  return OpenProfile(file, in) == Opened::kRefused;
}

std::optional<std::uint64_t> ProfileSizeBeyondCeiling(const std::filesystem::path& file) {
  File in(OpenRegularFile(file, "rb"), &std::fclose);
  if (!in) return std::nullopt;
  const std::uint64_t size = OpenFileSize(in.get());
  if (size <= kCeilingProfileBytes) return std::nullopt;
  return size;
}

std::string ProfileValueAsRead(std::string_view written, std::size_t bufferSize) {
  if (bufferSize == 0) return {};
  return std::string(Unquote(Trim(written)).substr(0, bufferSize - 1));
}

bool SameProfileName(std::string_view a, std::string_view b) { return SameName(a, b); }

bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value,
                        const std::filesystem::path& file, ProfileRefusal* refusal) {
  ProfileRefusal ignored;
  ProfileRefusal& why = refusal != nullptr ? *refusal : ignored;
  why = ProfileRefusal::kNone;
  const std::string_view trimmedKey = Trim(key);
  if (BreaksTheLine(section) || BreaksTheLine(key) || BreaksTheLine(value) ||
      ProfileValueAsRead(value) != value || section.find(']') != section.npos ||
      trimmedKey.empty() || trimmedKey.find('=') != trimmedKey.npos ||
      trimmedKey.starts_with('[') || trimmedKey.starts_with(';')) {
    why = ProfileRefusal::kWouldNotReadBack;
    return false;
  }
  // Another game run from the same folder may change another key at the same time: the file is
  // read, changed and replaced under a lock beside it, so that no write undoes another. The
  // lock's own file is never replaced, as the profile is.
  std::filesystem::path lockPath = file;
  lockPath += kLockSuffix;
  FileLock lock;
  if (!lock.Wait(lockPath)) {
    why = errno == ETIMEDOUT ? ProfileRefusal::kLockHeld : ProfileRefusal::kUnwritable;
    return false;
  }
  RemoveLeftoversOf(file, kTemporarySuffix);
  std::optional<ProfileFile> profile = ProfileFile::Load(file);
  if (!profile) {
    why = ProfileRefusal::kUnwritable;
    return false;
  }
  // A file past the ceiling would take no later write and be read only in part.
  if (profile->BeyondCeiling()) {
    why = ProfileRefusal::kPastCeiling;
    return false;
  }
  profile->Set(section, key, value);
  const std::string text = profile->Text();
  if (text.size() > kCeilingProfileBytes) {
    why = ProfileRefusal::kPastCeiling;
    return false;
  }
  if (!ReplaceFile(file, text)) {
    why = ProfileRefusal::kUnwritable;
    return false;
  }
  return true;
}

}  // namespace platform
