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

  // The bank is read whole first and its counts and lengths checked against the bytes that are
  // really there, never against the size the file (or an archive's listing) states. Only a wrong
  // magic refuses it: a bank cut short keeps every record whose two strings it holds whole.
  std::vector<unsigned char> bytes;
  ReadFileRest(files, handle, bytes);  // what came is what the file holds
  files.Close(handle);
  BankBytes in(bytes);

  // Bytes the file does not have read as the magic's, as far as they go.
  char magic[kMagicSize] = {};
  const auto magicBytes =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(in.Left(), kMagicSize));
  if (!in.Read(magic, magicBytes) || std::memcmp(magic, kMagic, magicBytes) != 0) return false;

  // A header field cut short reads as nothing: the value stays, the count is 0.
  std::uint32_t headerValue = m_HeaderValue;
  std::uint32_t count = 0;
  const bool headerWhole = magicBytes == kMagicSize && in.ReadU32(headerValue) && in.ReadU32(count);
  m_HeaderValue = headerValue;
  if (!headerWhole) {
    WriteLog(
        "Attention( CStringManager \\ Load ) : fichier %s tronque dans son en-tete, aucun "
        "texte lu.\n",
        fileName);
    return true;
  }

  std::map<std::uint32_t, CTextRecord> loaded;
  std::uint32_t records = count;  // what the file announces
  std::uint32_t whole = 0;        // records whose strings the file holds
  // The strings lie after the whole table: a table cut short leaves no record its strings.
  if (CountFits(count, kEntrySize, in.Left())) {
    for (std::uint32_t i = 0; i < count; ++i) {
      unsigned char entry[kEntrySize];
      in.Read(entry, kEntrySize);
      CTextRecord& record = loaded[ReadLe32(entry)];
      record.m_SoundLength = ReadLe32(entry + 4);
      record.m_TextLength = ReadLe32(entry + 8);
      record.m_Value = ReadLe32(entry + 12);
    }
    records = static_cast<std::uint32_t>(loaded.size());
    // In id order, each record's strings after the last one's: the first that runs past the
    // end ends the reading, and neither it nor those after it are added.
    for (auto it = loaded.begin(); it != loaded.end(); ++it, ++whole) {
      CTextRecord& record = it->second;
      if (std::uint64_t{record.m_SoundLength} + record.m_TextLength > in.Left()) {
        loaded.erase(it, loaded.end());
        break;
      }
      in.ReadString(record.m_SoundLength, record.m_SoundFile);
      in.ReadString(record.m_TextLength, record.m_Text);
    }
  }

  if (whole < records) {
    // The game starts, and the captions past the cut are blank: said where someone will look.
    WriteLog(
        "Attention( CStringManager \\ Load ) : fichier %s tronque, textes lus : %u sur %u ; les "
        "autres sont vides !\n",
        fileName, whole, records);
  } else if (loaded.empty()) {
    // Every caption of the game would come out blank: said where someone will look.
    WriteLog("Attention( CStringManager \\ Load ) : fichier %s vide, aucun texte lu.\n", fileName);
  }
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
