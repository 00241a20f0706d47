#pragma once
// Prints the game's database (a card, a chapter, every chapter, with or without pictures) and a
// screenshot on the default printer. Each job opens the printer afresh with the current quality
// and colour, lays its pages out in device pixels and leaves the printer open until the next job.
// What a job reads outside the printer (texts, the database, pictures, the window's last frame,
// the printers themselves) comes through CPrintSources, so tests hand in their own device and
// data; the manager the engine makes reads the engine's.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/print/print.h"

class CDataBase;
namespace platform {
class CodePage;
}

// A 24-bit picture: blue, green, red, rows padded to 4 bytes, the bottom row first.
struct CPrintPicture {
  std::vector<std::uint8_t> m_Pixels;
  std::int32_t m_Width = 0;
  std::int32_t m_Height = 0;

  platform::BgrPicture View() const { return {m_Pixels.data(), m_Width, m_Height}; }
};

class CPrintSources {
 public:
  virtual ~CPrintSources() = default;
  virtual platform::IPrintSystem& Printers() = 0;
  // Null without one.
  virtual CDataBase* DataBase() = 0;
  // The text bank's text; empty for an id it lacks.
  virtual std::string Text(std::int32_t id) = 0;
  // Decodes a JPEG data file; false when it cannot be opened or read.
  virtual bool ReadPicture(const char* file, CPrintPicture& picture) = 0;
  // The game window's last presented frame, the size of its client area; false without one.
  virtual bool ReadScreen(CPrintPicture& picture) = 0;
  // The fonts' character set and the texts' code page of the current language.
  virtual std::uint32_t CharSet() = 0;
  virtual std::int32_t CodePage() = 0;
};

// The engine's database, text bank, file manager and window; the PDF file device writes into the
// save store's user folder.
std::unique_ptr<CPrintSources> NewEnginePrintSources();

// The scripts' quality values 0 .. 3 and the printer's.
std::int16_t QualityFromScript(std::int32_t value);
std::int32_t QualityToScript(std::int16_t quality);

class CPrintManager {
 public:
  static constexpr int kMaxChunks = 10;

  CPrintManager();
  explicit CPrintManager(std::unique_ptr<CPrintSources> sources);
  virtual ~CPrintManager();
  CPrintManager(const CPrintManager&) = delete;
  CPrintManager& operator=(const CPrintManager&) = delete;

  // Releases any open printer.
  bool Create();
  bool ReleasePrinter();
  bool CreatePrinter();

  // Each text may be null (that part is left out).
  bool PrintCard(const char* chapter, const char* subChapter, const char* title, const char* body,
                 const char* caption, const char* note, const char* picture);
  bool PrintChapter(std::int32_t chapter, bool pictures);
  bool PrintDatabase(bool pictures);
  bool Screenshot();

  void SetQuality(std::int16_t quality) { m_Quality = quality; }
  std::int16_t GetQuality() const { return m_Quality; }
  void SetGreyscale(bool on) { m_Greyscale = on; }
  bool GetGreyscale() const { return m_Greyscale; }

  // The open printer's context; null when closed.
  platform::IPrintContext* Context() const { return m_Context.get(); }

 private:
  struct CardTexts {
    const char* chapter;
    const char* subChapter;
    const char* title;
    const char* body;
    const char* caption;
    const char* note;
    const char* picture;
  };

  bool PrintCardPage(const CardTexts& card);
  bool PrintChapterPages(std::int32_t chapter, bool pictures);
  bool LoadPicture(const char* file, bool grey, CPrintPicture& picture);
  // Ends the document and names the file it went to, if any.
  bool EndDocument();

  std::unique_ptr<CPrintSources> m_Sources;
  std::unique_ptr<platform::IPrinter> m_Printer;
  std::unique_ptr<platform::IPrintContext> m_Context;
  std::int16_t m_Quality = platform::DMRES_MEDIUM;
  bool m_Greyscale = false;
};

// Removes "@digits[" and "]" of links and every other '@', '[' and ']'; false, text unchanged,
// when a link number has more than 15 digits.
bool StripLinkMarkup(std::string& text, const platform::CodePage& page);

// The longest head of the text, cut at a blank or tab, whose wrapped height fits the box in the
// selected font: the whole text (rest null), the head up to the last break that fits (rest after
// its blanks), or length 0 when the first break does not fit. The last word is never measured.
bool FitText(const char* text, platform::IPrintContext& dc, const platform::Rect& box,
             platform::IPrintFont* font, const platform::CodePage& page, std::size_t* length,
             const char** rest);

// Every pixel of a 24-bit picture with padded rows turns to its BT.601 luma.
void ConvertToGrey(std::uint8_t* pixels, std::int32_t width, std::int32_t height);
