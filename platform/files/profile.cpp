#include "platform/files/profile.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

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

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != text.npos; }

// One line of the file: its text without the line end, and the line end as found ("" on a
// last line without one).
struct Line {
  std::string text;
  std::string end;
};

// The file as lines, ready to be looked up and written back unchanged.
class ProfileFile {
 public:
  // No lines when the file is missing; nothing at all when it exists but cannot be read, so
  // that a write never replaces a file it could not read.
  static std::optional<ProfileFile> Load(const std::filesystem::path& path) {
    ProfileFile profile;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) return profile;
    if (error || status.type() != std::filesystem::file_type::regular) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string content;
    char block[4096];
    while (in.read(block, sizeof block) || in.gcount() > 0) {
      content.append(block, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) return std::nullopt;
    std::string_view rest = content;
    if (rest.starts_with(kUtf8Mark)) {
      profile.m_Mark = kUtf8Mark;
      rest.remove_prefix(kUtf8Mark.size());
    }
    while (!rest.empty()) {
      const std::size_t newline = rest.find('\n');
      std::string_view text = rest.substr(0, newline);
      std::string_view end;
      if (newline != rest.npos) {
        end = "\n";
        if (text.ends_with('\r')) {
          text.remove_suffix(1);
          end = "\r\n";
        }
      }
      profile.m_Lines.push_back({std::string(text), std::string(end)});
      rest.remove_prefix(newline == rest.npos ? rest.size() : newline + 1);
    }
    return profile;
  }

  std::optional<std::string_view> Find(std::string_view section, std::string_view key) const {
    const std::optional<std::size_t> line = FindKey(section, key);
    if (!line) return std::nullopt;
    const std::string& text = m_Lines[*line].text;
    return std::string_view(text).substr(text.find('=') + 1);
  }

  void Set(std::string_view section, std::string_view key, std::string_view value) {
    key = Trim(key);
    if (const std::optional<std::size_t> line = FindKey(section, key)) {
      const std::string& text = m_Lines[*line].text;
      const std::string_view written = Trim(std::string_view(text).substr(0, text.find('=')));
      m_Lines[*line].text = std::string(written) + "=" + std::string(value);
      return;
    }
    const std::string keyLine = std::string(key) + "=" + std::string(value);
    for (std::size_t i = 0; i < m_Lines.size(); ++i) {
      const std::optional<std::string_view> name = SectionName(m_Lines[i].text);
      if (!name || !SameName(*name, section)) continue;
      std::size_t last = i;  // the section's last line that is not blank
      for (std::size_t j = i + 1; j < m_Lines.size() && !SectionName(m_Lines[j].text); ++j) {
        if (!Trim(m_Lines[j].text).empty()) last = j;
      }
      Insert(last + 1, keyLine);
      return;
    }
    Insert(m_Lines.size(), "[" + std::string(Trim(section)) + "]");
    Insert(m_Lines.size(), keyLine);
  }

  std::string Text() const {
    std::string text(m_Mark);
    for (const Line& line : m_Lines) text += line.text + line.end;
    return text;
  }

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

  std::optional<std::size_t> FindKey(std::string_view section, std::string_view key) const {
    bool inSection = false;
    for (std::size_t i = 0; i < m_Lines.size(); ++i) {
      if (const std::optional<std::string_view> name = SectionName(m_Lines[i].text)) {
        inSection = SameName(*name, section);
        continue;
      }
      if (!inSection) continue;
      const std::optional<std::string_view> name = KeyName(m_Lines[i].text);
      if (name && SameName(*name, key)) return i;
    }
    return std::nullopt;
  }

  // New lines take the file's own line end; a last line without one gets it first.
  void Insert(std::size_t position, std::string text) {
    std::string end = "\n";
    for (const Line& line : m_Lines) {
      if (!line.end.empty()) {
        end = line.end;
        break;
      }
    }
    if (position == m_Lines.size() && !m_Lines.empty() && m_Lines.back().end.empty()) {
      m_Lines.back().end = end;
    }
    m_Lines.insert(m_Lines.begin() + static_cast<std::ptrdiff_t>(position),
                   Line{std::move(text), end});
  }

  std::string m_Mark;
  std::vector<Line> m_Lines;
};

std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// Replaces the file through a neighbour, so that a failed write leaves the old file whole.
bool ReplaceFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    return false;
  }
  return true;
}

}  // namespace

std::string GetProfileString(std::string_view section, std::string_view key,
                             std::string_view defaultValue, const std::filesystem::path& file,
                             std::size_t bufferSize) {
  if (bufferSize == 0) return {};
  std::string_view value;
  const std::optional<ProfileFile> profile = ProfileFile::Load(file);
  std::optional<std::string_view> found;
  if (profile) found = profile->Find(section, key);
  if (found) {
    value = Unquote(Trim(*found));
  } else {
    value = defaultValue;
    while (!value.empty() && IsBlank(value.back())) value.remove_suffix(1);
  }
  return std::string(value.substr(0, bufferSize - 1));
}

bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value,
                        const std::filesystem::path& file) {
  const std::string_view trimmedKey = Trim(key);
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) ||
      section.find(']') != section.npos || trimmedKey.empty() ||
      trimmedKey.find('=') != trimmedKey.npos || trimmedKey.starts_with('[') ||
      trimmedKey.starts_with(';')) {
    return false;
  }
  std::optional<ProfileFile> profile = ProfileFile::Load(file);
  if (!profile) return false;
  profile->Set(section, key, value);
  return ReplaceFile(file, profile->Text());
}

}  // namespace platform
