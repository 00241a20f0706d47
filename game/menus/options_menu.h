#pragma once
// The options screen: a volume slider that sets the game's master volume while it is dragged,
// and a subtitles check box. Both settings come from the option store when the screen is made;
// each one the player changed goes back to it when the screen is deleted, so closing the page by
// any way keeps it, and a setting left alone keeps what another game stored meanwhile. Those
// writes wait for the configuration file's lock no longer together than one write would.
#include <cstdint>
#include <string_view>

#include "ui/interface.h"

class CVyxItem;

class OptionsMenuInterface : public CInterface {
 public:
  // Both the empty bar's widget and the check box's carry this name.
  static constexpr char kBarWidget[] = "VolumeSliderBgWidget";
  static constexpr char kSliderWidget[] = "VolumeSliderWidget";
  static constexpr char kBackWidget[] = "BackGem";

  // The option's text as a volume of 0 to 1: a whole percentage, kept inside 0 to 100.
  static float VolumeFromOption(std::string_view text);

  OptionsMenuInterface();
  ~OptionsMenuInterface() override;

  bool Create(const char* scriptFile) override;
  void Destroy() override;
  void Update(std::int32_t milliseconds) override;
  void Draw() override;
  void RestoreDisplay() override;
  void OnWidgetEvent(CWidget* widget, std::int32_t kind, std::uintptr_t value) override;

  float Volume() const { return m_Volume; }
  std::int32_t Subtitles() const { return m_Subtitles; }
  bool Dragging() const { return m_Dragging; }
  bool OverSlider() const { return m_OverSlider; }
  CWidget* SliderWidget() const { return m_SliderWidget.Get(); }
  CWidget* CheckBoxWidget() const { return m_CheckWidget.Get(); }
  CVyxItem* FullBar() const { return m_FullBar.Get(); }
  CVyxItem* CheckBox() const { return m_CheckBox.Get(); }

 protected:
  // The destructor's steps: the settings stored, then Destroy.
  void OnRetire() override;

 private:
  void StoreSettings();
  // The volume as the option stores it: a whole percentage.
  std::int32_t VolumePercent() const;
  // The full bar shows the volume's share of the slider.
  void PlaceClip();
  void ShowCheckBox();
  // A child of the root in the table's order; the item belongs to the widget.
  CWidget* AddChild(const char* name, float x, float y, CItem* item, bool enabled);

  float m_Volume = 0.0f;
  std::int32_t m_Subtitles = 0;
  // The settings as the page opened with them.
  std::int32_t m_OpenedPercent = 0;
  std::int32_t m_OpenedSubtitles = 0;
  bool m_Dragging = false;
  bool m_OverSlider = false;
  // The root's children and their items, ended with the root (also by a reload).
  CWeak<CWidget> m_BackWidget;
  CWeak<CWidget> m_BarWidget;
  CWeak<CWidget> m_SliderWidget;
  CWeak<CWidget> m_CheckWidget;
  CWeak<CVyxItem> m_FullBar;
  CWeak<CVyxItem> m_CheckBox;
};
