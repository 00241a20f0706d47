#pragma once
// Reads PDF documents back for the print tests: the page count (pdfinfo) and a page rendered to
// RGB pixels (pdftoppm), both from poppler-utils.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace testsupport {

struct RgbPage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // top row first

  const std::uint8_t* At(int x, int y) const {
    return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
  }
};

// -1 when the file cannot be read.
int PdfPageCount(const std::filesystem::path& pdf);
// The page (from 1) at the resolution; empty when it cannot be rendered.
RgbPage RenderPdfPage(const std::filesystem::path& pdf, int page, int dpi);

}  // namespace testsupport
