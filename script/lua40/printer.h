#pragma once
// The last pass: writes the chunk as Lua 5.1 source in the forms the plan (plan.h) chose, every
// token on the line it had. What it keeps as it writes is where it stands: the copy a node is
// written in (the plan's Context), the order whose operands hidden locals hold, the values read
// into hidden locals first. printer.cpp writes the chunk's head, functions and constructors;
// print_expr.cpp expressions and orders; print_stat.cpp statements and loops; print_read_first.cpp
// what a statement reads before an order or a closure.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "script/lua40/plan.h"
#include "script/lua40/syntax.h"
#include "script/lua40/translate.h"

namespace lua40 {

// kTruth: a loop's condition, which holds more often than it fails; kBranch: an "if" clause's,
// which fails more often than it holds.
enum class Ctx { kValue, kTruth, kBranch };

class Printer {
 public:
  Printer(const Chunk& chunk, const Plan& plan, ReturnCalls returns, LineMap* lines);
  std::string Run();

 private:
  // --- printer.cpp: output ----------------------------------------------------------------------
  void DeclareOrderFlags();
  void DeclareTableFlag();
  struct FlagWatch {
    const char* name;
    const char* watch;
  };
  void DeclareFlags(const FlagWatch* flags, std::size_t count, const char* watcher, bool watched);
  void RuntimeLocal(std::string_view local, std::string_view helper);
  // The output's steps, in every writer's way: inline.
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
    Space();
    m_Out += m_Prefix;
    m_Out += suffix;
  }
  void HiddenNumber(char kind, std::uint32_t index);
  void LocalName(int line, std::string_view name);
  void GlobalName(int line, std::string_view name);
  void FieldName(int line, std::string_view name);
  void QuotedString(std::string_view value);
  void SecondCopyAt(int line);
  // The call whose callee's last token is written next on the current line, the "for" loop
  // written next, or the returns written next on it, stands for 4.0's operation on the script's
  // line `line` (OperationLine); the line is broken first where it holds one that stands for
  // another line. CallHere: for the line the translation stands on.
  void CallAt(int line) { OperationAt(OperationLine::kCalls, line); }
  void CallHere() { CallAt(m_Line - m_Shift); }
  void StepAt(int line) { OperationAt(OperationLine::kLoopSteps, line); }
  void ReturnAt(int line) { OperationAt(OperationLine::kReturns, line); }
  void OperationAt(OperationLine::Kind kind, int line);
  void BreakLine();
  std::string_view Name(Text text) const { return m_Chunk.Source(text); }

  // --- printer.cpp: constructors and functions ------------------------------------------------
  static int TableEnd(const Expr* e);
  void Table(const Expr* e);
  void TaggedTable(const Expr* e, bool watcher);
  void TableItems(const Expr* e);
  void TableSetAs40(const Expr* e);
  void FunctionBody(const Function* f);
  void MakerHead(const Function* f);
  void CopyNames(const Function* f);
  void MakerTail(const Function* f);
  void UpvalueValues(const Function* f);
  void Definition(const Function* f, bool ownBlock);
  void FunctionTwice(const Function* f);

  // --- print_expr.cpp ---------------------------------------------------------------------------
  void Emit(const Expr* e, Ctx ctx);
  void List(Span<Expr*> list);
  static int Kind(const Expr* e, Ctx ctx);
  void Operand(const Expr* e, Ctx ctx, BinaryOp op, bool left);
  void UnaryOperand(const Expr* e, Ctx ctx);
  void Concat(const Expr* e);
  void Literal(const Expr* e);
  void Binary(const Expr* e, Ctx ctx);
  bool Order(const Expr* e, Ctx ctx);
  void RightOperand(const Expr* e, Ctx operands);
  bool LoadsAsImmediate(const Expr* e) const;
  void NotLess(const Expr* e, Ctx ctx);
  void PlainOrder(const Expr* e);
  void NamingOrder(const Expr* e);
  void OrderOperand(const Expr* e, const Expr* operand);
  void OrderCall(const Expr* e, bool watcher = false);
  const char* Flag() const;
  bool Chained(const Expr* e, BinaryOp op) const;
  bool IsReplaced(const Expr* e) const { return Replacement(e) != nullptr; }
  const std::string* Replacement(const Expr* e) const;
  void RunTimeNumber(const Expr* e);
  void TrueExit(const Expr* e);
  void FalseExit(const Expr* e);
  bool IsSuffix(const Expr* e) const;
  void SpineRoom(std::size_t length);
  void Suffixes(const Expr* e);
  void Suffix(const Expr* suffix, const Expr* next);
  static int ObjectLine(const Expr* object, const Expr* suffix);
  void CalleeOf(const Expr* e);
  void NilKey(const Expr* table);
  void Arguments(const Expr* call, const Expr* next);

