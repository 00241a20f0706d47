#pragma once
// The screen of the targets that draw: the tests' fake DirectX display at 640 x 480 (or the
// size given) in 32 bits, and a text service that keeps nothing from one input to the next.
#include <cstdint>
#include <memory>

#include "engine/core.h"
#include "framework/directdraw_surface.h"
#include "framework/directdraw_window.h"
#include "tests/support/fake_display.h"
#include "tests/support/fake_text.h"

namespace fuzz {

class QuietText : public texttest::FakeTextSystem {
 public:
  std::unique_ptr<platform::IFont> CreateFont(const platform::LogFont& font) override {
    return std::make_unique<texttest::FakeFont>(font.charSet);
  }
  std::unique_ptr<platform::IDeviceContext> CreateDeviceContext(
      const platform::PixelTarget&) override {
    return std::make_unique<texttest::FakeDeviceContext>();
  }
};

// Installs the fake display and text service and gives the core the screen's size and format.
inline void OpenFakeScreen(CCore& core, std::uint16_t width = 640, std::uint16_t height = 480) {
  // Never destroyed: the display layer lets go of its devices at exit, after the statics.
  static auto& display = *new testsupport::FakeDisplay;
  static auto& text = *new QuietText;
  display.Install();
  platform::SetTextSystem(&text);
  const CPixelFormat format(kPixelFormatX8R8G8B8);
  CDisplayFacts facts = core.Display();
  facts.m_ScreenWidth = width;
  facts.m_ScreenHeight = height;
  facts.m_ScreenFormat = format;
  facts.m_SpriteTextureFormat = format;
  CCoreTestPeer::SetDisplay(core, facts);
  BackBuffer.Initialize(width, height, format, 0);
}

}  // namespace fuzz
