#include "print/print_manager.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/database.h"
#include "framework/log.h"
#include "platform/text/code_page.h"

using platform::Rect;

namespace {

constexpr platform::ColorRef kWhite = 0xFFFFFF;
constexpr platform::ColorRef kBlack = 0;
constexpr std::uint32_t kNonAntialiased = 3;
constexpr std::uint32_t kVariablePitch = 2;

// Page sizes are thousandths of the page, truncated.
std::int32_t Per1000(std::int32_t size, std::uint32_t per1000) {
  return static_cast<std::int32_t>(per1000 * static_cast<std::uint32_t>(size) / 1000u);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

struct QualityRow {
  std::int32_t script;
  std::int16_t quality;
};
constexpr QualityRow kQualities[] = {
    {0, platform::DMRES_HIGH},
    {1, platform::DMRES_MEDIUM},
    {2, platform::DMRES_LOW},
    {3, platform::DMRES_DRAFT},
};

// Where each part of a card goes on its page, in the page's units: the sides keep 2 % of the
// width free, the top and bottom 2 % of the height, which also parts the picture, the title and
// the body; a caption or note line is 1.6 % of the height.
struct CardGeometry {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t side = 0;
  std::int32_t margin = 0;
  std::int32_t line = 0;
  Rect page{};
  Rect chapterLine{};
  Rect subChapterLine{};
  Rect titleLine{};
  Rect picture{};
  Rect caption{};
  Rect note{};
  Rect body{};          // the body's first page
  Rect continuation{};  // the body's later pages
};

// The headings at the top, then the title line; the body fills the rest of the page.
CardGeometry PlaceHeadings(std::int32_t width, std::int32_t height, const char* chapter,
                           const char* subChapter) {
  CardGeometry g;
  g.width = width;
  g.height = height;
  g.side = Per1000(width, 20);
  g.margin = Per1000(height, 20);
  g.line = Per1000(height, 16);
  g.page = {0, 0, width, height};
  std::int32_t titleTop = g.margin;
  if (chapter) {
    g.chapterLine = {g.side, g.margin, width - g.side, g.margin + Per1000(height, 36)};
    std::int32_t last = g.chapterLine.bottom;
    if (subChapter) {
      g.subChapterLine = {g.side, last, width - g.side, last + Per1000(height, 30)};
      last = g.subChapterLine.bottom;
    }
    titleTop = last + 2 * g.margin;
  }
  g.titleLine = {g.side, titleTop, width - g.side, titleTop + Per1000(height, 26)};
  g.body = {g.side, g.titleLine.bottom + g.margin, width - g.side, height - g.margin};
  g.continuation = {g.side, g.margin, width - g.side, height - g.margin};
  return g;
}

// The picture of the given proportions, centred, below the title or alone on the page (then
// centred with its caption and note too), its caption box under it growing a line at a time up
// to four lines in the caption font, its note line under that; the body goes below them.
void PlacePicture(CardGeometry& g, double ratio, bool alone, const char* caption,
                  platform::IPrintContext& dc, platform::IPrintFont* captionFont) {
  const std::int32_t free = g.height - 2 * g.margin;
  std::int32_t height = alone ? free - g.line - (caption ? 4 * g.line : 0) : Per1000(g.height, 316);
  std::int32_t width = static_cast<std::int32_t>(height * ratio);
  if (width > g.width - 2 * g.side) {
    width = g.width - 2 * g.side;
    height = static_cast<std::int32_t>(width / ratio);
  }
  const std::int32_t left = (g.width - width) / 2;
  const std::int32_t top = alone ? g.margin : g.titleLine.bottom + g.margin;
  g.picture = {left, top, left + width, top + height};
  std::int32_t lines = 0;
  g.caption = {left, g.picture.bottom, left + width, g.picture.bottom};
  if (caption) {
    platform::IPrintFont* previous = dc.SelectFont(captionFont);
    for (lines = 1;; ++lines) {
      g.caption.bottom = g.caption.top + lines * g.line;
      Rect measured = g.caption;
      dc.DrawText(caption, -1, &measured,
                  platform::DT_CALCRECT | platform::DT_NOCLIP | platform::DT_WORDBREAK);
      if (measured.bottom <= g.caption.bottom || lines == 4) break;
    }
    dc.SelectFont(previous);
  }
  if (alone) {
    const std::int32_t shift = std::max(0, (free - height - g.line - lines * g.line) / 2);
    g.picture.top += shift;
    g.picture.bottom += shift;
    g.caption.top += shift;
    g.caption.bottom += shift;
  }
  g.note = {left, g.caption.bottom, left + width, g.caption.bottom + g.line};
  g.body = {g.side, g.note.bottom + g.margin, g.width - g.side, g.height - g.margin};
}

// The card's fonts, all Arial: the caption's first, as placing the picture measures in it, the
// others once the page is laid out.
struct CardFonts {
  CardFonts(platform::IPrintContext& dc, std::uint32_t charSet, std::int32_t pageHeight) {
    desc.weight = 400;
    desc.charSet = charSet;
    desc.quality = kNonAntialiased;
    desc.pitchAndFamily = kVariablePitch;
    desc.faceName = "Arial";
    caption = Make(dc, Per1000(pageHeight, 14));
  }
  void MakeTheRest(platform::IPrintContext& dc, const CardGeometry& g) {
    chapter = Make(dc, Per1000(g.height, 36));
    subChapter = Make(dc, Per1000(g.height, 28));
    title = Make(dc, Per1000(g.height, 26));
    note = Make(dc, Per1000(g.height, 14));
    body = Make(dc, g.margin);
  }
  std::unique_ptr<platform::IPrintFont> Make(platform::IPrintContext& dc, std::int32_t height) {
    desc.height = height;
    return dc.CreateFont(desc);
  }

  platform::LogFont desc;
  std::unique_ptr<platform::IPrintFont> caption, chapter, subChapter, title, note, body;
};

// A page's worth of the body: its start and length in bytes.
struct BodyChunk {
  std::size_t start;
  std::size_t length;
};

// The body cut into the pieces that fit its box on the first page and the later pages' box,
// at most kMaxChunks pages.
std::vector<BodyChunk> SplitBody(const std::string& body, platform::IPrintContext& dc,
                                 const CardGeometry& g, platform::IPrintFont* font,
                                 const platform::CodePage& codePage) {
  std::vector<BodyChunk> chunks;
  const char* text = body.c_str();
  while (text && *text && chunks.size() < std::size_t(CPrintManager::kMaxChunks)) {
    std::size_t length = 0;
    const char* rest = nullptr;
    FitText(text, dc, chunks.empty() ? g.body : g.continuation, font, codePage, &length, &rest);
    if (length == 0) break;
    chunks.push_back({std::size_t(text - body.c_str()), length});
    text = rest;
  }
  return chunks;
}

constexpr std::uint32_t kOneLine = platform::DT_SINGLELINE | platform::DT_VCENTER;
constexpr std::uint32_t kCentredLine = kOneLine | platform::DT_CENTER;
constexpr std::uint32_t kWrapped = platform::DT_WORDBREAK | platform::DT_NOCLIP;

// Draws a card's pages: a white page in a black frame, texts each in its font.
struct CardPainter {
  platform::IPrintContext& dc;
  const CardGeometry& geometry;

  void StartPage() const {
    dc.StartPage();
    dc.FillRect(geometry.page, kWhite);
    dc.FrameRect(geometry.page, kBlack);
  }
  void Text(platform::IPrintFont* font, const char* text, Rect rect, std::uint32_t flags,
            std::int32_t bytes = -1) const {
    platform::IPrintFont* previous = dc.SelectFont(font);
    dc.DrawText(text, bytes, &rect, flags);
    dc.SelectFont(previous);
  }
  void Chunk(platform::IPrintFont* font, const std::string& body, const BodyChunk& chunk,
             const Rect& box) const {
    Text(font, body.c_str() + chunk.start, box, kWrapped, std::int32_t(chunk.length));
  }
};

}  // namespace

std::int16_t QualityFromScript(std::int32_t value) {
  for (const QualityRow& row : kQualities) {
    if (row.script == value) return row.quality;
  }
  return platform::DMRES_DRAFT;
}

std::int32_t QualityToScript(std::int16_t quality) {
  // -4 shares 0 with every value that is not one of the other three.
  for (const QualityRow& row : kQualities) {
    if (row.quality == quality && row.script != 0) return row.script;
  }
  return 0;
}

CPrintManager::CPrintManager() : CPrintManager(NewEnginePrintSources()) {}

CPrintManager::CPrintManager(std::unique_ptr<CPrintSources> sources)
    : m_Sources(std::move(sources)) {}

CPrintManager::~CPrintManager() { ReleasePrinter(); }

bool CPrintManager::Create() { return ReleasePrinter(); }

bool CPrintManager::ReleasePrinter() {
  m_Context.reset();
  m_Printer.reset();
  return true;
}

bool CPrintManager::CreatePrinter() {
  ReleasePrinter();
  // "device,driver,port": the device runs to the first comma; the driver and the port end at a
  // comma or a blank, runs of which separate the fields.
  const std::string entry = m_Sources->Printers().DefaultPrinter().substr(0, 119);
  const std::size_t comma = entry.find(',');
  std::string device = entry.substr(0, comma);
  std::string fields[2];
  if (comma != std::string::npos) {
    std::size_t at = comma + 1;
    for (std::string& field : fields) {
      at = entry.find_first_not_of(", ", at);
      if (at == std::string::npos) break;
      const std::size_t end = std::min(entry.find_first_of(", ", at), entry.size());
      field = entry.substr(at, end - at);
      at = end;
    }
  }
  if (device.empty() || fields[0].empty() || fields[1].empty()) {
    WriteLog("CPrintManager \\ CreatePrinter : Aucune imprimante par défaut !");
    return false;
  }
  m_Printer = m_Sources->Printers().OpenPrinter(device);
  if (!m_Printer) {
    WriteLog("CPrintManager \\ CreatePrinter : Impossible d'ouvrir l'imprimante par défaut !");
    return false;
  }
  platform::PrinterSettings settings;
  if (!m_Printer->GetSettings(&settings)) {
    WriteLog(
        "CPrintManager \\ CreatePrinter : Impossible de récupérer les propriétés de "
        "l'imprimante par défaut !");
    ReleasePrinter();
    return false;
  }
  if (settings.fields & platform::DM_COLOR) settings.color = platform::DMCOLOR_COLOR;
  if (settings.fields & platform::DM_ORIENTATION)
    settings.orientation = platform::DMORIENT_PORTRAIT;
  if (settings.fields & platform::DM_PRINTQUALITY) settings.printQuality = m_Quality;
  if (!m_Printer->SetSettings(settings)) {
    WriteLog(
        "CPrintManager \\ CreatePrinter : Impossible de modifier les propriétés de "
        "l'imprimante par défaut !");
    ReleasePrinter();
    return false;
  }
  m_Context = m_Printer->CreateContext(fields[0], fields[1], settings);
  if (!m_Context) {
    ReleasePrinter();
    return false;
  }
  if (!m_Context->CanDrawPictures()) {
    ReleasePrinter();
    WriteLog(
        "CPrintManager \\ CreatePrinter : L'imprimante par défaut n'est pas capable "
        "d'imprimer une image !");
    return false;
  }
  m_Context->SetCodePage(m_Sources->CodePage());
  return true;
}

bool CPrintManager::EndDocument() {
  const bool ended = m_Context->EndDoc();
  // A document that went to a PDF file for want of a printer: the player learns where it is.
  if (const std::string file = m_Context->OutputFile(); !file.empty()) {
    WriteLog("CPrintManager : document imprimé dans le fichier \"%s\"", file.c_str());
  }
  return ended;
}

bool CPrintManager::PrintCard(const char* chapter, const char* subChapter, const char* title,
                              const char* body, const char* caption, const char* note,
                              const char* picture) {
  if (!CreatePrinter()) return false;
  m_Context->StartDoc("PrintCard");
  const bool printed = PrintCardPage({chapter, subChapter, title, body, caption, note, picture});
  EndDocument();
  return printed;
}

bool CPrintManager::PrintChapter(std::int32_t chapter, bool pictures) {
  if (!CreatePrinter()) return false;
  m_Context->StartDoc("PrintChapter");
  const bool printed = PrintChapterPages(chapter, pictures);
  EndDocument();
  return printed;
}

bool CPrintManager::PrintDatabase(bool pictures) {
  if (!CreatePrinter()) return false;
  m_Context->StartDoc("PrintDatabase");
  if (CDataBase* base = m_Sources->DataBase()) {
    for (std::size_t i = 0; i < base->GetChapterCount(); ++i) {
      PrintChapterPages(base->GetChapterHandleAt(i), pictures);
    }
  }
  EndDocument();
  return true;
}

bool CPrintManager::PrintChapterPages(std::int32_t chapter, bool pictures) {
  if (!m_Context) return false;
  CDataBase* base = m_Sources->DataBase();
  CChapterInfo* info = base ? base->GetChapterByHandle(chapter) : nullptr;
  if (!info) return false;
  const std::string chapterName = m_Sources->Text(info->m_Title);
  for (const auto& [subHandle, sub] : info->m_SubChapters) {
    const std::string subName = m_Sources->Text(sub.m_Title);
    bool first = true;
    for (const CCardMap::iterator& card : sub.m_CardOrder) {
      const CCardInfo& c = card->second;
      const std::string title = m_Sources->Text(c.m_Title);
      const std::string body = m_Sources->Text(c.m_Text1);
      const std::string caption = m_Sources->Text(c.m_Text2);
      const std::string note = m_Sources->Text(c.m_Text3);
      const CardTexts texts{first ? chapterName.c_str() : nullptr,
                            first ? subName.c_str() : nullptr,
                            title.c_str(),
                            body.c_str(),
                            pictures ? caption.c_str() : nullptr,
                            pictures ? note.c_str() : nullptr,
                            pictures ? c.m_Picture.c_str() : nullptr};
      // A card that gives no page leaves the rest of the chapter to print.
      PrintCardPage(texts);
      first = false;
    }
  }
  return true;
}

bool CPrintManager::LoadPicture(const char* file, bool grey, CPrintPicture& picture) {
  if (!m_Sources->ReadPicture(file, picture) || picture.m_Width <= 0 || picture.m_Height <= 0) {
    return false;
  }
  if (grey) ConvertToGrey(picture.m_Pixels.data(), picture.m_Width, picture.m_Height);
  return true;
}

bool CPrintManager::PrintCardPage(const CardTexts& card) {
  if (!m_Context) return false;
  platform::IPrintContext& dc = *m_Context;
  const bool textPart = card.title && card.body;
  const bool picturePart = card.picture && card.note;
  if (!textPart && !picturePart) return false;

  CardGeometry geometry = PlaceHeadings(dc.Width(), dc.Height(), card.chapter, card.subChapter);
  CardFonts fonts(dc, m_Sources->CharSet(), geometry.height);
  CPrintPicture picture;
  if (picturePart) {
    if (!LoadPicture(card.picture, m_Greyscale, picture)) return false;
    // An empty caption is a caption (scripts pass empty texts): it takes its line.
    PlacePicture(geometry, double(picture.m_Width) / double(picture.m_Height), !textPart,
                 card.caption, dc, fonts.caption.get());
  }
  fonts.MakeTheRest(dc, geometry);

  std::string body;
  std::vector<BodyChunk> chunks;
  if (textPart) {
    body = card.body;
    const platform::CodePage& codePage = platform::CodePage::Get(m_Sources->CodePage());
    StripLinkMarkup(body, codePage);  // on failure the body prints as it was
    chunks = SplitBody(body, dc, geometry, fonts.body.get(), codePage);
  }

  const CardPainter paint{dc, geometry};
  paint.StartPage();
  if (textPart) {
    if (card.chapter) {
      paint.Text(fonts.chapter.get(), card.chapter, geometry.chapterLine, kCentredLine);
      if (card.subChapter) {
        paint.Text(fonts.subChapter.get(), card.subChapter, geometry.subChapterLine, kCentredLine);
      }
    }
    paint.Text(fonts.title.get(), card.title, geometry.titleLine, kOneLine);
    if (!chunks.empty()) paint.Chunk(fonts.body.get(), body, chunks[0], geometry.body);
  }
  if (picturePart) {
    dc.StretchPicture(geometry.picture, picture.View());
    dc.FrameRect(geometry.picture, kBlack);
    if (card.caption) paint.Text(fonts.caption.get(), card.caption, geometry.caption, kWrapped);
    paint.Text(fonts.note.get(), card.note, geometry.note, kOneLine);
  }
  dc.EndPage();
  for (std::size_t i = 1; i < chunks.size(); ++i) {
    paint.StartPage();
    paint.Chunk(fonts.body.get(), body, chunks[i], geometry.continuation);
    dc.EndPage();
  }
  return true;
}

bool CPrintManager::Screenshot() {
  if (!CreatePrinter()) return false;
  platform::IPrintContext& dc = *m_Context;
  const std::int32_t W = dc.Width();
  const std::int32_t H = dc.Height();
  CPrintPicture shot;
  // A window without area (minimised) has nothing to print and no proportions to keep.
  if (!m_Sources->ReadScreen(shot) || shot.m_Width <= 0 || shot.m_Height <= 0) return false;
  if (m_Greyscale) ConvertToGrey(shot.m_Pixels.data(), shot.m_Width, shot.m_Height);
  const double ratio = double(shot.m_Width) / double(shot.m_Height);
  std::int32_t height = H;
  std::int32_t width = static_cast<std::int32_t>(ratio * H);
  if (width > W) {
    width = W;
    height = static_cast<std::int32_t>(W / ratio);
  }
  const Rect rect{(W - width) / 2, (H - height) / 2, (W - width) / 2 + width,
                  (H - height) / 2 + height};
  dc.StartDoc("Screenshot");
  dc.StartPage();
  const bool drawn = dc.StretchPicture(rect, shot.View());
  if (drawn) dc.FrameRect(rect, kBlack);
  dc.EndPage();
  EndDocument();
  return drawn;
}

bool StripLinkMarkup(std::string& text, const platform::CodePage& page) {
  enum class State { kOutside, kNumber, kLinkText };
  constexpr int kMaxDigits = 15;
  std::string out;
  out.reserve(text.size());
  State state = State::kOutside;
  int digits = 0;
  const char* p = text.c_str();
  const char* end = p + text.size();
  while (p < end) {
    const std::size_t bytes = page.CharBytes(p, end);
    const char c = bytes == 1 ? *p : '\0';
    if (state == State::kNumber) {
      if (c >= '0' && c <= '9') {
        if (++digits > kMaxDigits) return false;
        ++p;
        continue;
      }
      if (c == '[') {
        state = State::kLinkText;
        ++p;
        continue;
      }
      state = State::kOutside;  // a stray '@': what follows is plain text
    }
    if (c == '@' && state == State::kOutside) {
      state = State::kNumber;
      digits = 0;
    } else if (c == ']' && state == State::kLinkText) {
      state = State::kOutside;
    } else if (c != '@' && c != '[' && c != ']') {
      out.append(p, bytes);
    }
    p += bytes;
  }
  text = std::move(out);
  return true;
}

bool FitText(const char* text, platform::IPrintContext& dc, const Rect& box,
             platform::IPrintFont* font, const platform::CodePage& page, std::size_t* length,
             const char** rest) {
  platform::IPrintFont* previous = dc.SelectFont(font);
  const char* end = text + std::strlen(text);
  // The breaks are the runs of blanks and tabs. The text before any blank of a run wraps to the
  // same lines (blanks at its end make none), so a run is measured once, before its first blank.
  struct Run {
    const char* first;
    const char* last;
  };
  std::vector<Run> runs;
  for (const char* p = text; p < end; p += page.CharBytes(p, end)) {
    if (!IsBlank(*p)) continue;
    if (!runs.empty() && runs.back().last + 1 == p) {
      runs.back().last = p;
    } else {
      runs.push_back({p, p});
    }
  }
  const auto fits = [&](std::size_t run) {
    Rect measured = box;
    dc.DrawText(text, std::int32_t(runs[run].first - text), &measured,
                platform::DT_CALCRECT | platform::DT_NOCLIP | platform::DT_WORDBREAK);
    return measured.bottom <= box.bottom;
  };
  // A longer text never wraps to fewer lines, so the runs that fit come first: galloping to one
  // that does not, then halving between. The measured lengths grow geometrically, which keeps
  // the work near the length of the text measured, where one measure a break grows with its
  // square.
  std::size_t fitted = 0;  // runs [0, fitted) fit
  std::size_t bad = runs.size();
  for (std::size_t step = 1; fitted < bad; step *= 2) {
    const std::size_t probe = std::min(fitted + step, bad) - 1;
    if (!fits(probe)) {
      bad = probe;
      break;
    }
    fitted = probe + 1;
  }
  while (fitted < bad) {
    const std::size_t probe = fitted + (bad - fitted) / 2;
    if (fits(probe)) {
      fitted = probe + 1;
    } else {
      bad = probe;
    }
  }
  dc.SelectFont(previous);
  if (fitted == runs.size()) {
    *length = std::size_t(end - text);
    *rest = nullptr;
  } else if (fitted > 0) {
    const char* lastBreak = runs[fitted - 1].last;
    *length = std::size_t(lastBreak - text);
    *rest = lastBreak + 1;
  } else {
    *length = 0;
    *rest = nullptr;
  }
  return true;
}

void ConvertToGrey(std::uint8_t* pixels, std::int32_t width, std::int32_t height) {
  if (!pixels || width <= 0 || height <= 0) return;
  // The products of each weight with every byte value, rounded to single precision as the
  // per-pixel products would be: the sums, and so the greys, are the same, at half the cost.
  struct Weights {
    float red[256], green[256], blue[256];
  };
  static const Weights kWeights = [] {
    Weights w{};
    for (int i = 0; i < 256; ++i) {
      w.red[i] = 0.299f * static_cast<float>(i);
      w.green[i] = 0.587f * static_cast<float>(i);
      w.blue[i] = 0.114f * static_cast<float>(i);
    }
    return w;
  }();
  const std::size_t rowBytes = platform::BgrRowBytes(width);
  for (std::int32_t y = 0; y < height; ++y) {
    std::uint8_t* p = pixels + rowBytes * std::size_t(y);
    for (std::int32_t x = 0; x < width; ++x, p += 3) {
      const float v = kWeights.red[p[2]] + kWeights.green[p[1]] + kWeights.blue[p[0]];
      const auto grey = static_cast<std::uint8_t>(std::min(static_cast<int>(v), 255));
      p[0] = p[1] = p[2] = grey;
    }
  }
}
