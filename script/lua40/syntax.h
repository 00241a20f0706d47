#pragma once
// The syntax tree of a 4.0 chunk as the parser leaves it for the emitter: names already
// resolved to locals, upvalues or globals, and the line of every token the emitter writes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace lua40 {

struct Function;

enum class BinaryOp : std::uint8_t {
  kAdd,
  kSub,
  kMul,
  kDiv,
  kPow,
  kConcat,
  kEq,
  kNe,
  kLt,
  kLe,
  kGt,
  kGe,
  kAnd,
  kOr,
};

enum class ExprKind : std::uint8_t {
  kNil,
  kNumber,    // text
  kString,    // string: index of the decoded value
  kFunction,  // function
  kLocal,     // text: the name
  kGlobal,    // text: the name
  kUpvalue,   // index: the position in the enclosing function's upvalue list
  kIndex,     // a[b]
  kField,     // a.text
  kCall,      // a(list)
  kMethod,    // a:text(list)
  kParen,     // (a)
  kBinary,    // a op b
  kNot,       // not a
  kMinus,     // -a
  kTable,     // list; fields
};

struct Expr;
struct Stat;

// Where a name or a numeral stands in the source, or a decoded string in the chunk's strings: a
// node keeps two numbers where a view would keep a pointer and a size.
struct Text {
  std::uint32_t offset;
  std::uint32_t length;
};

// A run of items that the chunk's arena holds, made once its length is known.
template <class T>
struct Span {
  T* items;
  std::uint32_t count;
  std::size_t size() const { return count; }
  bool empty() const { return count == 0; }
  T& operator[](std::size_t i) const { return items[i]; }
  T& back() const { return items[count - 1]; }
  T* begin() const { return items; }
  T* end() const { return items + count; }
};

// What the translation can tell of a value: whether it may be a number, a text, or anything
// else (nil, a table, a function: a value whose tag takes operator methods). An operator asks no
// method of a number and a number, nor "lt" of a text and a text.
enum ValueKinds : unsigned char {
  kNumberValue = 1,
  kTextValue = 2,
  kOtherValue = 4,
  kAnyValue = kNumberValue | kTextValue | kOtherValue,
};

// How a value reaches what it is given to: as it is, through arithmetic (a number, or anything
// a tag method answers), through a concatenation (a text, or anything), or through arithmetic
// then a concatenation.
enum class ValuePath : unsigned char { kSame, kArithmetic, kConcat, kConcatOfArithmetic };

// A local variable, for what it can hold: a parameter or a table loop's variable anything; any
// other local what the values given to it can be.
struct LocalUse;
struct LocalVar {
  unsigned char kinds;  // ValueKinds
  bool assigned;        // by an assignment or a function statement, after it was declared
  LocalUse* uses;       // the locals given values that pass this one's on
};

struct LocalUse {
  LocalVar* local;
  LocalUse* next;
  ValuePath path;
};

// A constructor's items in order, as a list: a table may hold many, each kept once.
struct TableField {
  union {
    Expr* key;  // "[key] = value"; null for a list item
    Text name;  // "name = value"
  };
  Expr* value;
  TableField* next;
  int keyLine;
  bool named;
};

// A call's arguments, and a method's name.
struct CallArgs {
  Span<Expr*> list;
  Text method;
};

// A node is four words: a script may hold one for every two of its bytes ("+1"). What a kind
// needs beyond them is kept apart (a call's arguments), or derived (a numeral's value: see
// NumberOf).
struct Expr {
  ExprKind kind;
  BinaryOp op;
  // Numbers: whether 5.1 folds the written expression to a constant (NumberOf); whether 4.0
  // reads it as a literal (a number under parentheses and minus signs, where -0 is 0); and
  // whether folding would give -0, which 5.1 merges with 0 in its constants.
  bool numeral : 1;
  bool literal : 1;
  bool negativeZero : 1;
  // The values 4.0's jumps keep (see the emitter's "not"): whether the expression's value may
  // be other than 1 when it is true, and whether its true or false exits may carry a tested
  // value.
  bool keepsValue : 1;
  bool trueKeeps : 1;
  bool falseKeeps : 1;
  bool argsWritten : 1;  // false for f"text" and f{...}
  // Found by the scan once the parse is done (facts.h): what the value may be (ValueKinds), and
  // whether it runs no script and reads only names and constants (a constructor: only such
  // values, on one line).
  mutable unsigned char kinds : 3;
  mutable bool quiet : 1;
  mutable bool planned : 1;  // the plan holds a form of the node's own (plan.h)
  // Whether it holds an order that may ask a method, a constructor or a function: what the
  // planner reads of an expression (facts.h).
  mutable bool chosen : 1;
  // A constructor that may name a key twice, where the key 4.0 keeps is not 5.1's (facts.h).
  mutable bool keysTwice : 1;
  int line;   // the first token
  int line2;  // the operator, '[', '.', a method's name, '(' or '{'
  int line3;  // ']', ')' or '}'
  union {
    Expr* a;              // operand, object or callee
    LocalVar* var;        // kLocal
    Function* function;   // kFunction
    std::uint32_t index;  // kUpvalue: the position in the enclosing function's upvalue list
  };
  union {
    Expr* b;               // kIndex, kBinary
    Text text;             // names, numerals; kString: the decoded value; kField: the field
    const CallArgs* args;  // kCall, kMethod
    TableField* fields;    // kTable
  };
};
static_assert(sizeof(Expr) == 4 * sizeof(void*) || sizeof(void*) != 8);

