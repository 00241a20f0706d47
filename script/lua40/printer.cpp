#include "script/lua40/printer.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/system/format_text.h"
#include "script/lua40/emitter.h"
#include "script/lua40/syntax_error.h"

namespace lua40 {
namespace {

// The runtime's helpers for < <= > >=, indexed from BinaryOp::kLt.
constexpr const char* kOrders[] = {"lt", "le", "gt", "ge"};

}  // namespace

Printer::Printer(const Chunk& chunk, const Plan& plan, ReturnCalls returns, LineMap* lines)
    : m_Chunk(chunk),
      m_Plan(plan),
      m_Prefix(chunk.hiddenPrefix),
      m_Wrap(returns == ReturnCalls::kWrapped),
      m_Lines(lines) {
  // Room for a translation twice the script (an operator and its operand get a space each)
  // without growing, which would hold the old text and the new at once.
  m_Out.reserve(2 * chunk.source.size() + 64);
}

std::string Printer::Run() {
  const ChunkUses& uses = m_Chunk.uses;
  const bool wrap = uses.tailCalls && m_Wrap;
  // The runtime's locals stand on the first statement's line: a line hook sees no line before it.
  if (m_Chunk.main.first != nullptr) At(m_Chunk.main.first->line);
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
      DeclareOrderFlags();
    }
    if (uses.pow) RuntimeLocal("p", "pow");
    if (wrap) RuntimeLocal("c", "results");
    if (uses.tables) {
      RuntimeLocal("t", "table");
      DeclareTableFlag();
    }
  }
  Block(m_Chunk.main);
  m_Out += '\n';
  return std::move(m_Out);
}

// --- the chunk's flags ---------------------------------------------------------------------------
// A flag is a local of the main function, which the runtime sets in each running frame that
// holds it (script/lua_order_flag.h). Where a function of the chunk reads a flag, its watcher, a
// function whose upvalues are the flags, is made too, through which the runtime sets the flag
// that the chunk's closures share once the main function has returned; where none does, no
// closure holds the main function's local open, which would cost each return of a function
// called while it runs.

void Printer::DeclareOrderFlags() {
  const FlagWatch flags[] = {{kOrderFlag, "watch"}, {kAccessFlag, "watchaccess"}};
  DeclareFlags(flags, m_Plan.AccessFlagRead() ? 2 : 1, kOrderWatcher,
               m_Plan.FunctionsReadOrderFlags());
  if (m_Plan.AccessFlagRead()) {
    Word("local");
    Hidden(kPlainTables);
    Word("=");
    Hidden("R.plain;");
  }
}

void Printer::DeclareTableFlag() {
  const FlagWatch flags[] = {{kTableFlag, "watchtables"}};
  DeclareFlags(flags, 1, kTableWatcher, m_Plan.FunctionsReadTableFlag());
}

// "local f1 = R.watch1(); ...", or where `watched` (a function of the chunk reads them)
// "local f1; ...; local w = function() return f1, ... end; f1 = R.watch1( w); ...".
void Printer::DeclareFlags(const FlagWatch* flags, std::size_t count, const char* watcher,
                           bool watched) {
  for (std::size_t i = 0; i < count; ++i) {
    Word("local");
    Hidden(flags[i].name);
    if (watched) {
      m_Out += ';';
    } else {
      Word("=");
      CallHere();
      Hidden("R.");
      m_Out += flags[i].watch;
      m_Out += "();";
    }
  }
  if (!watched) return;
  Word("local");
  Hidden(watcher);
  m_Out += " = function() return";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) m_Out += ',';
    Hidden(flags[i].name);
  }
  m_Out += " end;";
  for (std::size_t i = 0; i < count; ++i) {
    Hidden(flags[i].name);
    Word("=");
    CallHere();
    Hidden("R.");
    m_Out += flags[i].watch;
    m_Out += '(';
    Hidden(watcher);
    m_Out += ");";
  }
}

