#include "framework/task.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/count_allocations.h"

namespace {

// Drives the scheduler on a clock that moves only when told.
class TaskTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetScheduler();
    SetSchedulerClock([this] { return m_Time; });
  }
  void TearDown() override {
    SetSchedulerClock({});
    ResetScheduler();
  }

  void TickAt(double time) {
    m_Time = time;
    TickTasks();
  }

  // Gives the task callbacks that write "<name>:<event>@<now>" into the journal.
  void Record(CTask& task, const std::string& name) {
    task.m_StartCallback = CTaskCallback([this, name](CTask*) { Note(name, "start"); });
    task.m_StepCallback = CTaskCallback([this, name](CTask*) { Note(name, "step"); });
    task.m_EndCallback = CTaskCallback([this, name](CTask*) { Note(name, "end"); });
  }
  void Note(const std::string& name, const char* event) {
    char at[32];
    std::snprintf(at, sizeof at, "@%g", SchedulerNow());
    m_Journal.push_back(name + ":" + event + at);
  }

  double m_Time = 0.0;
  std::vector<std::string> m_Journal;
};

using Journal = std::vector<std::string>;

TEST_F(TaskTest, TwoEndlessTasksRunOncePerTickInQueueOrder) {
  CTask window, frame;
  Record(window, "w");
  Record(frame, "f");
  window.StartNow();
  frame.StartNow();

  TickAt(0.0);  // nothing is due before time passes
  EXPECT_TRUE(m_Journal.empty());
  TickAt(0.01);
  TickAt(0.02);
  EXPECT_EQ(m_Journal, (Journal{"w:start@0.01", "w:step@0.01", "f:start@0.01", "f:step@0.01",
                                "w:step@0.02", "f:step@0.02"}));
}

TEST_F(TaskTest, EqualDueTimesRunByPriorityThenQueueOrder) {
  CTask low, high, lowToo;
  Record(low, "low");
  Record(high, "high");
  Record(lowToo, "low2");
  low.m_StartCallback.Clear();
  high.m_StartCallback.Clear();
  lowToo.m_StartCallback.Clear();
  high.m_Priority = 5;
  low.Start(1.0);
  high.Start(1.0);
  lowToo.Start(1.0);

  TickAt(1.5);
  EXPECT_EQ(m_Journal, (Journal{"high:step@1.5", "low:step@1.5", "low2:step@1.5"}));
}

TEST_F(TaskTest, DelayedTaskWithDurationStartsStepsAndEnds) {
  CTask task;
  Record(task, "t");
  task.m_Duration = 1.0;
  task.Start(2.5);
  EXPECT_DOUBLE_EQ(task.EndTime(), 3.5);

  for (double t : {1.0, 2.5, 2.6, 3.0, 3.5, 3.6, 4.0}) TickAt(t);
  EXPECT_EQ(m_Journal, (Journal{"t:start@2.6", "t:step@2.6", "t:step@3", "t:end@3.5"}));
  EXPECT_FALSE(task.IsScheduled());
  EXPECT_DOUBLE_EQ(task.LastRunTime(), 3.5);
}

TEST_F(TaskTest, TaskPastItsEndNeverSteps) {
  CTask task;
  Record(task, "t");
  task.m_Duration = 0.5;
  task.StartNow();
  TickAt(2.0);
  EXPECT_EQ(m_Journal, (Journal{"t:start@2", "t:end@2"}));
  EXPECT_EQ(ScheduledTaskCount(), 0u);
}

TEST_F(TaskTest, StepThatStopsItsTaskIsNotRequeued) {
  CTask task;
  int steps = 0;
  task.m_StepCallback = CTaskCallback([&](CTask* self) {
    ++steps;
    self->Stop();
  });
  task.StartNow();
  TickAt(1.0);
  TickAt(2.0);
  EXPECT_EQ(steps, 1);
  EXPECT_FALSE(task.IsScheduled());
}

TEST_F(TaskTest, IntervalSpacesTheSteps) {
  CTask task;
  Record(task, "t");
  task.m_StartCallback.Clear();
  task.m_Interval = 1.0;
  task.StartNow();
  for (double t : {0.1, 0.5, 1.0, 1.2, 2.0, 2.3}) TickAt(t);
  EXPECT_EQ(m_Journal, (Journal{"t:step@0.1", "t:step@1.2", "t:step@2.3"}));
}

TEST_F(TaskTest, TaskOutsideTheActivityMaskIsDeferredNotRun) {
  CTask task;
  Record(task, "t");
  task.m_ActivityMask = 0;
  task.StartNow();
  TickAt(1.0);
  EXPECT_TRUE(m_Journal.empty());
  EXPECT_TRUE(task.IsScheduled());
  EXPECT_DOUBLE_EQ(task.DueTime(), 1.0);
}

