#pragma once
// Placeholder for the level until the world subsystem brings it.
#include <string>

class CDecor;

class CLevel {
 public:
  virtual ~CLevel() = default;
  // Deactivates the current decor and forgets it.
  virtual void Deactivate() {}
  // Deletes every decor.
  virtual void DestroyDecors() {}
  virtual const std::string& GetName() const { return m_Name; }
  virtual const std::string& GetFileName() const { return m_FileName; }
  // The current decor, or null.
  virtual CDecor* GetCurDecor() { return nullptr; }

 protected:
  std::string m_Name;
  std::string m_FileName;
};
