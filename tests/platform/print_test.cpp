/*
 * Drives the print system through a fake libcups: the default printer entry it reports, which
 * printers it opens, the page size each quality gives, the job and IPP options it submits, and the
 * numbered PDF files it writes for the PDF device. Most tests open a printer as OpenDefault does:
 * read the default entry, open by its name, adjust settings, then create a context from the
 * entry's driver and port. Text layout is measured through DrawText with calculation flags, and a
 * rendered PDF page is checked pixel by pixel for frame, picture orientation and text.
 */
#include "platform/print/print.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "support/pdf_pages.h"
#include "support/temp_dir.h"

namespace {

using platform::CupsJob;
using platform::Rect;

// Records what the service asks of libcups.
class FakeCups : public platform::ICupsApi {
 public:
  // Reports the configured destination and its media size; an empty destination answers false and
  // leaves the outputs untouched. Each call is counted in lookups.
  bool DefaultDestination(std::string* name, double* widthMm, double* heightMm) override {
    ++lookups;
    if (destination.empty()) return false;
    *name = destination;
    *widthMm = mediaWidth;
    *heightMm = mediaHeight;
    return true;
  }
  // Each job is recorded even when refused, so tests can inspect what was sent whatever accept
  // says.
  bool Submit(const CupsJob& job) override {
    jobs.push_back(job);
    return accept;
  }

