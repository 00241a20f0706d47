// The real printing service: every document is drawn by cairo into a PDF held in memory, in a
// user space of device pixels (the page in millimetres at the quality's resolution). When the
// document ends the PDF goes to libcups as one job on the default destination, or, without one,
// to a new numbered file of the PDF folder. Fonts are FreeType faces found by fontconfig, and
// cairo both measures and draws them, so wrapping decisions match the ink.
#include "platform/print/print.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <cups/cups.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/files/partial_file.h"
#include "platform/system/format_text.h"
#include "platform/system/unaligned.h"
#include "platform/text/code_page.h"
#include "platform/text/font_match.h"
#include "platform/text/freetype_font.h"

namespace platform {
namespace {

// A4 is the page used when CUPS reports no default media size.
constexpr double kA4WidthMm = 210.0;
constexpr double kA4HeightMm = 297.0;
constexpr double kMmPerInch = 25.4;
// A CUPS destination uses this string as both its driver and its port.
constexpr char kDriverCups[] = "cups";
// WriteNewFile tries the suffixes -001 through -999 in order.
constexpr int kMaxFileNumber = 999;

struct QualityRow {
  std::int16_t quality;
  std::int32_t dpi;
  const char* cupsQuality;  // IPP print-quality: 3 draft, 4 normal, 5 high
};
// Maps each print quality to the resolution of the drawing space and to the IPP quality sent with
// a CUPS job.
constexpr QualityRow kQualities[] = {
    {DMRES_HIGH, 600, "5"},
    {DMRES_MEDIUM, 300, "4"},
    {DMRES_LOW, 150, "3"},
    {DMRES_DRAFT, 75, "3"},
};
// An unknown quality falls back to the last row (75 dpi, draft). For example, DMRES_MEDIUM gives
// 300 dpi.
const QualityRow& QualityOf(std::int16_t quality) {
  for (const QualityRow& row : kQualities) {
    if (row.quality == quality) return row;
  }
  return kQualities[3];
}

// Owns one reference to a cairo scaled font and releases it in the destructor. Measuring and
// drawing both use this same font.
class CairoFont final : public IPrintFont {
 public:
  CairoFont(cairo_scaled_font_t* font, double ascent, double descent)
      : m_Font(font), m_Ascent(ascent), m_Descent(descent) {}
  ~CairoFont() override { cairo_scaled_font_destroy(m_Font); }
  cairo_scaled_font_t* Font() const { return m_Font; }
  double Ascent() const { return m_Ascent; }
  // Rounded up to whole pixels: an ascent of 40.2 and a descent of 10.5 give 51.
  double LineHeight() const { return std::ceil(m_Ascent + m_Descent); }

 private:
  cairo_scaled_font_t* m_Font;
  double m_Ascent;
  double m_Descent;
};

// Only the address of this key matters; it tags the FT_Face stored on the cairo face.
const cairo_user_data_key_t kFaceKey{};

std::unique_ptr<IPrintFont> MakeFont(const LogFont& font) {
  FaceFile file;
  if (!FreeTypeLibrary() || !MatchFace(font, &file)) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(FreeTypeLibrary(), file.path.c_str(), file.index, &face) != 0) return nullptr;
  // A positive height is the cell (ascent + descent) as the face's Windows metrics give it.
  double cell = double(face->ascender - face->descender);
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
      os2 && os2->usWinAscent + os2->usWinDescent > 0) {
    cell = double(os2->usWinAscent + os2->usWinDescent);
  }
  const double em = face->units_per_EM > 0 ? face->units_per_EM : 2048.0;
  double size = 16.0;
  // Example: height 100, a cell of 2500 and an em of 2048 give 81.92 pixels per em. A negative
  // height such as -40 is the em size itself (40), and zero keeps 16.
  if (font.height > 0 && cell > 0) size = font.height * em / cell;
  if (font.height < 0) size = -font.height;
  cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
  // The cairo face takes charge of the FT_Face and frees it when its last reference goes. If
  // attaching fails, both are freed here instead.
  if (cairo_font_face_set_user_data(cairoFace, &kFaceKey, face, [](void* f) {
        FT_Done_Face(static_cast<FT_Face>(f));
      }) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(cairoFace);
    FT_Done_Face(face);
    return nullptr;
  }
  cairo_matrix_t matrix;
  cairo_matrix_t identity;
  cairo_matrix_init_scale(&matrix, size, size);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  // Metrics hinting is off, so advances are not rounded, and the widths that Measure reports are
  // the ones cairo lays out when drawing.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_scaled_font_t* scaled = cairo_scaled_font_create(cairoFace, &matrix, &identity, options);
  cairo_font_options_destroy(options);
  cairo_font_face_destroy(cairoFace);  // the scaled font keeps it
  if (cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) {
    cairo_scaled_font_destroy(scaled);
    return nullptr;
  }
  cairo_font_extents_t extents;
  cairo_scaled_font_extents(scaled, &extents);
  return std::make_unique<CairoFont>(scaled, extents.ascent, extents.descent);
}

