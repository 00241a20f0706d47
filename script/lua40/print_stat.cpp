// The printer's statements: each loop in the form the plan chose (once, twice with the flag
// chosen as it starts, reading a copy of the flag, or over tables with a plain copy first), 4.0's
// loops whose counters the body may change (what a statement reads first: print_read_first.cpp).

#include "platform/system/format_text.h"
#include "script/lua40/emitter.h"
#include "script/lua40/printer.h"

namespace lua40 {
namespace {

bool IsLoop(const Stat* s) {
  return s->kind == StatKind::kWhile || s->kind == StatKind::kRepeat ||
         s->kind == StatKind::kNumFor || s->kind == StatKind::kListFor;
}

}  // namespace

void Printer::Block(const lua40::Block& block) {
  for (const Stat* s = block.first; s != nullptr; s = s->next) Statement(s);
}

// A loop in the form the plan chose for it, where forms are chosen (not inside a copy whose
// orders are all of one form, nor inside a loop over tables' plain copy, where no order follows
// what may run a script).
void Printer::Statement(const Stat* s) {
  if (!IsLoop(s) || !m_Context.Choosing() || m_Context.flagDown) {
    AsWritten(s);
    return;
  }
  const LoopPlan& loop = m_Plan.Loop(s);
  switch (loop.form) {
    case LoopForm::kTwice:
      LoopTwice(s);
      return;
    case LoopForm::kFlagReadOnce:
      FlagCopyLoop(s, m_Context.loopFlag);
      return;
    case LoopForm::kTablesTwice:
      TableLoopTwice(s, loop);
      return;
    case LoopForm::kFlagCopy:
      FlagCopyLoop(s, m_Context.flagCopy);
      return;
    case LoopForm::kOnce:
      AsWritten(s);
      return;
  }
}

// A loop that reads a copy of the order flag, a register, where 5.1 would read an upvalue at each
// order, the loops inside it too, with `copy` (the context's loopFlag or flagCopy) set: a script
// that raises the flag while the loop runs sets the copy as well (the runtime sets the flag's
// locals in each running frame). The copy is written only where an order reads it.
void Printer::FlagCopyLoop(const Stat* s, bool& copy) {
  const bool declared = m_Plan.Loop(s).copyRead;
  At(s->line);
  if (declared) {
    Word("do local");
    Hidden(kLoopFlagCopy);
    Word("=");
    Hidden(kOrderFlag);
  }
  copy = true;
  AsWritten(s);
  copy = false;
  if (declared) Word("end");
}

// A loop that runs no script but its orders' own "lt" methods, written twice: the copy that asks
// the runtime at every order, and the plain one, which the flag chooses once when the loop
// starts. Nothing can set the flag while the loop runs: the first "lt" method is set by a script,
// which runs in such a loop only through a line hook (or the debugger link's), and setting one of
// those sets the flag (script/lua_order_flag.h). The plain copy stands on lines of its own, after
// the other's, which the loader maps back to the script's (LineShift).
void Printer::LoopTwice(const Stat* s) {
  Put(s->line, "if");
  Hidden(Flag());
  Word("then");
  Context copy = m_Context;
  copy.orders = OrderCopy::kChecking;
  {
    const InCopy checking(*this, copy);
    AsWritten(s);
  }
  Word("else");
  SecondCopyAt(s->line);
  copy.orders = OrderCopy::kPlain;
  {
    const InCopy plain(*this, copy);
    AsWritten(s);
  }
  Word("end");
}

// A "while" loop whose statements may run a script only through a field of a local or an upvalue
// that it does not assign, a call or an operator that may ask a tag method, and whose orders come
// before any of those in each round (or a numeric loop that runs none), written as a plain copy,
// whose orders read no flag, and the checking one. The plain copy runs when the loop starts if no
// tag has an access or an "lt" method (the chunk's access flag, which a hook sets too) and the
// tables whose fields it reads have no metatable that 5.1 asks for a field, so that reading one
// runs nothing; each round that may run a script ends by asking the flag, and once it is up, a
// second checking copy takes the loop on from its condition (a variable to tell the ways out
// apart costs a short loop more). The checking copies stand on lines of their own, after the
// plain one's, which the loader maps back (LineShift).
void Printer::TableLoopTwice(const Stat* s, const LoopPlan& loop) {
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
    CallHere();
    Hidden("R.plaintables(");
    for (std::size_t i = 0; i < loop.tables.size(); ++i) {
      if (i > 0) m_Out += ',';
      TableName(loop.tables[i]);
    }
    Word("))");
  }
  Word("then");
  Context plain = m_Context;
  plain.flagDown = true;
  m_SwitchLoop = loop.switches ? s : nullptr;
  {
    const InCopy inPlain(*this, plain);
    AsWritten(s);
  }
  m_SwitchLoop = nullptr;
  // The checking copy's orders hand the runtime the watcher, which a function so holds.
  Word("else");
  CheckingCopy(s);
  Word("end");
}

