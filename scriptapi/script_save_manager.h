#pragma once
// The save-game store over save files: writes and reads the player's save files with the script
// globals registered for saving and the inventory, lists a player's saves with their
// descriptions, captures and shows the thumbnail of a save.
//
// Save file, little-endian: "SAV", version byte 1, record count, description (length, bytes;
// "temporaire" for the temporary save), date (length, bytes), for slots from 0 up the thumbnail
// (width, height, rows top first of "a8r8g8b8" pixels), then the records: a type byte and
//   1 number: name (length, bytes), 32-bit float
//   2 text:   name, value (length, bytes)
//   3 flag:   name, one byte (only 1 reads as true)
//   4 inventory item: item name
//
// Paths, U being the user folder (data root, "..\Users\", player name):
//   slot n >= 0: U\Save.%03d; slot n < -1: U\Save%03d.tmp with -n; temporary save: the install
//   path\Save.tmp. Slot -1 has no file of its own.
// A save is written to a file beside its target and renamed over it once complete, so a failed
// write leaves the previous save as it was; that file is the writer's own ("<save>.<unique>.new"),
// so two games saving one slot at once leave one whole save. A load reads the whole file before it
// changes anything.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/save_manager.h"
#include "framework/retire.h"
#include "platform/files/count_rule.h"
#include "platform/files/partial_file.h"

class CDirectDrawSurface;
class CMemoryPixelBuffer;

// One open save file with the bounds its reader needs: nothing read from it may run past its end.
class CSaveFile {
 public:
  CSaveFile() = default;
  ~CSaveFile() { Close(); }
  CSaveFile(const CSaveFile&) = delete;
  CSaveFile& operator=(const CSaveFile&) = delete;

  // A data path, resolved as every file the program opens.
  bool OpenRead(const std::string& path);
  // A partial file of this writer's own beside the data path `target`, which Commit puts in
  // its place.
  bool OpenWrite(const std::string& target);
  // Puts a file open for writing in its target's place; false, with the target untouched, when
  // a write since the open failed or the file cannot be completed.
  bool Commit();
  // As Commit, for a save that must replace no file: false with errno EEXIST, the file kept for
  // another target, when a file stands at `target` (a data path) already; false, with the file
  // dropped, on any other failure.
  bool CommitNew(const std::string& target);
  // A file open for writing is dropped; false when it was or when a read failed to complete.
  bool Close();
  bool IsOpen() const { return m_File != nullptr; }

  bool Write(const void* bytes, std::size_t count);
  bool WriteByte(std::uint8_t value) { return Write(&value, 1); }
  bool WriteU32(std::uint32_t value);
  bool WriteFloat(float value);
  // Length and bytes; texts beyond kMaxTextLength are refused.
  bool WriteText(std::string_view text);

  bool Read(void* bytes, std::size_t count);
  bool ReadByte(std::uint8_t& value) { return Read(&value, 1); }
  bool ReadU32(std::uint32_t& value);
  bool ReadFloat(float& value);
  // A length above kMaxTextLength or beyond the end of the file is refused unread.
  bool ReadText(std::string& text);
  bool Skip(std::uint64_t count);

  std::int64_t Tell() const;
  bool Seek(std::int64_t position);
  std::uint64_t Remaining() const;

  static constexpr std::uint32_t kMaxTextLength = kCeilingSaveText;

 private:
  std::FILE* m_File = nullptr;
  platform::PartialFile m_Partial;  // of a file open for writing
  std::uint64_t m_Size = 0;         // of a file open for reading
  std::uint64_t m_Position = 0;  // of a file open for reading
  bool m_Failed = false;
  bool m_Writing = false;
};

class CScriptSaveManager : public CSaveManager {
 public:
  static constexpr std::uint8_t kVersion = 1;
  // The highest slot number a file name is made for.
  static constexpr std::int64_t kLastSlot = 0x7fffffff;
  // Thumbnails read from a file are bounded by this many pixels a side.
  static constexpr std::uint32_t kMaxThumbnailSide = kCeilingThumbnailSide;

  CScriptSaveManager();
  ~CScriptSaveManager() override;

  bool Create(std::int32_t capacity, float scale) override;

  // A null description writes the temporary save (no thumbnail) whatever the slot. A listed
  // slot replaces its listed file, readable or not; a slot beyond the list writes its own file
  // when no file holds that number, else the first number from the list's end that none holds.
  // Such a new save never replaces a file: when another game made one under its name meanwhile,
  // it takes the next number none holds.
  bool SaveGame(std::int32_t slot, const char* description) override;
  bool LoadGame(std::int32_t slot) override;
  // The whole save is read: one that cannot be loaded shows nothing, is logged and, when asked,
  // reported as `unreadable`.
  bool SelectGame(std::int32_t slot, bool* unreadable = nullptr) override;
  // For slots from 0 up, nothing stands at the name when none was listed there; a file that
  // cannot be read, or a name that is no file, is no empty slot.
  bool IsEmpty(std::int32_t slot) override;
  std::string UserFolder() const override;

  bool AddVariable(const char* name, std::uint8_t type) override;
  void ReInit() override;

  // Lists slot 0 and the unbroken run of names taken from slot 1, a file that is no save or a
  // name that is no file among them (without a description). A name that could leave the user
  // folder ('\', '/', "..", ':', control characters) is refused with a log line; the saves of the
  // player's folder are then out of reach until a good name is given.
  void UpdateText(const char* playerName) override;
  const char* GetText(std::uint32_t index) const override;
  std::size_t GetListSize() const override { return m_Descriptions.size(); }

