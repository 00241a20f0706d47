#pragma once
// Cuts a program down while it keeps its difference: statements first (halves of a block, then
// quarters, down to one), then compound statements replaced by their body, then items of lists,
// then expressions replaced by a part of theirs or a simpler text, again until nothing more goes
// or the tries run out.
#include <functional>

#include "tools/lua40_diff/program.h"

namespace lua40diff {

struct ReduceLimits {
  int tries = 800;  // programs run at most
};

// `keeps` answers whether a candidate still shows the difference; the smallest such program
// found is answered. `tries` (if given) counts the candidates run.
Node Reduce(Node program, const std::function<bool(const Node&)>& keeps, ReduceLimits limits = {},
            int* tries = nullptr);

}  // namespace lua40diff