  // --- print_stat.cpp ---------------------------------------------------------------------------
  void Block(const lua40::Block& block);
  void Statement(const Stat* s);
  void AsWritten(const Stat* s);
  void AsItIs(const Stat* s);
  void FlagCopyLoop(const Stat* s, bool& copy);
  void LoopTwice(const Stat* s);
  void TableLoopTwice(const Stat* s, const LoopPlan& loop);
  void CheckingCopy(const Stat* s);
  void LoopBody(const Stat* s);
  void TableName(const Expr* e);
  void Names(Span<lua40::Name> names);
  void If(const Stat* s);
  void ReturnComparison(const Stat* s);
  void NumericFor(const Stat* s);
  bool ConstantRange(Span<Expr*> values) const;
  void TableFor(const Stat* s);
  void TableLoopNames(const Stat* s);
  void TableOf(const Stat* s, const char* helper);

  // --- print_read_first.cpp ---------------------------------------------------------------------
  bool ReadFirst(const Stat* s);
  void CopiesRead(const Stat* s, const StatPlan& plan);
  void HiddenObject(const Expr* object);
  std::string ObjectLocal(const Expr* object) const;
  void ReadBefore(const Expr* e, std::string name);
  void ReadBefore(const Expr* e, char kind, std::uint32_t number);
  void TargetObjectFirst(const StatPlan& plan);
  void LeadWhile(const Stat* s);
  void LeadRepeat(const Stat* s);
  void HoistedValues(const Stat* s, const StatPlan& plan);
  bool KeptInPlace(const Expr* e) const;
  void HoistedOperands(const Expr* e, std::uint32_t base, bool declared = false);
  void OperandLocals(const Expr* e, std::uint32_t base);
  void HoistLead(const Lead& lead);
  void HoistLogical(const Lead& lead, std::uint32_t index);
  void DropLead(const Lead& lead);
  void LeadParts(const Stat* s);

  // The exits, and the operators outside the loop of one priority, nest as the expression does;
  // a chain too deep for the stack is refused as the parser refuses one.
  struct Depth {
    Depth(int& depth, int line, std::string_view token);
    ~Depth() { --m_Depth; }
    int& m_Depth;
  };
  static constexpr int kMaxDepth = 180;  // the parser's bound

  // The copy a part is written in, for as long as it lives.
  class InCopy {
   public:
    InCopy(Printer& printer, const Context& context)
        : m_Printer(printer), m_Saved(printer.m_Context) {
      printer.m_Context = context;
    }
    ~InCopy() { m_Printer.m_Context = m_Saved; }
    InCopy(const InCopy&) = delete;
    InCopy& operator=(const InCopy&) = delete;

   private:
    Printer& m_Printer;
    const Context m_Saved;
  };

  const Chunk& m_Chunk;
  const Plan& m_Plan;
  const std::string m_Prefix;
  const bool m_Wrap;  // "return f()" through the runtime's results
  std::string m_Out;
  LineMap* const m_Lines;
  int m_Line = 1;   // the translation's
  int m_Shift = 0;  // the translation's line less the script's
  // The translation's line whose calls and loops' steps OperationAt last placed, and the script's
  // line they stand for, by OperationLine::Kind.
  struct Operations {
    int line = 0;
    int scriptLine = 0;
  };
  Operations m_Operations[OperationLine::kKinds];
  std::vector<const Expr*> m_Spine;  // chains being written, innermost last
  int m_ExitDepth = 0;
  int m_BinaryDepth = 0;
  Context m_Context;
  const Stat* m_SwitchLoop = nullptr;  // a loop over tables' plain copy that asks the access flag
  // The orders whose operands hidden locals hold (h<base>, h<base + 1>), and whether each names
  // its operands' types in 4.0's order, the innermost last.
  struct Hoisted {
    const Expr* order;
    std::uint32_t base;
    bool naming;
  };
  std::vector<Hoisted> m_Hoisted;
  const Hoisted* HoistedOf(const Expr* order) const;
  const Stat* m_HoistedStatement = nullptr;  // written as it is once its reads are read
  const Function* m_CopiesRead = nullptr;    // whose copies hidden locals hold
  // Expressions already read into hidden locals, by those names.
  std::vector<std::pair<const Expr*, std::string>> m_Replaced;
  // How constructors are written: as the table flag chooses, or inside one of the two copies
  // that it chooses between.
  enum class TableForm { kFlagged, kTagged, kPlain };
  TableForm m_Tables = TableForm::kFlagged;
};

}  // namespace lua40
