#pragma once
// The testers' page: one text button per level in a fixed list, and a back button. What a
// button does is the interface script's: it hears each click twice, as the button's own
// notification under the level's name and as a widget event under "DesertHouseLevel", the name
// every level button's widget shares.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/interface.h"

struct LevelRecord {
  std::string m_Name;  // at most 255 characters
  std::int32_t m_TextId;
  std::int32_t m_Flag = 1;  // kept, not read
};

class DebugMenuInterface : public CInterface {
 public:
  static constexpr char kLevelWidget[] = "DesertHouseLevel";

  DebugMenuInterface();
  ~DebugMenuInterface() override;

  bool Create(const char* scriptFile) override;
  void Destroy() override;
  void Update(std::int32_t milliseconds) override;
  void OnWidgetEvent(CWidget*, std::int32_t, std::uintptr_t) override {}

  const std::vector<LevelRecord>& Levels() const { return m_Levels; }

 private:
  // A button sending its events to this interface's script, in a widget sized by it.
  void AddButton(const char* widget, float x, float y, std::int32_t anchor, CItem* button,
                 std::int32_t itemAlign);

  std::vector<LevelRecord> m_Levels;
};
