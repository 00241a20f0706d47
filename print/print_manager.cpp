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

CPrintManager::CPrintManager() : CPrintManager(NewCorePrintSources()) {}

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
      if (!PrintCardPage(texts)) {
        // The chapter still counts as printed; say which card gave no page.
        WriteLog("CPrintManager \\ PrintChapterPages : la fiche %d n'a pas été imprimée !",
                 card->first);
      }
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

  const std::int32_t W = dc.Width();
  const std::int32_t H = dc.Height();
  const std::int32_t t = Per1000(W, 20);
  const std::int32_t m = Per1000(H, 20);
  const std::int32_t u = Per1000(H, 16);
  const Rect page{0, 0, W, H};

  // Headings and title line.
  Rect chapterLine{};
  Rect subChapterLine{};
  std::int32_t titleTop = m;
  if (card.chapter) {
    chapterLine = {t, m, W - t, m + Per1000(H, 36)};
    std::int32_t last = chapterLine.bottom;
    if (card.subChapter) {
      subChapterLine = {t, last, W - t, last + Per1000(H, 30)};
      last = subChapterLine.bottom;
    }
    titleTop = last + 2 * m;
  }
  const Rect titleLine{t, titleTop, W - t, titleTop + Per1000(H, 26)};

  platform::LogFont desc;
  desc.weight = 400;
  desc.charSet = m_Sources->CharSet();
  desc.quality = kNonAntialiased;
  desc.pitchAndFamily = kVariablePitch;
  desc.faceName = "Arial";
  auto makeFont = [&](std::int32_t height) {
    desc.height = height;
    return dc.CreateFont(desc);
  };
  std::unique_ptr<platform::IPrintFont> captionFont = makeFont(Per1000(H, 14));

  CPrintPicture picture;
  Rect pictureRect{};
  Rect captionBox{};
  Rect noteLine{};
  Rect bodyBox{t, titleLine.bottom + m, W - t, H - m};
  const bool hasCaption = card.caption && *card.caption;
  if (picturePart) {
    if (!LoadPicture(card.picture, m_Greyscale, picture)) return false;
    const double ratio = double(picture.m_Width) / double(picture.m_Height);
    const bool alone = !textPart;
    const std::int32_t free = H - 2 * m;
    std::int32_t height = alone ? free - u - (hasCaption ? 4 * u : 0) : Per1000(H, 316);
    std::int32_t width = static_cast<std::int32_t>(height * ratio);
    if (width > W - 2 * t) {
      width = W - 2 * t;
      height = static_cast<std::int32_t>(width / ratio);
    }
    const std::int32_t left = (W - width) / 2;
    const std::int32_t top = alone ? m : titleLine.bottom + m;
    pictureRect = {left, top, left + width, top + height};
    // The caption box grows a line at a time up to four lines.
    std::int32_t lines = 0;
    captionBox = {left, pictureRect.bottom, left + width, pictureRect.bottom};
    if (hasCaption) {
      platform::IPrintFont* previous = dc.SelectFont(captionFont.get());
      for (lines = 1;; ++lines) {
        captionBox.bottom = captionBox.top + lines * u;
        Rect measured = captionBox;
        dc.DrawText(card.caption, -1, &measured,
                    platform::DT_CALCRECT | platform::DT_NOCLIP | platform::DT_WORDBREAK);
        if (measured.bottom <= captionBox.bottom || lines == 4) break;
      }
      dc.SelectFont(previous);
    }
    if (alone) {
      const std::int32_t shift = std::max(0, (free - height - u - lines * u) / 2);
      pictureRect.top += shift;
      pictureRect.bottom += shift;
      captionBox.top += shift;
      captionBox.bottom += shift;
    }
    noteLine = {left, captionBox.bottom, left + width, captionBox.bottom + u};
    bodyBox = {t, noteLine.bottom + m, W - t, H - m};
  }

  std::unique_ptr<platform::IPrintFont> chapterFont = makeFont(Per1000(H, 36));
  std::unique_ptr<platform::IPrintFont> subChapterFont = makeFont(Per1000(H, 28));
  std::unique_ptr<platform::IPrintFont> titleFont = makeFont(Per1000(H, 26));
  std::unique_ptr<platform::IPrintFont> noteFont = makeFont(Per1000(H, 14));
  std::unique_ptr<platform::IPrintFont> bodyFont = makeFont(m);

  // The body in page-sized chunks.
  std::string body;
  struct Chunk {
    std::size_t start;
    std::size_t length;
  };
  std::vector<Chunk> chunks;
  const Rect continuation{t, m, W - t, H - m};
  if (textPart) {
    body = card.body;
    const platform::CodePage& codePage = platform::CodePage::Get(m_Sources->CodePage());
    StripLinkMarkup(body, codePage);  // on failure the body prints as it was
    const char* text = body.c_str();
    while (text && *text && chunks.size() < std::size_t(kMaxChunks)) {
      std::size_t length = 0;
      const char* rest = nullptr;
      FitText(text, dc, chunks.empty() ? bodyBox : continuation, bodyFont.get(), codePage, &length,
              &rest);
      if (length == 0) break;
      chunks.push_back({std::size_t(text - body.c_str()), length});
      text = rest;
    }
  }

  auto drawText = [&](platform::IPrintFont* font, const char* text, std::int32_t bytes, Rect rect,
                      std::uint32_t flags) {
    platform::IPrintFont* previous = dc.SelectFont(font);
    dc.DrawText(text, bytes, &rect, flags);
    dc.SelectFont(previous);
  };
  auto startPage = [&] {
    dc.StartPage();
    dc.FillRect(page, kWhite);
    dc.FrameRect(page, kBlack);
  };
  const std::uint32_t oneLine = platform::DT_SINGLELINE | platform::DT_VCENTER;
  const std::uint32_t wrapped = platform::DT_WORDBREAK | platform::DT_NOCLIP;

  startPage();
  if (textPart) {
    if (card.chapter) {
      drawText(chapterFont.get(), card.chapter, -1, chapterLine, oneLine | platform::DT_CENTER);
      if (card.subChapter) {
        drawText(subChapterFont.get(), card.subChapter, -1, subChapterLine,
                 oneLine | platform::DT_CENTER);
      }
    }
    drawText(titleFont.get(), card.title, -1, titleLine, oneLine);
    if (!chunks.empty()) {
      drawText(bodyFont.get(), body.c_str() + chunks[0].start, std::int32_t(chunks[0].length),
               bodyBox, wrapped);
    }
  }
  if (picturePart) {
    dc.StretchPicture(pictureRect, picture.View());
    dc.FrameRect(pictureRect, kBlack);
    if (hasCaption) drawText(captionFont.get(), card.caption, -1, captionBox, wrapped);
    drawText(noteFont.get(), card.note, -1, noteLine, oneLine);
  }
  dc.EndPage();
  for (std::size_t i = 1; i < chunks.size(); ++i) {
    startPage();
    drawText(bodyFont.get(), body.c_str() + chunks[i].start, std::int32_t(chunks[i].length),
             continuation, wrapped);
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
