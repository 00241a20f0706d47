#include "script/lua40/plan.h"

#include <algorithm>

#include "script/lua40/parser.h"
#include "script/lua40/walk.h"

namespace lua40 {

// --- the rules of each form ------------------------------------------------------------------

OrderForm OrderWriting(const Expr* e, const Context& context, bool hoisted) {
  if (hoisted) return OrderForm::kHoisted;
  if (IsFlaggedOrder(e)) {
    if (context.orders == OrderCopy::kFlagged && !context.flagDown) return OrderForm::kGuarded;
    // 4.0's order is 5.1's "<" until a tag has an "lt" method: a plain copy knows none has.
    if (context.orders == OrderCopy::kPlain || context.flagDown) return OrderForm::kPlain;
    return OrderForm::kCallWatched;
  }
  // 4.0 asks the "lt" tag methods of operands of different types too, where 5.1 refuses.
  if (e->kind == ExprKind::kBinary && IsOrder(e->op) && OrderMayAskMethod(e->a, e->b)) {
    return OrderForm::kCall;
  }
  return OrderForm::kNone;
}

namespace {

// The order that a condition or a value evaluates first, when its operands may run a script (a
// field, a call) and it asks the runtime for every order.
const Expr* LeadingOrder(const Expr* e) {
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

}  // namespace

Lead LeadOf(const Expr* e, bool naming) {
  if (const Expr* order = LeadingOrder(e)) return {order, nullptr, naming, {}};
  Lead lowest;
  for (;;) {
    if (e->kind == ExprKind::kParen) {
      e = e->a;
      continue;
    }
    if (e->kind != ExprKind::kBinary || (e->op != BinaryOp::kAnd && e->op != BinaryOp::kOr)) {
      return lowest;
    }
    if (const Expr* order = LeadingOrder(e->b)) lowest = {order, e, true, {}};
    e = e->a;
  }
}

Lead LeadsOf(const Expr* e, bool naming) {
  Lead lead = LeadOf(e, naming);
  if (lead.order == nullptr) return lead;
  std::vector<const Expr*> spine;  // the "and" and "or" nodes from the top
  for (const Expr* node = e;;) {
    while (node->kind == ExprKind::kParen) node = node->a;
    if (node->kind != ExprKind::kBinary ||
        (node->op != BinaryOp::kAnd && node->op != BinaryOp::kOr)) {
      break;
    }
    spine.push_back(node);
    node = node->a;
  }
  // From the bottom: the nodes above the first lead's, each whose right operand leads with one.
  bool above = lead.logical == nullptr;
  for (std::size_t i = spine.size(); i-- > 0 && lead.after.size() < kMostLeadsAfter;) {
    if (spine[i] == lead.logical) {
      above = true;
      continue;
    }
    if (!above) continue;
    if (const Expr* order = LeadingOrder(spine[i]->b))
      lead.after.push_back({order, spine[i], true, {}});
  }
  return lead;
}

namespace {

bool Joined(const Expr* e, BinaryOp op, std::vector<const Expr*>* joins,
            std::vector<const Expr*>* parts) {
  for (; e->kind == ExprKind::kBinary && e->op == op; e = e->a) joins->push_back(e);
  if (joins->empty()) return false;
  parts->push_back(e);
  for (std::size_t i = joins->size(); i-- > 0;) parts->push_back((*joins)[i]->b);
  return true;
}

}  // namespace

bool Conjuncts(const Expr* e, std::vector<const Expr*>* ands, std::vector<const Expr*>* parts) {
  return Joined(e, BinaryOp::kAnd, ands, parts);
}

bool Disjuncts(const Expr* e, std::vector<const Expr*>* ors, std::vector<const Expr*>* parts) {
  return Joined(e, BinaryOp::kOr, ors, parts);
}

bool Shared(const Upvalue& upvalue) { return upvalue.var != nullptr && !upvalue.var->assigned; }

bool TakesCopies(const Function* f) {
  return std::any_of(f->upvalues.begin(), f->upvalues.end(),
                     [](const Upvalue& upvalue) { return !Shared(upvalue); });
}

bool ReadsOnlyNames(const Expr* e) {
  if (e->kind == ExprKind::kField) e = e->a;
  return IsPlain(e) || e->kind == ExprKind::kGlobal;
}

namespace {

// Whether any of `values` reads one of `names` (as a local, a global or a closure's "%"
// upvalue), conservatively.
class NameReads : public Visitor {
 public:
  NameReads(const Chunk& chunk, Span<Name> names) : m_Chunk(chunk), m_Names(names) {}
  using Visitor::Enter;
  bool Stopped() const { return m_Found; }
  bool Enter(const Function*) { return false; }
  bool Enter(const Expr* e) {
    if (e->kind == ExprKind::kLocal || e->kind == ExprKind::kGlobal) {
      m_Found = m_Found || Named(m_Chunk.Source(e->text));
    } else if (e->kind == ExprKind::kFunction) {
      for (const Upvalue& upvalue : e->function->upvalues) m_Found = m_Found || Named(upvalue.name);
    }
    return true;
  }
  bool Found() const { return m_Found; }

