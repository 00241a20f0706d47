// The printer's expressions: every operator as 4.0 reads it, "and"/"or" grouped as 4.0 groups
// them, comparisons and "not" as 1 or nil where their value is used, orders in the form the plan's
// rules give for the copy they stand in (OrderWriting), numbers in concatenations as 4.0 writes
// them.
#include <algorithm>
#include <cmath>

#include "platform/system/format_text.h"
#include "script/lua40/emitter.h"
#include "script/lua40/number_text.h"
#include "script/lua40/printer.h"

namespace lua40 {
namespace {

struct Priority {
  int left;
  int right;
};

// 5.1's priorities, indexed by BinaryOp.
constexpr Priority kLua51Priorities[] = {
    {6, 6}, {6, 6}, {7, 7}, {7, 7}, {10, 9}, {5, 4},  // + - * / ^ ..
    {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3},  {3, 3},  // == ~= < <= > >=
    {2, 2}, {1, 1},                                   // and or
};
constexpr int kLua51Unary = 8;

constexpr const char* kOperators[] = {
    "+", "-", "*", "/", "^", "..", "==", "~=", "<", "<=", ">", ">=", "and", "or"};

// The runtime's helpers for < <= > >=, indexed from BinaryOp::kLt.
constexpr const char* kOrders[] = {"lt", "le", "gt", "ge"};

bool IsLiteral(const Expr* e) {
  return e->kind == ExprKind::kString || e->kind == ExprKind::kNumber;
}

// Whether `e` is a left operand of `op` that 5.1 reads without parentheses at the same priority,
// so that the two can be written in one loop.
bool InChain(const Expr* e, BinaryOp op) {
  if (IsComparison(op) || op == BinaryOp::kPow || op == BinaryOp::kConcat) return false;
  return !e->negativeZero && e->kind == ExprKind::kBinary && !IsComparison(e->op) &&
         e->op != BinaryOp::kConcat && e->op != BinaryOp::kPow &&
         kLua51Priorities[static_cast<int>(e->op)].left ==
             kLua51Priorities[static_cast<int>(op)].left;
}

// The line of the runtime's call that stands for the operator `e`: where 4.0 reads its first
// operand (a name or a constant, IsLeaf, once the token after it is read: 5.1 reads it with no
// instruction of its own, or on its own line).
int HelperLine(const Expr* e) { return IsLeaf(e->a) ? e->line2 : e->line; }

}  // namespace

void Printer::List(Span<Expr*> list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) m_Out += ',';
    Emit(list[i], Ctx::kValue);
  }
}

// The operator that binds the expression as written, for the parentheses rule; 0 when the
// written form is a single operand.
int Printer::Kind(const Expr* e, Ctx ctx) {
  switch (e->kind) {
    case ExprKind::kBinary:
      if (IsComparison(e->op) && ctx == Ctx::kValue) return 0;
      return e->op == BinaryOp::kPow ? 0 : 1;  // "^" is written as a call
    case ExprKind::kNot:
      return ctx == Ctx::kValue ? 0 : 2;
    case ExprKind::kMinus:
      return 2;
    default:
      return 0;
  }
}

// `e` as the left (`left`) or right operand of a binary operator `op`.
void Printer::Operand(const Expr* e, Ctx ctx, BinaryOp op, bool left) {
  const Priority parent = kLua51Priorities[static_cast<int>(op)];
  bool parens = false;
  switch (Kind(e, ctx)) {
    case 1: {
      const Priority child = kLua51Priorities[static_cast<int>(e->op)];
      parens = left ? parent.left > child.right : child.left <= parent.right;
      break;
    }
    case 2:
      parens = left && parent.left > kLua51Unary;
      break;
    default:
      break;
  }
  if (parens) Word("(");
  Emit(e, ctx);
  if (parens) Word(")");
}

void Printer::UnaryOperand(const Expr* e, Ctx ctx) {
  const bool parens =
      Kind(e, ctx) == 1 && kLua51Priorities[static_cast<int>(e->op)].left <= kLua51Unary;
  if (parens) Word("(");
  Emit(e, ctx);
  if (parens) Word(")");
}