// Encodes one code point as 1 to 4 UTF-8 bytes; for example 0xE9 becomes C3 A9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | c >> 6);
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | c >> 12);
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | c >> 18);
    out += char(0x80 | (c >> 12 & 0x3F));
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

std::string ToUtf8(const CodePage& page, const char* begin, const char* end) {
  std::string out;
  while (begin < end) {
    // Steps by the code page's character length, so multibyte code pages convert whole characters.
    const std::size_t bytes = page.CharBytes(begin, end);
    AppendUtf8(out, page.ToUnicode(page.CodeAt(begin, bytes)));
    begin += bytes;
  }
  return out;
}

// Only space and tab separate words when wrapping.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Keeps a generated file name to letters, digits, '-' and '_'.
std::string SafeName(const std::string& name) {
  std::string out;
  for (char c : name) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_';
    out += plain ? c : '_';
  }
  // Example: "My Game!" becomes "My_Game_". A name with no characters at all becomes "document".
  return out.empty() ? "document" : out;
}

// A new "<name>-NNN.pdf" of the folder, which appears whole; an existing file is never opened
// nor replaced, so two games printing at once each keep their document.
std::filesystem::path WriteNewFile(const std::filesystem::path& folder, const std::string& name,
                                   const std::string& bytes) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const std::string base = SafeName(name);
  const std::filesystem::path target = folder / (base + ".pdf");
  // Left by a print cut off before its document was in place.
  platform::RemoveLeftoversOf(target, kPartialSuffix);
  platform::PartialFile file;
  // The bytes are written once, under the partial name. The numbered names are then claimed one by
  // one, so a failed write takes no number.
  if (!file.Create(target, kPartialSuffix) ||
      std::fwrite(bytes.data(), 1, bytes.size(), file.File()) != bytes.size()) {
    return {};
  }
  for (int n = 1; n <= kMaxFileNumber; ++n) {
    const std::filesystem::path path = folder / (base + FormatText("-%03d.pdf", n));
    if (file.CommitNew(path)) return path;
    // EEXIST means the number is taken, so the next one is tried; for example, with -001 and -002
    // present the document lands at -003. Any other error ends the search.
    if (errno != EEXIST) return {};
  }
  return {};
}

// The default value is the PDF-file destination on an A4 page.
struct Destination {
  bool cups = false;
  std::string name;
  double widthMm = kA4WidthMm;
  double heightMm = kA4HeightMm;
};

class CairoContext final : public IPrintContext {
 public:
  CairoContext(const PrintSystemConfig& config, Destination destination,
               const PrinterSettings& settings)
      : m_Config(config), m_Destination(std::move(destination)), m_Settings(settings) {
    m_Dpi = QualityOf(settings.printQuality).dpi;
    // The page in device pixels: A4 at 300 dpi is 210/25.4*300 = 2480 by 3508.
    m_Width = std::int32_t(std::lround(m_Destination.widthMm / kMmPerInch * m_Dpi));
    m_Height = std::int32_t(std::lround(m_Destination.heightMm / kMmPerInch * m_Dpi));
  }
  ~CairoContext() override { CloseSurface(); }

