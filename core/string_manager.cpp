#include "core/string_manager.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/core.h"
#include "core/file_manager.h"
#include "framework/log.h"
#include "platform/files/count_rule.h"

namespace {

constexpr std::uint32_t kHeaderSize = 20;  // magic, value, count
constexpr std::uint32_t kEntrySize = 16;

std::uint32_t LoadU32(const unsigned char* bytes) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

bool ReadExact(CFileManager& files, std::uint32_t handle, void* buffer, std::uint32_t count) {
  auto* at = static_cast<unsigned char*>(buffer);
  while (count > 0) {
    const std::uint32_t got = files.Read(handle, at, count);
    if (got == 0) return false;
    at += got;
    count -= got;
  }
  return true;
}

bool ReadU32(CFileManager& files, std::uint32_t handle, std::uint32_t& value) {
  unsigned char bytes[4];
  if (!ReadExact(files, handle, bytes, sizeof bytes)) return false;
  value = LoadU32(bytes);
  return true;
}

// Exactly the stored bytes, up to the first zero byte among them.
bool ReadString(CFileManager& files, std::uint32_t handle, std::uint32_t length,
                std::string& text) {
  std::string bytes(length, '\0');
  if (!ReadExact(files, handle, bytes.data(), length)) return false;
  bytes.resize(std::strlen(bytes.c_str()));
  text = std::move(bytes);
  return true;
}

}  // namespace

CStringManager::CStringManager() = default;

CStringManager::~CStringManager() { Clear(); }

bool CStringManager::Load(const char* fileName) {
  CCore* core = CCore::Installed();
  return core != nullptr && Load(core->m_FileManager, fileName);
}

bool CStringManager::Load(CFileManager& files, const char* fileName) {
  if (fileName == nullptr || *fileName == '\0') return false;
  std::uint32_t handle = 0;
  if (!files.Open(handle, fileName, "rb")) return false;

  // Everything is read into a bank of its own first, checked against the file's size, so that a
  // short or corrupt file changes nothing.
  std::uint32_t headerValue = m_HeaderValue;
  std::map<std::uint32_t, CTextRecord> loaded;
  bool cutHeader = false;
  auto read = [&] {
    const std::int32_t size = files.GetSize(handle);
    if (size < 0) return false;
    // A file that ends inside its header, at the end of a field, with the magic's bytes as far
    // as they go, is a bank without entries: the fields it lacks read as nothing.
    if (size < static_cast<std::int32_t>(kHeaderSize)) {
      const auto have = static_cast<std::uint32_t>(size);
      char magic[kMagicSize] = {};
      const std::uint32_t magicBytes = std::min<std::uint32_t>(have, kMagicSize);
      if (!ReadExact(files, handle, magic, magicBytes) ||
          std::memcmp(magic, kMagic, magicBytes) != 0) {
        return false;
      }
      if (have > kMagicSize && have != kMagicSize + 4) return false;  // a field cut short
      if (have == kMagicSize + 4 && !ReadU32(files, handle, headerValue)) return false;
      cutHeader = true;
      return true;
    }
    char magic[kMagicSize];
    std::uint32_t count = 0;
    if (!ReadExact(files, handle, magic, kMagicSize) ||
        std::memcmp(magic, kMagic, kMagicSize) != 0 || !ReadU32(files, handle, headerValue) ||
        !ReadU32(files, handle, count)) {
      return false;
    }
    const std::uint64_t left = static_cast<std::uint64_t>(size) - kHeaderSize;
    if (!CountFits(count, kEntrySize, left)) return false;

    std::vector<unsigned char> table(std::size_t{count} * kEntrySize);
    if (!ReadExact(files, handle, table.data(), static_cast<std::uint32_t>(table.size()))) {
      return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      const unsigned char* entry = table.data() + std::size_t{i} * kEntrySize;
      CTextRecord& record = loaded[LoadU32(entry)];
      record.m_SoundLength = LoadU32(entry + 4);
      record.m_TextLength = LoadU32(entry + 8);
      record.m_Value = LoadU32(entry + 12);
    }
    std::uint64_t strings = 0;
    for (const auto& [id, record] : loaded)
      strings += std::uint64_t{record.m_SoundLength} + record.m_TextLength;
    if (!CountFits(strings, 1, left - table.size())) return false;

    for (auto& [id, record] : loaded) {
      if (!ReadString(files, handle, record.m_SoundLength, record.m_SoundFile) ||
          !ReadString(files, handle, record.m_TextLength, record.m_Text)) {
        return false;
      }
    }
    return true;
  };
  const bool ok = read();
  files.Close(handle);
  if (!ok) return false;
  if (cutHeader) {
    WriteLog(
        "Attention( CStringManager \\ Load ) : fichier %s tronque dans son en-tete, aucun "
        "texte lu.\n",
        fileName);
  } else if (loaded.empty()) {
    // Every caption of the game would come out blank: said where someone will look.
    WriteLog("Attention( CStringManager \\ Load ) : fichier %s vide, aucun texte lu.\n", fileName);
  }

  m_HeaderValue = headerValue;
  for (auto& [id, record] : loaded) m_Entries.insert_or_assign(id, std::move(record));
  return true;
}

const std::string& CStringManager::GetText(std::uint32_t id) const {
  static const std::string kEmpty;
  if (id == 0) return kEmpty;
  const auto it = m_Entries.find(id);
  return it == m_Entries.end() ? kEmpty : it->second.m_Text;
}

bool CStringManager::GetTexts(std::uint32_t id, std::string& text, std::string& soundFile) const {
  const auto it = m_Entries.find(id);
  if (it == m_Entries.end()) return false;
  text = it->second.m_Text;
  soundFile = it->second.m_SoundFile;
  return true;
}

void CStringManager::Clear() { m_Entries.clear(); }