// "a .. b .. c": literals are joined by 5.1 as they stand, numbers as 4.0 writes them; any other
// chain goes to the runtime's concat, which joins it as 4.0 does, numbers and tag methods
// included.
void Printer::Concat(const Expr* e) {
  // The chain nests on the right: it is walked from the top, with no stack.
  const Expr* last = e;
  bool literals = true;
  for (; IsConcat(last); last = last->b) literals = literals && IsLiteral(last->a);
  literals = literals && IsLiteral(last);
  if (literals) {
    for (const Expr* link = e; IsConcat(link); link = link->b) {
      Literal(link->a);
      Put(link->line2, "..");
    }
    Literal(last);
    return;
  }
  At(HelperLine(e));
  CallAt(LastLine(e));
  Hidden("s(");
  for (const Expr* link = e; IsConcat(link); link = link->b) {
    // 4.0 reads each operand once the operator after it is read.
    Emit(link->a, Ctx::kValue);
    At(link->line2);
    m_Out += ',';
  }
  const bool call = IsCallResult(last);  // one value, as every operand
  if (call) Word("(");
  Emit(last, Ctx::kValue);
  if (call) Word(")");
  Word(")");
}

void Printer::Literal(const Expr* e) {
  At(e->line);
  if (e->kind == ExprKind::kString) {
    QuotedString(m_Chunk.String(e->text));
    return;
  }
  char text[kNumberTextSize];
  WriteNumberText(NumberOf(e, m_Chunk.source), text);
  QuotedString(text);
}

void Printer::Binary(const Expr* e, Ctx ctx) {
  // Comparisons chain on the left without the parser nesting: their depth is counted here.
  Depth depth(m_BinaryDepth, e->line2, kOperators[static_cast<int>(e->op)]);
  if (e->op == BinaryOp::kConcat) {
    Concat(e);
    return;
  }
  if (e->op == BinaryOp::kPow) {
    // Every "^" is the "pow" event, numbers included: the runtime asks the methods.
    At(HelperLine(e));
    CallAt(LastLine(e));
    Hidden("p(");
    Emit(e->a, Ctx::kValue);
    At(e->line2);
    m_Out += ',';
    Emit(e->b, Ctx::kValue);
    Word(")");
    return;
  }
  if (IsOrder(e->op) && Order(e, ctx)) return;
  if (e->negativeZero) {
    RunTimeNumber(e->a);
    Put(e->line2, kOperators[static_cast<int>(e->op)]);
    Operand(e->b, Ctx::kValue, e->op, false);
    return;
  }
  if (e->op == BinaryOp::kLe || e->op == BinaryOp::kGe) {
    NotLess(e, ctx);
    return;
  }
  const bool logical = e->op == BinaryOp::kAnd || e->op == BinaryOp::kOr;
  const bool wrap = IsComparison(e->op) && ctx == Ctx::kValue;
  const Ctx operands = logical ? ctx : Ctx::kValue;
  if (wrap) Word("((");
  if (!Chained(e->a, e->op)) {
    Operand(e->a, operands, e->op, true);
    RightOperand(e, operands);
  } else {
    // The left operands of one priority, which 5.1 reads without parentheses, in a loop.
    const std::size_t base = m_Spine.size();
    std::size_t length = 1;
    for (const Expr* child = e->a; Chained(child, e->op); child = child->a) ++length;
    SpineRoom(length);
    m_Spine.push_back(e);
    for (const Expr* child = e->a; Chained(child, e->op); child = child->a) {
      m_Spine.push_back(child);
    }
    const Expr* bottom = m_Spine.back();
    Operand(bottom->a, operands, bottom->op, true);
    for (std::size_t i = m_Spine.size(); i-- > base;) RightOperand(m_Spine[i], operands);
    m_Spine.resize(base);
  }
  if (wrap) Word(") and 1 or nil)");
}

