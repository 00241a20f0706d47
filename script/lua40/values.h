#pragma once
// What the parser settles of a chunk's values beside its tree: numerals folded as 5.1 folds them
// (Annotate, NumberOf in syntax.h), and what each local can hold, from the values given to it.
#include <vector>

#include "script/lua40/syntax.h"

namespace lua40 {

// A value given to a local; with no expression, the kinds it gives.
struct Assignment {
  LocalVar* local;
  const Expr* value;
  unsigned char kinds;
};

// Settles what each local can hold: what the values given to it can be, those that pass on other
// locals' values followed from those locals as they grow. Every value is walked once; a local
// grows at most once a kind.
void SettleLocals(const std::vector<Assignment>& assignments, Arena& nodes);

}  // namespace lua40
