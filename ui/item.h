#pragma once
// The base of everything a page, scene or widget shows, and the item-loader registry through which
// level files create the world's items by type name. Geometry is in screen fractions (0 to 1
// across the screen); an item draws into its target, the display's back buffer unless its class
// says otherwise. The virtual operations keep their fixed order; each class adds its own Create
// after them.
//
// Item record of a level file (little-endian): i32 name length, name bytes, i32 type-name length,
// type-name bytes, i32 payload size, payload. A length below 1 is an empty text without bytes.
// The payload belongs to the loader registered for the type name.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "framework/retire.h"
#include "framework/truncate.h"

class CDirectDrawSurface;
class CLevelFileReader;
class CItem;
class CModule;

// The type number each item class gives the base; owners tell their items apart by it.
enum EItemType : std::int32_t {
  kItemButton = 0,
  kItemJpeg = 3,
  kItemLst = 4,  // and the list box
  kItemLinkText = 5,
  kItemSave = 7,
  kItemScrollBar = 9,
  kItemVyx = 10,
  kItemSpw = 11,
  kItemTxt = 12,
  kItemTga = 13,
  kItemVerticalSlider = 14,
  kItemVideo = 15,
  kItemView = 16,
  kItemWarp = 17,
  kItemZone = 18,
  kItemFixedView = 19,
};

// A screen fraction as pixels of a screen side of `size` pixels, rounded as every item places
// itself; a fraction far off screen gives -2^31, never an overflow.
inline std::int32_t ScreenPixels(float fraction, std::uint32_t size) {
  return TruncateToInt32(float(size) * fraction + 0.5f);
}

// The mouse in screen fractions, as every item and the interface test it against their
// rectangles; nothing without a screen size.
struct ScreenPoint {
  float x = 0.0f;
  float y = 0.0f;
};
std::optional<ScreenPoint> MouseOnScreen();
// The same, and nothing while the engine's interaction switch is off (the cursor is hidden).
std::optional<ScreenPoint> InteractiveMouse();

// A record an item type's loader read from its payload, kept by its owner (a scene) until the
// item is made and freed with it, whatever its type.
class CLoadedRecord {
 public:
  virtual ~CLoadedRecord() = default;
  // Makes the item object of the record for its owner through its type's creater.
  virtual CItem* Create(CModule* owner) = 0;
  // The record read, when it is of that type; null otherwise.
  template <class Record>
  Record* Get();
};
using LoadedRecordPtr = std::unique_ptr<CLoadedRecord>;

// Reads the type's payload into its record, from the file as far as the payload's fields go; the
// record's stated size does not bound it.
template <class Record>
using ItemLoader = bool (*)(CLevelFileReader& payload, Record& loadedRecord);
// Makes the item object of a loaded record for its owner (a scene).
template <class Record>
using ItemCreater = CItem* (*)(Record& loadedRecord, CModule* owner);

// The record of one type with its type's creater: the loader and the creater registered for a
// type name take the one record type, so the item is made from the record its loader filled.
template <class Record>
class CLoadedRecordOf final : public CLoadedRecord {
 public:
  explicit CLoadedRecordOf(ItemCreater<Record> creater) : m_Creater(creater) {}
  CItem* Create(CModule* owner) override {
    return m_Creater != nullptr ? m_Creater(m_Record, owner) : nullptr;
  }

  Record m_Record{};

 private:
  ItemCreater<Record> m_Creater;
};

template <class Record>
Record* CLoadedRecord::Get() {
  auto* typed = dynamic_cast<CLoadedRecordOf<Record>*>(this);
  return typed != nullptr ? &typed->m_Record : nullptr;
}

// One item of a level file as its owner keeps it.
struct ITEM {
  std::string m_Name;
  LoadedRecordPtr m_LoadedRecord;  // set by the type's loader; makes the item
  std::int32_t m_PayloadSize = 0;
  std::string m_TypeName;
  CItem* m_Item = nullptr;  // made by the owner through the record
};

class CItem : public CRetirable {
 public:
  explicit CItem(std::int32_t type);
  virtual ~CItem();

  // Stores the name and the geometry and points the target at the display's back buffer. Every
  // item class calls it first in its own Create.
  virtual bool Init(const char* name, float x, float y, float width, float height);
  // Forgets the clock and the geometry (the rectangle keeps its values); classes free here what
  // their Create made. Owners call it before deleting an item, and a retirement runs it.
  virtual void Reset();
  virtual void OnPaint();
  // Keeps the time of the call and the time since the previous one (0 for the first).
  virtual void Update(std::int32_t milliseconds);
  // Edges included; never for a hidden or disabled item.
  virtual bool IsInside(float x, float y);
  // A step before drawing that no item class uses.
  virtual void Prepare();
  virtual void SetPosition(float x, float y);
  virtual void SetSize(float width, float height);
  virtual float GetX();
  virtual float GetY();
  virtual float GetWidth();
  virtual float GetHeight();
  // The largest size the item can take; its size unless its class knows better.
  virtual float GetMaxWidth();
  virtual float GetMaxHeight();
  virtual void ReleaseDisplay();
  virtual void RestoreDisplay();
  virtual void SetVisible(bool visible);
  virtual void SetEnabled(bool enabled);

