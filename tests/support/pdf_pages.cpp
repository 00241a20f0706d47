/*
 * Runs the poppler tools through a shell and parses what they print or write.
 */
#include "support/pdf_pages.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_dir.h"

namespace testsupport {
namespace {

std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// Collects the command's whole standard output; its exit status is ignored, and a failed popen
// gives an empty string.
std::string Run(const std::string& command) {
  std::string out;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

}  // namespace

int PdfPageCount(const std::filesystem::path& pdf) {
  std::istringstream info(Run("pdfinfo " + Quoted(pdf) + " 2>/dev/null"));
  std::string line;
  while (std::getline(info, line)) {
    // stoi skips the blanks after "Pages:".
    if (line.rfind("Pages:", 0) == 0) return std::stoi(line.substr(6));
  }
  return -1;
}

RgbPage RenderPdfPage(const std::filesystem::path& pdf, int page, int dpi) {
  const TempDir dir;
  const std::filesystem::path stem = dir / "page";
  const std::string n = std::to_string(page);
  // -singlefile names the output page.ppm with no page number, and anti-aliasing is off so pixel
  // colours stay exact.
  Run("pdftoppm -singlefile -aa no -aaVector no -f " + n + " -l " + n + " -r " +
      std::to_string(dpi) + " " + Quoted(pdf) + " " + Quoted(stem) + " 2>/dev/null");
  std::ifstream in(stem.string() + ".ppm", std::ios::binary);
  RgbPage result;
  std::string magic;
  int maxValue = 0;
  if (!(in >> magic >> result.width >> result.height >> maxValue) || magic != "P6") return {};
  // Skips the single whitespace byte that ends the P6 header before the pixel data.
  in.get();
  result.rgb.resize(static_cast<std::size_t>(result.width) * result.height * 3);
  in.read(reinterpret_cast<char*>(result.rgb.data()), std::streamsize(result.rgb.size()));
  // A short read gives an empty page; the folder and its file go when dir leaves scope.
  return in ? result : RgbPage{};
}

}  // namespace testsupport
