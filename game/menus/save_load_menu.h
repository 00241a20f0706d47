#pragma once
// The load and save screens: the selected save's name in a box and its thumbnail in a mask,
// arrows to step through the saves, a select and a back button. Which save is selected and what
// the buttons do belong to the interface scripts, which work through the save store and send the
// name back with the command "SetSaveTxt"; the two screens differ only in their background.
//
// The arrows, the name box, the mask and the thumbnail are registered with the core under fixed
// names, so each screen takes its set out of the registry when it goes: a lookup by name then
// always finds the live screen's items, never a closed one's.
#include <array>
#include <cstdint>
#include <memory>

#include "ui/interface.h"
#include "ui/txt_item.h"

class CSaveItem;
class CVyxItem;

class SaveLoadMenuInterface : public CInterface {
 public:
  static constexpr char kSetSaveText[] = "SetSaveTxt";
  static constexpr char kModalBox[] = "ModalBox";

  ~SaveLoadMenuInterface() override;

  // False without a save store, after everything but the thumbnail is built.
  bool Create(const char* scriptFile) override;
  void Destroy() override;
  void Update(std::int32_t milliseconds) override;
  void Draw() override;
  void ReleaseDisplay() override;
  void RestoreDisplay() override;
  const char* OnCommand(const char* command, const char* value) override;
  void OnWidgetEvent(CWidget*, std::int32_t, std::uintptr_t) override {}

  CVyxItem* UpArrow() const { return m_Up.Get(); }
  CVyxItem* DownArrow() const { return m_Down.Get(); }
  CVyxItem* NameBox() const { return m_NameBox.Get(); }
  CVyxItem* Mask() const { return m_Mask.Get(); }
  CTxtItem* NameText() const { return m_NameText.get(); }
  CSaveItem* Thumbnail() const { return m_Thumbnail.Get(); }
  CItem* BackButton() const { return m_Back.Get(); }
  CItem* SelectButton() const { return m_Select.Get(); }

 protected:
  explicit SaveLoadMenuInterface(const char* background) : m_Background(background) {}

 private:
  CItem* AddButton(const char* name, const char* file, float x);
  // The six items of the display rebuild, in their order; null for those that are gone.
  std::array<CItem*, 6> DisplayItems() const;

  const char* m_Background;
  // Registered with the core, which owns them and may end any of them for a script; null before
  // Create, after Destroy and once ended.
  CWeak<CVyxItem> m_Up;
  CWeak<CVyxItem> m_Down;
  CWeak<CVyxItem> m_NameBox;
  CWeak<CVyxItem> m_Mask;
  CWeak<CSaveItem> m_Thumbnail;
  RetiredPtr<CTxtItem> m_NameText;
  // Owned by their widgets, which a reload of the interface ends.
  CWeak<CItem> m_Back;
  CWeak<CItem> m_Select;
};

class LoadMenuInterface : public SaveLoadMenuInterface {
 public:
  LoadMenuInterface() : SaveLoadMenuInterface("Jpg\\I_load_bg.jpg") {}
};

class SaveMenuInterface : public SaveLoadMenuInterface {
 public:
  SaveMenuInterface() : SaveLoadMenuInterface("Jpg\\I_save_bg.jpg") {}
};
