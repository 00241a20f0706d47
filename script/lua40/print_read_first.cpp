// The printer's reading first: what a statement reads before an order's flag test or a closure's
// making, into hidden locals of a block of their own, in the order 4.0 reads it: an order's
// operands and what 4.0 reads before them (a call's callee, earlier values, the target's object, a
// constructor's earlier items), the parts of a value of orders joined by "and" or "or", and a
// closure's "%" copies.
#include <cmath>
#include <vector>

#include "platform/system/format_text.h"
#include "script/lua40/emitter.h"
#include "script/lua40/printer.h"

namespace lua40 {

// What the plan reads first of a statement: a closure's copies (wherever it stands), or an
// order's operands and what 4.0 reads before them (where forms are chosen). They are read where
// 4.0 reads them, and the order reads the flag after them, so that a method set while they are
// read reaches it; 5.1's own "<" runs while no tag has an "lt" method.
bool Printer::ReadFirst(const Stat* s) {
  const StatPlan& plan = m_Plan.Statement(s);
  if (plan.form == StatForm::kCopiesRead) {
    CopiesRead(s, plan);
    return true;
  }
  if (!m_Context.Choosing()) return false;
  switch (plan.form) {
    case StatForm::kLeadLoop:
      if (s->kind == StatKind::kWhile) {
        LeadWhile(s);
      } else {
        LeadRepeat(s);
      }
      return true;
    case StatForm::kLeadValues:
      HoistedValues(s, plan);
      return true;
    case StatForm::kLeadParts:
      LeadParts(s);
      return true;
    default:
      return false;
  }
}

// "while a and b do": each part's operands read just before it in a block of their own, and each
// part breaks.
void Printer::LeadWhile(const Stat* s) {
  Put(s->line, "while true do");
  std::vector<const Expr*> ands;
  std::vector<const Expr*> parts;
  if (!Conjuncts(s->expr, &ands, &parts)) parts.assign(1, s->expr);
  for (std::size_t j = 0; j < parts.size(); ++j) {
    const Lead part = m_Plan.LeadAt(parts[j]);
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
}

// "return a and b", "local v = a or b", "t.v = a and b" of comparisons as statements, which 5.1
// runs with fewer steps than the value 1 or nil (ReturnComparison): each part's operands read just
// before it in a block of their own. A return returns once a part decides the value; a local (or
// the hidden local an assignment stores once the value is decided) is set to 1 where the value
// holds, in a block that a part deciding the value leaves, so that a later part costs what the
// first costs.
void Printer::LeadParts(const Stat* s) {
  std::vector<const Expr*> joins;
  std::vector<const Expr*> parts;
  const bool ands = Conjuncts(s->values[0], &joins, &parts);
  if (!ands) Disjuncts(s->values[0], &joins, &parts);
  const bool returns = s->kind == StatKind::kReturn;
  const int end = LastLine(s->values[0]);
  const std::size_t replaced = m_Replaced.size();
  const auto result = [&] {
    if (s->kind == StatKind::kLocal) {
      Names(s->names);
    } else {
      Hidden("r");
    }
  };
  if (s->kind == StatKind::kLocal) {
    Put(s->line, "local");
    Names(s->names);
    Word("repeat");
  } else if (s->kind == StatKind::kAssign) {
    Put(s->line, "do");
    TargetObjectFirst(m_Plan.Statement(s));
    Word("local");
    Hidden("r");
    Word("repeat");
  } else {
    At(s->line);
  }
  for (std::size_t j = 0; j < parts.size(); ++j) {
    const Lead part = m_Plan.LeadAt(parts[j]);
    const bool last = j + 1 == parts.size();
    if (j > 0) At(joins[parts.size() - 1 - j]->line2);
    Word("do");
    if (part.order != nullptr) HoistLead(part);
    // A part that fails an "and" decides the value nil; any other decides 1 where it holds.
    const bool fails = ands && !last;
    Word(fails ? "if not (" : "if (");
    Emit(parts[j], Ctx::kTruth);
    Word(") then");
    if (returns) {
      ReturnAt(end);
      Word(fails ? "return nil end" : "return 1 end");
    } else if (fails) {
      Word("break end");
    } else {
      result();
      Word(last ? "= 1 end" : "= 1 break end");
    }
    if (part.order != nullptr) DropLead(part);
    Word("end");
  }
  if (returns) {
    ReturnAt(end);
    Word("return nil");
    return;
  }
  Word("until true");
  if (s->kind == StatKind::kAssign) {
    List(s->targets);
    Put(s->line2, "=");
    Hidden("r");
    Word("end");
  }
  m_Replaced.resize(replaced);
}

void Printer::LeadRepeat(const Stat* s) {
  const Lead lead = m_Plan.LeadAt(s->expr);
  Put(s->line, "repeat do");
  Block(s->body);
  Put(s->line2, "end");
  HoistLead(lead);
  Word("until");
  Emit(s->expr, Ctx::kTruth);
  DropLead(lead);
}

// A closure's "%" copies read first into hidden locals of a block of their own (the object it is
// stored in too, in its place), which the closure holds, one copy each as 4.0 takes. A local
// statement declares its name first.
void Printer::CopiesRead(const Stat* s, const StatPlan& plan) {
  const Function* f = plan.closure;
  const Expr* field = plan.field;
  if (s->kind == StatKind::kLocal) {
    Put(s->line, "local");
    LocalName(s->names[0].line, Name(s->names[0].text));
  }
  Put(s->line, "do local");
  if (field != nullptr) {
    HiddenObject(field->a);
    m_Out += ',';
  }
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
    HiddenObject(field->a);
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
}

// The hidden local of the object a closure is stored in, named so that an error indexing it
// names the object as 4.0 does (AppendObjectName).
void Printer::HiddenObject(const Expr* object) { Hidden(ObjectLocal(object)); }

std::string Printer::ObjectLocal(const Expr* object) const {
  std::string name = "b";
  switch (object->kind) {
    case ExprKind::kGlobal:
      AppendObjectName('g', Name(object->text), &name);
      break;
    case ExprKind::kLocal:
      AppendObjectName('l', Name(object->text), &name);
      break;
    case ExprKind::kField:
      AppendObjectName('f', Name(object->text), &name);
      break;
    case ExprKind::kIndex:
      if (object->b->kind == ExprKind::kString) {
        AppendObjectName('f', m_Chunk.String(object->b->text), &name);
      }
      break;
    default:
      break;
  }
  return name;
}

// "local <name> = e", or <kind><number>, which what is written next reads in e's place.
void Printer::ReadBefore(const Expr* e, char kind, std::uint32_t number) {
  std::string name(1, kind);
  name += std::to_string(number);
  ReadBefore(e, std::move(name));
}

void Printer::ReadBefore(const Expr* e, std::string name) {
  Word("local");
  Hidden(name);
  Word("=");
  Emit(e, Ctx::kValue);
  m_Replaced.push_back({e, std::move(name)});
}

// The object of an assignment's one target, which 4.0 reads before the values, read first into a
// hidden local named as 4.0 names it in an error (StatPlan::object).
void Printer::TargetObjectFirst(const StatPlan& plan) {
  if (plan.object != nullptr && !IsPlain(plan.object)) {
    ReadBefore(plan.object, ObjectLocal(plan.object));
  }
}

// The values of a return, an assignment to names or a local statement, or the arguments of a call
// statement, when one leads with an order that hidden locals serve: the callee and the values
// before it read first into hidden locals of their own, unless they read a local or a constant.
// A local statement declares its names first.
void Printer::HoistedValues(const Stat* s, const StatPlan& plan) {
  const Span<Expr*> values = s->kind == StatKind::kCall ? s->expr->args->list : s->values;
  const Expr* callee = plan.callee;
  const std::size_t replaced = m_Replaced.size();
  if (s->kind == StatKind::kLocal) {
    Put(s->line, "local");
    Names(s->names);
    Word("do");
  } else {
    Put(s->line, "do");
  }
  // Where no flag is read between them, what reads nothing but names and named fields reads the
  // same before the order's operands or after.
  bool inPlace = m_Context.flagDown && (callee == nullptr || ReadsOnlyNames(callee));
  for (std::size_t i = 0; i < plan.first && inPlace; ++i) inPlace = ReadsOnlyNames(values[i]);
  inPlace = inPlace && (plan.object == nullptr || ReadsOnlyNames(plan.object));
  const TableField* items = plan.table != nullptr ? plan.table->fields : nullptr;
  for (const TableField* item = items; item != plan.item && inPlace; item = item->next) {
    inPlace = ReadsOnlyNames(item->value);
  }
  if (!inPlace) TargetObjectFirst(plan);
  if (callee != nullptr && !IsPlain(callee) && !inPlace) ReadBefore(callee, "e");
  for (std::size_t i = 0; i < plan.first && !inPlace; ++i) {
    if (!IsPlain(values[i])) ReadBefore(values[i], 'a', static_cast<std::uint32_t>(i));
  }
  // A constructor's items before its leading one, read in order (the table is made after them:
  // no script sees it before).
  std::uint32_t index = 0;
  for (const TableField* item = items; item != plan.item && !inPlace; item = item->next) {
    if (!IsPlain(item->value)) ReadBefore(item->value, 'i', index++);
  }
  const Lead& lead = plan.lead;
  HoistLead(lead);
  // Each later lead once the value before it is read whole, and the values between.
  std::size_t at = plan.first;
  const TableField* atItem = plan.item;
  for (const StatPlan::Later& later : plan.later) {
    if (atItem != nullptr) {
      for (; atItem != later.item; atItem = atItem->next) {
        if (!IsPlain(atItem->value)) ReadBefore(atItem->value, 'i', index++);
      }
    } else {
      for (; at < later.value; ++at) {
        if (!IsPlain(values[at])) ReadBefore(values[at], 'a', static_cast<std::uint32_t>(at));
      }
    }
    HoistLead(later.lead);
  }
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
  for (std::size_t i = plan.later.size(); i-- > 0;) DropLead(plan.later[i].lead);
  DropLead(lead);
  m_Replaced.resize(replaced);
  Word("end");
}

// A numeral stays in its order, where 5.1 reads it as a constant: one more and one less are
// numbers of their own that the other operand's local can take (HoistedOperands).
bool Printer::KeptInPlace(const Expr* e) const {
  if (e->kind != ExprKind::kNumber) return false;
  const double value = NumberOf(e, m_Chunk.source);
  return std::isfinite(value) && value - 1 != value && value + 1 != value;
}

// "local h0, h1 = a, b": the operands of an order read once, in their order, one value each (a
// numeral kept in place). Then, once a tag has an "lt" method (the flag is read after them), the
// runtime's answer replaces them by numbers that 5.1's "<" of the order's plain form answers
// alike, so that the order is that plain form alone.
void Printer::HoistedOperands(const Expr* e, std::uint32_t base, bool declared) {
  const Expr* const sides[] = {e->a, e->b};
  if (!declared) Word("local");
  OperandLocals(e, base);
  Word("=");
  for (int i = 0, n = 0; i < 2; ++i) {
    if (KeptInPlace(sides[i])) continue;
    if (n++ > 0) m_Out += ',';
    Emit(sides[i], Ctx::kValue);
    if (i == 0) At(e->line2);  // 4.0 reads the first operand once the operator is read
  }
  if (m_Context.flagDown) return;
  const bool swap = e->op == BinaryOp::kGt || e->op == BinaryOp::kLe;
  const bool negate = e->op == BinaryOp::kLe || e->op == BinaryOp::kGe;
  Word("if");
  Hidden(Flag());
  Word("then");
  m_Hoisted.push_back({e, base, false});
  for (int i = 0; i < 2; ++i) {
    if (!KeptInPlace(sides[i])) continue;
    // The other operand's local, first or second in "<", against the numeral k: the answer is
    // the plain form's with k - 1 or k + 1, and its opposite with k.
    const bool first = (i == 1) != swap;
    const double k = NumberOf(sides[i], m_Chunk.source);
    char holds[40];
    char fails[40];
    FormatTextInto(holds, sizeof holds, "(%.17g)", first ? k - 1 : k + 1);
    FormatTextInto(fails, sizeof fails, "(%.17g)", k);
    HiddenNumber('h', base + static_cast<std::uint32_t>(1 - i));
    Word("=");
    OrderCall(e, true);
    Word("and");
    Word(negate ? fails : holds);
    Word("or");
    Word(negate ? holds : fails);
    Word("end");
    m_Hoisted.pop_back();
    return;
  }
  HiddenNumber('h', base + (swap ? 1 : 0));
  m_Out += ',';
  HiddenNumber('h', base + (swap ? 0 : 1));
  Word("=");
  OrderCall(e, true);
  m_Hoisted.pop_back();
  Word(negate ? "and 1 or 0, 1 end" : "and 0 or 1, 1 end");
}

// "h0, h1": the hidden locals of an order's operands (not of a numeral kept in place).
void Printer::OperandLocals(const Expr* e, std::uint32_t base) {
  const Expr* const sides[] = {e->a, e->b};
  for (int i = 0, n = 0; i < 2; ++i) {
    if (KeptInPlace(sides[i])) continue;
    if (n++ > 0) m_Out += ',';
    HiddenNumber('h', base + static_cast<std::uint32_t>(i));
  }
}

// The hidden locals of a lead, read; what is written until DropLead reads them. A left operand
// that reads a local or a constant is read where it stands, twice. The orders after it, on the
// spine of "and" and "or" above, are read the same way each after the one before, with hidden
// locals of their own.
void Printer::HoistLead(const Lead& lead) {
  if (lead.logical == nullptr) {
    HoistedOperands(lead.order, 0);
    m_Hoisted.push_back({lead.order, 0, lead.naming});
  } else {
    HoistLogical(lead, 0);
  }
  for (std::size_t i = 0; i < lead.after.size(); ++i) {
    HoistLogical(lead.after[i], static_cast<std::uint32_t>(i + 1));
  }
}

// A lead on the right of an "and" or an "or", the `index`-th of its value: its operands read
// where its left operand lets them be read.
void Printer::HoistLogical(const Lead& lead, std::uint32_t index) {
  const std::uint32_t base = 2 * index;
  std::string left(1, 'g');
  if (index > 0) left += std::to_string(index);
  const bool plain = IsPlain(lead.logical->a);
  if (!plain) {
    Word("local");
    Hidden(left);
    Word("=");
    Emit(lead.logical->a, Ctx::kValue);
  }
  Word("local");
  OperandLocals(lead.order, base);
  Word(lead.logical->op == BinaryOp::kAnd ? "if" : "if not");
  if (plain) {
    Emit(lead.logical->a, Ctx::kTruth);
  } else {
    Hidden(left);
    m_Replaced.push_back({lead.logical->a, std::move(left)});
  }
  Word("then");
  HoistedOperands(lead.order, base, true);
  Word("end");
  // The order is written from its hidden locals until DropLead.
  m_Hoisted.push_back({lead.order, base, lead.naming});
}

void Printer::DropLead(const Lead& lead) {
  for (std::size_t i = lead.after.size() + 1; i-- > 0;) {
    const Lead& each = i == 0 ? lead : lead.after[i - 1];
    if (each.logical != nullptr && !IsPlain(each.logical->a)) m_Replaced.pop_back();
    m_Hoisted.pop_back();
  }
}

}  // namespace lua40
