/*
 * Exercises the platform synchronisation layer: manual- and auto-reset events, events shared by
 * name, a bounded semaphore, restartable threads and the periodic timer service. The timer fixture
 * holds a ManualClock, so each Advance call fires the deadlines it passes. The last test runs on
 * real time and uses a second thread to check that killing a timer waits for a tick that is
 * already running.
 */
#include "platform/system/sync.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/system/monotonic_clock.h"
#include "platform/system/timer.h"

namespace {

using platform::Event;

// A manual-reset event stays signalled through any number of successful waits, and only Clear
// drops it.
TEST(Event, ManualResetStaysSetUntilCleared) {
  Event event(Event::Reset::kManual);
  EXPECT_FALSE(event.Wait(0));
  event.Set();
  EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(event.IsSet());
  event.Clear();
  EXPECT_FALSE(event.Wait(0));
}

TEST(Event, AutoResetLetsOneWaiterThrough) {
  Event event(Event::Reset::kAuto);
  event.Set();
  EXPECT_TRUE(event.Wait(0));
  EXPECT_FALSE(event.Wait(0));

  std::atomic<int> through{0};
  platform::Thread a, b;
  // Both threads block on the same event and count themselves through when a wait succeeds.
  const auto waiter = [&] {
    if (event.Wait(platform::kInfinite)) ++through;
    return 0u;
  };
  ASSERT_TRUE(a.Start(waiter));
  ASSERT_TRUE(b.Start(waiter));
  event.Set();
  while (through.load() == 0) platform::YieldThread();
  EXPECT_FALSE(event.IsSet());  // taken by the one it woke
  // A second Set releases the remaining waiter, so both joins return and the count reaches 2.
  event.Set();
  a.Join();
  b.Join();
  EXPECT_EQ(through.load(), 2);
}

TEST(Event, NamedEventsAreSharedByName) {
  auto run = platform::OpenNamedEvent("hRun", Event::Reset::kManual);
  auto again = platform::OpenNamedEvent("hRun", Event::Reset::kAuto);
  auto other = platform::OpenNamedEvent("hclose", Event::Reset::kManual);
  // Opening the same name twice yields one shared object, while a different name yields another.
  EXPECT_EQ(run.get(), again.get());
  EXPECT_NE(run.get(), other.get());
  run->Set();
  EXPECT_TRUE(again->Wait(0));
  EXPECT_TRUE(again->Wait(0));  // the first opener's manual reset holds
}

TEST(Semaphore, CountStaysWithinItsMaximum) {
  platform::Semaphore semaphore(1, 3);
  std::int32_t previous = -1;
  // Starting at 1 with a maximum of 3, releasing 2 reaches exactly 3 and reports the prior count 1
  // through the out parameter.
  EXPECT_TRUE(semaphore.Release(2, &previous));
  EXPECT_EQ(previous, 1);
  EXPECT_FALSE(semaphore.Release(1));  // would pass the maximum
  EXPECT_FALSE(semaphore.Release(0));
  EXPECT_EQ(semaphore.Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(semaphore.Wait(0));
  EXPECT_FALSE(semaphore.Wait(0));
  EXPECT_TRUE(semaphore.Release());
  EXPECT_TRUE(semaphore.Wait(platform::kInfinite));
}

TEST(Thread, JoinAnswersTheExitCode) {
  platform::Thread thread;
  EXPECT_EQ(thread.Join(), 0u);  // nothing started
  ASSERT_TRUE(thread.Start([] { return 11u; }));
  EXPECT_NE(thread.Id(), 0u);
  EXPECT_FALSE(thread.Start([] { return 0u; }));  // one at a time
  EXPECT_EQ(thread.Join(), 11u);
  // After Join the Ended event is left set, and the same Thread object can then be started again.
  EXPECT_TRUE(thread.Ended().IsSet());
  ASSERT_TRUE(thread.Start([&] { return thread.IsCurrent() ? 1u : 2u; }));
  EXPECT_EQ(thread.Join(), 1u);
}

class TimerTest : public testing::Test {
 protected:
  // The tests below expect TimeGetTime and every timer to follow this clock, which starts at 1000
  // ms.
  platform::ManualClock m_Clock{1000};
};

TEST_F(TimerTest, TicksRunOnTheManualClockAtTheirDeadlines) {
  std::vector<std::uint32_t> times;
  const std::uint32_t id =
      platform::TimeSetEvent(5, [&] { times.push_back(platform::TimeGetTime()); });
  ASSERT_NE(id, 0u);
  EXPECT_EQ(platform::TimeGetTime(), 1000u);
  // Period 5 from 1000: advancing to 1004 fires nothing, and advancing to 1005 fires once. The
  // jump to 1017 then fires at 1010 and 1015, and each tick sees the clock at its own deadline
  // rather than at 1017.
  m_Clock.Advance(4);
  EXPECT_TRUE(times.empty());
  m_Clock.Advance(1);
  m_Clock.Advance(12);
  EXPECT_EQ(times, (std::vector<std::uint32_t>{1005, 1010, 1015}));
  EXPECT_EQ(platform::TimeGetTime(), 1017u);
  EXPECT_TRUE(platform::TimeKillEvent(id));
  m_Clock.Advance(20);
  EXPECT_EQ(times.size(), 3u);
  EXPECT_FALSE(platform::TimeKillEvent(id));
}

TEST_F(TimerTest, TimersInterleaveInDeadlineOrder) {
  std::string order;
  const std::uint32_t a = platform::TimeSetEvent(3, [&] { order += 'a'; });
  const std::uint32_t b = platform::TimeSetEvent(5, [&] { order += 'b'; });
  m_Clock.Advance(10);
  EXPECT_EQ(order, "abaab");  // 3, 5, 6, 9 and 10
  platform::TimeKillEvent(a);
  platform::TimeKillEvent(b);
}

TEST_F(TimerTest, RefusedWithoutPeriodOrCallback) {
  EXPECT_EQ(platform::TimeSetEvent(0, [] {}), 0u);
  EXPECT_EQ(platform::TimeSetEvent(5, nullptr), 0u);
  EXPECT_FALSE(platform::TimeKillEvent(0));
}

TEST_F(TimerTest, KillFromInsideTheTickReturnsAtOnce) {
  int ticks = 0;
  std::uint32_t id = 0;
  // The kill runs inside the tick and must return true without waiting for the tick it is in.
  // Later deadlines in the 50 ms advance then fire nothing.
  id = platform::TimeSetEvent(5, [&] {
    ++ticks;
    EXPECT_TRUE(platform::TimeKillEvent(id));
  });
  m_Clock.Advance(50);
  EXPECT_EQ(ticks, 1);
}

TEST(TimerService, KillWaitsForTheTickInProgress) {
  Event entered(Event::Reset::kManual);
  Event release(Event::Reset::kManual);
  std::atomic<bool> tickEnded{false};
  const std::uint32_t id = platform::TimeSetEvent(1, [&] {
    // This timer runs on real time every 1 ms. Once the first tick has ended, later ticks return
    // at once so they cannot hold up the kill.
    if (tickEnded) return;
    entered.Set();
    release.Wait();
    tickEnded = true;
  });
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(entered.Wait(5000));
  std::atomic<bool> killed{false};
  bool endedBeforeKillReturned = false;
  platform::Thread killer;
  killer.Start([&] {
    // The kill is issued while the first tick is blocked on release, so it must not return before
    // that tick sets tickEnded.
    platform::TimeKillEvent(id);
    endedBeforeKillReturned = tickEnded;
    killed = true;
    return 0u;
  });
  platform::SleepMilliseconds(20);  // give a faulty kill the chance to return early
  EXPECT_FALSE(killed);
  release.Set();
  killer.Join();
  EXPECT_TRUE(endedBeforeKillReturned);
}

}  // namespace
