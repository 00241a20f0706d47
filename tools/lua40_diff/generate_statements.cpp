// The generator's statements: every statement form, loops that count their rounds, blocks under
// `call`, and the kinds of statement a section is made of (operators, errors, walks, edges).
#include "tools/lua40_diff/generation.h"

namespace lua40diff::generation {

Node Generator::Statements(int count, bool function) {
  OpenBlock();
  Parts statements;
  ++m_Depth;
  for (int i = 0; i < count; ++i) statements.push_back(Stat());
  // The last statement of a block may be a return (or a break in a loop).
  if (function && m_Rng.Chance(60)) statements.push_back(Return());
  --m_Depth;
  CloseBlock();
  return Block(std::move(statements));
}

Node Generator::Return() {
  Node values = List();
  const int n = m_Rng.Below(4);
  for (int i = 0; i < n; ++i) values.parts.push_back(Expr());
  return Statement({Text("return "), std::move(values)});
}

// A block inside a loop: it may end in a break under a condition.
Node Generator::LoopBody(const std::string& counter) {
  OpenBlock();
  ++Current().loops;
  ++m_Depth;
  Parts statements;
  const int count = 1 + m_Rng.Below(3);
  for (int i = 0; i < count; ++i) {
    if (m_Rng.Chance(30)) {
      // A change at one round: a tag method, a hook, a handler set in the middle of the loop.
      statements.push_back(
          Statement({Text("if " + counter + " == " + std::to_string(1 + m_Rng.Below(3)) + " then"),
                     Block({ModeChange()}), Text("end")}));
    } else {
      statements.push_back(Stat());
    }
  }
  if (m_Rng.Chance(20)) {
    statements.push_back(
        Statement({Text("if " + counter + " == " + std::to_string(2 + m_Rng.Below(3)) + " then"),
                   Block({Statement({Text("break")})}), Text("end")}));
  }
  --m_Depth;
  --Current().loops;
  CloseBlock();
  return Block(std::move(statements));
}

Node Generator::Stat() {
  // An error in the main function's own statements ends the program: most go under `call`.
  if (Current().main && m_Rng.Chance(85)) return Protected([this] { return InnerStat(); });
  return InnerStat();
}

Node Generator::InnerStat() {
  if (m_Depth > 4 || m_InCallback) return SimpleStat();
  const int roll = m_Rng.Below(40);
  if (roll < 14) return SimpleStat();
  if (roll < 17) return m_Rng.Chance(85) ? If() : Do();
  if (roll < 19) return While();
  if (roll < 20) return Repeat();
  if (roll < 22) return NumericFor();
  if (roll < 23) return TableFor();
  if (roll < 25) return Guarded();
  if (roll < 27) return ModeChange();
  if (roll < 28) return FunctionStatement();
  if (roll < 30) return OperatorPrint();
  if (roll < 32) return LibraryPrint();
  if (roll < 33) return ErrorStatement();
  if (roll < 35) return DebugStatement();
  if (roll < 36) return IoStatement();
  if (roll < 37) return WalkStatement();
  if (roll < 38) return TagMethodUse();
  if (roll < 39) return DostringStatement();
  if (roll < 40 && m_Rng.Chance(50)) return HostStatement();
  if (roll < 40 && m_Rng.Chance(50)) return EdgeStatement();
  return GlobalsStatement();
}

Node Generator::SimpleStat() {
  switch (m_Rng.Below(8)) {
    case 0:
    case 1:
      return Local();
    case 2:
    case 3:
      return Assignment();
    case 4:
      return Statement({Call()});
    case 5:
      return OperatorPrint();
    case 6:
      return LibraryPrint();
    default:
      return PrintStatement();
  }
}

Node Generator::PrintStatement() {
  Node values = List();
  values.parts.push_back(Atom("'v'"));
  const int n = 1 + m_Rng.Below(3);
  for (int i = 0; i < n; ++i) values.parts.push_back(Expr());
  return Statement({Text("print("), std::move(values), Text(")")});
}

Node Generator::Local() {
  const int names = 1 + m_Rng.Below(3);
  Node values = List();
  const int n = m_Rng.Below(4);
  for (int i = 0; i < n; ++i) values.parts.push_back(Expr());
  std::string list;
  std::vector<std::string> made;
  for (int i = 0; i < names; ++i) {
    made.push_back(NewLocal());
    list += (i ? ", " : "") + made.back();
  }
  for (const std::string& name : made) Declare(name);
  if (n == 0) return Statement({Text("local " + list)});
  return Statement({Text("local " + list + " = "), std::move(values)});
}

Node Generator::Target() {
  std::vector<std::string> locals = LocalsInScope();
  switch (m_Rng.Below(7)) {
    case 0:
      if (!locals.empty()) return Atom(m_Rng.Pick(locals));
      [[fallthrough]];
    case 1:
      return Atom(m_Rng.Pick(std::array<const char*, 6>{"x", "y", "z", "w", "missing", "s"}));
    case 2:
      return Expression({Text(m_Rng.Pick(std::array<const char*, 4>{"t", "tt", "ut", "s"})),
                         Text(m_Rng.Pick(std::array<const char*, 4>{".a", ".b", ".n", ".k"}))});
    case 3: {
      Parts parts{Variable()};
      Bracket(Key(), &parts);
      return Expression(std::move(parts));
    }
    case 4:
      return Expression({Text("t["), Atom(m_Rng.Pick(kIntegers)), Text("]")});
    default:
      return Expression(
          {Variable(), Text(m_Rng.Pick(std::array<const char*, 3>{".a", ".x", ".n"}))});
  }
}

Node Generator::Assignment() {
  Node targets = List();
  Node values = List();
  const int n = 1 + m_Rng.Below(3);
  for (int i = 0; i < n; ++i) targets.parts.push_back(Target());
  const int m = 1 + m_Rng.Below(3);
  for (int i = 0; i < m; ++i) values.parts.push_back(Expr());
  return Statement({std::move(targets), Text(" = "), std::move(values)});
}

Node Generator::If() {
  Parts parts{Text("if "), Condition(), Text(" then"), Statements(1 + m_Rng.Below(3), false)};
  const int elseifs = m_Rng.Below(3);
  for (int i = 0; i < elseifs; ++i) {
    parts.push_back(Text("elseif "));
    parts.push_back(Condition());
    parts.push_back(Text(" then"));
    parts.push_back(Statements(1 + m_Rng.Below(2), false));
  }
  if (m_Rng.Chance(50)) {
    parts.push_back(Text("else"));
    parts.push_back(Statements(1 + m_Rng.Below(2), false));
  }
  parts.push_back(Text("end"));
  return Compound(std::move(parts), 3);
}

// A block of its own, whose locals end with it.
Node Generator::Do() {
  return Compound({Text("do"), Statements(1 + m_Rng.Below(3), false), Text("end")}, 1);
}

// Every loop counts its rounds in a local of its own, written where no cut can take it.
Node Generator::While() {
  const std::string c = NewLocal();
  Declare(c);
  Parts parts{Text("local " + c + " = 0 while " + c + " < " + std::to_string(2 + m_Rng.Below(4)) +
                   " and ("),
              Condition(), Text(") do " + c + " = " + c + " + 1"), LoopBody(c), Text("end")};
  return Compound(std::move(parts), 3);
}

Node Generator::Repeat() {
  const std::string c = NewLocal();
  Declare(c);
  Parts parts{Text("local " + c + " = 0 repeat " + c + " = " + c + " + 1"), LoopBody(c),
              Text("until " + c + " >= " + std::to_string(1 + m_Rng.Below(4)) + " or ("),
              Condition(), Text(")")};
  return Compound(std::move(parts), 1);
}

Node Generator::NumericFor() {
  const std::string v = NewLocal();
  const std::string c = NewLocal();
  Declare(c);
  Parts parts;
  if (m_Rng.Chance(75)) {
    const int from = m_Rng.Below(5) - 1;
    const int to = from + m_Rng.Below(5) - 1;
    std::string step;
    if (m_Rng.Chance(30))
      step = m_Rng.Pick(std::array<const char*, 5>{", 1", ", 2", ", -1", ", 0.5", ", -0.5"});
    parts.push_back(Text("local " + c + " = 0 for " + v + " = " + std::to_string(from) + ", " +
                         std::to_string(to) + step + " do " + c + " = " + c + " + 1"));
  } else {
    // Bounds of any kind; the count ends a loop whose bounds run far.
    parts.push_back(Text("local " + c + " = 0 for " + v + " = "));
    parts.push_back(Expr());
    parts.push_back(Text(", "));
    parts.push_back(Expr());
    if (m_Rng.Chance(40)) {
      parts.push_back(Text(", "));
      parts.push_back(Expr());
    }
    parts.push_back(Text(" do " + c + " = " + c + " + 1 if " + c + " > 4 then break end"));
  }
  OpenBlock();
  Declare(v);
  parts.push_back(LoopBody(c));
  CloseBlock();
  parts.push_back(Text("end"));
  const int body = static_cast<int>(parts.size()) - 2;
  return Compound(std::move(parts), body);
}

// A walk over a table whose body sees the keys in no order it can print: it counts them and
// sums, or builds a sorted list of what it saw.
Node Generator::TableFor() {
  const std::string k = NewLocal();
  const std::string v = NewLocal();
  const std::string seen = NewLocal();
  const std::string table = NewLocal();
  Parts parts{Text("local " + seen + ", " + table + " = {}, "), Operand(),
              Text(" for " + k + ", " + v + " in " + table + " do tinsert(" + seen + ", S(" + k +
                   ") .. '=' .. S(" + v + "))")};
  Declare(seen);
  Declare(table);
  OpenBlock();
  Declare(k);
  Declare(v);
  ++Current().loops;
  Parts body;
  // A break only past every key of a small table: the walk sees each key whatever its order.
  if (m_Rng.Chance(30))
    body.push_back(Statement({Text("if getn(" + seen + ") > 20 then break end")}));
  if (m_Rng.Chance(20)) body.push_back(ModeChange());
  if (m_Rng.Chance(10)) {
    // The key of the round taken out and the table grown past it: 4.0 finds the key no more.
    body.push_back(
        Statement({Text("if getn(" + seen + ") == 1 then rawset(" + table + ", " + k +
                        ", nil) for i = 1, 40 do rawset(" + table + ", 'n' .. i, i) end end")},
                  Bit(Construct::kNextKey)));
  }
  --Current().loops;
  CloseBlock();
  parts.push_back(Block(std::move(body)));
  parts.push_back(
      Text("end sort(" + seen + ") print('walk', getn(" + seen + "), J(" + seen + "))"));
  return Statement(std::move(parts));
}

// A block under `call`, with and without a mode and a handler, so that an error ends it alone.
Node Generator::Guarded() {
  Parts parts{Text("print('call', call(")};
  parts.push_back(FunctionLiteral("a, b, ...", 1 + m_Rng.Below(4)));
  parts.push_back(Text(", "));
  parts.push_back(m_Rng.Chance(80) ? Constructor() : Operand());
  switch (m_Rng.Below(Current().main ? 24 : 6)) {
    case 0:
      parts.push_back(Text(")"));
      break;  // no mode: an error goes on up
    case 1:
      parts.push_back(Text(", 'x', "));
      parts.push_back(Handler());
      parts.push_back(Text(")"));
      break;
    case 2:
      parts.push_back(Text(", nil, "));
      parts.push_back(Handler());
      parts.push_back(Text(")"));
      break;
    default:
      parts.push_back(Text(", 'x')"));
      break;
  }
  parts.push_back(Text(")"));
  return Statement(std::move(parts));
}

Node Generator::FunctionStatement() {
  const std::string name =
      m_Rng.Pick(std::array<const char*, 6>{"f", "g", "h", "t.m", "t:m", "tt.m"});
  const std::string params =
      m_Rng.Pick(std::array<const char*, 5>{"a, b", "a", "...", "a, ...", ""});
  std::vector<std::string> saved;
  // A function statement made in a function is made as it runs; its body sees its own names.
  Parts parts{Text("function " + name + "(" + params + ")" + kFuel)};
  std::string all = params;
  if (name.find(':') != std::string::npos) all = all.empty() ? "self" : "self, " + all;
  parts.push_back(FunctionBody(all, 1 + m_Rng.Below(4)));
  parts.push_back(Text("end"));
  return Statement(std::move(parts));
}

// An operator over two operands of chosen kinds, read from parameters, from globals or as
// written, under `call` so that an error ends it alone.
Node Generator::OperatorPrint() {
  const std::string op = m_Rng.Pick(kBinary);
  Constructs marks = 0;
  if (m_Rng.Chance(10)) marks |= Bit(Construct::kMultiLineOperation);
  const std::string gap = marks ? "\n" : " ";
  switch (m_Rng.Below(3)) {
    case 0:
      return Statement({Text("print('op', call(function (p, q) return p" + gap + op + " q end, {"),
                        Operand(), Text(", "), Operand(), Text("}, 'x'))")},
                       marks);
    case 1:
      return Statement(
          {Text("A, B = "), Operand(), Text(", "), Operand(),
           Text(" print('op', call(function () return A" + gap + op + " B end, {}, 'x'))")},
          marks);
    default:
      return InFunction({}, [&] {
        return Statement({Text("print('op', call(function () return "), Operand(),
                          Text(gap + op + " "), Operand(), Text(" end, {}, 'x'))")},
                         marks);
      });
  }
}

Node Generator::ErrorStatement() {
  if (Current().main) {
    return InFunction({}, [&] {
      return Statement({Text("print('error', call(function ()"), Block({ErrorStatement()}),
                        Text("end, {}, 'x'))")});
    });
  }
  Parts parts;
  switch (m_Rng.Below(6)) {
    case 0:
      parts = {Text("error("), Operand(), Text(")")};
      break;
    case 1:
      parts = {Text("error()")};
      break;
    case 2:
      parts = {Text("assert("), Operand(), Text(", "), Atom(AnyText()), Text(")")};
      break;
    case 3:
      parts = {Text("assert("), Operand(), Text(")")};
      break;
    case 4:
      parts = {Text("_ERRORMESSAGE = "), ErrorMessage()};
      break;
    default:
      parts = {Text("H = "), CallbackLiteral("m", "print('H', m)")};
      break;
  }
  return Statement(std::move(parts));
}

// Walks whose output takes no order from the table: a count, a sorted list, next at a key
// removed after the table grew, foreach that counts.
Node Generator::WalkStatement() {
  switch (m_Rng.Below(4)) {
    case 0:
      // A table of one key or none: next's answer is the same in any order.
      return Statement({Text("print('walk', call(next, {"),
                        Atom(m_Rng.Pick(std::array<const char*, 4>{"{}", "{x = 1}", "{1}", "tt"})),
                        Text(", "), Operand(), Text("}, 'x'))")});
    case 1:
      return Statement({Text("W = {a = 1, b = 2} W.a = nil for i = 1, 40 do W['k' .. i] = i end "
                             "print('walk', call(next, {W, 'a'}, 'x'))")},
                       Bit(Construct::kNextKey));
    case 2: {
      const bool inOrder = Allows(Construct::kHashedWalkInOrder);
      Parts parts{Text("N = 0 print('walk', call(foreach, {"), Operand(),
                  Text(inOrder ? ", function (k, v) print('each', k, v) N = N + 1 end}, 'x'), N)"
                               : ", function (k, v) N = N + 1 end}, 'x'), N)")};
      return Statement(std::move(parts));
    }
    default:
      return Statement({Text("print('walk', call(foreachi, {"), Operand(),
                        Text(", function (i, v) print('each', i, v) if i == 3 then return 'stop' "
                             "end end}, 'x'))")});
  }
}

// What the table withholds while a row names it: written only once the row is gone.
Node Generator::EdgeStatement() {
  struct Edge {
    Construct construct;
    const char* text;
  };
  static const std::vector<Edge> edges = {
      {Construct::kOutsideTheGame,
       "print('os', tmpname() ~= nil, execute('true'), "
       "setlocale('fr_FR'), call(dofile, {}, 'x'))"},
      {Construct::kOutsideTheGame, "print('os', call(exit, {3}, 'x'))"},
      {Construct::kOutsideTheGame, "print('os', readfrom('|echo piped'), read(), readfrom())"},
      {Construct::kNanKey, "t[0/0] = 1 print('nan', rawset(t, 0/0, 2), t[0/0])"},
      {Construct::kClosedFileMethods,
       "local c = openfile('out.txt', 'w') closefile(c) settagmethod(tag(c), 'gettable', "
       "function () return 'tm' end) print('closed', c.x)"},
      {Construct::kAddressInText,
       "print('address', strlen(tostring({})) > 8, "
       "tostring(print) < tostring(_INPUT))"},
      {Construct::kHashedWalkInOrder,
       "for k, v in {a = 1, b = 2, c = 3, [10] = 4} do "
       "print('order', k, v) end"},
      {Construct::kGlobalsTableOperand,
       "settagmethod(tag({}), 'index', function (t, k) "
       "return 'tm' end) print('global', globals().zz)"},
      {Construct::kDeepRecursion,
       "function R(n) if n > 0 then return R(n - 1) + 1 end "
       "return 0 end print('deep', call(R, {400}, 'x'))"},
      {Construct::kStackFillingList, ""},
      {Construct::kDeepNesting, ""},
      {Construct::kOutOfRangeInteger,
       "print('range', format('%d', 2^31), strsub('abc', 1e300), ldexp(1, 1e10), "
       "call(print, {n = -1}))"},
      {Construct::kSetlocalOfOtherType,
       "print('setlocal', call(function () local a, b = 1, 2 setlocal(1, 1, 'x') "
       "return a < b end, {}, 'x'))"},
      {Construct::kRaisingErrorMessage,
       "print('chain', call(function () error('e') end, {}, 'x', function (m) error(m) end))"},
  };
  std::vector<const Edge*> open;
  for (const Edge& e : edges) {
    if (Allows(e.construct)) open.push_back(&e);
  }
  if (open.empty()) return GlobalsStatement();
  const Edge& e = *m_Rng.Pick(open);
  std::string text = e.text;
  if (e.construct == Construct::kStackFillingList) {
    text = "print('list', getn({";
    for (int i = 0; i < 250; ++i) text += i ? ", 1" : "1";
    text += "}))";
  } else if (e.construct == Construct::kDeepNesting) {
    text = "print('nest', " + std::string(200, '(') + "1" + std::string(200, ')') + ")";
  }
  return Statement({Text(text)}, Bit(e.construct));
}

Node Generator::GlobalsStatement() {
  switch (m_Rng.Below(3)) {
    case 0:
      return Statement({Text("print('global', getglobal("), Atom(AnyText()),
                        Text("), rawgetglobal('x'), setglobal('w', "), Operand(), Text("), w)")});
    case 1:
      return Statement(
          {Text("N = 0 foreachvar(function (k, v) N = N + 1 end) print('global', N > 0, "
                "call(nextvar, {}, 'x'))")});
    default:
      if (!Allows(Construct::kGlobalsTableOperand)) {
        return Statement({Text("print('global', rawget(globals(), 'x'), type(globals()))")});
      }
      return Statement({Text("print('global', globals().x, call(function () return globals() + 1 "
                             "end, {}, 'x'))")},
                       Bit(Construct::kGlobalsTableOperand));
  }
}

}  // namespace lua40diff::generation
