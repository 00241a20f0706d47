#pragma once
// A vertical list of text lines with one selected, an optional background item and an optional
// scroll bar of three sprites. The selection follows clicks and, with the keyboard focus, the
// arrow, Home, End and page keys; every change is reported to the script as "Clic". Geometry is
// in screen fractions; pixel values truncate the fraction times the screen side.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/lst_item.h"
#include "ui/vyx_item.h"

class CScrollBarItem : public CItem {
 public:
  // Pressed buttons step once more than this many milliseconds passed.
  static constexpr std::uint32_t kRepeatDelay = 200;

  CScrollBarItem() : CItem(kItemScrollBar) {}
  ~CScrollBarItem() override;

  void Reset() override;
  void OnPaint() override;
  void Update(std::int32_t milliseconds) override;
  void SetPosition(float x, float y) override;
  void SetSize(float width, float height) override;

  // The three sprites made in the order up, down, thumb, frame 0 and still; false when one fails.
  virtual bool Create(const char* name, float x, float y, float width, float height,
                      const char* upFile, const char* downFile, const char* thumbFile);
  // 0 for an empty range.
  virtual float GetRatio();
  virtual std::int32_t GetPos();
  virtual void SetRange(std::int32_t minimum, std::int32_t maximum);
  virtual void SetPos(std::int32_t position);
  virtual bool IsDragging();
  virtual void OnMouse();
  virtual void PlaceThumb();

  // The update time all scroll bars share goes back to 0 (tests).
  static void ForgetUpdateTime();

  CVyxItem* GetUpButton() const { return m_Up.get(); }
  CVyxItem* GetDownButton() const { return m_Down.get(); }
  CVyxItem* GetThumb() const { return m_Thumb.get(); }
  std::int32_t GetMinimum() const { return m_Minimum; }
  std::int32_t GetMaximum() const { return m_Maximum; }

  std::uint32_t m_RepeatTime = 0;  // milliseconds since the last step, at most the delay + 1

 private:
  std::int32_t m_Minimum = 0;
  std::int32_t m_Maximum = 0;
  std::int32_t m_Position = 0;
  bool m_Dragging = false;
  float m_GrabOffset = 0.0f;
  RetiredPtr<CVyxItem> m_Up;
  RetiredPtr<CVyxItem> m_Down;
  RetiredPtr<CVyxItem> m_Thumb;
};

class CLstBoxItem : public CLstItem {
 public:
  using SelectCallback = std::function<void(std::int32_t line, const char* text)>;
  // The most lines a list shows, whatever size a script gives it: more than any screen holds,
  // and far enough from the 32-bit range that line arithmetic never overflows.
  static constexpr std::int32_t kMaxVisibleLines = 4096;

  CLstBoxItem() = default;
  ~CLstBoxItem() override;

  void Reset() override;
  void OnPaint() override;
  void Update(std::int32_t milliseconds) override;
  void SetPosition(float x, float y) override;
  void SetSize(float width, float height) override;
  void OnKeys(std::int32_t milliseconds) override;

  virtual bool Create(const char* name, float x, float y, float width, float height,
                      std::uint8_t font, float lineHeight, std::uint32_t selectedColour,
                      std::uint32_t normalColour, std::uint32_t disabledColour,
                      std::int32_t maxLines);
  virtual void SetSelectCallback(SelectCallback callback);
  // Each answers the line count; nothing is added once the maximum is reached.
  virtual std::int32_t AddLine(const char* text);
  virtual std::int32_t InsertLineFront(const char* text);
  virtual std::int32_t InsertLine(std::int32_t index, const char* text);
  virtual void ClearLines();
  // Each text goes in front of all lines, in order; the scroll range is left as it was.
  virtual std::int32_t AddLines(std::int32_t number, const char* const* texts);
  virtual void SetFirstVisible(std::int32_t line);
  // Empty for an index that is not a line.
  virtual const char* GetLine(std::int32_t index);
  virtual const char* GetSelectedLine();
  virtual std::int32_t GetSelection();
  virtual std::int32_t GetLineCount();
  // The list owns the background and the scroll bar from then on.
  virtual void SetBackground(CItem* item);
  virtual CItem* GetBackground();
  virtual void FitToBackground();
  virtual void SetMargins(float left, float top, float right, float bottom);
  virtual void SetScrollBar(CScrollBarItem* scrollBar);
  virtual void OnMouse();

  // Selects the line (clamped; -1 for an empty list) and scrolls it into view without an event.
  void SetLstPos(std::int32_t line);

  std::int32_t GetFirstVisible() const { return m_FirstVisible; }
  std::int32_t GetVisibleLines() const { return m_VisibleLines; }
  CScrollBarItem* GetScrollBar() const { return m_ScrollBar.get(); }

 private:
  std::int32_t Insert(std::size_t at, const char* text);
  void Recompute();
  void UpdateTextArea();
  void SetScrollRange();
  void MakeSelectionVisible();
  void Clic();

  SelectCallback m_SelectCallback;
  std::vector<std::string> m_Lines;
  std::int32_t m_Selection = 0;
  std::int32_t m_FirstVisible = 0;
  std::int32_t m_MaxLines = -1;
  std::int32_t m_VisibleLines = 1;
  float m_LineHeight = 0.0f;
  float m_MarginLeft = 0.0f;
  float m_MarginTop = 0.0f;
  float m_MarginRight = 0.0f;
  float m_MarginBottom = 0.0f;
  std::uint8_t m_Font = 0;
  std::uint32_t m_SelectedColour = 0xFFFFFFFF;
  std::uint32_t m_NormalColour = 0xFFFFFFFF;
  std::uint32_t m_DisabledColour = 0xFFFFFFFF;
  float m_TextLeft = 0.0f;
  float m_TextRight = 0.0f;
  float m_TextTop = 0.0f;
  float m_TextBottom = 0.0f;
  RetiredPtr<CItem> m_Background;
  RetiredPtr<CScrollBarItem> m_ScrollBar;
};
