#include "core/string_manager.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/engine_interface.h"
#include "core/file_manager.h"
#include "core/file_reads.h"
#include "framework/log.h"
#include "platform/files/count_rule.h"
#include "platform/system/byte_order.h"

namespace {

constexpr std::uint32_t kHeaderSize = 20;  // magic, value, count
constexpr std::uint32_t kEntrySize = 16;

// The bank's bytes, read in order; a read past their end fails.
class BankBytes {
 public:
  explicit BankBytes(const std::vector<unsigned char>& bytes) : m_Bytes(bytes) {}

  std::uint64_t Left() const { return m_Bytes.size() - m_At; }

  bool Read(void* buffer, std::uint64_t count) {
    if (count > Left()) return false;
    if (count > 0) std::memcpy(buffer, m_Bytes.data() + m_At, count);
    m_At += count;
    return true;
  }

  bool ReadU32(std::uint32_t& value) {
    unsigned char bytes[4];
    if (!Read(bytes, sizeof bytes)) return false;
    value = ReadLe32(bytes);
    return true;
  }

  // Exactly the stored bytes, up to the first zero byte among them.
  bool ReadString(std::uint32_t length, std::string& text) {
    if (length > Left()) return false;
    const char* at = reinterpret_cast<const char*>(m_Bytes.data() + m_At);
    text.assign(at, strnlen(at, length));
    m_At += length;
    return true;
  }

 private:
  const std::vector<unsigned char>& m_Bytes;
  std::uint64_t m_At = 0;
};

}  // namespace

CStringManager::CStringManager() = default;

CStringManager::~CStringManager() { Clear(); }

bool CStringManager::Load(const char* fileName) {
  CEngineInterface* engine = InstalledEngine();
  return engine != nullptr && Load(engine->Files(), fileName);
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
    // The bank is read whole first: its counts are checked against the bytes that are really
    // there, never against the size the file (or an archive's listing) states.
    std::vector<unsigned char> bytes;
    if (!ReadFileRest(files, handle, bytes)) return false;
    BankBytes in(bytes);
    // A file that ends inside its header, at the end of a field, with the magic's bytes as far
    // as they go, is a bank without entries: the fields it lacks read as nothing.
    if (in.Left() < kHeaderSize) {
      const auto have = static_cast<std::uint32_t>(in.Left());
      char magic[kMagicSize] = {};
      const std::uint32_t magicBytes = std::min<std::uint32_t>(have, kMagicSize);
      if (!in.Read(magic, magicBytes) || std::memcmp(magic, kMagic, magicBytes) != 0) {
        return false;
      }
      if (have > kMagicSize && have != kMagicSize + 4) return false;  // a field cut short
      if (have == kMagicSize + 4 && !in.ReadU32(headerValue)) return false;
      cutHeader = true;
      return true;
    }
    char magic[kMagicSize];
    std::uint32_t count = 0;
    if (!in.Read(magic, kMagicSize) || std::memcmp(magic, kMagic, kMagicSize) != 0 ||
        !in.ReadU32(headerValue) || !in.ReadU32(count)) {
      return false;
    }
    if (!CountFits(count, kEntrySize, in.Left())) return false;

    for (std::uint32_t i = 0; i < count; ++i) {
      unsigned char entry[kEntrySize];
      if (!in.Read(entry, kEntrySize)) return false;
      CTextRecord& record = loaded[ReadLe32(entry)];
      record.m_SoundLength = ReadLe32(entry + 4);
      record.m_TextLength = ReadLe32(entry + 8);
      record.m_Value = ReadLe32(entry + 12);
    }
    std::uint64_t strings = 0;
    for (const auto& [id, record] : loaded)
      strings += std::uint64_t{record.m_SoundLength} + record.m_TextLength;
    if (!CountFits(strings, 1, in.Left())) return false;

    for (auto& [id, record] : loaded) {
      if (!in.ReadString(record.m_SoundLength, record.m_SoundFile) ||
          !in.ReadString(record.m_TextLength, record.m_Text)) {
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