  std::int32_t Width() override { return m_Width; }
  std::int32_t Height() override { return m_Height; }
  bool CanDrawPictures() override { return true; }
  void SetCodePage(std::int32_t codePage) override { m_CodePage = &CodePage::Get(codePage); }

  bool StartDoc(const std::string& name) override {
    CloseSurface();
    m_Bytes.clear();
    m_Document = name;
    m_Output.clear();
    // The PDF page is sized in points, so 2480 pixels at 300 dpi become 595.2 points. cairo_scale
    // below then makes one user unit one device pixel.
    const double points = 72.0 / m_Dpi;
    // The stream callback appends the PDF into m_Bytes, which lives as long as the context and so
    // outlives the surface.
    m_Surface = cairo_pdf_surface_create_for_stream(
        [](void* closure, const unsigned char* data, unsigned int length) {
          static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
          return CAIRO_STATUS_SUCCESS;
        },
        &m_Bytes, m_Width * points, m_Height * points);
    m_Cairo = cairo_create(m_Surface);
    // A surface that failed to be created shows up in the cairo_t's status, so this one check
    // covers both.
    if (cairo_status(m_Cairo) != CAIRO_STATUS_SUCCESS) {
      CloseSurface();
      return false;
    }
    cairo_pdf_surface_set_metadata(m_Surface, CAIRO_PDF_METADATA_TITLE, name.c_str());
    cairo_scale(m_Cairo, points, points);
    cairo_set_antialias(m_Cairo, CAIRO_ANTIALIAS_NONE);
    m_Pages = 0;
    return true;
  }