// An order that may ask an "lt" method, in the form its copy gives it (OrderWriting); false for
// one of numbers or texts, which is 5.1's own operator.
bool Printer::Order(const Expr* e, Ctx ctx) {
  const Hoisted* hoisted = HoistedOf(e);
  switch (OrderWriting(e, m_Context, hoisted != nullptr)) {
    case OrderForm::kHoisted:
      // Its operands' locals give the order's answer to 5.1's "<" (HoistedOperands).
      At(e->line);
      if (ctx == Ctx::kValue) Word("(");
      if (hoisted->naming && (e->op == BinaryOp::kGt || e->op == BinaryOp::kLe)) {
        NamingOrder(e);
      } else {
        PlainOrder(e);
      }
      if (ctx == Ctx::kValue) Word("and 1 or nil)");
      return true;
    case OrderForm::kCallWatched:
      At(e->line);
      OrderCall(e, true);
      return true;
    case OrderForm::kPlain:
      At(e->line);
      if (ctx == Ctx::kValue) Word("(");
      PlainOrder(e);
      if (ctx == Ctx::kValue) Word("and 1 or nil)");
      return true;
    case OrderForm::kGuarded:
      At(e->line);
      if (ctx == Ctx::kBranch) {
        // The flag is read once where the order fails, the case an "if" runs most.
        Word("((");
        Hidden(Flag());
        Word("or");
        PlainOrder(e);
        Word(") and (not");
        Hidden(Flag());
        Word("or");
        OrderCall(e, true);
        Word("))");
        return true;
      }
      // The flag is read once where the order holds, the case a loop's condition runs most.
      Word("((not");
      Hidden(Flag());
      Word("and");
      PlainOrder(e);
      if (ctx == Ctx::kValue) Word("and 1");
      Word(") or (");
      Hidden(Flag());
      Word("and");
      OrderCall(e, true);
      Word(ctx == Ctx::kValue ? ") or nil)" : "))");
      return true;
    case OrderForm::kCall:
      At(e->line);
      OrderCall(e);
      return true;
    case OrderForm::kNone:
      return false;
  }
  return false;
}

// The operator of a binary node and its right operand. 4.0 loads a - k, for a literal k of a
// whole value that fits its instruction, as a + -k: its "add" event, with -k as the second
// operand (the sum of two numbers is the same).
void Printer::RightOperand(const Expr* e, Ctx operands) {
  if (e->op != BinaryOp::kSub || !LoadsAsImmediate(e->b)) {
    Put(e->line2, kOperators[static_cast<int>(e->op)]);
    Operand(e->b, operands, e->op, false);
    return;
  }
  const int added = -static_cast<int>(NumberOf(e->b, m_Chunk.source));
  Put(e->line2, "+");
  At(e->b->line);
  Word(added < 0 ? "(" : "");
  m_Out += std::to_string(added);
  if (added < 0) m_Out += ')';
}

// Whether 4.0 loads `e` within its instruction: a literal (under parentheses and minus signs) of
// a whole value up to the immediate operand's largest.
bool Printer::LoadsAsImmediate(const Expr* e) const {
  if (!e->literal) return false;
  while (e->kind != ExprKind::kNumber) e = e->a;
  constexpr double kLargestImmediate = (1 << 25) - 1;
  const double value = NumberOf(e, m_Chunk.source);
  return value <= kLargestImmediate && value == std::floor(value);
}

// 5.1's own "<=" or ">=" of two numbers (or two texts) as 4.0 reads it: a <= b is not b < a, and
// a >= b not a < b, so that an order with a nan holds. In a condition 5.1 only turns the jump of
// its "<" round.
void Printer::NotLess(const Expr* e, Ctx ctx) {
  const bool le = e->op == BinaryOp::kLe;
  if (ctx == Ctx::kValue) Word("((");
  Word("not (");
  Operand(le ? e->b : e->a, Ctx::kValue, BinaryOp::kLt, true);
  Put(e->line2, "<");
  Operand(le ? e->a : e->b, Ctx::kValue, BinaryOp::kLt, false);
  Word(")");
  if (ctx == Ctx::kValue) Word(") and 1 or nil)");
}

// 5.1's "<" for an order, as a truth.
void Printer::PlainOrder(const Expr* e) {
  const bool swap = e->op == BinaryOp::kGt || e->op == BinaryOp::kLe;
  const bool negate = e->op == BinaryOp::kLe || e->op == BinaryOp::kGe;
  Word(negate ? "not (" : "(");
  OrderOperand(e, swap ? e->b : e->a);
  Put(e->line2, "<");
  OrderOperand(e, swap ? e->a : e->b);
  Word(")");
}

