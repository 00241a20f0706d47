#pragma once
// The key presses of the last keyboard read. The key state (input.h) is the state of the moment:
// a key pressed and released between two reads leaves it as it was, and the frame that polls it
// would never see the press. The input task forgets the presses at each read and notes those it
// reads, so the frame after it still sees a press released meanwhile, once.
#include <cstdint>

// By KeyState position (the scan code once the keyboard is open).
void ForgetKeyPresses();
void NoteKeyPress(std::int32_t position);

// Whether key index `index` went down: pressed in the last read, or found down where the
// caller's `seenDown` remembers it up (a state written without its events, as a replay writes
// it). `seenDown` takes the state of now. One call a frame per caller.
bool TakeKeyPress(std::int32_t index, bool& seenDown);
