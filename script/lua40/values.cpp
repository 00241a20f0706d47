#include "script/lua40/values.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "script/lua40/number_text.h"

namespace lua40 {

namespace {

// 5.1's constant folding of `a op b`, or false where it leaves the operation to run time.
bool Fold(BinaryOp op, double a, double b, double* result) {
  switch (op) {
    case BinaryOp::kAdd:
      *result = a + b;
      break;
    case BinaryOp::kSub:
      *result = a - b;
      break;
    case BinaryOp::kMul:
      *result = a * b;
      break;
    case BinaryOp::kDiv:
      if (b == 0) return false;
      *result = a / b;
      break;
    default:  // "^" is the "pow" event, whose method a script may change
      return false;
  }
  return !std::isnan(*result);
}

}  // namespace

double Annotate(Expr* e, std::string_view source, double aNumber, double bNumber) {
  const Expr* a = e->a;
  const Expr* b = e->b;
  switch (e->kind) {
    case ExprKind::kNumber:
      e->numeral = e->literal = true;
      return NumberOf(e, source);
    case ExprKind::kParen:
      e->numeral = a->numeral;
      e->literal = a->literal;
      e->keepsValue = a->keepsValue;
      e->trueKeeps = a->trueKeeps;
      e->falseKeeps = a->falseKeeps;
      return aNumber;
    case ExprKind::kMinus:
      if (a->literal) {
        // 4.0 negates the literal as it loads it: -0 is the integer 0.
        e->literal = e->numeral = true;
        return aNumber == 0 ? 0.0 : -aNumber;
      }
      if (a->numeral) {
        e->negativeZero = aNumber == 0;
        e->numeral = !e->negativeZero;
      }
      return -aNumber;
    case ExprKind::kNot:
      e->keepsValue = a->falseKeeps;
      e->trueKeeps = a->falseKeeps;
      e->falseKeeps = a->trueKeeps;
      return 0;
    case ExprKind::kBinary:
      if (IsArithmetic(e->op)) {
        double result = 0;
        if (a->numeral && b->numeral && Fold(e->op, aNumber, bNumber, &result)) {
          e->negativeZero = result == 0 && std::signbit(result);
          e->numeral = !e->negativeZero;
          return result;
        }
      } else if (e->op == BinaryOp::kAnd) {
        e->keepsValue = b->keepsValue;
        e->trueKeeps = b->trueKeeps;
        e->falseKeeps = a->falseKeeps || b->falseKeeps;
      } else if (e->op == BinaryOp::kOr) {
        e->keepsValue = a->keepsValue || b->keepsValue;
        e->trueKeeps = a->keepsValue || b->trueKeeps;
        e->falseKeeps = b->falseKeeps;
      } else if (e->op != BinaryOp::kConcat) {
        e->keepsValue = false;  // a comparison: 1 or nil
      }
      return 0;
    default:
      return 0;
  }
}

// Walked only where a numeral's value is written (a -0 that 5.1 must not fold): the subtree of a
// numeral holds no other such place, so each node is walked at most once.
double NumberOf(const Expr* e, std::string_view source) {
  switch (e->kind) {
    case ExprKind::kNumber: {
      const std::string_view text = source.substr(e->text.offset, e->text.length);
      double value = 0;
      if (ReadSmallInteger(text, &value)) return value;
      return std::strtod(std::string(text).c_str(), nullptr);
    }
    case ExprKind::kParen:
      return NumberOf(e->a, source);
    case ExprKind::kMinus: {
      const double a = NumberOf(e->a, source);
      return e->a->literal && a == 0 ? 0.0 : -a;
    }
    case ExprKind::kBinary: {
      double result = 0;
      Fold(e->op, NumberOf(e->a, source), NumberOf(e->b, source), &result);
      return result;
    }
    default:
      return 0;
  }
}

namespace {

// What a value's kinds become on `path`.
unsigned Apply(ValuePath path, unsigned kinds) {
  switch (path) {
    case ValuePath::kSame:
      return kinds;
    case ValuePath::kArithmetic:
      return (kinds & ~kNumberValue) != 0 ? kAnyValue : kNumberValue;
    case ValuePath::kConcat:
      return (kinds & kOtherValue) != 0 ? kAnyValue : kTextValue;
    case ValuePath::kConcatOfArithmetic:
      return (kinds & ~kNumberValue) != 0 ? kAnyValue : kTextValue;
  }
  return kAnyValue;
}

// The path of a value that takes `inner`, then `outer`; false where the value can be anything
// whatever it was (arithmetic of a concatenation).
bool Then(ValuePath outer, ValuePath inner, ValuePath* path) {
  if (inner == ValuePath::kSame) {
    *path = outer;
    return true;
  }
  switch (outer) {
    case ValuePath::kSame:
      *path = inner;
      return true;
    case ValuePath::kArithmetic:
      *path = inner;
      return inner == ValuePath::kArithmetic;
    case ValuePath::kConcat:
      *path = inner == ValuePath::kConcat ? inner : ValuePath::kConcatOfArithmetic;
      return true;
    case ValuePath::kConcatOfArithmetic:
      *path = outer;
      return inner == ValuePath::kArithmetic;
  }
  return false;
}

// The kinds of the values that `e` may pass on along `path`, each local among its operands
// answering through `local(var, path)`; the walk stops once anything is possible. Comparisons
// and "not" give 1 or nil; arithmetic a number, or what a tag method answers ("^" always asks
// one, the numbers' included); a concatenation a text, or what a tag method answers. The left
// operands of a chain are walked in a loop; the right ones nest only as deep as the parser lets
// them.
template <class OnLocal>
unsigned KindsPassedOn(const Expr* e, ValuePath path, OnLocal&& local) {
  unsigned kinds = 0;
  for (;;) {
    switch (e->kind) {
      case ExprKind::kNumber:
        return kinds | Apply(path, kNumberValue);
      case ExprKind::kString:
        return kinds | Apply(path, kTextValue);
      case ExprKind::kLocal:
        return kinds | local(e->var, path);
      case ExprKind::kParen:
        e = e->a;
        continue;
      case ExprKind::kMinus:
        if (!Then(path, ValuePath::kArithmetic, &path)) return kAnyValue;
        e = e->a;
        continue;
      case ExprKind::kBinary: {
        if (IsComparison(e->op)) return kinds | Apply(path, kNumberValue | kOtherValue);
        if (e->op == BinaryOp::kPow) return kAnyValue;  // whatever the "pow" method answers
        ValuePath operands = path;
        if (e->op == BinaryOp::kConcat) {
          if (!Then(path, ValuePath::kConcat, &operands)) return kAnyValue;
        } else if (e->op != BinaryOp::kAnd && e->op != BinaryOp::kOr) {
          if (!Then(path, ValuePath::kArithmetic, &operands)) return kAnyValue;
        }
        kinds |= KindsPassedOn(e->b, operands, local);
        if (kinds == kAnyValue) return kinds;
        path = operands;
        e = e->a;
        continue;
      }
      default:
        return kAnyValue;
    }
  }
}

}  // namespace

void SettleLocals(const std::vector<Assignment>& assignments, Arena& nodes) {
  std::vector<LocalVar*> grown;
  const auto give = [&grown](LocalVar* local, unsigned kinds) {
    if ((local->kinds | kinds) == local->kinds) return;
    local->kinds = static_cast<unsigned char>(local->kinds | kinds);
    grown.push_back(local);
  };
  for (const Assignment& assignment : assignments) {
    LocalVar* local = assignment.local;
    if (local->kinds == kAnyValue) continue;
    if (assignment.value == nullptr) {
      give(local, assignment.kinds);
      continue;
    }
    give(local, KindsPassedOn(assignment.value, ValuePath::kSame,
                              [local, &nodes](LocalVar* source, ValuePath path) {
                                LocalUse* use = nodes.New<LocalUse>();
                                use->local = local;
                                use->path = path;
                                use->next = source->uses;
                                source->uses = use;
                                return Apply(path, source->kinds);
                              }));
  }
  while (!grown.empty()) {
    const LocalVar* source = grown.back();
    grown.pop_back();
    for (const LocalUse* use = source->uses; use != nullptr; use = use->next) {
      give(use->local, Apply(use->path, source->kinds));
    }
  }
}

}  // namespace lua40