// A local of the chunk holding one of the runtime's helpers.
void Printer::RuntimeLocal(std::string_view local, std::string_view helper) {
  Word("local");
  Hidden(local);
  Word("=");
  Hidden("R.");
  m_Out += helper;
  m_Out += ';';
}

// --- output
// ----------------------------------------------------------------------------------------

void Printer::HiddenNumber(char kind, std::uint32_t index) {
  Space();
  m_Out += m_Prefix;
  m_Out += kind;
  m_Out += std::to_string(index);
}

void Printer::LocalName(int line, std::string_view name) {
  At(line);
  if (IsLua51OnlyKeyword(name)) {
    Hidden("k_");
    m_Out += name;
  } else {
    Word(name);
  }
}

void Printer::GlobalName(int line, std::string_view name) {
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
void Printer::FieldName(int line, std::string_view name) {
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

// A quoted 5.1 string on one line: line breaks in the value are escaped, so the tokens after it
// are placed by their own lines.
void Printer::QuotedString(std::string_view value) {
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

// A second copy starts on a line of its own, which the loader maps back to the script's `line`,
// and so does what follows it.
void Printer::SecondCopyAt(int line) {
  m_Shift = m_Line + 1 - line;
  m_Lines->shifts.push_back(LineShift{m_Line + 1, m_Shift});
}

void Printer::OperationAt(OperationLine::Kind kind, int line) {
  if (m_Wrap) return;  // a chunk loaded as it is keeps 5.1's lines
  Operations& at = m_Operations[kind];
  if (at.line == m_Line) {
    if (at.scriptLine == line) return;
    BreakLine();
  }
  at = {m_Line, line};
  if (line != m_Line - m_Shift) m_Lines->operations.push_back({kind, m_Line, line});
}

// A new line of the translation on the same line of the script.
void Printer::BreakLine() {
  m_Out += '\n';
  ++m_Line;
  ++m_Shift;
  m_Lines->shifts.push_back(LineShift{m_Line, m_Shift});
}

Printer::Depth::Depth(int& depth, int line, std::string_view token) : m_Depth(depth) {
  if (++m_Depth > kMaxDepth) {
    throw SyntaxError{"chunk has too many syntax levels", std::string(token), line};
  }
}

// --- constructors
// ---------------------------------------------------------------------------------- Every table a
// script builds carries the table tag's methods. Until its metatable carries one (the chunk's table
// flag says), a table needs no metatable: the first method gives it to every table made before it
// (script/lua_order_flag.h). So a constructor that runs no script and stands on one line is written
// twice there, through the helper and plain, and the flag chooses; the constructors inside it are
// written as their copy is. Any other asks the helper: the flag could change while its fields run,
// and a second copy would stand on lines not its own.

// The line of a constructor's last token before its '}', where 4.0 sets its items.
int Printer::TableEnd(const Expr* e) {
  const TableField* last = e->fields;
  if (last == nullptr) return e->line;
  while (last->next != nullptr) last = last->next;
  return LastLine(last->value);
}

void Printer::Table(const Expr* e) {
  if (m_Plan.SetsAs40(e)) {
    TableSetAs40(e);
    return;
  }
  if (m_Tables == TableForm::kPlain) {
    At(e->line);
    Word("{");
    TableItems(e);
    Put(TableEnd(e), "}");
    return;
  }
  if (m_Tables == TableForm::kTagged || !m_Plan.WrittenTwice(e)) {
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
void Printer::TaggedTable(const Expr* e, bool watcher) {
  At(e->line);
  CallAt(TableEnd(e));
  Hidden("t({");
  TableItems(e);
  Put(TableEnd(e), "}");
  if (watcher && m_Context.HoldsWatcher()) {
    m_Out += ',';
    Hidden(kTableWatcher);
  }
  Word(")");
}

void Printer::TableItems(const Expr* e) {
  for (const TableField* item = e->fields; item != nullptr; item = item->next) {
    const TableField& field = *item;
    if (item != e->fields) m_Out += ',';
    if (!field.named && field.key == nullptr) {
      // 4.0 takes one value from every item, the last call's too.
      const bool call = item->next == nullptr && IsCallResult(field.value);
      if (call) Word("(");
      Emit(field.value, Ctx::kValue);
      if (call) Word(")");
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

// A constructor that may name a key twice, where 4.0 keeps another value than 5.1 would: a
// function takes its computed keys and its values in the order 4.0 reads them, and sets them in
// the order 4.0 sets them, each key written, from a constructor of records alone, which 5.1 sets
// in order: a part after another (4.0 sets a part whole before the next), a list part's items in
// order, a record part's records in groups of kRecordGroup, each from its last to its first.
//   (function(z, K0, K1, ...) return t({[k] = K1, [K0] = ...}) end)(nil, key, value, ...)
void Printer::TableSetAs40(const Expr* e) {
  // A literal's value is the same read anywhere: it is written in place, on no line of its own.
  struct Part {
    const TableField* field;
    int key;            // the key's argument, or -1 for a constant or a list item's index
    int value;          // the value's argument, or -1 for a literal written in place
    std::size_t index;  // a list item's, from 1; 0 for a record
  };
  std::vector<Part> parts;
  int arguments = 0;
  std::size_t items = 0;
  for (const TableField* field = e->fields; field != nullptr; field = field->next) {
    Part part{field, -1, 0, 0};
    Key key{};
    if (!field->named && field->key == nullptr) {
      part.index = ++items;
    } else if (!ConstantKey(*field, m_Chunk, &key)) {
      part.key = arguments++;
    }
    part.value = IsLiteralValue(field->value) ? -1 : arguments++;
    parts.push_back(part);
  }
  At(e->line);
  CallAt(TableEnd(e));  // the function's call and its constructor's, on one line
  Word("(function(");
  Hidden(kOwnCall);
  for (int i = 0; i < arguments; ++i) {
    m_Out += ',';
    HiddenNumber('K', static_cast<std::uint32_t>(i));
  }
  Word(") return");
  Hidden("t({");
  bool first = true;
  for (std::size_t begin = 0; begin < parts.size();) {
    // A part: items alike, list or records.
    const bool list = parts[begin].index != 0;
    std::size_t end = begin;
    while (end < parts.size() && (parts[end].index != 0) == list) ++end;
    for (std::size_t group = begin; group < end; group += list ? end - begin : kRecordGroup) {
      const std::size_t last = list ? end : std::min(end, group + kRecordGroup);
      for (std::size_t n = 0; n < last - group; ++n) {
        const Part& part = parts[list ? group + n : last - 1 - n];
        if (!first) m_Out += ',';
        first = false;
        Word("[");
        Key key{};
        if (part.index != 0) {
          m_Out += std::to_string(part.index);
        } else if (part.key >= 0) {
          HiddenNumber('K', static_cast<std::uint32_t>(part.key));
        } else if (ConstantKey(*part.field, m_Chunk, &key) && !key.number) {
          QuotedString(key.text);
        } else {
          char text[40];
          FormatTextInto(text, sizeof text, "%.17g", key.value);
          m_Out += text;
        }
        Word("] =");
        if (part.value >= 0) {
          HiddenNumber('K', static_cast<std::uint32_t>(part.value));
        } else if (part.field->value->kind == ExprKind::kString) {
          QuotedString(m_Chunk.String(part.field->value->text));
        } else {
          Word(part.field->value->kind == ExprKind::kNil ? "nil" : Name(part.field->value->text));
        }
      }
    }
    begin = end;
  }
  Word("}) end)(nil");
  first = false;
  for (const Part& part : parts) {
    if (part.key >= 0) {
      if (!first) m_Out += ',';
      first = false;
      Emit(part.field->key, Ctx::kValue);
    }
    if (part.value < 0) continue;
    if (!first) m_Out += ',';
    first = false;
    Emit(part.field->value, Ctx::kValue);
  }
  Put(e->line3, ")");
}

// --- functions
// -------------------------------------------------------------------------------------

void Printer::FunctionBody(const Function* f) {
  if (m_Plan.WrittenTwice(f)) {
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

// "(function(z, u0, u1, ...)": a function whose arguments are the closure's copies of its upvalues,
// after the mark of the translation's own call (kOwnCall).
void Printer::MakerHead(const Function* f) {
  Word("(function(");
  Hidden(kOwnCall);
  m_Out += ',';
  CopyNames(f);
  Word(")");
}

// "u0, u2, ...": the names of a closure's copies.
void Printer::CopyNames(const Function* f) {
  for (std::uint32_t i = 0, n = 0; i < f->upvalues.size(); ++i) {
    if (Shared(f->upvalues[i])) continue;
    if (n++ > 0) m_Out += ',';
    HiddenNumber(kUpvalueCopy, i);
  }
}

// "end)(nil, x, y, ...)": the wrapping function's end and its call with the values copied.
void Printer::MakerTail(const Function* f) {
  CallAt(f->endLine);
  Word("end)(nil,");
  UpvalueValues(f);
  Word(")");
}

// The values that a closure's upvalues copy, in order.
void Printer::UpvalueValues(const Function* f) {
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
void Printer::Definition(const Function* f, bool ownBlock) {
  const InCopy inFunction(*this, m_Context.InFunction(f));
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
    // On the first statement's line: a line hook sees no line of the function before it.
    At(f->body.first != nullptr ? f->body.first->line : f->endLine);
    CallHere();
    Hidden("t(arg);");  // 5.1 makes the table; it is the script's as a constructor's is
  }
  if (ownBlock) Word("do");
  Block(f->body);
  if (ownBlock) {
    Put(f->endLine, "end");
    return;
  }
  // 5.1 ends a function's locals before its own last return, 4.0 after: a line hook at the
  // "end" finds them in 4.0. The caller of a body in a block of its own returns after it.
  const Stat* last = f->body.first;
  while (last != nullptr && last->next != nullptr) last = last->next;
  if (last == nullptr || last->kind != StatKind::kReturn) Put(f->endLine, "return");
}

// A function that runs no script but its orders' own "lt" methods, written twice, as a loop that
// runs none is (LoopTwice): a checking copy, whose orders ask the runtime, and a plain one, which
// reads no flag at all. The closure is made of the plain copy until a tag has an "lt" method (the
// chunk's flag says, when it is made), and of the checking copy after. Nothing can set the flag
// while a plain copy runs: a script runs there only through a hook, and setting a line or call
// hook sets the flag, as hooking the debugger link does (or through an error's handler, after
// which the copy runs no more). The plain copy holds a third copy after its last return, where it
// never runs, which reaches the runtime through the one upvalue that marks the plain copy: when
// the flag is set, the runtime builds a closure of that third copy for each plain closure a script
// can still reach and puts it in the plain one's place (script/lua_order_flag.h), so that making
// one costs one closure. The second and third copies stand on lines of their own, after the
// first's, which the loader maps back.
void Printer::FunctionTwice(const Function* f) {
  const bool copies = f != m_CopiesRead && TakesCopies(f);
  At(f->line);
  if (copies) {
    MakerHead(f);
    Word("return");
  }
  Word("(");
  Hidden(kOrderFlag);
  Word("and");
  Context copy = m_Context;
  copy.orders = OrderCopy::kChecking;
  copy.mainsCheckingCopy = m_Context.function == nullptr;
  {
    const InCopy checking(*this, copy);
    Definition(f, false);
  }
  Put(f->endLine, "end or");
  SecondCopyAt(f->line);
  copy = m_Context;
  copy.orders = OrderCopy::kPlain;
  {
    // The body in a block of its own, so that a return may end it and the third copy follow.
    const InCopy plain(*this, copy);
    Definition(f, true);
  }
  Put(f->endLine, "do return end");
  Hidden(kCheckingCopy);
  Word("=");
  SecondCopyAt(f->line);
  copy.orders = OrderCopy::kBuilt;
  {
    const InCopy built(*this, copy);
    Definition(f, false);
  }
  Put(f->endLine, "end end )");
  if (copies) MakerTail(f);
}

}  // namespace lua40
