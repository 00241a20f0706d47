#pragma once
// The second pass: from the facts (facts.h), which form each loop, function, statement and
// constructor takes, and which of the chunk's flags its functions read; the printer (printer.h)
// writes what the plan says. The flags' rules stand here, once: which flag a form reads, in which
// copy, and what the chunk declares for them.
//
// The flags (their hidden names in emitter.h): the order flag, whether a tag has an "lt" method;
// a loop's copy of it, a register; the access flag, whether a tag has an access, a global or an
// "lt" method or a hook was set; the tables' flag, whether the table tag's metatable carries a
// method; and each one's watcher, the function through which the runtime sets the flag that a
// chunk's closures share once its main function has returned.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "script/lua40/facts.h"
#include "script/lua40/syntax.h"
#include "script/lua40/translate.h"

namespace lua40 {

// How the orders that may ask an "lt" method are written where a node stands: as the flag
// chooses; in a loop's or a function's checking copy, asking the runtime; in its plain copy, 5.1's
// "<"; in the copy the runtime builds of a plain function, through the runtime table it holds.
enum class OrderCopy : unsigned char { kFlagged, kChecking, kPlain, kBuilt };

// Where a node is written: which copy, which function, which flag its orders read.
struct Context {
  OrderCopy orders = OrderCopy::kFlagged;
  // Orders read the loop's copy of the flag: one read once before a loop that runs no script
  // (loopFlag, where nothing is chosen any more), or one the runtime sets (flagCopy).
  bool loopFlag = false;
  bool flagCopy = false;
  // Inside a loop over tables' plain copy: no tag has an "lt" method; and inside its checking
  // copy, where no nested loop is written twice over tables.
  bool flagDown = false;
  bool inTableLoop = false;
  const Function* function = nullptr;  // whose body; null in the main function
  bool mainsCheckingCopy = false;      // the checking copy of a function made in the main one

