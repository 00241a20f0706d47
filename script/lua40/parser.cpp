#include "script/lua40/parser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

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

// A value given to a local; with no expression, the kinds it gives.
struct Assignment {
  LocalVar* local;
  const Expr* value;
  unsigned char kinds;
};

// Settles what each local can hold: what the values given to it can be, those that pass on
// other locals' values followed from those locals as they grow. Every value is walked once; a
// local grows at most once a kind.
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

// Deeper nesting is refused rather than overflowing the stack. 4.0 has no such bound; 5.1 takes
// 200 levels less the calls under way where the chunk is loaded, which this leaves room for.
constexpr int kMaxDepth = 180;
constexpr int kMaxUpvalues = 32;
// 4.0's limits: a function's locals (its parameters and each loop's three counted), its
// parameters (with "self"), and the slots of its stack, which hold the locals and every value an
// expression or a list holds while the next is read.
constexpr int kMaxLocals = 200;
constexpr int kMaxParameters = 100;
constexpr int kMaxStack = 250;
constexpr int kListFlush = 64;    // list items a constructor holds before it stores them
constexpr int kRecordFlush = 32;  // the same for records, each a key and a value
constexpr int kUnaryPriority = 7;

struct Priority {
  int left;
  int right;
};

// Indexed by BinaryOp.
constexpr Priority kPriorities[] = {
    {5, 5}, {5, 5}, {6, 6}, {6, 6}, {9, 8}, {4, 3},  // + - * / ^ ..
    {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2},  // == ~= < <= > >=
    {1, 1}, {1, 1},                                  // and or
};

struct ActiveLocal {
  std::string_view name;
  LocalVar* var;
};

struct FuncState {
  FuncState* parent = nullptr;
  Function* function = nullptr;
  std::vector<Upvalue> upvalues;
  std::vector<ActiveLocal> actives;
  int loops = 0;
  int loopSlots = 0;  // the locals 4.0 keeps for the enclosing loops beyond their named ones
  int stack = 0;      // the slots of 4.0's stack in use

  int Locals() const { return static_cast<int>(actives.size()) + loopSlots; }

  LocalVar* FindLocal(std::string_view name) const {
    for (auto it = actives.rbegin(); it != actives.rend(); ++it) {
      if (it->name == name) return it->var;
    }
    return nullptr;
  }
};

// Lists are gathered on a stack (a list inside a list is finished first) and copied to the
// arena once their length is known.
template <class T>
class ListStack {
 public:
  std::size_t Mark() const { return m_Items.size(); }
  void Push(const T& item) { m_Items.push_back(item); }
  Span<T> Take(std::size_t mark, Arena& arena) {
    const Span<T> span = arena.Copy(m_Items.data() + mark, m_Items.size() - mark);
    m_Items.resize(mark);
    return span;
  }

 private:
  std::vector<T> m_Items;
};

class Parser {
 public:
  Parser(std::string_view source, Chunk& chunk) : m_Lexer(source, chunk.strings), m_Chunk(chunk) {
    m_Chunk.source = source;
  }

  void Run() {
    FuncState main;
    m_Fs = &main;
    m_Token = m_Lexer.Next();
    m_Chunk.main = ParseChunk();
    if (T().kind != Tok::kEof) Error("<eof> expected");
    SettleLocals(m_Assignments, m_Chunk.nodes);
    m_Chunk.hiddenPrefix = m_Lexer.HiddenPrefix();
  }

 private:
  // --- tokens -------------------------------------------------------------------------------
  const Token& T() const { return m_Token; }
  const Token& Ahead() {
    if (!m_HasAhead) {
      m_Ahead = m_Lexer.Next();
      m_HasAhead = true;
    }
    return m_Ahead;
  }
  void Advance() {
    if (m_Token.kind == Tok::kEof) return;
    if (m_HasAhead) {
      m_Token = m_Ahead;
      m_HasAhead = false;
    } else {
      m_Token = m_Lexer.Next();
    }
  }
  bool Is(char c) const { return T().kind == Tok::kChar && T().ch == c; }
  bool Is(Tok kind) const { return T().kind == kind; }
  bool Optional(char c) {
    if (!Is(c)) return false;
    Advance();
    return true;
  }

  std::string LastTokenText() const {
    switch (T().kind) {
      case Tok::kName:
      case Tok::kNumber:
      case Tok::kString:
        return std::string(T().text);
      default:
        return TokenName(T().kind, T().ch);
    }
  }