// PlainOrder of a hoisted `a > b` or `a <= b` whose first comparison names a's type before b's
// in its error, as 4.0 does: a > b is not a <= b, and a <= b is a <= b, each followed by b < a
// where a nan makes 5.1's "<=" answer otherwise than 4.0's order. The hidden locals' numbers of
// a raised flag answer alike.
void Printer::NamingOrder(const Expr* e) {
  const bool gt = e->op == BinaryOp::kGt;
  Word(gt ? "(not (" : "((");
  OrderOperand(e, e->a);
  Put(e->line2, "<=");
  OrderOperand(e, e->b);
  Word(gt ? ") and (" : ") or not (");
  OrderOperand(e, e->b);
  Word("<");
  OrderOperand(e, e->a);
  Word("))");
}

// An operand of an order, or the hidden local that holds it (HoistedOperands).
void Printer::OrderOperand(const Expr* e, const Expr* operand) {
  const Hoisted* hoisted = HoistedOf(e);
  if (hoisted == nullptr || KeptInPlace(operand)) {
    Emit(operand, Ctx::kValue);
    return;
  }
  At(operand->line);
  HiddenNumber('h', hoisted->base + (operand == e->a ? 0 : 1));
}

const Printer::Hoisted* Printer::HoistedOf(const Expr* order) const {
  for (std::size_t i = m_Hoisted.size(); i-- > 0;) {
    if (m_Hoisted[i].order == order) return &m_Hoisted[i];
  }
  return nullptr;
}

// The runtime's lt, le, gt or ge of the comparison's operands. The copy that the runtime builds
// (FunctionTwice) reaches it through the runtime table that its plain copy holds.
void Printer::OrderCall(const Expr* e, bool watcher) {
  const char* order = kOrders[static_cast<int>(e->op) - static_cast<int>(BinaryOp::kLt)];
  CallAt(LastLine(e));
  if (m_Context.orders == OrderCopy::kBuilt) {
    Hidden(kCheckingCopy);
    m_Out += '.';
    m_Out += order;
    watcher = false;
  } else {
    Hidden(order);
  }
  m_Out += '(';
  OrderOperand(e, e->a);
  At(e->line2);
  m_Out += ',';
  OrderOperand(e, e->b);
  if (watcher && m_Context.HoldsWatcher()) {
    m_Out += ',';
    Hidden(kOrderWatcher);
  }
  Word(")");
}

// The flag that orders read: the chunk's, or a loop's own copy, a register.
const char* Printer::Flag() const { return m_Context.ReadsCopy() ? kLoopFlagCopy : kOrderFlag; }

// InChain, for an operand that is written as it is, not read from a hidden local.
bool Printer::Chained(const Expr* e, BinaryOp op) const { return InChain(e, op) && !IsReplaced(e); }

// The hidden local that holds `e`, read before it, or null.
const std::string* Printer::Replacement(const Expr* e) const {
  for (const auto& [expr, name] : m_Replaced) {
    if (expr == e) return &name;
  }
  return nullptr;
}

// A numeral operand written as text: 5.1 converts it when the operation runs, so it cannot fold
// the operation into a -0 constant that would stand for every 0 of the function.
void Printer::RunTimeNumber(const Expr* e) {
  At(e->line);
  char text[40];
  FormatTextInto(text, sizeof text, "%.17g", NumberOf(e, m_Chunk.source));
  QuotedString(text);
}

// "not" in 4.0 swaps the expression's true and false jumps, and a jump that "or" made keeps the
// value it tested: "not not (a or b)" is a when a is not nil. TrueExit writes the value 4.0
// leaves when `e` is true (1 where no jump keeps one) and nil otherwise; FalseExit the value left
// when `e` is false, and nil otherwise. So "not e" is FalseExit(e).
void Printer::TrueExit(const Expr* e) {
  Depth depth(m_ExitDepth, e->line, "not");
  while (e->kind == ExprKind::kParen) e = e->a;
  if (e->kind == ExprKind::kNot && e->a->falseKeeps) {
    FalseExit(e->a);
  } else if (e->kind == ExprKind::kBinary && e->op == BinaryOp::kAnd && e->trueKeeps) {
    Word("(");
    TrueExit(e->a);
    Put(e->line2, "and");
    TrueExit(e->b);
    Word(")");
  } else if (e->kind == ExprKind::kBinary && e->op == BinaryOp::kOr && e->trueKeeps) {
    Word("(");
    Operand(e->a, Ctx::kValue, BinaryOp::kOr, true);
    Put(e->line2, "or");
    TrueExit(e->b);
    Word(")");
  } else {
    Word("((");
    Emit(e, Ctx::kTruth);
    Word(") and 1 or nil)");
  }
}

