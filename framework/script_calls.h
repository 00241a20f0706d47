#pragma once
// What counts as a call that may run a script, and the one way to make one.
//
// A script may run in: a handler; the update of anything that has a script (an item, a widget, an
// interface, a page, a scene); a script host's ScriptUpdate; a script's creation or start; and,
// in the 4.0 dialect, every read or write of a script global or of a table's field, where a
// getglobal, setglobal, gettable or settable tag method may run (the script API's globals, a
// handler's lookup of its table). Such a call may end any engine object and change any engine
// container: a walk that makes one follows a walk rule of framework/retire.h (a snapshot of weak
// references, or a change count), and code that touches its own state after one first asks,
// through LivesOn, whether its object was retired meanwhile.
#include <utility>

#include "framework/retire.h"

// Makes the call on behalf of `self` and answers whether `self` lives on, so that the question is
// never forgotten between the call and the next use of `self`'s state.
template <class Call>
[[nodiscard]] bool LivesOn(const CRetirable& self, Call&& call) {
  std::forward<Call>(call)();
  return !self.IsRetired();
}