  [[noreturn]] void Error(const std::string& message) const {
    throw SyntaxError{message, LastTokenText(), T().line};
  }
  [[noreturn]] void ErrorAt(const std::string& message, std::string_view token) const {
    throw SyntaxError{message, std::string(token), T().line};
  }
  static std::string Quoted(Tok kind, char ch) { return "`" + TokenName(kind, ch) + "'"; }

  void Check(char c) {
    if (!Is(c)) Error(Quoted(Tok::kChar, c) + " expected");
    Advance();
  }
  void Check(Tok kind) {
    if (!Is(kind)) Error(Quoted(kind, 0) + " expected");
    Advance();
  }
  void CheckMatch(Tok what, char whatChar, Tok who, char whoChar, int where) {
    const bool found = what == Tok::kChar ? Is(whatChar) : Is(what);
    if (!found) {
      if (where == T().line) Error(Quoted(what, whatChar) + " expected");
      Error(Quoted(what, whatChar) + " expected (to close " + Quoted(who, whoChar) + " at line " +
            std::to_string(where) + ")");
    }
    Advance();
  }
  std::string_view CheckName() {
    if (!Is(Tok::kName)) Error("<name> expected");
    const std::string_view name = T().text;
    Advance();
    return name;
  }

  // --- 4.0's stack --------------------------------------------------------------------------
  int& Stack() const { return m_Fs->stack; }
  void Push(int slots) {
    m_Fs->stack += slots;
    if (m_Fs->stack > kMaxStack) Error("function or expression too complex");
  }
  // Where 4.0 puts a value that an expression left in place on its stack: a variable is read
  // onto it; a table and key held for an index become the field's value.
  void Discharge(const Expr* e) {
    while (e->kind == ExprKind::kParen) e = e->a;
    if (e->kind == ExprKind::kGlobal || e->kind == ExprKind::kLocal) {
      Push(1);
    } else if (e->kind == ExprKind::kField || e->kind == ExprKind::kIndex) {
      --m_Fs->stack;
    }
  }
  // `adding` more locals, as 4.0 counts them.
  void CheckLocals(int adding) {
    if (m_Fs->Locals() + adding > kMaxLocals) {
      Error("too many local variables (limit=" + std::to_string(kMaxLocals) + ")");
    }
    if (m_Fs->parent == nullptr) {
      m_Chunk.mainLocals = std::max(m_Chunk.mainLocals, m_Fs->Locals() + adding);
    } else {
      m_Fs->function->mostLocals = std::max(m_Fs->function->mostLocals, m_Fs->Locals() + adding);
    }
  }

  struct Depth {
    explicit Depth(Parser& parser) : m_Parser(parser) {
      if (++m_Parser.m_Depth > kMaxDepth) m_Parser.Error("chunk has too many syntax levels");
    }
    ~Depth() { --m_Parser.m_Depth; }
    Parser& m_Parser;
  };

  // --- nodes --------------------------------------------------------------------------------
  Expr* NewExpr(ExprKind kind, int line) {
    Expr* e = m_Chunk.nodes.New<Expr>();
    e->kind = kind;
    e->line = line;
    e->keepsValue = true;
    e->argsWritten = true;
    return e;
  }
  Stat* NewStat(StatKind kind, int line) {
    Stat* s = m_Chunk.nodes.New<Stat>();
    s->kind = kind;
    s->line = line;
    return s;
  }
  Text Mark(std::string_view inSource) const { return m_Chunk.Mark(inSource); }

  // --- names --------------------------------------------------------------------------------
  // A new local; `anything` for one whose values cannot be followed.
  LocalVar* Declare(std::string_view name, bool anything) {
    LocalVar* local = m_Chunk.nodes.New<LocalVar>();
    m_Fs->actives.push_back({name, local});
    if (anything) m_Assignments.push_back({local, nullptr, kAnyValue});
    return local;
  }

  // The values of a local statement or an assignment: the i-th target takes the i-th value,
  // nil past the last, or the further results of a last call. `local(i)` is the i-th target's
  // local, null for a target that is no local.
  template <class TargetLocal>
  void GiveValues(std::size_t targets, TargetLocal&& local, Span<Expr*> values) {
    const bool moreResults = !values.empty() && IsCallResult(values.back());
    for (std::size_t i = 0; i < targets; ++i) {
      LocalVar* target = local(i);
      if (target == nullptr) continue;
      if (i < values.size()) {
        m_Assignments.push_back({target, values[i], 0});
      } else {
        m_Assignments.push_back({target, nullptr, moreResults ? kAnyValue : kOtherValue});
      }
    }
  }