void Printer::CheckingCopy(const Stat* s) {
  SecondCopyAt(s->line);
  const Stat* const switchLoop = m_SwitchLoop;
  m_SwitchLoop = nullptr;
  Context checking = m_Context;
  checking.flagDown = false;
  checking.inTableLoop = true;
  {
    const InCopy inChecking(*this, checking);
    AsWritten(s);
  }
  m_SwitchLoop = switchLoop;
}

// A "while" loop's body; in a loop over tables' plain copy that may run a script, in a block of
// its own (it may end with "break" or "return"), followed by the round's end.
void Printer::LoopBody(const Stat* s) {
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
void Printer::TableName(const Expr* e) {
  if (e->kind == ExprKind::kUpvalue && !Shared(m_Context.function->upvalues[e->index])) {
    HiddenNumber(kUpvalueCopy, e->index);
  } else {
    LocalName(0, Name(e->text));
  }
}

// `s` as written, once what the plan reads first is read.
void Printer::AsItIs(const Stat* s) {
  m_HoistedStatement = s;
  AsWritten(s);
  m_HoistedStatement = nullptr;
}

void Printer::AsWritten(const Stat* s) {
  if (s != m_HoistedStatement && ReadFirst(s)) return;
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

void Printer::Names(Span<lua40::Name> names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) m_Out += ',';
    LocalName(names[i].line, Name(names[i].text));
  }
}