 private:
  bool Named(std::string_view name) const {
    return std::any_of(m_Names.begin(), m_Names.end(),
                       [&](const Name& n) { return m_Chunk.Source(n.text) == name; });
  }
  const Chunk& m_Chunk;
  const Span<Name> m_Names;
  bool m_Found = false;
};

bool ReadsAName(const Chunk& chunk, Span<Expr*> values, Span<Name> names) {
  NameReads reads(chunk, names);
  for (const Expr* value : values) {
    Walk(value, reads);
    if (reads.Found()) return true;
  }
  return false;
}

// A closure with "%" copies made by "function name()", "name = function" or "local name =
// function", where nothing is read before its copies, or by "function a.b()" or "a.b =
// function", where the object is read just before them: the copies are read first into hidden
// locals, one each as 4.0 takes them. A local statement declares its name first, unless a copy
// reads that name.
StatPlan CopiesRead(const Chunk& chunk, const Stat* s) {
  StatPlan plan;
  const bool single = s->values.size() == 1 && s->values[0]->kind == ExprKind::kFunction;
  const Function* f = nullptr;
  if (s->kind == StatKind::kFunction && s->expr->kind == ExprKind::kGlobal) {
    f = s->function;
  } else if (s->kind == StatKind::kFunction && s->expr->kind == ExprKind::kField) {
    f = s->function;
    plan.field = s->expr;
  } else if (s->kind == StatKind::kAssign && single && s->targets.size() == 1 &&
             s->targets[0]->kind == ExprKind::kField) {
    f = s->values[0]->function;
    plan.field = s->targets[0];
  } else if (s->kind == StatKind::kAssign && single && s->targets.size() == 1 &&
             (s->targets[0]->kind == ExprKind::kLocal ||
              s->targets[0]->kind == ExprKind::kGlobal)) {
    f = s->values[0]->function;
  } else if (s->kind == StatKind::kLocal && single && s->names.size() == 1) {
    f = s->values[0]->function;
    for (const Upvalue& upvalue : f->upvalues) {
      if (upvalue.name == chunk.Source(s->names[0].text)) return {};
    }
  }
  if (f == nullptr || !TakesCopies(f)) return {};
  plan.form = StatForm::kCopiesRead;
  plan.closure = f;
  return plan;
}

// The values of a return, an assignment to names or a local statement, or the arguments of a
// call statement, when one leads with an order that hidden locals serve. The callee and the
// values before that one are read first into hidden locals of their own, unless they read a
// local or a constant, which nothing read after them changes. A local statement declares its
// names first and assigns them, unless its values read those names. A statement with more than
// kMostReadFirst values to read first asks the runtime.
// A name, or a field of a local or an upvalue by a constant or such a name: 4.0 reads nothing
// before the values that can run a script, so the values' operands may be read first.
bool TargetReadsNothing(const Expr* target) {
  const auto local = [](const Expr* e) {
    return e->kind == ExprKind::kLocal || e->kind == ExprKind::kUpvalue;
  };
  switch (target->kind) {
    case ExprKind::kLocal:
    case ExprKind::kGlobal:
      return true;
    case ExprKind::kField:
      return local(target->a);
    case ExprKind::kIndex:
      return local(target->a) && (local(target->b) || target->b->kind == ExprKind::kNumber ||
                                  target->b->kind == ExprKind::kString);
    default:
      return false;
  }
}

// Whether an assignment's targets read nothing before its values, or its one target reads an
// object (a field of any value, or an index of one by a name or a constant) that a hidden local
// can hold, read first as 4.0 reads it: `object` gets that object.
bool TargetsReadFirst(const Stat* s, const Expr** object) {
  *object = nullptr;
  if (std::all_of(s->targets.begin(), s->targets.end(), TargetReadsNothing)) return true;
  if (s->targets.size() != 1) return false;
  const Expr* target = s->targets[0];
  const bool keyed = target->kind == ExprKind::kIndex && IsPlain(target->b);
  if (target->kind != ExprKind::kField && !keyed) return false;
  *object = target->a;
  return true;
}

// A constructor's item whose value leads with an order that hidden locals serve, where every
// record's key is a constant (read in place) and no key is named twice: the items before it are
// read first.
const TableField* LeadingItem(const Expr* table, Lead* lead) {
  if (table->kind != ExprKind::kTable || table->keysTwice) return nullptr;
  for (const TableField* field = table->fields; field != nullptr; field = field->next) {
    if (!field->named && field->key != nullptr && !IsLiteralValue(field->key)) return nullptr;
  }
  for (const TableField* field = table->fields; field != nullptr; field = field->next) {
    *lead = LeadsOf(field->value, true);
    if (lead->order != nullptr) return field;
  }
  return nullptr;
}

StatPlan ValuesRead(const Chunk& chunk, const Stat* s) {
  StatPlan plan;
  Span<Expr*> values = s->values;
  switch (s->kind) {
    case StatKind::kCall:
      if (s->expr->kind != ExprKind::kCall) return {};
      plan.callee = s->expr->a;
      values = s->expr->args->list;
      break;
    case StatKind::kAssign:
      if (!TargetsReadFirst(s, &plan.object)) return {};
      break;
    case StatKind::kLocal:
    case StatKind::kReturn:
      break;
    default:
      return {};
  }
  std::size_t first = 0;
  for (; first < values.size() && plan.lead.order == nullptr; ++first) {
    // The first value of a return or an assignment keeps the one comparison, as a condition.
    const bool leads = first == 0 && (s->kind == StatKind::kReturn || s->kind == StatKind::kAssign);
    plan.lead = LeadsOf(values[first], !leads);
    if (plan.lead.order == nullptr) {
      plan.item = LeadingItem(values[first], &plan.lead);
      if (plan.item != nullptr) plan.table = values[first];
    }
  }
  if (plan.lead.order == nullptr) return {};
  plan.first = first - 1;
  if (s->kind == StatKind::kLocal && ReadsAName(chunk, values, s->names)) return {};
  // A few hidden locals at most, as 5.1 counts them among the function's 200.
  std::size_t read = plan.callee != nullptr && !IsPlain(plan.callee) ? 1 : 0;
  read += plan.object != nullptr && !IsPlain(plan.object) ? 1 : 0;
  for (std::size_t i = 0; i < plan.first; ++i) read += IsPlain(values[i]) ? 0 : 1;
  for (const TableField* field = plan.table != nullptr ? plan.table->fields : nullptr;
       field != plan.item; field = field->next) {
    read += IsPlain(field->value) ? 0 : 1;
  }
  if (read > Plan::kMostReadFirst) return {};
  plan.form = StatForm::kLeadValues;
  // The values (or items) after it that lead with an order too, while the orders hoisted stay
  // as few as a value's and the hidden locals read first as few as before the lead: each reads
  // the value before it whole, and the values between.
  std::size_t orders = 1 + plan.lead.after.size();
  std::size_t pending = 1;
  const auto later = [&](const Expr* value, std::size_t index, const TableField* item) {
    Lead next = LeadsOf(value, true);
    if (next.order == nullptr) {
      pending += IsPlain(value) ? 0 : 1;
      return true;
    }
    orders += 1 + next.after.size();
    read += pending;
    if (orders > 1 + kMostLeadsAfter || read > Plan::kMostReadFirst) return false;
    plan.later.push_back({std::move(next), index, item});
    pending = 1;
    return true;
  };
  if (plan.table != nullptr) {
    for (const TableField* field = plan.item->next; field != nullptr; field = field->next) {
      if (!later(field->value, 0, field)) break;
    }
  } else {
    for (std::size_t i = plan.first + 1; i < values.size(); ++i) {
      if (!later(values[i], i, nullptr)) break;
    }
  }
  return plan;
}

// "return a and b", "local v = a or b", "t.v = a and b": a value of comparisons joined by one of
// the two, read as conditions (the local's name read by none of them, the local or the one target
// on one line with the value, and the target one that reads nothing before the value).
bool ComparisonParts(const Chunk& chunk, const Stat* s, std::vector<const Expr*>* joins,
                     std::vector<const Expr*>* parts) {
  if (s->values.size() != 1) return false;
  const Expr* value = s->values[0];
  // A value over several lines keeps the value's form, which ends on its last line, where 4.0
  // ends it and a line hook sees it end whichever part decides it.
  if (s->kind == StatKind::kLocal && (s->names.size() != 1 || LastLine(value) != s->line ||
                                      ReadsAName(chunk, s->values, s->names))) {
    return false;
  }
  const Expr* object = nullptr;
  if (s->kind == StatKind::kAssign &&
      (s->targets.size() != 1 || !TargetsReadFirst(s, &object) || LastLine(value) != s->line)) {
    return false;
  }
  if (!Conjuncts(value, joins, parts) && !Disjuncts(value, joins, parts)) return false;
  const auto comparison = [](const Expr* e) {
    return e->kind == ExprKind::kBinary && IsComparison(e->op);
  };
  return std::all_of(parts->begin(), parts->end(), comparison) &&
         LeadOf(value, false).order != nullptr;
}

bool IsLoop(const Stat* s) {
  return s->kind == StatKind::kWhile || s->kind == StatKind::kRepeat ||
         s->kind == StatKind::kNumFor || s->kind == StatKind::kListFor;
}

}  // namespace

std::size_t SetParts(const Expr* table) {
  std::size_t parts = 0;
  for (const TableField* field = table->fields; field != nullptr; field = field->next) {
    parts += !IsLiteralValue(field->value) ? 1 : 0;
    parts += !field->named && field->key != nullptr && !field->key->numeral &&
                     field->key->kind != ExprKind::kString
                 ? 1
                 : 0;
  }
  return parts;
}

// --- the planner -----------------------------------------------------------------------------

// Walks the chunk in the copy where each node's choices are made (a loop over tables' and a
// function's checking copy, where their orders read what they read), choosing each loop's,
// function's, statement's and constructor's form, and noting which flags are read where.
class Planner : public Visitor {
 public:
  Planner(const Chunk& chunk, const Facts& facts, ReturnCalls returns, Plan& plan)
      : m_Chunk(chunk), m_Facts(facts), m_Wrap(returns == ReturnCalls::kWrapped), m_Plan(plan) {
    m_Contexts.push_back({});
  }

