#pragma once
// The Text library's font record: the creation parameters of the caller's fonts, the characters
// the layout gives a meaning of their own, and what follows from the selected font: its
// metrics, its script, the line-break rule of that script and the renderer that measures and
// draws it. The choices by character set and by script are the two tables of text_font.cpp.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/text/text_system.h"
#include "text/line_breaker.h"
#include "text/text_renderer.h"
#include "text/text_step.h"

// Script modes: 0 follows the font's character set, the others force a script.
enum TextScriptMode : std::int32_t {
  kScriptByCharset = 0,
  kScriptWestern = 1,
  kScriptJapanese = 2,
  kScriptSimplifiedChinese = 3,
  kScriptTraditionalChinese = 4,
  kScriptKorean = 5,
  kScriptHebrew = 6,
  kScriptArabic = 7,
  kScriptThai = 8,
};

// The script code of a GDI character set (0 for an unknown one).
std::uint8_t ScriptOfCharset(std::uint32_t charSet);

// Process-wide: whether the platform is of the NT family, recorded by CTextLayout::Init.
bool TextPlatformIsNT();
void SetTextPlatformNT(bool nt);

class CTextFont {
 public:
  CTextFont() = default;
  ~CTextFont();
  CTextFont(const CTextFont&) = delete;
  CTextFont& operator=(const CTextFont&) = delete;

  // A new font from the fourteen creation parameters; the caller owns it. Null on failure.
  std::unique_ptr<platform::IFont> CreateFont() const;
  // Selects the font and derives script, rule and renderer from it; answers the replaced font.
  // The renderers of the last fonts selected are kept, each with what it has measured, for the
  // font's next selection.
  platform::IFont* Select(platform::IDeviceContext* dc, platform::IFont* font);
  // Lets every font go: the caller is about to delete the fonts it selected.
  void ForgetFonts();
  void ReadMetrics(platform::IDeviceContext* dc);
  bool IsLineEnd(const char* p) const;
  // Stepping over text in the code page of the last selection.
  TextStep Step() const { return {m_CodePage, char(m_Terminator)}; }

  // The creation parameters, in their order.
  std::int32_t m_Height = 12;
  std::int32_t m_Width = 9;
  std::int32_t m_Escapement = 0;
  std::int32_t m_Orientation = 0;
  std::int32_t m_Weight = 400;
  std::uint32_t m_Italic = 0;
  std::uint32_t m_Underline = 0;
  std::uint32_t m_StrikeOut = 0;
  std::uint32_t m_CharSet = platform::DEFAULT_CHARSET;
  std::uint32_t m_OutPrecision = 0;
  std::uint32_t m_ClipPrecision = 0;
  std::uint32_t m_Quality = 4;         // antialiased
  std::uint32_t m_PitchAndFamily = 2;  // variable pitch
  const char* m_FaceName = "Arial";

  std::uint8_t m_Blank = ' ';  // the selected font's break character
  std::uint8_t m_Tab = '\t';
  std::uint8_t m_Terminator = 0;
  std::int32_t m_LineEndMode = 1;  // 0 CR, 1 LF, 2 CR LF
  std::uint8_t m_Script = 0;
  std::int32_t m_TextHeight = 0;
  std::unique_ptr<CLineBreaker> m_LineBreaker;
  std::int32_t m_ScriptMode = kScriptByCharset;
  bool m_RightToLeft = false;
  bool m_StripBlanks = false;
  bool m_DoubleByte = false;
  platform::IFont* m_CurrentFont = nullptr;
  std::int32_t m_AverageCharWidth = 0;
  std::unique_ptr<CTextRenderer> m_Renderer;
  const platform::CodePage* m_CodePage = &platform::CodePage::Get(1252);

 private:
  // What a renderer was made and prepared for.
  struct RendererKey {
    platform::IFont* font = nullptr;
    std::size_t row = 0;  // of the script table
    const platform::CodePage* codePage = nullptr;
    bool nt = false;
    bool operator==(const RendererKey&) const = default;
  };
  struct KeptRenderer {
    RendererKey key;
    std::unique_ptr<CTextRenderer> renderer;
  };
  static constexpr std::size_t kKeptRenderers = 16;
  void KeepRenderer();
  std::unique_ptr<CTextRenderer> TakeRenderer(const RendererKey& key);

  RendererKey m_RendererKey;
  std::vector<KeptRenderer> m_KeptRenderers;
};