  bool EndDoc() override {
    if (!m_Cairo) return false;
    cairo_destroy(m_Cairo);
    m_Cairo = nullptr;
    // Finishing flushes the last PDF bytes into m_Bytes, so the bytes are used only after this
    // point.
    cairo_surface_finish(m_Surface);
    const bool ok = cairo_surface_status(m_Surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(m_Surface);
    m_Surface = nullptr;
    if (!ok) return false;
    if (m_Pages == 0) {
      // cairo writes one blank page for an empty document; a job of nothing prints nothing.
      return true;
    }
    // Outputs are tried in this order: a configured sink, then the CUPS destination, then a
    // numbered file. m_Output is set only for the file.
    if (m_Config.pdfSink) {
      m_Config.pdfSink(m_Document, std::move(m_Bytes));
      return true;
    }
    if (m_Destination.cups) return SubmitJob();
    // Named as the player finds it: whole, without the data root's ".." steps.
    const std::filesystem::path written = WriteNewFile(m_Config.pdfFolder, m_Document, m_Bytes);
    std::error_code error;
    m_Output = written.empty()
                   ? std::string()
                   : std::filesystem::absolute(written, error).lexically_normal().string();
    return !m_Output.empty();
  }

  // Pages begin implicitly on the cairo surface; EndPage ends each one and counts it, so EndDoc
  // can tell whether anything was printed.
  bool StartPage() override { return m_Cairo != nullptr; }
  bool EndPage() override {
    if (!m_Cairo) return false;
    cairo_show_page(m_Cairo);
    ++m_Pages;
    return true;
  }

  void FillRect(const Rect& rect, ColorRef colour) override {
    if (!m_Cairo) return;
    SetColour(colour);
    cairo_rectangle(m_Cairo, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    cairo_fill(m_Cairo);
  }

  // Draws four 1-pixel edges inside the rectangle; an empty rectangle draws nothing. Example:
  // (10,10,20,15) fills rows 10 and 14 and columns 10 and 19.
  void FrameRect(const Rect& r, ColorRef colour) override {
    if (r.right <= r.left || r.bottom <= r.top) return;
    FillRect({r.left, r.top, r.right, r.top + 1}, colour);
    FillRect({r.left, r.bottom - 1, r.right, r.bottom}, colour);
    FillRect({r.left, r.top, r.left + 1, r.bottom}, colour);
    FillRect({r.right - 1, r.top, r.right, r.bottom}, colour);
  }

  std::unique_ptr<IPrintFont> CreateFont(const LogFont& font) override { return MakeFont(font); }

  // The font is not owned. The previous font is returned so that the caller can put it back.
  IPrintFont* SelectFont(IPrintFont* font) override {
    IPrintFont* previous = m_Font;
    m_Font = font;
    return previous;
  }

  std::int32_t DrawText(const char* text, std::int32_t bytes, Rect* rect,
                        std::uint32_t flags) override {
    // Only fonts made by CreateFont here can draw. A negative byte count means the text ends at a
    // NUL.
    auto* font = dynamic_cast<CairoFont*>(m_Font);
    if (!font || !text || !rect) return 0;
    const char* end = text + (bytes < 0 ? std::strlen(text) : std::size_t(bytes));
    const std::vector<Line> lines = Layout(*font, text, end, *rect, flags);
    const double lineHeight = font->LineHeight();
    const auto height = std::int32_t(lineHeight * double(lines.size()));
    // Only measures: the bottom becomes top plus lines times line height (3 lines at 51 give 153).
    // The right edge changes only for a single line.
    if (flags & DT_CALCRECT) {
      rect->bottom = rect->top + height;
      if (flags & DT_SINGLELINE && !lines.empty()) {
        rect->right = rect->left + std::int32_t(std::ceil(lines[0].width));
      }
      return height;
    }
    if (!m_Cairo) return 0;
    double y = rect->top;
    if ((flags & DT_SINGLELINE) && (flags & DT_VCENTER)) {
      // Example: a 100-pixel box and a 51-pixel line put the text 24.5 pixels down.
      y += ((rect->bottom - rect->top) - lineHeight) / 2;
    }
    // Text is always drawn in black, with each baseline one ascent below the top of its line.
    SetColour(0);
    cairo_set_scaled_font(m_Cairo, font->Font());
    for (const Line& line : lines) {
      double x = rect->left;
      if (flags & DT_CENTER) x += ((rect->right - rect->left) - line.width) / 2;
      cairo_move_to(m_Cairo, x, y + font->Ascent());
      cairo_show_text(m_Cairo, line.utf8.c_str());
      y += lineHeight;
    }
    return height;
  }

  bool StretchPicture(const Rect& dest, const BgrPicture& picture) override {
    if (!m_Cairo || !picture.pixels || picture.width <= 0 || picture.height <= 0) return false;
    cairo_surface_t* image =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(image);
      return false;
    }
    // Flushing is needed before writing the image data directly, and mark_dirty after, so cairo
    // sees the new pixels.
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    const std::size_t rowBytes = BgrRowBytes(picture.width);
    for (std::int32_t y = 0; y < picture.height; ++y) {
      // The source's first row is the picture's bottom.
      const std::uint8_t* from = picture.pixels + rowBytes * std::size_t(picture.height - 1 - y);
      auto* to = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(stride) * y);
      for (std::int32_t x = 0; x < picture.width; ++x, from += 3) {
        // RGB24 keeps each pixel in a 32-bit word with blue lowest, which is what a 24-bit load of
        // blue, green and red bytes gives.
        to[x] = unaligned::Load24(from);
      }
    }
    cairo_surface_mark_dirty(image);
    cairo_save(m_Cairo);
    cairo_rectangle(m_Cairo, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top);
    // The picture is clipped to dest and scaled to fill it; for example, 100 pixels across into a
    // 200-pixel box scale by 2.
    cairo_clip(m_Cairo);
    cairo_translate(m_Cairo, dest.left, dest.top);
    cairo_scale(m_Cairo, double(dest.right - dest.left) / picture.width,
                double(dest.bottom - dest.top) / picture.height);
    cairo_set_source_surface(m_Cairo, image, 0, 0);
    cairo_paint(m_Cairo);
    cairo_restore(m_Cairo);
    cairo_surface_destroy(image);
    return true;
  }

