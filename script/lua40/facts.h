#pragma once
// The first pass after the parse: what the tree's values, loops and functions can do, found by
// one walk (walk.h) and read by the planner (plan.h). What a value may be (a number, a text,
// anything) is kept in its node; whether a loop or a function can run a script, here.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "script/lua40/syntax.h"

namespace lua40 {

// Whether `a < b` (or <=, >, >=) may ask an "lt" method: unless both are numbers or both texts.
bool OrderMayAskMethod(const Expr* a, const Expr* b);

// Whether the arithmetic `e` (a unary minus or + - * / ^) may ask a tag method: "^" always does
// (the numbers' "pow" is a method too), the others unless all operands are numbers. A text that
// is no numeral falls back to tag 0's method.
bool ArithmeticMayAskMethod(const Expr* e);

// An operand that reads a name or a constant: written twice, it runs nothing twice.
bool IsPlain(const Expr* e);

// An order that may ask an "lt" method between operands that read names or constants: until a
// tag has an "lt" method, it is 5.1's "<" written as 4.0 reads each operator, and the chunk's
// flag says which holds.
bool IsFlaggedOrder(const Expr* e);

// Whether an expression is "a .. b" or a call's result (one value where it is an operand).
bool IsConcat(const Expr* e);
bool IsCallResult(const Expr* e);

// Whether a constructor may name a key twice where 4.0 keeps another value than 5.1: two record
// keys that are, or may be, equal (4.0 sets a part's records in groups of kRecordGroup, each from
// its last to its first), or a record after the list part whose key may be one of the list's
// (4.0 sets the list first). 5.1 sets records in order, and the list after them.
inline constexpr std::size_t kRecordGroup = 31;
bool MayNameAKeyTwice(const Expr* table, const Chunk& chunk);

// A value that reads nothing: nil, a number or a text as written.
inline bool IsLiteralValue(const Expr* e) {
  return e->kind == ExprKind::kNil || e->kind == ExprKind::kNumber || e->kind == ExprKind::kString;
}

// A record's constant key, read without copying: a text (a name or a string) or a number.
struct Key {
  bool number;
  double value;
  std::string_view text;
  bool operator==(const Key& other) const {
    return number == other.number && (number ? value == other.value : text == other.text);
  }
};
// A record's key that is a constant; false for a key that is computed.
bool ConstantKey(const TableField& field, const Chunk& chunk, Key* key);

class Facts {
 public:
  // Scans the chunk: sets every expression's kinds and quiet, and finds each loop's and
  // function's reach.
  explicit Facts(const Chunk& chunk);

  // Whether the statements of a loop (its bounds or condition too), or a function's body, run
  // no script but through orders' own "lt" calls, and have such orders: the order flag, set only
  // by a script, cannot change while they run. Kept in the node.
  bool Quiet(const Stat* loop) const { return loop->quiet; }
  bool Quiet(const Function* f) const { return f->quiet; }

  struct Reach {
    bool runsScript = false;  // a call, a global, a field, an operator that may ask a tag method
    bool orders = false;      // a flagged order
  };
};

// What a "while" or numeric loop's rounds do, in 4.0's order, for the loop over tables written
// twice (a plain copy that reads no flag, and a checking one).
struct TableLoopFacts {
  // No function, constructor or table loop, no field of another value than a local's or an
  // upvalue's, and no order after what may run a script.
  bool fits = true;
  bool asks = false;  // a call, a method's lookup or an operator that may ask a method
  int orders = 0;     // orders that may ask an "lt" method
  std::vector<const Expr*> tables;  // the names whose fields it reads or writes, in 4.0's order
};
TableLoopFacts ScanTableLoop(const Stat* loop, const Chunk& chunk);

}  // namespace lua40
