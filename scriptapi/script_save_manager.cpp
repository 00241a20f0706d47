#include "scriptapi/script_save_manager.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/file_manager.h"
#include "engine/core.h"
#include "engine/script_globals.h"
#include "framework/directdraw_surface.h"
#include "framework/directdraw_window.h"
#include "framework/log.h"
#include "framework/pixel_buffer.h"
#include "framework/pixel_convert.h"
#include "platform/files/count_rule.h"
#include "platform/files/data_path.h"
#include "platform/files/growing_read.h"
#include "platform/input/keyboard_layout.h"
#include "platform/system/byte_order.h"
#include "platform/system/format_text.h"
#include "script/script_manager.h"
#include "scriptapi/api_interface.h"
#include "ui/interface.h"
#include "ui/item.h"

namespace {

constexpr char kMagic[3] = {'S', 'A', 'V'};
constexpr const char* kTemporaryDescription = "temporaire";
// Every save file's name starts so; its partial copies end so.
constexpr const char* kPartialPrefix = "Save";
constexpr const char* kPartialSuffix = ".new";
constexpr std::uint32_t kThumbnailFormat = kPixelFormatA8R8G8B8;
// A new save whose name another game took first tries the next free one, this many times.
constexpr int kNewNameAttempts = 64;

// A player name becomes a folder name: nothing in it may lead out of the user folder.
bool IsSafePlayerName(const char* name) {
  if (name == nullptr) return false;
  const std::string_view text(name);
  if (text.find("..") != std::string_view::npos) return false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '/' || c == ':' || byte < 0x20 || byte == 0x7f) return false;
  }
  return true;
}

// A save's name holds its slot whatever stands there: a file that is no save, a folder, a FIFO, a
// link. The listing runs over such a name, a new save never goes to it, and a slot is empty only
// where nothing stands: every save that answers true is one the listing shows.
bool HoldsSlot(const std::string& path) { return platform::DataNameTaken(path); }

// The file of save number `number` in the player's folder `folder`.
std::string SaveFileIn(const std::string& folder, std::int64_t number) {
  return folder + FormatText("\\Save.%03lld", static_cast<long long>(number));
}

bool LocalTime(std::tm& time) {
  const std::time_t now = std::time(nullptr);
  return localtime_r(&now, &time) != nullptr;
}

std::string CurrentDate(bool seconds) {
  std::tm time{};
  if (!LocalTime(time)) return {};
  return CScriptSaveManager::FormatDate(time, platform::KeyboardLayoutId(), seconds);
}

bool HasSurface(const std::unique_ptr<CDirectDrawSurface>& surface) {
  return surface != nullptr && surface->GetInterface() != nullptr;
}

CInterface* RootInterface() { return Core().GetRootInterface(); }