  using Visitor::Enter;
  using Visitor::Leave;

  bool Enter(const Stat* s) {
    if (!s->chosen) return false;  // no order that may ask a method, no constructor, no function
    PlanStatement(s);
    const Context& context = m_Contexts.back();
    if (!IsLoop(s)) return true;
    Context inner = context;
    if (context.Choosing() && !context.flagDown) {
      LoopPlan chosen = ChooseLoop(s, context);
      if (chosen.form != LoopForm::kOnce) s->planned = true;
      LoopPlan& loop =
          chosen.form == LoopForm::kOnce ? chosen : (m_Plan.m_Loops[s] = std::move(chosen));
      switch (loop.form) {
        case LoopForm::kOnce:
          break;
        case LoopForm::kTwice:
          ++m_Plan.m_Counts.loopsTwice;
          ReadFlag(context);  // which copy runs
          inner.orders = OrderCopy::kChecking;
          break;
        case LoopForm::kFlagReadOnce:
          ++m_Plan.m_Counts.loopsReadingFlagOnce;
          ReadChunkFlag(context);  // the copy's value
          inner.loopFlag = true;
          m_CopyLoops.push_back(s);
          break;
        case LoopForm::kTablesTwice:
          ++m_Plan.m_Counts.loopsOverTablesTwice;
          m_TablesTwice.push_back(s);
          m_Plan.m_Counts.loopsThatSwitch += loop.switches ? 1 : 0;
          m_Plan.m_AccessFlagRead = true;
          ReadChunkFlag(context);  // the access flag, read as the order flag is
          inner.inTableLoop = true;
          break;
        case LoopForm::kFlagCopy:
          ReadChunkFlag(context);  // the copy's value, read even where no order reads the copy
          inner.flagCopy = true;
          m_CopyLoops.push_back(s);
          break;
      }
    }
    m_Contexts.push_back(inner);
    return true;
  }