void Printer::FalseExit(const Expr* e) {
  Depth depth(m_ExitDepth, e->line, "not");
  while (e->kind == ExprKind::kParen) e = e->a;
  if (e->kind == ExprKind::kNot && e->a->trueKeeps) {
    TrueExit(e->a);
  } else if (e->kind == ExprKind::kBinary && e->op == BinaryOp::kAnd && e->falseKeeps) {
    Word("(");
    FalseExit(e->a);
    Put(e->line2, "or");
    FalseExit(e->b);
    Word(")");
  } else if (e->kind == ExprKind::kBinary && e->op == BinaryOp::kOr && e->falseKeeps) {
    Word("((not (");
    Emit(e->a, Ctx::kTruth);
    Word("))");
    Put(e->line2, "and");
    FalseExit(e->b);
    Word("or nil)");
  } else {
    Word("((not (");
    Emit(e, Ctx::kTruth);
    Word(")) and 1 or nil)");
  }
}

bool Printer::IsSuffix(const Expr* e) const {
  switch (e->kind) {
    case ExprKind::kIndex:
    case ExprKind::kField:
    case ExprKind::kCall:
      return true;
    case ExprKind::kMethod:
      return !IsLua51OnlyKeyword(Name(e->args->method));
    default:
      return false;
  }
}

// A long chain's stack costs a word a link, not the two that doubling may leave; chains nested
// in a chain's operands grow it by a quarter at least, so that it is copied seldom.
void Printer::SpineRoom(std::size_t length) {
  const std::size_t need = m_Spine.size() + length;
  if (need > m_Spine.capacity()) {
    m_Spine.reserve(std::max(need, m_Spine.capacity() + m_Spine.capacity() / 4));
  }
}

// "a.b[c]:d(e)": the parser reads the suffixes in a loop; so does this.
void Printer::Suffixes(const Expr* e) {
  if (!IsSuffix(e->a) || IsReplaced(e->a)) {
    At(ObjectLine(e->a, e));
    CalleeOf(e);
    Emit(e->a, Ctx::kValue);
    Suffix(e, nullptr);
    return;
  }
  const std::size_t base = m_Spine.size();
  std::size_t length = 0;
  for (const Expr* link = e; IsSuffix(link); link = link->a) ++length;
  SpineRoom(length);
  const Expr* bottom = e;
  for (; IsSuffix(bottom); bottom = bottom->a) m_Spine.push_back(bottom);
  At(ObjectLine(bottom, m_Spine.back()));
  CalleeOf(m_Spine.back());
  Emit(bottom, Ctx::kValue);
  for (std::size_t i = m_Spine.size(); i-- > base;) {
    Suffix(m_Spine[i], i > base ? m_Spine[i - 1] : nullptr);
  }
  m_Spine.resize(base);
}

// A suffix, and `next`'s call line (CalleeOf) before its last token, where `next` calls what it
// reads.
void Printer::Suffix(const Expr* suffix, const Expr* next) {
  switch (suffix->kind) {
    case ExprKind::kIndex:
      Put(suffix->line2, "[");
      Emit(suffix->b, Ctx::kValue);
      if (MayBeNil(suffix->b, true)) NilKey(suffix->a);
      At(suffix->line3);
      CalleeOf(next);
      Word("]");
      return;
    case ExprKind::kField:
      At(suffix->line3);
      CalleeOf(next);
      FieldName(suffix->line3, Name(suffix->text));
      return;
    case ExprKind::kCall:
      Arguments(suffix, next);
      return;
    default:
      At(suffix->line2);
      CallAt(suffix->line3);  // the method's name is the callee's last token
      m_Out += ':';
      m_Out += Name(suffix->args->method);
      Arguments(suffix, next);
      return;
  }
}

// 4.0 reads a name indexed by '.' or '[' once it has read the '.' or '[', where 5.1 reads it
// before: the name stands on that line.
int Printer::ObjectLine(const Expr* object, const Expr* suffix) {
  const bool indexed = suffix->kind == ExprKind::kField || suffix->kind == ExprKind::kIndex;
  return indexed && IsLeaf(object) ? suffix->line2 : object->line;
}