  // Where forms are chosen: elsewhere every order is written as the copy says.
  bool Choosing() const { return orders == OrderCopy::kFlagged && !loopFlag; }
  // Whether a helper's call passes a flag's watcher: a function that reads a flag must hold the
  // watcher, which the runtime keeps weakly, for as long as the function lives. The main function
  // holds it as a local, and so does the checking copy of a function made in it.
  bool HoldsWatcher() const { return function != nullptr && !mainsCheckingCopy; }
  // Whether an order reads the loop's copy of the flag rather than the chunk's flag.
  bool ReadsCopy() const { return loopFlag || flagCopy; }
  // A function's body: its own flag, an upvalue (a loop's copy held open would go stale).
  Context InFunction(const Function* f) const {
    Context inner = *this;
    inner.function = f;
    inner.flagCopy = false;
    return inner;
  }
};

// How an order is written (OrderWriting).
enum class OrderForm : unsigned char {
  kNone,         // not an order that may ask a method: 5.1's own operator
  kPlain,        // 5.1's "<", reading no flag
  kCall,         // the runtime's helper
  kCallWatched,  // the runtime's helper, handed the watcher where the context holds it
  kGuarded,      // the flag read, then 5.1's "<" or the helper
  kHoisted,      // from the hidden locals that its statement read first
};
OrderForm OrderWriting(const Expr* e, const Context& context, bool hoisted);

// The order whose operands hidden locals hold, read before the flag: the one that a condition
// or a value evaluates first, or else the one that leads the right operand of the lowest "and"
// or "or" on the value's left spine, whose left operand is then read first into a hidden local
// of its own (`logical`). `naming`: the order is written so that 5.1's own errors name its
// operands' types in 4.0's order; a condition's leading order keeps the one comparison.
struct Lead {
  const Expr* order = nullptr;
  const Expr* logical = nullptr;
  bool naming = true;
  // A value's orders after it that lead the right operands of the "and" and "or" above it on the
  // value's left spine, in the order they are read, each read as its left operand lets it be.
  std::vector<Lead> after;
};
Lead LeadOf(const Expr* e, bool naming);
// LeadOf of a value, with the orders after the first (at most kMostLeadsAfter).
Lead LeadsOf(const Expr* e, bool naming);
inline constexpr std::size_t kMostLeadsAfter = 3;

// Whether `e` is "a and b and ...", whose parts `parts` gets in order (and `ands` the "and"
// nodes from the top).
bool Conjuncts(const Expr* e, std::vector<const Expr*>* ands, std::vector<const Expr*>* parts);
// The same of "a or b or ...".
bool Disjuncts(const Expr* e, std::vector<const Expr*>* ors, std::vector<const Expr*>* parts);

// A "%" upvalue of a local that nothing assigns once it is declared: the closure reads the local
// itself, as a 5.1 upvalue.
bool Shared(const Upvalue& upvalue);
// Whether a closure takes copies of some of its upvalues (the others are Shared).
bool TakesCopies(const Function* f);

// The keys and values a constructor reads that a function setting them as 4.0 does takes (its
// literals and constant keys are written in place).
std::size_t SetParts(const Expr* table);

// A name, a constant, or a field by name of a local or an upvalue: in a loop over tables' plain
// copy, a read that runs nothing and cannot fail.
bool ReadsOnlyNames(const Expr* e);

enum class LoopForm : unsigned char {
  kOnce,          // as written, in the copy around it
  kTwice,         // runs no script: a checking copy and a plain one, the flag chosen as it starts
  kFlagReadOnce,  // the same where lines are not mapped back: a copy of the flag read once
  kTablesTwice,   // a plain copy while no access or "lt" method exists, and a checking one
  kFlagCopy,      // a function's loop whose orders read a copy of the flag the runtime sets too
};

struct LoopPlan {
  LoopForm form = LoopForm::kOnce;
  bool copyRead = false;  // kFlagCopy: an order reads the copy (else the copy is not declared)
  bool switches = false;  // kTablesTwice: a round may run a script and ends by asking the flag
  std::vector<const Expr*> tables;  // kTablesTwice: the tables found plain before it starts
};

// How a statement reads what it reads first, before the flag.
enum class StatForm : unsigned char {
  kAsWritten,
  kCopiesRead,  // a closure's "%" copies (and the object it is stored in) read into hidden locals
  kLeadLoop,    // a loop's condition: each part's order operands read just before it
  kLeadValues,  // a statement's values: those before the leading order read first (and the items
                // before it where it leads a constructor's item)
  kLeadParts,   // "return a and b", "local v = a or b", "t.v = a and b" of comparisons: each
                // part's order operands read just before it, the value set or returned as each
                // part is tested
};

struct StatPlan {
  StatForm form = StatForm::kAsWritten;
  // kCopiesRead: the closure, and the field stored to, whose object is read first (or null).
  const Function* closure = nullptr;
  const Expr* field = nullptr;
  // kLeadValues: the lead, the callee of a call statement, how many values come before it, and
  // whether those before read in place (in a loop over tables' plain copy).
  Lead lead;
  const Expr* callee = nullptr;
  std::size_t first = 0;
  // kLeadValues and kLeadParts: the object of the one target, read first where it reads more than
  // a name (TargetReadsNothing); null where nothing is. kLeadValues: the constructor among the
  // values whose item `item` leads (its items before it read first), or null.
  const Expr* object = nullptr;
  const Expr* table = nullptr;
  const TableField* item = nullptr;
  // kLeadValues: the values after the lead's (or the items after its item) that lead with an
  // order too, each read once the value before it is read whole, with the values between.
  struct Later {
    Lead lead;
    std::size_t value = 0;
    const TableField* item = nullptr;
  };
  std::vector<Later> later;
};

// A chunk's counts of what the planner chose, for the tests: what each form does is told by the
// scripts' output; that each is chosen where it pays is told here, without the text's spelling.
struct PlanCounts {
  int loopsTwice = 0;            // a loop that runs no script, its flag chosen as it starts
  int loopsReadingFlagOnce = 0;  // the same where lines are not mapped back: a copy read once
  int loopsOverTablesTwice = 0;
  int loopsThatSwitch = 0;    // of those, rounds that may run a script ask the access flag
  int loopsWithFlagCopy = 0;  // a function's loop whose orders read a copy of the flag
  int functionsTwice = 0;
  int closuresByCall = 0;      // a closure made by a call of a function that takes its copies
  int closuresWithCopies = 0;  // a closure that copies some "%" upvalue
  int ordersThatMayAsk = 0;    // orders that may ask an "lt" method, in any form
  int ordersGuarded = 0;       // an order that reads the flag where it stands, or a loop's copy
  int ordersHoisted = 0;       // an order read from hidden locals, the flag read after them
  int ordersReadingCopy = 0;   // guarded or hoisted orders that read a loop's copy of the flag
  int ordersAsking = 0;        // an order that asks the runtime each time, outside any copy
  int ordersAskingInPlainCopies = 0;  // the same in a loop over tables' plain copy
  int valuesAsParts = 0;      // a value of comparisons joined by "and" or "or" read part by part
  int tablesTwice = 0;        // a constructor written plain and through the helper
  int tablesSetAs40 = 0;      // a constructor whose keys are set in 4.0's order
  bool orderWatcher = false;  // the order flag's watcher is made
  bool tableWatcher = false;
  bool accessFlag = false;  // the access flag is declared
};

// The plan's forms by node: an open table of the nodes' addresses beside the forms in the order
// they were chosen, which costs a chunk of many loops no allocation a node.
template <class T>
class NodeMap {
 public:
  T& operator[](const void* node) {
    if (2 * (m_Values.size() + 1) > m_Slots.size()) Grow();
    Slot& slot = Find(node);
    if (slot.node == nullptr) {
      slot = {node, static_cast<std::uint32_t>(m_Values.size())};
      m_Values.emplace_back();
    }
    return m_Values[slot.index];
  }
  const T* Get(const void* node) const {
    if (m_Slots.empty()) return nullptr;
    const Slot& slot = const_cast<NodeMap*>(this)->Find(node);
    return slot.node == nullptr ? nullptr : &m_Values[slot.index];
  }
  template <class F>
  void ForEach(F&& f) const {
    for (const T& value : m_Values) f(value);
  }