// An "if": a clause whose condition has a lead reads its operands first, the first in a block of
// its own and an "elseif" as "else" and an "if" of its own; a lone clause "a and b and ..." split
// by the plan as an "if" in an "if" for each part, so that each part's order reads its operands
// just before it.
void Printer::If(const Stat* s) {
  int ends = 0;
  for (std::size_t i = 0; i < s->clauses.size(); ++i) {
    const IfClause& clause = s->clauses[i];
    const bool choosing = m_Context.Choosing();
    const Lead lead = choosing ? m_Plan.LeadAt(clause.condition) : Lead{};
    std::vector<const Expr*> ands;
    std::vector<const Expr*> parts;
    if (choosing && m_Plan.SplitsIntoParts(clause.condition)) {
      // "if a and b and c then": "if a then if b then if c then".
      Conjuncts(clause.condition, &ands, &parts);
      for (std::size_t j = 0; j < parts.size(); ++j) {
        const Lead part = m_Plan.LeadAt(parts[j]);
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

// "return a < b" as statements, which 5.1 runs with fewer steps than the value 1 or nil: a
// flagged order asks the flag first, then tests the comparison as a condition.
void Printer::ReturnComparison(const Stat* s) {
  const Expr* e = s->values[0];
  const OrderForm form = IsFlaggedOrder(e) ? OrderWriting(e, m_Context, false) : OrderForm::kNone;
  if (form == OrderForm::kCallWatched) {
    Put(s->line, "return");
    OrderCall(e, true);
    return;
  }
  Put(s->line, "if");
  if (form == OrderForm::kGuarded) {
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
// helpers check and step it as 4.0 does; where it does not, 5.1's own loop counts, from bounds
// that the runtime checks once as 4.0 does (see its forrange), and steps through the runtime only
// in the loops where 5.1 would count otherwise; bounds that are constants are checked here, and
// need nothing of the runtime. The body sits in its own block, after the stepper's check, so that
// a final "break" or "return" stays last. 4.0 checks the bounds on the last bound's line and
// steps on the body's last: a round starts on the body's first line (and 5.1's step, which stands
// where its "for" does, says so, OperationLine).
void Printer::NumericFor(const Stat* s) {
  const int bounds = LastLine(s->values.back());
  if (!s->counterAssigned && ConstantRange(s->values)) {
    At(s->line);
    StepAt(BodyEndLine(s));
    Word("for");
    LocalName(0, Name(s->names[0].text));
    Word("=");
    List(s->values);
    Put(bounds, "do");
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
    CallAt(bounds);
    Hidden("R");
    m_Out += ".forrange(";
    List(s->values);
    Word(")");
    StepAt(BodyEndLine(s));
    Word("for");
    LocalName(0, counter);
    Word("=");
    Hidden("fi,");
    Hidden("fl,");
    Hidden("fs");
    Word("do");
    Put(BodyStartLine(s), "if");
    Hidden("fo");
    Word("then");
    LocalName(0, counter);
    Word("=");
    CallHere();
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
  CallAt(bounds);
  Hidden("R");
  m_Out += ".forprep(";
  List(s->values);
  Word(")");
  Put(BodyStartLine(s), "while");
  Hidden("fi");
  Word("do local");
  LocalName(0, Name(s->names[0].text));
  Word("=");
  Hidden("fi");
  Word("do");
  Block(s->body);
  At(BodyEndLine(s));
  Word("end");
  Hidden("fi");
  Word("=");
  CallAt(BodyEndLine(s));
  Hidden("R");
  m_Out += ".fornext(";
  LocalName(0, Name(s->names[0].text));
  m_Out += ',';
  Hidden("fl,");
  Hidden("fs) end");
  Put(s->endLine, "end");
}

// Bounds that 5.1 folds to numbers and from which its own loop counts as 4.0's: the checks that
// forrange makes when the loop starts are made here once.
bool Printer::ConstantRange(Span<Expr*> values) const {
  for (const Expr* value : values) {
    if (!value->numeral) return false;
  }
  const double step = values.size() > 2 ? NumberOf(values[2], m_Chunk.source) : 1;
  return CountsAs40(NumberOf(values[0], m_Chunk.source), NumberOf(values[1], m_Chunk.source), step);
}

// 4.0's walk steps from the key in the loop's first variable: where the body assigns it, the
// helpers step from what it holds; where it does not, 5.1's own loop walks, over the helper that
// takes the next pair, which lforin answers once with the table's contents. Its lines are the
// numeric loop's (NumericFor).
void Printer::TableFor(const Stat* s) {
  if (!s->counterAssigned) {
    At(s->line);
    StepAt(BodyEndLine(s));
    Word("for");
    TableLoopNames(s);
    Word("in");
    TableOf(s, "lforin");
    Put(LastLine(s->values[0]), "do");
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
  Put(BodyStartLine(s), "while");
  Hidden("fk");
  Word("~= nil do local");
  TableLoopNames(s);
  Word("=");
  Hidden("fk,");
  Hidden("fv");
  Word("do");
  Block(s->body);
  At(BodyEndLine(s));
  Word("end");
  Hidden("fk,");
  Hidden("fv");
  Word("=");
  CallAt(BodyEndLine(s));
  Hidden("R");
  m_Out += ".lfornext(";
  Hidden("ft,");
  LocalName(0, Name(s->names[0].text));
  Word(") end");
  Put(s->endLine, "end");
}

void Printer::TableLoopNames(const Stat* s) {
  LocalName(s->names[0].line, Name(s->names[0].text));
  m_Out += ',';
  LocalName(s->names[1].line, Name(s->names[1].text));
}

// The runtime's `helper` called on the loop's table.
void Printer::TableOf(const Stat* s, const char* helper) {
  CallAt(LastLine(s->values[0]));
  Hidden("R.");
  m_Out += helper;
  m_Out += '(';
  Emit(s->values[0], Ctx::kValue);
  Word(")");
}

}  // namespace lua40
