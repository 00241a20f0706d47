#pragma once
// The credits page: a background picture and one long text (text 508) scrolled upwards from
// below the screen at 25 pixels a second, with the cursor hidden. It ends, opening the main
// menu, when the text has left the top or on a mouse button; Escape, the game's menu key, does
// the same through the game's input step. It has a script and a sound manager of its own (its
// music) and no interface: the widget tree of the interface under it (the game's, with its
// inventory bar) does not draw while it shows, as a menu page's own interface hides it, and its
// widgets stay as they were.
// Variant 0 is the credits of the main menu, 1 the credits at the end of the game.
#include <cstdint>
#include <string>

#include "ui/item.h"
#include "ui/jpeg_item.h"
#include "ui/module.h"
#include "ui/txt_item.h"
#include "ui/widget.h"

class CDirectDrawWindow;

// The scrolled text: a text item placed by the running time. The first frame puts it a whole
// start offset further down, off screen, so nothing shows before the clock runs.
class CCreditsScrollItem : public CItem {
 public:
  static constexpr float kSpeed = 0.025f;  // pixels per millisecond, upwards
  static constexpr std::int32_t kStartOffset = 600;

  CCreditsScrollItem() : CItem(kItemTxt) {}

  void OnPaint() override;
  void Update(std::int32_t milliseconds) override;
  void ReleaseDisplay() override {}
  void RestoreDisplay() override {}
  bool Create(const char* name, const char* text, std::int32_t font, CDirectDrawWindow* display,
              float x, float y, float width, float height, std::uint32_t colour);

  float GetScrollOffset() const { return m_ScrollOffset; }
  std::int32_t GetTextHeight() const { return m_TextHeight; }
  std::int32_t GetElapsed() const { return m_ElapsedTotal; }
  // Where the text is painted, in pixels from the screen's top.
  float TextTop() const;
  CTxtItem& Text() { return m_Text; }

 private:
  std::uint32_t m_Colour = 0xFFFFFFFF;
  CTxtItem m_Text;
  std::int32_t m_Font = 0;
  float m_ScrollOffset = 0.0f;
  std::int32_t m_TextHeight = 0;
  std::int32_t m_LastTime = -1;
  std::int32_t m_ElapsedTotal = 0;
  std::int32_t m_StartOffset = kStartOffset;
};

class CPuzzleCredits : public CModule {
 public:
  static constexpr std::uint32_t kCreditsText = 508;

  explicit CPuzzleCredits(std::int32_t variant);
  ~CPuzzleCredits() override;

  bool Init() override;
  void Destroy() override;
  void Update(std::int32_t milliseconds) override;
  void Draw() override;
  void ReleaseDisplay() override;
  // Whatever the variant, the picture that comes back is the restore picture.
  void RestoreDisplay() override;

  // Exported by the program; sets the three counters back and changes nothing visible.
  void SFLB_CreditsInit();

  CCreditsScrollItem& Scroll() { return m_Scroll; }
  CJpegItem& Background() { return m_Background; }

 private:
  CCreditsScrollItem m_Scroll;
  CJpegItem m_Background;
  std::int32_t m_Variant;
  bool m_Created = false;
  CWeak<CContainerWidget> m_HiddenRoot;  // the root kept from drawing, given back at Destroy
  bool m_CursorShown = true;
  std::int32_t m_Counter1 = 5;
  std::int32_t m_Counter2 = 0;
  std::int32_t m_Counter3 = -1;
};