  std::string OutputFile() override { return m_Output; }

 private:
  struct Line {
    std::string utf8;
    double width = 0;
  };

  double Measure(const CairoFont& font, const std::string& utf8) const {
    cairo_text_extents_t extents;
    cairo_scaled_font_text_extents(font.Font(), utf8.c_str(), &extents);
    // The advance rather than the ink extents, so trailing blanks and side bearings count the way
    // the pen moves.
    return extents.x_advance;
  }

  Line MakeLine(const CairoFont& font, const char* begin, const char* end) const {
    Line line{ToUtf8(*m_CodePage, begin, end), 0};
    line.width = Measure(font, line.utf8);
    return line;
  }

  // Lines of the text: the whole text for one line, else paragraphs at CR LF (or LF) wrapped
  // greedily at blanks and tabs; a word wider than the box stands alone and whole.
  std::vector<Line> Layout(const CairoFont& font, const char* text, const char* end,
                           const Rect& rect, std::uint32_t flags) const {
    std::vector<Line> lines;
    if (flags & DT_SINGLELINE) {
      lines.push_back(MakeLine(font, text, end));
      return lines;
    }
    const double width = rect.right - rect.left;
    const char* paragraph = text;
    // The loop runs while paragraph <= end, so empty text, or text that ends in a newline, still
    // yields a final empty line; "ab\r\n" gives "ab" and "".
    while (paragraph <= end) {
      const char* stop = paragraph;
      // A CR ends a paragraph only when an LF follows it. A lone CR stays inside the text.
      while (stop < end && *stop != '\n' && !(*stop == '\r' && stop + 1 < end && stop[1] == '\n')) {
        stop += m_CodePage->CharBytes(stop, end);
      }
      if (!(flags & DT_WORDBREAK)) {
        lines.push_back(MakeLine(font, paragraph, stop));
      } else {
        WrapParagraph(font, paragraph, stop, width, lines);
      }
      if (stop >= end) break;
      // Skips two bytes after CR LF and one after LF.
      paragraph = stop + (*stop == '\r' ? 2 : 1);
    }
    return lines;
  }

  void WrapParagraph(const CairoFont& font, const char* begin, const char* end, double width,
                     std::vector<Line>& lines) const {
    const char* start = begin;
    do {
      // Grow the line word by word while it fits.
      const char* fitEnd = nullptr;
      const char* p = start;
      Line fitted;
      while (true) {
        while (p < end && IsBlank(*p)) ++p;
        const char* wordEnd = p;
        while (wordEnd < end && !IsBlank(*wordEnd)) wordEnd += m_CodePage->CharBytes(wordEnd, end);
        if (wordEnd == p) break;
        // Each candidate is measured from the start of the line, so the blanks between its words
        // count toward the width.
        Line candidate = MakeLine(font, start, wordEnd);
        // The first word is always taken, even if it overflows. Later words are taken only while
        // the line still fits. Example, width 100: if "aa bb" is 90 and "aa bb cc" is 130, the
        // lines are "aa bb" and "cc".
        if (fitEnd && candidate.width > width) break;
        fitted = std::move(candidate);
        fitEnd = wordEnd;
        p = wordEnd;
        if (fitted.width > width) break;  // a lone word wider than the box
      }
      // A paragraph that is empty or holds only blanks gives one empty line.
      if (!fitEnd) {
        lines.push_back(MakeLine(font, start, start));
        return;
      }
      lines.push_back(std::move(fitted));
      start = fitEnd;
      while (start < end && IsBlank(*start)) ++start;
    } while (start < end);
  }

