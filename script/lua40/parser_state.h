#pragma once
// The parser's state and steps, shared by its two files: parser.cpp (tokens, names, 4.0's stack
// and statements) and parse_expr.cpp (expressions, constructors and functions). It reads the
// chunk as 4.0's parser does, counting 4.0's limits as it goes.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/lua40/lexer.h"
#include "script/lua40/syntax.h"
#include "script/lua40/values.h"

namespace lua40::parsing {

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
  std::vector<int> constants;  // the texts it entered in 4.0's list of constants, by number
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

  void Run();

 private:
  // --- tokens -------------------------------------------------------------------------------
  const Token& T() const { return m_Token; }
  const Token& Ahead();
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

  std::string LastTokenText() const;

  [[noreturn]] void Error(const std::string& message) const;
  [[noreturn]] void ErrorAt(const std::string& message, std::string_view token) const;
  static std::string Quoted(Tok kind, char ch) { return "`" + TokenName(kind, ch) + "'"; }

  void Check(char c) {
    if (!Is(c)) Error(Quoted(Tok::kChar, c) + " expected");
    Advance();
  }
  void Check(Tok kind);
  void CheckMatch(Tok what, char whatChar, Tok who, char whoChar, int where);
  std::string_view CheckName();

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
  void CheckLocals(int adding);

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
  LocalVar* Declare(std::string_view name, bool anything);

  // The values of a local statement or an assignment: the i-th target takes the i-th value,
  // nil past the last, or the further results of a last call. `local(i)` is the i-th target's
  // local, null for a target that is no local.
  template <class TargetLocal>
  void GiveValues(std::size_t targets, TargetLocal&& local, Span<Expr*> values);

  static bool IsCallResult(const Expr* e);

  Expr* SingleVar(std::string_view name, int line);

  Expr* Global(std::string_view name, int line);

  Expr* UpvalueOf(std::string_view name, int line);

  // Where 4.0 enters a text in `fs`'s constants (a global's, a field's or a method's name, a
  // literal): a text keeps one hint for every function, the place the last function that entered
  // it gave it, and is entered once more where the hint does not find it. A `%` upvalue of a
  // global is told apart by this place in the enclosing function, so a name entered by another
  // function between two of them makes a second upvalue.
  int Constant(FuncState& fs, std::string_view text);
  struct ConstantText {
    int number;
    int hint;
  };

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

  Value SubExpr(int limit);

  Expr* ParseExpr() { return SubExpr(-1).e; }

  // A condition is tested and taken off 4.0's stack.
  Expr* Condition();

  // 4.0 puts a function's upvalues on its stack, then the function in their place.
  void PushClosure(const Function* f);

  Value SimpleExp();

  // Leaves a call's value or an upvalue on 4.0's stack, a field's table and key, a variable
  // nothing.
  Expr* VarOrFunc();

  void FuncArgs(Expr* call, Text method);

  // Pushes the expressions on the list stack, and each value on 4.0's.
  void ExpList1();
  Span<Expr*> ExpList1Span();

  // --- constructors -------------------------------------------------------------------------
  enum PartKind { kListPart, kRecordPart, kEmptySemicolon, kEmptyBrace };

  Expr* Constructor();

  // Adds the part's fields after `*tail`, which it leaves at the last.
  PartKind ConstructorPart(TableField**& tail);

  void RecField(TableField* field);

  // --- functions ----------------------------------------------------------------------------
  Function* Body(bool needSelf, int line);

  // --- statements ---------------------------------------------------------------------------
  static bool BlockFollow(Tok kind);

  Block ParseChunk();

  Block LoopBlock();

  // One statement, by its first token.
  Stat* Statement();

  // if cond then block {elseif cond then block} [else block] end
  Stat* If(int line);

  // while cond do block end
  Stat* While(int line);

  // do block end
  Stat* Do(int line);

  // repeat block until cond
  Stat* Repeat(int line);

  // function name[.field | :method] body
  Stat* FunctionStatement(int line);

  // local name {, name} [= explist]
  Stat* Local(int line);

  // return [explist]
  Stat* Return(int line);

  // break
  Stat* Break(int line);

  static bool IsCall(const Expr* e);

  // 4.0 gives the targets past the values nil, or a last call's further results, on its stack.
  void FillWithNil(std::size_t targets, std::size_t values);

  Stat* NameStatement(int line);

  Stat* For(int line);

  void LoopValue();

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
  std::unordered_map<std::string, ConstantText> m_Constants;
  int m_Depth = 0;
};

}  // namespace lua40::parsing