  static bool IsCallResult(const Expr* e) {
    if (e->kind == ExprKind::kParen) e = e->a;  // 4.0 keeps every result of (f())
    return IsCall(e);
  }

  Expr* SingleVar(std::string_view name, int line) {
    if (LocalVar* var = m_Fs->FindLocal(name)) {
      Expr* e = NewExpr(ExprKind::kLocal, line);
      e->text = Mark(name);
      e->var = var;
      return e;
    }
    for (const FuncState* level = m_Fs->parent; level != nullptr; level = level->parent) {
      if (level->FindLocal(name) != nullptr) {
        ErrorAt("cannot access a variable in outer scope", name);
      }
    }
    return Global(name, line);
  }

  Expr* Global(std::string_view name, int line) {
    if (IsLua51OnlyKeyword(name)) m_Chunk.uses.keywordGlobals = true;
    Expr* e = NewExpr(ExprKind::kGlobal, line);
    e->text = Mark(name);
    return e;
  }

  Expr* UpvalueOf(std::string_view name, int line) {
    int level = 0;
    const FuncState* found = nullptr;
    for (const FuncState* fs = m_Fs; fs != nullptr; fs = fs->parent, ++level) {
      if (fs->FindLocal(name) != nullptr) {
        found = fs;
        break;
      }
    }
    Upvalue upvalue{name, found != nullptr, found != nullptr ? found->FindLocal(name) : nullptr};
    if (found == nullptr) {
      if (m_Fs->parent == nullptr) ErrorAt("cannot access upvalue in main", name);
      if (IsLua51OnlyKeyword(name)) m_Chunk.uses.keywordGlobals = true;
    } else if (level != 1) {
      ErrorAt("upvalue must be global or local to immediately outer scope", name);
    }
    std::vector<Upvalue>& list = m_Fs->upvalues;
    std::size_t index = 0;
    while (index < list.size() &&
           !(list[index].name == name && list[index].parentLocal == upvalue.parentLocal)) {
      ++index;
    }
    if (index == list.size()) {
      if (list.size() + 1 > kMaxUpvalues) {
        Error("too many upvalues (limit=" + std::to_string(kMaxUpvalues) + ")");
      }
      list.push_back(upvalue);
    }
    Expr* e = NewExpr(ExprKind::kUpvalue, line);
    e->text = Mark(name);
    e->index = static_cast<std::uint32_t>(index);
    return e;
  }

  // --- expressions --------------------------------------------------------------------------
  static bool BinaryOf(const Token& t, BinaryOp* op) {
    switch (t.kind) {
      case Tok::kChar:
        switch (t.ch) {
          case '+':
            *op = BinaryOp::kAdd;
            return true;
          case '-':
            *op = BinaryOp::kSub;
            return true;
          case '*':
            *op = BinaryOp::kMul;
            return true;
          case '/':
            *op = BinaryOp::kDiv;
            return true;
          case '^':
            *op = BinaryOp::kPow;
            return true;
          case '<':
            *op = BinaryOp::kLt;
            return true;
          case '>':
            *op = BinaryOp::kGt;
            return true;
          default:
            return false;
        }
      case Tok::kConcat:
        *op = BinaryOp::kConcat;
        return true;
      case Tok::kEq:
        *op = BinaryOp::kEq;
        return true;
      case Tok::kNe:
        *op = BinaryOp::kNe;
        return true;
      case Tok::kLe:
        *op = BinaryOp::kLe;
        return true;
      case Tok::kGe:
        *op = BinaryOp::kGe;
        return true;
      case Tok::kAnd:
        *op = BinaryOp::kAnd;
        return true;
      case Tok::kOr:
        *op = BinaryOp::kOr;
        return true;
      default:
        return false;
    }
  }

  // An expression and, where it is a numeral, its value (which the node does not keep).
  struct Value {
    Expr* e;
    double number;
  };