  std::string destination;
  double mediaWidth = 0;
  double mediaHeight = 0;
  // What Submit answers; false makes the print system see the job as refused.
  bool accept = true;
  int lookups = 0;
  std::vector<CupsJob> jobs;
};

platform::LogFont Arial(std::int32_t height) {
  platform::LogFont font;
  font.height = height;
  font.faceName = "Arial";
  font.charSet = platform::ANSI_CHARSET;
  return font;
}

// Members are destroyed in reverse order, so the context goes before the printer it came from.
struct Opened {
  std::unique_ptr<platform::IPrinter> printer;
  std::unique_ptr<platform::IPrintContext> context;
};

// Opens the default printer the way the print manager does.
Opened OpenDefault(platform::IPrintSystem& system, std::int16_t quality, std::int16_t colour) {
  // The entry is "name,driver,port", as in "Office,cups,cups"; the name opens the printer and the
  // other two fields pick the context.
  Opened opened;
  const std::string entry = system.DefaultPrinter();
  const auto first = entry.find(',');
  const auto second = entry.find(',', first + 1);
  opened.printer = system.OpenPrinter(entry.substr(0, first));
  if (!opened.printer) return opened;
  platform::PrinterSettings settings;
  // Settings are read first so the fields the printer filled are kept, and only quality and colour
  // are overridden.
  opened.printer->GetSettings(&settings);
  settings.printQuality = quality;
  settings.color = colour;
  opened.printer->SetSettings(settings);
  opened.context = opened.printer->CreateContext(entry.substr(first + 1, second - first - 1),
                                                 entry.substr(second + 1), settings);
  return opened;
}

TEST(PrintSystem, DefaultPrinterIsCupsDestinationOrPdfFile) {
  struct Case {
    std::string destination;
    std::string entry;
  };
  // An empty destination and names with a comma or a blank all fall back to the PDF file device.
  const Case cases[] = {
      {"", "PDF,cairo,FILE"},
      {"Office", "Office,cups,cups"},
      {"odd,name", "PDF,cairo,FILE"},  // could not be split again
      {"odd name", "PDF,cairo,FILE"},
  };
  for (const Case& c : cases) {
    FakeCups cups;
    cups.destination = c.destination;
    auto system = platform::CreatePrintSystem({.pdfFolder = {}, .cups = &cups, .pdfSink = {}});
    EXPECT_EQ(system->DefaultPrinter(), c.entry) << c.destination;
  }
}

TEST(PrintSystem, OpensOnlyTheDefaultDestinationOrThePdfDevice) {
  FakeCups cups;
  cups.destination = "Office";
  auto system = platform::CreatePrintSystem({.pdfFolder = {}, .cups = &cups, .pdfSink = {}});
  // Only the reported default destination and "PDF" open; any other name gives null.
  EXPECT_NE(system->OpenPrinter("Office"), nullptr);
  EXPECT_NE(system->OpenPrinter("PDF"), nullptr);
  EXPECT_EQ(system->OpenPrinter("Elsewhere"), nullptr);
  auto printer = system->OpenPrinter("Office");
  platform::PrinterSettings settings;
  ASSERT_TRUE(printer->GetSettings(&settings));
  // The CUPS printer exposes only colour, orientation and print quality.
  EXPECT_EQ(settings.fields,
            platform::DM_COLOR | platform::DM_ORIENTATION | platform::DM_PRINTQUALITY);
  EXPECT_EQ(printer->CreateContext("cairo", "FILE", settings), nullptr);  // wrong driver
}

TEST(PrintSystem, PageSizeIsTheMediumAtTheQualitysResolution) {
  struct Case {
    double widthMm, heightMm;  // 0: not known, A4
    std::int16_t quality;
    std::int32_t width, height;
  };
  // Sizes are the medium in millimetres at 600, 300, 150 and 75 dots per inch, rounded to nearest:
  // A4 at medium gives 210/25.4*300 = 2480.3 to 2480 and 297/25.4*300 = 3507.9 to 3508; US Letter,
  // 215.9 by 279.4 mm, gives exactly 2550 by 3300.
  const Case cases[] = {
      {0, 0, platform::DMRES_HIGH, 4961, 7016},
      {0, 0, platform::DMRES_MEDIUM, 2480, 3508},
      {0, 0, platform::DMRES_LOW, 1240, 1754},
      {0, 0, platform::DMRES_DRAFT, 620, 877},
      {215.9, 279.4, platform::DMRES_MEDIUM, 2550, 3300},
  };
  for (const Case& c : cases) {
    FakeCups cups;
    cups.destination = "Office";
    cups.mediaWidth = c.widthMm;
    cups.mediaHeight = c.heightMm;
    auto system = platform::CreatePrintSystem({.pdfFolder = {}, .cups = &cups, .pdfSink = {}});
    Opened opened = OpenDefault(*system, c.quality, platform::DMCOLOR_COLOR);
    ASSERT_NE(opened.context, nullptr);
    EXPECT_EQ(opened.context->Width(), c.width) << c.quality;
    EXPECT_EQ(opened.context->Height(), c.height) << c.quality;
    EXPECT_TRUE(opened.context->CanDrawPictures());
  }
}

TEST(PrintSystem, CupsJobCarriesTitlePdfAndOptions) {
  struct Case {
    std::int16_t quality;
    std::int16_t colour;
    const char* ippQuality;
    const char* colourMode;
  };
  // High quality maps to IPP print-quality 5, medium to 4, and both low and draft to 3;
  // orientation is sent as 3 in each case here.
  const Case cases[] = {
      {platform::DMRES_HIGH, platform::DMCOLOR_COLOR, "5", "color"},
      {platform::DMRES_MEDIUM, platform::DMCOLOR_COLOR, "4", "color"},
      {platform::DMRES_LOW, platform::DMCOLOR_MONOCHROME, "3", "monochrome"},
      {platform::DMRES_DRAFT, platform::DMCOLOR_COLOR, "3", "color"},
  };
  for (const Case& c : cases) {
    FakeCups cups;
    cups.destination = "Office";
    auto system = platform::CreatePrintSystem({.pdfFolder = {}, .cups = &cups, .pdfSink = {}});
    Opened opened = OpenDefault(*system, c.quality, c.colour);
    ASSERT_NE(opened.context, nullptr);
    ASSERT_TRUE(opened.context->StartDoc("PrintCard"));
    opened.context->StartPage();
    opened.context->FillRect({0, 0, 10, 10}, 0);
    opened.context->EndPage();
    ASSERT_TRUE(opened.context->EndDoc());
    ASSERT_EQ(cups.jobs.size(), 1u);
    const CupsJob& job = cups.jobs[0];
    EXPECT_EQ(job.destination, "Office");
    EXPECT_EQ(job.title, "PrintCard");
    EXPECT_EQ(job.format, "application/pdf");
    // rfind from position 0 can match only at the start, so this checks the document begins with
    // the PDF header.
    EXPECT_EQ(job.document.rfind("%PDF-", 0), 0u);
    const std::vector<std::pair<std::string, std::string>> options = {
        {"print-color-mode", c.colourMode},
        {"orientation-requested", "3"},
        {"print-quality", c.ippQuality},
    };
    EXPECT_EQ(job.options, options);
    // A job sent to CUPS leaves no output file name.
    EXPECT_EQ(opened.context->OutputFile(), "");
  }
}

TEST(PrintSystem, RefusedCupsJobFailsTheDocument) {
  FakeCups cups;
  cups.destination = "Office";
  cups.accept = false;
  auto system = platform::CreatePrintSystem({.pdfFolder = {}, .cups = &cups, .pdfSink = {}});
  Opened opened = OpenDefault(*system, platform::DMRES_MEDIUM, platform::DMCOLOR_COLOR);
  ASSERT_TRUE(opened.context->StartDoc("PrintCard"));
  opened.context->StartPage();
  opened.context->EndPage();
  // A refused Submit turns into a failed EndDoc.
  EXPECT_FALSE(opened.context->EndDoc());
}

TEST(PrintSystem, PdfFilesAreNumberedAndNeverOverwritten) {
  const testsupport::TempDir dir;
  FakeCups cups;
  const std::filesystem::path folder = dir / "Users" / "Player";  // made when missing
  auto system = platform::CreatePrintSystem({.pdfFolder = folder, .cups = &cups, .pdfSink = {}});
  // The file is planted after the system is made, so the next free number is found when each
  // document is written: the two Screenshot documents get 002 and 003, and PrintCard, counted on
  // its own, gets 001.
  dir.Write("Users/Player/Screenshot-001.pdf", "mine");
  std::vector<std::string> outputs;
  for (const char* name : {"Screenshot", "Screenshot", "PrintCard"}) {
    Opened opened = OpenDefault(*system, platform::DMRES_DRAFT, platform::DMCOLOR_COLOR);
    ASSERT_NE(opened.context, nullptr);
    ASSERT_TRUE(opened.context->StartDoc(name));
    opened.context->StartPage();
    opened.context->EndPage();
    ASSERT_TRUE(opened.context->EndDoc());
    outputs.push_back(opened.context->OutputFile());
  }
  EXPECT_EQ(outputs, (std::vector<std::string>{(folder / "Screenshot-002.pdf").string(),
                                               (folder / "Screenshot-003.pdf").string(),
                                               (folder / "PrintCard-001.pdf").string()}));
  // The file that was already there keeps its content.
  EXPECT_EQ(testsupport::ReadFile(folder / "Screenshot-001.pdf"), "mine");
  EXPECT_EQ(testsupport::PdfPageCount(folder / "PrintCard-001.pdf"), 1);
  // Each document appears whole under its name: nothing partial is left beside them.
  EXPECT_EQ(testsupport::FolderNames(folder),
            (std::vector<std::string>{"PrintCard-001.pdf", "Screenshot-001.pdf",
                                      "Screenshot-002.pdf", "Screenshot-003.pdf"}));
}

// The player's folder lies beside the data root ("data\..\Users\Player"): the file is named
// whole and without the ".." step.
TEST(PrintSystem, ThePdfFileIsNamedByItsWholePath) {
  const testsupport::TempDir dir;
  FakeCups cups;
  std::filesystem::create_directories(dir / "data");
  const std::filesystem::path folder = dir / "data" / ".." / "Users" / "Player";
  auto system = platform::CreatePrintSystem({.pdfFolder = folder, .cups = &cups, .pdfSink = {}});
  Opened opened = OpenDefault(*system, platform::DMRES_DRAFT, platform::DMCOLOR_COLOR);
  ASSERT_NE(opened.context, nullptr);
  ASSERT_TRUE(opened.context->StartDoc("PrintCard"));
  opened.context->StartPage();
  opened.context->EndPage();
  ASSERT_TRUE(opened.context->EndDoc());
  // The expected name is absolute and lexically normalized, so the "data/.." step is gone.
  const std::filesystem::path expected = std::filesystem::absolute(dir.path()).lexically_normal() /
                                         "Users" / "Player" / "PrintCard-001.pdf";
  EXPECT_EQ(opened.context->OutputFile(), expected.string());
  EXPECT_TRUE(std::filesystem::exists(expected));
}

class PrintText : public ::testing::Test {
 protected:
  // Each test gets a medium-quality context with a 40-unit Arial font selected; one line's height
  // and the width of "x" are measured once as units for the cases.
  void SetUp() override {
    system = platform::CreatePrintSystem({.pdfFolder = {}, .cups = &cups, .pdfSink = {}});
    opened = OpenDefault(*system, platform::DMRES_MEDIUM, platform::DMCOLOR_COLOR);
    ASSERT_NE(opened.context, nullptr);
    font = opened.context->CreateFont(Arial(40));
    ASSERT_NE(font, nullptr);
    opened.context->SelectFont(font.get());
    Rect line{0, 0, 100000, 0};
    // With DT_CALCRECT, DrawText measures instead of drawing: it returns the text height and sets
    // line.right to the text's width, which becomes wordWidth.
    lineHeight =
        opened.context->DrawText("x", -1, &line, platform::DT_CALCRECT | platform::DT_SINGLELINE);
    wordWidth = line.right;
  }
  std::int32_t Height(const char* text, std::int32_t width) {
    // The box is one unit high, so only its width bounds the lines, and the returned height counts
    // them.
    Rect box{0, 0, width, 1};
    return opened.context->DrawText(
        text, -1, &box, platform::DT_CALCRECT | platform::DT_WORDBREAK | platform::DT_NOCLIP);
  }

