/*
 * Checks the order in which CApplication::Run calls the start callback, running tasks and the exit
 * callback, by having each one append a string to a shared journal. SetUp and TearDown clear the
 * callbacks and reset the scheduler around every test. SetUp also installs a scheduler clock that
 * moves forward one unit on each read. Exceptions thrown by a task or a callback are expected to
 * reach the error callback, and Run is expected to return 0. The death tests run in a child
 * process and check the exit code and the stderr output of RunApplication, ExitApplication and
 * ProgramEntry.
 */
#include "framework/application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/log.h"
#include "framework/task.h"
#include "support/debug_capture.h"

namespace {

// Every recorder appends here. SetUp clears it, so no entry carries over from an earlier test.
std::vector<std::string> g_Journal;

class ApplicationTest : public testing::Test {
 protected:
  void SetUp() override {
    g_Journal.clear();
    ClearApplicationCallbacks();
    ResetScheduler();
    // Each read adds 1.0 to m_Time, so successive reads give 1, 2, 3 and so on, and scheduled time
    // always moves forward.
    SetSchedulerClock([this] { return m_Time += 1.0; });
  }
  void TearDown() override {
    ClearApplicationCallbacks();
    // The clock lambda captures this, so it is replaced by an empty function before the fixture is
    // destroyed.
    SetSchedulerClock({});
    ResetScheduler();
    // One test turns logging on, and this keeps it from staying on for later tests.
    SetLogSwitch(false);
  }

  // Tests that need a different callback call the matching Set function afterwards. Test
  // StartThenTasksThenExit shows that a later Set replaces the recorder, since "start" is
  // journaled once.
  void InstallRecorders() {
    SetStartCallback(CApplicationCallback([](CApplication*) { g_Journal.push_back("start"); }));
    SetExitCallback(CApplicationCallback([](CApplication*) { g_Journal.push_back("exit"); }));
    SetErrorCallback(CErrorCallback(
        [](const std::exception& e) { g_Journal.push_back(std::string("error:") + e.what()); }));
  }

  double m_Time = 0.0;
};

TEST_F(ApplicationTest, StartThenTasksThenExit) {
  InstallRecorders();
  // Static, so the start callback below can reach it without a capture and it outlives Run.
  static CTask task;
  task.m_StepCallback = CTaskCallback([](CTask* self) {
    g_Journal.push_back("step");
    // Stopping inside the first step limits the task to one step. With no task left running, Run
    // goes on to the exit callback.
    self->Stop();
  });
  SetStartCallback(CApplicationCallback([](CApplication*) {
    g_Journal.push_back("start");
    task.StartNow();
  }));
  CApplication app;
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(g_Journal, (std::vector<std::string>{"start", "step", "exit"}));
}

TEST_F(ApplicationTest, WithoutTasksExitFollowsStartAtOnce) {
  InstallRecorders();
  CApplication app;
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(g_Journal, (std::vector<std::string>{"start", "exit"}));
}

// The error callback replaces the exit callback here: the journal ends at the error and holds no
// "exit".
TEST_F(ApplicationTest, ExceptionFromATaskGoesToTheErrorCallbackAndSkipsExit) {
  InstallRecorders();
  static CTask task;
  task.m_StepCallback = CTaskCallback([](CTask* self) {
    self->Stop();
    throw std::runtime_error("step failed");
  });
  // Started before the application exists, so Run finds it already scheduled.
  task.StartNow();
  CApplication app;
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(g_Journal, (std::vector<std::string>{"start", "error:step failed"}));
}

TEST_F(ApplicationTest, ExceptionFromExitCallbackGoesToTheErrorCallback) {
  InstallRecorders();
  SetExitCallback(CApplicationCallback([](CApplication*) { throw std::logic_error("exit failed"); }));
  CApplication app;
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(g_Journal, (std::vector<std::string>{"start", "error:exit failed"}));
}

TEST_F(ApplicationTest, MissingCallbacksAreSkipped) {
  CApplication app;
  EXPECT_EQ(app.Run(), 0);
}

TEST_F(ApplicationTest, ForeignExceptionIsLoggedAndEndsQuietly) {
  InstallRecorders();
  // An int is not a std::exception, so the error callback gets nothing. Only the log shows the
  // failure, and the journal stays empty.
  SetStartCallback(CApplicationCallback([](CApplication*) { throw 42; }));
  // Logging must be on for the message to reach the capture.
  SetLogSwitch(true);
  testsupport::DebugCapture capture;
  CApplication app;
  EXPECT_EQ(app.Run(), 0);
  EXPECT_TRUE(g_Journal.empty());
  EXPECT_NE(capture.text().find("exception inconnue"), std::string::npos);
}

TEST_F(ApplicationTest, HolderStoresAClone) {
  int calls = 0;
  {
    CApplicationCallback callback([&](CApplication*) { ++calls; });
    // The callback is passed in and then goes out of scope. The single call counted below shows
    // the holder kept a copy of its own.
    SetStartCallback(callback);
  }  // the original is gone; the holder kept its own copy
  CApplication app;
  app.Run();
  EXPECT_EQ(calls, 1);
}

using ApplicationDeathTest = ApplicationTest;

TEST_F(ApplicationDeathTest, RunApplicationEndsTheProcessWithCodeZero) {
  InstallRecorders();
  // InstallRecorders runs in the parent. Inside the child, SetExitCallback replaces the exit
  // recorder with one that writes to stderr, which the pattern matches.
  EXPECT_EXIT(
      {
        SetExitCallback(CApplicationCallback([](CApplication*) { std::fputs("exit-ran", stderr); }));
        char arg0[] = "prog";
        char* table[] = {arg0};
        CApplication().RunApplication(1, table);
      },
      testing::ExitedWithCode(0), "exit-ran");
}

TEST_F(ApplicationDeathTest, ExitApplicationRunsExitCallbackAndUsesTheCode) {
  EXPECT_EXIT(
      {
        SetExitCallback(CApplicationCallback([](CApplication*) { std::fputs("exit-ran", stderr); }));
        CApplication().ExitApplication(3);
      },
      testing::ExitedWithCode(3), "exit-ran");
}

// ProgramEntry splits the single line as SplitCommandLine does, and the start callback reads the
// pieces back. The brackets are escaped because the expected output is a regular expression.
TEST_F(ApplicationDeathTest, ProgramEntryHandsTheSplitArgumentsToTheRunner) {
  EXPECT_EXIT(
      {
        SetStartCallback(CApplicationCallback([](CApplication*) {
          for (int i = 0; i < ApplicationArgumentCount(); ++i)
            std::fprintf(stderr, "[%s]", ApplicationArgumentTable()[i]);
        }));
        ProgramEntry("prog \"a b\" c");
      },
      testing::ExitedWithCode(0), "\\[prog\\]\\[a b\\]\\[c\\]");
}

}  // namespace