  Value SubExpr(int limit) {
    Depth depth(*this);
    const int base = Stack();
    Value value{};
    if (Is(Tok::kNot) || Is('-')) {
      Expr* e = NewExpr(Is(Tok::kNot) ? ExprKind::kNot : ExprKind::kMinus, T().line);
      Advance();
      const Value operand = SubExpr(kUnaryPriority);
      Discharge(operand.e);
      Stack() = base + 1;
      e->a = operand.e;
      value = {e, Annotate(e, m_Chunk.source, operand.number)};
    } else {
      value = SimpleExp();
    }
    BinaryOp op;
    while (BinaryOf(T(), &op) && kPriorities[static_cast<int>(op)].left > limit) {
      Expr* binary = NewExpr(ExprKind::kBinary, value.e->line);
      binary->op = op;
      binary->line2 = T().line;
      Advance();
      if (op == BinaryOp::kConcat) m_Chunk.uses.concat = true;
      if (IsOrder(op)) m_Chunk.uses.order = true;
      if (op == BinaryOp::kPow) m_Chunk.uses.pow = true;
      binary->a = value.e;
      Discharge(value.e);
      // "and" and "or" take their left operand off the stack as they test it.
      if (op == BinaryOp::kAnd || op == BinaryOp::kOr) Stack() = base;
      const Value right = SubExpr(kPriorities[static_cast<int>(op)].right);
      Discharge(right.e);
      Stack() = base + 1;
      binary->b = right.e;
      value = {binary, Annotate(binary, m_Chunk.source, value.number, right.number)};
    }
    return value;
  }

  Expr* ParseExpr() { return SubExpr(-1).e; }

  // A condition is tested and taken off 4.0's stack.
  Expr* Condition() {
    const int base = Stack();
    Expr* e = ParseExpr();
    Discharge(e);
    Stack() = base;
    return e;
  }

  // 4.0 puts a function's upvalues on its stack, then the function in their place.
  void PushClosure(const Function* f) {
    const int base = Stack();
    Push(std::max(static_cast<int>(f->upvalues.size()), 1));
    Stack() = base + 1;
  }

  Value SimpleExp() {
    const int line = T().line;
    switch (T().kind) {
      case Tok::kNumber: {
        Expr* e = NewExpr(ExprKind::kNumber, line);
        e->text = Mark(T().text);
        const double number = Annotate(e, m_Chunk.source);
        Advance();
        Push(1);
        return {e, number};
      }
      case Tok::kString: {
        Expr* e = NewExpr(ExprKind::kString, line);
        e->text = T().string;
        Push(1);  // 4.0 puts a text and nil on its stack before it reads on, a number after
        Advance();
        return {e, 0};
      }
      case Tok::kNil:
        Push(1);
        Advance();
        return {NewExpr(ExprKind::kNil, line), 0};
      case Tok::kFunction: {
        Advance();
        Expr* e = NewExpr(ExprKind::kFunction, line);
        e->function = Body(false, line);
        PushClosure(e->function);
        return {e, 0};
      }
      case Tok::kName:
        return {VarOrFunc(), 0};
      case Tok::kChar:
        if (Is('{')) return {Constructor(), 0};
        if (Is('%')) return {VarOrFunc(), 0};
        if (Is('(')) {
          // 4.0 takes no suffix after a parenthesised expression.
          Expr* e = NewExpr(ExprKind::kParen, line);
          Advance();
          const Value inner = SubExpr(-1);
          e->a = inner.e;
          e->line3 = T().line;
          Check(')');
          return {e, Annotate(e, m_Chunk.source, inner.number)};
        }
        break;
      default:
        break;
    }
    Error("<expression> expected");
  }

