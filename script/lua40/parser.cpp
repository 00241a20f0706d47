/*
 * Drives the parse of a whole chunk: Run sets up the main function's state, reads the first token,
 * parses the chunk as one block, requires the end of the file, and only then settles the values
 * given to locals. Statements are read by recursive descent, each becoming a Stat node in the
 * chunk's arena; lists of names, expressions and if-clauses gather on ListStacks and are copied
 * out once complete. Per function, through the m_Fs chain, the parser counts 4.0's stack slots,
 * locals, upvalues and constants against its limits. Each value a local is given goes into
 * m_Assignments for SettleLocals; each error is thrown as a SyntaxError carrying the current token
 * and its line.
 */
#include "script/lua40/parser.h"

#include <algorithm>
#include <string>

#include "script/lua40/parser_state.h"

namespace lua40 {
namespace parsing {

void Parser::Run() {
  FuncState main;
  m_Fs = &main;
  // Primes the current token; Ahead then reads past it when asked.
  m_Token = m_Lexer.Next();
  m_Chunk.main = ParseChunk();
  // ParseChunk also stops at "else", "elseif", "end" or "until", so a stray one at the top level
  // is reported here.
  if (T().kind != Tok::kEof) Error("<eof> expected");
  SettleLocals(m_Assignments, m_Chunk.nodes);
  m_Chunk.hiddenPrefix = m_Lexer.HiddenPrefix();
}

// One token of lookahead, read once and cached until Advance moves it into the current token;
// repeated calls return the same token.
const Token& Parser::Ahead() {
  if (!m_HasAhead) {
    m_Ahead = m_Lexer.Next();
    m_HasAhead = true;
  }
  return m_Ahead;
}

// Names, numbers and strings show their own text; any other token shows its name.
std::string Parser::LastTokenText() const {
  switch (T().kind) {
    case Tok::kName:
    case Tok::kNumber:
    case Tok::kString:
      return std::string(T().text);
    default:
      return TokenName(T().kind, T().ch);
  }
}

void Parser::Error(const std::string& message) const {
  throw SyntaxError{message, LastTokenText(), T().line};
}

void Parser::ErrorAt(const std::string& message, std::string_view token) const {
  throw SyntaxError{message, std::string(token), T().line};
}

void Parser::Check(Tok kind) {
  if (!Is(kind)) Error(Quoted(kind, 0) + " expected");
  Advance();
}

void Parser::CheckMatch(Tok what, char whatChar, Tok who, char whoChar, int where) {
  const bool found = what == Tok::kChar ? Is(whatChar) : Is(what);
  if (!found) {
    // When the closing token is missing on the opener's own line, the shorter message is used;
    // Error never returns, so the longer one is not also thrown.
    if (where == T().line) Error(Quoted(what, whatChar) + " expected");
    Error(Quoted(what, whatChar) + " expected (to close " + Quoted(who, whoChar) + " at line " +
          std::to_string(where) + ")");
  }
  Advance();
}

std::string_view Parser::CheckName() {
  if (!Is(Tok::kName)) Error("<name> expected");
  const std::string_view name = T().text;
  Advance();
  return name;
}

// Checks the limit, then raises the high-water mark: the chunk's mainLocals for the main function
// (the one with no parent), otherwise the function's mostLocals. With 198 locals active, adding 3
// makes 201 and fails.
void Parser::CheckLocals(int adding) {
  if (m_Fs->Locals() + adding > kMaxLocals) {
    Error("too many local variables (limit=" + std::to_string(kMaxLocals) + ")");
  }
  if (m_Fs->parent == nullptr) {
    m_Chunk.mainLocals = std::max(m_Chunk.mainLocals, m_Fs->Locals() + adding);
  } else {
    m_Fs->function->mostLocals = std::max(m_Fs->function->mostLocals, m_Fs->Locals() + adding);
  }
}

// The local is visible as soon as it is appended to `actives`; one taking "anything" is also
// recorded as given an unknown value, with no expression.
LocalVar* Parser::Declare(std::string_view name, bool anything) {
  LocalVar* local = m_Chunk.nodes.New<LocalVar>();
  m_Fs->actives.push_back({name, local});
  if (anything) m_Assignments.push_back({local, nullptr, kAnyValue});
  return local;
}

template <class TargetLocal>
void Parser::GiveValues(std::size_t targets, TargetLocal&& local, Span<Expr*> values) {
  const bool moreResults = !values.empty() && IsCallResult(values.back());
  for (std::size_t i = 0; i < targets; ++i) {
    LocalVar* target = local(i);
    if (target == nullptr) continue;
    if (i < values.size()) {
      m_Assignments.push_back({target, values[i], 0});
    } else {
      m_Assignments.push_back({target, nullptr, moreResults ? kAnyValue : kOtherValue});
    }
  }
}

bool Parser::IsCallResult(const Expr* e) {
  if (e->kind == ExprKind::kParen) e = e->a;  // 4.0 keeps every result of (f())
  return IsCall(e);
}

// FindLocal scans `actives` from the end, so the latest declaration of a name wins. A local of any
// enclosing function is refused here, since 4.0 reaches one only through "%name"; any other name
// is a global.
Expr* Parser::SingleVar(std::string_view name, int line) {
  if (LocalVar* var = m_Fs->FindLocal(name)) {
    Expr* e = NewExpr(ExprKind::kLocal, line);
    e->text = Mark(name);
    e->var = var;
    return e;
  }
  for (const FuncState* level = m_Fs->parent; level != nullptr; level = level->parent) {
    if (level->FindLocal(name) != nullptr) {
      ErrorAt("cannot access a variable in outer scope", name);
    }
  }
  return Global(name, line);
}

Expr* Parser::Global(std::string_view name, int line) {
  Constant(*m_Fs, name);
  if (IsLua51OnlyKeyword(name)) m_Chunk.uses.keywordGlobals = true;
  Expr* e = NewExpr(ExprKind::kGlobal, line);
  e->text = Mark(name);
  return e;
}

// `level` counts how many functions out from the current one the name is a local. Only level 1
// (the enclosing function) is accepted; a name that is a local of the current function (level 0)
// is refused too. A name found nowhere is a global, keyed by its constant in the enclosing
// function. An upvalue matching one already listed on name, local and constant reuses its index,
// so "%x" written twice yields one upvalue.
Expr* Parser::UpvalueOf(std::string_view name, int line) {
  int level = 0;
  const FuncState* found = nullptr;
  for (const FuncState* fs = m_Fs; fs != nullptr; fs = fs->parent, ++level) {
    if (fs->FindLocal(name) != nullptr) {
      found = fs;
      break;
    }
  }
  // A local upvalue keeps -1 as its constant, and a global one keeps a null local.
  Upvalue upvalue{name, found != nullptr, found != nullptr ? found->FindLocal(name) : nullptr, -1};
  if (found == nullptr) {
    if (m_Fs->parent == nullptr) ErrorAt("cannot access upvalue in main", name);
    if (IsLua51OnlyKeyword(name)) m_Chunk.uses.keywordGlobals = true;
    upvalue.constant = Constant(*m_Fs->parent, name);
  } else if (level != 1) {
    ErrorAt("upvalue must be global or local to immediately outer scope", name);
  }
  std::vector<Upvalue>& list = m_Fs->upvalues;
  std::size_t index = 0;
  while (index < list.size() &&
         !(list[index].name == name && list[index].parentLocal == upvalue.parentLocal &&
           list[index].constant == upvalue.constant)) {
    ++index;
  }
  if (index == list.size()) {
    if (list.size() + 1 > kMaxUpvalues) {
      Error("too many upvalues (limit=" + std::to_string(kMaxUpvalues) + ")");
    }
    list.push_back(upvalue);
  }
  Expr* e = NewExpr(ExprKind::kUpvalue, line);
  e->text = Mark(name);
  e->index = static_cast<std::uint32_t>(index);
  return e;
}

// Function F enters "a": number 0, placed at 0 in F, hint 0. Function G, holding one constant
// already, enters "a": placed at 1, hint 1. F enters "a" again: hint 1 is past F's single entry,
// so "a" goes into F a second time, at 1.
int Parser::Constant(FuncState& fs, std::string_view text) {
  const auto [it, fresh] = m_Constants.try_emplace(
      std::string(text), ConstantText{static_cast<int>(m_Constants.size()), 0});
  ConstantText& entry = it->second;
  if (static_cast<std::size_t>(entry.hint) < fs.constants.size() &&
      fs.constants[entry.hint] == entry.number) {
    return entry.hint;
  }
  // A text's number is fixed when first seen; only its hint moves.
  entry.hint = static_cast<int>(fs.constants.size());
  fs.constants.push_back(entry.number);
  return entry.hint;
}

bool Parser::BlockFollow(Tok kind) {
  return kind == Tok::kElse || kind == Tok::kElseif || kind == Tok::kEnd || kind == Tok::kUntil ||
         kind == Tok::kEof;
}

// Each statement starts with the stack at the locals count, since a statement leaves no values
// behind. Locals declared inside the block go out of scope when `actives` is cut back to its size
// at entry.
Block Parser::ParseChunk() {
  Depth depth(*this);
  Block block{};
  Stat** tail = &block.first;
  const std::size_t actives = m_Fs->actives.size();
  bool last = false;
  while (!last && !BlockFollow(T().kind)) {
    Stack() = m_Fs->Locals();
    Stat* s = Statement();
    // "return" and "break" end their block.
    last = s->kind == StatKind::kReturn || s->kind == StatKind::kBreak;
    *tail = s;
    tail = &s->next;
    Optional(';');
  }
  m_Fs->actives.resize(actives);
  Stack() = m_Fs->Locals();
  return block;
}

// The loop count lets Break refuse a "break" outside any loop of the current function; a function
// inside a loop starts with its own count of zero.
Block Parser::LoopBlock() {
  ++m_Fs->loops;
  const Block block = ParseChunk();
  --m_Fs->loops;
  return block;
}

Stat* Parser::Statement() {
  const int line = T().line;
  switch (T().kind) {
    case Tok::kIf:
      return If(line);
    case Tok::kWhile:
      return While(line);
    case Tok::kDo:
      return Do(line);
    case Tok::kFor:
      return For(line);
    case Tok::kRepeat:
      return Repeat(line);
    case Tok::kFunction:
      return FunctionStatement(line);
    case Tok::kLocal:
      return Local(line);
    case Tok::kName:
      return NameStatement(line);
    case Tok::kChar:
      if (!Is('%')) break;
      return NameStatement(line);
    case Tok::kReturn:
      return Return(line);
    case Tok::kBreak:
      return Break(line);
    default:
      break;
  }
  Error("<statement> expected");
}

Stat* Parser::If(int line) {
  Stat* s = NewStat(StatKind::kIf, line);
  const std::size_t mark = m_Clauses.Mark();
  do {
    IfClause clause{};
    clause.line = T().line;
    Advance();
    clause.condition = Condition();
    clause.thenLine = T().line;
    Check(Tok::kThen);
    clause.block = ParseChunk();
    m_Clauses.Push(clause);
  } while (Is(Tok::kElseif));
  s->clauses = m_Clauses.Take(mark, m_Chunk.nodes);
  if (Is(Tok::kElse)) {
    s->line2 = T().line;
    Advance();
    s->body = ParseChunk();
  }
  s->endLine = T().line;
  CheckMatch(Tok::kEnd, 0, Tok::kIf, 0, line);
  return s;
}

Stat* Parser::While(int line) {
  Stat* s = NewStat(StatKind::kWhile, line);
  Advance();
  s->expr = Condition();
  s->line2 = T().line;
  Check(Tok::kDo);
  s->body = LoopBlock();
  s->endLine = T().line;
  CheckMatch(Tok::kEnd, 0, Tok::kWhile, 0, line);
  return s;
}

Stat* Parser::Do(int line) {
  Stat* s = NewStat(StatKind::kDo, line);
  Advance();
  s->body = ParseChunk();
  s->endLine = T().line;
  CheckMatch(Tok::kEnd, 0, Tok::kDo, 0, line);
  return s;
}

// The condition is read after the block has closed, so it cannot see the locals declared in the
// body.
Stat* Parser::Repeat(int line) {
  Stat* s = NewStat(StatKind::kRepeat, line);
  Advance();
  s->body = LoopBlock();
  s->line2 = T().line;
  CheckMatch(Tok::kUntil, 0, Tok::kRepeat, 0, line);
  s->expr = Condition();
  return s;
}

// Takes one name and at most one "." or ":" suffix; ":" makes a method, giving the body "self".
Stat* Parser::FunctionStatement(int line) {
  Stat* s = NewStat(StatKind::kFunction, line);
  Advance();
  const int nameLine = T().line;
  Expr* target = SingleVar(CheckName(), nameLine);
  bool needSelf = false;
  if (Is('.') || Is(':')) {
    needSelf = Is(':');
    Expr* field = NewExpr(ExprKind::kField, nameLine);
    field->line2 = T().line;
    Advance();
    Discharge(target);
    field->line3 = T().line;
    field->text = Mark(CheckName());
    Constant(*m_Fs, m_Chunk.Source(field->text));
    Push(1);
    field->a = target;
    target = field;
  }
  // A local that is assigned a function takes a value that is not followed further.
  if (target->kind == ExprKind::kLocal) {
    target->var->assigned = true;
    m_Assignments.push_back({target->var, nullptr, kOtherValue});
  }
  s->expr = target;
  s->function = Body(needSelf, line);
  PushClosure(s->function);
  return s;
}

// Every name is read and checked against the locals limit before the values are parsed, and the
// names are declared only after them, so in "local x = x" the value reads the outer x.
Stat* Parser::Local(int line) {
  Stat* s = NewStat(StatKind::kLocal, line);
  const std::size_t mark = m_Names.Mark();
  do {
    Advance();
    const int nameLine = T().line;
    m_Names.Push({Mark(CheckName()), nameLine});
    // The count so far is checked each time: the third name checks Locals() + 3.
    CheckLocals(static_cast<int>(m_Names.Mark() - mark));
  } while (Is(','));
  s->names = m_Names.Take(mark, m_Chunk.nodes);
  if (Is('=')) {
    s->line2 = T().line;
    Advance();
    s->values = ExpList1Span();
  }
  // Slots for targets with no value are counted: "local a, b, c = 1" pushes 2.
  FillWithNil(s->names.size(), s->values.size());
  const std::size_t first = m_Fs->actives.size();
  for (const Name& name : s->names) Declare(m_Chunk.Source(name.text), false);
  GiveValues(
      s->names.size(), [&](std::size_t i) { return m_Fs->actives[first + i].var; }, s->values);
  return s;
}

Stat* Parser::Return(int line) {
  Stat* s = NewStat(StatKind::kReturn, line);
  Advance();
  // A value list is read only if the block does not end right after "return".
  if (!BlockFollow(T().kind)) s->values = ExpList1Span();
  // A single returned call, even in parentheses, marks the chunk as using tail calls.
  if (s->values.size() == 1) {
    const Expr* value = s->values[0];
    if (value->kind == ExprKind::kParen) value = value->a;
    if (value->kind == ExprKind::kCall || value->kind == ExprKind::kMethod) {
      m_Chunk.uses.tailCalls = true;
    }
  }
  return s;
}

Stat* Parser::Break(int line) {
  if (m_Fs->loops == 0) Error("no loop to break");
  Advance();
  return NewStat(StatKind::kBreak, line);
}

bool Parser::IsCall(const Expr* e) {
  return e->kind == ExprKind::kCall || e->kind == ExprKind::kMethod;
}

void Parser::FillWithNil(std::size_t targets, std::size_t values) {
  if (values < targets) Push(static_cast<int>(targets - values));
}

// A bare call is a statement; anything else starts an assignment. Upvalues cannot be targets.
Stat* Parser::NameStatement(int line) {
  Expr* first = VarOrFunc();
  if (IsCall(first)) {
    Stat* s = NewStat(StatKind::kCall, line);
    s->expr = first;
    return s;
  }
  if (first->kind == ExprKind::kUpvalue) Error("syntax error");
  Stat* s = NewStat(StatKind::kAssign, line);
  const std::size_t mark = m_Exprs.Mark();
  m_Exprs.Push(first);
  while (Optional(',')) {
    Expr* target = VarOrFunc();
    if (IsCall(target) || target->kind == ExprKind::kUpvalue) Error("syntax error");
    m_Exprs.Push(target);
  }
  s->line2 = T().line;
  Check('=');
  // The values are taken from m_Exprs before the targets below them: Take cuts the stack back to
  // its mark, so taking the targets first would discard the values.
  const Span<Expr*> values = ExpList1Span();
  s->targets = m_Exprs.Take(mark, m_Chunk.nodes);
  FillWithNil(s->targets.size(), values.size());
  s->values = values;
  GiveValues(
      s->targets.size(),
      [s](std::size_t i) {
        const Expr* target = s->targets[i];
        // Only local targets are followed; each one is also marked as assigned.
        if (target->kind != ExprKind::kLocal) return static_cast<LocalVar*>(nullptr);
        target->var->assigned = true;
        return target->var;
      },
      s->values);
  return s;
}

// The token after the first name picks the form: "=" makes a numeric loop (start, limit and an
// optional step, one slot counted for a missing step) and "," makes "for k, v in t". Either way
// three locals are checked against the limit.
Stat* Parser::For(int line) {
  m_Chunk.uses.loops = true;
  Advance();
  const int nameLine = T().line;
  const std::string_view name = CheckName();
  Stat* s = nullptr;
  const std::size_t names = m_Names.Mark();
  const std::size_t values = m_Exprs.Mark();
  if (Is('=')) {
    s = NewStat(StatKind::kNumFor, line);
    m_Names.Push({Mark(name), nameLine});
    Advance();
    LoopValue();
    Check(',');
    LoopValue();
    if (Optional(',')) {
      LoopValue();
    } else {
      Push(1);  // the step
    }
    CheckLocals(3);  // the variable, the limit and the step
  } else if (Is(',')) {
    s = NewStat(StatKind::kListFor, line);
    m_Names.Push({Mark(name), nameLine});
    Advance();
    const int valueLine = T().line;
    m_Names.Push({Mark(CheckName()), valueLine});
    // "in" is matched as a name token by its text.
    if (!(Is(Tok::kName) && T().text == "in")) Error("`in' expected");
    Advance();
    LoopValue();
    CheckLocals(3);  // the table, the key and the value
    Push(2);
  } else {
    Error("`=' or `,' expected");
  }
  s->names = m_Names.Take(names, m_Chunk.nodes);
  s->values = m_Exprs.Take(values, m_Chunk.nodes);
  s->line2 = T().line;
  Check(Tok::kDo);
  const std::size_t actives = m_Fs->actives.size();
  // A numeric loop's variable starts as a number; a table loop's takes the table's keys and
  // values.
  // The counter: a numeric loop's variable, a table loop's key, from which 4.0 steps.
  LocalVar* counter = nullptr;
  for (const Name& variable : s->names) {
    // A table loop's key and value are declared as taking anything; a numeric loop's variable is
    // given a number just below.
    LocalVar* local = Declare(m_Chunk.Source(variable.text), s->kind == StatKind::kListFor);
    if (counter == nullptr) counter = local;
  }
  if (s->kind == StatKind::kNumFor) m_Assignments.push_back({counter, nullptr, kNumberValue});
  // Locals 4.0 keeps without names during the body (the limit and step, or the table), counted
  // through loopSlots so that Locals() includes them.
  const int hidden = s->kind == StatKind::kNumFor ? 2 : 1;
  m_Fs->loopSlots += hidden;
  s->body = LoopBlock();
  m_Fs->loopSlots -= hidden;
  // Records whether the body assigned the loop's counter.
  s->counterAssigned = counter->assigned;
  m_Fs->actives.resize(actives);
  s->endLine = T().line;
  CheckMatch(Tok::kEnd, 0, Tok::kFor, 0, line);
  return s;
}

void Parser::LoopValue() {
  Expr* e = ParseExpr();
  m_Exprs.Push(e);
  Discharge(e);
}

}  // namespace parsing

// The parser lives only for this call; the chunk keeps the tree it built.
void Parse(std::string_view source, Chunk& chunk) { parsing::Parser(source, chunk).Run(); }

}  // namespace lua40