  void SetColour(ColorRef colour) {
    // A ColorRef keeps red in its low byte, then green, then blue; 0x0000FF is full red.
    cairo_set_source_rgb(m_Cairo, (colour & 0xFF) / 255.0, (colour >> 8 & 0xFF) / 255.0,
                         (colour >> 16 & 0xFF) / 255.0);
  }

  bool SubmitJob() {
    CupsJob job;
    job.destination = m_Destination.name;
    job.title = m_Document;
    job.format = CUPS_FORMAT_PDF;
    job.options = {
        {CUPS_PRINT_COLOR_MODE, m_Settings.color == DMCOLOR_MONOCHROME
                                    ? CUPS_PRINT_COLOR_MODE_MONOCHROME
                                    : CUPS_PRINT_COLOR_MODE_COLOR},
        {CUPS_ORIENTATION, m_Settings.orientation == DMORIENT_LANDSCAPE
                               ? CUPS_ORIENTATION_LANDSCAPE
                               : CUPS_ORIENTATION_PORTRAIT},
        {CUPS_PRINT_QUALITY, QualityOf(m_Settings.printQuality).cupsQuality},
    };
    // The PDF is moved into the job, so m_Bytes is empty afterwards. A cups object set in the
    // config replaces the real libcups.
    job.document = std::move(m_Bytes);
    ICupsApi& cups = m_Config.cups ? *m_Config.cups : RealCupsApi();
    return cups.Submit(job);
  }

  void CloseSurface() {
    if (m_Cairo) cairo_destroy(m_Cairo);
    if (m_Surface) cairo_surface_destroy(m_Surface);
    m_Cairo = nullptr;
    m_Surface = nullptr;
  }

  // A reference to the print system's config, so that system must outlive every printer and
  // context made from it.
  const PrintSystemConfig& m_Config;
  Destination m_Destination;
  PrinterSettings m_Settings;
  // Code page 1252 is used until SetCodePage chooses another one.
  const CodePage* m_CodePage = &CodePage::Get(1252);
  std::int32_t m_Dpi = 300;
  std::int32_t m_Width = 0;
  std::int32_t m_Height = 0;
  cairo_surface_t* m_Surface = nullptr;
  cairo_t* m_Cairo = nullptr;
  std::string m_Bytes;
  std::string m_Document;
  std::string m_Output;
  int m_Pages = 0;
  IPrintFont* m_Font = nullptr;
};

class CairoPrinter final : public IPrinter {
 public:
  CairoPrinter(const PrintSystemConfig& config, Destination destination)
      : m_Config(config), m_Destination(std::move(destination)) {
    // SetSettings copies only these three fields. A context uses the settings given to
    // CreateContext, not these.
    m_Settings.fields = DM_ORIENTATION | DM_PRINTQUALITY | DM_COLOR;
  }
  bool GetSettings(PrinterSettings* settings) override {
    *settings = m_Settings;
    return true;
  }
  bool SetSettings(const PrinterSettings& settings) override {
    m_Settings.orientation = settings.orientation;
    m_Settings.printQuality = settings.printQuality;
    m_Settings.color = settings.color;
    return true;
  }
  std::unique_ptr<IPrintContext> CreateContext(const std::string& driver, const std::string& port,
                                               const PrinterSettings& settings) override {
    // The driver and port must be the pair that DefaultPrinter names for this kind of destination.
    const bool matches = m_Destination.cups ? driver == kDriverCups && port == kDriverCups
                                            : driver == kPdfDriver && port == kPdfPort;
    if (!matches) return nullptr;
    return std::make_unique<CairoContext>(m_Config, m_Destination, settings);
  }

 private:
  const PrintSystemConfig& m_Config;
  Destination m_Destination;
  PrinterSettings m_Settings;
};

class CairoPrintSystem final : public IPrintSystem {
 public:
  explicit CairoPrintSystem(PrintSystemConfig config) : m_Config(std::move(config)) {}