  // Leaves a call's value or an upvalue on 4.0's stack, a field's table and key, a variable
  // nothing.
  Expr* VarOrFunc() {
    Depth depth(*this);
    const int line = T().line;
    const int base = Stack();
    Expr* e = nullptr;
    if (Optional('%')) {
      const int nameLine = T().line;
      e = UpvalueOf(CheckName(), nameLine);
      e->line = line;
      Push(1);
    } else {
      e = SingleVar(CheckName(), line);
    }
    int nested = 0;
    for (;;) {
      const Token& t = T();
      if (t.kind == Tok::kChar && t.ch == '.') {
        Expr* field = NewExpr(ExprKind::kField, e->line);
        field->line2 = t.line;
        Advance();
        Discharge(e);
        field->line3 = T().line;
        field->text = Mark(CheckName());
        Push(1);
        field->a = e;
        e = field;
      } else if (t.kind == Tok::kChar && t.ch == '[') {
        Expr* index = NewExpr(ExprKind::kIndex, e->line);
        index->line2 = t.line;
        Advance();
        Discharge(e);
        index->a = e;
        index->b = ParseExpr();
        Discharge(index->b);
        if (MayBeNil(index->b, false)) m_Chunk.uses.keys = true;
        index->line3 = T().line;
        Check(']');
        e = index;
      } else if (t.kind == Tok::kChar && t.ch == ':') {
        Expr* method = NewExpr(ExprKind::kMethod, e->line);
        method->line2 = t.line;
        Advance();
        const std::string_view name = CheckName();
        if (IsLua51OnlyKeyword(name)) {
          // Written as a helper call around the object: it nests.
          m_Chunk.uses.keywordMethods = true;
          ++nested;
          if (++m_Depth > kMaxDepth) Error("chunk has too many syntax levels");
        }
        method->a = e;
        Discharge(e);
        Push(1);  // the method beside its object
        FuncArgs(method, Mark(name));
        Stack() = base + 1;
        e = method;
      } else if ((t.kind == Tok::kChar && (t.ch == '(' || t.ch == '{')) || t.kind == Tok::kString) {
        Expr* call = NewExpr(ExprKind::kCall, e->line);
        call->a = e;
        Discharge(e);
        FuncArgs(call, Text{});
        Stack() = base + 1;
        e = call;
      } else {
        m_Depth -= nested;
        return e;
      }
    }
  }

  void FuncArgs(Expr* call, Text method) {
    call->line2 = T().line;
    const std::size_t mark = m_Exprs.Mark();
    if (Is('(')) {
      const int line = T().line;
      Advance();
      if (!Is(')')) ExpList1();
      call->line3 = T().line;
      CheckMatch(Tok::kChar, ')', Tok::kChar, '(', line);
    } else if (Is('{')) {
      call->argsWritten = false;
      Expr* table = Constructor();
      m_Exprs.Push(table);
      call->line3 = table->line3;
    } else if (Is(Tok::kString)) {
      call->argsWritten = false;
      Expr* text = NewExpr(ExprKind::kString, T().line);
      text->text = T().string;
      Push(1);
      m_Exprs.Push(text);
      call->line3 = T().line;
      Advance();
    } else {
      Error("function arguments expected");
    }
    const Span<Expr*> list = m_Exprs.Take(mark, m_Chunk.nodes);
    if (list.empty() && method.length == 0) {
      static constexpr CallArgs kNoArguments{};
      call->args = &kNoArguments;
      return;
    }
    CallArgs* args = m_Chunk.nodes.New<CallArgs>();
    args->list = list;
    args->method = method;
    call->args = args;
  }

  // Pushes the expressions on the list stack, and each value on 4.0's.
  void ExpList1() {
    Expr* e = ParseExpr();
    m_Exprs.Push(e);
    Discharge(e);
    while (Optional(',')) {
      e = ParseExpr();
      m_Exprs.Push(e);
      Discharge(e);
    }
  }
  Span<Expr*> ExpList1Span() {
    const std::size_t mark = m_Exprs.Mark();
    ExpList1();
    return m_Exprs.Take(mark, m_Chunk.nodes);
  }

  // --- constructors -------------------------------------------------------------------------
  enum PartKind { kListPart, kRecordPart, kEmptySemicolon, kEmptyBrace };

  Expr* Constructor() {
    Depth depth(*this);
    const int base = Stack();
    Push(1);
    Expr* table = NewExpr(ExprKind::kTable, T().line);
    m_Chunk.uses.tables = true;
    const int line = T().line;
    Check('{');
    TableField** tail = &table->fields;
    const PartKind first = ConstructorPart(tail);
    if (Optional(';')) {
      const PartKind second = ConstructorPart(tail);
      if (first == second) Error("invalid constructor syntax");
    }
    table->line3 = T().line;
    CheckMatch(Tok::kChar, '}', Tok::kChar, '{', line);
    Stack() = base + 1;
    return table;
  }

  // Adds the part's fields after `*tail`, which it leaves at the last.
  PartKind ConstructorPart(TableField**& tail) {
    if (Is(';')) return kEmptySemicolon;
    if (Is('}')) return kEmptyBrace;
    const bool record =
        Is('[') || (Is(Tok::kName) && Ahead().kind == Tok::kChar && Ahead().ch == '=');
    const int table = Stack();
    int count = 0;
    for (;;) {
      TableField* field = m_Chunk.nodes.New<TableField>();
      if (record) {
        RecField(field);
      } else {
        field->value = ParseExpr();
      }
      Discharge(field->value);
      if (++count % (record ? kRecordFlush : kListFlush) == 0) Stack() = table;
      *tail = field;
      tail = &field->next;
      if (!Optional(',') || Is(';') || Is('}')) break;
    }
    return record ? kRecordPart : kListPart;
  }

