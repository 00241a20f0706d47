/*
 * Tests the platform window layer through its public calls: registering classes, creating windows,
 * per-window pointer slots, procedure replacement, translation of injected system events into
 * messages, and the message queue. Each test gets a freshly named class whose procedure appends
 * every message it receives to a journal and then falls through to DefWindowProc. Tests check what
 * a procedure saw by reading that journal, and Pump drains the queue between steps. SetUp and
 * TearDown reset the shared queue so that no message carries over from one test into the next.
 */
#include "platform/display/window_system.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "platform/input/event_injection.h"

namespace {

using platform::Message;
using platform::WindowHandle;

// Every message a window's procedure saw, in order.
struct Journal {
  // Holds (message id, wParam) pairs in arrival order; lParam is not kept.
  std::vector<std::pair<std::uint32_t, std::uintptr_t>> seen;
  // Linear scan that matches on the message id alone, ignoring wParam.
  bool Saw(std::uint32_t message) const {
    for (const auto& entry : seen) {
      if (entry.first == message) return true;
    }
    return false;
  }
};

class WindowSystemTest : public testing::Test {
 protected:
  void SetUp() override {
    // Registering the same name twice fails (see the first test), so the static counter gives each
    // test its own class name, e.g. "WindowSystemTest1", then "WindowSystemTest2".
    static int classes = 0;
    m_Class = "WindowSystemTest" + std::to_string(++classes);
    // The trailing 2 is the number of pointer slots each window of the class gets: the slot test
    // accepts index 1 and rejects index 2.
    ASSERT_TRUE(platform::RegisterWindowClass({m_Class,
                                               [this](const Message& m) {
                                                 m_Journal.seen.emplace_back(m.message, m.wParam);
                                                 return platform::DefWindowProc(m);
                                               },
                                               2}));
    // Empties the process-wide queue so that messages left by earlier tests or by registration
    // cannot reach this test's windows.
    platform::ResetMessageQueue();
  }
  void TearDown() override {
    // Windows that a test already destroyed are in this list too; DestroyAppWindow then only
    // returns false, as the closing test shows.
    for (WindowHandle window : m_Windows) platform::DestroyAppWindow(window);
    platform::ResetMessageQueue();
  }

  WindowHandle Make(std::int32_t width = 320, std::int32_t height = 200) {
    const WindowHandle window = platform::CreateAppWindow(m_Class, "title", width, height);
    // A failed creation returns 0 and is not recorded, so TearDown only sees handles that were
    // actually created.
    if (window) m_Windows.push_back(window);
    return window;
  }

  // Takes and dispatches every waiting message; answers the ones that had no window.
  std::vector<Message> Pump() {
    std::vector<Message> loose;
    Message message;
    // Passing true removes each message, so the loop ends once the queue is empty, including
    // messages posted by procedures during dispatch.
    while (platform::PeekAppMessage(&message, true)) {
      // Messages with no window, such as WM_QUIT, are still dispatched but are also returned so
      // that tests can inspect them.
      if (message.window == 0) loose.push_back(message);
      platform::DispatchAppMessage(message);
    }
    return loose;
  }