  // The current local date and time, without seconds, in one buffer that the next call reuses.
  static const char* GetSaveTime();
  // "%02d/%02d/%02d %02d:%02d[:%02d]": day first under the French layouts 0x040C, 0x080C,
  // 0x100C, 0x140C and 0x180C, month first otherwise; the year in full.
  static std::string FormatDate(const std::tm& time, std::uint32_t layout, bool seconds);

  bool UpdateGame() override;
  void DrawThumbnail(std::int32_t x, std::int32_t y, CDirectDrawSurface& target) override;
  void ReleaseDisplay() override;
  void RestoreDisplay() override;

  std::int32_t GetThumbnailWidth() const override { return m_ThumbnailWidth; }
  std::int32_t GetThumbnailHeight() const override { return m_ThumbnailHeight; }
  bool IsThumbnailShown() const { return m_ThumbnailShown; }
  const std::string& GetPlayerName() const { return m_PlayerName; }
  // The path of a slot; false for slot -1 and while the player name is refused.
  bool SlotPath(std::int32_t slot, std::string& path) const;
  std::string TemporaryPath() const;
  // The thumbnail copy that survives a display rebuild ("a8r8g8b8").
  const CMemoryPixelBuffer* GetThumbnailCopy() const { return m_ThumbnailCopy.get(); }

 protected:
  // One record read from a file, as the pending list holds it until the whole file has been
  // read: its texts cut at their first zero byte, as the script functions take them.
  struct CRecord {
    std::uint8_t m_Type = 0;
    const char* m_Name = "";
    float m_Number = 0.0f;
    const char* m_Text = "";
    bool m_Flag = false;
  };

  // The records of the saved variables, in name order; -1 when one cannot be written.
  virtual std::int32_t WriteRecords(CSaveFile& file);
  // Reads one record into the pending list: its type, 0 to stop, -1 for a short read. A type
  // above 4 counts as a record whose body is not read.
  virtual std::int32_t ReadRecord(CSaveFile& file);

 private:
  // The parts of a save read before its records.
  struct CHeader {
    std::uint32_t m_Count = 0;
    std::string m_Description;
    std::string m_Date;
    bool m_HasThumbnail = false;  // of the store's size; otherwise skipped
    std::vector<std::uint8_t> m_Rows;
  };

  // `fresh`: a new save, committed without replacing a file; `path` becomes the name it took.
  bool WriteSave(std::string& path, std::int32_t slot, const char* description, bool fresh);
  // The file a save into an unlisted slot from 0 up writes; false while the name is refused.
  bool NewSavePath(std::int32_t slot, std::string& path) const;
  // The first save file from the list's end whose name nothing holds; false when none is left.
  bool FreeSavePath(std::string& path) const;
  // Magic, version, count, description and date; with `thumbnail` also the thumbnail. Null
  // when read, else what is wrong, as the log line says it: a file that is no save at all is
  // told apart from a save cut in its header or in its picture.
  const char* ReadHeader(CSaveFile& file, CHeader& header, bool thumbnail);
  enum class ReadOutcome { kRead, kMissing, kBroken };
  // The header (with the thumbnail when asked) and every record into the pending list, nothing
  // else changed. A file that opens but cannot be read is logged with what is wrong in it,
  // under the name of the store's operation.
  ReadOutcome ReadSave(const std::string& path, bool thumbnail, CHeader& header,
                       const char* operation);
  // The rows into the row buffer, then into the shown thumbnail and the copy.
  void ShowThumbnail(const std::vector<std::uint8_t>& rows);
  // Adds a record to the pending list.
  void AddPending(const CRecord& record);
  // Calls `visit` with each record of a pending list in order while it answers true; false when
  // it stopped there.
  template <class Visit>
  static bool ForEachPending(const std::string& pending, Visit visit);
  // Whether every pending record can be applied: a refused load then changes nothing.
  bool CheckRecords() const;
  bool ApplyRecords();
  // After a load: the root interface's object in hand is the loaded game's only in its box.
  void LetGoOfHeldItem();
  void MakeSurfaces();

  std::map<std::string, std::uint8_t> m_Variables;
  // Every reading or writing of a saved global may run a script (a tag method) that registers
  // globals, re-initialises the game, or saves or loads a game of its own: counted here are the
  // changes of the list and every save, load and re-initialisation started, and a save's or a
  // load's walk stops when the count moved under it, so that no game is two games mixed.
  CChangeCount m_StoreChanges;
  std::int32_t m_ThumbnailWidth = 0;
  std::int32_t m_ThumbnailHeight = 0;
  std::int32_t m_Capacity = 0;
  std::unique_ptr<CDirectDrawSurface> m_ShownThumbnail;
  std::unique_ptr<CDirectDrawSurface> m_CapturedThumbnail;
  std::unique_ptr<CMemoryPixelBuffer> m_RowBuffer;
  std::unique_ptr<CMemoryPixelBuffer> m_ThumbnailCopy;
  std::string m_PlayerName;
  bool m_PlayerRefused = false;
  bool m_ThumbnailShown = false;
  bool m_Slot0Exists = false;
  bool m_InventoryNotCleared = false;
  std::vector<std::string> m_Descriptions;
  std::vector<std::string> m_Paths;
  // The records read, one after the other: the type byte, the name and its zero byte, then the
  // number's four bytes, the text and its zero byte or the flag byte. Never more bytes than the
  // file gave them, so that a file of many small records costs no more than its size.
  std::string m_Pending;
};