// Where `e` calls what it follows, the line 4.0 calls it on (where its arguments end), for the
// callee's last token, written next.
void Printer::CalleeOf(const Expr* e) {
  if (e != nullptr && e->kind == ExprKind::kCall) CallAt(e->line3);
}

// "or" the runtime's answer for a nil key, which refuses it unless the table's tag has an access
// method; a table named by a name is named to it again (read twice on that path alone). The
// helper is looked up on that path alone too: it takes no local of the chunk's.
void Printer::NilKey(const Expr* table) {
  Word("or");
  CallHere();
  Hidden("R");
  m_Out += ".nilkey(";
  if (table->kind == ExprKind::kLocal || table->kind == ExprKind::kUpvalue ||
      table->kind == ExprKind::kGlobal) {
    Emit(table, Ctx::kValue);
  }
  m_Out += ')';
}

void Printer::Arguments(const Expr* call, const Expr* next) {
  // The '(' stays on the callee's line: 5.1 refuses a call whose '(' starts a line.
  Word("(");
  const Span<Expr*> list = call->args->list;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) m_Out += ',';
    Emit(list[i], Ctx::kValue);
  }
  if (call->argsWritten) At(call->line3);
  CalleeOf(next);
  Word(")");
}

void Printer::Emit(const Expr* e, Ctx ctx) {
  if (const std::string* name = Replacement(e)) {
    At(e->line);
    Hidden(*name);
    return;
  }
  switch (e->kind) {
    case ExprKind::kNil:
      Put(e->line, "nil");
      return;
    case ExprKind::kNumber:
      Put(e->line, Name(e->text));
      return;
    case ExprKind::kString:
      At(e->line);
      QuotedString(m_Chunk.String(e->text));
      return;
    case ExprKind::kFunction:
      FunctionBody(e->function);
      return;
    case ExprKind::kLocal:
      LocalName(e->line, Name(e->text));
      return;
    case ExprKind::kGlobal:
      GlobalName(e->line, Name(e->text));
      return;
    case ExprKind::kUpvalue:
      if (Shared(m_Context.function->upvalues[e->index])) {
        LocalName(e->line, Name(e->text));
        return;
      }
      At(e->line);
      HiddenNumber(kUpvalueCopy, e->index);
      return;
    case ExprKind::kIndex:
    case ExprKind::kField:
    case ExprKind::kCall:
      Suffixes(e);
      return;
    case ExprKind::kMethod:
      if (IsLua51OnlyKeyword(Name(e->args->method))) {
        // obj:in(...) has no 5.1 spelling: a helper looks the method up on the one object.
        CallAt(e->line3);
        Hidden("R");
        m_Out += ".method(";
        Emit(e->a, Ctx::kValue);
        m_Out += ",";
        At(e->line2);
        QuotedString(Name(e->args->method));
        for (const Expr* argument : e->args->list) {
          m_Out += ',';
          Emit(argument, Ctx::kValue);
        }
        if (e->argsWritten) At(e->line3);
        Word(")");
        return;
      }
      Suffixes(e);
      return;
    case ExprKind::kParen:
      // 4.0 keeps every result of a parenthesised call.
      if (e->a->kind == ExprKind::kCall || e->a->kind == ExprKind::kMethod) {
        Emit(e->a, ctx);
        return;
      }
      Put(e->line, "(");
      Emit(e->a, ctx);
      Put(e->line3, ")");
      return;
    case ExprKind::kBinary:
      Binary(e, ctx);
      return;
    case ExprKind::kNot:
      if (ctx == Ctx::kValue && e->a->falseKeeps) {
        FalseExit(e->a);
      } else if (ctx == Ctx::kValue) {
        Put(e->line, "((not");
        UnaryOperand(e->a, Ctx::kTruth);
        Word(") and 1 or nil)");
      } else {
        Put(e->line, "not");
        UnaryOperand(e->a, Ctx::kTruth);
      }
      return;
    case ExprKind::kMinus:
      if (e->literal && NumberOf(e, m_Chunk.source) == 0) {
        Put(e->line, "0");  // 4.0 loads -0 as the integer 0
        return;
      }
      Put(e->line, "-");
      if (e->negativeZero) {
        RunTimeNumber(e->a);
        return;
      }
      UnaryOperand(e->a, Ctx::kValue);
      return;
    case ExprKind::kTable:
      Table(e);
      return;
  }
}

}  // namespace lua40
