/*
 * Tests opening, reopening and closing an application window over the platform layer. Every
 * opening goes through Open, which passes the shared Procedure and Step callbacks, so g_Messages
 * records each message the window procedure sees and g_Steps counts window task steps. SetUp
 * clears those globals, resets the scheduler with a fake clock and empties the message queue.
 * TearDown closes the window, stops the window task and resets clock, scheduler and queue, so no
 * window, task or message carries over into the next test.
 */
#include "framework/app_window.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/exceptions.h"

namespace {

using platform::WindowHandle;

// Message codes in arrival order; tests clear it midway when they only care about what a later
// opening sends.
std::vector<std::uint32_t> g_Messages;
int g_Steps = 0;

// Records the code, then leaves handling to the platform default, so watching messages does not
// change how the window behaves.
platform::LResult Procedure(const platform::Message& message) {
  g_Messages.push_back(message.message);
  return platform::DefWindowProc(message);
}

// Window task step; one TickTasks after the first opening brings the count to 1.
void Step(CTask*) { ++g_Steps; }

bool Saw(std::uint32_t message) {
  return std::find(g_Messages.begin(), g_Messages.end(), message) != g_Messages.end();
}

class TestWindow : public CMSWindowBase {};

class AppWindowTest : public testing::Test {
 protected:
  static constexpr const char* kName = "AppWindowTest";

  void SetUp() override {
    g_Messages.clear();
    g_Steps = 0;
    ResetScheduler();
    // Each read adds 1.0 and returns the new time, giving 1, 2, 3 and so on, so the scheduler sees
    // time pass without a real clock.
    SetSchedulerClock([this] { return m_Time += 1.0; });
    platform::ResetMessageQueue();
  }
  void TearDown() override {
    // Also runs for tests that never opened a window, where Close just answers false.
    m_Window.Close();
    WindowTask().Stop();
    SetSchedulerClock({});
    ResetScheduler();
    platform::ResetMessageQueue();
  }

  void Open(std::int32_t width, std::int32_t height, std::uint32_t flags,
            const char* name = kName) {
    // Every opening uses the same R5G6B5 pixel format; only size, flags and name vary between
    // tests.
    m_Window.Open(width, height, CPixelFormat(kPixelFormatR5G6B5), flags, Procedure, Step, name);
  }

