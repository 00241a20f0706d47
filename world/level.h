#pragma once
// A level: one level file in memory, a named set of decors of which at most one is current. It
// reads the file, owns its decors and forwards the place operations to the current decor. The
// operations the engine calls are virtual so that the engine's tests can stand in for a level.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "framework/retire.h"
#include "render3d/quaternion.h"
#include "render3d/vector.h"

class CDecor;
class CDecorFramesCache;
class CScene;

// The most heap a level holds for each byte of its file, whatever its records (the bytes asked
// for, and as the C library's heap rounds them), beyond one copy of the frames and cameras of each
// frame database its decors name, which they share. The costliest record for its bytes is a decor
// of a two-byte name naming a database of a two-byte name, with nothing in it: 20 bytes, and 396
// for the decor object, its place among the level's decors and, while the level loads, the
// database's name among those looked for (19.4 a byte as the checking trees' heap rounds, 20.6 as
// the optimised tree's does); a scene of a two-byte name with nothing in it comes next (22 bytes,
// 416). Both are well-formed, so no lower bound holds.
inline constexpr std::uint64_t kLevelHeapPerFileByte = 21;
// The same for item records alone: a record its loader does not read whole is refused, so none is
// kept from fewer bytes than its fields. The costliest for its bytes is a sprite animation's sound
// name of two bytes (6 bytes, 64 for its place among the animation's names, 72 rounded), then a
// sprite of empty texts and no animation (41 bytes, 280 for its record and loaded record).
inline constexpr std::uint64_t kItemHeapPerFileByte = 13;

// Owned by the engine and deleted directly; retirable only so that a walk over the engine's levels
// holds them weakly.
class CLevel : public CRetirable {
 public:
  CLevel();
  virtual ~CLevel();

  // A new level is handed to `level` at once, and the caller owns it also when reading fails;
  // `name` is the level's own name from the file. False when the file cannot be opened, a decor
  // record fails or two decors share a name. A file that ends before its records do keeps what
  // comes before the end, and one line names the record the end cut and the file; an end before a
  // scene its decor counts, or in a scene's fields before its items, fails the level. A decor
  // count past the decors reads an empty decor of no name at the end, and fails at the second.
  static bool Create(const char* file, std::string& name, CLevel*& level);
  void SetNames(const std::string& name, const std::string& file);
  // Takes the decor unless the name is taken (the caller keeps the decor then).
  bool AddDecor(const std::string& name, CDecor* decor);

  // Deactivates the current decor and forgets it.
  virtual void Deactivate();
  // Deletes every decor.
  virtual void DestroyDecors();
  // Deactivates the previous decor and activates the named one; false when absent. The current
  // decor's own name changes nothing.
  virtual bool SetCurDecor(const char* name);
  // Forward to the current decor; false, or nothing, without one.
  virtual bool SetCurScene(const char* name);
  virtual bool SetView(const char* view, bool smooth);
  virtual void SetCurCamera(const CQuaternion& orientation, const C3DVector& position,
                            float fieldOfView);
  // With a current decor, writes the warp state into the script globals.
  virtual void SaveWarpState();

  virtual const std::string& GetName() const { return m_Name; }
  virtual const std::string& GetFileName() const { return m_FileName; }
  // The current decor, or null.
  virtual CDecor* GetCurDecorPtr();
  // The decor filed under `name`, or null; nothing is activated.
  const CDecor* FindDecor(const std::string& name) const;
  const std::map<std::string, std::unique_ptr<CDecor>>& Decors() const { return m_Decors; }
  const char* GetCurDecorName();
  CScene* GetCurScenePtr();
  const char* GetCurSceneName();
  // While the level's file is read: the frame databases its decors named so far, which the next
  // decors share; null after.
  CDecorFramesCache* FramesBeingLoaded() const { return m_FramesBeingLoaded; }

 protected:
  std::string m_Name;
  std::string m_FileName;

 private:
  // The level's records from the open file.
  bool Read(std::uint32_t handle, const char* path, std::string& name);

  using DecorMap = std::map<std::string, std::unique_ptr<CDecor>>;
  DecorMap m_Decors;
  DecorMap::iterator m_CurDecor;
  bool m_HasCurDecor = false;
  CDecorFramesCache* m_FramesBeingLoaded = nullptr;
};
