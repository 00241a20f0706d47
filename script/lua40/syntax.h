#pragma once
// The syntax tree of a 4.0 chunk as the parser leaves it for the emitter: names already
// resolved to locals, upvalues or globals, and the line of every token the emitter writes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace lua40 {

struct Block;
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

// A local variable, for whether it can hold a table: a parameter or a table loop's variable
// can; any other local only through a value given to it.
struct LocalUse;
struct LocalVar {
  bool mayHoldTable = false;
  LocalUse* uses = nullptr;  // the locals given values that pass this one's on
};

struct LocalUse {
  LocalVar* local = nullptr;
  LocalUse* next = nullptr;
};

struct TableField {
  Expr* key = nullptr;  // null for a list item; a kString key for "name = value"
  Expr* value = nullptr;
  int keyLine = 0;
  bool named = false;  // written as "name = value"
  std::string_view name;
};

struct Expr {
  ExprKind kind = ExprKind::kNil;
  BinaryOp op = BinaryOp::kAdd;
  int line = 0;   // the first token
  int line2 = 0;  // the operator, '[', '.', ':', '(' or '{'
  int line3 = 0;  // ']', ')' or '}'
  std::string_view text;
  std::uint32_t index = 0;
  LocalVar* var = nullptr;  // kLocal
  Expr* a = nullptr;
  Expr* b = nullptr;
  Function* function = nullptr;
  std::vector<Expr*> list;         // call arguments
  std::vector<TableField> fields;  // table items in order
  bool argsWritten = true;         // false for f"text" and f{...}

  // Numbers: whether 5.1 folds the written expression to the constant `number`; whether 4.0
  // reads it as a literal (a number under parentheses and minus signs, where -0 is 0); and
  // whether folding would give -0, which 5.1 merges with 0 in its constants.
  bool numeral = false;
  bool literal = false;
  bool negativeZero = false;
  double number = 0;

  // The values 4.0's jumps keep (see the emitter's "not"): whether the expression's value may
  // be other than 1 when it is true, and whether its true or false exits may carry a tested
  // value.
  bool keepsValue = true;
  bool trueKeeps = false;
  bool falseKeeps = false;
};

inline bool IsComparison(BinaryOp op) { return op >= BinaryOp::kEq && op <= BinaryOp::kGe; }
// < <= > >=, which 4.0 asks the "lt" tag methods for.
inline bool IsOrder(BinaryOp op) { return op >= BinaryOp::kLt && op <= BinaryOp::kGe; }

// Sets the flags above from the node's operands, which are complete.
void Annotate(Expr* e);

// Whether the value of `e` can be a table, and so have tag methods; false where it can only be
// a number, a text, nil or a function.
bool MayHoldTable(const Expr* e);

struct Upvalue {
  std::string_view name;
  bool parentLocal = false;  // a local of the enclosing function, else a global
};

struct Function {
  int line = 0;  // "function"
  int endLine = 0;
  std::vector<std::string_view> params;  // "self" first for methods
  std::vector<int> paramLines;
  bool vararg = false;
  std::vector<Upvalue> upvalues;
  Block* body = nullptr;
};

enum class StatKind : std::uint8_t {
  kLocal,     // names = values
  kAssign,    // targets = values
  kCall,      // expr
  kDo,        // body
  kWhile,     // expr, body
  kRepeat,    // body, expr
  kIf,        // values (the conditions) with blocks, elseBody
  kNumFor,    // names[0] = values[0], values[1] [, values[2]]
  kListFor,   // names[0], names[1] in values[0]
  kFunction,  // targets[0] = function
  kReturn,    // values
  kBreak,
};

struct Stat {
  StatKind kind = StatKind::kCall;
  int line = 0;
  int line2 = 0;  // '=', "do" or "until"
  int endLine = 0;
  std::vector<std::string_view> names;
  std::vector<int> nameLines;
  std::vector<Expr*> targets;
  std::vector<Expr*> values;
  std::vector<int> valueLines;  // kIf: the line of the "if" and of each "elseif"
  Expr* expr = nullptr;
  Block* body = nullptr;
  Block* elseBody = nullptr;
  int elseLine = 0;
  std::vector<Block*> blocks;  // kIf: one per condition
  std::vector<int> thenLines;
  Function* function = nullptr;
};

struct Block {
  std::vector<Stat*> stats;
};

// What the emitter needs beyond the tree: which runtime helpers the chunk uses.
struct ChunkUses {
  bool concat = false;
  bool order = false;  // < <= > >=
  bool loops = false;
  bool tables = false;
  bool tailCalls = false;  // "return f()"
  bool keywordGlobals = false;
  bool keywordMethods = false;
};

// Nodes live in blocks of many, freed with the chunk: a script has tens of thousands of them.
template <class T>
class Arena {
 public:
  T* New() {
    if (m_Used == m_Size) {
      // The first blocks are small: most chunks are one line (a handler's call).
      m_Size = m_Blocks.empty() ? kFirstBlock : std::min(m_Size * 2, kBlock);
      m_Blocks.push_back(std::make_unique<T[]>(m_Size));
      m_Used = 0;
    }
    return &m_Blocks.back()[m_Used++];
  }

 private:
  static constexpr std::size_t kFirstBlock = 4;
  static constexpr std::size_t kBlock = 256;
  std::vector<std::unique_ptr<T[]>> m_Blocks;
  std::size_t m_Used = 0;
  std::size_t m_Size = 0;
};

struct Chunk {
  Arena<Expr> exprs;
  Arena<Stat> stats;
  Arena<Block> blocks;
  Arena<Function> functions;
  Arena<LocalVar> locals;
  Arena<LocalUse> localUses;
  Block* main = nullptr;
  ChunkUses uses;
};

// Names that 5.1 reserves and 4.0 does not.
inline bool IsLua51OnlyKeyword(std::string_view name) {
  return name == "true" || name == "false" || name == "in";
}

}  // namespace lua40
