#pragma once
// Message boxes: one OK button, or Retry and Cancel.
#include "platform/display/window_system.h"

namespace platform {

// Shows a modal box when the program's display is up (SDL video running on a real display).
// Otherwise, or when the box cannot be shown, writes the caption and the text to standard error
// and returns at once, so that programs without a display (tests, tools) never wait. Answers
// whether a box was shown; the caller logs the text when it was not.
bool ShowMessageBox(const char* caption, const char* text);

enum class MessageBoxAnswer { kRetry, kCancel };

// A warning box with one OK button over the owner window when it has one; as ShowMessageBox
// without a display. Answers whether a box was shown.
bool ShowWarningBox(WindowHandle owner, const char* caption, const char* text);

// A warning box with Retry and Cancel, over the owner window when it has one. Without a display
// the caption and text go to standard error and the answer is Cancel, so nothing waits for a
// user who cannot answer.
MessageBoxAnswer ShowRetryCancelBox(WindowHandle owner, const char* caption, const char* text);

}  // namespace platform
