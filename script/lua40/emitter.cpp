#include "script/lua40/emitter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/system/format_text.h"
#include "script/lua40/number_text.h"
#include "script/lua40/syntax_error.h"

namespace lua40 {
namespace {

// kTruth: a loop's condition, which holds more often than it fails; kBranch: an "if" clause's,
// which fails more often than it holds.
enum class Ctx { kValue, kTruth, kBranch };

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

bool IsConcat(const Expr* e) { return e->kind == ExprKind::kBinary && e->op == BinaryOp::kConcat; }

class Emitter {
 public:
  Emitter(const Chunk& chunk, ReturnCalls returns, std::vector<LineShift>* shifts)
      : m_Chunk(chunk),
        m_Prefix(chunk.hiddenPrefix),
        m_Wrap(returns == ReturnCalls::kWrapped),
        m_Shifts(shifts) {
    // Room for a translation twice the script (an operator and its operand get a space each)
    // without growing, which would hold the old text and the new at once.
    m_Out.reserve(2 * chunk.source.size() + 64);
  }

  std::string Run() {
    const ChunkUses& uses = m_Chunk.uses;
    const bool wrap = uses.tailCalls && m_Wrap;
    if (uses.concat || uses.order || uses.pow || uses.loops || uses.tables || wrap ||
        uses.keywordGlobals || uses.keywordMethods || uses.keys) {
      Word("local");
      Hidden("R");
      m_Out += " = (\"\")[\"";
      m_Out += kRuntimeKey;
      m_Out += "\"];";
      if (uses.concat) RuntimeLocal("s", "concat");
      if (uses.order) {
        for (const char* order : kOrders) RuntimeLocal(order, order);
        // The runtime table again, under the name that marks a function's plain copy (see
        // FunctionTwice).
        Word("local");
        Hidden(kCheckingCopy);
        Word("=");
        Hidden("R;");
        // The chunk's flags of whether a tag has an "lt" method (see Binary) and an access
        // method, declared once the body shows who reads them (DeclareFlags).
        m_OrderFlagsAt = m_Out.size();
      }
      if (uses.pow) RuntimeLocal("p", "pow");
      if (wrap) RuntimeLocal("c", "results");
      if (uses.tables) {
        RuntimeLocal("t", "table");
        // The chunk's flag of whether the tables' metatable carries a method (see Table).
        m_TableFlagAt = m_Out.size();
      }
    }
    Block(m_Chunk.main);
    m_Out += '\n';
    DeclareFlags();
    return std::move(m_Out);
  }

 private:
  // The chunk's flags, on its first line where Run left room for them, the later first so that
  // the place before stays put. A flag is a local of the main function, which the runtime sets in
  // each running frame that holds it (script/lua_order_flag.h). Where a function of the chunk
  // reads a flag, its watcher, a function whose upvalues are the flags, is made too, through
  // which the runtime sets the flag that the chunk's closures share once the main function has
  // returned; where none does, no closure holds the main function's local open, which would
  // cost each return of a function called while it runs.
  void DeclareFlags() {
    std::string text;
    if (m_Chunk.uses.tables) {
      const FlagWatch flags[] = {{kTableFlag, "watchtables"}};
      DeclareFlags(text, flags, kTableWatcher, m_FunctionsReadTableFlag);
      m_Out.insert(m_TableFlagAt, text);
      text.clear();
    }
    if (!m_Chunk.uses.order) return;
    const FlagWatch flags[] = {{kOrderFlag, "watch"}, {kAccessFlag, "watchaccess"}};
    DeclareFlags(text, std::span<const FlagWatch>(flags, m_AccessFlagRead ? 2 : 1), kOrderWatcher,
                 m_FunctionsReadOrderFlags);
    if (m_AccessFlagRead) {
      HiddenInto(text, " local ", kPlainTables);
      HiddenInto(text, " = ", "R.plain;");
    }
    m_Out.insert(m_OrderFlagsAt, text);
  }

  // A flag's hidden name and the runtime's function that answers it.
  struct FlagWatch {
    const char* name;
    const char* watch;
  };

  // "local f1 = R.watch1(); ...", or where `watched` (a function of the chunk reads them)
  // "local f1; ...; local w = function() return f1, ... end; f1 = R.watch1( w); ...".
  void DeclareFlags(std::string& text, std::span<const FlagWatch> flags, const char* watcher,
                    bool watched) {
    for (const FlagWatch& flag : flags) {
      HiddenInto(text, " local ", flag.name);
      if (watched) {
        text += ';';
      } else {
        HiddenInto(text, " = ", "R.");
        text += flag.watch;
        text += "();";
      }
    }
    if (!watched) return;
    HiddenInto(text, " local ", watcher);
    text += " = function() return";
    for (std::size_t i = 0; i < flags.size(); ++i) {
      HiddenInto(text, i > 0 ? ", " : " ", flags[i].name);
    }
    text += " end;";
    for (const FlagWatch& flag : flags) {
      HiddenInto(text, " ", flag.name);
      HiddenInto(text, " = ", "R.");
      text += flag.watch;
      HiddenInto(text, "( ", watcher);
      text += ");";
    }
  }

  void HiddenInto(std::string& text, std::string_view before, std::string_view name) const {
    text += before;
    text += m_Prefix;
    text += name;
  }

  // A hidden name's reads, which Hidden notes: a function's of the chunk's flags and watchers,
  // which hold them as upvalues, and a loop's copy's. Those names are one letter each.
  void NoteRead(std::string_view suffix) {
    static_assert(sizeof kOrderFlag == 2 && sizeof kAccessFlag == 2 && sizeof kOrderWatcher == 2 &&
                  sizeof kTableFlag == 2 && sizeof kTableWatcher == 2 && sizeof kLoopFlagCopy == 2);
    if (suffix.size() != 1) return;
    const char name = suffix[0];
    if (name == kLoopFlagCopy[0]) ++m_CopyReads;
    if (m_Function == nullptr) return;
    if (name == kOrderFlag[0] || name == kAccessFlag[0] || name == kOrderWatcher[0]) {
      m_FunctionsReadOrderFlags = true;
    } else if (name == kTableFlag[0] || name == kTableWatcher[0]) {
      m_FunctionsReadTableFlag = true;
    }
  }

  // A local of the chunk holding one of the runtime's helpers.
  void RuntimeLocal(std::string_view local, std::string_view helper) {
    Word("local");
    Hidden(local);
    Word("=");
    Hidden("R.");
    m_Out += helper;
    m_Out += ';';
  }

  // --- output -------------------------------------------------------------------------------
  void At(int line) {
    line += m_Shift;
    while (m_Line < line) {
      m_Out += '\n';
      ++m_Line;
    }
  }
  void Space() {
    if (!m_Out.empty() && m_Out.back() != '\n') m_Out += ' ';
  }
  void Word(std::string_view text) {
    Space();
    m_Out += text;
  }
  void Put(int line, std::string_view text) {
    At(line);
    Word(text);
  }
  void Hidden(std::string_view suffix) {
    NoteRead(suffix);
    Space();
    m_Out += m_Prefix;
    m_Out += suffix;
  }
  void HiddenNumber(char kind, std::uint32_t index) {
    Space();
    m_Out += m_Prefix;
    m_Out += kind;
    m_Out += std::to_string(index);
  }

  void LocalName(int line, std::string_view name) {
    At(line);
    if (IsLua51OnlyKeyword(name)) {
      Hidden("k_");
      m_Out += name;
    } else {
      Word(name);
    }
  }
  void GlobalName(int line, std::string_view name) {
    At(line);
    if (IsLua51OnlyKeyword(name)) {
      // Looked up each time: globals(t) may have replaced the table.
      Hidden("R");
      m_Out += ".globals()[\"";
      m_Out += name;
      m_Out += "\"]";
    } else {
      Word(name);
    }
  }
  // ".name", or ["name"] for a name 5.1 reserves.
  void FieldName(int line, std::string_view name) {
    At(line);
    if (IsLua51OnlyKeyword(name)) {
      m_Out += "[\"";
      m_Out += name;
      m_Out += "\"]";
    } else {
      m_Out += '.';
      m_Out += name;
    }
  }

  // A quoted 5.1 string on one line: line breaks in the value are escaped, so the tokens after
  // it are placed by their own lines.
  void QuotedString(std::string_view value) {
    Space();
    m_Out += '"';
    for (const char c : value) {
      const auto byte = static_cast<unsigned char>(c);
      switch (c) {
        case '"':
          m_Out += "\\\"";
          break;
        case '\\':
          m_Out += "\\\\";
          break;
        case '\n':
          m_Out += "\\n";
          break;
        case '\r':
          m_Out += "\\r";
          break;
        default:
          if (byte < 32 || byte == 127) {
            char code[8];
            FormatTextInto(code, sizeof code, "\\%03u", static_cast<unsigned>(byte));
            m_Out += code;
          } else {
            m_Out += c;
          }
      }
    }
    m_Out += '"';
  }

