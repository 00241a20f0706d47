#pragma once
// The front end's main screen: seven entries, each a sprite with a caption, under the game's
// title. The program only shows them (hover and disabled frames, the menu cursor) and hands the
// sprites' clicks to the interface script, which decides what every entry does. Every item is
// registered with the core, so the scripts find the entries by name and switch them off.
#include <array>
#include <cstdint>

#include "ui/interface.h"

class CTxtItem;
class CVyxItem;

struct MainMenuEntry {
  const char* m_Sprite;
  const char* m_File;
  std::int32_t m_FramePeriod;
  std::int32_t m_TextId;
  std::int32_t m_Y;  // of 600
};

inline constexpr std::size_t kMainMenuEntryCount = 7;
const std::array<MainMenuEntry, kMainMenuEntryCount>& MainMenuEntries();

// Where an entry sprite is painted, and with which frame.
struct EntryLook {
  enum Place { kUnchanged, kAtEntry, kAtOrigin };
  std::int32_t m_Frame;  // -1: the frame stays
  Place m_Place;
};
// The frames mean: 0 normal, 1 under the mouse, 2 disabled, each only when the sprite has it.
// An enabled entry is hit-tested at its place and painted at the origin (its frames carry the
// offset); a disabled one is painted at its place.
EntryLook ChooseEntryLook(bool notify, bool enabled, bool mouseInside, std::int32_t frameCount);

class MainMenuInterface : public CInterface {
 public:
  static constexpr float kEntryX = 290.0f / 800.0f;
  static constexpr std::int32_t kTitleTextId = 511;
  static constexpr char kTextName[] = "NewGameTxt";
  static constexpr char kTitleName[] = "TitleTxt";

  MainMenuInterface() = default;
  ~MainMenuInterface() override;

  bool Create(const char* scriptFile) override;
  void Destroy() override;
  void Update(std::int32_t milliseconds) override;
  void Draw() override;
  void ReleaseDisplay() override;
  void RestoreDisplay() override;
  const char* OnCommand(const char* command, const char* value) override;
  void OnWidgetEvent(CWidget*, std::int32_t, std::uintptr_t) override {}

  CVyxItem* Sprite(std::size_t entry) const { return m_Sprites[entry].Get(); }
  CTxtItem* Text(std::size_t entry) const { return m_Texts[entry].Get(); }
  CTxtItem* Title() const { return m_Title.Get(); }

 private:
  // Registered with the core, which owns them and may end any of them for a script; null before
  // Create, after Destroy and once ended.
  std::array<CWeak<CVyxItem>, kMainMenuEntryCount> m_Sprites{};
  std::array<CWeak<CTxtItem>, kMainMenuEntryCount> m_Texts{};
  CWeak<CTxtItem> m_Title;
};
