/*
 * Builds the caller's fonts and derives from the selected font everything the layout needs. Select
 * puts a font into the device context and reads its metrics, which set the charset script through
 * kCharsetScripts. It then picks a kScripts row from the forced script mode or that script,
 * installs the row's line-break rule and flags, and finds a renderer: either one kept from an
 * earlier selection under the same key, or a new one that it prepares. Renderers of replaced fonts
 * wait in a bounded list until taken back or dropped by ForgetFonts. The process-wide NT flag
 * decides which renderer some rows get.
 */
#include "text/text_font.h"

#include <typeinfo>

#include "text/language.h"

namespace {

// Stays false until SetTextPlatformNT runs, so before that the rows asking for kJustifyOutsideNT
// get the justifying renderer.
bool s_PlatformNT = false;

struct CharsetScript {
  std::uint32_t charSet;
  std::uint8_t script;
};

// Codes 1 to 7 pick their own row of kScripts; every other code, including the 0 of an unmatched
// set, falls to row 0. For example SHIFTJIS_CHARSET gives 1, the Japanese rule, while ANSI_CHARSET
// gives 8 and so the Western row.
constexpr CharsetScript kCharsetScripts[] = {
    {platform::ANSI_CHARSET, 8},        {platform::SHIFTJIS_CHARSET, 1},
    {platform::HANGUL_CHARSET, 4},      {platform::JOHAB_CHARSET, 9},
    {platform::GB2312_CHARSET, 2},      {platform::CHINESEBIG5_CHARSET, 3},
    {platform::GREEK_CHARSET, 10},      {platform::TURKISH_CHARSET, 11},
    {platform::VIETNAMESE_CHARSET, 12}, {platform::HEBREW_CHARSET, 5},
    {platform::ARABIC_CHARSET, 6},      {platform::BALTIC_CHARSET, 15},
    {platform::RUSSIAN_CHARSET, 14},    {platform::THAI_CHARSET, 7},
    {platform::EASTEUROPE_CHARSET, 13},
};

enum class Renderer { kAbc, kPlacement, kJustifyOutsideNT };

// One script's choices: how to make its rule, how to recognise a rule already in place, which
// renderer to make, and the three flags that Select copies onto the font.
struct ScriptRow {
  std::unique_ptr<CLineBreaker> (*breaker)(const CTextFont*);
  bool (*isBreaker)(const CLineBreaker*);  // whether a rule is this row's
  Renderer renderer;
  bool doubleByte;
  bool rightToLeft;
  bool stripBlanks;
};

template <class Breaker>
std::unique_ptr<CLineBreaker> Make(const CTextFont* font) {
  return std::make_unique<Breaker>(font);
}

// Compares the exact dynamic type, so a derived rule never counts as its base; null answers false,
// so the first Select always makes a rule.
template <class Breaker>
bool Is(const CLineBreaker* breaker) {
  return breaker != nullptr && typeid(*breaker) == typeid(Breaker);
}

// Rows 1 to 7 by script code; row 0 for every other script.
constexpr ScriptRow kScripts[] = {
    {Make<CWesternLineBreaker>, Is<CWesternLineBreaker>, Renderer::kAbc, false, false, false},
    {Make<CJapaneseLineBreaker>, Is<CJapaneseLineBreaker>, Renderer::kAbc, true, false, false},
    {Make<CSimplifiedChineseLineBreaker>, Is<CSimplifiedChineseLineBreaker>, Renderer::kPlacement,
     true, false, false},
    {Make<CTraditionalChineseLineBreaker>, Is<CTraditionalChineseLineBreaker>, Renderer::kPlacement,
     true, false, false},
    {Make<CKoreanLineBreaker>, Is<CKoreanLineBreaker>, Renderer::kPlacement, true, false, false},
    {Make<CWesternLineBreaker>, Is<CWesternLineBreaker>, Renderer::kJustifyOutsideNT, false, true,
     false},
    {Make<CWesternLineBreaker>, Is<CWesternLineBreaker>, Renderer::kPlacement, false, true, false},
    {Make<CWesternLineBreaker>, Is<CWesternLineBreaker>, Renderer::kPlacement, false, false, true},
};

// kPlacement gets the placement renderer; kJustifyOutsideNT gets the justifying one only while the
// platform flag is false and otherwise falls through to the ABC renderer, which kAbc also gets.
std::unique_ptr<CTextRenderer> MakeRenderer(Renderer kind, CTextFont* font) {
  switch (kind) {
    case Renderer::kPlacement:
      return std::make_unique<CPlacementTextRenderer>(font);
    case Renderer::kJustifyOutsideNT:
      if (!TextPlatformIsNT()) return std::make_unique<CJustifyTextRenderer>(font);
      break;
    case Renderer::kAbc:
      break;
  }
  return std::make_unique<CAbcTextRenderer>(font);
}

}  // namespace

// Linear search in which the first matching row wins; an unknown set answers 0.
std::uint8_t ScriptOfCharset(std::uint32_t charSet) {
  for (const CharsetScript& row : kCharsetScripts) {
    if (row.charSet == charSet) return row.script;
  }
  return 0;
}

bool TextPlatformIsNT() { return s_PlatformNT; }
void SetTextPlatformNT(bool nt) { s_PlatformNT = nt; }

CTextFont::~CTextFont() {
  m_Renderer.reset();
  m_LineBreaker.reset();
}