  void Leave(const Stat* s) {
    if (!IsLoop(s)) return;
    m_Contexts.pop_back();
    if (!m_TablesTwice.empty() && m_TablesTwice.back() == s) m_TablesTwice.pop_back();
    if (!m_CopyLoops.empty() && m_CopyLoops.back() == s) m_CopyLoops.pop_back();
  }

  bool Enter(const Function* f) {
    const Context& context = m_Contexts.back();
    Context inner = context.InFunction(f);
    if (!m_Wrap && context.Choosing() && !f->vararg && m_Facts.Quiet(f)) {
      // The closure is made of the checking copy or the plain one as the flag stands: the
      // enclosing function reads it; the checking copy hands the watcher on where it holds it.
      m_Plan.m_TwiceFunctions.insert(f);
      f->planned = true;
      ++m_Plan.m_Counts.functionsTwice;
      ReadChunkFlag(context);
      inner.orders = OrderCopy::kChecking;
      inner.mainsCheckingCopy = context.function == nullptr;
    }
    if (TakesCopies(f)) {
      ++m_Plan.m_Counts.closuresWithCopies;
      if (m_CopiesRead.count(f) == 0) ++m_Plan.m_Counts.closuresByCall;
    }
    m_Contexts.push_back(inner);
    return true;
  }
  void Leave(const Function*) { m_Contexts.pop_back(); }