// Whether the expression's value may be nil: a table's key that may be nil is looked at before
// the table is read (4.0 refuses it where 5.1 reads nil). What a local can hold is known once
// its function is read (`localsKnown`): before, any local may be nil.
inline bool MayBeNil(const Expr* e, bool localsKnown) {
  switch (e->kind) {
    case ExprKind::kNumber:
    case ExprKind::kString:
    case ExprKind::kFunction:
    case ExprKind::kTable:
      return false;
    case ExprKind::kLocal:
      return !localsKnown || (e->var->kinds & kOtherValue) != 0;
    default:
      return !e->numeral;
  }
}

inline bool IsComparison(BinaryOp op) { return op >= BinaryOp::kEq && op <= BinaryOp::kGe; }
// < <= > >=, which 4.0 asks the "lt" tag methods for.
inline bool IsOrder(BinaryOp op) { return op >= BinaryOp::kLt && op <= BinaryOp::kGe; }
// + - * / ^
inline bool IsArithmetic(BinaryOp op) { return op <= BinaryOp::kPow; }

// Sets the flags above from the node's operands, which are complete, given the operands'
// values where they are numerals; answers the node's own value where it is one.
double Annotate(Expr* e, std::string_view source, double a = 0, double b = 0);

// The value of a numeral expression, as 5.1 folds it.
double NumberOf(const Expr* e, std::string_view source);

struct Upvalue {
  std::string_view name;
  bool parentLocal;  // a local of the enclosing function, else a global
  LocalVar* var;     // that local
  int constant;      // a global's place in the enclosing function's constants (4.0's)
};

struct Name {
  Text text;
  int line;
};

// Statements in order, as a list.
struct Block {
  Stat* first;
};

struct Function {
  int line;  // "function"
  int endLine;
  bool method;  // "self" comes before the parameters
  bool vararg;
  Span<Name> params;
  Span<Upvalue> upvalues;
  Block body;
  int mostLocals = 0;  // the most locals it holds at once, its parameters too, as 4.0 counts them
  mutable bool quiet = false;    // its body runs no script but its orders' "lt" calls (facts.h)
  mutable bool planned = false;  // the plan holds a form of its own (plan.h)
};

enum class StatKind : std::uint8_t {
  kLocal,     // names = values
  kAssign,    // targets = values
  kCall,      // expr
  kDo,        // body
  kWhile,     // expr, body
  kRepeat,    // body, expr
  kIf,        // clauses, body (the else part)
  kNumFor,    // names[0] = values[0], values[1] [, values[2]]
  kListFor,   // names[0], names[1] in values[0]
  kFunction,  // expr = function
  kReturn,    // values
  kBreak,
};

struct IfClause {
  Expr* condition;
  Block block;
  int line;  // "if" or "elseif"
  int thenLine;
};

// A statement is eight words; its kind says which members it uses.
struct Stat {
  StatKind kind;
  bool counterAssigned;  // kNumFor, kListFor: whether the body assigns the first variable
  // A loop that runs no script but its orders' own "lt" calls, and has such orders, and whether
  // the statement holds what the planner chooses a form of (facts.h); whether the plan holds a
  // form of the statement's own (plan.h).
  mutable bool quiet : 1;
  mutable bool chosen : 1;
  mutable bool planned : 1;
  int line;
  int line2;  // '=', "do" or "until"; kIf: "else"
  int endLine;
  Stat* next;
  Block body;
  union {
    Span<Expr*> values;
    Span<IfClause> clauses;
  };
  union {
    Span<Name> names;
    Span<Expr*> targets;
    struct {
      Expr* expr;
      Function* function;
    };
  };
};

static_assert(sizeof(Stat) == 8 * sizeof(void*) || sizeof(void*) != 8);

// A name or a constant, which has no operands.
inline bool IsLeaf(const Expr* e) {
  switch (e->kind) {
    case ExprKind::kNil:
    case ExprKind::kNumber:
    case ExprKind::kString:
    case ExprKind::kLocal:
    case ExprKind::kGlobal:
    case ExprKind::kUpvalue:
      return true;
    default:
      return false;
  }
}

// The line of an expression's or a statement's last token, where 4.0 runs what ends it: an
// operator once its last operand is read, a call once its arguments are.
inline int LastLine(const Expr* e) {
  for (;;) {
    switch (e->kind) {
      case ExprKind::kBinary:
        e = e->b;
        continue;
      case ExprKind::kNot:
      case ExprKind::kMinus:
        e = e->a;
        continue;
      case ExprKind::kIndex:
      case ExprKind::kField:
      case ExprKind::kCall:
      case ExprKind::kMethod:
      case ExprKind::kParen:
      case ExprKind::kTable:
        return e->line3;
      case ExprKind::kFunction:
        return e->function->endLine;
      default:
        return e->line;
    }
  }
}

