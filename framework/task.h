#pragma once
// The cooperative task scheduler: every piece of work runs on the main thread as a task.
#include <cstdint>
#include <functional>
#include <limits>
#include <list>

#include "framework/callback.h"

class CTask;
using CTaskCallback = CCallback<CTask*>;

// A scheduled piece of work: start, step and end callbacks and the times that drive them.
// Times are seconds of scheduler time. The owner keeps the task; the scheduler only lists it.
class CTask {
 public:
  static constexpr double kEndless = std::numeric_limits<double>::max();

  CTask() = default;
  ~CTask();
  CTask(const CTask&) = delete;
  CTask& operator=(const CTask&) = delete;

  // Due after `delay` seconds from now; the start callback runs again before the first step.
  void Start(double delay);
  void StartNow() { Start(0.0); }
  // Leaves the schedule without calling the end callback.
  void Stop();
  // (Re)inserts the task by due time and priority.
  void Schedule();

  bool IsScheduled() const { return m_Scheduled; }
  bool IsStarted() const { return m_Started; }
  double EndTime() const { return m_EndTime; }
  double DueTime() const { return m_DueTime; }
  double LastRunTime() const { return m_LastRunTime; }

  double m_Duration = kEndless;  // end = due time at Start + duration
  double m_Interval = 0.0;       // time between steps
  std::uint32_t m_ActivityMask = 0xffffffffu;
  std::int32_t m_Priority = 0;   // higher runs first among equal due times

  CCallbackHolder<CTask*> m_StartCallback;
  CCallbackHolder<CTask*> m_StepCallback;
  CCallbackHolder<CTask*> m_EndCallback;

 private:
  friend void TickTasks();

  double m_EndTime = kEndless;
  double m_DueTime = 0.0;
  double m_LastRunTime = 0.0;
  std::list<CTask*>::iterator m_ListPosition{};
  bool m_Scheduled = false;
  bool m_Started = false;
};

// One tick: runs every task whose due time has passed, in due-time then priority order.
void TickTasks();

// The main loop: ticks until no task is left. Returns at once when already running.
void RunTasks();

// Scheduler time of the current tick (0 before the first tick).
double SchedulerNow();

// How many tasks are scheduled.
std::size_t ScheduledTaskCount();

// Replaces the time source of the scheduler (tests drive it with a fake clock), read through a
// clock of its own, so the scheduler's time never goes back whatever the source does; an empty
// function restores the process clock.
void SetSchedulerClock(std::function<double()> clock);

// Forgets the scheduler's run state and time so that a test can run the loop again.
void ResetScheduler();