// A data path as the player finds the file: whole, without "..".
std::string ShownPath(const std::string& path) {
  const std::filesystem::path real = platform::ResolveDataPath(path);
  std::error_code error;
  const std::filesystem::path whole = std::filesystem::absolute(real, error);
  return (error ? real : whole).lexically_normal().string();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CSaveFile

bool CSaveFile::OpenRead(const std::string& path) {
  Close();
  m_File = platform::OpenDataFile(path, "rb");
  if (m_File == nullptr) return false;
  m_Writing = false;
  m_Size = platform::OpenFileSize(m_File);
  m_Position = 0;
  m_Failed = false;
  return true;
}

bool CSaveFile::OpenWrite(const std::string& target) {
  Close();
  if (!m_Partial.Create(platform::ResolveDataPath(target), kPartialSuffix)) return false;
  m_File = m_Partial.File();
  m_Size = 0;
  m_Position = 0;
  m_Failed = false;
  m_Writing = true;
  return true;
}

bool CSaveFile::Commit() {
  if (!m_Writing) return false;
  m_File = nullptr;
  m_Writing = false;
  if (m_Failed) {
    m_Partial.Discard();
    return false;
  }
  // Synced to the disk before it replaces the old save.
  return m_Partial.Commit();
}

bool CSaveFile::CommitNew(const std::string& target) {
  if (!m_Writing) return false;
  m_File = nullptr;  // the partial file closes its stream
  if (m_Failed) {
    m_Writing = false;
    m_Partial.Discard();
    errno = EIO;
    return false;
  }
  if (m_Partial.CommitNew(platform::ResolveDataPath(target))) {
    m_Writing = false;
    return true;
  }
  // A target taken meanwhile keeps the file for another one; any other failure dropped it.
  if (errno != EEXIST) m_Writing = false;
  return false;
}

bool CSaveFile::Close() {
  if (m_Writing) {
    m_File = nullptr;
    m_Writing = false;
    m_Partial.Discard();
    return false;
  }
  if (m_File == nullptr) return false;
  return std::fclose(std::exchange(m_File, nullptr)) == 0 && !m_Failed;
}

bool CSaveFile::Write(const void* bytes, std::size_t count) {
  if (m_File == nullptr || m_Failed) return false;
  if (count != 0 && std::fwrite(bytes, 1, count, m_File) != count) m_Failed = true;
  return !m_Failed;
}

bool CSaveFile::WriteU32(std::uint32_t value) {
  std::uint8_t bytes[4];
  WriteLe32(bytes, value);
  return Write(bytes, sizeof bytes);
}

bool CSaveFile::WriteFloat(float value) { return WriteU32(std::bit_cast<std::uint32_t>(value)); }

bool CSaveFile::WriteText(std::string_view text) {
  if (text.size() > kMaxTextLength) return false;
  return WriteU32(static_cast<std::uint32_t>(text.size())) && Write(text.data(), text.size());
}

bool CSaveFile::Read(void* bytes, std::size_t count) {
  if (m_File == nullptr || !CountFits(count, 1, Remaining())) return false;
  if (count != 0 && std::fread(bytes, 1, count, m_File) != count) return false;
  m_Position += count;
  return true;
}

bool CSaveFile::ReadU32(std::uint32_t& value) {
  std::uint8_t bytes[4];
  if (!Read(bytes, sizeof bytes)) return false;
  value = ReadLe32(bytes);
  return true;
}

bool CSaveFile::ReadFloat(float& value) {
  std::uint32_t bits;
  if (!ReadU32(bits)) return false;
  value = std::bit_cast<float>(bits);
  return true;
}

bool CSaveFile::ReadText(std::string& text) {
  std::uint32_t length = 0;
  if (!ReadU32(length) || length > kMaxTextLength || !CountFits(length, 1, Remaining())) {
    return false;
  }
  std::string value(length, '\0');
  if (!Read(value.data(), length)) return false;
  text = std::move(value);
  return true;
}

bool CSaveFile::Skip(std::uint64_t count) {
  if (m_File == nullptr || !CountFits(count, 1, Remaining())) return false;
  if (std::fseek(m_File, static_cast<long>(m_Position + count), SEEK_SET) != 0) return false;
  m_Position += count;
  return true;
}

std::int64_t CSaveFile::Tell() const { return m_File == nullptr ? -1 : std::ftell(m_File); }

bool CSaveFile::Seek(std::int64_t position) {
  if (m_File == nullptr || position < 0) return false;
  if (std::fseek(m_File, static_cast<long>(position), SEEK_SET) != 0) return false;
  m_Position = static_cast<std::uint64_t>(position);
  return true;
}

std::uint64_t CSaveFile::Remaining() const { return m_Position < m_Size ? m_Size - m_Position : 0; }

// ---------------------------------------------------------------------------------------------
// CScriptSaveManager

CScriptSaveManager::CScriptSaveManager() = default;
CScriptSaveManager::~CScriptSaveManager() = default;

bool CScriptSaveManager::Create(std::int32_t capacity, float scale) {
  m_Capacity = capacity;
  const CCore& core = Core();
  m_ThumbnailWidth = static_cast<std::int32_t>(float(core.Display().m_ScreenWidth) * scale + 0.5f);
  m_ThumbnailHeight =
      static_cast<std::int32_t>(float(core.Display().m_ScreenHeight) * scale + 0.5f);
  try {
    MakeSurfaces();
    const CPixelFormat format(kThumbnailFormat);
    m_RowBuffer = std::make_unique<CMemoryPixelBuffer>(m_ThumbnailWidth, m_ThumbnailHeight, format);
    m_ThumbnailCopy =
        std::make_unique<CMemoryPixelBuffer>(m_ThumbnailWidth, m_ThumbnailHeight, format);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

void CScriptSaveManager::MakeSurfaces() {
  const CCore& core = Core();
  m_ShownThumbnail.reset();
  m_CapturedThumbnail.reset();
  m_ShownThumbnail = std::make_unique<CDirectDrawSurface>(m_ThumbnailWidth, m_ThumbnailHeight,
                                                          core.Display().m_ScreenFormat,
                                                          SurfaceFlag::kLocalVideoMemory);
  m_CapturedThumbnail = std::make_unique<CDirectDrawSurface>(m_ThumbnailWidth, m_ThumbnailHeight,
                                                             core.Display().m_ScreenFormat,
                                                             SurfaceFlag::kLocalVideoMemory);
}

std::string CScriptSaveManager::UserFolder() const {
  return Core().Files().GetRoot() + "..\\Users\\" + m_PlayerName;
}

bool CScriptSaveManager::SlotPath(std::int32_t slot, std::string& path) const {
  if (slot == -1 || m_PlayerRefused) return false;
  if (slot >= 0) {
    path = SaveFileIn(UserFolder(), slot);
  } else {
    path = UserFolder() + FormatText("\\Save%03lld.tmp", -static_cast<long long>(slot));
  }
  return true;
}

std::string CScriptSaveManager::TemporaryPath() const {
  // Without an install path the file stays in the current folder, not at the file system's root.
  const std::string& folder = Core().InstallPath();
  return folder.empty() ? std::string("Save.tmp") : folder + "\\Save.tmp";
}

bool CScriptSaveManager::SaveGame(std::int32_t slot, const char* description) {
  m_StoreChanges.Changed();  // stops a walk that a tag method ran this save from
  std::string path;
  bool fresh = false;  // a new save that must replace no file
  if (slot < -1) {
    if (!SlotPath(slot, path)) {
      WriteLog("Erreur ( CSaveManager \\ SaveGame ) : nom de joueur invalide !");
      return false;
    }
  } else if (description == nullptr) {
    path = TemporaryPath();
    slot = -1;
  } else if (slot == -1) {
    return false;  // no file of its own
  } else if (static_cast<std::size_t>(slot) < m_Paths.size()) {
    path = m_Paths[static_cast<std::size_t>(slot)];
  } else if (!NewSavePath(slot, path)) {
    WriteLog("Erreur ( CSaveManager \\ SaveGame ) : nom de joueur invalide !");
    return false;
  } else {
    fresh = true;
  }

  const std::filesystem::path folder = platform::ResolveDataPath(path).parent_path();
  if (slot != -1) {
    // A player's first save makes the player's folder.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
  }
  // A save cut off before its rename (the game killed while it wrote) leaves its partial file
  // behind; nothing reads one, so the next save clears those whose writer is gone.
  platform::RemoveLeftovers(folder, kPartialPrefix, kPartialSuffix);
  bool written = false;
  try {
    written = WriteSave(path, slot, description, fresh);
  } catch (const std::exception&) {
    written = false;
  }
  if (written) return true;
  // A read-only folder or a full disk: the player learns which file did not come.
  WriteLog("Erreur ( CSaveManager \\ SaveGame ) : ecriture de %s impossible !\n",
           ShownPath(path).c_str());
  return false;
}

bool CScriptSaveManager::WriteSave(std::string& path, std::int32_t slot, const char* description,
                                   bool fresh) {
  CSaveFile file;
  if (!file.OpenWrite(path)) return false;
  const bool header = file.Write(kMagic, sizeof kMagic) && file.WriteByte(kVersion);
  const std::int64_t countAt = file.Tell();
  if (!header || countAt < 0 || !file.WriteU32(0) ||
      !file.WriteText(description != nullptr ? description : kTemporaryDescription) ||
      !file.WriteText(CurrentDate(true))) {
    return false;
  }
  if (slot >= 0) {
    if (!file.WriteU32(static_cast<std::uint32_t>(m_ThumbnailWidth)) ||
        !file.WriteU32(static_cast<std::uint32_t>(m_ThumbnailHeight))) {
      return false;
    }
    if (m_RowBuffer != nullptr) {
      if (HasSurface(m_CapturedThumbnail)) ConvertSurface(*m_RowBuffer, *m_CapturedThumbnail);
      CPixelBufferLock lock(*m_RowBuffer, PixelBufferFlag::kLockedSource);
      const std::size_t rowBytes = std::size_t(m_ThumbnailWidth) * 4;
      for (std::int32_t y = 0; y < m_ThumbnailHeight; ++y) {
        if (!file.Write(m_RowBuffer->PixelAddress(0, y), rowBytes)) return false;
      }
    }
    if (HasSurface(m_ShownThumbnail) && HasSurface(m_CapturedThumbnail)) {
      CDirectDrawSurface::Blit(*m_ShownThumbnail, *m_CapturedThumbnail);
    }
  }
  const std::int32_t count = WriteRecords(file);
  if (count < 0) return false;
  if (!file.Seek(countAt) || !file.WriteU32(static_cast<std::uint32_t>(count))) return false;
  if (!fresh) return file.Commit();
  // Another game may have saved under the same new name meanwhile: this save then takes the
  // next name no file holds instead of replacing that one.
  for (int attempt = 0; attempt < kNewNameAttempts; ++attempt) {
    if (file.CommitNew(path)) return true;
    if (errno != EEXIST || !FreeSavePath(path)) return false;
  }
  return false;
}

std::int32_t CScriptSaveManager::WriteRecords(CSaveFile& file) {
  const std::uint32_t mark = m_StoreChanges.Mark();
  std::int32_t count = 0;
  for (const auto& [registered, type] : m_Variables) {
    // A copy: a re-initialisation run by a tag method empties the list under the walk.
    const std::string name = registered;
    bool written = false;
    switch (type) {
      case kNumber: {
        float value = 0.0f;
        written = GetScriptGlobalNumber(name.c_str(), value) && file.WriteByte(kNumber) &&
                  file.WriteText(name) && file.WriteFloat(value);
        break;
      }
      case kText: {
        std::string value;
        written = GetScriptGlobalString(name.c_str(), value) && file.WriteByte(kText) &&
                  file.WriteText(name) && file.WriteText(value);
        break;
      }
      case kFlag: {
        bool value = false;
        written = GetScriptGlobalBool(name.c_str(), value) && file.WriteByte(kFlag) &&
                  file.WriteText(name) && file.WriteByte(value ? 1 : 0);
        break;
      }
      case kInventory: {
        CInterface* root = RootInterface();
        if (root == nullptr) continue;  // no inventory to write
        // An object in hand belongs to the game as if it lay in its box: an interface that
        // keeps the boxes lists it there, and one the listing left out goes at the row's end.
        CItem* held = root->GetDraggedItem();
        std::vector<CItem*> listed;
        for (const char* item = root->GetNextInventoryItemName(true); item != nullptr;
             item = root->GetNextInventoryItemName(false)) {
          if (!file.WriteByte(kInventory) || !file.WriteText(item)) return -1;
          ++count;
          listed.push_back(Core().GetRegisteredItem(item));
          if (held != nullptr && held->GetName() == item) held = nullptr;
        }
        if (held != nullptr && !root->IsInventoryItem(held)) {
          listed.push_back(held);
          if (root->CanHoldInventory(listed)) {
            if (!file.WriteByte(kInventory) || !file.WriteText(held->GetName())) return -1;
            ++count;
          }
        }
        continue;
      }
      default:
        break;
    }
    if (m_StoreChanges.ChangedSince(mark)) {
      // A tag method run by the read started a save, a load or a re-initialisation: nothing of
      // the walk is used, the rest belonging to a game that is no longer the one saved.
      WriteLog("Erreur ( CSaveManager \\ SaveGame ) : sauvegarde interrompue apres %s\n",
               name.c_str());
      return -1;
    }
    if (!written) return -1;
    ++count;
  }
  return count;
}

const char* CScriptSaveManager::ReadHeader(CSaveFile& file, CHeader& header, bool thumbnail) {
  static constexpr char kNotASave[] = "ce n'est pas une sauvegarde (signature SAV absente) !";
  static constexpr char kHeaderCut[] = "en-tete coupe ou invalide !";
  static constexpr char kThumbnailCut[] = "vignette coupee ou invalide !";
  char magic[sizeof kMagic];
  std::uint8_t version = 0;
  if (!file.Read(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0) {
    return kNotASave;
  }
  if (!file.ReadByte(version) || !file.ReadU32(header.m_Count) ||
      !file.ReadText(header.m_Description) || !file.ReadText(header.m_Date)) {
    return kHeaderCut;
  }
  if (!thumbnail) return nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  if (!file.ReadU32(width) || !file.ReadU32(height) || width > kMaxThumbnailSide ||
      height > kMaxThumbnailSide) {
    return kThumbnailCut;
  }
  if (!CountFits(std::uint64_t{width} * height, 4, file.Remaining())) return kThumbnailCut;
  const std::uint64_t bytes = std::uint64_t{width} * height * 4;
  // A thumbnail of another size (a save made at another screen size) is passed over.
  header.m_HasThumbnail = m_RowBuffer != nullptr && width != 0 && height != 0 &&
                          width == static_cast<std::uint32_t>(m_ThumbnailWidth) &&
                          height == static_cast<std::uint32_t>(m_ThumbnailHeight);
  if (!header.m_HasThumbnail) return file.Skip(bytes) ? nullptr : kThumbnailCut;
  const bool whole = ReadGrowing(header.m_Rows, bytes, [&](auto* at, std::size_t n) {
    return file.Read(at, n) ? n : std::size_t{0};
  });
  return whole ? nullptr : kThumbnailCut;
}

void CScriptSaveManager::ShowThumbnail(const std::vector<std::uint8_t>& rows) {
  {
    CPixelBufferLock lock(*m_RowBuffer, PixelBufferFlag::kLockedDestination);
    const std::size_t rowBytes = std::size_t(m_ThumbnailWidth) * 4;
    for (std::int32_t y = 0; y < m_ThumbnailHeight; ++y) {
      std::memcpy(m_RowBuffer->PixelAddress(0, y), rows.data() + rowBytes * std::size_t(y),
                  rowBytes);
    }
  }
  if (HasSurface(m_ShownThumbnail)) ConvertSurface(*m_ShownThumbnail, *m_RowBuffer);
  ConvertSurface(*m_ThumbnailCopy, *m_RowBuffer);
  m_ThumbnailShown = true;
}

bool CScriptSaveManager::LoadGame(std::int32_t slot) {
  m_StoreChanges.Changed();  // stops a walk that a tag method ran this load from
  m_InventoryNotCleared = true;
  std::string path;
  if (slot >= 0) {
    if (static_cast<std::size_t>(slot) >= m_Paths.size()) return false;
    path = m_Paths[static_cast<std::size_t>(slot)];
  } else if (slot < -1) {
    if (!SlotPath(slot, path)) {
      WriteLog("Erreur ( CSaveManager \\ LoadGame ) : nom de joueur invalide !");
      return false;
    }
  } else {
    path = TemporaryPath();
  }

  // The whole file is read before anything changes: a cut save loses nothing.
  CHeader header;
  if (ReadSave(path, slot >= 0, header, "LoadGame") != ReadOutcome::kRead) return false;
  if (!CheckRecords()) {
    m_Pending.clear();
    return false;
  }
  if (slot >= 0) {
    try {
      if (header.m_HasThumbnail) {
        ShowThumbnail(header.m_Rows);
      } else {
        m_ThumbnailShown = false;
      }
    } catch (const std::exception&) {
      m_ThumbnailShown = false;
    }
  }
  const std::uint32_t mark = m_StoreChanges.Mark();
  const bool applied = ApplyRecords();
  // What a tag method started inside the load (a save, a load, a re-initialisation) has the
  // game from there on, the inventory's state included.
  if (m_StoreChanges.ChangedSince(mark)) return false;
  LetGoOfHeldItem();
  return applied;
}

void CScriptSaveManager::LetGoOfHeldItem() {
  CInterface* root = RootInterface();
  CItem* held = root != nullptr && !root->IsRetired() ? root->GetDraggedItem() : nullptr;
  if (held == nullptr) return;
  // The loaded game holds nothing in hand: what it holds lies in its boxes. A save that set no
  // inventory keeps the one before, and the object in hand goes back to its box there.
  const bool keptInventory = m_InventoryNotCleared && !root->IsInventoryItem(held);
  root->SetDraggedItem(nullptr);
  if (keptInventory) root->AddInventoryItem(held);
}

CScriptSaveManager::ReadOutcome CScriptSaveManager::ReadSave(const std::string& path,
                                                             bool thumbnail, CHeader& header,
                                                             const char* operation) {
  m_Pending.clear();
  CSaveFile file;
  if (!file.OpenRead(path)) {
    if (!HoldsSlot(path)) return ReadOutcome::kMissing;
    // Listed as a save that cannot be read: choosing it says so.
    WriteLog(
        "Erreur ( CSaveManager \\ %s ) : sauvegarde %s illisible : ce n'est pas un "
        "fichier lisible !\n",
        operation, ShownPath(path).c_str());
    return ReadOutcome::kBroken;
  }
  const char* headerProblem = ReadHeader(file, header, thumbnail);
  const bool headerRead = headerProblem == nullptr;
  std::uint32_t read = 0;
  while (headerRead && read < header.m_Count && ReadRecord(file) > 0) ++read;
  if (headerRead && read == header.m_Count) return ReadOutcome::kRead;
  m_Pending.clear();
  // A cut or damaged save would otherwise do nothing when chosen, without a word.
  const std::string name = ShownPath(path);
  if (!headerRead) {
    WriteLog("Erreur ( CSaveManager \\ %s ) : sauvegarde %s illisible : %s\n", operation,
             name.c_str(), headerProblem);
  } else {
    WriteLog(
        "Erreur ( CSaveManager \\ %s ) : sauvegarde %s illisible : enregistrement %u sur %u "
        "coupe ou invalide !\n",
        operation, name.c_str(), read + 1, header.m_Count);
  }
  return ReadOutcome::kBroken;
}

std::int32_t CScriptSaveManager::ReadRecord(CSaveFile& file) {
  std::uint8_t type = 0;
  if (!file.ReadByte(type)) return -1;
  if (type == 0 || type > kInventory) return type;
  CRecord record;
  record.m_Type = type;
  std::string name;
  std::string text;
  if (!file.ReadText(name)) return -1;
  record.m_Name = name.c_str();
  bool read = true;
  switch (type) {
    case kNumber:
      read = file.ReadFloat(record.m_Number);
      break;
    case kText:
      read = file.ReadText(text);
      record.m_Text = text.c_str();
      break;
    case kFlag: {
      std::uint8_t byte = 0;
      read = file.ReadByte(byte);
      record.m_Flag = byte == 1;
      break;
    }
    default:
      break;
  }
  if (!read) return -1;
  AddPending(record);
  return type;
}

void CScriptSaveManager::AddPending(const CRecord& record) {
  m_Pending += static_cast<char>(record.m_Type);
  m_Pending.append(record.m_Name, std::strlen(record.m_Name) + 1);
  switch (record.m_Type) {
    case kNumber:
      AppendLe32(m_Pending, std::bit_cast<std::uint32_t>(record.m_Number));
      break;
    case kText:
      m_Pending.append(record.m_Text, std::strlen(record.m_Text) + 1);
      break;
    case kFlag:
      m_Pending += static_cast<char>(record.m_Flag ? 1 : 0);
      break;
    default:
      break;
  }
}

template <class Visit>
bool CScriptSaveManager::ForEachPending(const std::string& pending, Visit visit) {
  std::size_t at = 0;
  while (at < pending.size()) {
    CRecord record;
    record.m_Type = static_cast<std::uint8_t>(pending[at++]);
    record.m_Name = pending.c_str() + at;
    at += std::strlen(record.m_Name) + 1;
    switch (record.m_Type) {
      case kNumber:
        record.m_Number = std::bit_cast<float>(
            ReadLe32(reinterpret_cast<const std::uint8_t*>(pending.data() + at)));
        at += 4;
        break;
      case kText:
        record.m_Text = pending.c_str() + at;
        at += std::strlen(record.m_Text) + 1;
        break;
      case kFlag:
        record.m_Flag = pending[at++] != 0;
        break;
      default:
        break;
    }
    if (!visit(record)) return false;
  }
  return true;
}

bool CScriptSaveManager::CheckRecords() const {
  std::vector<CItem*> items;
  bool globals = false;
  const bool known = ForEachPending(m_Pending, [&](const CRecord& record) {
    if (record.m_Type != kInventory) {
      globals = globals || record.m_Type <= kFlag;
      return true;
    }
    CItem* item = Core().GetRegisteredItem(record.m_Name);
    if (item == nullptr) {
      WriteLog("Erreur ( CSaveManager \\ LoadGame ) : objet inconnu dans l'inventaire : %s\n",
               record.m_Name);
      return false;
    }
    items.push_back(item);
    return true;
  });
  if (!known) return false;
  if (globals && Core().Scripts().GetState() == nullptr) return false;
  if (items.empty()) return true;
  CInterface* root = RootInterface();
  if (root == nullptr || !root->CanHoldInventory(items)) {
    WriteLog("Erreur ( CSaveManager \\ LoadGame ) : l'inventaire ne peut pas etre restaure\n");
    return false;
  }
  return true;
}

bool CScriptSaveManager::ApplyRecords() {
  const std::string records = std::move(m_Pending);
  m_Pending.clear();
  const std::uint32_t mark = m_StoreChanges.Mark();
  return ForEachPending(records, [&](const CRecord& record) {
    bool applied = false;
    switch (record.m_Type) {
      case kNumber:
        applied = SetScriptGlobalNumber(record.m_Name, record.m_Number);
        break;
      case kText:
        applied = SetScriptGlobalString(record.m_Name, record.m_Text);
        break;
      case kFlag:
        applied = SetScriptGlobalBool(record.m_Name, record.m_Flag);
        break;
      case kInventory:
        if (m_InventoryNotCleared) {
          m_InventoryNotCleared = false;
          if (CInterface* root = RootInterface()) root->ClearInventory();
        }
        applied = ScriptAddInventoryItem(record.m_Name) == 0;
        break;
      default:
        break;
    }
    if (m_StoreChanges.ChangedSince(mark)) {
      // A tag method run by the write started a save, a load or a re-initialisation: the rest
      // belongs to a game that is no longer the one loaded.
      WriteLog("Erreur ( CSaveManager \\ LoadGame ) : chargement interrompu apres %s\n",
               record.m_Name);
      return false;
    }
    if (!applied) {
      // Only a script that refuses a value it accepted before gets here.
      WriteLog("Erreur ( CSaveManager \\ LoadGame ) : la variable %s n'a pas pu etre restauree\n",
               record.m_Name);
    }
    return applied;
  });
}

bool CScriptSaveManager::SelectGame(std::int32_t slot, bool* unreadable) {
  if (m_Paths.empty()) return false;
  if (static_cast<std::uint32_t>(slot) >= m_Paths.size()) {
    m_ThumbnailShown = false;
    return false;
  }
  CHeader header;
  const ReadOutcome outcome =
      ReadSave(m_Paths[static_cast<std::size_t>(slot)], true, header, "SelectGame");
  m_Pending.clear();
  if (outcome == ReadOutcome::kMissing) return false;
  if (outcome == ReadOutcome::kBroken) {
    if (unreadable != nullptr) *unreadable = true;
    m_ThumbnailShown = false;  // no picture of a save that will not load
    return false;
  }
  if (!header.m_HasThumbnail) {
    m_ThumbnailShown = false;  // nothing of this save to show
    return false;
  }
  try {
    ShowThumbnail(header.m_Rows);
  } catch (const std::exception&) {
    m_ThumbnailShown = false;
    return false;
  }
  return true;
}

bool CScriptSaveManager::IsEmpty(std::int32_t slot) {
  std::string path;
  if (slot == -1) return false;
  if (slot >= 0) {
    if (slot == 0 && !m_Slot0Exists) return true;
    if (static_cast<std::size_t>(slot) >= m_Paths.size()) return true;
    path = m_Paths[static_cast<std::size_t>(slot)];
  } else if (!SlotPath(slot, path)) {
    return true;
  }
  // A file that is there holds the slot even when it cannot be read: selecting or loading it
  // says what is wrong, and a save meant for an empty slot never lands on it.
  return !HoldsSlot(path);
}

bool CScriptSaveManager::NewSavePath(std::int32_t slot, std::string& path) const {
  if (!SlotPath(slot, path)) return false;
  if (!HoldsSlot(path)) return true;
  // The slot's own file was not listed (it lies past the end of the run of saves, or came
  // after the listing): the page showed an empty slot, so the save goes where no file is.
  return FreeSavePath(path);
}

bool CScriptSaveManager::FreeSavePath(std::string& path) const {
  const std::int64_t first = std::max<std::int64_t>(1, std::int64_t(m_Paths.size()));
  for (std::int64_t number = first; number <= kLastSlot; ++number) {
    path = SaveFileIn(UserFolder(), number);
    if (!HoldsSlot(path)) return true;
  }
  return false;
}

bool CScriptSaveManager::AddVariable(const char* name, std::uint8_t type) {
  if (name == nullptr || !m_Variables.try_emplace(name, type).second) return false;
  m_StoreChanges.Changed();
  return true;
}

void CScriptSaveManager::ReInit() {
  m_Variables.clear();
  m_StoreChanges.Changed();
}

void CScriptSaveManager::UpdateText(const char* playerName) {
  m_Descriptions.clear();
  m_Paths.clear();
  m_Slot0Exists = false;
  if (!IsSafePlayerName(playerName)) {
    WriteLog("Erreur ( CSaveManager \\ UpdateText ) : nom de joueur invalide !");
    m_PlayerName.clear();
    m_PlayerRefused = true;
    return;
  }
  m_PlayerName = playerName;
  m_PlayerRefused = false;
  const std::string folder = UserFolder();

  m_Descriptions.emplace_back();
  m_Paths.push_back(SaveFileIn(folder, 0));
  m_Slot0Exists = HoldsSlot(m_Paths[0]);

  // The run of saves from slot 1 ends at the first number no file holds. A file that is no
  // save, or whose description cannot be read, and a name that is no file at all, stay in the
  // run without a description: the page shows it as a save that cannot be read, and the saves
  // after it are still listed, so that the one rule of HoldsSlot lists every save written.
  for (std::int64_t slot = 1; slot <= kLastSlot; ++slot) {
    const std::string path = SaveFileIn(folder, slot);
    if (!HoldsSlot(path)) break;
    CSaveFile file;
    char magic[sizeof kMagic];
    std::string description;
    if (!file.OpenRead(path) || !file.Read(magic, sizeof magic) ||
        std::memcmp(magic, kMagic, sizeof kMagic) != 0 || !file.Skip(5) ||
        !file.ReadText(description)) {
      description.clear();
    }
    m_Descriptions.push_back(std::move(description));
    m_Paths.push_back(path);
  }
}

const char* CScriptSaveManager::GetText(std::uint32_t index) const {
  return index < m_Descriptions.size() ? m_Descriptions[index].c_str() : nullptr;
}

std::string CScriptSaveManager::FormatDate(const std::tm& time, std::uint32_t layout,
                                           bool seconds) {
  const std::uint32_t language = layout & 0xffff;
  const bool dayFirst = language == 0x040C || language == 0x080C || language == 0x100C ||
                        language == 0x140C || language == 0x180C;
  const int day = time.tm_mday;
  const int month = time.tm_mon + 1;
  if (seconds) {
    return FormatText("%02d/%02d/%02d %02d:%02d:%02d", dayFirst ? day : month,
                      dayFirst ? month : day, time.tm_year + 1900, time.tm_hour, time.tm_min,
                      time.tm_sec);
  }
  return FormatText("%02d/%02d/%02d %02d:%02d", dayFirst ? day : month, dayFirst ? month : day,
                    time.tm_year + 1900, time.tm_hour, time.tm_min);
}

const char* CScriptSaveManager::GetSaveTime() {
  static std::string s_Text;
  s_Text = CurrentDate(false);
  return s_Text.c_str();
}

bool CScriptSaveManager::UpdateGame() {
  if (HasSurface(m_CapturedThumbnail)) {
    // The whole back buffer, stretched to the thumbnail's size.
    CDirectDrawSurface::Blit(*m_CapturedThumbnail, BackBuffer, platform::DDBLT_WAIT);
    if (m_ThumbnailCopy != nullptr) ConvertSurface(*m_ThumbnailCopy, *m_CapturedThumbnail);
  }
  return true;
}

void CScriptSaveManager::DrawThumbnail(std::int32_t x, std::int32_t y, CDirectDrawSurface& target) {
  if (!m_ThumbnailShown || !HasSurface(m_ShownThumbnail)) return;
  if (x == 0) {
    CDirectDrawSurface::Blit(target, *m_ShownThumbnail);
    return;
  }
  const CPixelRect to(x, y, x + m_ThumbnailWidth - 1, y + m_ThumbnailHeight - 1);
  CDirectDrawSurface::BlitRect(target, to, *m_ShownThumbnail, m_ShownThumbnail->Bounds());
}

void CScriptSaveManager::ReleaseDisplay() {
  m_ShownThumbnail.reset();
  m_CapturedThumbnail.reset();
}

void CScriptSaveManager::RestoreDisplay() {
  MakeSurfaces();
  if (m_ThumbnailCopy == nullptr) return;
  std::unique_ptr<CDirectDrawSurface>& target =
      m_ThumbnailShown ? m_ShownThumbnail : m_CapturedThumbnail;
  if (HasSurface(target)) ConvertSurface(*target, *m_ThumbnailCopy);
}