  FakeCups cups;
  std::unique_ptr<platform::IPrintSystem> system;
  Opened opened;
  std::unique_ptr<platform::IPrintFont> font;
  std::int32_t lineHeight = 0;
  std::int32_t wordWidth = 0;
};

TEST_F(PrintText, WrapsAtBlanksKeepsLongWordsAndBreaksAtCrLf) {
  ASSERT_GE(lineHeight, 40);
  ASSERT_LE(lineHeight, 48);  // the cell height asked for, give or take rounding
  struct Case {
    const char* text;
    std::int32_t widthInX;  // the box in widths of "x"
    int lines;
  };
  // A blank or a tab is a break point, a word wider than the box stays whole on its own line, each
  // CR LF starts a new line so two leave an empty one between, and empty text still measures one
  // line. "xx xxxxxxxx xx" at width 3 gives three lines because the long word stands alone.
  const Case cases[] = {
      {"xx xx", 10, 1},         {"xx xx", 3, 2},
      {"xx\txx", 3, 2},         {"xxxxxxxx", 3, 1},  // wider than the box, kept whole
      {"xx xxxxxxxx xx", 3, 3}, {"xx\r\nxx", 10, 2},
      {"xx\r\n\r\nxx", 10, 3},  {"", 10, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Height(c.text, c.widthInX * wordWidth), c.lines * lineHeight) << c.text;
  }
}

TEST_F(PrintText, SingleLineMeasuresOneLineAndItsWidth) {
  // The box starts empty at (10, 20), and the calculation grows it from that corner.
  Rect box{10, 20, 10, 20};
  // With DT_SINGLELINE the CR LF does not break, so the whole text is one line, wider than five
  // "x".
  EXPECT_EQ(opened.context->DrawText("xx xx\r\nxx", -1, &box,
                                     platform::DT_CALCRECT | platform::DT_SINGLELINE),
            lineHeight);
  EXPECT_EQ(box.bottom, 20 + lineHeight);
  EXPECT_GT(box.right, 10 + 5 * wordWidth);
}

TEST(PrintPdf, PageShowsFrameUprightPictureAndText) {
  const testsupport::TempDir dir;
  FakeCups cups;
  auto system =
      platform::CreatePrintSystem({.pdfFolder = dir.path(), .cups = &cups, .pdfSink = {}});
  Opened opened = OpenDefault(*system, platform::DMRES_DRAFT, platform::DMCOLOR_COLOR);
  ASSERT_NE(opened.context, nullptr);
  platform::IPrintContext& dc = *opened.context;
  // At draft quality the page is 75 dots per inch, so rendering the PDF at 75 below reproduces
  // these pixel sizes one to one.
  const std::int32_t w = dc.Width();
  const std::int32_t h = dc.Height();
  // 4 x 4 picture stored bottom row first: bottom half blue, top half red.
  const std::int32_t side = 4;
  // BgrRowBytes gives the stride of one row; each pixel is blue, green, red in that order, so p[0]
  // is blue and p[2] is red.
  std::vector<std::uint8_t> pixels(platform::BgrRowBytes(side) * side, 0);
  for (std::int32_t y = 0; y < side; ++y) {
    for (std::int32_t x = 0; x < side; ++x) {
      // Rows 0 and 1 come first in memory and are the picture's bottom, set blue; rows 2 and 3 are
      // set red.
      std::uint8_t* p = pixels.data() + platform::BgrRowBytes(side) * y + x * 3;
      (y < side / 2 ? p[0] : p[2]) = 255;
    }
  }
  auto font = dc.CreateFont(Arial(30));
  ASSERT_NE(font, nullptr);
  ASSERT_TRUE(dc.StartDoc("PrintCard"));
  dc.StartPage();
  dc.FillRect({0, 0, w, h}, 0xFFFFFF);
  dc.FrameRect({0, 0, w, h}, 0);
  dc.SelectFont(font.get());
  Rect title{20, 20, w - 20, 60};
  dc.DrawText("Le titre \xE9t\xE9", -1, &title, platform::DT_SINGLELINE | platform::DT_VCENTER);
  // The 4 by 4 picture is stretched onto the square from (200, 200) to (400, 400).
  ASSERT_TRUE(dc.StretchPicture({200, 200, 400, 400}, {pixels.data(), side, side}));
  dc.EndPage();
  ASSERT_TRUE(dc.EndDoc());
  const std::filesystem::path pdf = dc.OutputFile();
  ASSERT_EQ(pdf, dir / "PrintCard-001.pdf");

  const testsupport::RgbPage page = testsupport::RenderPdfPage(pdf, 1, 75);
  ASSERT_EQ(page.width, w);
  ASSERT_EQ(page.height, h);
  auto rgb = [&](int x, int y) {
    const std::uint8_t* p = page.At(x, y);
    return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
  };
  // The frame is drawn in black on each edge; the middle keeps the white fill.
  EXPECT_EQ(rgb(0, h / 2), 0u);
  EXPECT_EQ(rgb(w - 1, h / 2), 0u);
  EXPECT_EQ(rgb(w / 2, 0), 0u);
  EXPECT_EQ(rgb(w / 2, h - 1), 0u);
  EXPECT_EQ(rgb(w / 2, h / 2), 0xFFFFFFu);
  // y 250 lies in the top half of the picture and 350 in the bottom half.
  EXPECT_EQ(rgb(300, 250), 0xFF0000u);  // the picture's top row on top
  EXPECT_EQ(rgb(300, 350), 0x0000FFu);
  int ink = 0;
  // The title box spans y 20 to 60; any pixel in its left half that is not white counts as ink.
  for (int y = 20; y < 60; ++y) {
    for (int x = 20; x < w / 2; ++x) ink += rgb(x, y) != 0xFFFFFFu;
  }
  EXPECT_GT(ink, 50);  // the title's letters
}

TEST(PrintPdf, EmptyDocumentWritesNoFile) {
  const testsupport::TempDir dir;
  FakeCups cups;
  auto system =
      platform::CreatePrintSystem({.pdfFolder = dir.path(), .cups = &cups, .pdfSink = {}});
  Opened opened = OpenDefault(*system, platform::DMRES_DRAFT, platform::DMCOLOR_COLOR);
  ASSERT_TRUE(opened.context->StartDoc("PrintChapter"));
  // With no page started, EndDoc still succeeds but writes nothing and names no output.
  EXPECT_TRUE(opened.context->EndDoc());
  EXPECT_EQ(opened.context->OutputFile(), "");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
