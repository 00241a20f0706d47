// The generator's expressions: operands of every kind, operators over them as 4.0's precedence
// reads them, indices, constructors of every shape, calls and function literals.
#include "tools/lua40_diff/generation.h"

namespace lua40diff::generation {

std::string Generator::Number() {
  if (!m_SmallNumbers && m_Rng.Chance(20)) return m_Rng.Pick(kEdgeNumbers);
  return m_Rng.Pick(kNumbers);
}

std::string Generator::NumericText() {
  std::string text = m_Rng.Pick(kNumericTexts);
  if (m_SmallNumbers && (text == "'inf'" || text == "'nan'")) text = "'3'";
  return text;
}

std::string Generator::Integer() {
  if (Allows(Construct::kOutOfRangeInteger) && m_Rng.Chance(10)) return m_Rng.Pick(kWideIntegers);
  return m_Rng.Pick(kIntegers);
}

std::string Generator::Tag() {
  switch (m_Rng.Below(8)) {
    case 0:
      return "tag(" + std::string(m_Rng.Pick(kStandardFiles)) + ")";
    case 1:
      return m_Rng.Pick(std::array<const char*, 6>{"0", "1", "2", "3", "4", "5"});
    case 2:
      return "tag(tt)";
    case 3:
      return "newtag()";
    case 4:
      return "99";
    case 5:
      return "U";
    default:
      return "T";
  }
}

// A variable that can be read here: a local, an upvalue, a global.
Node Generator::Variable() {
  std::vector<std::string> locals = LocalsInScope();
  const int roll = m_Rng.Below(10);
  if (roll < 4 && !locals.empty()) return Atom(m_Rng.Pick(locals));
  // `%name` names the enclosing function's local only where no local of this one is `name`.
  std::vector<std::string> upvalues;
  for (const std::string& name : Current().upvalues) {
    if (std::find(locals.begin(), locals.end(), name) == locals.end()) upvalues.push_back(name);
  }
  if (roll < 6 && !upvalues.empty()) return Atom("%" + m_Rng.Pick(upvalues));
  if (roll < 7 && !Current().main) return Atom("%" + std::string(m_Rng.Pick(kGlobalsValues)));
  if (roll < 8 && Current().vararg) {
    return Atom(m_Rng.Pick(std::array<const char*, 3>{"arg", "arg.n", "arg[1]"}));
  }
  return Atom(m_Rng.Pick(
      std::array<const char*, 11>{"x", "y", "z", "t", "s", "tt", "ut", "f", "g", "w", "missing"}));
}

// A value of every kind an operand can be.
Node Generator::Operand() {
  switch (m_Rng.Below(13)) {
    case 0:
      return Atom("nil");
    case 1:
    case 2:
      return Atom(Number());
    case 3:
      return Atom(NumericText());
    case 4:
      return Atom(m_Rng.Pick(kTexts));
    case 5:
      return Constructor();
    case 6:
      return Atom(
          m_Rng.Pick(std::array<const char*, 4>{"tt", "ut", "settag({}, T)", "settag({1}, U)"}));
    case 7:
      return m_ExprDepth < 2 ? FunctionLiteral() : Atom("f");
    case 8:
      return Atom(m_Rng.Pick(kCFunctions));
    case 9:
      return Atom(m_Rng.Pick(kStandardFiles));
    default:
      // A variable may hold any number: not where the number must fit an int.
      return m_SmallNumbers ? Atom(Number()) : Variable();
  }
}

Node Generator::Expr() {
  ++m_ExprDepth;
  Node e;
  const int roll = m_ExprDepth > 2 ? m_Rng.Below(10) : m_Rng.Below(20);
  if (roll < 10) {
    e = Operand();
  } else if (roll < 14) {
    e = Chain();
  } else if (roll < 15) {
    e = Expression({Text(m_Rng.Chance(50) ? "not " : "- "), Primary()}, {"nil", "1"});
  } else if (roll < 16) {
    e = Call();
  } else if (roll < 17) {
    e = Index();
  } else if (roll < 18) {
    e = Expression({Text("("), Expr(), Text(")")}, {"nil", "1"});
  } else {
    e = LibraryCall();
  }
  --m_ExprDepth;
  return e;
}

// An operand that needs no parentheses after a unary operator or in a chain.
Node Generator::Primary() {
  Node e = m_Rng.Chance(70) ? Operand() : Expr();
  const std::string text = Render(e);
  const bool simple =
      text.find(' ') == std::string::npos || text.front() == '(' || text.front() == '{';
  if (simple && text.find("function") == std::string::npos) return e;
  return Expression({Text("("), std::move(e), Text(")")}, {"nil", "1"});
}

// An operand of the kind an operator works on (a number, a numeric text, a text), or now and
// then of any kind.
Node Generator::Fitting(int theme) {
  if (m_Rng.Chance(25)) return Primary();
  switch (theme) {
    case 0:  // arithmetic
      if (m_Rng.Chance(25)) return Atom(m_Rng.Pick(kNumericTexts));
      if (m_Rng.Chance(20)) return Variable();
      return Atom(Number());
    case 1:  // concatenation
      return Atom(m_Rng.Chance(60) ? m_Rng.Pick(kTexts) : Number());
    case 2:  // order between numbers or between texts
      return Atom(m_Rng.Chance(50) ? Number() : AnyText());
    default:
      return Primary();
  }
}

// Operands joined by binary operators as 4.0's precedence reads them, now and then over lines.
Node Generator::Chain() {
  Parts parts;
  Constructs marks = 0;
  const int theme = m_Rng.Below(5);
  const int operators = 1 + (m_Rng.Chance(35) ? 1 + m_Rng.Below(2) : 0);
  parts.push_back(Fitting(theme));
  for (int i = 0; i < operators; ++i) {
    const bool broken = m_Rng.Chance(8);
    if (broken) marks |= Bit(Construct::kMultiLineOperation);
    std::string op;
    switch (theme) {
      case 0:
        op = m_Rng.Pick(std::array<const char*, 6>{"+", "-", "*", "/", "^", "-"});
        break;
      case 1:
        op = "..";
        break;
      case 2:
        op = m_Rng.Pick(std::array<const char*, 6>{"<", ">", "<=", ">=", "==", "~="});
        break;
      default:
        op = m_Rng.Pick(kBinary);
    }
    parts.push_back(Text(std::string(broken ? "\n" : " ") + op + " "));
    parts.push_back(Fitting(theme));
  }
  return Expression(std::move(parts), {"nil", "1"}, marks);
}

// `[key]`, spaced where the key's text starts as a long text would (`[[`).
void Generator::Bracket(Node key, Parts* parts) {
  const bool spaced = Render(key).front() == '[';
  parts->push_back(Text(spaced ? "[ " : "["));
  parts->push_back(std::move(key));
  parts->push_back(Text(spaced ? " ]" : "]"));
}

// A key of an index: any value, but NaN or nil as written where a row withholds them (the
// layer refuses a table written at NaN, and a field's or a call's table indexed at nil).
Node Generator::Key() {
  Node key = Expr();
  const std::string text = Render(key);
  if (!Allows(Construct::kNanKey) && text.find("0/0") != std::string::npos) return Atom("1");
  if (!Allows(Construct::kNilKeyOfField) && text == "nil\n") return Atom("1");
  return key;
}

Node Generator::Index() {
  Parts parts;
  parts.push_back(m_Rng.Chance(20) ? Call() : Variable());
  if (m_Rng.Chance(50)) {
    parts.push_back(Text(m_Rng.Pick(std::array<const char*, 5>{".a", ".n", ".b", ".x", ".k"})));
  } else {
    Bracket(
        m_Rng.Chance(50)
            ? Atom(m_Rng.Pick(std::array<const char*, 7>{"1", "2", "'a'", "'n'", "0", "-1", "1.5"}))
            : Key(),
        &parts);
  }
  return Expression(std::move(parts), {"nil", "1"});
}

// A constructor of every shape: a list part, a record part, both in either order, keys
// written twice, separators at the end.
Node Generator::Constructor() {
  Parts parts{Text("{")};
  const int shape = m_Rng.Below(6);
  const bool list = shape == 1 || shape >= 3;
  const bool record = shape >= 2 && shape <= 4;
  const int listCount = list ? 1 + m_Rng.Below(3) : 0;
  auto listPart = [&]() {
    Node items = List();
    for (int i = 0; i < listCount; ++i) items.parts.push_back(Item());
    parts.push_back(std::move(items));
    if (m_Rng.Chance(20)) parts.push_back(Text(","));
  };
  // Keys of a record part; in a program that names keys twice, a key of the record or a number
  // of the list part now and then again, its item marked.
  auto recordPart = [&]() {
    Node items = List();
    const int n = 1 + m_Rng.Below(4);
    std::vector<std::string> keys;
    for (int i = 1; i <= listCount; ++i) {
      std::string key = "[";
      key += std::to_string(i);
      key += ']';
      keys.push_back(key);
    }
    for (int i = 0; i < n; ++i) {
      std::string key;
      Constructs marks = 0;
      if (m_DuplicateKeys && !keys.empty() && m_Rng.Chance(30)) {
        key = m_Rng.Pick(keys);
        marks = Bit(Construct::kDuplicateKey);
      } else {
        key = m_Rng.Chance(85)
                  ? m_Rng.Pick(std::array<const char*, 4>{"a", "b", "n", "[-1]"})
                  : m_Rng.Pick(std::array<const char*, 5>{"[1]", "[2]", "['a']", "[3]", "['b']"});
        const std::string same = key == "['a']"   ? "a"
                                 : key == "a"     ? "['a']"
                                 : key == "['b']" ? "b"
                                 : key == "b"     ? "['b']"
                                                  : key;
        if (std::find(keys.begin(), keys.end(), key) != keys.end() ||
            std::find(keys.begin(), keys.end(), same) != keys.end()) {
          continue;
        }
      }
      keys.push_back(key);
      // A list's count `n` stays an int the machine can take (`call`, getn).
      Node value = key == "n" && !Allows(Construct::kOutOfRangeInteger)
                       ? Atom(m_Rng.Pick(std::array<const char*, 9>{"0", "1", "2", "3", "5", "10",
                                                                    "'2'", "1", "1e3"}))
                       : Item();
      if (Render(value) == "1e3\n") marks |= Bit(Construct::kLargeCount);
      items.parts.push_back(Expression({Text(key + " = "), std::move(value)}, {}, marks));
    }
    const bool empty = items.parts.empty();
    parts.push_back(std::move(items));
    if (!empty && m_Rng.Chance(20)) parts.push_back(Text(","));
  };
  ++m_ExprDepth;
  if (shape == 4) {
    recordPart();
    parts.push_back(Text("; "));
    listPart();
  } else {
    if (list) listPart();
    if (list && (record || shape == 5)) parts.push_back(Text(record ? "; " : ";"));
    if (record) recordPart();
  }
  --m_ExprDepth;
  parts.push_back(Text("}"));
  return Expression(std::move(parts), {"{}", "nil"});
}

// The arguments of a call: each the kind asked for, or now and then a value of any kind.
Node Generator::Arguments(int min, int max) {
  Node items = List();
  const int n = min + m_Rng.Below(max - min + 1);
  for (int i = 0; i < n; ++i) items.parts.push_back(Item());
  return items;
}

Node Generator::Call() {
  Parts parts;
  switch (m_Rng.Below(7)) {
    case 0:
    case 1:
      parts.push_back(Text(m_Rng.Pick(std::array<const char*, 3>{"f", "g", "h"})));
      break;
    case 2:
      parts.push_back(Text(m_Rng.Pick(std::array<const char*, 2>{"t:m", "tt:m"})));
      break;
    case 3:
      parts.push_back(Variable());
      break;  // any value called: a "function" method or not
    case 4:
      parts.push_back(Text("t.m"));
      break;
    default:
      parts.push_back(Text(m_Rng.Pick(kCalledCFunctions)));
      break;
  }
  const int form = m_Rng.Below(8);
  if (form == 0) {
    parts.push_back(Constructor());
  } else if (form == 1) {
    parts.push_back(Text(m_Rng.Pick(kTexts)));
  } else {
    parts.push_back(Text("("));
    parts.push_back(Arguments(0, 3));
    parts.push_back(Text(")"));
  }
  return Expression(std::move(parts), {"nil", "1"});
}

// A function literal; a callback is short and its body holds no hook of its own.
Node Generator::FunctionLiteral(const std::string& params, int statements) {
  Parts parts{Text("function (" + params + ")" + kFuel)};
  parts.push_back(FunctionBody(params, statements < 0 ? 1 + m_Rng.Below(3) : statements));
  parts.push_back(Text("end"));
  return Expression(std::move(parts), {"print", "nil"});
}

// A body of a new function whose enclosing function is the current one.
Node Generator::FunctionBody(const std::string& params, int statements) {
  Function inner;
  inner.upvalues = LocalsInScope();
  inner.vararg = params.find("...") != std::string::npos;
  inner.blocks.emplace_back();
  for (std::size_t at = 0; at < params.size();) {
    std::size_t end = params.find(',', at);
    if (end == std::string::npos) end = params.size();
    std::string name = params.substr(at, end - at);
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    if (!name.empty() && name != "...") inner.blocks.back().push_back(name);
    at = end + 1;
  }
  const int savedDepth = m_Depth;
  const int savedExpr = m_ExprDepth;
  m_ExprDepth = 0;
  m_Functions.push_back(std::move(inner));
  Node body = Statements(statements, true);
  const bool captures = ScanCaptures(body);
  m_Functions.pop_back();
  if (captures) Current().capturesLocals = true;
  m_Depth = savedDepth;
  m_ExprDepth = savedExpr;
  return body;
}

bool Generator::ScanCaptures(const Node& body) {
  const std::string text = Render(body);
  for (const std::string& name : Current().upvalues) {
    if (text.find("%" + name) != std::string::npos) return true;
  }
  return false;
}

}  // namespace lua40diff::generation
