#include "ui/item.h"

#include <functional>
#include <map>

#include "core/display_facts.h"
#include "core/engine_interface.h"
#include "core/file_manager.h"
#include "core/frame_input.h"
#include "core/level_file_reader.h"
#include "framework/directdraw_window.h"
#include "framework/input.h"
#include "framework/log.h"
#include "framework/program_clock.h"
#include "script/script_manager.h"

namespace {

struct LoaderEntry {
  std::function<bool(CLevelFileReader& payload, LoadedRecordPtr& loaded)> load;
  std::uint32_t recordSize;
};

// std::string orders by unsigned bytes, case-sensitively.
using LoaderMap = std::map<std::string, LoaderEntry>;

LoaderMap& Loaders() {
  static LoaderMap loaders;
  return loaders;
}

// The record's one line: it names the record, says why, and where the record stands in the level
// file; what the reader met inside the record is said with it.
bool Refuse(CLevelFileReader& file, const std::string& record, const std::string& reason) {
  WriteLog("Erreur( CItem \\ Create ) : Enregistrement item '%s' refuse : %s (%s) !\n",
           record.c_str(), reason.c_str(), file.Where().c_str());
  file.Said();
  return false;
}

// A text of the record; false when the file's end cuts it. A text too long is passed over and
// its length kept as the record's refusal.
bool ReadText(CLevelFileReader& file, std::string& text, const char* what, std::string& refusal) {
  file.ReadText(text);
  if (!file.Unsaid().empty() && refusal.empty()) refusal = file.Unsaid() + " dans " + what;
  return !file.Cut();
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
  CLevelFileReader reader(file);
  return Create(reader, record);
}

bool CItem::Create(CLevelFileReader& file, ITEM* record) {
  if (record == nullptr) return false;
  if (Loaders().empty()) {
    WriteLog("Erreur( CItem \\ Create ) : Aucun loader de disponible !\n");
    return false;
  }
  std::string refusal;
  if (!ReadText(file, record->m_Name, "le nom", refusal) ||
      !ReadText(file, record->m_TypeName, "le type", refusal)) {
    return Refuse(file, record->m_Name, refusal);
  }
  std::int32_t size = 0;
  if (!file.ReadI32(size)) return Refuse(file, record->m_Name, "fin de fichier dans la taille");
  record->m_PayloadSize = size;
  // Said only in a line: a record read as its size says builds none of it.
  const auto payloadBytes = [size] { return std::to_string(size) + " octets"; };
  const auto found = Loaders().find(record->m_TypeName);
  if (!refusal.empty() || found == Loaders().end()) {
    // The payload is passed over by its stated size, the one thing that places the next record.
    std::string passed;
    if (size < 0) {
      file.Lose();
      passed = "taille " + std::to_string(size);
    } else {
      CLevelFileReader payload(file, std::int64_t(file.Position()) + size);
      payload.MoveToEnd();
      if (file.Cut()) passed = "fin de fichier dans les " + payloadBytes();
    }
    // The file's end, met past a refusal already found, is said in the same line.
    if (!refusal.empty())
      return Refuse(file, record->m_Name, refusal + (passed.empty() ? "" : ", " + passed));
    // The line of an unknown type, with the record and where it stands beside it.
    WriteLog("Erreur( CItem \\ Create ) : Erreur loader item %s introuvable ! (item '%s'%s, %s)\n",
             record->m_TypeName.c_str(), record->m_Name.c_str(),
             (passed.empty() ? "" : " : " + passed).c_str(), file.Where().c_str());
    file.Said();
    return false;
  }

  // The loader reads the payload from the file, as far as its fields go: the stated size is a
  // claim beside it, said where it differs, and the next record starts where the loader ends.
  const LoaderEntry& entry = found->second;
  const std::uint64_t start = file.Position();
  CLevelFileReader payload(file, -1);
  const bool loaded = entry.load(payload, record->m_LoadedRecord);
  const auto of = [&] { return payloadBytes() + " de " + record->m_TypeName; };
  const std::uint64_t read = file.Position() - start;
  const std::string stated = read == std::uint64_t(std::int64_t(size))
                                 ? ""
                                 : std::to_string(read) + " octets lus sur les " + of();
  std::string why;
  if (file.Cut()) {
    why = "fin de fichier dans les " + of();
  } else if (!loaded) {
    // A loader that fails reads no claim of its own: the next record starts where the size says.
    why = "le chargeur de " + record->m_TypeName + " a echoue";
    if (size < 0) {
      file.Lose();
      why += ", taille " + std::to_string(size);
    } else {
      CLevelFileReader rest(file, std::int64_t(start) + size);
      rest.MoveToEnd();
      if (file.Cut()) why += ", fin de fichier dans les " + of();
    }
  } else if (payload.TooLong()) {
    why = file.Unsaid() + " dans les " + of();
    if (!stated.empty()) why += ", " + stated;
  }
  if (why.empty()) {
    if (stated.empty()) return true;
    WriteLog("Erreur( CItem \\ Create ) : Enregistrement item '%s' : %s (%s) !\n",
             record->m_Name.c_str(), stated.c_str(), file.Where().c_str());
    return true;
  }
  record->m_LoadedRecord.reset();
  return Refuse(file, record->m_Name, why);
}

bool CItem::AddLoadFunction(const char* typeName, LoadFunction load, std::uint32_t recordSize) {
  const std::string name = typeName != nullptr ? typeName : "";
  if (!Loaders().emplace(name, LoaderEntry{std::move(load), recordSize}).second) {
    WriteLog("Erreur( CItem \\ AddLoader ) : Erreur loader item %s existant !", name.c_str());
    return false;
  }
  return true;
}

void CItem::Destroyer(const char* typeName, LoadedRecordPtr& loadedRecord, CModule* /*owner*/) {
  const std::string name = typeName != nullptr ? typeName : "";
  if (Loaders().find(name) == Loaders().end()) {
    WriteLog("Erreur( CItem \\ Destroyer ) : Erreur loader item %s introuvable !", name.c_str());
  }
  loadedRecord.reset();
}

void CItem::ResetLoaders() { Loaders().clear(); }