  const std::string& GetName() const { return m_Name; }
  std::int32_t GetType() const { return m_Type; }
  bool IsVisible() const { return m_Visible; }
  bool IsEnabled() const { return m_Enabled; }
  std::int32_t GetElapsed() const { return m_Elapsed; }
  CDirectDrawSurface* GetTarget() const { return m_Target; }
  // An item that draws into a surface of its owner's rather than the back buffer.
  void SetTarget(CDirectDrawSurface* target) { m_Target = target; }

  void SetScriptId(std::int32_t handle) { m_ScriptId = handle; }
  std::int32_t GetScriptId() const { return m_ScriptId; }
  // The target goes back to the script as the first number of the item's events; it may be an
  // object's address, so it is pointer-sized.
  void SetNotify(bool notify, std::uintptr_t target);
  bool GetNotify() const { return m_Notify; }
  std::uintptr_t GetNotifyTarget() const { return m_NotifyTarget; }
  // Queues the event for the item's script, delivered after the frame; nothing while the notify
  // switch is off.
  void NotifyScript(const char* event, std::uintptr_t first, std::uint32_t second);

  // The text ids of the item's descriptions, -1 until a script sets them.
  std::array<std::int32_t, 3> m_LocDescr{-1, -1, -1};

  // Reads one item record into `record` and hands its payload to the loader of its type, which
  // reads it from the file as far as its fields go; the next record starts where it ends. The
  // stated payload size is a claim beside it: where it differs from what the loader read, one
  // line names the record and where it stands, and the record is kept. A record is refused, with
  // one line that names it, where it stands and why, when the file ends inside it, when a text in
  // it is longer than kMaxLevelString (passed over whole, its loaded record freed), and when its
  // loader fails; a type without a loader is skipped by the stated size with the line of an unknown
  // type, the record and where it stands beside it. Past a failing loader or an unknown type, a
  // negative size leaves nothing that places the next record: the reader is lost. False for a
  // refused record and for an empty registry.
  static bool Create(CLevelFileReader& file, ITEM* record);
  // The same from the file's position.
  static bool Create(std::uint32_t file, ITEM* record);
  // False when the type name is already registered. The loader and the creater take one record
  // type, which the registry makes for each record of the type name and frees with the record. The
  // record size is kept, not used.
  template <class Record>
  static bool AddLoader(const char* typeName, ItemLoader<Record> loader,
                        ItemCreater<Record> creater, std::uint32_t recordSize = sizeof(Record)) {
    const LoadFunction load = [loader, creater](CLevelFileReader& payload,
                                                LoadedRecordPtr& loaded) {
      auto* made = new (std::nothrow) CLoadedRecordOf<Record>(creater);
      loaded.reset(made);
      return made != nullptr && loader != nullptr && loader(payload, made->m_Record);
    };
    return AddLoadFunction(typeName, load, recordSize);
  }
  // Frees the loaded record; a type name not registered is said in one line (the record is freed
  // all the same).
  static void Destroyer(const char* typeName, LoadedRecordPtr& loadedRecord, CModule* owner);
  // Empties the registry (tests).
  static void ResetLoaders();

 protected:
  // What the destructors do: the most derived Reset, which runs its bases'.
  void OnRetire() override { Reset(); }

  CDirectDrawSurface* m_Target = nullptr;
  std::int32_t m_LastUpdate = -1;
  std::int32_t m_Elapsed = 0;
  float m_Width = 0.0f;
  float m_Height = 0.0f;
  float m_X = 0.0f;
  float m_Y = 0.0f;
  std::string m_Name;
  float m_Left = 0.0f;
  float m_Right = 0.0f;
  float m_Top = 0.0f;
  float m_Bottom = 0.0f;
  bool m_Visible = true;
  bool m_Enabled = true;
  bool m_Notify = false;
  std::int32_t m_ScriptId = -1;
  std::uintptr_t m_NotifyTarget = 0;

 private:
  // Reads a payload into a new record of the type in `loaded`; false when the record fails.
  using LoadFunction = std::function<bool(CLevelFileReader& payload, LoadedRecordPtr& loaded)>;
  static bool AddLoadFunction(const char* typeName, LoadFunction load, std::uint32_t recordSize);

  void UpdateRect();

  const std::int32_t m_Type;
};