  std::string m_Class;
  Journal m_Journal;
  std::vector<WindowHandle> m_Windows;
};

TEST_F(WindowSystemTest, ClassesAreRegisteredOnceWithANameAndAProcedure) {
  EXPECT_TRUE(platform::IsWindowClassRegistered(m_Class));
  // A duplicate name, an empty name and an empty procedure are each rejected, and a rejected class
  // leaves no registration behind.
  EXPECT_FALSE(platform::RegisterWindowClass({m_Class, platform::DefWindowProc, 0}));
  EXPECT_FALSE(platform::RegisterWindowClass({"", platform::DefWindowProc, 0}));
  EXPECT_FALSE(platform::RegisterWindowClass({"NoProcedure", {}, 0}));
  EXPECT_FALSE(platform::IsWindowClassRegistered("NoProcedure"));
}

TEST_F(WindowSystemTest, WindowsNeedAKnownClassAndAPositiveSize) {
  EXPECT_EQ(platform::CreateAppWindow("Unknown class", "t", 100, 100), 0u);
  // A width of 0 or a negative height fails, so sizes must be strictly positive.
  EXPECT_EQ(Make(0, 100), 0u);
  EXPECT_EQ(Make(100, -1), 0u);
  const WindowHandle window = Make(320, 200);
  ASSERT_NE(window, 0u);
  const platform::ScreenRect client = platform::GetClientScreenRect(window);
  // The size given at creation is the client area, not the outer frame.
  EXPECT_EQ(client.Width(), 320);
  EXPECT_EQ(client.Height(), 200);
  EXPECT_EQ(platform::GetWindowTitle(window), "title");
  platform::SetWindowTitle(window, "another");
  EXPECT_EQ(platform::GetWindowTitle(window), "another");
}

TEST_F(WindowSystemTest, SlotsHoldPointersWithinTheClassCount) {
  const WindowHandle window = Make();
  int value = 0;
  // Slots start out null.
  EXPECT_EQ(platform::GetWindowSlot(window, 1), nullptr);
  EXPECT_TRUE(platform::SetWindowSlot(window, 1, &value));
  EXPECT_EQ(platform::GetWindowSlot(window, 1), &value);
  // Valid indices are 0 to count-1, so 2 and -1 fail with a count of 2; an unknown handle also
  // fails.
  EXPECT_FALSE(platform::SetWindowSlot(window, 2, &value));
  EXPECT_FALSE(platform::SetWindowSlot(window, -1, &value));
  EXPECT_EQ(platform::GetWindowSlot(window, 2), nullptr);
  EXPECT_FALSE(platform::SetWindowSlot(window + 1000, 0, &value));
}

TEST_F(WindowSystemTest, ClientSizeAndPlacementFollowTheCalls) {
  const WindowHandle window = Make();
  platform::SetClientSize(window, 640, 480);
  platform::MoveWindowFrame(window, 10, 20);
  const platform::ScreenRect frame = platform::GetWindowFrameRect(window);
  const platform::ScreenRect client = platform::GetClientScreenRect(window);
  EXPECT_EQ(frame.left, 10);
  EXPECT_EQ(frame.top, 20);
  EXPECT_EQ(client.Width(), 640);
  EXPECT_EQ(client.Height(), 480);
  // The frame surrounds the client area, so its top-left corner can never lie right of or below
  // the client's.
  EXPECT_LE(frame.left, client.left);
  EXPECT_LE(frame.top, client.top);
}

TEST_F(WindowSystemTest, ASubclassingProcedureSeesMessagesFirstAndPassesTheRestOn) {
  const WindowHandle window = Make();
  std::vector<std::string> order;
  // Declared before the lambda, which captures it by reference and so sees the value assigned from
  // SetWindowProcedure's return.
  platform::WindowProcedure previous;
  previous = platform::SetWindowProcedure(window, [&](const Message& m) -> platform::LResult {
    order.push_back("outer " + std::to_string(m.message));
    if (m.message == platform::WM_USER) return 7;  // taken here
    return previous(m);
  });
  // SetWindowProcedure returns the procedure it replaced; an empty result means the call failed.
  ASSERT_TRUE(previous);
  EXPECT_EQ(platform::SendAppMessage(window, platform::WM_USER, 0, 0), 7);
  // A message the outer procedure answers itself never reaches the class procedure, so the journal
  // stays clear of WM_USER.
  EXPECT_FALSE(m_Journal.Saw(platform::WM_USER));
  platform::SendAppMessage(window, platform::WM_USER + 1, 0, 0);
  EXPECT_TRUE(m_Journal.Saw(platform::WM_USER + 1));
  // WM_USER is 1024, so the outer procedure saw both messages in order before anything else.
  EXPECT_EQ(order, (std::vector<std::string>{"outer 1024", "outer 1025"}));
  EXPECT_FALSE(platform::SetWindowProcedure(window + 1000, platform::DefWindowProc));
  // The lambda captures locals of this test by reference; the previous procedure is put back so
  // that nothing can call it after they go out of scope.
  platform::SetWindowProcedure(window, previous);  // the locals above go now
}

TEST_F(WindowSystemTest, AProcedureThatReplacesItselfFinishesItsCall) {
  const WindowHandle window = Make();
  std::string kept = "still here";
  std::string seen;
  // Captures kept by value, so the string lives inside the closure that gets replaced during its
  // own call.
  platform::SetWindowProcedure(window, [&, kept](const Message& m) -> platform::LResult {
    platform::SetWindowProcedure(window, platform::DefWindowProc);
    seen = kept;  // the capture must still be alive
    return 1;
  });
  // The running closure must survive until it returns even though the window no longer holds it.
  EXPECT_EQ(platform::SendAppMessage(window, platform::WM_USER, 0, 0), 1);
  EXPECT_EQ(seen, kept);
}

TEST_F(WindowSystemTest, SystemEventsBecomeMessages) {
  const WindowHandle window = Make();
  struct Case {
    platform::WindowEvent event;
    std::uint32_t message;
    std::uintptr_t wParam;
  };
  const Case cases[] = {
      {platform::WindowEvent::kFocusGained, platform::WM_ACTIVATEAPP, 1},
      {platform::WindowEvent::kFocusLost, platform::WM_ACTIVATEAPP, 0},
      {platform::WindowEvent::kMinimised, platform::WM_SIZE, platform::SIZE_MINIMIZED},
      {platform::WindowEvent::kRestored, platform::WM_SIZE, platform::SIZE_RESTORED},
      {platform::WindowEvent::kExposed, platform::WM_PAINT, 0},
  };
  for (const Case& c : cases) {
    // Cleared per case so that a match can only come from this case's event.
    m_Journal.seen.clear();
    ASSERT_TRUE(platform::InjectWindowEvent(window, c.event));
    Pump();
    bool found = false;
    for (const auto& [message, wParam] : m_Journal.seen) {
      // Both the id and wParam must match; for example kFocusLost is only found as WM_ACTIVATEAPP
      // with wParam 0.
      found = found || (message == c.message && wParam == c.wParam);
    }
    EXPECT_TRUE(found) << "event " << int(c.event);
  }
}

TEST_F(WindowSystemTest, ActivationIsReportedOnlyWhenItChanges) {
  const WindowHandle window = Make();
  // SetFocus delivers WM_ACTIVATEAPP at once, since the journal sees it without a Pump.
  platform::SetFocus(window);  // the program becomes active at once
  EXPECT_TRUE(m_Journal.Saw(platform::WM_ACTIVATEAPP));
  m_Journal.seen.clear();
  platform::InjectWindowEvent(window, platform::WindowEvent::kFocusGained);
  Pump();
  // The program is already active, so an injected focus gain produces no second activation
  // message.
  EXPECT_FALSE(m_Journal.Saw(platform::WM_ACTIVATEAPP));
}

// The scheduler asks for messages at every tick. In the background a game has no frame to
// show and nothing waits for the display, so an empty queue waits for the next system event,
// up to a frame: the process then takes a small share of a processor, where an empty queue
// answered at once would spin a whole one. An event ends the wait at once.
TEST_F(WindowSystemTest, InTheBackgroundAnEmptyQueueWaitsForTheNextEvent) {
  const WindowHandle window = Make();
  platform::SetFocus(window);
  // Pumping the activation and the focus loss leaves an empty queue with the program inactive.
  Pump();
  ASSERT_TRUE(platform::InjectWindowEvent(window, platform::WindowEvent::kFocusLost));
  Pump();
  ASSERT_FALSE(platform::IsAppActive());

  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const std::clock_t processorStart = std::clock();
  int peeks = 0;
  Message message;
  while (Clock::now() - start < std::chrono::milliseconds(400)) {
    // Each peek on the empty queue blocks for up to kInactiveWaitMs and then returns false.
    EXPECT_FALSE(platform::PeekAppMessage(&message, true));
    ++peeks;
  }
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const double processor = double(std::clock() - processorStart) / CLOCKS_PER_SEC;
  // Processor time must stay under a quarter of elapsed time; the peek count is printed if it does
  // not.
  EXPECT_LT(processor, wall / 4) << peeks << " peeks";
  // Bounds the count by the wait length: with a 20 ms wait, 0.4 s of looping allows fewer than
  // 400/20+2 = 22 peeks.
  EXPECT_LT(peeks, int(wall * 1000 / platform::kInactiveWaitMs) + 2);

  // The focus coming back is taken by the same wait, with no frame lost.
  ASSERT_TRUE(platform::InjectWindowEvent(window, platform::WindowEvent::kFocusGained));
  const Clock::time_point woken = Clock::now();
  // Peeking without removing must see the focus event as soon as it is injected.
  ASSERT_TRUE(platform::PeekAppMessage(&message, false));
  // The wait ended early because an event arrived, rather than running out its full length.
  EXPECT_LT(Clock::now() - woken, std::chrono::milliseconds(platform::kInactiveWaitMs));
  Pump();
  EXPECT_TRUE(platform::IsAppActive());
}

TEST_F(WindowSystemTest, ClosingTheWindowDestroysItAndTheDestroyMessageComesFirst) {
  const WindowHandle window = Make();
  // Replaces the class procedure with one that also journals, so that it can post a quit from
  // WM_DESTROY.
  platform::SetWindowProcedure(window, [&](const Message& m) -> platform::LResult {
    m_Journal.seen.emplace_back(m.message, m.wParam);
    if (m.message == platform::WM_DESTROY) platform::PostQuitMessage(3);
    return platform::DefWindowProc(m);
  });
  ASSERT_TRUE(platform::InjectWindowEvent(window, platform::WindowEvent::kClose));
  // The close message leads DefWindowProc to destroy the window, and the WM_QUIT posted on
  // WM_DESTROY, which has window 0, lands in the same queue that Pump is draining.
  const std::vector<Message> loose = Pump();  // the quit is taken in the same pass
  EXPECT_FALSE(platform::IsWindow(window));
  EXPECT_TRUE(m_Journal.Saw(platform::WM_CLOSE));
  EXPECT_TRUE(m_Journal.Saw(platform::WM_DESTROY));
  ASSERT_EQ(loose.size(), 1u);
  EXPECT_EQ(loose[0].message, platform::WM_QUIT);
  EXPECT_EQ(loose[0].wParam, 3u);
  // Destroying a window that is already gone returns false.
  EXPECT_FALSE(platform::DestroyAppWindow(window));
}

TEST_F(WindowSystemTest, AQuitRequestClosesEveryWindow) {
  const WindowHandle first = Make(), second = Make();
  ASSERT_TRUE(platform::InjectQuit());
  Pump();
  EXPECT_FALSE(platform::IsWindow(first));
  EXPECT_FALSE(platform::IsWindow(second));
}

TEST_F(WindowSystemTest, MessagesForAWindowThatIsGoneAreDropped) {
  const WindowHandle window = Make();
  EXPECT_TRUE(platform::PostAppMessage(window, platform::WM_USER, 1, 2));
  // Posting to an unknown handle fails at once.
  EXPECT_FALSE(platform::PostAppMessage(window + 1000, platform::WM_USER, 1, 2));
  platform::DestroyAppWindow(window);
  // Cleared after the destroy so that only messages delivered by the Pump below are checked.
  m_Journal.seen.clear();
  Pump();
  // The WM_USER queued before the destroy is discarded rather than delivered.
  EXPECT_FALSE(m_Journal.Saw(platform::WM_USER));
}

TEST_F(WindowSystemTest, PeekingWithoutRemovingLeavesTheMessage) {
  const WindowHandle window = Make();
  platform::PostAppMessage(window, platform::WM_USER, 5, 6);
  Message message;
  // A peek that does not remove the message leaves it for the removing peek that follows.
  ASSERT_TRUE(platform::PeekAppMessage(&message, false));
  ASSERT_TRUE(platform::PeekAppMessage(&message, true));
  EXPECT_EQ(message.message, platform::WM_USER);
  EXPECT_EQ(message.wParam, 5u);
  EXPECT_EQ(message.lParam, 6);
  EXPECT_FALSE(platform::PeekAppMessage(&message, true));
}

TEST_F(WindowSystemTest, AFullQueueGrowsAndKeepsTheOrder) {
  const WindowHandle window = Make();
  // 300 messages are posted back to back, and they must come out again in posting order.
  for (std::uintptr_t i = 0; i < 300; ++i)
    platform::PostAppMessage(window, platform::WM_USER, i, 0);
  Message message;
  for (std::uintptr_t i = 0; i < 300; ++i) {
    ASSERT_TRUE(platform::PeekAppMessage(&message, true));
    ASSERT_EQ(message.wParam, i);
  }
}

}  // namespace