// Copies the creation parameters field for field; a null face name is passed as an empty string.
std::unique_ptr<platform::IFont> CTextFont::CreateFont() const {
  platform::LogFont font;
  font.height = m_Height;
  font.width = m_Width;
  font.escapement = m_Escapement;
  font.orientation = m_Orientation;
  font.weight = m_Weight;
  font.italic = m_Italic;
  font.underline = m_Underline;
  font.strikeOut = m_StrikeOut;
  font.charSet = m_CharSet;
  font.outPrecision = m_OutPrecision;
  font.clipPrecision = m_ClipPrecision;
  font.quality = m_Quality;
  font.pitchAndFamily = m_PitchAndFamily;
  font.faceName = m_FaceName ? m_FaceName : "";
  return platform::TextSystem().CreateFont(font);
}

platform::IFont* CTextFont::Select(platform::IDeviceContext* dc, platform::IFont* font) {
  if (!dc) return nullptr;
  platform::IFont* replaced = dc->SelectFont(font);
  // Multibyte text is read in the engine's code page, whatever the machine's locale.
  dc->SetCodePage(CurrentCodePage());
  m_CodePage = &platform::CodePage::Get(CurrentCodePage());
  m_DoubleByte = false;
  // A changed font parks the old font's renderer under the key it was made for; this has to happen
  // before m_CurrentFont moves on.
  const bool changed = font != m_CurrentFont;
  if (changed) KeepRenderer();
  m_CurrentFont = font;
  // Must follow the assignment above, because ReadMetrics selects m_CurrentFont, and must precede
  // the script choice, which reads the m_Script it sets.
  ReadMetrics(dc);
  m_RightToLeft = false;
  m_StripBlanks = false;
  std::uint8_t script = 0;
  // Forced modes Japanese to Thai map to the code one below: kScriptJapanese (2) gives 1, the
  // Japanese row, and kScriptThai (8) gives 7. kScriptWestern and unknown modes leave 0, and codes
  // above 7 also take row 0.
  if (m_ScriptMode >= kScriptJapanese && m_ScriptMode <= kScriptThai) {
    script = std::uint8_t(m_ScriptMode - 1);
  } else if (m_ScriptMode == kScriptByCharset) {
    script = m_Script;
  }
  const std::size_t rowIndex = script >= 1 && script <= 7 ? script : 0;
  const ScriptRow& row = kScripts[rowIndex];
  // A rule holds nothing of the text: the one in place serves while the script wants it.
  if (!row.isBreaker(m_LineBreaker.get())) m_LineBreaker = row.breaker(this);
  m_DoubleByte = row.doubleByte;
  m_RightToLeft = row.rightToLeft;
  m_StripBlanks = row.stripBlanks;
  const RendererKey key{font, rowIndex, m_CodePage, TextPlatformIsNT()};
  // Only a changed font looks in the kept list. A renderer found there was prepared when first
  // made, so it skips Prepare. An unchanged font keeps its renderer, and a new one is made only
  // when none is in place.
  if (changed) m_Renderer = TakeRenderer(key);
  const bool prepared = m_Renderer && changed;
  if (!m_Renderer) m_Renderer = MakeRenderer(row.renderer, this);
  if (changed && !prepared) m_Renderer->Prepare(dc);
  m_RendererKey = key;
  return replaced;
}

// Nothing is kept when there is no renderer or no previous font; the list never grows past
// kKeptRenderers (16) entries.
void CTextFont::KeepRenderer() {
  if (!m_Renderer || m_CurrentFont == nullptr) return;
  // The oldest goes first when more fonts take turns than a font manager has.
  if (m_KeptRenderers.size() == kKeptRenderers) m_KeptRenderers.erase(m_KeptRenderers.begin());
  m_KeptRenderers.push_back({m_RendererKey, std::move(m_Renderer)});
}

// Erases the entry it answers, so the renderer taken back is owned by the font alone again; no
// match answers null.
std::unique_ptr<CTextRenderer> CTextFont::TakeRenderer(const RendererKey& key) {
  for (auto it = m_KeptRenderers.begin(); it != m_KeptRenderers.end(); ++it) {
    if (it->key == key) {
      std::unique_ptr<CTextRenderer> renderer = std::move(it->renderer);
      m_KeptRenderers.erase(it);
      return renderer;
    }
  }
  return nullptr;
}

// Clears the kept keys and the font pointer too, so the next Select counts as a change and no
// stored key names a deleted font.
void CTextFont::ForgetFonts() {
  m_KeptRenderers.clear();
  m_Renderer.reset();
  m_CurrentFont = nullptr;
}

// Selects the current font only to read it, then puts back what it replaced; if reading fails, the
// blank, heights, width and script keep their earlier values.
void CTextFont::ReadMetrics(platform::IDeviceContext* dc) {
  platform::IFont* replaced = dc->SelectFont(m_CurrentFont);
  platform::TextMetrics metrics;
  if (dc->GetTextMetrics(&metrics)) {
    m_Blank = metrics.breakChar;
    m_TextHeight = metrics.height;
    m_AverageCharWidth = metrics.aveCharWidth;
    m_Script = ScriptOfCharset(metrics.charSet);
  }
  if (replaced) dc->SelectFont(replaced);
}

// Mode 2 needs a CR directly followed by LF; an unknown mode finds no line end, so SplitParagraphs
// makes the whole text one paragraph.
bool CTextFont::IsLineEnd(const char* p) const {
  if (!p) return false;
  switch (m_LineEndMode) {
    case 0:
      return *p == '\r';
    case 1:
      return *p == '\n';
    case 2:
      return *p == '\r' && p[1] == '\n';
    default:
      return false;
  }
}
