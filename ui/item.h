#pragma once
// Placeholder for the item base until the pages-and-items subsystem brings it.
#include <cstdint>
#include <string>

class CItem {
 public:
  CItem() = default;
  virtual ~CItem() = default;
  CItem(const CItem&) = delete;
  CItem& operator=(const CItem&) = delete;

  const std::string& GetName() const { return m_Name; }
  void SetScriptId(std::int32_t handle) { m_ScriptId = handle; }
  std::int32_t GetScriptId() const { return m_ScriptId; }

  // Placement by fractions of the screen.
  virtual void SetPosition(float x, float y) {}
  virtual void Update(std::int32_t frameTime) {}
  virtual void Draw() {}
  // Empty by default: items without display surfaces have nothing to give back or re-create.
  virtual void ReleaseDisplay() {}
  virtual void RestoreDisplay() {}

 protected:
  std::string m_Name;
  std::int32_t m_ScriptId = -1;  // the script that receives the item's events
};