  void RecField(TableField* field) {
    field->keyLine = T().line;
    if (Is(Tok::kName)) {
      field->named = true;
      field->name = Mark(CheckName());
      Push(1);
    } else if (Is('[')) {
      Advance();
      field->key = ParseExpr();
      Discharge(field->key);
      Check(']');
    } else {
      Error("<name> or `[' expected");
    }
    Check('=');
    field->value = ParseExpr();
  }

  // --- functions ----------------------------------------------------------------------------
  Function* Body(bool needSelf, int line) {
    Function* f = m_Chunk.nodes.New<Function>();
    f->line = line;
    f->method = needSelf;
    FuncState fs;
    fs.parent = m_Fs;
    fs.function = f;
    m_Fs = &fs;
    Check('(');
    const std::size_t mark = m_Names.Mark();
    if (!Is(')')) {
      do {
        if (Is(Tok::kDots)) {
          Advance();
          f->vararg = true;
        } else if (Is(Tok::kName)) {
          const int paramLine = T().line;
          m_Names.Push({Mark(CheckName()), paramLine});
        } else {
          Error("<name> or `...' expected");
        }
      } while (!f->vararg && Optional(','));
    }
    if (m_Names.Mark() - mark + (needSelf ? 1 : 0) > kMaxParameters) {
      Error("too many parameters (limit=" + std::to_string(kMaxParameters) + ")");
    }
    f->params = m_Names.Take(mark, m_Chunk.nodes);
    if (needSelf) Declare("self", true);
    for (const Name& param : f->params) Declare(m_Chunk.Source(param.text), true);
    if (f->vararg) {
      Declare("arg", true);
      m_Chunk.uses.tables = true;  // the vararg table gets the table tag too
    }
    fs.stack = fs.Locals();
    f->mostLocals = fs.Locals();
    Check(')');
    f->body = ParseChunk();
    f->endLine = T().line;
    CheckMatch(Tok::kEnd, 0, Tok::kFunction, 0, line);
    f->upvalues = m_Chunk.nodes.Copy(fs.upvalues.data(), fs.upvalues.size());
    m_Fs = fs.parent;
    return f;
  }

  // --- statements ---------------------------------------------------------------------------
  static bool BlockFollow(Tok kind) {
    return kind == Tok::kElse || kind == Tok::kElseif || kind == Tok::kEnd || kind == Tok::kUntil ||
           kind == Tok::kEof;
  }

  Block ParseChunk() {
    Depth depth(*this);
    Block block{};
    Stat** tail = &block.first;
    const std::size_t actives = m_Fs->actives.size();
    bool last = false;
    while (!last && !BlockFollow(T().kind)) {
      Stack() = m_Fs->Locals();
      Stat* s = Statement();
      // "return" and "break" end their block.
      last = s->kind == StatKind::kReturn || s->kind == StatKind::kBreak;
      *tail = s;
      tail = &s->next;
      Optional(';');
    }
    m_Fs->actives.resize(actives);
    Stack() = m_Fs->Locals();
    return block;
  }

  Block LoopBlock() {
    ++m_Fs->loops;
    const Block block = ParseChunk();
    --m_Fs->loops;
    return block;
  }

  // One statement, by its first token.
  Stat* Statement() {
    const int line = T().line;
    switch (T().kind) {
      case Tok::kIf:
        return If(line);
      case Tok::kWhile:
        return While(line);
      case Tok::kDo:
        return Do(line);
      case Tok::kFor:
        return For(line);
      case Tok::kRepeat:
        return Repeat(line);
      case Tok::kFunction:
        return FunctionStatement(line);
      case Tok::kLocal:
        return Local(line);
      case Tok::kName:
        return NameStatement(line);
      case Tok::kChar:
        if (!Is('%')) break;
        return NameStatement(line);
      case Tok::kReturn:
        return Return(line);
      case Tok::kBreak:
        return Break(line);
      default:
        break;
    }
    Error("<statement> expected");
  }

