#include "script/lua40/facts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "platform/system/format_text.h"
#include "script/lua40/walk.h"

namespace lua40 {

bool OrderMayAskMethod(const Expr* a, const Expr* b) {
  const unsigned kinds = a->kinds | b->kinds;
  return kinds != kNumberValue && kinds != kTextValue;
}

bool ArithmeticMayAskMethod(const Expr* e) {
  if (e->kind == ExprKind::kBinary && e->op == BinaryOp::kPow) return true;
  const unsigned kinds = e->a->kinds | (e->kind == ExprKind::kBinary ? e->b->kinds : 0);
  return (kinds & ~kNumberValue) != 0;
}

bool IsPlain(const Expr* e) {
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

bool IsFlaggedOrder(const Expr* e) {
  return e->kind == ExprKind::kBinary && IsOrder(e->op) && OrderMayAskMethod(e->a, e->b) &&
         IsPlain(e->a) && IsPlain(e->b);
}

bool IsConcat(const Expr* e) { return e->kind == ExprKind::kBinary && e->op == BinaryOp::kConcat; }

bool IsCallResult(const Expr* e) {
  if (e->kind == ExprKind::kParen) e = e->a;
  return e->kind == ExprKind::kCall || e->kind == ExprKind::kMethod;
}

namespace {

// What a value passed through arithmetic or a concatenation may be.
unsigned char ThroughArithmetic(unsigned kinds) {
  return (kinds & ~kNumberValue) != 0 ? kAnyValue : kNumberValue;
}
unsigned char ThroughConcat(unsigned kinds) {
  return (kinds & kOtherValue) != 0 ? kAnyValue : kTextValue;
}

// The kinds of `e` from its operands', which the walk has found: comparisons and "not" give 1 or
// nil; arithmetic a number, or what a tag method answers ("^" always asks one); a concatenation
// a text, or what a tag method answers.
unsigned char KindsFrom(const Expr* e) {
  switch (e->kind) {
    case ExprKind::kNumber:
      return kNumberValue;
    case ExprKind::kString:
      return kTextValue;
    case ExprKind::kLocal:
      return e->var->kinds;
    case ExprKind::kParen:
      return e->a->kinds;
    case ExprKind::kMinus:
      return ThroughArithmetic(e->a->kinds);
    case ExprKind::kBinary:
      if (IsComparison(e->op)) return kNumberValue | kOtherValue;
      if (e->op == BinaryOp::kPow) return kAnyValue;
      if (e->op == BinaryOp::kConcat) return ThroughConcat(e->a->kinds | e->b->kinds);
      if (e->op == BinaryOp::kAnd || e->op == BinaryOp::kOr) return e->a->kinds | e->b->kinds;
      return ThroughArithmetic(e->a->kinds | e->b->kinds);
    default:
      return kAnyValue;
  }
}

// A constructor on one line whose keys and values read names and constants or are such
// constructors: it runs no script, so the table flag cannot change while it is built.
bool QuietFrom(const Expr* e) {
  if (e->kind != ExprKind::kTable) return IsPlain(e) || e->numeral;
  if (e->line != e->line3) return false;
  for (const TableField* item = e->fields; item != nullptr; item = item->next) {
    if (!item->named && item->key != nullptr && !item->key->quiet) return false;
    if (!item->value->quiet) return false;
  }
  return true;
}

bool AnyChosen(Span<Expr*> list) {
  return std::any_of(list.begin(), list.end(), [](const Expr* e) { return e->chosen; });
}

bool AnyChosen(const Block& block) {
  for (const Stat* s = block.first; s != nullptr; s = s->next) {
    if (s->chosen) return true;
  }
  return false;
}

bool IsListItem(const TableField& field) { return !field.named && field.key == nullptr; }

// Whether `e` holds what the planner chooses a form of: an order that may ask a method, a
// constructor, a function.
bool ChosenFrom(const Expr* e) {
  switch (e->kind) {
    case ExprKind::kTable:
    case ExprKind::kFunction:
      return true;
    case ExprKind::kBinary:
      return (IsOrder(e->op) && OrderMayAskMethod(e->a, e->b)) || e->a->chosen || e->b->chosen;
    case ExprKind::kIndex:
      return e->a->chosen || e->b->chosen;
    case ExprKind::kCall:
    case ExprKind::kMethod:
      return e->a->chosen || AnyChosen(e->args->list);
    case ExprKind::kField:
    case ExprKind::kParen:
    case ExprKind::kNot:
    case ExprKind::kMinus:
      return e->a->chosen;
    default:
      return false;
  }
}

// The same of a statement, whose parts the walk has found: a loop and a function statement
// always, as the planner chooses their forms.
bool ChosenFrom(const Stat* s) {
  switch (s->kind) {
    case StatKind::kLocal:
    case StatKind::kReturn:
      return AnyChosen(s->values);
    case StatKind::kAssign:
      return AnyChosen(s->targets) || AnyChosen(s->values);
    case StatKind::kCall:
      return s->expr->chosen;
    case StatKind::kDo:
      return AnyChosen(s->body);
    case StatKind::kIf:
      for (const IfClause& clause : s->clauses) {
        if (clause.condition->chosen || AnyChosen(clause.block)) return true;
      }
      return AnyChosen(s->body);
    case StatKind::kBreak:
      return false;
    default:
      return true;
  }
}

bool IsLoop(const Stat* s) {
  return s->kind == StatKind::kWhile || s->kind == StatKind::kRepeat ||
         s->kind == StatKind::kNumFor || s->kind == StatKind::kListFor;
}

// The scan: each node's facts from its operands', each loop's and function's reach from its
// parts' (a loop's holds the loops inside it; a function's is its own).
class Scan : public Visitor {
 public:
  explicit Scan(const Chunk& chunk) : m_Chunk(chunk) {
    m_Open.push_back({});  // the main function's
  }

  using Visitor::Enter;
  using Visitor::Leave;

  bool Enter(const Stat* s) {
    // Giving a function to a name may ask a "setglobal" method.
    if (s->kind == StatKind::kFunction) m_Open.back().runsScript = true;
    if (IsLoop(s)) m_Open.push_back({});
    return true;
  }
  void Leave(const Stat* s) {
    s->chosen = ChosenFrom(s);
    if (!IsLoop(s)) return;
    const Facts::Reach reach = Close();
    s->quiet = Quiet(reach);
    m_Open.back().runsScript = m_Open.back().runsScript || reach.runsScript;
    m_Open.back().orders = m_Open.back().orders || reach.orders;
  }
  bool Enter(const Function*) {
    m_Open.push_back({});
    return true;
  }
  void Leave(const Function* f) { f->quiet = Quiet(Close()); }
  // An expression's facts from its operands', in one step a node.
  void Leave(const Expr* e) {
    Facts::Reach& reach = m_Open.back();
    e->kinds = KindsFrom(e);
    e->quiet = IsPlain(e) || e->numeral;
    switch (e->kind) {
      case ExprKind::kNil:
      case ExprKind::kNumber:
      case ExprKind::kString:
      case ExprKind::kLocal:
      case ExprKind::kUpvalue:
        return;
      case ExprKind::kParen:
      case ExprKind::kNot:
        e->chosen = e->a->chosen;
        return;
      case ExprKind::kMinus:
        e->chosen = e->a->chosen;
        reach.runsScript = reach.runsScript || ArithmeticMayAskMethod(e);
        return;
      case ExprKind::kBinary: {
        const bool asks = IsOrder(e->op) && OrderMayAskMethod(e->a, e->b);
        e->chosen = asks || e->a->chosen || e->b->chosen;
        if (asks && IsPlain(e->a) && IsPlain(e->b)) {
          reach.orders = true;  // a flagged order
        } else if (asks || e->op == BinaryOp::kConcat ||
                   (IsArithmetic(e->op) && ArithmeticMayAskMethod(e))) {
          reach.runsScript = true;
        }
        return;
      }
      case ExprKind::kTable:
        e->keysTwice = MayNameAKeyTwice(e, m_Chunk);
        // A constructor that sets its keys as 4.0 does is made through a call.
        e->quiet = QuietFrom(e) && !e->keysTwice;
        e->chosen = true;
        reach.runsScript = true;
        return;
      case ExprKind::kFunction:
        e->chosen = true;
        reach.runsScript = true;
        return;
      default:  // a global, a field, an index, a call
        e->chosen = ChosenFrom(e);
        reach.runsScript = true;
        return;
    }
  }

 private:
  Facts::Reach Close() {
    const Facts::Reach reach = m_Open.back();
    m_Open.pop_back();
    return reach;
  }
  static bool Quiet(const Facts::Reach& reach) { return !reach.runsScript && reach.orders; }

  const Chunk& m_Chunk;
  std::vector<Facts::Reach> m_Open;
};

// A loop over tables' rounds, in the order 4.0 runs them: an order that may ask an "lt" method
// after an operation that may run a script does not fit; a nested loop's next round comes after
// what its last one ran.
class TableLoopScan : public Visitor {
 public:
  TableLoopScan(const Stat* loop, const Chunk& chunk, TableLoopFacts& facts)
      : m_Loop(loop), m_Chunk(chunk), m_Facts(facts) {}

  using Visitor::Enter;
  using Visitor::Leave;

  bool Stopped() const { return !m_Facts.fits; }

  bool Enter(const Stat* s) {
    switch (s->kind) {
      case StatKind::kFunction:
      case StatKind::kListFor:
        m_Facts.fits = false;
        return false;
      case StatKind::kLocal:
        for (const Name& name : s->names) m_Declared.push_back(m_Chunk.Source(name.text));
        return true;
      case StatKind::kNumFor:
        m_Declared.push_back(m_Chunk.Source(s->names[0].text));
        [[fallthrough]];
      case StatKind::kWhile:
      case StatKind::kRepeat:
        if (s != m_Loop) {
          m_Ordered.push_back(m_Facts.orders);
          m_Facts.orders = 0;
        }
        return true;
      default:
        return true;
    }
  }
  void Leave(const Stat* s) {
    if (s == m_Loop || (s->kind != StatKind::kWhile && s->kind != StatKind::kRepeat &&
                        s->kind != StatKind::kNumFor)) {
      return;
    }
    if (m_Facts.orders > 0 && m_Facts.asks) m_Facts.fits = false;
    m_Facts.orders += m_Ordered.back();
    m_Ordered.pop_back();
  }
  bool Enter(const Expr* e) {
    if (e->kind == ExprKind::kFunction || e->kind == ExprKind::kTable) {
      m_Facts.fits = false;
      return false;
    }
    return true;
  }
  void Between(const Expr* e) {
    // A method is found as a field of any value: that may run a script too.
    if (e->kind == ExprKind::kMethod) m_Facts.asks = true;
    if (e->kind == ExprKind::kIndex) NoteTable(e->a);
  }
  void Leave(const Expr* e) {
    switch (e->kind) {
      case ExprKind::kField:
        NoteTable(e->a);
        return;
      case ExprKind::kCall:
      case ExprKind::kMethod:
        m_Facts.asks = true;
        return;
      case ExprKind::kBinary:
        if (IsOrder(e->op) && OrderMayAskMethod(e->a, e->b)) {
          if (m_Facts.asks) m_Facts.fits = false;
          ++m_Facts.orders;
        }
        if (e->op == BinaryOp::kConcat || e->op == BinaryOp::kPow ||
            (IsArithmetic(e->op) && ArithmeticMayAskMethod(e))) {
          m_Facts.asks = true;
        }
        return;
      case ExprKind::kMinus:
        if (ArithmeticMayAskMethod(e)) m_Facts.asks = true;
        return;
      default:
        return;
    }
  }

  // A table noted may be a local of the loop's own of that name.
  void CheckDeclared() {
    for (const Expr* table : m_Facts.tables) {
      if (table->kind == ExprKind::kLocal &&
          std::find(m_Declared.begin(), m_Declared.end(), m_Chunk.Source(table->text)) !=
              m_Declared.end()) {
        m_Facts.fits = false;
      }
    }
  }

 private:
  // The table of a field: a local the function never assigns once declared, or an upvalue.
  void NoteTable(const Expr* table) {
    if ((table->kind != ExprKind::kLocal || table->var->assigned) &&
        table->kind != ExprKind::kUpvalue) {
      m_Facts.fits = false;
      return;
    }
    for (const Expr* noted : m_Facts.tables) {
      if (noted->kind == table->kind &&
          (table->kind == ExprKind::kLocal ? noted->var == table->var
                                           : noted->index == table->index)) {
        return;
      }
    }
    m_Facts.tables.push_back(table);
  }

  const Stat* const m_Loop;
  const Chunk& m_Chunk;
  TableLoopFacts& m_Facts;
  std::vector<int> m_Ordered;  // the orders of the loops around a nested one
  std::vector<std::string_view> m_Declared;
};

}  // namespace

bool ConstantKey(const TableField& field, const Chunk& chunk, Key* key) {
  if (field.named) {
    *key = {false, 0, chunk.Source(field.name)};
    return true;
  }
  if (field.key->kind == ExprKind::kString) {
    *key = {false, 0, chunk.String(field.key->text)};
    return true;
  }
  if (!field.key->numeral) return false;
  const double value = NumberOf(field.key, chunk.source);
  if (!std::isfinite(value)) return false;
  *key = {true, value, {}};
  return true;
}

bool MayNameAKeyTwice(const Expr* table, const Chunk& chunk) {
  // Most constructors name a few keys: those are kept on the stack.
  Key few[16];
  std::size_t count = 0;
  std::vector<Key> more;
  const auto named = [&](const Key& key) {
    return std::find(few, few + count, key) != few + count ||
           std::find(more.begin(), more.end(), key) != more.end();
  };
  std::size_t items = 0;
  bool computed = false;
  for (const TableField* field = table->fields; field != nullptr; field = field->next) {
    if (IsListItem(*field)) {
      ++items;
      continue;
    }
    Key key{};
    if (!ConstantKey(*field, chunk, &key)) {
      if (count > 0 || computed || items > 0) return true;
      computed = true;
      continue;
    }
    if (computed || named(key)) return true;
    // A number among the list's indices, set before the records.
    if (items > 0 && key.number && key.value >= 1 && key.value <= static_cast<double>(items) &&
        key.value == std::floor(key.value)) {
      return true;
    }
    if (count < std::size(few)) {
      few[count++] = key;
    } else {
      more.push_back(key);
    }
  }
  return false;
}

Facts::Facts(const Chunk& chunk) {
  Scan scan(chunk);
  Walk(chunk.main, scan);
}

TableLoopFacts ScanTableLoop(const Stat* loop, const Chunk& chunk) {
  TableLoopFacts facts;
  TableLoopScan scan(loop, chunk, facts);
  Walk(loop, scan);
  if (facts.fits) scan.CheckDeclared();
  return facts;
}

}  // namespace lua40
