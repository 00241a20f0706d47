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
//
// A step that makes or changes an object runs that object's own script (its file as it loads, its
// "Initialize", the "UnInitialize" of the script it replaces, and any tag method on the way), and
// that script may act on the very object: end it, give it another script, remake it. Each such
// step does one of two things, and says which where it is written:
// - it holds nothing across the call that the script can change: a name is copied before it, a
//   handle is kept in a local and compared with the object's after it (a load whose handle is no
//   longer the object's lets its script go), a handle is given up before the script it names
//   goes, and the object's retirement is asked for after it;
// - or, where a second run of the step inside the first would leave parts of the object to no
//   one, it refuses what the script asks of that object until the step ends.
// The steps: the host's CreateScript, a module's Create and Destroy, a menu page's Create,
// LoadScript, Reload and Open, an interface's Initialize and an interface page's Init hold
// nothing; a script's Initialize stops, writing no "this", when the script was ended while its
// table was read. A menu page refuses a new script and a reload while its script's "UnInitialize"
// runs (its Clear, its ChangeScript); an interface's Create and ReloadInterface refuse a reload
// asked while either runs (ReInitGame then answers -1).
#include <utility>

#include "framework/retire.h"

// Makes the call on behalf of `self` and answers whether `self` lives on, so that the question is
// never forgotten between the call and the next use of `self`'s state.
template <class Call>
[[nodiscard]] bool LivesOn(const CRetirable& self, Call&& call) {
  std::forward<Call>(call)();
  return !self.IsRetired();
}
