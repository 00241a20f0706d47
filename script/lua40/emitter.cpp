// The translation's three passes after the parse: the scan of facts (facts.h), the plan of
// forms (plan.h) and the printer (printer.h).
#include "script/lua40/emitter.h"

#include <cmath>

#include "script/lua40/facts.h"
#include "script/lua40/plan.h"
#include "script/lua40/printer.h"

namespace lua40 {

std::string Emit(const Chunk& chunk, ReturnCalls returns, LineMap* lines) {
  const Facts facts(chunk);
  const Plan plan(chunk, facts, returns);
  return Printer(chunk, plan, returns, lines).Run();
}

bool CountsAs40(double initial, double limit, double step) {
  const volatile double back = initial - step;  // as 5.1 stores it, not kept wider
  const double first = back + step;
  return !std::isnan(limit) && first == initial && std::signbit(first) == std::signbit(initial);
}

}  // namespace lua40