 private:
  struct Slot {
    const void* node = nullptr;
    std::uint32_t index = 0;
  };
  Slot& Find(const void* node) {
    const std::size_t mask = m_Slots.size() - 1;
    std::size_t at = (reinterpret_cast<std::uintptr_t>(node) >> 3) * 0x9E3779B97F4A7C15u >> 20;
    for (at &= mask; m_Slots[at].node != nullptr && m_Slots[at].node != node;
         at = (at + 1) & mask) {
    }
    return m_Slots[at];
  }
  void Grow() {
    std::vector<Slot> old = std::move(m_Slots);
    m_Slots.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
    for (const Slot& slot : old) {
      if (slot.node != nullptr) Find(slot.node) = slot;
    }
  }
  std::vector<Slot> m_Slots;
  std::vector<T> m_Values;
};

class Plan {
 public:
  Plan(const Chunk& chunk, const Facts& facts, ReturnCalls returns);

  const LoopPlan& Loop(const Stat* loop) const;
  const StatPlan& Statement(const Stat* s) const;
  // The lead whose operands are read first before a condition (an "if" clause's, a loop's) or
  // one of its parts; none where no order leads it.
  Lead LeadAt(const Expr* condition) const;
  // Whether a lone "if a and b and ..." clause is written as an "if" in an "if" for each part.
  bool SplitsIntoParts(const Expr* condition) const {
    return condition->planned && m_Split.count(condition) != 0;
  }
  bool WrittenTwice(const Function* f) const {
    return f->planned && m_TwiceFunctions.count(f) != 0;
  }
  bool WrittenTwice(const Expr* table) const {
    return table->planned && m_TwiceTables.count(table) != 0;
  }
  // A constructor made by a function that takes its keys and values in the order they are read
  // and sets them in 4.0's (MayNameAKeyTwice).
  bool SetsAs40(const Expr* table) const { return table->planned && m_Sets40.count(table) != 0; }
  // The most keys and values such a function takes, with the locals of the function it is made
  // in, well within 5.1's registers.
  static constexpr std::size_t kMostSetAs40 = 180;

  // What the chunk declares: which flags are read inside its functions (so that their watchers
  // are made), and whether the access flag is read at all.
  bool FunctionsReadOrderFlags() const { return m_FunctionsReadOrderFlags; }
  bool FunctionsReadTableFlag() const { return m_FunctionsReadTableFlag; }
  bool AccessFlagRead() const { return m_AccessFlagRead; }
  const PlanCounts& Counts() const { return m_Counts; }

  // A chunk whose main function has more locals writes no loop over tables twice: the access
  // flag and the set of plain tables would be two more locals of the main function's, beside the
  // runtime's others (at most 13) and those of a statement's values read first, among 5.1's 200.
  static constexpr int kMostMainLocals = 170;
  // And a function holding more keeps its loops' orders reading the flag, its upvalue, where the
  // copy would take one more.
  static constexpr int kMostFunctionLocals = 180;
  // A statement reads at most so many values first into hidden locals.
  static constexpr std::size_t kMostReadFirst = 4;

 private:
  friend class Planner;
  NodeMap<LoopPlan> m_Loops;
  NodeMap<StatPlan> m_Statements;
  std::unordered_set<const Function*> m_TwiceFunctions;
  std::unordered_set<const Expr*> m_TwiceTables;
  std::unordered_set<const Expr*> m_Sets40;
  NodeMap<Lead> m_Leads;
  std::unordered_set<const Expr*> m_Split;
  bool m_FunctionsReadOrderFlags = false;
  bool m_FunctionsReadTableFlag = false;
  bool m_AccessFlagRead = false;
  PlanCounts m_Counts;
};

// The plan's counts of a script, or all zero where it does not parse.
PlanCounts CountForms(std::string_view source, ReturnCalls returns = ReturnCalls::kWrapped);

}  // namespace lua40
