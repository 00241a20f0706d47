#include "ui/item.h"

#include <map>

#include "core/engine_interface.h"
#include "core/file_manager.h"
#include "core/level_file_reader.h"
#include "framework/directdraw_window.h"
#include "framework/input.h"
#include "framework/log.h"
#include "framework/program_clock.h"
#include "platform/files/count_rule.h"
#include "platform/files/growing_read.h"
#include "script/script_manager.h"

namespace {

struct LoaderEntry {
  ItemLoader loader;
  ItemCreater creater;
  ItemDestroyer destroyer;
  std::uint32_t recordSize;
};

// std::string orders by unsigned bytes, case-sensitively.
using LoaderMap = std::map<std::string, LoaderEntry>;

LoaderMap& Loaders() {
  static LoaderMap loaders;
  return loaders;
}

// The record comes from a level file: every refusal names the record and the file and says why.
bool Refuse(CLevelFileReader& reader, const std::string& record, const std::string& reason) {
  WriteLog("Erreur( CItem \\ Create ) : Enregistrement item '%s' refuse : %s (%s) !\n",
           record.c_str(), reason.c_str(), Engine().Files().NameOf(reader.Handle()).c_str());
  return false;
}

// A length-prefixed text of the record; `what` names the field in a refusal. A length past the
// end of the file reads as 0, the empty text. False when the file ends inside the text: no
// record follows. A text longer than any with its bytes there is passed over, so that the record
// is refused whole and the next one read: `refusal` says why, the first time.
bool ReadText(CLevelFileReader& reader, std::string& text, const char* what,
              const std::string& record, std::string& refusal) {
  std::int32_t length = 0;
  reader.ReadI32(length);
  text.clear();
  if (length < 1) return true;
  const bool there = CountFits(std::uint64_t(length), 1, reader.BytesLeft());
  if (length > CItem::kMaxRecordText) {
    const std::string why = std::string(what) + " de " + std::to_string(length) + " octets";
    if (!there) return Refuse(reader, record, why);
    if (refusal.empty()) refusal = why;
    Engine().Files().Seek(reader.Handle(), length, 1);
    return true;
  }
  // Nothing is allocated beyond what the file still holds.
  if (!there) return Refuse(reader, record, std::string("fin de fichier dans ") + what);
  if (!ReadGrowing(text, static_cast<std::uint64_t>(length), [&](char* at, std::size_t n) {
        return Engine().Files().Read(reader.Handle(), at, static_cast<std::uint32_t>(n));
      })) {
    return Refuse(reader, record, std::string("fin de fichier dans ") + what);
  }
  return true;
}

}  // namespace

std::optional<ScreenPoint> MouseOnScreen() {
  const CEngineInterface* engine = InstalledEngine();
  if (engine == nullptr || engine->Display().m_ScreenWidth == 0 ||
      engine->Display().m_ScreenHeight == 0)
    return {};
  return ScreenPoint{float(MousePosition.x) / float(engine->Display().m_ScreenWidth),
                     float(MousePosition.y) / float(engine->Display().m_ScreenHeight)};
}

std::optional<ScreenPoint> InteractiveMouse() {
  const CEngineInterface* engine = InstalledEngine();
  if (engine == nullptr || !engine->Input().CursorVisibility().m_Shown) return {};
  return MouseOnScreen();
}

CItem::CItem(std::int32_t type) : m_Type(type) {}

// The base Reset runs here, not a derived one: the derived parts are gone by now.
CItem::~CItem() {
  if (!IsRetired()) CItem::Reset();
}

bool CItem::Init(const char* name, float x, float y, float width, float height) {
  m_X = x;
  m_Y = y;
  m_Width = width;
  m_Height = height;
  m_Name = name != nullptr ? name : "";
  UpdateRect();
  m_Target = &BackBuffer;
  return true;
}

void CItem::Reset() {
  m_LastUpdate = -1;
  m_Elapsed = 0;
  m_X = 0.0f;
  m_Y = 0.0f;
  m_Width = 0.0f;
  m_Height = 0.0f;
}

void CItem::OnPaint() {}

void CItem::Update(std::int32_t milliseconds) {
  m_Elapsed = m_LastUpdate == -1 ? 0 : ElapsedMs(milliseconds, m_LastUpdate);
  m_LastUpdate = milliseconds;
}

bool CItem::IsInside(float x, float y) {
  return m_Visible && m_Enabled && x >= m_Left && x <= m_Right && y >= m_Top && y <= m_Bottom;
}

void CItem::Prepare() {}

void CItem::SetPosition(float x, float y) {
  m_X = x;
  m_Y = y;
  UpdateRect();
}

void CItem::SetSize(float width, float height) {
  m_Width = width;
  m_Height = height;
  UpdateRect();
}

