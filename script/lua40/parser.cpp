#include "script/lua40/parser.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace lua40 {

namespace {

bool IsArithmetic(BinaryOp op) { return op <= BinaryOp::kPow; }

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
    default:
      *result = std::pow(a, b);
      break;
  }
  return !std::isnan(*result);
}

}  // namespace

void Annotate(Expr* e) {
  const Expr* a = e->a;
  const Expr* b = e->b;
  switch (e->kind) {
    case ExprKind::kNumber:
      e->number = std::strtod(std::string(e->text).c_str(), nullptr);
      e->numeral = e->literal = true;
      return;
    case ExprKind::kParen:
      e->numeral = a->numeral;
      e->literal = a->literal;
      e->number = a->number;
      e->keepsValue = a->keepsValue;
      e->trueKeeps = a->trueKeeps;
      e->falseKeeps = a->falseKeeps;
      return;
    case ExprKind::kMinus:
      if (a->literal) {
        // 4.0 negates the literal as it loads it: -0 is the integer 0.
        e->literal = e->numeral = true;
        e->number = a->number == 0 ? 0.0 : -a->number;
      } else if (a->numeral) {
        e->negativeZero = a->number == 0;
        e->numeral = !e->negativeZero;
        e->number = -a->number;
      }
      return;
    case ExprKind::kNot:
      e->keepsValue = a->falseKeeps;
      e->trueKeeps = a->falseKeeps;
      e->falseKeeps = a->trueKeeps;
      return;
    case ExprKind::kBinary:
      if (IsArithmetic(e->op)) {
        double result = 0;
        if (a->numeral && b->numeral && Fold(e->op, a->number, b->number, &result)) {
          e->negativeZero = result == 0 && std::signbit(result);
          e->numeral = !e->negativeZero;
          e->number = result;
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
      return;
    default:
      return;
  }
}

namespace {

// Walks the operands whose values `e` may pass on: answers true as soon as one can hold a table
// by its kind, or `local` answers true for a local among them. The left operands of a chain are
// walked in a loop; the right ones nest only as deep as the parser lets them.
template <class OnLocal>
bool MayPassOnTable(const Expr* e, OnLocal&& local) {
  for (;;) {
    switch (e->kind) {
      case ExprKind::kNil:
      case ExprKind::kNumber:
      case ExprKind::kString:
      case ExprKind::kFunction:
      case ExprKind::kNot:
        return false;
      case ExprKind::kLocal:
        return local(e->var);
      case ExprKind::kParen:
      case ExprKind::kMinus:
        e = e->a;
        continue;
      case ExprKind::kBinary:
        if (IsComparison(e->op)) return false;  // 1 or nil
        if (MayPassOnTable(e->b, local)) return true;
        e = e->a;
        continue;
      default:
        return true;
    }
  }
}

// A value given to a local; null for one that may be anything.
struct Assignment {
  LocalVar* local;
  const Expr* value;
};

// Marks the locals that may hold a table: those given such a value, then those given a value
// that passes on the value of a local that may. Every value is walked once.
void SettleLocals(const std::vector<Assignment>& assignments, Arena<LocalUse>& uses) {
  std::vector<LocalVar*> marked;
  for (const Assignment& assignment : assignments) {
    LocalVar* local = assignment.local;
    if (local->mayHoldTable) continue;
    const bool may = assignment.value == nullptr ||
                     MayPassOnTable(assignment.value, [local, &uses](LocalVar* source) {
                       LocalUse* use = uses.New();
                       use->local = local;
                       use->next = source->uses;
                       source->uses = use;
                       return source->mayHoldTable;
                     });
    if (!may) continue;
    local->mayHoldTable = true;
    marked.push_back(local);
  }
  while (!marked.empty()) {
    const LocalVar* local = marked.back();
    marked.pop_back();
    for (const LocalUse* use = local->uses; use != nullptr; use = use->next) {
      if (use->local->mayHoldTable) continue;
      use->local->mayHoldTable = true;
      marked.push_back(use->local);
    }
  }
}

constexpr int kMaxDepth = 200;  // deeper nesting is refused rather than overflowing the stack
constexpr int kMaxUpvalues = 32;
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
  std::vector<ActiveLocal> actives;
  int loops = 0;

  LocalVar* FindLocal(std::string_view name) const {
    for (auto it = actives.rbegin(); it != actives.rend(); ++it) {
      if (it->name == name) return it->var;
    }
    return nullptr;
  }
};

class Parser {
 public:
  Parser(const TokenList& tokens, Chunk& chunk) : m_Tokens(tokens.tokens), m_Chunk(chunk) {}

  void Run() {
    FuncState main;
    m_Fs = &main;
    m_Chunk.main = ParseChunk();
    if (T().kind != Tok::kEof) Error("<eof> expected");
    SettleLocals(m_Assignments, m_Chunk.localUses);
  }

 private:
  // --- tokens -------------------------------------------------------------------------------
  const Token& T() const { return m_Tokens[m_Pos]; }
  const Token& Ahead() const {
    return m_Pos + 1 < m_Tokens.size() ? m_Tokens[m_Pos + 1] : m_Tokens.back();
  }
  void Advance() {
    if (m_Pos + 1 < m_Tokens.size()) ++m_Pos;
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

  struct Depth {
    explicit Depth(Parser& parser) : m_Parser(parser) {
      if (++m_Parser.m_Depth > kMaxDepth) m_Parser.Error("chunk has too many syntax levels");
    }
    ~Depth() { --m_Parser.m_Depth; }
    Parser& m_Parser;
  };

  // --- nodes --------------------------------------------------------------------------------
  Expr* NewExpr(ExprKind kind, int line) {
    Expr* e = m_Chunk.exprs.New();
    e->kind = kind;
    e->line = line;
    return e;
  }
  Stat* NewStat(StatKind kind, int line) {
    Stat* s = m_Chunk.stats.New();
    s->kind = kind;
    s->line = line;
    return s;
  }

  // --- names --------------------------------------------------------------------------------
  // A new local; `anything` for one whose values cannot be followed.
  void Declare(std::string_view name, bool anything) {
    LocalVar* local = m_Chunk.locals.New();
    m_Fs->actives.push_back({name, local});
    if (anything) m_Assignments.push_back({local, nullptr});
  }

  // The values of a local statement or an assignment: the i-th target takes the i-th value,
  // nil past the last, or the further results of a last call. `local(i)` is the i-th target's
  // local, null for a target that is no local.
  template <class TargetLocal>
  void GiveValues(std::size_t targets, TargetLocal&& local, const std::vector<Expr*>& values) {
    const bool moreResults = !values.empty() && IsCallResult(values.back());
    for (std::size_t i = 0; i < targets; ++i) {
      LocalVar* target = local(i);
      if (target == nullptr) continue;
      if (i < values.size()) {
        m_Assignments.push_back({target, values[i]});
      } else if (moreResults) {
        m_Assignments.push_back({target, nullptr});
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
      e->text = name;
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
    e->text = name;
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
    Upvalue upvalue{name, found != nullptr};
    if (found == nullptr) {
      if (m_Fs->parent == nullptr) ErrorAt("cannot access upvalue in main", name);
      if (IsLua51OnlyKeyword(name)) m_Chunk.uses.keywordGlobals = true;
    } else if (level != 1) {
      ErrorAt("upvalue must be global or local to immediately outer scope", name);
    }
    std::vector<Upvalue>& list = m_Fs->function->upvalues;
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
    e->text = name;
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

  Expr* SubExpr(int limit) {
    Depth depth(*this);
    Expr* e = nullptr;
    if (Is(Tok::kNot) || Is('-')) {
      e = NewExpr(Is(Tok::kNot) ? ExprKind::kNot : ExprKind::kMinus, T().line);
      Advance();
      e->a = SubExpr(kUnaryPriority);
      Annotate(e);
    } else {
      e = SimpleExp();
    }
    BinaryOp op;
    while (BinaryOf(T(), &op) && kPriorities[static_cast<int>(op)].left > limit) {
      Expr* binary = NewExpr(ExprKind::kBinary, e->line);
      binary->op = op;
      binary->line2 = T().line;
      Advance();
      if (op == BinaryOp::kConcat) m_Chunk.uses.concat = true;
      if (IsOrder(op)) m_Chunk.uses.order = true;
      binary->a = e;
      binary->b = SubExpr(kPriorities[static_cast<int>(op)].right);
      Annotate(binary);
      e = binary;
    }
    return e;
  }

  Expr* ParseExpr() { return SubExpr(-1); }

  Expr* SimpleExp() {
    const int line = T().line;
    switch (T().kind) {
      case Tok::kNumber: {
        Expr* e = NewExpr(ExprKind::kNumber, line);
        e->text = T().text;
        Annotate(e);
        Advance();
        return e;
      }
      case Tok::kString: {
        Expr* e = NewExpr(ExprKind::kString, line);
        e->index = T().string;
        Advance();
        return e;
      }
      case Tok::kNil:
        Advance();
        return NewExpr(ExprKind::kNil, line);
      case Tok::kFunction: {
        Advance();
        Expr* e = NewExpr(ExprKind::kFunction, line);
        e->function = Body(false, line);
        return e;
      }
      case Tok::kName:
        return VarOrFunc();
      case Tok::kChar:
        if (Is('{')) return Constructor();
        if (Is('%')) return VarOrFunc();
        if (Is('(')) {
          // 4.0 takes no suffix after a parenthesised expression.
          Expr* e = NewExpr(ExprKind::kParen, line);
          Advance();
          e->a = ParseExpr();
          e->line3 = T().line;
          Check(')');
          Annotate(e);
          return e;
        }
        break;
      default:
        break;
    }
    Error("<expression> expected");
  }

  Expr* VarOrFunc() {
    Depth depth(*this);
    const int line = T().line;
    Expr* e = nullptr;
    if (Optional('%')) {
      const int nameLine = T().line;
      e = UpvalueOf(CheckName(), nameLine);
      e->line = line;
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
        field->line3 = T().line;
        field->text = CheckName();
        field->a = e;
        e = field;
      } else if (t.kind == Tok::kChar && t.ch == '[') {
        Expr* index = NewExpr(ExprKind::kIndex, e->line);
        index->line2 = t.line;
        Advance();
        index->a = e;
        index->b = ParseExpr();
        index->line3 = T().line;
        Check(']');
        e = index;
      } else if (t.kind == Tok::kChar && t.ch == ':') {
        Expr* method = NewExpr(ExprKind::kMethod, e->line);
        method->line2 = t.line;
        Advance();
        method->text = CheckName();
        if (IsLua51OnlyKeyword(method->text)) {
          // Written as a helper call around the object: it nests.
          m_Chunk.uses.keywordMethods = true;
          ++nested;
          if (++m_Depth > kMaxDepth) Error("chunk has too many syntax levels");
        }
        method->a = e;
        FuncArgs(method);
        e = method;
      } else if ((t.kind == Tok::kChar && (t.ch == '(' || t.ch == '{')) || t.kind == Tok::kString) {
        Expr* call = NewExpr(ExprKind::kCall, e->line);
        call->a = e;
        FuncArgs(call);
        e = call;
      } else {
        m_Depth -= nested;
        return e;
      }
    }
  }

  void FuncArgs(Expr* call) {
    call->line2 = T().line;
    if (Is('(')) {
      const int line = T().line;
      Advance();
      if (!Is(')')) ExpList1(call->list);
      call->line3 = T().line;
      CheckMatch(Tok::kChar, ')', Tok::kChar, '(', line);
    } else if (Is('{')) {
      call->argsWritten = false;
      call->list.push_back(Constructor());
      call->line3 = call->list.back()->line3;
    } else if (Is(Tok::kString)) {
      call->argsWritten = false;
      Expr* text = NewExpr(ExprKind::kString, T().line);
      text->index = T().string;
      call->list.push_back(text);
      call->line3 = T().line;
      Advance();
    } else {
      Error("function arguments expected");
    }
  }

  void ExpList1(std::vector<Expr*>& list) {
    list.push_back(ParseExpr());
    while (Optional(',')) list.push_back(ParseExpr());
  }

  // --- constructors -------------------------------------------------------------------------
  enum PartKind { kListPart, kRecordPart, kEmptySemicolon, kEmptyBrace };

  Expr* Constructor() {
    Depth depth(*this);
    Expr* table = NewExpr(ExprKind::kTable, T().line);
    m_Chunk.uses.tables = true;
    const int line = T().line;
    Check('{');
    const PartKind first = ConstructorPart(table);
    if (Optional(';')) {
      const PartKind second = ConstructorPart(table);
      if (first == second) Error("invalid constructor syntax");
    }
    table->line3 = T().line;
    CheckMatch(Tok::kChar, '}', Tok::kChar, '{', line);
    return table;
  }

  PartKind ConstructorPart(Expr* table) {
    if (Is(';')) return kEmptySemicolon;
    if (Is('}')) return kEmptyBrace;
    const bool record =
        Is('[') || (Is(Tok::kName) && Ahead().kind == Tok::kChar && Ahead().ch == '=');
    if (record) {
      RecField(table);
    } else {
      ListItem(table);
    }
    while (Optional(',')) {
      if (Is(';') || Is('}')) break;
      if (record) {
        RecField(table);
      } else {
        ListItem(table);
      }
    }
    return record ? kRecordPart : kListPart;
  }

  void ListItem(Expr* table) {
    TableField field;
    field.value = ParseExpr();
    table->fields.push_back(field);
  }

  void RecField(Expr* table) {
    TableField field;
    field.keyLine = T().line;
    if (Is(Tok::kName)) {
      field.named = true;
      field.name = CheckName();
    } else if (Is('[')) {
      Advance();
      field.key = ParseExpr();
      Check(']');
    } else {
      Error("<name> or `[' expected");
    }
    Check('=');
    field.value = ParseExpr();
    table->fields.push_back(field);
  }

  // --- functions ----------------------------------------------------------------------------
  Function* Body(bool needSelf, int line) {
    Function* f = m_Chunk.functions.New();
    f->line = line;
    FuncState fs;
    fs.parent = m_Fs;
    fs.function = f;
    m_Fs = &fs;
    Check('(');
    if (needSelf) {
      f->params.push_back("self");
      f->paramLines.push_back(line);
    }
    if (!Is(')')) {
      do {
        if (Is(Tok::kDots)) {
          Advance();
          f->vararg = true;
        } else if (Is(Tok::kName)) {
          f->paramLines.push_back(T().line);
          f->params.push_back(CheckName());
        } else {
          Error("<name> or `...' expected");
        }
      } while (!f->vararg && Optional(','));
    }
    for (std::string_view param : f->params) Declare(param, true);
    if (f->vararg) Declare("arg", true);
    Check(')');
    f->body = ParseChunk();
    f->endLine = T().line;
    CheckMatch(Tok::kEnd, 0, Tok::kFunction, 0, line);
    m_Fs = fs.parent;
    return f;
  }

  // --- statements ---------------------------------------------------------------------------
  static bool BlockFollow(Tok kind) {
    return kind == Tok::kElse || kind == Tok::kElseif || kind == Tok::kEnd || kind == Tok::kUntil ||
           kind == Tok::kEof;
  }

  Block* ParseChunk() {
    Depth depth(*this);
    Block* block = m_Chunk.blocks.New();
    const std::size_t actives = m_Fs->actives.size();
    bool last = false;
    while (!last && !BlockFollow(T().kind)) {
      last = Statement(block);
      Optional(';');
    }
    m_Fs->actives.resize(actives);
    return block;
  }

  Block* LoopBlock() {
    ++m_Fs->loops;
    Block* block = ParseChunk();
    --m_Fs->loops;
    return block;
  }

  // Answers whether the statement must be the block's last.
  bool Statement(Block* block) {
    const int line = T().line;
    switch (T().kind) {
      case Tok::kIf: {
        Stat* s = NewStat(StatKind::kIf, line);
        do {
          s->valueLines.push_back(T().line);
          Advance();
          s->values.push_back(ParseExpr());
          s->thenLines.push_back(T().line);
          Check(Tok::kThen);
          s->blocks.push_back(ParseChunk());
        } while (Is(Tok::kElseif));
        if (Is(Tok::kElse)) {
          s->elseLine = T().line;
          Advance();
          s->elseBody = ParseChunk();
        }
        s->endLine = T().line;
        CheckMatch(Tok::kEnd, 0, Tok::kIf, 0, line);
        block->stats.push_back(s);
        return false;
      }
      case Tok::kWhile: {
        Stat* s = NewStat(StatKind::kWhile, line);
        Advance();
        s->expr = ParseExpr();
        s->line2 = T().line;
        Check(Tok::kDo);
        s->body = LoopBlock();
        s->endLine = T().line;
        CheckMatch(Tok::kEnd, 0, Tok::kWhile, 0, line);
        block->stats.push_back(s);
        return false;
      }
      case Tok::kDo: {
        Stat* s = NewStat(StatKind::kDo, line);
        Advance();
        s->body = ParseChunk();
        s->endLine = T().line;
        CheckMatch(Tok::kEnd, 0, Tok::kDo, 0, line);
        block->stats.push_back(s);
        return false;
      }
      case Tok::kFor:
        block->stats.push_back(For(line));
        return false;
      case Tok::kRepeat: {
        Stat* s = NewStat(StatKind::kRepeat, line);
        Advance();
        s->body = LoopBlock();
        s->line2 = T().line;
        CheckMatch(Tok::kUntil, 0, Tok::kRepeat, 0, line);
        s->expr = ParseExpr();
        block->stats.push_back(s);
        return false;
      }
      case Tok::kFunction: {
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
          field->line3 = T().line;
          field->text = CheckName();
          field->a = target;
          target = field;
        }
        s->targets.push_back(target);
        s->function = Body(needSelf, line);
        block->stats.push_back(s);
        return false;
      }
      case Tok::kLocal: {
        Stat* s = NewStat(StatKind::kLocal, line);
        do {
          Advance();
          s->nameLines.push_back(T().line);
          s->names.push_back(CheckName());
        } while (Is(','));
        if (Is('=')) {
          s->line2 = T().line;
          Advance();
          ExpList1(s->values);
        }
        const std::size_t first = m_Fs->actives.size();
        for (std::string_view name : s->names) Declare(name, false);
        GiveValues(
            s->names.size(), [&](std::size_t i) { return m_Fs->actives[first + i].var; },
            s->values);
        block->stats.push_back(s);
        return false;
      }
      case Tok::kName:
        block->stats.push_back(NameStatement(line));
        return false;
      case Tok::kChar:
        if (Is('%')) {
          block->stats.push_back(NameStatement(line));
          return false;
        }
        break;
      case Tok::kReturn: {
        Stat* s = NewStat(StatKind::kReturn, line);
        Advance();
        if (!BlockFollow(T().kind)) ExpList1(s->values);
        if (s->values.size() == 1) {
          const Expr* value = s->values[0];
          if (value->kind == ExprKind::kParen) value = value->a;
          if (value->kind == ExprKind::kCall || value->kind == ExprKind::kMethod) {
            m_Chunk.uses.tailCalls = true;
          }
        }
        block->stats.push_back(s);
        return true;
      }
      case Tok::kBreak: {
        if (m_Fs->loops == 0) Error("no loop to break");
        Advance();
        block->stats.push_back(NewStat(StatKind::kBreak, line));
        return true;
      }
      default:
        break;
    }
    Error("<statement> expected");
  }

  static bool IsCall(const Expr* e) {
    return e->kind == ExprKind::kCall || e->kind == ExprKind::kMethod;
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
    s->targets.push_back(first);
    while (Optional(',')) {
      Expr* target = VarOrFunc();
      if (IsCall(target) || target->kind == ExprKind::kUpvalue) Error("syntax error");
      s->targets.push_back(target);
    }
    s->line2 = T().line;
    Check('=');
    ExpList1(s->values);
    GiveValues(
        s->targets.size(), [s](std::size_t i) { return s->targets[i]->var; }, s->values);
    return s;
  }

  Stat* For(int line) {
    m_Chunk.uses.loops = true;
    Advance();
    const int nameLine = T().line;
    const std::string_view name = CheckName();
    Stat* s = nullptr;
    if (Is('=')) {
      s = NewStat(StatKind::kNumFor, line);
      s->names.push_back(name);
      s->nameLines.push_back(nameLine);
      Advance();
      s->values.push_back(ParseExpr());
      Check(',');
      s->values.push_back(ParseExpr());
      if (Optional(',')) s->values.push_back(ParseExpr());
    } else if (Is(',')) {
      s = NewStat(StatKind::kListFor, line);
      s->names.push_back(name);
      s->nameLines.push_back(nameLine);
      Advance();
      s->nameLines.push_back(T().line);
      s->names.push_back(CheckName());
      if (!(Is(Tok::kName) && T().text == "in")) Error("`in' expected");
      Advance();
      s->values.push_back(ParseExpr());
    } else {
      Error("`=' or `,' expected");
    }
    s->line2 = T().line;
    Check(Tok::kDo);
    const std::size_t actives = m_Fs->actives.size();
    // A numeric loop's variable starts as a number; a table loop's takes the table's keys and
    // values.
    for (std::string_view variable : s->names) Declare(variable, s->kind == StatKind::kListFor);
    s->body = LoopBlock();
    m_Fs->actives.resize(actives);
    s->endLine = T().line;
    CheckMatch(Tok::kEnd, 0, Tok::kFor, 0, line);
    return s;
  }

  const std::vector<Token>& m_Tokens;
  std::size_t m_Pos = 0;
  Chunk& m_Chunk;
  std::vector<Assignment> m_Assignments;
  FuncState* m_Fs = nullptr;
  int m_Depth = 0;
};

}  // namespace

void Parse(const TokenList& tokens, Chunk& chunk) { Parser(tokens, chunk).Run(); }

bool MayHoldTable(const Expr* e) {
  return MayPassOnTable(e, [](const LocalVar* var) { return var->mayHoldTable; });
}

}  // namespace lua40