  bool Enter(const Expr* e) {
    if (!e->chosen) return false;
    if (e->kind == ExprKind::kTable && e->keysTwice && SetsAs40Fits(e)) {
      m_Plan.m_Sets40.insert(e);
      ++m_Plan.m_Counts.tablesSetAs40;
      e->planned = true;
    }
    if (e->kind == ExprKind::kTable && m_InTwiceTable == 0 && e->quiet) {
      // A constructor that runs no script on one line: the table flag chooses its copy.
      m_Plan.m_TwiceTables.insert(e);
      e->planned = true;
      ++m_Plan.m_Counts.tablesTwice;
      if (m_Contexts.back().function != nullptr) m_Plan.m_FunctionsReadTableFlag = true;
    }
    if (e->kind == ExprKind::kTable && (m_InTwiceTable > 0 || e->quiet)) ++m_InTwiceTable;
    return true;
  }
  void Leave(const Expr* e) {
    if (e->kind == ExprKind::kTable && (m_InTwiceTable > 0)) --m_InTwiceTable;
    if (e->kind != ExprKind::kBinary || !IsOrder(e->op)) return;
    const Context& context = m_Contexts.back();
    const bool hoisted = m_Hoisted.count(e) != 0;
    if (!m_TablesTwice.empty()) {
      Context plain = context;
      plain.flagDown = true;
      if (OrderWriting(e, plain, hoisted) == OrderForm::kCall) {
        ++m_Plan.m_Counts.ordersAskingInPlainCopies;
      }
    }
    const OrderForm form = OrderWriting(e, context, hoisted);
    if (form != OrderForm::kNone) ++m_Plan.m_Counts.ordersThatMayAsk;
    switch (form) {
      case OrderForm::kGuarded:
        ++m_Plan.m_Counts.ordersGuarded;
        m_Plan.m_Counts.ordersReadingCopy += context.ReadsCopy() ? 1 : 0;
        ReadFlag(context);
        ReadWatcher(context);
        return;
      case OrderForm::kHoisted:
        ++m_Plan.m_Counts.ordersHoisted;
        if (context.flagDown) return;
        m_Plan.m_Counts.ordersReadingCopy += context.ReadsCopy() ? 1 : 0;
        ReadFlag(context);
        ReadWatcher(context);
        return;
      case OrderForm::kCallWatched:
        if (context.orders != OrderCopy::kBuilt) ReadWatcher(context);
        return;
      case OrderForm::kCall:
        if (context.Choosing()) ++m_Plan.m_Counts.ordersAsking;
        return;
      default:
        return;
    }
  }

