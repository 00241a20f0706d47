#pragma once
// The save-game store as the engine and the layers between it and the script functions see it:
// an abstract class. It saves and loads games by slot, lists a player's saves with their
// descriptions, captures and shows the thumbnail of a save, and knows which script globals a save
// holds. The script functions implement it (scriptapi/script_save_manager.h); the game's start-up
// makes one and hands it to the engine.
#include <cstddef>
#include <cstdint>
#include <string>

class CDirectDrawSurface;

class CSaveManager {
 public:
  // The kinds of a saved variable, as a save file's records hold them.
  enum RecordType : std::uint8_t { kNumber = 1, kText = 2, kFlag = 3, kInventory = 4 };

  CSaveManager() = default;
  virtual ~CSaveManager() = default;
  CSaveManager(const CSaveManager&) = delete;
  CSaveManager& operator=(const CSaveManager&) = delete;

  // The thumbnail takes `scale` of the screen size, rounded to the nearest pixel; its surfaces
  // and buffers are made anew. False when the display throws on the way.
  virtual bool Create(std::int32_t capacity, float scale) = 0;

  // A null description writes the temporary save (no thumbnail) whatever the slot.
  virtual bool SaveGame(std::int32_t slot, const char* description) = 0;
  // Slots from 0 up must be listed; -1 reads the temporary save.
  virtual bool LoadGame(std::int32_t slot) = 0;
  // Reads the thumbnail of a listed save for the save item to show; true when it shows. A save
  // that cannot be loaded shows nothing and, when asked, is reported as `unreadable`.
  virtual bool SelectGame(std::int32_t slot, bool* unreadable = nullptr) = 0;
  // True when nothing stands at the slot's name. Slot -1 answers false.
  virtual bool IsEmpty(std::int32_t slot) = 0;
  // The player's folder of the data files (data root, "..\Users\", player name).
  virtual std::string UserFolder() const = 0;

  // False when the name is already registered.
  virtual bool AddVariable(const char* name, std::uint8_t type) = 0;
  // Forgets the registered variables (the game starts again).
  virtual void ReInit() = 0;

  // Makes the name the current player's and lists that player's saves.
  virtual void UpdateText(const char* playerName) = 0;
  // The description of a listed save; null outside the list.
  virtual const char* GetText(std::uint32_t index) const = 0;
  virtual std::size_t GetListSize() const = 0;

  // Captures the display's back buffer into the thumbnail that the next save writes.
  virtual bool UpdateGame() = 0;
  // At x 0 over the whole target, else at (x, y) in the thumbnail's size.
  virtual void DrawThumbnail(std::int32_t x, std::int32_t y, CDirectDrawSurface& target) = 0;
  // Around a display rebuild: the thumbnail's surfaces.
  virtual void ReleaseDisplay() = 0;
  virtual void RestoreDisplay() = 0;

  virtual std::int32_t GetThumbnailWidth() const = 0;
  virtual std::int32_t GetThumbnailHeight() const = 0;
};