float CItem::GetX() { return m_X; }
float CItem::GetY() { return m_Y; }
float CItem::GetWidth() { return m_Width; }
float CItem::GetHeight() { return m_Height; }
float CItem::GetMaxWidth() { return GetWidth(); }
float CItem::GetMaxHeight() { return GetHeight(); }
void CItem::ReleaseDisplay() {}
void CItem::RestoreDisplay() {}
void CItem::SetVisible(bool visible) { m_Visible = visible; }
void CItem::SetEnabled(bool enabled) { m_Enabled = enabled; }

void CItem::SetNotify(bool notify, std::uintptr_t target) {
  m_Notify = notify;
  m_NotifyTarget = target;
}

void CItem::NotifyScript(const char* event, std::uintptr_t first, std::uint32_t second) {
  if (!m_Notify) return;
  InstalledEngine()->Scripts().PostActionNotify(m_ScriptId, m_Name.c_str(), event, first, second);
}

void CItem::UpdateRect() {
  m_Left = m_X;
  m_Right = m_X + m_Width;
  m_Top = m_Y;
  m_Bottom = m_Y + m_Height;
}

bool CItem::Create(std::uint32_t file, ITEM* record) {
  if (record == nullptr) return false;
  if (Loaders().empty()) {
    WriteLog("Erreur( CItem \\ Create ) : Aucun loader de disponible !\n");
    return false;
  }
  CLevelFileReader reader(file);
  std::string refusal;
  if (!ReadText(reader, record->m_Name, "le nom", "", refusal) ||
      !ReadText(reader, record->m_TypeName, "le type", record->m_Name, refusal)) {
    return false;
  }
  // Past the end of the file the size reads as 0, as the texts read empty: a file that ends
  // between two records gives a record of no name and no type.
  std::int32_t size = 0;
  reader.ReadI32(size);
  record->m_PayloadSize = size;
  if (size < 0) return Refuse(reader, record->m_Name, "taille " + std::to_string(size));
  const bool whole = CountFits(std::uint64_t(size), 1, reader.BytesLeft());
  // The payload ends where its size says, whatever its loader reads: the next record starts
  // there, and the loader reads nothing past it.
  CLevelFileReader payload(file, std::int64_t(Engine().Files().Tell(file)) + size);
  if (!refusal.empty()) {
    payload.MoveToEnd();
    return Refuse(reader, record->m_Name, refusal);
  }

  const auto found = Loaders().find(record->m_TypeName);
  if (found != Loaders().end()) {
    const LoaderEntry& entry = found->second;
    record->m_Creater = entry.creater;
    const bool loaded = entry.loader != nullptr && entry.loader(payload, &record->m_LoadedRecord);
    payload.MoveToEnd();
    // A string refused inside the payload: what the loader read after it came from its bytes.
    if (loaded && !payload.OutOfStep()) return true;
    if (record->m_LoadedRecord != nullptr && entry.destroyer != nullptr) {
      entry.destroyer(record->m_LoadedRecord, nullptr);
    }
    record->m_LoadedRecord = nullptr;
    if (!payload.OutOfStep()) return false;
    return Refuse(reader, record->m_Name,
                  "chaine de plus de " + std::to_string(kMaxLevelString) + " octets dans les " +
                      std::to_string(size) + " octets de " + record->m_TypeName);
  }
  WriteLog("Erreur( CItem \\ Create ) : Erreur loader item %s introuvable !",
           record->m_TypeName.c_str());
  // A payload the file ends inside leaves no record after it.
  payload.MoveToEnd();
  if (size == 0 || whole) return false;
  return Refuse(reader, record->m_Name,
                "fin de fichier dans les " + std::to_string(size) + " octets");
}

bool CItem::AddLoader(const char* typeName, ItemLoader loader, ItemCreater creater,
                      ItemDestroyer destroyer, std::uint32_t recordSize) {
  const std::string name = typeName != nullptr ? typeName : "";
  if (!Loaders().emplace(name, LoaderEntry{loader, creater, destroyer, recordSize}).second) {
    WriteLog("Erreur( CItem \\ AddLoader ) : Erreur loader item %s existant !", name.c_str());
    return false;
  }
  return true;
}

void CItem::Destroyer(const char* typeName, void* loadedRecord, CModule* owner) {
  const std::string name = typeName != nullptr ? typeName : "";
  const auto found = Loaders().find(name);
  if (found == Loaders().end()) {
    WriteLog("Erreur( CItem \\ Destroyer ) : Erreur loader item %s introuvable !", name.c_str());
  } else if (found->second.destroyer == nullptr) {
    WriteLog("Erreur( CItem \\ Destroyer ) : Erreur pointeur destroyer item %s invalide !",
             name.c_str());
  } else {
    found->second.destroyer(loadedRecord, owner);
  }
}

void CItem::ResetLoaders() { Loaders().clear(); }