inline int LastLine(const Stat* s) {
  switch (s->kind) {
    case StatKind::kLocal:
      return s->values.empty() ? s->names.back().line : LastLine(s->values.back());
    case StatKind::kAssign:
      return LastLine(s->values.back());
    case StatKind::kReturn:
      return s->values.empty() ? s->line : LastLine(s->values.back());
    case StatKind::kCall:
    case StatKind::kRepeat:
      return LastLine(s->expr);
    case StatKind::kFunction:
      return s->function->endLine;
    case StatKind::kBreak:
      return s->line;
    default:
      return s->endLine;
  }
}

// The line of the last token of a loop's body, or of its "do" where it has none: 4.0's loop steps
// there.
inline int BodyEndLine(const Stat* loop) {
  const Stat* last = loop->body.first;
  if (last == nullptr) return loop->line2;
  while (last->next != nullptr) last = last->next;
  return LastLine(last);
}

// The line of the first statement of a loop's body, or of its step where it has none: where each
// round starts.
inline int BodyStartLine(const Stat* loop) {
  return loop->body.first != nullptr ? loop->body.first->line : BodyEndLine(loop);
}

// What the emitter needs beyond the tree: which runtime helpers the chunk uses.
struct ChunkUses {
  bool concat = false;
  bool order = false;  // < <= > >=
  bool pow = false;    // ^
  bool loops = false;
  bool tables = false;
  bool tailCalls = false;  // "return f()"
  bool keywordGlobals = false;
  bool keywordMethods = false;
  bool keys = false;  // t[k] with a key that may be nil
};

// Nodes of every kind live in blocks of many, freed with the chunk: a script has tens of
// thousands of them. Every type it holds is trivial: nothing is destroyed one by one.
class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena();

  template <class T>
  T* New() {
    static_assert(std::is_trivially_destructible_v<T>);
    return new (Take(sizeof(T))) T{};
  }
  template <class T>
  Span<T> Copy(const T* items, std::size_t count) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (count == 0) return {nullptr, 0};
    T* copy = static_cast<T*>(Take(sizeof(T) * count));
    std::copy(items, items + count, copy);
    return {copy, static_cast<std::uint32_t>(count)};
  }

  // Full-sized blocks outlive their arena in a stock of the thread's, for the next chunk: a
  // level loads many scripts, and memory handed back to the system costs a page fault a page
  // when it comes back.
  static constexpr std::size_t kBlock = 64 * 1024;
  using Memory = std::unique_ptr<std::max_align_t[]>;

 private:
  static Memory TakeBlock();
  static void KeepBlock(Memory block);
  void* Take(std::size_t size) {
    size = (size + kWord - 1) / kWord * kWord;
    if (m_Size - m_Used < size) {
      // The first blocks are small (most chunks are one line, a handler's call); a run longer
      // than a block has one of its own.
      const std::size_t block =
          std::max(size, m_Current == nullptr ? kFirstBlock : std::min(m_Size * 2, kBlock));
      std::vector<Memory>& blocks = block == kBlock ? m_FullBlocks : m_OtherBlocks;
      blocks.push_back(block == kBlock ? TakeBlock() : NewMemory(block));
      m_Current = reinterpret_cast<char*>(blocks.back().get());
      m_Used = 0;
      m_Size = block;
    }
    void* memory = m_Current + m_Used;
    m_Used += size;
    return memory;
  }
  static Memory NewMemory(std::size_t bytes) {
    return std::make_unique_for_overwrite<std::max_align_t[]>((bytes + kAlign - 1) / kAlign);
  }

  static constexpr std::size_t kWord = alignof(void*);  // every type held needs no more
  static constexpr std::size_t kAlign = sizeof(std::max_align_t);
  static constexpr std::size_t kFirstBlock = 256;
  std::vector<Memory> m_FullBlocks;   // of kBlock bytes: the sizes double up to it, then stay
  std::vector<Memory> m_OtherBlocks;  // the first, smaller ones and a long run's own
  char* m_Current = nullptr;
  std::size_t m_Used = 0;
  std::size_t m_Size = 0;
};

struct Chunk {
  std::string_view source;
  std::string strings;       // the decoded strings, one after the other
  std::string hiddenPrefix;  // a name no identifier of the chunk starts with
  Arena nodes;
  Block main{};
  ChunkUses uses;
  int mainLocals = 0;  // the most locals the main function holds at once, as 4.0 counts them

  std::string_view Source(Text text) const { return source.substr(text.offset, text.length); }
  std::string_view String(Text text) const {
    return std::string_view(strings).substr(text.offset, text.length);
  }
  Text Mark(std::string_view inSource) const {
    return {static_cast<std::uint32_t>(inSource.data() - source.data()),
            static_cast<std::uint32_t>(inSource.size())};
  }
};

// Names that 5.1 reserves and 4.0 does not.
inline bool IsLua51OnlyKeyword(std::string_view name) {
  return name == "true" || name == "false" || name == "in";
}

}  // namespace lua40
