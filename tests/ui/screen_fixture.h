#pragma once
// A development core over a scratch data root with a 640 x 480 back buffer of fake surfaces in
// a chosen pixel format, the script host open and a text service of fixed metrics (characters
// 10 pixels wide, 13 high) that records every text drawn on any surface.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/core_fixture.h"
#include "engine/core.h"
#include "framework/directdraw_surface.h"
#include "framework/directdraw_window.h"
#include "support/core_test_peer.h"
#include "support/fake_display.h"
#include "support/fake_text.h"
#include "text/font_manager.h"

namespace uitest {

// A context that also hands every text it draws to the service's list.
class SharedDeviceContext : public texttest::FakeDeviceContext {
 public:
  explicit SharedDeviceContext(std::vector<texttest::DrawCall>* sink) : m_Sink(sink) {}
  bool ExtTextOut(std::int32_t x, std::int32_t y, std::uint32_t options, const platform::Rect* rect,
                  const void* text, std::int32_t count, const std::int32_t* dx) override {
    FakeDeviceContext::ExtTextOut(x, y, options, rect, text, count, dx);
    m_Sink->push_back(m_Draws.back());
    return true;
  }

 private:
  std::vector<texttest::DrawCall>* m_Sink;
};

class SharedTextSystem : public texttest::FakeTextSystem {
 public:
  std::unique_ptr<platform::IDeviceContext> CreateDeviceContext(
      const platform::PixelTarget& target) override {
    m_Targets.push_back(target);
    return std::make_unique<SharedDeviceContext>(&m_Drawn);
  }
  std::vector<texttest::DrawCall> m_Drawn;
};

class ScreenTest : public coretest::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    m_Display.Install();
    platform::SetTextSystem(&m_Text);
    ASSERT_TRUE(m_Core->Scripts().Create(nullptr));
    OpenScreen(CPixelFormat(kPixelFormatX8R8G8B8));
  }
  void TearDown() override {
    m_Core->Fonts().DeleteFonts();
    BackBuffer.Destroy();
    m_Core->Scripts().Destroy();
    platform::SetTextSystem(nullptr);
    m_Display.Remove();
    CoreTest::TearDown();
  }

  void OpenScreen(const CPixelFormat& format) {
    CDisplayFacts facts = m_Core->Display();
    facts.m_ScreenWidth = 640;
    facts.m_ScreenHeight = 480;
    facts.m_ScreenFormat = format;
    facts.m_SpriteTextureFormat = format;
    CCoreTestPeer::SetDisplay(*m_Core, facts);
    BackBuffer.Destroy();
    BackBuffer.Initialize(640, 480, format, 0);
  }
  // The game's first two fonts in the core's font manager.
  void MakeFonts() {
    static const FontDesc kFonts[] = {{"Arial", 16, 700, 0}, {"Arial", 20, 700, 0}};
    ASSERT_TRUE(m_Core->Fonts().Create(2, kFonts, 0));
  }
  std::vector<std::string> DrawnTexts() const {
    std::vector<std::string> texts;
    for (const texttest::DrawCall& call : m_Text.m_Drawn) texts.push_back(call.bytes);
    return texts;
  }
  // The pixel of the back buffer, read under a lock.
  std::uint32_t Pixel(std::int32_t x, std::int32_t y) {
    BackBuffer.Lock(0);
    std::uint32_t value = 0;
    std::memcpy(&value, BackBuffer.PixelAddress(x, y), BackBuffer.BytesPerPixel());
    BackBuffer.Unlock();
    return value;
  }

  testsupport::FakeDisplay m_Display;
  SharedTextSystem m_Text;
};

}  // namespace uitest
