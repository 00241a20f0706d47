// The parser's expressions, constructors and function bodies.
#include <algorithm>
#include <string>

#include "script/lua40/parser_state.h"

namespace lua40::parsing {

// Precedence climbing: an operator continues the loop only while its left priority exceeds
// `limit`, and its right operand is read with its right priority as the new limit. For "a .. b ..
// c", ".." is {4,3}: the inner call for b gets limit 3, sees ".." with 4 > 3, and takes "b .. c",
// so ".." groups to the right. For "a - b - c", "-" is {5,5}: the inner call stops at the second
// "-" (5 is not above 5), so "-" groups to the left.
Parser::Value Parser::SubExpr(int limit) {
  Depth depth(*this);
  // Whatever its operands push, each finished unary or binary node leaves exactly one slot above
  // this level.
  const int base = Stack();
  Value value{};
  if (Is(Tok::kNot) || Is('-')) {
    Expr* e = NewExpr(Is(Tok::kNot) ? ExprKind::kNot : ExprKind::kMinus, T().line);
    Advance();
    const Value operand = SubExpr(kUnaryPriority);
    Discharge(operand.e);
    // The operator and its operand settle into one slot, the result.
    Stack() = base + 1;
    e->a = operand.e;
    value = {e, Annotate(e, m_Chunk.source, operand.number)};
  } else {
    value = SimpleExp();
  }
  BinaryOp op;
  while (BinaryOf(T(), &op) && kPriorities[static_cast<int>(op)].left > limit) {
    Expr* binary = NewExpr(ExprKind::kBinary, value.e->line);
    binary->op = op;
    binary->line2 = T().line;
    Advance();
    if (op == BinaryOp::kConcat) m_Chunk.uses.concat = true;
    if (IsOrder(op)) m_Chunk.uses.order = true;
    if (op == BinaryOp::kPow) m_Chunk.uses.pow = true;
    binary->a = value.e;
    // The left operand is counted on the stack before the right one is read, as 4.0 evaluates
    // them.
    Discharge(value.e);
    // "and" and "or" take their left operand off the stack as they test it.
    if (op == BinaryOp::kAnd || op == BinaryOp::kOr) Stack() = base;
    const Value right = SubExpr(kPriorities[static_cast<int>(op)].right);
    Discharge(right.e);
    // Both operands collapse into the one result slot.
    Stack() = base + 1;
    binary->b = right.e;
    value = {binary, Annotate(binary, m_Chunk.source, value.number, right.number)};
  }
  return value;
}

// The value is counted while it is read, then dropped: the stack returns to its level at entry,
// since the test consumes it.
Expr* Parser::Condition() {
  const int base = Stack();
  Expr* e = ParseExpr();
  Discharge(e);
  Stack() = base;
  return e;
}

// A closure with three upvalues briefly counts three slots, which Push checks against kMaxStack,
// then settles at one; a closure with none still counts the one slot for itself.
void Parser::PushClosure(const Function* f) {
  const int base = Stack();
  Push(std::max(static_cast<int>(f->upvalues.size()), 1));
  Stack() = base + 1;
}

// Only a numeral, or a parenthesised expression built on one, carries a number out in Value; every
// other case returns 0 there.
Parser::Value Parser::SimpleExp() {
  const int line = T().line;
  switch (T().kind) {
    case Tok::kNumber: {
      Expr* e = NewExpr(ExprKind::kNumber, line);
      e->text = Mark(T().text);
      const double number = Annotate(e, m_Chunk.source);
      Advance();
      // The slot is counted after Advance for a numeral, the other way round from a text (see the
      // string case below).
      Push(1);
      return {e, number};
    }
    case Tok::kString: {
      Expr* e = NewExpr(ExprKind::kString, line);
      e->text = T().string;
      Constant(*m_Fs, m_Chunk.String(e->text));
      Push(1);  // 4.0 puts a text and nil on its stack before it reads on, a number after
      Advance();
      return {e, 0};
    }
    case Tok::kNil:
      Push(1);
      Advance();
      return {NewExpr(ExprKind::kNil, line), 0};
    case Tok::kFunction: {
      Advance();
      Expr* e = NewExpr(ExprKind::kFunction, line);
      // Body switches m_Fs to the new function and restores it before returning, so PushClosure
      // counts in the enclosing function's stack.
      e->function = Body(false, line);
      PushClosure(e->function);
      return {e, 0};
    }
    case Tok::kName:
      return {VarOrFunc(), 0};
    case Tok::kChar:
      if (Is('{')) return {Constructor(), 0};
      if (Is('%')) return {VarOrFunc(), 0};
      if (Is('(')) {
        // 4.0 takes no suffix after a parenthesised expression.
        Expr* e = NewExpr(ExprKind::kParen, line);
        Advance();
        // A limit of -1 admits every binary operator, since each left priority is at least 1.
        const Value inner = SubExpr(-1);
        e->a = inner.e;
        e->line3 = T().line;
        Check(')');
        return {e, Annotate(e, m_Chunk.source, inner.number)};
      }
      break;
    default:
      break;
  }
  // Error is [[noreturn]], so no case falls out of the function without a value.
  Error("<expression> expected");
}

// Reads a name or "%name", then wraps it in suffixes until none follows: each ".", "[", ":" or
// call makes a new node whose `a` is the expression so far, and that expression is discharged
// before its suffix is read.
Expr* Parser::VarOrFunc() {
  Depth depth(*this);
  const int line = T().line;
  const int base = Stack();
  Expr* e = nullptr;
  // An upvalue's value is counted at once; its node takes the line of the '%' rather than that of
  // the name.
  if (Optional('%')) {
    const int nameLine = T().line;
    e = UpvalueOf(CheckName(), nameLine);
    e->line = line;
    Push(1);
  } else {
    e = SingleVar(CheckName(), line);
  }
  // Extra depth taken for methods with 5.1-only keyword names; it lasts until the suffix loop ends
  // and is given back at the return.
  int nested = 0;
  for (;;) {
    const Token& t = T();
    if (t.kind == Tok::kChar && t.ch == '.') {
      Expr* field = NewExpr(ExprKind::kField, e->line);
      field->line2 = t.line;
      Advance();
      Discharge(e);
      field->line3 = T().line;
      field->text = Mark(CheckName());
      Constant(*m_Fs, m_Chunk.Source(field->text));
      // The key constant's slot: a field holds its table and key (two slots) until Discharge
      // collapses them to one value.
      Push(1);
      field->a = e;
      e = field;
    } else if (t.kind == Tok::kChar && t.ch == '[') {
      Expr* index = NewExpr(ExprKind::kIndex, e->line);
      index->line2 = t.line;
      Advance();
      Discharge(e);
      index->a = e;
      index->b = ParseExpr();
      Discharge(index->b);
      if (MayBeNil(index->b, false)) m_Chunk.uses.keys = true;
      index->line3 = T().line;
      Check(']');
      e = index;
    } else if (t.kind == Tok::kChar && t.ch == ':') {
      Expr* method = NewExpr(ExprKind::kMethod, e->line);
      Advance();
      const int nameLine = T().line;
      const std::string_view name = CheckName();
      if (IsLua51OnlyKeyword(name)) {
        // Written as a helper call around the object: it nests.
        m_Chunk.uses.keywordMethods = true;
        ++nested;
        if (++m_Depth > kMaxDepth) Error("chunk has too many syntax levels");
      }
      Constant(*m_Fs, name);
      method->a = e;
      Discharge(e);
      Push(1);  // the method beside its object
      FuncArgs(method, Mark(name));
      method->line2 = nameLine;  // 4.0 reads the object and its method once the name is read
      // A method call, object and method included, leaves a single result slot above the level at
      // entry.
      Stack() = base + 1;
      e = method;
    } else if ((t.kind == Tok::kChar && (t.ch == '(' || t.ch == '{')) || t.kind == Tok::kString) {
      Expr* call = NewExpr(ExprKind::kCall, e->line);
      call->a = e;
      Discharge(e);
      FuncArgs(call, Text{});
      Stack() = base + 1;
      e = call;
    } else {
      // Releases the depth taken by the keyword-named methods above, since no Depth guard covers
      // them.
      m_Depth -= nested;
      return e;
    }
  }
}

// Takes the three argument forms: a parenthesised list, a single table constructor, or a single
// string literal. The arguments gather on m_Exprs above `mark` and are copied out once the form
// ends.
void Parser::FuncArgs(Expr* call, Text method) {
  call->line2 = T().line;
  const std::size_t mark = m_Exprs.Mark();
  if (Is('(')) {
    const int line = T().line;
    Advance();
    // Empty parentheses leave the list empty.
    if (!Is(')')) ExpList1();
    call->line3 = T().line;
    CheckMatch(Tok::kChar, ')', Tok::kChar, '(', line);
  } else if (Is('{')) {
    call->argsWritten = false;
    Expr* table = Constructor();
    m_Exprs.Push(table);
    call->line3 = table->line3;
  } else if (Is(Tok::kString)) {
    call->argsWritten = false;
    Expr* text = NewExpr(ExprKind::kString, T().line);
    text->text = T().string;
    Constant(*m_Fs, m_Chunk.String(text->text));
    Push(1);
    m_Exprs.Push(text);
    call->line3 = T().line;
    Advance();
  } else {
    Error("function arguments expected");
  }
  const Span<Expr*> list = m_Exprs.Take(mark, m_Chunk.nodes);
  // A plain call with no arguments (method is the empty Text{} its caller passes) shares one
  // static CallArgs instead of allocating.
  if (list.empty() && method.length == 0) {
    static constexpr CallArgs kNoArguments{};
    call->args = &kNoArguments;
    return;
  }
  CallArgs* args = m_Chunk.nodes.New<CallArgs>();
  args->list = list;
  args->method = method;
  call->args = args;
}

void Parser::ExpList1() {
  Expr* e = ParseExpr();
  m_Exprs.Push(e);
  Discharge(e);
  while (Optional(',')) {
    e = ParseExpr();
    m_Exprs.Push(e);
    Discharge(e);
  }
}

// Taking back to `mark` both copies this list and leaves any enclosing list on m_Exprs as it was.
Span<Expr*> Parser::ExpList1Span() {
  const std::size_t mark = m_Exprs.Mark();
  ExpList1();
  return m_Exprs.Take(mark, m_Chunk.nodes);
}

// Holds up to two parts separated by ';', which must differ in kind. "{1, 2; x = 3}" passes (list,
// then record); "{1; 2}" fails (list twice); "{;}" passes, since an empty part before ';' and one
// before '}' count as different kinds.
Expr* Parser::Constructor() {
  Depth depth(*this);
  const int base = Stack();
  Push(1);
  Expr* table = NewExpr(ExprKind::kTable, T().line);
  m_Chunk.uses.tables = true;
  const int line = T().line;
  Check('{');
  TableField** tail = &table->fields;
  const PartKind first = ConstructorPart(tail);
  if (Optional(';')) {
    const PartKind second = ConstructorPart(tail);
    if (first == second) Error("invalid constructor syntax");
  }
  table->line3 = T().line;
  CheckMatch(Tok::kChar, '}', Tok::kChar, '{', line);
  // The table stays as one slot, whatever its fields pushed.
  Stack() = base + 1;
  return table;
}

// The first field settles the part's kind: '[' or a name followed by '=' (seen through Ahead)
// makes every field a record. Each kListFlush-th list item or kRecordFlush-th record drops the
// count back to `table`, the level that holds the table: after the 64th list item the stack is
// back at `table`.
Parser::PartKind Parser::ConstructorPart(TableField**& tail) {
  if (Is(';')) return kEmptySemicolon;
  if (Is('}')) return kEmptyBrace;
  const bool record =
      Is('[') || (Is(Tok::kName) && Ahead().kind == Tok::kChar && Ahead().ch == '=');
  const int table = Stack();
  int count = 0;
  for (;;) {
    TableField* field = m_Chunk.nodes.New<TableField>();
    if (record) {
      RecField(field);
    } else {
      field->value = ParseExpr();
    }
    Discharge(field->value);
    if (++count % (record ? kRecordFlush : kListFlush) == 0) Stack() = table;
    *tail = field;
    tail = &field->next;
    // A comma just before ';' or '}' is accepted as a trailing comma.
    if (!Optional(',') || Is(';') || Is('}')) break;
  }
  return record ? kRecordPart : kListPart;
}

// The value is left undischarged here; ConstructorPart discharges it with list values.
void Parser::RecField(TableField* field) {
  field->keyLine = T().line;
  if (Is(Tok::kName)) {
    field->named = true;
    field->name = Mark(CheckName());
    Constant(*m_Fs, m_Chunk.Source(field->name));
    Push(1);
  } else if (Is('[')) {
    Advance();
    field->key = ParseExpr();
    Discharge(field->key);
    Check(']');
  } else {
    Error("<name> or `[' expected");
  }
  Check('=');
  field->value = ParseExpr();
}

// Gives the function its own FuncState, linked to the current one as parent, so locals, upvalues
// and constants read in the body belong to it until m_Fs is restored.
Function* Parser::Body(bool needSelf, int line) {
  Function* f = m_Chunk.nodes.New<Function>();
  f->line = line;
  f->method = needSelf;
  FuncState fs;
  fs.parent = m_Fs;
  fs.function = f;
  m_Fs = &fs;
  Check('(');
  const std::size_t mark = m_Names.Mark();
  if (!Is(')')) {
    // A '...' ends the parameter list; a comma after it is then left for the ')' check to report.
    do {
      if (Is(Tok::kDots)) {
        Advance();
        f->vararg = true;
      } else if (Is(Tok::kName)) {
        const int paramLine = T().line;
        m_Names.Push({Mark(CheckName()), paramLine});
      } else {
        Error("<name> or `...' expected");
      }
    } while (!f->vararg && Optional(','));
  }
  // "self" counts toward the limit: a method with 100 named parameters has 101 and fails.
  if (m_Names.Mark() - mark + (needSelf ? 1 : 0) > kMaxParameters) {
    Error("too many parameters (limit=" + std::to_string(kMaxParameters) + ")");
  }
  f->params = m_Names.Take(mark, m_Chunk.nodes);
  // "self" is declared first, then the parameters, then "arg", fixing their order in the
  // function's locals.
  if (needSelf) Declare("self", true);
  for (const Name& param : f->params) Declare(m_Chunk.Source(param.text), true);
  if (f->vararg) {
    Declare("arg", true);
    m_Chunk.uses.tables = true;  // the vararg table gets the table tag too
  }
  // The locals just declared fill the first slots of the function's stack.
  fs.stack = fs.Locals();
  f->mostLocals = fs.Locals();
  Check(')');
  f->body = ParseChunk();
  f->endLine = T().line;
  CheckMatch(Tok::kEnd, 0, Tok::kFunction, 0, line);
  // The upvalues gathered while the body was read are copied to the arena before `fs` goes out of
  // scope.
  f->upvalues = m_Chunk.nodes.Copy(fs.upvalues.data(), fs.upvalues.size());
  m_Fs = fs.parent;
  return f;
}

}  // namespace lua40::parsing