  double m_Time = 0.0;
  TestWindow m_Window;
};

TEST_F(AppWindowTest, WindowedHasExactlyTheClientSizeInsideTheWorkArea) {
  Open(800, 600, 0);
  const WindowHandle window = m_Window.GetWindow();
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(m_Window.IsOpened());
  EXPECT_EQ(m_Window.GetClientRect().Width(), 800);
  EXPECT_EQ(m_Window.GetClientRect().Height(), 600);
  const platform::ScreenRect frame = platform::GetWindowFrameRect(window);
  const platform::ScreenRect work = platform::GetWorkArea();
  EXPECT_GE(frame.left, work.left);
  EXPECT_GE(frame.top, work.top);
  const std::uint32_t style = platform::GetWindowStyle(window);
  EXPECT_TRUE(style & platform::WS_CAPTION);
  EXPECT_TRUE(style & platform::WS_MINIMIZEBOX);
  EXPECT_FALSE(style & platform::WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & platform::WS_POPUP);
  // The class name and the title are the same text; the window finds its object in slot 0.
  EXPECT_TRUE(platform::IsWindowClassRegistered(kName));
  EXPECT_EQ(platform::GetWindowTitle(window), kName);
  EXPECT_EQ(platform::GetWindowSlot(window, kWindowSlotBase), &m_Window);
  EXPECT_EQ(platform::GetWindowSlot(window, kWindowSlotDisplay), nullptr);
}

TEST_F(AppWindowTest, FullScreenIsAFramelessPopupAtTheOrigin) {
  Open(640, 480, kWindowFullScreen);
  const WindowHandle window = m_Window.GetWindow();
  const std::uint32_t style = platform::GetWindowStyle(window);
  EXPECT_TRUE(style & platform::WS_POPUP);
  EXPECT_FALSE(style & (platform::WS_CAPTION | platform::WS_THICKFRAME | platform::WS_SYSMENU));
  const platform::ScreenRect frame = platform::GetWindowFrameRect(window);
  EXPECT_EQ(frame.left, 0);
  EXPECT_EQ(frame.top, 0);
  EXPECT_EQ(m_Window.GetFlags(), kWindowFullScreen);
}

TEST_F(AppWindowTest, TheFirstOpeningStartsTheWindowTaskFocusesAndPaints) {
  Open(640, 480, 0);
  EXPECT_TRUE(Saw(platform::WM_ACTIVATEAPP));
  EXPECT_TRUE(Saw(platform::WM_PAINT));
  ASSERT_TRUE(WindowTask().IsScheduled());
  TickTasks();
  EXPECT_EQ(g_Steps, 1);
}

TEST_F(AppWindowTest, ASecondOpeningOnlyResizesTheSameWindow) {
  Open(640, 480, 0);
  const WindowHandle window = m_Window.GetWindow();
  TickTasks();
  ASSERT_TRUE(WindowTask().IsStarted());
  g_Messages.clear();

  // A different name and full screen on an open window: the handle and started task stay, the name
  // and flags are stored, and no class is registered under the new name.
  Open(1024, 768, kWindowFullScreen, "Another name");
  EXPECT_EQ(m_Window.GetWindow(), window);
  EXPECT_EQ(m_Window.GetName(), "Another name");
  EXPECT_EQ(m_Window.GetFlags(), kWindowFullScreen);
  EXPECT_FALSE(platform::IsWindowClassRegistered("Another name"));
  EXPECT_TRUE(WindowTask().IsStarted());  // not started again
  EXPECT_FALSE(Saw(platform::WM_ACTIVATEAPP));
  EXPECT_FALSE(Saw(platform::WM_PAINT));
  // The switch to full screen moved the existing frame to the screen origin.
  EXPECT_EQ(platform::GetWindowFrameRect(window).left, 0);

  Open(800, 600, 0);  // and back to a window
  EXPECT_EQ(m_Window.GetWindow(), window);
  EXPECT_EQ(m_Window.GetClientRect().Width(), 800);
  EXPECT_EQ(m_Window.GetClientRect().Height(), 600);
}

TEST_F(AppWindowTest, ClosingForgetsTheWindowSoItCanBeOpenedAgain) {
  // Close answers false when nothing is open, both before any opening and after a successful
  // close.
  EXPECT_FALSE(m_Window.Close());
  Open(640, 480, 0);
  const WindowHandle first = m_Window.GetWindow();
  EXPECT_TRUE(m_Window.Close());
  EXPECT_FALSE(m_Window.IsOpened());
  EXPECT_FALSE(platform::IsWindow(first));
  EXPECT_TRUE(Saw(platform::WM_DESTROY));
  EXPECT_FALSE(m_Window.Close());

  Open(320, 200, 0);
  EXPECT_TRUE(m_Window.IsOpened());
  EXPECT_NE(m_Window.GetWindow(), 0u);
  EXPECT_NE(m_Window.GetWindow(), first);
  EXPECT_EQ(m_Window.GetClientRect().Width(), 320);
}

TEST_F(AppWindowTest, AClassThatCannotBeRegisteredThrows) {
  try {
    // An empty name makes class registration fail; the message is compared exactly and the window
    // must not count as opened.
    Open(640, 480, 0, "");
    FAIL() << "no exception";
  } catch (const Morwen::CException& e) {
    EXPECT_STREQ(e.what(), "CMSWindowBase::Open, window class registration impossible");
  }
  EXPECT_FALSE(m_Window.IsOpened());
}

}  // namespace