  // --- expressions --------------------------------------------------------------------------
  // The operator that binds the expression as written, for the parentheses rule; 0 when the
  // written form is a single operand.
  static int Kind(const Expr* e, Ctx ctx) {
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
  void Operand(const Expr* e, Ctx ctx, BinaryOp op, bool left) {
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

  void UnaryOperand(const Expr* e, Ctx ctx) {
    const bool parens =
        Kind(e, ctx) == 1 && kLua51Priorities[static_cast<int>(e->op)].left <= kLua51Unary;
    if (parens) Word("(");
    Emit(e, ctx);
    if (parens) Word(")");
  }

  // "a .. b .. c": literals are joined by 5.1 as they stand, numbers as 4.0 writes them; any
  // other chain goes to the runtime's concat, which joins it as 4.0 does, numbers and tag
  // methods included.
  void Concat(const Expr* e) {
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
    } else {
      At(e->line);
      Hidden("s(");
      for (const Expr* link = e; IsConcat(link); link = link->b) {
        Emit(link->a, Ctx::kValue);
        m_Out += ',';
      }
      const bool call = IsCallResult(last);  // one value, as every operand
      if (call) Word("(");
      Emit(last, Ctx::kValue);
      if (call) Word(")");
      Word(")");
    }
  }

  static bool IsLiteral(const Expr* e) {
    return e->kind == ExprKind::kString || e->kind == ExprKind::kNumber;
  }

  void Literal(const Expr* e) {
    At(e->line);
    if (e->kind == ExprKind::kString) {
      QuotedString(m_Chunk.String(e->text));
      return;
    }
    char text[kNumberTextSize];
    WriteNumberText(NumberOf(e, m_Chunk.source), text);
    QuotedString(text);
  }

  void Binary(const Expr* e, Ctx ctx) {
    // Comparisons chain on the left without the parser nesting: their depth is counted here.
    Depth depth(m_BinaryDepth, e->line2, kOperators[static_cast<int>(e->op)]);
    if (e->op == BinaryOp::kConcat) {
      Concat(e);
      return;
    }
    if (e->op == BinaryOp::kPow) {
      // Every "^" is the "pow" event, numbers included: the runtime asks the methods.
      At(e->line);
      Hidden("p(");
      Emit(e->a, Ctx::kValue);
      m_Out += ',';
      Emit(e->b, Ctx::kValue);
      Word(")");
      return;
    }
    if (e == m_Hoisted) {
      // Its operands' locals give the order's answer to 5.1's "<" (HoistedOperands).
      At(e->line);
      if (ctx == Ctx::kValue) Word("(");
      if (m_NamingOrder && (e->op == BinaryOp::kGt || e->op == BinaryOp::kLe)) {
        NamingOrder(e);
      } else {
        PlainOrder(e);
      }
      if (ctx == Ctx::kValue) Word("and 1 or nil)");
      return;
    }
    if (IsFlaggedOrder(e) && (m_Orders != OrderForm::kFlagged || m_FlagDown)) {
      At(e->line);
      if (m_Orders != OrderForm::kPlain && !m_FlagDown) {
        OrderCall(e, true);
      } else if (ctx == Ctx::kValue) {
        Word("(");
        PlainOrder(e);
        Word("and 1 or nil)");
      } else {
        PlainOrder(e);
      }
      return;
    }
    if (IsFlaggedOrder(e) && ctx == Ctx::kBranch) {
      // The flag is read once where the order fails, the case an "if" runs most.
      At(e->line);
      Word("((");
      Hidden(Flag());
      Word("or");
      PlainOrder(e);
      Word(") and (not");
      Hidden(Flag());
      Word("or");
      OrderCall(e, true);
      Word("))");
      return;
    }
    if (IsFlaggedOrder(e)) {
      // The flag is read once where the order holds, the case a loop's condition runs most.
      At(e->line);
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
      return;
    }
    if (IsOrder(e->op) && OrderMayAskMethod(e->a, e->b)) {
      // 4.0 asks the "lt" tag methods of operands of different types too, where 5.1 refuses.
      At(e->line);
      OrderCall(e);
      return;
    }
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

  // Until a tag has an "lt" method, 4.0's order is 5.1's "<" written as 4.0 reads each operator
  // (a <= b is not b < a, a nan included); the chunk's flag, an upvalue, says which holds. The
  // operands are written twice, so only those that read a name or a constant.
  static bool IsFlaggedOrder(const Expr* e) {
    return e->kind == ExprKind::kBinary && IsOrder(e->op) && OrderMayAskMethod(e->a, e->b) &&
           IsPlain(e->a) && IsPlain(e->b);
  }

  // The operator of a binary node and its right operand. 4.0 loads a - k, for a literal k of a
  // whole value that fits its instruction, as a + -k: its "add" event, with -k as the second
  // operand (the sum of two numbers is the same).
  void RightOperand(const Expr* e, Ctx operands) {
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

  // Whether 4.0 loads `e` within its instruction: a literal (under parentheses and minus signs)
  // of a whole value up to the immediate operand's largest.
  bool LoadsAsImmediate(const Expr* e) const {
    if (!e->literal) return false;
    while (e->kind != ExprKind::kNumber) e = e->a;
    constexpr double kLargestImmediate = (1 << 25) - 1;
    const double value = NumberOf(e, m_Chunk.source);
    return value <= kLargestImmediate && value == std::floor(value);
  }

  // 5.1's own "<=" or ">=" of two numbers (or two texts) as 4.0 reads it: a <= b is not b < a,
  // and a >= b not a < b, so that an order with a nan holds. In a condition 5.1 only turns the
  // jump of its "<" round.
  void NotLess(const Expr* e, Ctx ctx) {
    const bool le = e->op == BinaryOp::kLe;
    if (ctx == Ctx::kValue) Word("((");
    Word("not (");
    Operand(le ? e->b : e->a, Ctx::kValue, BinaryOp::kLt, true);
    Put(e->line2, "<");
    Operand(le ? e->a : e->b, Ctx::kValue, BinaryOp::kLt, false);
    Word(")");
    if (ctx == Ctx::kValue) Word(") and 1 or nil)");
  }

  // 5.1's "<" for a flagged order, as a truth.
  void PlainOrder(const Expr* e) {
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
  void NamingOrder(const Expr* e) {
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
  void OrderOperand(const Expr* e, const Expr* operand) {
    if (e != m_Hoisted || KeptInPlace(operand)) {
      Emit(operand, Ctx::kValue);
      return;
    }
    At(operand->line);
    HiddenNumber('h', operand == e->a ? 0 : 1);
  }

  // The runtime's lt, le, gt or ge of the comparison's operands. The copy that the runtime
  // builds (FunctionTwice) reaches it through the runtime table that its plain copy holds.
  void OrderCall(const Expr* e, bool watcher = false) {
    const char* order = kOrders[static_cast<int>(e->op) - static_cast<int>(BinaryOp::kLt)];
    if (m_Orders == OrderForm::kBuilt) {
      Hidden(kCheckingCopy);
      m_Out += '.';
      m_Out += order;
      watcher = false;
    } else {
      Hidden(order);
    }
    m_Out += '(';
    OrderOperand(e, e->a);
    m_Out += ',';
    OrderOperand(e, e->b);
    if (watcher && HoldsWatcher()) {
      m_Out += ',';
      Hidden(kOrderWatcher);
    }
    Word(")");
  }

  // Whether a helper's call passes the flag's watcher: a function that reads a flag must hold
  // the watcher, which the runtime keeps weakly, for as long as the function lives. The main
  // function holds it as a local, and so does the checking copy of a function made in it
  // (FunctionTwice), which reads no flag.
  bool HoldsWatcher() const { return m_Function != nullptr && !m_InMainsCheckingCopy; }

  // The flag that orders read: the chunk's, or inside a loop that runs no script (see HoistsFlag)
  // or a function's loop (FlagCopyLoop) the loop's own copy, a register.
  const char* Flag() const { return m_LoopFlag || m_FlagCopy ? kLoopFlagCopy : kOrderFlag; }

  // What a loop's statements can do, for HoistsFlag.
  struct Reach {
    bool runsScript = false;  // a call, a global, a field, an operator that may ask a tag method
    bool orders = false;      // a flagged order
  };

  // Whether the statements of a loop can run no script but through the flagged orders' own "lt"
  // calls, which a set flag makes and which come after it is set: the flag, set only from false
  // to true and only by a script (a hook that may run one sets it when it is set), cannot change
  // while the loop runs, and the loop reads it once, before it starts (LoopTwice), or reads a
  // copy of it, a register, where 5.1 reads an upvalue far slower. Only for a loop that has
  // orders to read it. The walk stops at the first statement that may run a script.
  static bool HoistsFlag(const Stat* loop) {
    Reach reach;
    Walk(loop, reach);
    return !reach.runsScript && reach.orders;
  }

  static void Walk(const lua40::Block& block, Reach& reach) {
    for (const Stat* s = block.first; s != nullptr && !reach.runsScript; s = s->next) {
      Walk(s, reach);
    }
  }

  static void Walk(const Stat* s, Reach& reach) {
    switch (s->kind) {
      case StatKind::kAssign:
        for (const Expr* target : s->targets) {
          if (target->kind != ExprKind::kLocal) reach.runsScript = true;
        }
        [[fallthrough]];
      case StatKind::kLocal:
      case StatKind::kReturn:
      case StatKind::kNumFor:
      case StatKind::kListFor:
        for (const Expr* value : s->values) Walk(value, reach);
        break;
      case StatKind::kWhile:
      case StatKind::kRepeat:
        Walk(s->expr, reach);
        break;
      case StatKind::kIf:
        for (const IfClause& clause : s->clauses) {
          Walk(clause.condition, reach);
          Walk(clause.block, reach);
        }
        break;
      case StatKind::kDo:
      case StatKind::kBreak:
        break;
      case StatKind::kCall:
      case StatKind::kFunction:
        reach.runsScript = true;
        return;
    }
    Walk(s->body, reach);
  }

  // Left operands, which the parser reads in loops without nesting, are walked in a loop; the
  // right ones nest only as deep as the parser lets them. Once an arithmetic node's operands are
  // numbers, so are those of the arithmetic below it on the left (through parentheses and minus
  // signs): they are not asked again, which would walk a long chain once for each of its nodes.
  static void Walk(const Expr* e, Reach& reach) {
    bool numbers = false;
    while (!reach.runsScript) {
      switch (e->kind) {
        case ExprKind::kNil:
        case ExprKind::kNumber:
        case ExprKind::kString:
        case ExprKind::kLocal:
        case ExprKind::kUpvalue:
          return;
        case ExprKind::kParen:
          e = e->a;
          continue;
        case ExprKind::kNot:
          numbers = false;
          e = e->a;
          continue;
        case ExprKind::kMinus:
          reach.runsScript = !numbers && ArithmeticMayAskMethod(e);
          numbers = true;
          e = e->a;
          continue;
        case ExprKind::kBinary: {
          if (IsFlaggedOrder(e)) {
            reach.orders = true;
            return;
          }
          const bool sum = IsArithmetic(e->op) && e->op != BinaryOp::kPow;
          reach.runsScript =
              e->op == BinaryOp::kConcat || (IsOrder(e->op) && OrderMayAskMethod(e->a, e->b)) ||
              (IsArithmetic(e->op) && !(numbers && sum) && ArithmeticMayAskMethod(e));
          numbers = sum;
          Walk(e->b, reach);
          e = e->a;
          continue;
        }
        default:
          reach.runsScript = true;
          return;
      }
    }
  }

  // An operand that reads a name or a constant: written twice, it runs nothing twice.
  static bool IsPlain(const Expr* e) {
    switch (e->kind) {
      case ExprKind::kLocal:
      case ExprKind::kUpvalue:
      case ExprKind::kNumber:
      case ExprKind::kString:
      case ExprKind::kNil:
        return true;
      default:
        return false;
    }
  }

  // Whether `e` is a left operand of `op` that 5.1 reads without parentheses at the same
  // priority, so that the two can be written in one loop.
  static bool InChain(const Expr* e, BinaryOp op) {
    if (IsComparison(op) || op == BinaryOp::kPow || op == BinaryOp::kConcat) return false;
    return !e->negativeZero && e->kind == ExprKind::kBinary && !IsComparison(e->op) &&
           e->op != BinaryOp::kConcat && e->op != BinaryOp::kPow &&
           kLua51Priorities[static_cast<int>(e->op)].left ==
               kLua51Priorities[static_cast<int>(op)].left;
  }

  // InChain, for an operand that is written as it is, not read from a hidden local.
  bool Chained(const Expr* e, BinaryOp op) const { return InChain(e, op) && !IsReplaced(e); }

  bool IsReplaced(const Expr* e) const { return Replacement(e) != nullptr; }

  // The hidden local that holds `e`, read before it, or null.
  const std::string* Replacement(const Expr* e) const {
    for (const auto& [expr, name] : m_Replaced) {
      if (expr == e) return &name;
    }
    return nullptr;
  }

  // A numeral operand written as text: 5.1 converts it when the operation runs, so it cannot
  // fold the operation into a -0 constant that would stand for every 0 of the function.
  void RunTimeNumber(const Expr* e) {
    At(e->line);
    char text[40];
    FormatTextInto(text, sizeof text, "%.17g", NumberOf(e, m_Chunk.source));
    QuotedString(text);
  }

  // "not" in 4.0 swaps the expression's true and false jumps, and a jump that "or" made keeps
  // the value it tested: "not not (a or b)" is a when a is not nil. TrueExit writes the value
  // 4.0 leaves when `e` is true (1 where no jump keeps one) and nil otherwise; FalseExit the
  // value left when `e` is false, and nil otherwise. So "not e" is FalseExit(e).
  void TrueExit(const Expr* e) {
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

  void FalseExit(const Expr* e) {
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

  // The exits, and the operators outside the loop of one priority, nest as the expression does;
  // a chain too deep for the stack is refused as the parser refuses one.
  struct Depth {
    Depth(int& depth, int line, std::string_view token) : m_Depth(depth) {
      if (++m_Depth > kMaxDepth) {
        throw SyntaxError{"chunk has too many syntax levels", std::string(token), line};
      }
    }
    ~Depth() { --m_Depth; }
    int& m_Depth;
  };
  static constexpr int kMaxDepth = 180;  // the parser's bound

  bool IsSuffix(const Expr* e) const {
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
  void SpineRoom(std::size_t length) {
    const std::size_t need = m_Spine.size() + length;
    if (need > m_Spine.capacity()) {
      m_Spine.reserve(std::max(need, m_Spine.capacity() + m_Spine.capacity() / 4));
    }
  }

  // "a.b[c]:d(e)": the parser reads the suffixes in a loop; so does this.
  void Suffixes(const Expr* e) {
    if (!IsSuffix(e->a) || IsReplaced(e->a)) {
      Emit(e->a, Ctx::kValue);
      Suffix(e);
      return;
    }
    const std::size_t base = m_Spine.size();
    std::size_t length = 0;
    for (const Expr* link = e; IsSuffix(link); link = link->a) ++length;
    SpineRoom(length);
    const Expr* bottom = e;
    for (; IsSuffix(bottom); bottom = bottom->a) m_Spine.push_back(bottom);
    Emit(bottom, Ctx::kValue);
    for (std::size_t i = m_Spine.size(); i-- > base;) Suffix(m_Spine[i]);
    m_Spine.resize(base);
  }

  void Suffix(const Expr* suffix) {
    switch (suffix->kind) {
      case ExprKind::kIndex:
        Put(suffix->line2, "[");
        Emit(suffix->b, Ctx::kValue);
        if (MayBeNil(suffix->b, true)) NilKey(suffix->a);
        Put(suffix->line3, "]");
        return;
      case ExprKind::kField:
        FieldName(suffix->line3, Name(suffix->text));
        return;
      case ExprKind::kCall:
        Arguments(suffix);
        return;
      default:
        At(suffix->line2);
        m_Out += ':';
        m_Out += Name(suffix->args->method);
        Arguments(suffix);
        return;
    }
  }

  // "or" the runtime's answer for a nil key, which refuses it unless the table's tag has an
  // access method; a table named by a name is named to it again (read twice on that path alone).
  // The helper is looked up on that path alone too: it takes no local of the chunk's.
  void NilKey(const Expr* table) {
    Word("or");
    Hidden("R");
    m_Out += ".nilkey(";
    if (table->kind == ExprKind::kLocal || table->kind == ExprKind::kUpvalue ||
        table->kind == ExprKind::kGlobal) {
      Emit(table, Ctx::kValue);
    }
    m_Out += ')';
  }

  void Arguments(const Expr* call) {
    // The '(' stays on the callee's line: 5.1 refuses a call whose '(' starts a line.
    Word("(");
    const Span<Expr*> list = call->args->list;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i > 0) m_Out += ',';
      Emit(list[i], Ctx::kValue);
    }
    if (call->argsWritten) At(call->line3);
    Word(")");
  }

  void Emit(const Expr* e, Ctx ctx) {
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
        if (Shared(m_Function->upvalues[e->index])) {
          LocalName(e->line, Name(e->text));
          return;
        }
        At(e->line);
        HiddenNumber('u', e->index);
        return;
      case ExprKind::kIndex:
      case ExprKind::kField:
      case ExprKind::kCall:
        Suffixes(e);
        return;
      case ExprKind::kMethod:
        if (IsLua51OnlyKeyword(Name(e->args->method))) {
          // obj:in(...) has no 5.1 spelling: a helper looks the method up on the one object.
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

  // Every table a script builds carries the table tag's methods. Until its metatable carries one
  // (the chunk's table flag says), a table needs no metatable: the first method gives it to
  // every table made before it (script/lua_order_flag.h). So a constructor that runs no script and
  // stands on one line is written twice there, through the helper and plain, and the flag
  // chooses; the constructors inside it are written as their copy is. Any other asks the helper:
  // the flag could change while its fields run, and a second copy would stand on lines not its
  // own.
  void Table(const Expr* e) {
    if (m_Tables == TableForm::kPlain) {
      At(e->line);
      Word("{");
      TableItems(e);
      Put(e->line3, "}");
      return;
    }
    if (m_Tables == TableForm::kTagged || !QuietTable(e)) {
      TaggedTable(e, false);
      return;
    }
    At(e->line);
    Word("(");
    Hidden(kTableFlag);
    Word("and");
    m_Tables = TableForm::kTagged;
    TaggedTable(e, true);
    Word("or");
    m_Tables = TableForm::kPlain;
    Table(e);
    m_Tables = TableForm::kFlagged;
    Word(")");
  }

  // The helper's call; `watcher`: the call holds the table flag's watcher too, as every function
  // that reads the flag must.
  void TaggedTable(const Expr* e, bool watcher) {
    At(e->line);
    Hidden("t({");
    TableItems(e);
    Put(e->line3, "}");
    if (watcher && HoldsWatcher()) {
      m_Out += ',';
      Hidden(kTableWatcher);
    }
    Word(")");
  }

  void TableItems(const Expr* e) {
    for (const TableField* item = e->fields; item != nullptr; item = item->next) {
      const TableField& field = *item;
      if (item != e->fields) m_Out += ',';
      if (!field.named && field.key == nullptr) {
        // 4.0 takes one value from every item, the last call's too.
        const bool last = item->next == nullptr;
        const bool call =
            field.value->kind == ExprKind::kCall || field.value->kind == ExprKind::kMethod ||
            (field.value->kind == ExprKind::kParen && (field.value->a->kind == ExprKind::kCall ||
                                                       field.value->a->kind == ExprKind::kMethod));
        if (last && call) Word("(");
        Emit(field.value, Ctx::kValue);
        if (last && call) Word(")");
        continue;
      }
      At(field.keyLine);
      if (field.named) {
        const std::string_view name = Name(field.name);
        if (IsLua51OnlyKeyword(name)) {
          Word("[\"");
          m_Out += name;
          m_Out += "\"]";
        } else {
          Word(name);
        }
      } else {
        Word("[");
        Emit(field.key, Ctx::kValue);
        Word("]");
      }
      Word("=");
      Emit(field.value, Ctx::kValue);
    }
  }

  // A constructor on one line whose keys and values read names and constants or are such
  // constructors: it runs no script, so the table flag cannot change while it is built.
  static bool QuietTable(const Expr* e) {
    if (e->line != e->line3) return false;
    for (const TableField* item = e->fields; item != nullptr; item = item->next) {
      if (!item->named && item->key != nullptr && !Quiet(item->key)) return false;
      if (!Quiet(item->value)) return false;
    }
    return true;
  }

  static bool Quiet(const Expr* e) {
    return IsPlain(e) || e->numeral || (e->kind == ExprKind::kTable && QuietTable(e));
  }

  // A "%" upvalue of a local that nothing assigns once it is declared: the copy 4.0 takes is the
  // local's value for as long as the closure lives, so the closure reads the local itself, as a
  // 5.1 upvalue, and needs no copy of its own.
  static bool Shared(const Upvalue& upvalue) {
    return upvalue.var != nullptr && !upvalue.var->assigned;
  }

  // Whether a closure takes copies of some of its upvalues (the others are Shared).
  static bool TakesCopies(const Function* f) {
    return std::any_of(f->upvalues.begin(), f->upvalues.end(),
                       [](const Upvalue& upvalue) { return !Shared(upvalue); });
  }

  void FunctionBody(const Function* f) {
    if (WrittenTwice(f)) {
      FunctionTwice(f);
      return;
    }
    const bool copies = f != m_CopiesRead && TakesCopies(f);
    At(f->line);
    if (copies) {
      // The copies are the arguments of a function that makes the closure.
      MakerHead(f);
      Word("return");
    }
    Definition(f, false);
    Put(f->endLine, "end");
    if (copies) MakerTail(f);
  }

  // "(function(u0, u1, ...)": a function whose arguments are the closure's copies of its
  // upvalues.
  void MakerHead(const Function* f) {
    Word("(function(");
    CopyNames(f);
    Word(")");
  }

  // "u0, u2, ...": the names of a closure's copies.
  void CopyNames(const Function* f) {
    for (std::uint32_t i = 0, n = 0; i < f->upvalues.size(); ++i) {
      if (Shared(f->upvalues[i])) continue;
      if (n++ > 0) m_Out += ',';
      HiddenNumber('u', i);
    }
  }

  // "end)(x, y, ...)": the wrapping function's end and its call with the values copied.
  void MakerTail(const Function* f) {
    Word("end)(");
    UpvalueValues(f);
    Word(")");
  }

  // The values that a closure's upvalues copy, in order.
  void UpvalueValues(const Function* f) {
    for (std::size_t i = 0, n = 0; i < f->upvalues.size(); ++i) {
      const Upvalue& upvalue = f->upvalues[i];
      if (Shared(upvalue)) continue;
      if (n++ > 0) m_Out += ',';
      if (upvalue.parentLocal) {
        LocalName(0, upvalue.name);
      } else {
        GlobalName(0, upvalue.name);
      }
    }
  }

  // "function(params) body", without its "end"; `ownBlock`: the body in a block of its own.
  void Definition(const Function* f, bool ownBlock) {
    const Function* const outer = m_Function;
    const bool outerCopy = m_FlagCopy;
    m_Function = f;
    m_FlagCopy = false;  // its own flag, an upvalue: a copy held open would go stale
    At(f->line);
    Word("function(");
    if (f->method) LocalName(f->line, "self");
    for (std::size_t i = 0; i < f->params.size(); ++i) {
      if (i > 0 || f->method) m_Out += ',';
      LocalName(f->params[i].line, Name(f->params[i].text));
    }
    if (f->vararg) {
      if (!f->params.empty() || f->method) m_Out += ',';
      Word("...");
    }
    Word(")");
    if (f->vararg) {
      Hidden("t(arg);");  // 5.1 makes the table; it is the script's as a constructor's is
    }
    if (ownBlock) Word("do");
    Block(f->body);
    if (ownBlock) Put(f->endLine, "end");
    m_Function = outer;
    m_FlagCopy = outerCopy;
  }

  // Whether a function is written twice (FunctionTwice): one of fixed parameters that runs no
  // script but its orders' own "lt" methods and has such orders, in a chunk whose lines the
  // loader maps back, outside the copies of a loop.
  bool WrittenTwice(const Function* f) const {
    if (m_Wrap || m_Orders != OrderForm::kFlagged || m_LoopFlag || f->vararg) return false;
    Reach reach;
    Walk(f->body, reach);
    return !reach.runsScript && reach.orders;
  }

  // A function that runs no script but its orders' own "lt" methods, written twice, as a loop
  // that runs none is (LoopTwice): a checking copy, whose orders ask the runtime, and a plain
  // one, which reads no flag at all. The closure is made of the plain copy until a tag has an
  // "lt" method (the chunk's flag says, when it is made), and of the checking copy after. Nothing
  // can set the flag while a plain copy runs: a script runs there only through a hook, and
  // setting a line or call hook sets the flag, as hooking the debugger link does (or through an
  // error's handler, after which the copy runs no more). The plain copy holds a third copy after
  // its last return, where it never runs, which reaches the runtime through the one upvalue that
  // marks the plain copy: when the flag is set, the runtime builds a closure of that third copy
  // for each plain closure a script can still reach and puts it in the plain one's place
  // (script/lua_order_flag.h), so that making one costs one closure. The second and third
  // copies stand on lines of their own, after the first's, which the loader maps back.
  void FunctionTwice(const Function* f) {
    const bool copies = f != m_CopiesRead && TakesCopies(f);
    At(f->line);
    if (copies) {
      MakerHead(f);
      Word("return");
    }
    Word("(");
    Hidden(kOrderFlag);
    Word("and");
    m_Orders = OrderForm::kMethods;
    m_InMainsCheckingCopy = m_Function == nullptr;
    Definition(f, false);
    m_InMainsCheckingCopy = false;
    Put(f->endLine, "end or");
    SecondCopyAt(f->line);
    m_Orders = OrderForm::kPlain;
    // The body in a block of its own, so that a return may end it and the third copy follow.
    Definition(f, true);
    Put(f->endLine, "do return end");
    Hidden(kCheckingCopy);
    Word("=");
    SecondCopyAt(f->line);
    m_Orders = OrderForm::kBuilt;
    Definition(f, false);
    Put(f->endLine, "end end )");
    m_Orders = OrderForm::kFlagged;
    if (copies) MakerTail(f);
  }

  static bool IsCallResult(const Expr* e) {
    if (e->kind == ExprKind::kParen) e = e->a;
    return e->kind == ExprKind::kCall || e->kind == ExprKind::kMethod;
  }

  // --- statements ---------------------------------------------------------------------------
  void List(Span<Expr*> list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i > 0) m_Out += ',';
      Emit(list[i], Ctx::kValue);
    }
  }

  void Block(const lua40::Block& block) {
    for (const Stat* s = block.first; s != nullptr; s = s->next) Statement(s);
  }

  void Statement(const Stat* s) {
    const bool loop = s->kind == StatKind::kWhile || s->kind == StatKind::kRepeat ||
                      s->kind == StatKind::kNumFor || s->kind == StatKind::kListFor;
    if (loop && m_FlagDown) {
      // Inside a loop over tables' plain copy no order follows what may run a script.
      Statement40(s);
      return;
    }
    if (loop && m_Orders == OrderForm::kFlagged && !m_LoopFlag && m_Chunk.uses.order &&
        HoistsFlag(s)) {
      if (m_Wrap) {
        FlagCopyLoop(s, m_LoopFlag);
      } else {
        LoopTwice(s);
      }
      return;
    }
    if ((s->kind == StatKind::kWhile || s->kind == StatKind::kNumFor) &&
        m_Orders == OrderForm::kFlagged && !m_LoopFlag && !m_Wrap && !m_InTableLoop &&
        m_Chunk.uses.order && m_Chunk.mainLocals <= kMostMainLocals) {
      TableLoop loop;
      ScanLoop(s, loop);
      // Each round saves a flag's test for each order, and pays one where it may run a script;
      // a numeric loop, which a checking copy could not take on, only where none may.
      if (loop.fits && loop.orders > (loop.asks ? 1 : 0) &&
          (s->kind == StatKind::kWhile || !loop.asks)) {
        TableLoopTwice(s, loop);
        return;
      }
    }
    if (loop && m_Function != nullptr && m_Orders == OrderForm::kFlagged && !m_LoopFlag &&
        !m_FlagCopy && m_Chunk.uses.order && m_Function->mostLocals <= kMostFunctionLocals) {
      FlagCopyLoop(s, m_FlagCopy);
      return;
    }
    Statement40(s);
  }

  // A loop that reads a copy of the order flag, a register, where 5.1 would read an upvalue at
  // each order, the loops inside it too, with `copy` (m_LoopFlag or m_FlagCopy) set: a script that
  // raises the flag while the loop runs sets the copy as well (the runtime sets the flag's locals
  // in each running frame). The copy is written only where an order reads it.
  void FlagCopyLoop(const Stat* s, bool& copy) {
    At(s->line);
    const std::size_t at = m_Out.size();
    Word("do local");
    Hidden(kLoopFlagCopy);
    Word("=");
    Hidden(kOrderFlag);
    const std::size_t declared = m_Out.size();
    const int reads = m_CopyReads;
    copy = true;
    Statement40(s);
    copy = false;
    if (m_CopyReads == reads) {
      m_Out.erase(at, declared - at);
    } else {
      Word("end");
    }
  }

  void Statement40(const Stat* s) {
    if (s != m_HoistedStatement && HoistedStatement(s)) return;
    switch (s->kind) {
      case StatKind::kLocal:
        Put(s->line, "local");
        for (std::size_t i = 0; i < s->names.size(); ++i) {
          if (i > 0) m_Out += ',';
          LocalName(s->names[i].line, Name(s->names[i].text));
        }
        if (!s->values.empty()) {
          Put(s->line2, "=");
          List(s->values);
        }
        return;
      case StatKind::kAssign:
        List(s->targets);
        Put(s->line2, "=");
        List(s->values);
        return;
      case StatKind::kCall:
        Emit(s->expr, Ctx::kValue);
        return;
      case StatKind::kDo:
        Put(s->line, "do");
        Block(s->body);
        Put(s->endLine, "end");
        return;
      case StatKind::kWhile:
        Put(s->line, "while");
        Emit(s->expr, Ctx::kTruth);
        Put(s->line2, "do");
        LoopBody(s);
        Put(s->endLine, "end");
        return;
      case StatKind::kRepeat:
        // The inner block ends before "until": 4.0's condition does not see the body's locals.
        Put(s->line, "repeat do");
        Block(s->body);
        Put(s->line2, "end until");
        Emit(s->expr, Ctx::kTruth);
        return;
      case StatKind::kIf:
        If(s);
        return;
      case StatKind::kNumFor:
        NumericFor(s);
        return;
      case StatKind::kListFor:
        TableFor(s);
        return;
      case StatKind::kFunction:
        Emit(s->expr, Ctx::kValue);
        Word("=");
        FunctionBody(s->function);
        return;
      case StatKind::kReturn:
        if (s->values.size() == 1 && s->values[0]->kind == ExprKind::kBinary &&
            IsComparison(s->values[0]->op)) {
          ReturnComparison(s);
          return;
        }
        Put(s->line, "return");
        if (m_Wrap && s->values.size() == 1 && IsCallResult(s->values[0])) {
          // 4.0 has no tail calls: the returning function stays in the traceback.
          Hidden("c(");
          Emit(s->values[0], Ctx::kValue);
          Word(")");
          return;
        }
        List(s->values);
        return;
      case StatKind::kBreak:
        Put(s->line, "break");
        return;
    }
  }

  // The order that a condition or a value evaluates first, when its operands may run a script (a
  // field, a call) and it asks the runtime for every order: hidden locals can hold its operands,
  // so that it takes the flagged form of names (HoistedStatement).
  static const Expr* LeadingOrder(const Expr* e) {
    for (;;) {
      switch (e->kind) {
        case ExprKind::kParen:
        case ExprKind::kNot:
          e = e->a;
          continue;
        case ExprKind::kBinary:
          if (e->op == BinaryOp::kAnd || e->op == BinaryOp::kOr) {
            e = e->a;
            continue;
          }
          if (IsOrder(e->op) && OrderMayAskMethod(e->a, e->b) && !IsFlaggedOrder(e) &&
              !e->negativeZero) {
            return e;
          }
          return nullptr;
        default:
          return nullptr;
      }
    }
  }

  // A numeral stays in its order, where 5.1 reads it as a constant: one more and one less are
  // numbers of their own that the other operand's local can take (HoistedOperands).
  bool KeptInPlace(const Expr* e) const {
    if (e->kind != ExprKind::kNumber) return false;
    const double value = NumberOf(e, m_Chunk.source);
    return std::isfinite(value) && value - 1 != value && value + 1 != value;
  }

  // "local h0, h1 = a, b": the operands of an order read once, in their order, one value each
  // (a numeral kept in place). Then, once a tag has an "lt" method (the flag is read after
  // them), the runtime's answer replaces them by numbers that 5.1's "<" of the order's plain
  // form answers alike, so that the order is that plain form alone.
  void HoistedOperands(const Expr* e, bool declared = false) {
    const Expr* const sides[] = {e->a, e->b};
    if (!declared) Word("local");
    OperandLocals(e);
    Word("=");
    for (int i = 0, n = 0; i < 2; ++i) {
      if (KeptInPlace(sides[i])) continue;
      if (n++ > 0) m_Out += ',';
      Emit(sides[i], Ctx::kValue);
    }
    if (m_FlagDown) return;
    const bool swap = e->op == BinaryOp::kGt || e->op == BinaryOp::kLe;
    const bool negate = e->op == BinaryOp::kLe || e->op == BinaryOp::kGe;
    Word("if");
    Hidden(Flag());
    Word("then");
    const Expr* const outer = m_Hoisted;
    m_Hoisted = e;
    for (int i = 0; i < 2; ++i) {
      if (!KeptInPlace(sides[i])) continue;
      // The other operand's local, first or second in "<", against the numeral k: the answer
      // is the plain form's with k - 1 or k + 1, and its opposite with k.
      const bool first = (i == 1) != swap;
      const double k = NumberOf(sides[i], m_Chunk.source);
      char holds[40];
      char fails[40];
      FormatTextInto(holds, sizeof holds, "(%.17g)", first ? k - 1 : k + 1);
      FormatTextInto(fails, sizeof fails, "(%.17g)", k);
      HiddenNumber('h', 1 - i);
      Word("=");
      OrderCall(e, true);
      Word("and");
      Word(negate ? fails : holds);
      Word("or");
      Word(negate ? holds : fails);
      Word("end");
      m_Hoisted = outer;
      return;
    }
    HiddenNumber('h', swap ? 1 : 0);
    m_Out += ',';
    HiddenNumber('h', swap ? 0 : 1);
    Word("=");
    OrderCall(e, true);
    m_Hoisted = outer;
    Word(negate ? "and 1 or 0, 1 end" : "and 0 or 1, 1 end");
  }

  // "h0, h1": the hidden locals of an order's operands (not of a numeral kept in place).
  void OperandLocals(const Expr* e) {
    const Expr* const sides[] = {e->a, e->b};
    for (int i = 0, n = 0; i < 2; ++i) {
      if (KeptInPlace(sides[i])) continue;
      if (n++ > 0) m_Out += ',';
      HiddenNumber('h', i);
    }
  }

  // The order whose operands hidden locals hold (HoistedOperands): the one that a condition or a
  // value evaluates first (LeadingOrder), or else the one that leads the right operand of the
  // lowest "and" or "or" on the value's left spine, whose left operand is then read first into a
  // hidden local of its own (`logical`), and the order's operands only where that operand lets
  // them be read, as 4.0 reads them.
  // `naming`: the order is written as NamingOrder, where 5.1's own errors would name its
  // operands' types the other way round; a condition's leading order keeps the one comparison.
  struct Lead {
    const Expr* order = nullptr;
    const Expr* logical = nullptr;
    bool naming = true;
  };

  static Lead LeadOf(const Expr* e, bool naming) {
    if (const Expr* order = LeadingOrder(e)) return {order, nullptr, naming};
    Lead lowest;
    for (;;) {
      if (e->kind == ExprKind::kParen) {
        e = e->a;
        continue;
      }
      if (e->kind != ExprKind::kBinary || (e->op != BinaryOp::kAnd && e->op != BinaryOp::kOr)) {
        return lowest;
      }
      if (const Expr* order = LeadingOrder(e->b)) lowest = {order, e, true};
      e = e->a;
    }
  }

  // The hidden locals of a lead, read; what is written until DropLead reads them.
  // A left operand that reads a local or a constant is read where it stands, twice.
  void HoistLead(const Lead& lead) {
    if (lead.logical == nullptr) {
      HoistedOperands(lead.order);
    } else {
      const bool plain = IsPlain(lead.logical->a);
      if (!plain) {
        Word("local");
        Hidden("g");
        Word("=");
        Emit(lead.logical->a, Ctx::kValue);
      }
      Word("local");
      OperandLocals(lead.order);
      Word(lead.logical->op == BinaryOp::kAnd ? "if" : "if not");
      if (plain) {
        Emit(lead.logical->a, Ctx::kTruth);
      } else {
        Hidden("g");
        m_Replaced.push_back({lead.logical->a, "g"});
      }
      Word("then");
      HoistedOperands(lead.order, true);
      Word("end");
    }
    EnterLead(lead);
  }

  void DropLead(const Lead& lead) {
    if (lead.logical != nullptr && !IsPlain(lead.logical->a)) m_Replaced.pop_back();
    LeaveLead();
  }

  // The lead's order is written from its hidden locals until LeaveLead.
  void EnterLead(const Lead& lead) {
    m_Leads.push_back({m_Hoisted, nullptr, m_NamingOrder});
    m_Hoisted = lead.order;
    m_NamingOrder = lead.naming;
  }

  void LeaveLead() {
    m_Hoisted = m_Leads.back().order;
    m_NamingOrder = m_Leads.back().naming;
    m_Leads.pop_back();
  }

  // A loop's condition, or the values of a return, of an assignment to names, of a local
  // statement or the arguments of a call statement, where an order asks the runtime and hidden
  // locals can hold its operands (LeadOf): they are read first, which is where 4.0 reads them,
  // after what 4.0 reads before them (a callee, the values before, the left operand of an "and"
  // or an "or"), and the order reads the flag after them, so that a method set while they are
  // read reaches it. 5.1's own "<" runs while no tag has an "lt" method.
  bool HoistedStatement(const Stat* s) {
    if (CopiesRead(s)) return true;
    if (m_Orders != OrderForm::kFlagged || m_LoopFlag) return false;
    switch (s->kind) {
      case StatKind::kWhile: {
        const Lead lead = LeadOf(s->expr, false);
        if (lead.order == nullptr) return false;
        Put(s->line, "while true do");
        std::vector<const Expr*> ands;
        std::vector<const Expr*> parts;
        if (!Conjuncts(s->expr, &ands, &parts)) parts.assign(1, s->expr);
        // "while a and b do": each part's operands read just before it in a block of their own,
        // and each part breaks.
        for (std::size_t j = 0; j < parts.size(); ++j) {
          const Lead part = LeadOf(parts[j], j > 0);
          if (j > 0) At(ands[parts.size() - 1 - j]->line2);
          if (part.order != nullptr) {
            Word("do");
            HoistLead(part);
          }
          Word("if not (");
          Emit(parts[j], Ctx::kTruth);
          Word(") then break end");
          if (part.order != nullptr) {
            DropLead(part);
            Word("end");
          }
        }
        Put(s->line2, "do");
        LoopBody(s);
        Put(s->endLine, "end end");
        return true;
      }
      case StatKind::kRepeat: {
        const Lead lead = LeadOf(s->expr, false);
        if (lead.order == nullptr) return false;
        Put(s->line, "repeat do");
        Block(s->body);
        Put(s->line2, "end");
        HoistLead(lead);
        Word("until");
        Emit(s->expr, Ctx::kTruth);
        DropLead(lead);
        return true;
      }
      default:
        return HoistedValues(s);
    }
  }

  // The values of a return, an assignment to names or a local statement, or the arguments of a
  // call statement, when one leads with an order that hidden locals serve (HoistedStatement).
  // The callee and the values before that one are read first into hidden locals of their own,
  // unless they read a local or a constant, which nothing read after them changes. A local
  // statement declares its names first and assigns them, unless its values read those names. A
  // statement with more than kMostReadFirst values to read first asks the runtime.
  bool HoistedValues(const Stat* s) {
    Span<Expr*> values = s->values;
    const Expr* callee = nullptr;
    switch (s->kind) {
      case StatKind::kCall:
        if (s->expr->kind != ExprKind::kCall) return false;
        callee = s->expr->a;
        values = s->expr->args->list;
        break;
      case StatKind::kAssign:
        for (const Expr* target : s->targets) {
          if (target->kind != ExprKind::kLocal && target->kind != ExprKind::kGlobal) return false;
        }
        break;
      case StatKind::kLocal:
      case StatKind::kReturn:
        break;
      default:
        return false;
    }
    std::size_t first = 0;
    Lead lead;
    for (; first < values.size() && lead.order == nullptr; ++first) {
      // The first value of a return or an assignment keeps the one comparison, as a condition.
      const bool leads =
          first == 0 && (s->kind == StatKind::kReturn || s->kind == StatKind::kAssign);
      lead = LeadOf(values[first], !leads);
    }
    if (lead.order == nullptr) return false;
    --first;
    if (s->kind == StatKind::kLocal && ReadsAName(values, s->names)) return false;
    // A few hidden locals at most, as 5.1 counts them among the function's 200.
    std::size_t read = callee != nullptr && !IsPlain(callee) ? 1 : 0;
    for (std::size_t i = 0; i < first; ++i) read += IsPlain(values[i]) ? 0 : 1;
    if (read > kMostReadFirst) return false;
    const std::size_t replaced = m_Replaced.size();
    if (s->kind == StatKind::kLocal) {
      Put(s->line, "local");
      Names(s->names);
      Word("do");
    } else {
      Put(s->line, "do");
    }
    // Where no flag is read between them, what reads nothing but names and named fields reads
    // the same before the order's operands or after.
    bool inPlace = m_FlagDown && (callee == nullptr || ReadsOnlyNames(callee));
    for (std::size_t i = 0; i < first && inPlace; ++i) inPlace = ReadsOnlyNames(values[i]);
    if (callee != nullptr && !IsPlain(callee) && !inPlace) {
      Word("local");
      Hidden("e =");
      Emit(callee, Ctx::kValue);
      m_Replaced.push_back({callee, "e"});
    }
    for (std::size_t i = 0; i < first && !inPlace; ++i) {
      if (IsPlain(values[i])) continue;
      Word("local");
      HiddenNumber('a', static_cast<std::uint32_t>(i));
      Word("=");
      Emit(values[i], Ctx::kValue);
      std::string name(1, 'a');
      name += std::to_string(i);
      m_Replaced.push_back({values[i], std::move(name)});
    }
    HoistLead(lead);
    if (s->kind == StatKind::kLocal && s->names.size() == 1 && s->values.size() == 1 &&
        s->values[0] == lead.order) {
      // The local is nil: the order as a condition sets it to 1, fewer steps than the value.
      Put(s->line2, "if");
      Emit(lead.order, Ctx::kBranch);
      Word("then");
      Names(s->names);
      Word("= 1 end");
    } else if (s->kind == StatKind::kLocal) {
      Names(s->names);
      Put(s->line2, "=");
      List(s->values);
    } else {
      AsItIs(s);
    }
    DropLead(lead);
    m_Replaced.resize(replaced);
    Word("end");
    return true;
  }

  static constexpr std::size_t kMostReadFirst = 4;
  // A chunk whose main function has more locals writes no loop over tables twice: the access
  // flag and the set of plain tables would be two more locals of the main function's, beside the
  // runtime's others (at most 13) and those of a statement's values read first, among 5.1's 200.
  static constexpr int kMostMainLocals = 170;
  // And a function holding more keeps its loops' orders reading the flag, its upvalue
  // (FlagCopyLoop), where the copy would take one more.
  static constexpr int kMostFunctionLocals = 180;

  // A name, a constant, or a field by name of a local or an upvalue: in a loop over tables' plain
  // copy, a read that runs nothing and cannot fail.
  static bool ReadsOnlyNames(const Expr* e) {
    if (e->kind == ExprKind::kField) e = e->a;
    return IsPlain(e) || e->kind == ExprKind::kGlobal;
  }

  void Names(Span<Name> names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i > 0) m_Out += ',';
      LocalName(names[i].line, Name(names[i].text));
    }
  }

  // Whether any of `values` reads one of `names` (as a local, a global or a closure's "%"
  // upvalue), conservatively.
  bool ReadsAName(Span<Expr*> values, Span<Name> names) const {
    const auto named = [&](std::string_view name) {
      return std::any_of(names.begin(), names.end(),
                         [&](const lua40::Name& n) { return Name(n.text) == name; });
    };
    std::vector<const Expr*> stack(values.begin(), values.end());
    while (!stack.empty()) {
      const Expr* e = stack.back();
      stack.pop_back();
      switch (e->kind) {
        case ExprKind::kLocal:
        case ExprKind::kGlobal:
          if (named(Name(e->text))) return true;
          break;
        case ExprKind::kFunction:
          for (const Upvalue& upvalue : e->function->upvalues) {
            if (named(upvalue.name)) return true;
          }
          break;
        case ExprKind::kIndex:
        case ExprKind::kBinary:
          stack.push_back(e->a);
          stack.push_back(e->b);
          break;
        case ExprKind::kField:
        case ExprKind::kParen:
        case ExprKind::kNot:
        case ExprKind::kMinus:
          stack.push_back(e->a);
          break;
        case ExprKind::kCall:
        case ExprKind::kMethod:
          stack.push_back(e->a);
          stack.insert(stack.end(), e->args->list.begin(), e->args->list.end());
          break;
        case ExprKind::kTable:
          for (const TableField* item = e->fields; item != nullptr; item = item->next) {
            if (!item->named && item->key != nullptr) stack.push_back(item->key);
            stack.push_back(item->value);
          }
          break;
        default:
          break;
      }
    }
    return false;
  }

  // `s` as the switch writes it, once what HoistedStatement reads first is read.
  void AsItIs(const Stat* s) {
    m_HoistedStatement = s;
    Statement40(s);
    m_HoistedStatement = nullptr;
  }

  // A closure with "%" upvalues made by "function name()", "name = function" or "local name =
  // function", where nothing is read before its copies, or by "function a.b()" or "a.b =
  // function", where the object is read just before them: they are read first into hidden locals
  // of a block of their own (the object too, in its place), which the closure holds, one copy
  // each as 4.0 takes (a wrapping function's call otherwise). A local statement declares its name
  // first, unless a copy reads that name.
  bool CopiesRead(const Stat* s) {
    const bool single = s->values.size() == 1 && s->values[0]->kind == ExprKind::kFunction;
    const Function* f = nullptr;
    const Expr* field = nullptr;  // a field stored to, whose object is read first
    if (s->kind == StatKind::kFunction && s->expr->kind == ExprKind::kGlobal) {
      f = s->function;
    } else if (s->kind == StatKind::kFunction && s->expr->kind == ExprKind::kField) {
      f = s->function;
      field = s->expr;
    } else if (s->kind == StatKind::kAssign && single && s->targets.size() == 1 &&
               s->targets[0]->kind == ExprKind::kField) {
      f = s->values[0]->function;
      field = s->targets[0];
    } else if (s->kind == StatKind::kAssign && single && s->targets.size() == 1 &&
               (s->targets[0]->kind == ExprKind::kLocal ||
                s->targets[0]->kind == ExprKind::kGlobal)) {
      f = s->values[0]->function;
    } else if (s->kind == StatKind::kLocal && single && s->names.size() == 1) {
      f = s->values[0]->function;
      for (const Upvalue& upvalue : f->upvalues) {
        if (upvalue.name == Name(s->names[0].text)) return false;
      }
    }
    if (f == nullptr || !TakesCopies(f) || s == m_HoistedStatement) return false;
    if (s->kind == StatKind::kLocal) {
      Put(s->line, "local");
      LocalName(s->names[0].line, Name(s->names[0].text));
    }
    Put(s->line, "do local");
    if (field != nullptr) Hidden("b,");
    CopyNames(f);
    Word("=");
    if (field != nullptr) {
      Emit(field->a, Ctx::kValue);
      m_Out += ',';
    }
    UpvalueValues(f);
    const Function* const outer = m_CopiesRead;
    m_CopiesRead = f;
    if (field != nullptr) {
      Hidden("b");
      FieldName(field->line3, Name(field->text));
      if (s->kind == StatKind::kAssign) At(s->line2);
      Word("=");
      FunctionBody(f);
    } else if (s->kind == StatKind::kLocal) {
      LocalName(s->names[0].line, Name(s->names[0].text));
      Put(s->line2, "=");
      FunctionBody(f);
    } else {
      AsItIs(s);
    }
    m_CopiesRead = outer;
    Word("end");
    return true;
  }

  // Whether `e` is "a and b and ...", whose parts `parts` gets in order (and `ands` the "and"
  // nodes from the top).
  static bool Conjuncts(const Expr* e, std::vector<const Expr*>* ands,
                        std::vector<const Expr*>* parts) {
    for (; e->kind == ExprKind::kBinary && e->op == BinaryOp::kAnd; e = e->a) ands->push_back(e);
    if (ands->empty()) return false;
    parts->push_back(e);
    for (std::size_t i = ands->size(); i-- > 0;) parts->push_back((*ands)[i]->b);
    return true;
  }

  // An "if": a clause whose condition has an order whose operands hidden locals can hold (LeadOf)
  // reads them first (HoistedStatement), the first in a block of its own and an "elseif" as
  // "else" and an "if" of its own; a lone clause "a and b and ..." as an "if" in an "if" for each
  // part, so that each part's order reads its operands just before it.
  void If(const Stat* s) {
    int ends = 0;
    for (std::size_t i = 0; i < s->clauses.size(); ++i) {
      const IfClause& clause = s->clauses[i];
      const Lead lead =
          m_Orders == OrderForm::kFlagged && !m_LoopFlag ? LeadOf(clause.condition, false) : Lead{};
      const bool alone = s->clauses.size() == 1 && s->line2 == 0;
      std::vector<const Expr*> ands;
      std::vector<const Expr*> parts;
      if (alone && lead.order != nullptr && Conjuncts(clause.condition, &ands, &parts)) {
        // "if a and b and c then": "if a then if b then if c then", each one's operands read
        // just before it.
        for (std::size_t j = 0; j < parts.size(); ++j) {
          const Lead part = LeadOf(parts[j], j > 0);
          if (j == 0) {
            Put(clause.line, part.order != nullptr ? "do" : "");
            if (part.order != nullptr) ++ends;
          } else {
            At(ands[parts.size() - 1 - j]->line2);
            Word("then");
            ++ends;
          }
          if (part.order != nullptr) HoistLead(part);
          Word("if");
          Emit(parts[j], Ctx::kBranch);
          if (part.order != nullptr) DropLead(part);
        }
      } else if (lead.order == nullptr) {
        Put(clause.line, i == 0 ? "if" : "elseif");
        Emit(clause.condition, Ctx::kBranch);
      } else {
        Put(clause.line, i == 0 ? "do" : "else");
        HoistLead(lead);
        Word("if");
        ++ends;
        Emit(clause.condition, Ctx::kBranch);
        DropLead(lead);
      }
      Put(clause.thenLine, "then");
      Block(clause.block);
    }
    if (s->line2 != 0) {
      Put(s->line2, "else");
      Block(s->body);
    }
    Put(s->endLine, "end");
    for (; ends > 0; --ends) Word("end");
  }

  // A loop that runs no script but its orders' own "lt" methods, written twice: the copy that
  // asks the runtime at every order, and the plain one, which the flag chooses once when the
  // loop starts. Nothing can set the flag while the loop runs: the first "lt" method is set by a
  // script, which runs in such a loop only through a line hook (or the debugger link's), and
  // setting one of those sets the flag (script/lua_order_flag.h). The plain copy stands on lines of
  // its own, after the other's, which the loader maps back to the script's (LineShift).
  void LoopTwice(const Stat* s) {
    Put(s->line, "if");
    Hidden(Flag());
    Word("then");
    m_Orders = OrderForm::kMethods;
    Statement40(s);
    Word("else");
    SecondCopyAt(s->line);
    m_Orders = OrderForm::kPlain;
    Statement40(s);
    m_Orders = OrderForm::kFlagged;
    Word("end");
  }

  // What a loop's statements do, for TableLoopTwice.
  struct TableLoop {
    // No function, constructor or table loop, no field of another value than a local's or an
    // upvalue's, and no order after what may run a script.
    bool fits = true;
    bool asks = false;  // so far: a call, a method's lookup or an operator that may ask a method
    int orders = 0;     // orders that may ask an "lt" method
    std::vector<const Expr*> tables;         // the names whose fields it reads or writes
    std::vector<std::string_view> declared;  // the names it declares
  };

  // A "while" loop whose statements may run a script only through a field of a local or an
  // upvalue that it does not assign, a call or an operator that may ask a tag method, and whose
  // orders come before any of those in each round (or a numeric loop that runs none), written as
  // a plain copy, whose orders read no flag, and the checking one. The plain copy runs when the
  // loop starts if no tag has an access or an "lt" method (the chunk's access flag, which a hook
  // sets too) and the tables whose fields it reads have no metatable that 5.1 asks for a field,
  // so that reading one runs nothing; each round that may run a script ends by asking the flag,
  // and once it is up, a second checking copy takes the loop on from its condition (a variable
  // to tell the ways out apart costs a short loop more). The checking copies stand on lines of
  // their own, after the plain one's, which the loader maps back (LineShift).
  void TableLoopTwice(const Stat* s, const TableLoop& loop) {
    m_AccessFlagRead = true;
    Put(s->line, "if not");
    Hidden(kAccessFlag);
    if (!loop.tables.empty()) {
      // The tables found plain before, else the runtime's check.
      Word("and (");
      for (std::size_t i = 0; i < loop.tables.size(); ++i) {
        if (i > 0) Word("and");
        Hidden(kPlainTables);
        m_Out += '[';
        TableName(loop.tables[i]);
        m_Out += ']';
      }
      Word("or");
      Hidden("R.plaintables(");
      for (std::size_t i = 0; i < loop.tables.size(); ++i) {
        if (i > 0) m_Out += ',';
        TableName(loop.tables[i]);
      }
      Word("))");
    }
    Word("then");
    m_FlagDown = true;
    m_SwitchLoop = loop.asks ? s : nullptr;
    Statement40(s);
    m_FlagDown = false;
    m_SwitchLoop = nullptr;
    // The checking copy's orders hand the runtime the watcher, which a function so holds.
    Word("else");
    CheckingCopy(s);
    Word("end");
  }

  void CheckingCopy(const Stat* s) {
    SecondCopyAt(s->line);
    const bool flagDown = m_FlagDown;
    const Stat* const switchLoop = m_SwitchLoop;
    const bool inTableLoop = m_InTableLoop;
    m_FlagDown = false;
    m_SwitchLoop = nullptr;
    m_InTableLoop = true;
    Statement40(s);
    m_InTableLoop = inTableLoop;
    m_FlagDown = flagDown;
    m_SwitchLoop = switchLoop;
  }

  // A "while" loop's body; in a loop over tables' plain copy that may run a script, in a block
  // of its own (it may end with "break" or "return"), followed by the round's end.
  void LoopBody(const Stat* s) {
    if (s != m_SwitchLoop) {
      Block(s->body);
      return;
    }
    Word("do");
    Block(s->body);
    // On the body's last line: a line of its own would be one more for a line hook.
    Word("end if");
    Hidden(kAccessFlag);
    Word("then");
    CheckingCopy(s);
    Word("break end");
  }

  // A local's or an upvalue's name where it stands, for the runtime's check.
  void TableName(const Expr* e) {
    if (e->kind == ExprKind::kUpvalue && !Shared(m_Function->upvalues[e->index])) {
      HiddenNumber('u', e->index);
    } else {
      LocalName(0, Name(e->text));
    }
  }

  void ScanLoop(const Stat* s, TableLoop& loop) {
    ScanRound(s, loop);
    for (const Expr* table : loop.tables) {
      if (table->kind == ExprKind::kLocal && std::find(loop.declared.begin(), loop.declared.end(),
                                                       Name(table->text)) != loop.declared.end()) {
        loop.fits = false;  // perhaps a local of the loop's own of that name
      }
    }
  }

  // A loop's bounds or condition and body, in the order they run.
  void ScanRound(const Stat* s, TableLoop& loop) {
    if (s->kind == StatKind::kNumFor) {
      for (const Expr* value : s->values) Scan(value, loop);
      loop.declared.push_back(Name(s->names[0].text));
      ScanBlock(s->body, loop);
    } else if (s->kind == StatKind::kWhile) {
      Scan(s->expr, loop);
      ScanBlock(s->body, loop);
    } else {
      ScanBlock(s->body, loop);
      Scan(s->expr, loop);
    }
  }

  void ScanBlock(const lua40::Block& block, TableLoop& loop) {
    for (const Stat* s = block.first; s != nullptr && loop.fits; s = s->next) ScanStat(s, loop);
  }

  // The statements in the order they run; what an "if" skips is taken as run.
  void ScanStat(const Stat* s, TableLoop& loop) {
    switch (s->kind) {
      case StatKind::kLocal:
        for (const Expr* value : s->values) Scan(value, loop);
        for (const lua40::Name& name : s->names) loop.declared.push_back(Name(name.text));
        return;
      case StatKind::kAssign:
        for (const Expr* target : s->targets) {
          if (target->kind == ExprKind::kField || target->kind == ExprKind::kIndex) {
            Scan(target, loop);
          } else if (target->kind != ExprKind::kLocal && target->kind != ExprKind::kGlobal) {
            loop.fits = false;
          }
        }
        for (const Expr* value : s->values) Scan(value, loop);
        return;
      case StatKind::kCall:
        Scan(s->expr, loop);
        return;
      case StatKind::kReturn:
        for (const Expr* value : s->values) Scan(value, loop);
        return;
      case StatKind::kBreak:
        return;
      case StatKind::kDo:
        ScanBlock(s->body, loop);
        return;
      case StatKind::kIf:
        for (const IfClause& clause : s->clauses) {
          Scan(clause.condition, loop);
          ScanBlock(clause.block, loop);
        }
        ScanBlock(s->body, loop);
        return;
      case StatKind::kWhile:
      case StatKind::kRepeat:
      case StatKind::kNumFor: {
        // A nested loop's next round comes after what its last one ran.
        const int ordered = loop.orders;
        loop.orders = 0;
        ScanRound(s, loop);
        if (loop.orders > 0 && loop.asks) loop.fits = false;
        loop.orders += ordered;
        return;
      }
      case StatKind::kFunction:
      case StatKind::kListFor:
        loop.fits = false;
        return;
    }
  }

  // An expression's operations in the order 4.0 runs them: an order that may ask an "lt" method
  // after an operation that may run a script does not fit. Left operands are gathered in a loop
  // first, where whether an operator may ask a method is asked once a chain (see Walk).
  void Scan(const Expr* e, TableLoop& loop) {
    const std::size_t base = m_Scanned.size();
    bool numbers = false;
    for (bool left = true; left && loop.fits;) {
      switch (e->kind) {
        case ExprKind::kNil:
        case ExprKind::kNumber:
        case ExprKind::kString:
        case ExprKind::kLocal:
        case ExprKind::kUpvalue:
        case ExprKind::kGlobal:
          left = false;
          break;
        case ExprKind::kParen:
          e = e->a;
          break;
        case ExprKind::kMinus:
          m_Scanned.push_back({e, !numbers && ArithmeticMayAskMethod(e)});
          numbers = true;
          e = e->a;
          break;
        case ExprKind::kBinary: {
          const bool sum = IsArithmetic(e->op) && e->op != BinaryOp::kPow;
          m_Scanned.push_back(
              {e, e->op == BinaryOp::kConcat || e->op == BinaryOp::kPow ||
                      (IsArithmetic(e->op) && !(numbers && sum) && ArithmeticMayAskMethod(e))});
          numbers = sum;
          e = e->a;
          break;
        }
        case ExprKind::kNot:
        case ExprKind::kField:
        case ExprKind::kIndex:
        case ExprKind::kCall:
        case ExprKind::kMethod:
          m_Scanned.push_back({e, false});
          numbers = false;
          e = e->a;
          break;
        default:
          loop.fits = false;
          break;
      }
    }
    for (std::size_t i = m_Scanned.size(); i-- > base && loop.fits;) {
      const auto [node, asks] = m_Scanned[i];
      switch (node->kind) {
        case ExprKind::kField:
          NoteTable(node->a, loop);
          break;
        case ExprKind::kIndex:
          NoteTable(node->a, loop);
          Scan(node->b, loop);
          break;
        case ExprKind::kMethod:
        case ExprKind::kCall:
          // A method is found as a field of any value: that may run a script too.
          loop.asks = loop.asks || node->kind == ExprKind::kMethod;
          for (const Expr* argument : node->args->list) Scan(argument, loop);
          loop.asks = true;
          break;
        case ExprKind::kBinary:
          Scan(node->b, loop);
          if (IsOrder(node->op) && OrderMayAskMethod(node->a, node->b)) {
            if (loop.asks) loop.fits = false;
            ++loop.orders;
          }
          loop.asks = loop.asks || asks;
          break;
        default:
          loop.asks = loop.asks || asks;
          break;
      }
    }
    m_Scanned.resize(base);
  }

  // The table of a field: a local the function never assigns once declared, or an upvalue.
  void NoteTable(const Expr* table, TableLoop& loop) {
    if ((table->kind != ExprKind::kLocal || table->var->assigned) &&
        table->kind != ExprKind::kUpvalue) {
      loop.fits = false;
      return;
    }
    for (const Expr* noted : loop.tables) {
      if (noted->kind == table->kind &&
          (table->kind == ExprKind::kLocal ? noted->var == table->var
                                           : noted->index == table->index)) {
        return;
      }
    }
    loop.tables.push_back(table);
  }

  // A second copy starts on a line of its own, which the loader maps back to the script's `line`,
  // and so does what follows it.
  void SecondCopyAt(int line) {
    m_Shift = m_Line + 1 - line;
    m_Shifts->push_back(LineShift{m_Line + 1, m_Shift});
  }

  // "return a < b" as statements, which 5.1 runs with fewer steps than the value 1 or nil: a
  // flagged order asks the flag first, then tests the comparison as a condition.
  void ReturnComparison(const Stat* s) {
    const Expr* e = s->values[0];
    if (IsFlaggedOrder(e) && m_Orders != OrderForm::kPlain && m_Orders != OrderForm::kFlagged) {
      Put(s->line, "return");
      OrderCall(e, true);
      return;
    }
    Put(s->line, "if");
    if (IsFlaggedOrder(e) && m_Orders == OrderForm::kFlagged && !m_FlagDown) {
      Hidden(Flag());
      Word("then return");
      OrderCall(e, true);
      Word("end if");
      PlainOrder(e);
    } else {
      Emit(e, Ctx::kTruth);
    }
    Word("then return 1 end return nil");
  }

  // 4.0's loop variable is the loop's own counter: the body may change it. Where it does, the
  // helpers check and step it as 4.0 does; where it does not, 5.1's own loop counts, from
  // bounds that the runtime checks once as 4.0 does (see its forrange), and steps through the
  // runtime only in the loops where 5.1 would count otherwise; bounds that are constants are
  // checked here, and need nothing of the runtime. The body sits in its own block, after the
  // stepper's check, so that a final "break" or "return" stays last.
  void NumericFor(const Stat* s) {
    if (!s->counterAssigned && ConstantRange(s->values)) {
      Put(s->line, "for");
      LocalName(0, Name(s->names[0].text));
      Word("=");
      List(s->values);
      Put(s->line2, "do");
      Block(s->body);
      Put(s->endLine, "end");
      return;
    }
    if (!s->counterAssigned) {
      const std::string_view counter = Name(s->names[0].text);
      Put(s->line, "do local");
      Hidden("fi,");
      Hidden("fl,");
      Hidden("fs,");
      Hidden("fo");
      Word("=");
      Hidden("R");
      m_Out += ".forrange(";
      List(s->values);
      Word(") for");
      LocalName(0, counter);
      Word("=");
      Hidden("fi,");
      Hidden("fl,");
      Hidden("fs");
      Put(s->line2, "do if");
      Hidden("fo");
      Word("then");
      LocalName(0, counter);
      Word("=");
      Hidden("fo() if");
      LocalName(0, counter);
      Word("== nil then break end end do");
      Block(s->body);
      Put(s->endLine, "end end end");
      return;
    }
    Put(s->line, "do local");
    Hidden("fi,");
    Hidden("fl,");
    Hidden("fs");
    Word("=");
    Hidden("R");
    m_Out += ".forprep(";
    List(s->values);
    Word(")");
    Put(s->line2, "while");
    Hidden("fi");
    Word("do local");
    LocalName(0, Name(s->names[0].text));
    Word("=");
    Hidden("fi");
    Word("do");
    Block(s->body);
    Put(s->endLine, "end");
    Hidden("fi");
    Word("=");
    Hidden("R");
    m_Out += ".fornext(";
    LocalName(0, Name(s->names[0].text));
    m_Out += ',';
    Hidden("fl,");
    Hidden("fs) end end");
  }

  // Bounds that 5.1 folds to numbers and from which its own loop counts as 4.0's: the checks
  // that forrange makes when the loop starts are made here once.
  bool ConstantRange(Span<Expr*> values) const {
    for (const Expr* value : values) {
      if (!value->numeral) return false;
    }
    const double step = values.size() > 2 ? NumberOf(values[2], m_Chunk.source) : 1;
    return CountsAs40(NumberOf(values[0], m_Chunk.source), NumberOf(values[1], m_Chunk.source),
                      step);
  }

  // 4.0's walk steps from the key in the loop's first variable: where the body assigns it, the
  // helpers step from what it holds; where it does not, 5.1's own loop walks, over the helper
  // that takes the next pair, which lforin answers once with the table's contents.
  void TableFor(const Stat* s) {
    if (!s->counterAssigned) {
      Put(s->line, "for");
      TableLoopNames(s);
      Word("in");
      TableOf(s, "lforin");
      Put(s->line2, "do");
      Block(s->body);
      Put(s->endLine, "end");
      return;
    }
    Put(s->line, "do local");
    Hidden("ft,");
    Hidden("fk,");
    Hidden("fv");
    Word("=");
    TableOf(s, "lforprep");
    Put(s->line2, "while");
    Hidden("fk");
    Word("~= nil do local");
    TableLoopNames(s);
    Word("=");
    Hidden("fk,");
    Hidden("fv");
    Word("do");
    Block(s->body);
    Put(s->endLine, "end");
    Hidden("fk,");
    Hidden("fv");
    Word("=");
    Hidden("R");
    m_Out += ".lfornext(";
    Hidden("ft,");
    LocalName(0, Name(s->names[0].text));
    Word(") end end");
  }

  void TableLoopNames(const Stat* s) {
    LocalName(s->names[0].line, Name(s->names[0].text));
    m_Out += ',';
    LocalName(s->names[1].line, Name(s->names[1].text));
  }

  // The runtime's `helper` called on the loop's table.
  void TableOf(const Stat* s, const char* helper) {
    Hidden("R.");
    m_Out += helper;
    m_Out += '(';
    Emit(s->values[0], Ctx::kValue);
    Word(")");
  }

  std::string_view Name(Text text) const { return m_Chunk.Source(text); }

  const Chunk& m_Chunk;
  const std::string m_Prefix;
  const bool m_Wrap;  // "return f()" through the runtime's results
  std::string m_Out;
  std::vector<LineShift>* const m_Shifts;
  int m_Line = 1;                    // the translation's
  int m_Shift = 0;                   // the translation's line less the script's
  std::vector<const Expr*> m_Spine;  // chains being written, innermost last
  int m_ExitDepth = 0;
  int m_BinaryDepth = 0;
  bool m_LoopFlag = false;  // orders read the loop's copy of the flag, which cannot change
  bool m_FlagCopy = false;  // orders read the loop's copy of the flag (FlagCopyLoop)
  int m_CopyReads = 0;      // the reads of a loop's copy written
  // Inside a loop over tables' plain copy (TableLoopTwice): no tag has an "lt" method, and
  // `m_SwitchLoop` (when it may run a script) ends each round by asking the access flag.
  bool m_FlagDown = false;
  const Stat* m_SwitchLoop = nullptr;
  bool m_InTableLoop = false;      // inside a loop over tables' checking copy: none nested is twice
  std::size_t m_OrderFlagsAt = 0;  // where the order and access flags go (DeclareFlags)
  std::size_t m_TableFlagAt = 0;   // where the table flag goes
  bool m_AccessFlagRead = false;
  // Whether a function of the chunk reads the order or the access flag, and the table flag.
  bool m_FunctionsReadOrderFlags = false;
  bool m_FunctionsReadTableFlag = false;
  std::vector<std::pair<const Expr*, bool>> m_Scanned;  // ScanLoop's operations to come
  const Expr* m_Hoisted = nullptr;           // the order whose operands hidden locals hold
  const Stat* m_HoistedStatement = nullptr;  // written once its operands or copies are read
  const Function* m_CopiesRead = nullptr;    // whose copies hidden locals hold
  const Function* m_Function = nullptr;      // whose body is being written
  bool m_InMainsCheckingCopy = false;        // of a function made in the main one (HoldsWatcher)
  bool m_NamingOrder = false;                // m_Hoisted is written as NamingOrder
  std::vector<Lead> m_Leads;                 // the orders hoisted around the current one
  // Expressions already read into hidden locals (HoistedValues, HoistLead), by those names.
  std::vector<std::pair<const Expr*, std::string>> m_Replaced;
  // How orders that may ask an "lt" method are written: as the flag chooses, or inside one of
  // the two copies of a loop that it chooses between; kBuilt: the copy the runtime builds of a
  // function's plain one (FunctionTwice).
  enum class OrderForm { kFlagged, kMethods, kPlain, kBuilt };
  OrderForm m_Orders = OrderForm::kFlagged;
  // How constructors are written: as the table flag chooses, or inside one of the two copies
  // that it chooses between.
  enum class TableForm { kFlagged, kTagged, kPlain };
  TableForm m_Tables = TableForm::kFlagged;
};

}  // namespace

std::string Emit(const Chunk& chunk, ReturnCalls returns, std::vector<LineShift>* shifts) {
  return Emitter(chunk, returns, shifts).Run();
}

bool CountsAs40(double initial, double limit, double step) {
  const volatile double back = initial - step;  // as 5.1 stores it, not kept wider
  const double first = back + step;
  return !std::isnan(limit) && first == initial && std::signbit(first) == std::signbit(initial);
}

}  // namespace lua40
