#include "platform/message_box.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageBox, WithoutADisplayTheTextGoesToStandardErrorAtOnce) {
  testing::internal::CaptureStderr();
  EXPECT_FALSE(platform::ShowMessageBox("WARNING...", "line one\nline two"));
  EXPECT_FALSE(platform::ShowMessageBox(nullptr, nullptr));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING...\nline one\nline two\n\n\n");
}

}  // namespace
