#include "framework/task.h"

#include <algorithm>
#include <memory>

#include "framework/program_clock.h"

namespace {

constexpr std::uint32_t kProcessActivityMask = 0xffffffffu;

struct Scheduler {
  std::list<CTask*> tasks;  // ordered by due time, then priority, then queue order
  double now = 0.0;
  double startTime = 0.0;
  bool running = false;
  std::unique_ptr<CWin32Clock> testClock;

  // Every time source is read through a clock, whose time never goes back.
  double ClockTime() const { return (testClock ? *testClock : ProcessClock()).GetTime(); }
};

Scheduler& TheScheduler() {
  static Scheduler scheduler;
  return scheduler;
}

}  // namespace

CTask::~CTask() { Stop(); }

void CTask::Start(double delay) {
  m_DueTime = TheScheduler().now + delay;
  m_Started = false;
  m_EndTime = m_Duration == kEndless ? kEndless : m_DueTime + m_Duration;
  Schedule();
}

void CTask::Stop() {
  if (m_Scheduled) TheScheduler().tasks.erase(m_ListPosition);
  m_Scheduled = m_Started = false;
}

void CTask::Schedule() {
  std::list<CTask*>& tasks = TheScheduler().tasks;
  auto goesBefore = [this](const CTask* other) {
    return other->m_DueTime > m_DueTime ||
           (other->m_DueTime == m_DueTime && other->m_Priority < m_Priority);
  };
  if (m_Scheduled) {
    auto next = std::next(m_ListPosition);
    if (next != tasks.end() && m_DueTime < (*next)->m_DueTime) return;  // still in order
    // The search only looks forward from where the task was; its node moves with it, so a
    // steady tick allocates nothing.
    tasks.splice(std::find_if(next, tasks.end(), goesBefore), tasks, m_ListPosition);
    return;
  }
  m_ListPosition = tasks.insert(std::find_if(tasks.begin(), tasks.end(), goesBefore), this);
  m_Scheduled = true;
}

void TickTasks() {
  Scheduler& scheduler = TheScheduler();
  const double now = scheduler.ClockTime() - scheduler.startTime;
  scheduler.now = now;

  while (!scheduler.tasks.empty()) {
    CTask* task = scheduler.tasks.front();
    if (!(now > task->m_DueTime)) break;  // each task runs at most once per tick

    const bool masked = (task->m_ActivityMask & kProcessActivityMask) == 0;
    if (masked && now < task->m_EndTime) {
      task->m_DueTime = now;
      task->Schedule();
      continue;
    }
    // A masked task past its end ends like any other (it never started, so it never steps):
    // re-queued at its end time it would be due again at once, and the tick would never end.
    if (!task->m_Started && !masked) {
      task->m_Started = true;
      task->m_StartCallback.Invoke(task);
      task->m_LastRunTime = now;
    }
    if (now >= task->m_EndTime) {
      task->Stop();
      task->m_EndCallback.Invoke(task);
      task->m_LastRunTime = now;
    } else if (task->m_Scheduled) {
      task->m_DueTime = now;
      task->m_StepCallback.Invoke(task);
      if (task->m_Scheduled) {  // the step may have stopped it
        task->m_LastRunTime = task->m_DueTime;
        task->m_DueTime = std::min(now + task->m_Interval, task->m_EndTime);
        task->Schedule();
      }
    }
  }
}

void RunTasks() {
  Scheduler& scheduler = TheScheduler();
  if (scheduler.running) return;
  scheduler.running = true;
  scheduler.startTime = scheduler.ClockTime();
  while (!scheduler.tasks.empty()) TickTasks();
}

double SchedulerNow() { return TheScheduler().now; }

std::size_t ScheduledTaskCount() { return TheScheduler().tasks.size(); }

void SetSchedulerClock(std::function<double()> clock) {
  TheScheduler().testClock = clock ? std::make_unique<CWin32Clock>(std::move(clock)) : nullptr;
}

void ResetScheduler() {
  Scheduler& scheduler = TheScheduler();
  scheduler.running = false;
  scheduler.now = 0.0;
  scheduler.startTime = 0.0;
}