  // if cond then block {elseif cond then block} [else block] end
  Stat* If(int line) {
    Stat* s = NewStat(StatKind::kIf, line);
    const std::size_t mark = m_Clauses.Mark();
    do {
      IfClause clause{};
      clause.line = T().line;
      Advance();
      clause.condition = Condition();
      clause.thenLine = T().line;
      Check(Tok::kThen);
      clause.block = ParseChunk();
      m_Clauses.Push(clause);
    } while (Is(Tok::kElseif));
    s->clauses = m_Clauses.Take(mark, m_Chunk.nodes);
    if (Is(Tok::kElse)) {
      s->line2 = T().line;
      Advance();
      s->body = ParseChunk();
    }
    s->endLine = T().line;
    CheckMatch(Tok::kEnd, 0, Tok::kIf, 0, line);
    return s;
  }

  // while cond do block end
  Stat* While(int line) {
    Stat* s = NewStat(StatKind::kWhile, line);
    Advance();
    s->expr = Condition();
    s->line2 = T().line;
    Check(Tok::kDo);
    s->body = LoopBlock();
    s->endLine = T().line;
    CheckMatch(Tok::kEnd, 0, Tok::kWhile, 0, line);
    return s;
  }

  // do block end
  Stat* Do(int line) {
    Stat* s = NewStat(StatKind::kDo, line);
    Advance();
    s->body = ParseChunk();
    s->endLine = T().line;
    CheckMatch(Tok::kEnd, 0, Tok::kDo, 0, line);
    return s;
  }

  // repeat block until cond
  Stat* Repeat(int line) {
    Stat* s = NewStat(StatKind::kRepeat, line);
    Advance();
    s->body = LoopBlock();
    s->line2 = T().line;
    CheckMatch(Tok::kUntil, 0, Tok::kRepeat, 0, line);
    s->expr = Condition();
    return s;
  }

  // function name[.field | :method] body
  Stat* FunctionStatement(int line) {
    Stat* s = NewStat(StatKind::kFunction, line);
    Advance();
    const int nameLine = T().line;
    Expr* target = SingleVar(CheckName(), nameLine);
    bool needSelf = false;
    if (Is('.') || Is(':')) {
      needSelf = Is(':');
      Expr* field = NewExpr(ExprKind::kField, nameLine);
      field->line2 = T().line;
      Advance();
      Discharge(target);
      field->line3 = T().line;
      field->text = Mark(CheckName());
      Push(1);
      field->a = target;
      target = field;
    }
    if (target->kind == ExprKind::kLocal) {
      target->var->assigned = true;
      m_Assignments.push_back({target->var, nullptr, kOtherValue});
    }
    s->expr = target;
    s->function = Body(needSelf, line);
    PushClosure(s->function);
    return s;
  }

  // local name {, name} [= explist]
  Stat* Local(int line) {
    Stat* s = NewStat(StatKind::kLocal, line);
    const std::size_t mark = m_Names.Mark();
    do {
      Advance();
      const int nameLine = T().line;
      m_Names.Push({Mark(CheckName()), nameLine});
      CheckLocals(static_cast<int>(m_Names.Mark() - mark));
    } while (Is(','));
    s->names = m_Names.Take(mark, m_Chunk.nodes);
    if (Is('=')) {
      s->line2 = T().line;
      Advance();
      s->values = ExpList1Span();
    }
    FillWithNil(s->names.size(), s->values.size());
    const std::size_t first = m_Fs->actives.size();
    for (const Name& name : s->names) Declare(m_Chunk.Source(name.text), false);
    GiveValues(
        s->names.size(), [&](std::size_t i) { return m_Fs->actives[first + i].var; }, s->values);
    return s;
  }

  // return [explist]
  Stat* Return(int line) {
    Stat* s = NewStat(StatKind::kReturn, line);
    Advance();
    if (!BlockFollow(T().kind)) s->values = ExpList1Span();
    if (s->values.size() == 1) {
      const Expr* value = s->values[0];
      if (value->kind == ExprKind::kParen) value = value->a;
      if (value->kind == ExprKind::kCall || value->kind == ExprKind::kMethod) {
        m_Chunk.uses.tailCalls = true;
      }
    }
    return s;
  }

  // break
  Stat* Break(int line) {
    if (m_Fs->loops == 0) Error("no loop to break");
    Advance();
    return NewStat(StatKind::kBreak, line);
  }

  static bool IsCall(const Expr* e) {
    return e->kind == ExprKind::kCall || e->kind == ExprKind::kMethod;
  }

