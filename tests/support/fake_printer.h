#pragma once
// A recording printer for the print manager's tests: every call with its rectangles, flags,
// fonts, texts and picture digests, and fixed text metrics (a character is half the font's height
// wide, a line is the font's height) so layouts can be worked out by hand.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/database.h"
#include "print/print_manager.h"

namespace printtest {

struct Call {
  std::string
      what;  // "StartDoc", "EndDoc", "StartPage", "EndPage", "Fill", "Frame", "Text", "Picture"
  platform::Rect rect{};
  std::string text{};  // the document name, the text drawn, or the picture digest
  std::uint32_t flags = 0;
  std::int32_t fontHeight = 0;
  std::uint32_t colour = 0;
};

class FakeFont : public platform::IPrintFont {
 public:
  explicit FakeFont(const platform::LogFont& font) : m_Font(font) {}
  platform::LogFont m_Font;
};

class FakeContext : public platform::IPrintContext {
 public:
  FakeContext(std::int32_t width, std::int32_t height, bool pictures, std::vector<Call>* calls)
      : m_Width(width), m_Height(height), m_Pictures(pictures), m_Calls(calls) {}

  std::int32_t Width() override { return m_Width; }
  std::int32_t Height() override { return m_Height; }
  bool CanDrawPictures() override { return m_Pictures; }
  void SetCodePage(std::int32_t) override {}
  bool StartDoc(const std::string& name) override { return Add({"StartDoc", {}, name}); }
  bool EndDoc() override { return Add({"EndDoc"}); }
  bool StartPage() override { return Add({"StartPage"}); }
  bool EndPage() override { return Add({"EndPage"}); }
  void FillRect(const platform::Rect& r, platform::ColorRef c) override {
    Add({"Fill", r, "", 0, 0, c});
  }
  void FrameRect(const platform::Rect& r, platform::ColorRef c) override {
    Add({"Frame", r, "", 0, 0, c});
  }
  std::unique_ptr<platform::IPrintFont> CreateFont(const platform::LogFont& font) override {
    fonts.push_back(font);
    return std::make_unique<FakeFont>(font);
  }
  platform::IPrintFont* SelectFont(platform::IPrintFont* font) override {
    platform::IPrintFont* previous = m_Font;
    m_Font = font;
    return previous;
  }
  std::int32_t DrawText(const char* text, std::int32_t bytes, platform::Rect* rect,
                        std::uint32_t flags) override;
  bool StretchPicture(const platform::Rect& dest, const platform::BgrPicture& picture) override;
  std::string OutputFile() override { return outputFile; }

  std::int32_t FontHeight() const {
    auto* font = dynamic_cast<FakeFont*>(m_Font);
    return font ? font->m_Font.height : 0;
  }

  std::vector<platform::LogFont> fonts;
  int measures = 0;
  std::size_t measuredBytes = 0;  // of every measure together
  std::string outputFile;         // a document written to a file in place of a printer

 private:
  bool Add(Call call) {
    m_Calls->push_back(std::move(call));
    return true;
  }

  std::int32_t m_Width;
  std::int32_t m_Height;
  bool m_Pictures;
  std::vector<Call>* m_Calls;
  platform::IPrintFont* m_Font = nullptr;
};

// What the system answers, and what the manager asked.
struct FakeState {
  std::string entry = "Fake,fakedrv,LPT1:";
  bool openFails = false;
  bool getFails = false;
  bool setFails = false;
  bool contextFails = false;
  bool pictures = true;
  std::uint32_t fields = platform::DM_COLOR | platform::DM_ORIENTATION | platform::DM_PRINTQUALITY;
  std::int32_t width = 1000;
  std::int32_t height = 2000;
  std::string outputFile;  // each context's document file; empty for a printer

  std::vector<std::string> opened;  // device, and "driver|port" of each context
  std::vector<platform::PrinterSettings> settings;
  std::vector<Call> calls;
  FakeContext* context = nullptr;
};

class FakeSystem : public platform::IPrintSystem {
 public:
  explicit FakeSystem(FakeState* state) : m_State(state) {}
  std::string DefaultPrinter() override { return m_State->entry; }
  std::unique_ptr<platform::IPrinter> OpenPrinter(const std::string& device) override;

 private:
  FakeState* m_State;
};

class FakeSources : public CPrintSources {
 public:
  explicit FakeSources(FakeState* state) : m_System(state) {}
  platform::IPrintSystem& Printers() override { return m_System; }
  CDataBase* DataBase() override { return base; }
  std::string Text(std::int32_t id) override {
    const auto found = texts.find(id);
    return found == texts.end() ? std::string() : found->second;
  }
  bool ReadPicture(const char* file, CPrintPicture& picture) override {
    const auto found = pictures.find(file);
    if (found == pictures.end()) return false;
    picture = found->second;
    return true;
  }
  bool ReadScreen(CPrintPicture& picture) override {
    picture = screen;
    return true;
  }
  std::uint32_t CharSet() override { return 238; }
  std::int32_t CodePage() override { return 1250; }

  CDataBase* base = nullptr;
  std::map<std::int32_t, std::string> texts;
  std::map<std::string, CPrintPicture> pictures;
  CPrintPicture screen;

 private:
  FakeSystem m_System;
};

// A picture of one colour (blue, green, red) with its padding bytes set to 0xEE.
CPrintPicture Solid(std::int32_t width, std::int32_t height, std::uint8_t b, std::uint8_t g,
                    std::uint8_t r);
// Sums the picture's pixels and padding into a short digest.
std::string Digest(const platform::BgrPicture& picture);

}  // namespace printtest