TEST_F(TaskTest, AMaskedTaskPastItsEndEndsWithoutRunning) {
  // Mask 0 shares no bit with the process: the task never starts nor steps, and once its end
  // time has passed the tick ends it instead of meeting it again and again.
  CTask endless;
  CTask timed;
  Record(endless, "e");
  Record(timed, "t");
  for (CTask* task : {&endless, &timed}) task->m_ActivityMask = 0;
  timed.m_Duration = 1.0;
  endless.StartNow();
  timed.StartNow();
  TickAt(0.5);
  EXPECT_TRUE(m_Journal.empty());
  EXPECT_TRUE(timed.IsScheduled());
  TickAt(2.0);
  EXPECT_EQ(m_Journal, (Journal{"t:end@2"}));
  EXPECT_FALSE(timed.IsScheduled());
  EXPECT_TRUE(endless.IsScheduled());  // waits its turn, tick after tick
  EXPECT_DOUBLE_EQ(endless.DueTime(), 2.0);
  TickAt(3.0);
  EXPECT_EQ(m_Journal, (Journal{"t:end@2"}));
}

TEST_F(TaskTest, AStepMayReplaceItsOwnCallbacks) {
  // Each step replaces the holder running it; what it captured must outlive the replacement.
  CTask task;
  const std::string name = "a step with a name long enough to live on the heap";
  task.m_StepCallback = CTaskCallback([this, name, &task](CTask*) {
    task.m_StepCallback = CTaskCallback([this, name](CTask* self) {
      self->m_StepCallback.Clear();
      m_Journal.push_back("second " + name);
    });
    task.m_StepCallback.Invoke(&task);  // the new one runs and empties the holder in turn
    m_Journal.push_back("first " + name);
  });
  task.StartNow();
  TickAt(1.0);
  TickAt(2.0);
  EXPECT_EQ(m_Journal, (Journal{"second " + name, "first " + name}));
  EXPECT_FALSE(task.m_StepCallback);
  task.Stop();
}

TEST_F(TaskTest, StartingAgainRunsTheStartCallbackAgain) {
  CTask task;
  Record(task, "t");
  task.StartNow();
  TickAt(1.0);
  task.Start(0.0);
  TickAt(2.0);
  EXPECT_EQ(m_Journal, (Journal{"t:start@1", "t:step@1", "t:start@2", "t:step@2"}));
}

TEST_F(TaskTest, DestroyedTaskLeavesTheList) {
  {
    CTask task;
    task.StartNow();
    EXPECT_EQ(ScheduledTaskCount(), 1u);
  }
  EXPECT_EQ(ScheduledTaskCount(), 0u);
}

TEST_F(TaskTest, RescheduleKeepsPlaceWhileStillBeforeItsSuccessor) {
  CTask a, b, c;
  Record(a, "a");
  Record(b, "b");
  Record(c, "c");
  a.Start(1.0);
  b.Start(2.0);
  c.Start(3.0);
  b.Start(2.5);  // still before c: keeps its place
  a.Start(4.0);  // after c now: moves to the end
  for (double t : {5.0}) TickAt(t);
  EXPECT_EQ(m_Journal, (Journal{"b:start@5", "b:step@5", "c:start@5", "c:step@5",
                                "a:start@5", "a:step@5"}));
}

TEST_F(TaskTest, SteadyTicksAllocateNothing) {
  CTask tasks[3];
  int steps = 0;
  for (CTask& task : tasks) {
    task.m_StepCallback = CTaskCallback([&steps](CTask*) { ++steps; });
    task.StartNow();
  }
  tasks[1].m_Interval = 0.015;  // one task overtakes the others now and then
  TickAt(0.01);
  g_Allocations = 0;
  g_CountAllocations = true;
  for (int tick = 2; tick < 100; ++tick) TickAt(tick * 0.01);
  g_CountAllocations = false;
  EXPECT_EQ(g_Allocations.load(), 0);
  EXPECT_GT(steps, 240);
}

TEST_F(TaskTest, RunTasksLoopsUntilNoTaskIsLeftAndRunsOnce) {
  CTask task;
  int steps = 0;
  task.m_StepCallback = CTaskCallback([&](CTask* self) {
    if (++steps == 3) self->Stop();
  });
  task.StartNow();
  int clockReads = 0;
  SetSchedulerClock([&] { return static_cast<double>(++clockReads); });
  RunTasks();
  EXPECT_EQ(steps, 3);

  task.StartNow();
  RunTasks();  // the loop runs once per process
  EXPECT_EQ(steps, 3);
  task.Stop();
}

// The scheduler's time never goes back, whatever its clock reads: a reading behind the last
// holds the last (nothing is due in that tick), and the tasks step again on the next.
TEST_F(TaskTest, AClockThatStepsBackHoldsTheTimeAndTheTasksRunOn) {
  CTask task;
  Record(task, "t");
  task.StartNow();
  for (const double time : {1.0, 2.0, 2.0 - 11886.0, 3.0 - 11886.0, 4.0 - 11886.0}) TickAt(time);
  EXPECT_EQ(m_Journal, (Journal{"t:start@1", "t:step@1", "t:step@2", "t:step@3", "t:step@4"}));
  EXPECT_EQ(SchedulerNow(), 4.0);
}

TEST_F(TaskTest, RunTasksWithNoTaskReturnsAtOnce) {
  RunTasks();
  EXPECT_EQ(ScheduledTaskCount(), 0u);
}

TEST_F(TaskTest, ExceptionFromAStepLeavesTheTick) {
  CTask task;
  task.m_StepCallback = CTaskCallback([](CTask*) { throw std::runtime_error("boom"); });
  task.StartNow();
  m_Time = 1.0;
  EXPECT_THROW(TickTasks(), std::runtime_error);
  task.Stop();
}

}  // namespace
