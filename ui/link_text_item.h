#pragma once
// A block of text whose marked words link to cards of the in-game database: "@12[la carte]" shows
// "la carte" in the link colour and a click on it tells the script "Goto" 12; "_" marks a link
// drawn in the plain-link colour. The whole text is laid out once into a surface of the item's
// own, as tall as the text, and a window of it is copied to the screen each frame, so a script
// can scroll it. Links are repainted every frame in the colour of their state.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/directdraw_surface.h"
#include "ui/item.h"
#include "ui/txt_item.h"

namespace platform {
class CodePage;
}

// A source text with its link markers taken out.
struct CParsedLinkText {
  struct Link {
    std::int32_t m_Card = 0;
    std::int32_t m_Start = 0;  // byte offset of the visible text in m_Text
    std::int32_t m_Count = 0;  // characters, as the text layout counts them
    char m_Marker = '@';
  };
  std::string m_Text;
  std::vector<Link> m_Links;
};

// The displayed text and its links, read character by character in the code page; false with the
// log line for a card number of more than 15 digits. One past the int range is 2147483647.
bool ParseLinkText(const char* source, CParsedLinkText& parsed, const platform::CodePage& page);
// The same in the game's current code page.
bool ParseLinkText(const char* source, CParsedLinkText& parsed);

class CLinkTextItem : public CItem {
 public:
  // The transparent colour of the item's surface.
  static constexpr std::uint32_t kTransparent = 0xFFFF;

  enum EState : std::int32_t { kLink = 1, kHover = 2, kSelected = 3, kPlainLink = 4 };

  struct Entry {
    std::string m_Text;
    std::int32_t m_Card = 0;
    std::int32_t m_Left = 0;
    std::int32_t m_Top = 0;
    std::int32_t m_Right = 0;
    std::int32_t m_Bottom = 0;
    std::int32_t m_State = kLink;
    std::int32_t m_BaseState = kLink;
  };

  CLinkTextItem() : CItem(kItemLinkText) {}
  ~CLinkTextItem() override;

  void Reset() override;
  void OnPaint() override;
  void Update(std::int32_t milliseconds) override;
  void ReleaseDisplay() override;
  void RestoreDisplay() override;

  virtual bool Create(const char* name, const char* text, std::uint8_t font, float x, float y,
                      float width, float height);
  virtual bool BuildTextLink(const char* text, std::int32_t horizontal, std::int32_t vertical);

  bool SetText(const char* text, std::int32_t horizontal, std::int32_t vertical);
  void SetColors(std::uint32_t selected, std::uint32_t link, std::uint32_t hover,
                 std::uint32_t plainLink);
  void SetMemoSelection(bool remember) { m_RememberSelection = remember; }

  const std::vector<Entry>& GetEntries() const { return m_Entries; }
  const std::string& GetDisplayedText() const { return m_Displayed; }
  std::int32_t GetTextHeight() const { return m_TextHeight; }
  bool HasSurface() const { return m_HasSurface; }
  CDirectDrawSurface& GetSurface() { return m_Surface; }

  float m_ScrollLevel = 0.0f;       // percent, kept for the script
  std::int32_t m_ScrollOffset = 0;  // surface rows skipped at the top

 private:
  // The surface's failure: its log line, no links, and false.
  bool RefuseSurface();
  void ReleaseSurface();
  // Gives the entry's state to its neighbours of the same card; answers the last index covered.
  std::size_t Spread(std::size_t index);

  std::vector<Entry> m_Entries;
  CDirectDrawSurface m_Surface;
  bool m_HasSurface = false;
  std::uint32_t m_SelectedColour = 0xFFFFFFFF;
  std::uint32_t m_LinkColour = 0xFF00FF00;
  std::uint32_t m_PlainLinkColour = 0xFF008000;
  std::uint32_t m_HoverColour = 0xFF63CCDF;
  std::uint8_t m_Font = 0;
  std::int32_t m_TextHeight = 0;
  CTxtItem m_Tool;
  bool m_RememberSelection = false;
  bool m_NeedsRedraw = false;
  std::int32_t m_SurfaceWidth = 0;
  std::int32_t m_SurfaceHeight = 0;
  std::int32_t m_Horizontal = 3;
  std::int32_t m_Vertical = 0;
  std::string m_Source;
  std::string m_Displayed;
};
