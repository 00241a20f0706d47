/*
 * Stands in for the platform's print system in the print tests. FakeSystem opens a FakePrinter
 * over the test's FakeState, and the printer makes FakeContexts that append each drawing call to
 * the state's call list. The state records each open and each settings write before any failure it
 * was set to give. DrawText lays text out with fixed metrics, and Solid and Digest make pictures
 * and reduce them to comparable strings.
 */
#include "support/fake_printer.h"

#include <cstring>

namespace printtest {
namespace {

class FakePrinter : public platform::IPrinter {
 public:
  explicit FakePrinter(FakeState* state) : m_State(state) {}
  bool GetSettings(platform::PrinterSettings* settings) override {
    // With getFails the settings are left untouched; otherwise everything is cleared before the
    // state's fields and the fixed colour, orientation and quality go in.
    if (m_State->getFails) return false;
    *settings = {};
    settings->fields = m_State->fields;
    settings->color = platform::DMCOLOR_MONOCHROME;
    settings->orientation = platform::DMORIENT_LANDSCAPE;
    settings->printQuality = 600;
    return true;
  }
  bool SetSettings(const platform::PrinterSettings& settings) override {
    // Kept even when setFails makes the write fail, so a test sees what was tried.
    m_State->settings.push_back(settings);
    return !m_State->setFails;
  }
  std::unique_ptr<platform::IPrintContext> CreateContext(
      const std::string& driver, const std::string& port,
      const platform::PrinterSettings&) override {
    // Recorded before the failure check, beside the device names OpenPrinter records.
    m_State->opened.push_back(driver + "|" + port);
    if (m_State->contextFails) return nullptr;
    auto context = std::make_unique<FakeContext>(m_State->width, m_State->height, m_State->pictures,
                                                 &m_State->calls);
    context->outputFile = m_State->outputFile;
    // The state keeps a plain pointer for the test to inspect; the context itself goes to the
    // caller.
    m_State->context = context.get();
    return context;
  }

 private:
  FakeState* m_State;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::unique_ptr<platform::IPrinter> FakeSystem::OpenPrinter(const std::string& device) {
  m_State->opened.push_back(device);
  if (m_State->openFails) return nullptr;
  return std::make_unique<FakePrinter>(m_State);
}

std::int32_t FakeContext::DrawText(const char* text, std::int32_t bytes, platform::Rect* rect,
                                   std::uint32_t flags) {
  const std::int32_t height = FontHeight();
  const std::int32_t charWidth = height / 2;
  const std::string all(text, bytes < 0 ? std::strlen(text) : std::size_t(bytes));
  std::int32_t lines = 1;
  if (!(flags & platform::DT_SINGLELINE)) {
    // Greedy wrap at blanks; a word wider than the box stands alone.
    const std::int32_t perLine = std::max(1, (rect->right - rect->left) / std::max(1, charWidth));
    std::int32_t used = 0;
    lines = 1;
    std::size_t i = 0;
    while (i < all.size()) {
      // A CR LF pair always ends the line, whatever room is left.
      if (all.compare(i, 2, "\r\n") == 0) {
        ++lines;
        used = 0;
        i += 2;
        continue;
      }
      if (IsBlank(all[i])) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < all.size() && !IsBlank(all[end]) && all.compare(end, 2, "\r\n") != 0) ++end;
      const auto word = std::int32_t(end - i);
      const std::int32_t need = used == 0 ? word : used + 1 + word;
      if (used > 0 && need > perLine) {
        ++lines;
        used = word;
      } else {
        used = need;
      }
      i = end;
    }
  }
  if (flags & platform::DT_CALCRECT) {
    // A measure is counted here and left out of the call list; only real draws are recorded.
    ++measures;
    measuredBytes += all.size();
    rect->bottom = rect->top + lines * height;
    return lines * height;
  }
  m_Calls->push_back({"Text", *rect, all, flags, height, 0});
  return lines * height;
}

bool FakeContext::StretchPicture(const platform::Rect& dest, const platform::BgrPicture& p) {
  m_Calls->push_back({"Picture", dest, Digest(p)});
  return true;
}

CPrintPicture Solid(std::int32_t width, std::int32_t height, std::uint8_t b, std::uint8_t g,
                    std::uint8_t r) {
  CPrintPicture picture;
  picture.m_Width = width;
  picture.m_Height = height;
  const std::size_t row = platform::BgrRowBytes(width);
  picture.m_Pixels.assign(row * std::size_t(height), 0xEE);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      // Rows lie BgrRowBytes apart, so any bytes of a row past width * 3 keep 0xEE.
      std::uint8_t* p = picture.m_Pixels.data() + row * std::size_t(y) + std::size_t(x) * 3;
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  }
  return picture;
}

std::string Digest(const platform::BgrPicture& picture) {
  std::uint64_t sum = 0;
  const std::size_t bytes = platform::BgrRowBytes(picture.width) * std::size_t(picture.height);
  // The sum wraps modulo 2^64; the size prefix tells apart pictures whose bytes match.
  for (std::size_t i = 0; i < bytes; ++i) sum = sum * 31 + picture.pixels[i];
  return std::to_string(picture.width) + "x" + std::to_string(picture.height) + ":" +
         std::to_string(sum);
}

}  // namespace printtest
