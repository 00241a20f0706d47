#pragma once
// The printing service the print manager is written against: the default printer as a
// "device,driver,port" entry, the printer's settings (colour, orientation, quality), and a device
// context that lays pages out in device pixels with white fills, black frames, fonts, a
// word-wrapping text call and stretched 24-bit pictures. The real service draws with cairo:
// into a PDF file of its own folder when libcups has no default destination, else into a PDF in
// memory handed to libcups as one job. libcups is reached through ICupsApi so tests record the
// lookups and jobs instead of reaching a print server.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/surface_system.h"
#include "platform/text/text_system.h"

namespace platform {

// Print qualities of the printer settings.
inline constexpr std::int16_t DMRES_DRAFT = -1;
inline constexpr std::int16_t DMRES_LOW = -2;
inline constexpr std::int16_t DMRES_MEDIUM = -3;
inline constexpr std::int16_t DMRES_HIGH = -4;
inline constexpr std::int16_t DMCOLOR_MONOCHROME = 1;
inline constexpr std::int16_t DMCOLOR_COLOR = 2;
inline constexpr std::int16_t DMORIENT_PORTRAIT = 1;
inline constexpr std::int16_t DMORIENT_LANDSCAPE = 2;
// Which settings a driver reports.
inline constexpr std::uint32_t DM_ORIENTATION = 0x1;
inline constexpr std::uint32_t DM_PRINTQUALITY = 0x400;
inline constexpr std::uint32_t DM_COLOR = 0x800;

struct PrinterSettings {
  std::uint32_t fields = 0;
  std::int16_t orientation = DMORIENT_PORTRAIT;
  std::int16_t printQuality = DMRES_MEDIUM;
  std::int16_t color = DMCOLOR_COLOR;
};

// Text layout flags.
inline constexpr std::uint32_t DT_LEFT = 0x0;
inline constexpr std::uint32_t DT_CENTER = 0x1;
inline constexpr std::uint32_t DT_VCENTER = 0x4;
inline constexpr std::uint32_t DT_WORDBREAK = 0x10;
inline constexpr std::uint32_t DT_SINGLELINE = 0x20;
inline constexpr std::uint32_t DT_NOCLIP = 0x100;
inline constexpr std::uint32_t DT_CALCRECT = 0x400;

// Dots per inch of a quality; draft for a value that is not one.
std::int32_t ResolutionOf(std::int16_t quality);

class IPrintFont {
 public:
  virtual ~IPrintFont() = default;
};

// A 24-bit picture: blue, green, red bytes, rows padded to 4 bytes, the bottom row first.
struct BgrPicture {
  const std::uint8_t* pixels = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
};
inline std::size_t BgrRowBytes(std::int32_t width) {
  return (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
}

// An open printer's device context. Texts are in the context's code page (1252 until set).
class IPrintContext {
 public:
  virtual ~IPrintContext() = default;
  // Printable width and height in device pixels.
  virtual std::int32_t Width() = 0;
  virtual std::int32_t Height() = 0;
  // Whether pictures can be drawn.
  virtual bool CanDrawPictures() = 0;
  virtual void SetCodePage(std::int32_t codePage) = 0;

  virtual bool StartDoc(const std::string& name) = 0;
  virtual bool EndDoc() = 0;
  virtual bool StartPage() = 0;
  virtual bool EndPage() = 0;

  virtual void FillRect(const Rect& rect, ColorRef colour) = 0;
  // One device pixel wide, inside the rectangle.
  virtual void FrameRect(const Rect& rect, ColorRef colour) = 0;
  // Null when no face matches.
  virtual std::unique_ptr<IPrintFont> CreateFont(const LogFont& font) = 0;
  // Answers the font replaced (null at first).
  virtual IPrintFont* SelectFont(IPrintFont* font) = 0;
  // Draws bytes (-1: up to the terminator) in the selected font: one line (DT_SINGLELINE,
  // DT_VCENTER, DT_CENTER) or wrapped at blanks and tabs (DT_WORDBREAK), a word wider than the
  // box kept whole, CR LF breaking. With DT_CALCRECT nothing is drawn and the rectangle's bottom
  // becomes the text's. Answers the text's height.
  virtual std::int32_t DrawText(const char* text, std::int32_t bytes, Rect* rect,
                                std::uint32_t flags) = 0;
  virtual bool StretchPicture(const Rect& dest, const BgrPicture& picture) = 0;
  // The file the last document went to, empty when it went to a printer.
  virtual std::string OutputFile() = 0;
};

class IPrinter {
 public:
  virtual ~IPrinter() = default;
  virtual bool GetSettings(PrinterSettings* settings) = 0;
  virtual bool SetSettings(const PrinterSettings& settings) = 0;
  // Null when the context cannot be made.
  virtual std::unique_ptr<IPrintContext> CreateContext(const std::string& driver,
                                                       const std::string& port,
                                                       const PrinterSettings& settings) = 0;
};

class IPrintSystem {
 public:
  virtual ~IPrintSystem() = default;
  // "device,driver,port" of the default printer; ",,," without one.
  virtual std::string DefaultPrinter() = 0;
  // Null when the printer cannot be opened.
  virtual std::unique_ptr<IPrinter> OpenPrinter(const std::string& device) = 0;
};

// What the real service asks of libcups.
struct CupsJob {
  std::string destination;
  std::string title;
  std::vector<std::pair<std::string, std::string>> options;
  std::string format;  // MIME type
  std::string document;
};
class ICupsApi {
 public:
  virtual ~ICupsApi() = default;
  // The default destination's name and its default medium's size in millimetres (0 when not
  // known); false without one.
  virtual bool DefaultDestination(std::string* name, double* widthMm, double* heightMm) = 0;
  virtual bool Submit(const CupsJob& job) = 0;
};
// libcups itself.
ICupsApi& RealCupsApi();

struct PrintSystemConfig {
  // Where the PDF file device writes "<document>-NNN.pdf".
  std::filesystem::path pdfFolder;
  // Null: libcups.
  ICupsApi* cups = nullptr;
  // Set: PDF documents go here instead of a file (tests, benchmarks).
  std::function<void(const std::string& document, std::string bytes)> pdfSink;
};
// The device names of the PDF file device.
inline constexpr char kPdfDevice[] = "PDF";
inline constexpr char kPdfDriver[] = "cairo";
inline constexpr char kPdfPort[] = "FILE";

std::unique_ptr<IPrintSystem> CreatePrintSystem(PrintSystemConfig config);

}  // namespace platform
