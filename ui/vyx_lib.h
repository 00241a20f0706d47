#pragma once
// Start and release of the sprite library for the engine: the screen's sprite pixel layout and the
// file manager as the library's file source.

// Starts the library once with the installed core's sprite texture format; a second call while it
// runs does nothing. Failures are logged; false then.
bool InitializeVyxLib();
// Releases the library when it was started.
void ReleaseVyxLib();
// Whether the library is started.
bool VyxLibStarted();
