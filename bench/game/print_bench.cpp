// Printing against its natural references: greying an 800 x 600 picture against copying its
// bytes, and a whole screenshot job into the PDF device in memory against the PDF device painting
// the same picture alone on one page.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "print/print_manager.h"

namespace {

// The picture size used both for the greying and for the screenshot.
constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 600;

// Fills the picture from a fixed-seed linear congruential generator, keeping the top byte of each
// step, so every call returns the same bytes.
CPrintPicture Picture() {
  CPrintPicture picture;
  picture.m_Width = kWidth;
  picture.m_Height = kHeight;
  // The buffer holds kHeight rows of platform::BgrRowBytes(kWidth) bytes each.
  picture.m_Pixels.resize(platform::BgrRowBytes(kWidth) * kHeight);
  std::uint32_t seed = 12345;
  for (std::uint8_t& byte : picture.m_Pixels) {
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(seed >> 24);
  }
  return picture;
}

// The copy comes first so each pass greys fresh colours, not the grey of the last pass; the copy
// is timed too, which the reference matches.
void BM_ConvertToGrey(benchmark::State& state) {
  const CPrintPicture source = Picture();
  std::vector<std::uint8_t> pixels = source.m_Pixels;
  for (auto _ : state) {
    std::memcpy(pixels.data(), source.m_Pixels.data(), pixels.size());  // fresh colours each time
    ConvertToGrey(pixels.data(), kWidth, kHeight);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(pixels.size()));
}
BENCHMARK(BM_ConvertToGrey);

// The first copy matches the restore in BM_ConvertToGrey and the second stands in for the greying
// pass, so the two runs differ only in that pass.
void BM_ConvertToGreyReferenceMemcpy(benchmark::State& state) {
  const CPrintPicture source = Picture();
  std::vector<std::uint8_t> pixels = source.m_Pixels;
  std::vector<std::uint8_t> other = source.m_Pixels;
  for (auto _ : state) {
    std::memcpy(pixels.data(), source.m_Pixels.data(), pixels.size());
    std::memcpy(other.data(), pixels.data(), pixels.size());
    benchmark::DoNotOptimize(other.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(pixels.size()));
}
BENCHMARK(BM_ConvertToGreyReferenceMemcpy);

// Has no default destination and refuses every job, so all output goes to the in-memory PDF sink.
class NoCups : public platform::ICupsApi {
 public:
  bool DefaultDestination(std::string*, double*, double*) override { return false; }
  bool Submit(const platform::CupsJob&) override { return false; }
};

// Empty PDF folder; the sink adds each finished PDF's size to *bytes, so bytes has to outlive the
// print system built from this config.
platform::PrintSystemConfig InMemory(NoCups& cups, std::size_t* bytes) {
  return {.pdfFolder = {}, .cups = &cups, .pdfSink = [bytes](const std::string&, std::string pdf) {
            *bytes += pdf.size();
          }};
}

// Only the printers and the screen do any work; the database, texts and pictures are empty or
// fail.
class ScreenSources : public CPrintSources {
 public:
  ScreenSources(NoCups& cups, std::size_t* bytes)
      : m_System(platform::CreatePrintSystem(InMemory(cups, bytes))), m_Screen(Picture()) {}
  platform::IPrintSystem& Printers() override { return *m_System; }
  CDataBase* DataBase() override { return nullptr; }
  std::string Text(std::int32_t) override { return {}; }
  bool ReadPicture(const char*, CPrintPicture&) override { return false; }
  // Returns a copy of the stored picture, so each job reads the same screen.
  bool ReadScreen(CPrintPicture& picture) override {
    picture = m_Screen;
    return true;
  }
  std::uint32_t CharSet() override { return 0; }
  std::int32_t CodePage() override { return 1252; }

 private:
  std::unique_ptr<platform::IPrintSystem> m_System;
  CPrintPicture m_Screen;
};

void BM_ScreenshotJob(benchmark::State& state) {
  NoCups cups;
  std::size_t bytes = 0;
  // The manager takes ownership of the sources, which point at cups and bytes on this stack.
  CPrintManager manager(std::make_unique<ScreenSources>(cups, &bytes));
  manager.SetQuality(platform::DMRES_DRAFT);
  for (auto _ : state) benchmark::DoNotOptimize(manager.Screenshot());
  // pdf_bytes is the mean PDF size per iteration.
  state.counters["pdf_bytes"] = double(bytes) / double(state.iterations());
}
BENCHMARK(BM_ScreenshotJob)->Unit(benchmark::kMillisecond);

// The reference does what one screenshot page needs: opens the PDF device, draft quality, one
// page, one stretched picture.
void BM_ScreenshotReferenceCairoPage(benchmark::State& state) {
  NoCups cups;
  std::size_t bytes = 0;
  auto system = platform::CreatePrintSystem(InMemory(cups, &bytes));
  const CPrintPicture picture = Picture();
  for (auto _ : state) {
    auto printer = system->OpenPrinter(platform::kPdfDevice);
    platform::PrinterSettings settings;
    printer->GetSettings(&settings);
    settings.printQuality = platform::DMRES_DRAFT;
    auto dc = printer->CreateContext(platform::kPdfDriver, platform::kPdfPort, settings);
    dc->StartDoc("Screenshot");
    dc->StartPage();
    // The height keeps the picture's 800:600 shape: a page width of 1000 gives 1000 * 600 / 800 =
    // 750.
    dc->StretchPicture({0, 0, dc->Width(), dc->Width() * kHeight / kWidth}, picture.View());
    dc->EndPage();
    dc->EndDoc();
  }
  state.counters["pdf_bytes"] = double(bytes) / double(state.iterations());
}
BENCHMARK(BM_ScreenshotReferenceCairoPage)->Unit(benchmark::kMillisecond);

}  // namespace
