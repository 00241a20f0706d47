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
class CScene;

// Owned by the engine and deleted directly; retirable only so that a walk over the engine's levels
// holds them weakly.
class CLevel : public CRetirable {
 public:
  CLevel();
  virtual ~CLevel();

  // A new level is handed to `level` at once, and the caller owns it also when reading fails;
  // `name` is the level's own name from the file. False when the file cannot be opened, a decor
  // record fails or two decors share a name. A file that ends before its records do keeps what it
  // holds, and one line names the record the end cut and the file.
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
};