 private:
  // The most locals the function being planned holds at once.
  int Locals() const {
    const Function* f = m_Contexts.back().function;
    return f != nullptr ? f->mostLocals : m_Chunk.mainLocals;
  }

  // A function setting a constructor's keys as 4.0 takes each argument in a register of the
  // caller too, beside its locals, among 5.1's 250.
  bool SetsAs40Fits(const Expr* table) const {
    return SetParts(table) + static_cast<std::size_t>(Locals()) <= Plan::kMostSetAs40;
  }

  LoopPlan ChooseLoop(const Stat* s, const Context& context) const {
    LoopPlan loop;
    if (!m_Chunk.uses.order) return loop;
    if (m_Facts.Quiet(s)) {
      loop.form = m_Wrap ? LoopForm::kFlagReadOnce : LoopForm::kTwice;
      return loop;
    }
    if ((s->kind == StatKind::kWhile || s->kind == StatKind::kNumFor) && !m_Wrap &&
        !context.inTableLoop && m_Chunk.mainLocals <= Plan::kMostMainLocals) {
      TableLoopFacts facts = ScanTableLoop(s, m_Chunk);
      // Each round saves a flag's test for each order, and pays one where it may run a script;
      // a numeric loop, which a checking copy could not take on, only where none may.
      if (facts.fits && facts.orders > (facts.asks ? 1 : 0) &&
          (s->kind == StatKind::kWhile || !facts.asks)) {
        loop.form = LoopForm::kTablesTwice;
        loop.switches = facts.asks;
        loop.tables = std::move(facts.tables);
        return loop;
      }
    }
    if (context.function != nullptr && !context.flagCopy &&
        context.function->mostLocals <= Plan::kMostFunctionLocals) {
      loop.form = LoopForm::kFlagCopy;
    }
    return loop;
  }

  // What a statement reads first, and the orders it so hoists.
  void PlanStatement(const Stat* s) {
    StatPlan plan = CopiesRead(m_Chunk, s);
    if (plan.form == StatForm::kCopiesRead) {
      m_CopiesRead.insert(plan.closure);
      m_Plan.m_Statements[s] = plan;
      s->planned = true;
      return;
    }
    switch (s->kind) {
      case StatKind::kWhile:
      case StatKind::kRepeat: {
        const Lead lead = LeadOf(s->expr, false);
        if (lead.order == nullptr) return;
        plan.form = StatForm::kLeadLoop;
        m_Plan.m_Statements[s] = plan;
        s->planned = true;
        std::vector<const Expr*> ands;
        std::vector<const Expr*> parts;
        if (s->kind == StatKind::kRepeat || !Conjuncts(s->expr, &ands, &parts)) {
          parts.assign(1, s->expr);
        }
        for (std::size_t j = 0; j < parts.size(); ++j) Hoist(parts[j], LeadOf(parts[j], j > 0));
        return;
      }
      case StatKind::kIf:
        for (std::size_t i = 0; i < s->clauses.size(); ++i) {
          const Expr* condition = s->clauses[i].condition;
          const Lead lead = LeadOf(condition, false);
          std::vector<const Expr*> ands;
          std::vector<const Expr*> parts;
          const bool alone = s->clauses.size() == 1 && s->line2 == 0;
          if (alone && lead.order != nullptr && Conjuncts(condition, &ands, &parts)) {
            m_Plan.m_Split.insert(condition);
            condition->planned = true;
            for (std::size_t j = 0; j < parts.size(); ++j) Hoist(parts[j], LeadOf(parts[j], j > 0));
          } else {
            Hoist(condition, lead);
          }
        }
        return;
      case StatKind::kReturn:
      case StatKind::kLocal:
      case StatKind::kAssign: {
        std::vector<const Expr*> joins;
        std::vector<const Expr*> parts;
        if (ComparisonParts(m_Chunk, s, &joins, &parts)) {
          plan.form = StatForm::kLeadParts;
          ++m_Plan.m_Counts.valuesAsParts;
          if (s->kind == StatKind::kAssign) TargetsReadFirst(s, &plan.object);
          m_Plan.m_Statements[s] = plan;
          s->planned = true;
          // A local's value names the operands' types as 4.0 does, from its first order on.
          const bool local = s->kind == StatKind::kLocal;
          for (std::size_t j = 0; j < parts.size(); ++j) {
            Hoist(parts[j], LeadOf(parts[j], j > 0 || local));
          }
          return;
        }
        PlanValues(s);
        return;
      }
      default:
        PlanValues(s);
        return;
    }
  }

