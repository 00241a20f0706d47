#pragma once
// Random 4.0 programs from a seed: every statement and expression form, every operator over
// every kind of operand, every function of the 4.0 library with arguments of every type, tag
// methods on every event, hooks and the debug library, errors and handlers in every position,
// and tag methods, hooks and access methods set in the middle of loops and functions. A program
// prints what it computes, its risky parts wrapped in `call` so that one error does not end it,
// and ends within a bound (every loop counts its rounds, recursion is bounded). The same seed
// gives the same program on every machine (the generator draws from its own sequence); what the
// known differences' table withholds is never written.
#include <cstdint>

#include "tools/lua40_diff/known_differences.h"
#include "tools/lua40_diff/program.h"

namespace lua40diff {

// A program of about `sections` parts (each a few statements to a few dozen lines).
Node GenerateProgram(std::uint64_t seed, const KnownTable& known, int sections = 12);

}  // namespace lua40diff
