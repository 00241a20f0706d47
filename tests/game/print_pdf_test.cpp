// The print manager on the real PDF file device (no CUPS destination), read back with poppler:
// the pages of a long card, the frame, the upright picture and the title's ink on page 1, and a
// grey job with equal channels. Draft quality: 620 x 877 device pixels, t = 12, m = 17.
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/log.h"
#include "print/print_manager.h"
#include "support/debug_capture.h"
#include "support/fake_printer.h"
#include "support/pdf_pages.h"
#include "support/temp_dir.h"

namespace {

class NoCups : public platform::ICupsApi {
 public:
  bool DefaultDestination(std::string*, double*, double*) override { return false; }
  bool Submit(const platform::CupsJob&) override { return false; }
};

class PdfSources : public printtest::FakeSources {
 public:
  PdfSources(const std::filesystem::path& folder)
      : FakeSources(nullptr),
        m_System(
            platform::CreatePrintSystem({.pdfFolder = folder, .cups = &m_Cups, .pdfSink = {}})) {}
  platform::IPrintSystem& Printers() override { return *m_System; }
  std::uint32_t CharSet() override { return platform::ANSI_CHARSET; }
  std::int32_t CodePage() override { return 1252; }

 private:
  NoCups m_Cups;
  std::unique_ptr<platform::IPrintSystem> m_System;
};

// 100 x 100: the upper half red, the lower half blue (stored bottom row first).
CPrintPicture TwoColours() {
  CPrintPicture picture = printtest::Solid(100, 100, 255, 0, 0);
  const std::size_t row = platform::BgrRowBytes(100);
  for (int y = 50; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      std::uint8_t* p = picture.m_Pixels.data() + row * y + x * 3;
      p[0] = 0;
      p[2] = 255;
    }
  }
  return picture;
}

class PrintPdfTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    SetLogSwitch(true);
    auto sources = std::make_unique<PdfSources>(m_Dir.path());
    sources->pictures["pic.jpg"] = TwoColours();
    sources->screen = TwoColours();
    m_Manager = std::make_unique<CPrintManager>(std::move(sources));
    m_Manager->SetQuality(platform::DMRES_DRAFT);
    for (int i = 0; i < 900; ++i) m_Body += "lorem ipsum ";
  }
  void TearDown() override { ResetLog(); }

  std::uint32_t Rgb(const testsupport::RgbPage& page, int x, int y) {
    const std::uint8_t* p = page.At(x, y);
    return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
  }

  testsupport::TempDir m_Dir;
  testsupport::DebugCapture m_Log;
  std::unique_ptr<CPrintManager> m_Manager;
  std::string m_Body;
};

TEST_F(PrintPdfTest, CardWithPictureAndLongBodyGivesItsPages) {
  ASSERT_TRUE(m_Manager->PrintCard(nullptr, nullptr, "Le titre", m_Body.c_str(), "Caption", "Note",
                                   "pic.jpg"));
  const std::filesystem::path pdf = m_Dir / "PrintCard-001.pdf";
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_NE(m_Log.text().find(pdf.string()), std::string::npos);
  const int pages = testsupport::PdfPageCount(pdf);
  EXPECT_GE(pages, 2);
  EXPECT_LE(pages, CPrintManager::kMaxChunks);

  const testsupport::RgbPage page = testsupport::RenderPdfPage(pdf, 1, 75);
  ASSERT_EQ(page.width, 620);
  ASSERT_EQ(page.height, 877);
  EXPECT_EQ(Rgb(page, 0, 400), 0u);  // the page frame
  EXPECT_EQ(Rgb(page, 619, 400), 0u);
  EXPECT_EQ(Rgb(page, 300, 0), 0u);
  EXPECT_EQ(Rgb(page, 300, 876), 0u);
  // Title line 17 .. 39; the picture 277 square at (171, 56), its top colour on top.
  EXPECT_EQ(Rgb(page, 171, 150), 0u);  // its frame
  EXPECT_EQ(Rgb(page, 309, 80), 0xFF0000u);
  EXPECT_EQ(Rgb(page, 309, 300), 0x0000FFu);
  int ink = 0;
  for (int y = 17; y < 39; ++y) {
    for (int x = 12; x < 300; ++x) ink += Rgb(page, x, y) != 0xFFFFFFu;
  }
  EXPECT_GT(ink, 30);
}

TEST_F(PrintPdfTest, GreyScreenshotHasEqualChannels) {
  m_Manager->SetGreyscale(true);
  ASSERT_TRUE(m_Manager->Screenshot());
  const testsupport::RgbPage page = testsupport::RenderPdfPage(m_Dir / "Screenshot-001.pdf", 1, 75);
  ASSERT_EQ(page.width, 620);
  int grey = 0;
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      const std::uint8_t* p = page.At(x, y);
      ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << x << "," << y;
      grey += p[0] != 255 && p[0] != 0;
    }
  }
  EXPECT_GT(grey, 1000);  // the picture's two greys, not a blank page
}

}  // namespace