  // Returns "device,driver,port". When there is no usable CUPS default, the PDF file device is
  // returned instead.
  std::string DefaultPrinter() override {
    Destination dest;
    if (!Lookup(&dest)) return std::string(kPdfDevice) + "," + kPdfDriver + "," + kPdfPort;
    return dest.name + "," + kDriverCups + "," + kDriverCups;
  }

  std::unique_ptr<IPrinter> OpenPrinter(const std::string& device) override {
    Destination dest;
    // The PDF device always opens. Any other name must equal the current CUPS default, which is
    // looked up again on each call.
    if (device == kPdfDevice) return std::make_unique<CairoPrinter>(m_Config, dest);
    if (!Lookup(&dest) || dest.name != device) return nullptr;
    return std::make_unique<CairoPrinter>(m_Config, dest);
  }

 private:
  bool Lookup(Destination* dest) {
    ICupsApi& cups = m_Config.cups ? *m_Config.cups : RealCupsApi();
    double width = 0;
    double height = 0;
    // A media size is taken only when both sides are positive; otherwise the A4 default stays.
    if (!cups.DefaultDestination(&dest->name, &width, &height)) return false;
    // The entry's separators cannot stand in a device name.
    if (dest->name.empty() || dest->name.find_first_of(", \t") != std::string::npos) return false;
    dest->cups = true;
    if (width > 0 && height > 0) {
      dest->widthMm = width;
      dest->heightMm = height;
    }
    return true;
  }

  PrintSystemConfig m_Config;
};

class LibCups final : public ICupsApi {
 public:
  bool DefaultDestination(std::string* name, double* widthMm, double* heightMm) override {
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!dest) return false;
    *name = dest->name;
    *widthMm = 0;
    *heightMm = 0;
    if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
      cups_size_t size;
      if (cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, 0, &size)) {
        *widthMm = size.width / 100.0;
        *heightMm = size.length / 100.0;
      }
      cupsFreeDestInfo(info);
    }
    cupsFreeDests(1, dest);
    return true;
  }

  // Creates the job, starts its only document, sends the whole PDF and then finishes. Success
  // needs both the data write and the finish to succeed.
  bool Submit(const CupsJob& job) override {
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, job.destination.c_str(), nullptr);
    if (!dest) return false;
    bool ok = false;
    if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
      cups_option_t* options = nullptr;
      int count = 0;
      for (const auto& [key, value] : job.options) {
        count = cupsAddOption(key.c_str(), value.c_str(), count, &options);
      }
      int id = 0;
      if (cupsCreateDestJob(CUPS_HTTP_DEFAULT, dest, info, &id, job.title.c_str(), count,
                            options) == IPP_STATUS_OK &&
          cupsStartDestDocument(CUPS_HTTP_DEFAULT, dest, info, id, job.title.c_str(),
                                job.format.c_str(), 0, nullptr, 1) == HTTP_STATUS_CONTINUE) {
        const bool written = cupsWriteRequestData(CUPS_HTTP_DEFAULT, job.document.data(),
                                                  job.document.size()) == HTTP_STATUS_CONTINUE;
        ok = cupsFinishDestDocument(CUPS_HTTP_DEFAULT, dest, info) == IPP_STATUS_OK && written;
      }
      // The options, destination info and destination are freed on every path that reached them.
      cupsFreeOptions(count, options);
      cupsFreeDestInfo(info);
    }
    cupsFreeDests(1, dest);
    return ok;
  }
};

}  // namespace

std::int32_t ResolutionOf(std::int16_t quality) { return QualityOf(quality).dpi; }

ICupsApi& RealCupsApi() {
  // A function-level static: built on first use and shared by every caller.
  static LibCups cups;
  return cups;
}

std::unique_ptr<IPrintSystem> CreatePrintSystem(PrintSystemConfig config) {
  return std::make_unique<CairoPrintSystem>(std::move(config));
}

}  // namespace platform