  void PlanValues(const Stat* s) {
    StatPlan plan = ValuesRead(m_Chunk, s);
    if (plan.form == StatForm::kAsWritten) return;
    // The orders after the first take two hidden locals or three each: not in a function near
    // 5.1's bound.
    if (Locals() > Plan::kMostFunctionLocals) {
      plan.lead.after.clear();
      plan.later.clear();
    }
    m_Hoisted.insert(plan.lead.order);
    for (const Lead& after : plan.lead.after) m_Hoisted.insert(after.order);
    for (const StatPlan::Later& later : plan.later) {
      m_Hoisted.insert(later.lead.order);
      for (const Lead& after : later.lead.after) m_Hoisted.insert(after.order);
    }
    m_Plan.m_Statements[s] = std::move(plan);
    s->planned = true;
  }

  void Hoist(const Expr* at, const Lead& lead) {
    if (lead.order == nullptr) return;
    m_Plan.m_Leads[at] = lead;
    at->planned = true;
    m_Hoisted.insert(lead.order);
  }

  // A read of the flag an order reads where it stands: the loop's copy, or the chunk's.
  void ReadFlag(const Context& context) {
    if (context.ReadsCopy()) {
      for (const Stat* loop : m_CopyLoops) m_Plan.m_Loops[loop].copyRead = true;
    } else {
      ReadChunkFlag(context);
    }
  }
  // A read of one of the chunk's order or access flags: a function that reads one holds it as
  // an upvalue, which the watcher sets.
  void ReadChunkFlag(const Context& context) {
    if (context.function != nullptr) m_Plan.m_FunctionsReadOrderFlags = true;
  }
  void ReadWatcher(const Context& context) {
    if (context.HoldsWatcher()) m_Plan.m_FunctionsReadOrderFlags = true;
  }

  const Chunk& m_Chunk;
  const Facts& m_Facts;
  const bool m_Wrap;
  Plan& m_Plan;
  std::vector<Context> m_Contexts;
  std::vector<const Stat*> m_CopyLoops;  // the loops around whose copy of the flag is read
  std::unordered_set<const Expr*> m_Hoisted;
  std::unordered_set<const Function*> m_CopiesRead;
  int m_InTwiceTable = 0;
  std::vector<const Stat*> m_TablesTwice;  // the loops over tables written twice around
};

Plan::Plan(const Chunk& chunk, const Facts& facts, ReturnCalls returns) {
  Planner planner(chunk, facts, returns, *this);
  Walk(chunk.main, planner);
  m_Loops.ForEach([this](const LoopPlan& loop) {
    m_Counts.loopsWithFlagCopy += loop.form == LoopForm::kFlagCopy && loop.copyRead ? 1 : 0;
  });
  m_Counts.orderWatcher = chunk.uses.order && m_FunctionsReadOrderFlags;
  m_Counts.tableWatcher = chunk.uses.tables && m_FunctionsReadTableFlag;
  m_Counts.accessFlag = chunk.uses.order && m_AccessFlagRead;
}

const LoopPlan& Plan::Loop(const Stat* loop) const {
  static const LoopPlan kOnce;
  if (!loop->planned) return kOnce;
  const LoopPlan* found = m_Loops.Get(loop);
  return found == nullptr ? kOnce : *found;
}

const StatPlan& Plan::Statement(const Stat* s) const {
  static const StatPlan kAsWritten;
  if (!s->planned) return kAsWritten;
  const StatPlan* found = m_Statements.Get(s);
  return found == nullptr ? kAsWritten : *found;
}

Lead Plan::LeadAt(const Expr* condition) const {
  if (!condition->planned) return {};
  const Lead* found = m_Leads.Get(condition);
  return found == nullptr ? Lead{} : *found;
}

PlanCounts CountForms(std::string_view source, ReturnCalls returns) {
  try {
    Chunk chunk;
    Parse(source, chunk);
    const Facts facts(chunk);
    return Plan(chunk, facts, returns).Counts();
  } catch (const SyntaxError&) {
    return {};
  }
}

}  // namespace lua40