  // 4.0 gives the targets past the values nil, or a last call's further results, on its stack.
  void FillWithNil(std::size_t targets, std::size_t values) {
    if (values < targets) Push(static_cast<int>(targets - values));
  }

  Stat* NameStatement(int line) {
    Expr* first = VarOrFunc();
    if (IsCall(first)) {
      Stat* s = NewStat(StatKind::kCall, line);
      s->expr = first;
      return s;
    }
    if (first->kind == ExprKind::kUpvalue) Error("syntax error");
    Stat* s = NewStat(StatKind::kAssign, line);
    const std::size_t mark = m_Exprs.Mark();
    m_Exprs.Push(first);
    while (Optional(',')) {
      Expr* target = VarOrFunc();
      if (IsCall(target) || target->kind == ExprKind::kUpvalue) Error("syntax error");
      m_Exprs.Push(target);
    }
    s->line2 = T().line;
    Check('=');
    const Span<Expr*> values = ExpList1Span();
    s->targets = m_Exprs.Take(mark, m_Chunk.nodes);
    FillWithNil(s->targets.size(), values.size());
    s->values = values;
    GiveValues(
        s->targets.size(),
        [s](std::size_t i) {
          const Expr* target = s->targets[i];
          if (target->kind != ExprKind::kLocal) return static_cast<LocalVar*>(nullptr);
          target->var->assigned = true;
          return target->var;
        },
        s->values);
    return s;
  }

  Stat* For(int line) {
    m_Chunk.uses.loops = true;
    Advance();
    const int nameLine = T().line;
    const std::string_view name = CheckName();
    Stat* s = nullptr;
    const std::size_t names = m_Names.Mark();
    const std::size_t values = m_Exprs.Mark();
    if (Is('=')) {
      s = NewStat(StatKind::kNumFor, line);
      m_Names.Push({Mark(name), nameLine});
      Advance();
      LoopValue();
      Check(',');
      LoopValue();
      if (Optional(',')) {
        LoopValue();
      } else {
        Push(1);  // the step
      }
      CheckLocals(3);  // the variable, the limit and the step
    } else if (Is(',')) {
      s = NewStat(StatKind::kListFor, line);
      m_Names.Push({Mark(name), nameLine});
      Advance();
      const int valueLine = T().line;
      m_Names.Push({Mark(CheckName()), valueLine});
      if (!(Is(Tok::kName) && T().text == "in")) Error("`in' expected");
      Advance();
      LoopValue();
      CheckLocals(3);  // the table, the key and the value
      Push(2);
    } else {
      Error("`=' or `,' expected");
    }
    s->names = m_Names.Take(names, m_Chunk.nodes);
    s->values = m_Exprs.Take(values, m_Chunk.nodes);
    s->line2 = T().line;
    Check(Tok::kDo);
    const std::size_t actives = m_Fs->actives.size();
    // A numeric loop's variable starts as a number; a table loop's takes the table's keys and
    // values.
    // The counter: a numeric loop's variable, a table loop's key, from which 4.0 steps.
    LocalVar* counter = nullptr;
    for (const Name& variable : s->names) {
      LocalVar* local = Declare(m_Chunk.Source(variable.text), s->kind == StatKind::kListFor);
      if (counter == nullptr) counter = local;
    }
    if (s->kind == StatKind::kNumFor) m_Assignments.push_back({counter, nullptr, kNumberValue});
    const int hidden = s->kind == StatKind::kNumFor ? 2 : 1;
    m_Fs->loopSlots += hidden;
    s->body = LoopBlock();
    m_Fs->loopSlots -= hidden;
    s->counterAssigned = counter->assigned;
    m_Fs->actives.resize(actives);
    s->endLine = T().line;
    CheckMatch(Tok::kEnd, 0, Tok::kFor, 0, line);
    return s;
  }

  void LoopValue() {
    Expr* e = ParseExpr();
    m_Exprs.Push(e);
    Discharge(e);
  }

  Lexer m_Lexer;
  Token m_Token;
  Token m_Ahead;
  bool m_HasAhead = false;
  Chunk& m_Chunk;
  std::vector<Assignment> m_Assignments;
  ListStack<Expr*> m_Exprs;
  ListStack<Name> m_Names;
  ListStack<IfClause> m_Clauses;
  FuncState* m_Fs = nullptr;
  int m_Depth = 0;
};

}  // namespace

void Parse(std::string_view source, Chunk& chunk) { Parser(source, chunk).Run(); }

}  // namespace lua40
