/*
 * Checks how message boxes behave with no display: each call answers at once with false or cancel,
 * and writes its caption and text to standard error, each on a line of its own.
 */
#include "platform/display/message_box.h"

#include <gtest/gtest.h>

namespace {

// A box without a caption is its text alone: no empty line stands for the caption.
TEST(MessageBox, WithoutADisplayTheTextGoesToStandardErrorAtOnce) {
  testing::internal::CaptureStderr();
  EXPECT_FALSE(platform::ShowMessageBox("WARNING...", "line one\nline two"));
  EXPECT_FALSE(platform::ShowMessageBox("", "why, on one line"));
  // Null caption and text still write one empty line, the text's, with no line for the caption.
  EXPECT_FALSE(platform::ShowMessageBox(nullptr, nullptr));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "WARNING...\nline one\nline two\nwhy, on one line\n\n");
}

TEST(MessageBox, OwnedBoxesWithoutADisplayAnswerAtOnce) {
  testing::internal::CaptureStderr();
  // With no display, the retry-or-cancel box answers cancel and never retry.
  EXPECT_EQ(platform::ShowRetryCancelBox(0, "Server", "client cannot be found."),
            platform::MessageBoxAnswer::kCancel);
  EXPECT_FALSE(platform::ShowWarningBox(0, "Server", "connection lost."));
  EXPECT_FALSE(platform::ShowWarningBox(0, nullptr, nullptr));
  // The trailing empty line comes from the warning with null caption and text.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Server\nclient cannot be found.\nServer\nconnection lost.\n\n");
}

}  // namespace
