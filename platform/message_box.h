#pragma once
// Message boxes with one OK button.

namespace platform {

// Shows a modal box when the program's display is up (SDL video running on a real display).
// Otherwise, or when the box cannot be shown, writes the caption and the text to standard error
// and returns at once, so that programs without a display (tests, tools) never wait. Answers
// whether a box was shown; the caller logs the text when it was not.
bool ShowMessageBox(const char* caption, const char* text);

}  // namespace platform
