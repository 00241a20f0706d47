#include "tools/lua40_diff/generator.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace lua40diff {

namespace {

// The generator's own sequence (splitmix64), so that a seed names one program wherever it runs.
class Rng {
 public:
  // Seeds one apart start far apart: the seed is mixed before the sequence starts from it.
  explicit Rng(std::uint64_t seed) : m_State(seed) { m_State = Next() ^ 0x5DEECE66Dull; }
  std::uint64_t Next() {
    std::uint64_t z = (m_State += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int Below(int n) { return n <= 1 ? 0 : static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }
  template <class T, std::size_t N>
  const T& Pick(const std::array<T, N>& from) {
    return from[static_cast<std::size_t>(Below(static_cast<int>(N)))];
  }
  template <class T>
  const T& Pick(const std::vector<T>& from) {
    return from[static_cast<std::size_t>(Below(static_cast<int>(from.size())))];
  }

 private:
  std::uint64_t m_State;
};

using Parts = std::vector<Node>;

// Every function the program makes counts its calls against the fuel its section starts with,
// and returns at once when none is left: no recursion runs deeper than 4.0's stack, and no
// program runs long.
constexpr char kFuel[] = " FUEL = FUEL - 1 if FUEL < 0 then return end";

// --- the values a program starts from ------------------------------------------------------------

// 7 is left out: as a tag, it is the io library's closed-file tag.
constexpr std::array<const char*, 16> kNumbers = {"0",   "1",    "2",   "3",   "-1",   "10",
                                                  "0.5", "-2.5", "1e3", "255", "3.75", "-0",
                                                  "0.1", "100",  "65",  "4"};
// Numbers at the edges; an operand, never an integer argument of the library.
constexpr std::array<const char*, 10> kEdgeNumbers = {
    "(1/0)", "(-1/0)", "(0/0)", "(-(0/0))", "2^53", "1e300", "1e-300", "(0 * -1)", "2^31", "-2^63"};
constexpr std::array<const char*, 17> kNumericTexts = {
    "'10'", "' 10 '", "'0x10'", "'1e2'", "'-3'",  "' -2.5 '", "'5.'", "'.5'",     "'10a'",
    "''",   "' '",    "'0x'",   "'1e'",  "'inf'", "'nan'",    "'3'",  "'\\t7\\n'"};
constexpr std::array<const char*, 18> kTexts = {
    "'a'",     "'abc'", "'Hello World'", "'%d'",     "'%s'",       "'a.b'",
    "'x\\0y'", "'\\n'", "'a%'",          "'[a-c]+'", "'%a+'",      "'(%w+)=(%w+)'",
    "'\\255'", "'AbC'", "'  '",          "'key'",    "\"q'uote\"", "[[long\ntext]]"};
// Integer arguments of the library, within an int's range.
constexpr std::array<const char*, 15> kIntegers = {
    "0", "1", "2", "3", "-1", "-2", "5", "10", "0.5", "2.7", "-0", "'2'", "' 3 '", "100", "-10"};
constexpr std::array<const char*, 6> kWideIntegers = {"2^31",  "1e10",  "-2^31 - 1",
                                                      "1e300", "(0/0)", "(1/0)"};
constexpr std::array<const char*, 11> kCFunctions = {"print",    "strlen", "type",   "tostring",
                                                     "tonumber", "abs",    "strrep", "tag",
                                                     "getn",     "next",   "call"};
// The C functions a program calls: next's answers for a table of hashed keys follow its order.
constexpr std::array<const char*, 10> kCalledCFunctions = {
    "print", "strlen", "type", "tostring", "tonumber", "abs", "strrep", "tag", "getn", "call"};
constexpr std::array<const char*, 5> kStandardFiles = {"_INPUT", "_OUTPUT", "_STDIN", "_STDOUT",
                                                       "_STDERR"};
constexpr std::array<const char*, 15> kEvents = {
    "add",   "sub",      "mul",      "div",       "pow",       "unm",      "lt", "concat",
    "index", "gettable", "settable", "getglobal", "setglobal", "function", "gc"};
constexpr std::array<const char*, 9> kFileNames = {
    "'lines.txt'", "'numbers.txt'", "'empty.txt'",   "'out.txt'", "'new.txt'", "'missing.txt'",
    "''",          "'.'",           "'no/such/file'"};
constexpr std::array<const char*, 10> kModes = {"'r'",  "'w'",  "'a'",  "'r+'", "'w+'",
                                                "'a+'", "'rb'", "'wb'", "'x'",  "''"};
constexpr std::array<const char*, 12> kReadFormats = {
    "'*l'", "'*a'", "'*n'", "'*w'", "3", "0", "1", "'*x'", "'l'", "'*'", "'*L'", "100"};
constexpr std::array<const char*, 12> kPatterns = {"'a'",  "'%a+'",     "'(%d+)'",  "'^h'",
                                                   "'o$'", "'[aeiou]'", "'(.)(.)'", "'%s*'",
                                                   "'.-'", "'%bxy'",    "'[^%w]'",  "'(a*(.)%2)'"};
constexpr std::array<const char*, 14> kFormats = {"'%d'", "'%5.2f'", "'%s|%s'", "'%x'",  "'%c'",
                                                  "'%q'", "'%g'",    "'%-5d|'", "'%%'",  "'%e'",
                                                  "'%i'", "'%o'",    "'%10s'",  "'%.3s'"};
constexpr std::array<const char*, 14> kChunks = {"return 1, 2",
                                                 "x = 3 return x",
                                                 "error('in chunk')",
                                                 "return x .. 1",
                                                 "x =",
                                                 "return return",
                                                 "local a = {} return a.b.c",
                                                 "return %x",
                                                 "return nil + 1",
                                                 "while 1 do break end return 'w'",
                                                 "return 'a' < 1",
                                                 "return getn(arg)",
                                                 "return function() end",
                                                 "t = {1, 2; a = 3} return t.a"};
constexpr std::array<const char*, 6> kGlobalsValues = {"x", "y", "z", "t", "s", "tt"};

// What an operator is written as; orders, arithmetic, concatenation, equality, logic.
constexpr std::array<const char*, 14> kBinary = {
    "+", "-", "*", "/", "^", "..", "==", "~=", "<", ">", "<=", ">=", "and", "or"};

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '\n':
        out += "\\n";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

class Generator {
 public:
  Generator(std::uint64_t seed, const KnownTable& known) : m_Rng(seed), m_Known(known) {}

  Node Program(int sections) {
    Parts statements = Setup();
    for (int i = 0; i < sections; ++i) {
      for (Node& statement : Section()) statements.push_back(std::move(statement));
    }
    statements.push_back(Statement({Text("print('end')")}));
    return Block(std::move(statements));
  }

 private:
  struct Function {
    std::vector<std::vector<std::string>> blocks;  // the locals of each open block
    std::vector<std::string> upvalues;  // the enclosing function's locals in scope at its making
    bool main = false;
    bool vararg = false;
    int loops = 0;
    bool capturesLocals = false;  // a function made inside it names one of its locals with `%`
  };

  Rng m_Rng;
  const KnownTable& m_Known;
  std::vector<Function> m_Functions;
  int m_Depth = 0;            // statements nested
  int m_ExprDepth = 0;        // expressions nested
  int m_Names = 0;            // locals made so far, for unique names
  bool m_InCallback = false;  // a tag method, a hook or a handler: short, and no hooks of its own
  // Programs of their own name keys twice in constructors (one in ten), so that the others
  // stay clear of what a row excuses in any program that holds it.
  bool m_DuplicateKeys = m_Rng.Chance(10);
  bool m_Hooks = m_Rng.Chance(30);  // and programs of their own set hooks
  bool m_SmallNumbers = false;      // numbers within an int's range only

  bool Allows(Construct c) const { return !m_Known.Withholds(c); }
  Function& Current() { return m_Functions.back(); }

  // --- names -----------------------------------------------------------------------------------

  std::string NewLocal() {
    std::string name = "l";
    name += std::to_string(++m_Names);
    return name;
  }
  void Declare(const std::string& name) { Current().blocks.back().push_back(name); }
  std::vector<std::string> LocalsInScope() {
    std::vector<std::string> all;
    for (const auto& block : Current().blocks) all.insert(all.end(), block.begin(), block.end());
    return all;
  }
  void OpenBlock() { Current().blocks.emplace_back(); }
  void CloseBlock() { Current().blocks.pop_back(); }

  // A statement that may raise, made in a function of its own under `call` when it stands in the
  // main function, so that its error does not end the program.
  template <class Make>
  Node Protected(Make make) {
    if (!Current().main) return make();
    Node statement = InFunction({}, make);
    return Compound(
        {Text("call(function ()"), Block({std::move(statement)}), Text("end, {}, 'x')")}, 1);
  }

  // --- expressions -----------------------------------------------------------------------------

  Node Atom(std::string text) { return Expression({Text(std::move(text))}, {"nil", "1"}); }

  std::string Number() {
    if (!m_SmallNumbers && m_Rng.Chance(20)) return m_Rng.Pick(kEdgeNumbers);
    return m_Rng.Pick(kNumbers);
  }
  std::string NumericText() {
    std::string text = m_Rng.Pick(kNumericTexts);
    if (m_SmallNumbers && (text == "'inf'" || text == "'nan'")) text = "'3'";
    return text;
  }
  std::string Integer() {
    if (Allows(Construct::kOutOfRangeInteger) && m_Rng.Chance(10)) return m_Rng.Pick(kWideIntegers);
    return m_Rng.Pick(kIntegers);
  }
  std::string AnyText() { return m_Rng.Chance(40) ? NumericText() : m_Rng.Pick(kTexts); }
  std::string Tag() {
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
  Node Variable() {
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
    return Atom(m_Rng.Pick(std::array<const char*, 11>{"x", "y", "z", "t", "s", "tt", "ut", "f",
                                                       "g", "w", "missing"}));
  }

  // A value of every kind an operand can be.
  Node Operand() {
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

  Node Expr() {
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
  Node Primary() {
    Node e = m_Rng.Chance(70) ? Operand() : Expr();
    const std::string text = Render(e);
    const bool simple =
        text.find(' ') == std::string::npos || text.front() == '(' || text.front() == '{';
    if (simple && text.find("function") == std::string::npos) return e;
    return Expression({Text("("), std::move(e), Text(")")}, {"nil", "1"});
  }

  // An operand of the kind an operator works on (a number, a numeric text, a text), or now and
  // then of any kind.
  Node Fitting(int theme) {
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
  Node Chain() {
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

  // What is made inside a function the text writes around it (`call(function () ... end)`):
  // its names are the new function's, its upvalues the current function's locals.
  template <class Make>
  Node InFunction(const std::vector<std::string>& params, Make make) {
    Function inner;
    inner.upvalues = LocalsInScope();
    inner.blocks.emplace_back(params);
    m_Functions.push_back(std::move(inner));
    const int savedExpr = m_ExprDepth;
    Node made = make();
    m_ExprDepth = savedExpr;
    m_Functions.pop_back();
    return made;
  }

  // `[key]`, spaced where the key's text starts as a long text would (`[[`).
  static void Bracket(Node key, Parts* parts) {
    const bool spaced = Render(key).front() == '[';
    parts->push_back(Text(spaced ? "[ " : "["));
    parts->push_back(std::move(key));
    parts->push_back(Text(spaced ? " ]" : "]"));
  }

  // A key of an index: any value, but NaN or nil as written where a row withholds them (the
  // layer refuses a table written at NaN, and a field's or a call's table indexed at nil).
  Node Key() {
    Node key = Expr();
    const std::string text = Render(key);
    if (!Allows(Construct::kNanKey) && text.find("0/0") != std::string::npos) return Atom("1");
    if (!Allows(Construct::kNilKeyOfField) && text == "nil\n") return Atom("1");
    return key;
  }

  Node Index() {
    Parts parts;
    parts.push_back(m_Rng.Chance(20) ? Call() : Variable());
    if (m_Rng.Chance(50)) {
      parts.push_back(Text(m_Rng.Pick(std::array<const char*, 5>{".a", ".n", ".b", ".x", ".k"})));
    } else {
      Bracket(m_Rng.Chance(50) ? Atom(m_Rng.Pick(std::array<const char*, 7>{"1", "2", "'a'", "'n'",
                                                                            "0", "-1", "1.5"}))
                               : Key(),
              &parts);
    }
    return Expression(std::move(parts), {"nil", "1"});
  }

  // A constructor of every shape: a list part, a record part, both in either order, keys
  // written twice, separators at the end.
  Node Constructor() {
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
  Node Arguments(int min, int max) {
    Node items = List();
    const int n = min + m_Rng.Below(max - min + 1);
    for (int i = 0; i < n; ++i) items.parts.push_back(Item());
    return items;
  }

  // An item of a list: most often a value as written or named, now and then a computation.
  Node Item() { return m_ExprDepth > 1 || m_Rng.Chance(70) ? Operand() : Expr(); }

  Node Call() {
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
  Node FunctionLiteral(const std::string& params = "a, b, ...", int statements = -1) {
    Parts parts{Text("function (" + params + ")" + kFuel)};
    parts.push_back(FunctionBody(params, statements < 0 ? 1 + m_Rng.Below(3) : statements));
    parts.push_back(Text("end"));
    return Expression(std::move(parts), {"print", "nil"});
  }

  // A body of a new function whose enclosing function is the current one.
  Node FunctionBody(const std::string& params, int statements) {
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

  bool ScanCaptures(const Node& body) {
    const std::string text = Render(body);
    for (const std::string& name : Current().upvalues) {
      if (text.find("%" + name) != std::string::npos) return true;
    }
    return false;
  }

  // --- the library -----------------------------------------------------------------------------

  // An argument of the kind a library function asks for.
  enum class Arg {
    kAny,
    kInt,
    kNum,
    kText,
    kTable,
    kFunc,
    kTag,
    kEvent,
    kFile,
    kName,
    kMode,
    kPattern,
    kFormat,
    kReadFormat,
    kLevel,
    kChunk,
    kWhence
  };

  Node Argument(Arg kind) {
    if (kind != Arg::kAny && m_Rng.Chance(12)) {
      // A value of another type; a number in an int's range where the library takes an int.
      const bool saved = m_SmallNumbers;
      m_SmallNumbers = saved || ((kind == Arg::kInt || kind == Arg::kLevel || kind == Arg::kTag) &&
                                 !Allows(Construct::kOutOfRangeInteger));
      Node n = Operand();
      m_SmallNumbers = saved;
      return n;
    }
    switch (kind) {
      case Arg::kAny:
        return Item();
      case Arg::kInt:
        return Atom(Integer());
      case Arg::kNum:
        return Atom(m_Rng.Chance(70) ? Number() : m_Rng.Pick(kNumericTexts));
      case Arg::kText:
        return Atom(AnyText());
      case Arg::kTable:
        return m_Rng.Chance(50)
                   ? Constructor()
                   : Atom(m_Rng.Pick(std::array<const char*, 4>{"t", "s", "tt", "ut"}));
      case Arg::kFunc:
        return m_Rng.Chance(40) ? Atom(m_Rng.Pick(kCalledCFunctions)) : CallbackLiteral("a, b");
      case Arg::kTag:
        return Atom(Tag());
      case Arg::kEvent:
        return Atom("'" + std::string(m_Rng.Pick(kEvents)) + "'");
      case Arg::kFile:
        return Atom(m_Rng.Pick(std::array<const char*, 7>{"fw", "fr", "_INPUT", "_OUTPUT",
                                                          "_STDERR", "_STDIN", "_STDOUT"}));
      case Arg::kName: {
        // A folder opens as a file in 4.0 alone.
        std::string name = m_Rng.Pick(kFileNames);
        if (name == "'.'" && !Allows(Construct::kOutsideTheGame)) name = "'missing.txt'";
        return Atom(name);
      }
      case Arg::kMode:
        return Atom(m_Rng.Pick(kModes));
      case Arg::kPattern:
        return Atom(m_Rng.Pick(kPatterns));
      case Arg::kFormat: {
        if (m_Rng.Chance(8)) {
          return Expression(
              {Text(m_Rng.Pick(std::array<const char*, 3>{"'\\0%d'", "'a\\0%s'", "'%d\\0'"}))},
              {"'%d'"}, Bit(Construct::kFormatZeroByte));
        }
        return Atom(m_Rng.Pick(kFormats));
      }
      case Arg::kReadFormat:
        return Atom(m_Rng.Pick(kReadFormats));
      case Arg::kLevel:
        return Atom(
            m_Rng.Pick(std::array<const char*, 8>{"1", "2", "3", "0", "-1", "50", "f", "print"}));
      case Arg::kChunk:
        return DostringText();
      case Arg::kWhence:
        return Atom(m_Rng.Pick(std::array<const char*, 4>{"'set'", "'cur'", "'end'", "'top'"}));
    }
    return Atom("nil");
  }

  struct LibraryFunction {
    const char* name;
    std::vector<Arg> args;
    int optional;  // how many of the last arguments may be left out
    Construct mark = Construct::kNone;
  };

  const std::vector<LibraryFunction>& Library() {
    using A = Arg;
    static const std::vector<LibraryFunction> functions = {
        {"assert", {A::kAny, A::kText}, 1},
        {"copytagmethods", {A::kTag, A::kTag}, 0},
        {"getglobal", {A::kText}, 0},
        {"rawgetglobal", {A::kText}, 0},
        {"getn", {A::kTable}, 0},
        {"gettagmethod", {A::kTag, A::kEvent}, 0},
        {"newtag", {}, 0},
        {"rawget", {A::kTable, A::kAny}, 0},
        {"rawgettable", {A::kTable, A::kAny}, 0},
        {"rawset", {A::kTable, A::kAny, A::kAny}, 0},
        {"rawsettable", {A::kTable, A::kAny, A::kAny}, 0},
        {"setglobal", {A::kText, A::kAny}, 0},
        {"rawsetglobal", {A::kText, A::kAny}, 0},
        {"settag", {A::kTable, A::kTag}, 0},
        {"tag", {A::kAny}, 0},
        {"tonumber", {A::kAny, A::kInt}, 1},
        {"tinsert", {A::kTable, A::kInt, A::kAny}, 1},
        {"tremove", {A::kTable, A::kInt}, 1},
        {"type", {A::kAny}, 0},
        {"sort", {A::kTable, A::kFunc}, 1},
        {"foreachi", {A::kTable, A::kFunc}, 0},
        {"strbyte", {A::kText, A::kInt}, 1},
        {"ascii", {A::kText, A::kInt}, 1},
        {"strchar", {A::kInt, A::kInt, A::kInt}, 2},
        {"strfind", {A::kText, A::kPattern, A::kInt, A::kAny}, 2},
        {"strlen", {A::kText}, 0},
        {"strlower", {A::kText}, 0},
        {"strupper", {A::kText}, 0},
        {"strrep", {A::kText, A::kInt}, 0},
        {"strsub", {A::kText, A::kInt, A::kInt}, 1},
        {"format", {A::kFormat, A::kAny, A::kAny}, 1},
        {"gsub", {A::kText, A::kPattern, A::kAny, A::kInt}, 1},
        {"abs", {A::kNum}, 0},
        {"acos", {A::kNum}, 0},
        {"asin", {A::kNum}, 0},
        {"atan", {A::kNum}, 0},
        {"atan2", {A::kNum, A::kNum}, 0},
        {"ceil", {A::kNum}, 0},
        {"cos", {A::kNum}, 0},
        {"deg", {A::kNum}, 0},
        {"exp", {A::kNum}, 0},
        {"floor", {A::kNum}, 0},
        {"frexp", {A::kNum}, 0},
        {"ldexp", {A::kNum, A::kInt}, 0},
        {"log", {A::kNum}, 0},
        {"log10", {A::kNum}, 0},
        {"max", {A::kNum, A::kNum, A::kNum}, 2},
        {"min", {A::kNum, A::kNum, A::kNum}, 2},
        {"mod", {A::kNum, A::kNum}, 0},
        {"rad", {A::kNum}, 0},
        {"sin", {A::kNum}, 0},
        {"sqrt", {A::kNum}, 0},
        {"tan", {A::kNum}, 0},
        {"randomseed", {A::kInt}, 0},
        {"getenv", {A::kText}, 0},
        {"seek", {A::kFile, A::kWhence, A::kInt}, 2},
        {"flush", {A::kFile}, 1},
        {"remove", {A::kName}, 0},
        {"rename", {A::kName, A::kName}, 0},
        {"openfile", {A::kName, A::kMode}, 0},
        {"closefile", {A::kFile}, 0, Construct::kCloseStandardFile},
        // readfrom, writeto and appendto are the io statements' own, which set the files back.
        {"read", {A::kFile, A::kReadFormat, A::kReadFormat}, 2, Construct::kReadFormats},
        {"write", {A::kFile, A::kAny, A::kAny}, 1},
        {"getinfo", {A::kLevel, A::kText}, 1, Construct::kDebugLibrary},
        {"getlocal", {A::kLevel, A::kInt}, 0, Construct::kDebugLibrary},
        {"dostring", {A::kChunk, A::kText}, 1},
        {"call", {A::kFunc, A::kTable, A::kText}, 1},
        {"tostring", {A::kAny}, 0},
        {"setlocale", {A::kText}, 0},
        {"settagmethod", {A::kTag, A::kEvent, A::kFunc}, 0},
    };
    return functions;
  }

  Node LibraryCall() {
    const LibraryFunction& fn = m_Rng.Pick(Library());
    std::string name = fn.name;
    Constructs marks = fn.mark == Construct::kNone ? 0 : Bit(fn.mark);
    Node args = List();
    int count = static_cast<int>(fn.args.size());
    if (count > 0 && m_Rng.Chance(30)) count -= m_Rng.Below(fn.optional + 1);
    for (int i = 0; i < count; ++i) {
      Arg kind = fn.args[static_cast<std::size_t>(i)];
      if (name == "setlocale" && !Allows(Construct::kOutsideTheGame)) {
        args.parts.push_back(Atom(m_Rng.Pick(std::array<const char*, 3>{"'C'", "'POSIX'", "'C'"})));
        continue;
      }
      // tostring's text of a table, a function or a userdata is an address: only a print shows it.
      if (name == "tostring" && !Allows(Construct::kAddressInText)) {
        args.parts.push_back(Atom(m_Rng.Chance(50) ? Number() : AnyText()));
        continue;
      }
      if ((name == "read" || name == "write" || name == "seek" || name == "flush") && i == 0 &&
          m_Rng.Chance(40) && name != "seek") {
        kind = name == "read" ? Arg::kReadFormat : Arg::kAny;
      }
      if (name == "read" && i == 0 && m_Rng.Chance(30)) marks |= Bit(Construct::kReadFormats);
      args.parts.push_back(Argument(kind));
    }
    if (name == "closefile" && !args.parts.empty()) {
      const std::string what = Render(args.parts[0]);
      if (what.find("fw") != std::string::npos || what.find("fr") != std::string::npos) {
        marks &= ~Bit(Construct::kCloseStandardFile);
      }
    }
    if (name == "dostring" && !args.parts.empty()) marks |= ConstructsOf(args.parts[0]);
    // One argument too many, where 4.0 takes it as it should.
    const bool raw = name.rfind("raw", 0) == 0 && name.find("global") == std::string::npos;
    if (m_Rng.Chance(5) && (!raw || Allows(Construct::kRawExtraArgument))) {
      args.parts.push_back(Operand());
      if (raw) marks |= Bit(Construct::kRawExtraArgument);
    }
    return Expression({Text(name + "("), std::move(args), Text(")")}, {"nil", "1"}, marks);
  }

  // A chunk's text for dostring: a generated block, a chunk from the list, or a binary start.
  Node DostringText() {
    const int roll = m_Rng.Below(10);
    if (roll < 1) {
      return Expression(
          {Text(m_Rng.Pick(std::array<const char*, 3>{"'\\27Lua'", "'\\27Lua\\64\\1'", "'\\27'"}))},
          {"'x'"}, Bit(Construct::kPrecompiledText));
    }
    if (roll < 5) return Atom(Quote(m_Rng.Pick(kChunks)));
    // A block of its own, made as a main chunk would be.
    std::vector<Function> saved;
    saved.swap(m_Functions);
    Function main;
    main.main = true;
    main.blocks.emplace_back();
    m_Functions.push_back(main);
    const int savedDepth = m_Depth;
    m_Depth = 2;
    Node block = Statements(1 + m_Rng.Below(2), false);
    m_Depth = savedDepth;
    m_Functions.swap(saved);
    std::string text = Render(block);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return Expression({Text(Quote(text))}, {"''"}, ConstructsOf(block));
  }

  // --- statements ------------------------------------------------------------------------------

  Node Statements(int count, bool function) {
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

  Node Return() {
    Node values = List();
    const int n = m_Rng.Below(4);
    for (int i = 0; i < n; ++i) values.parts.push_back(Expr());
    return Statement({Text("return "), std::move(values)});
  }

  // A block inside a loop: it may end in a break under a condition.
  Node LoopBody(const std::string& counter) {
    OpenBlock();
    ++Current().loops;
    ++m_Depth;
    Parts statements;
    const int count = 1 + m_Rng.Below(3);
    for (int i = 0; i < count; ++i) {
      if (m_Rng.Chance(30)) {
        // A change at one round: a tag method, a hook, a handler set in the middle of the loop.
        statements.push_back(Statement(
            {Text("if " + counter + " == " + std::to_string(1 + m_Rng.Below(3)) + " then"),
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

  Node Stat() {
    // An error in the main function's own statements ends the program: most go under `call`.
    if (Current().main && m_Rng.Chance(85)) return Protected([this] { return InnerStat(); });
    return InnerStat();
  }

  Node InnerStat() {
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

  Node SimpleStat() {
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

  Node PrintStatement() {
    Node values = List();
    values.parts.push_back(Atom("'v'"));
    const int n = 1 + m_Rng.Below(3);
    for (int i = 0; i < n; ++i) values.parts.push_back(Expr());
    return Statement({Text("print("), std::move(values), Text(")")});
  }

  Node Local() {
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

  Node Target() {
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

  Node Assignment() {
    Node targets = List();
    Node values = List();
    const int n = 1 + m_Rng.Below(3);
    for (int i = 0; i < n; ++i) targets.parts.push_back(Target());
    const int m = 1 + m_Rng.Below(3);
    for (int i = 0; i < m; ++i) values.parts.push_back(Expr());
    return Statement({std::move(targets), Text(" = "), std::move(values)});
  }

  Node Condition() { return m_Rng.Chance(60) ? Chain() : Expr(); }

  Node If() {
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
  Node Do() {
    return Compound({Text("do"), Statements(1 + m_Rng.Below(3), false), Text("end")}, 1);
  }

  // Every loop counts its rounds in a local of its own, written where no cut can take it.
  Node While() {
    const std::string c = NewLocal();
    Declare(c);
    Parts parts{Text("local " + c + " = 0 while " + c + " < " + std::to_string(2 + m_Rng.Below(4)) +
                     " and ("),
                Condition(), Text(") do " + c + " = " + c + " + 1"), LoopBody(c), Text("end")};
    return Compound(std::move(parts), 3);
  }

  Node Repeat() {
    const std::string c = NewLocal();
    Declare(c);
    Parts parts{Text("local " + c + " = 0 repeat " + c + " = " + c + " + 1"), LoopBody(c),
                Text("until " + c + " >= " + std::to_string(1 + m_Rng.Below(4)) + " or ("),
                Condition(), Text(")")};
    return Compound(std::move(parts), 1);
  }

  Node NumericFor() {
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
  Node TableFor() {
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
  Node Guarded() {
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

  Node Handler() {
    switch (m_Rng.Below(5)) {
      case 0:
        return Atom("nil");
      case 1:
        return Atom("print");
      case 2:
        return CallbackLiteral("m", "print('handler', m)");
      case 3:
        return Atom("H");
      default:
        return CallbackLiteral("m", "print('handler', m) return 1");
    }
  }

  // A short function a library calls back or the machine calls: a tag method, a hook, a handler.
  Node CallbackLiteral(const std::string& params, const std::string& fixed = "") {
    const bool saved = m_InCallback;
    m_InCallback = true;
    Node n;
    if (!fixed.empty()) {
      n = Expression({Text("function (" + params + ") " + fixed + " end")}, {"print"});
    } else {
      n = FunctionLiteral(params, m_Rng.Below(2));
    }
    m_InCallback = saved;
    return n;
  }

  // A tag method that says what it was given, then answers something.
  Node TagMethod(const std::string& event) {
    const bool saved = m_InCallback;
    m_InCallback = true;
    Function inner;
    inner.upvalues = LocalsInScope();
    inner.blocks.emplace_back(std::vector<std::string>{"a", "b", "c"});
    m_Functions.push_back(std::move(inner));
    Parts body;
    // One text, so that a hook's lines (tostring, type) never fall inside it.
    body.push_back(
        Statement({Text("print('tm " + event + " ' .. S(a) .. ' ' .. S(b) .. ' ' .. S(c))")}));
    if (m_Rng.Chance(30)) body.push_back(SimpleStat());
    if (event == "gettable" || event == "index") {
      body.push_back(Statement({Text(m_Rng.Chance(50) ? "return rawget(a, b)" : "return b")}));
    } else if (event == "settable") {
      body.push_back(Statement({Text(m_Rng.Chance(50) ? "rawset(a, b, c)" : "return")}));
    } else if (event == "getglobal") {
      body.push_back(Statement({Text("return b")}));
    } else if (event == "setglobal") {
      body.push_back(Statement({Text("rawsetglobal(a, c)")}));
    } else {
      Node values = List();
      values.parts.push_back(m_Rng.Chance(60) ? Atom(m_Rng.Pick(kNumbers)) : Operand());
      body.push_back(Statement({Text("return "), std::move(values)}));
    }
    m_Functions.pop_back();
    m_InCallback = saved;
    Constructs marks = 0;
    if (event == "add" || event == "sub" || event == "mul" || event == "div" || event == "pow" ||
        event == "unm") {
      marks = Bit(Construct::kArithmeticMethod);
    }
    return Expression(
        {Text("function (a, b, c)" + std::string(kFuel)), Block(std::move(body)), Text("end")},
        {"print"}, marks);
  }

  Node SetTagMethod(const std::string& tag, const std::string& event) {
    return Statement(
        {Text("settagmethod(" + tag + ", '" + event + "', "), TagMethod(event), Text(")")});
  }

  // A change of what the machine does: a tag method, a hook, a handler, a tag.
  Node ModeChange() {
    switch (m_Rng.Below(10)) {
      case 0:
      case 1:
      case 2: {
        // The tags of every type: tables', nil's, userdata's, numbers', texts', functions'.
        std::string tag = m_Rng.Pick(
            std::array<const char*, 11>{"T", "U", "T", "tag(nil)", "0", "tag(1)", "tag('')",
                                        "tag(print)", "tag(tt)", "tag({})", "tag(_STDOUT)"});
        const std::string event = m_Rng.Pick(kEvents);
        if (event == "gc") tag = "T";
        return SetTagMethod(tag, event);
      }
      case 3:
        return Statement({Text("settagmethod(T, 'lt', "), TagMethod("lt"), Text(")")});
      case 4:
        if (!m_Hooks) return ModeChange();
        return Statement({Text("setcallhook("), Hook("e"), Text(")")}, Bit(Construct::kHook));
      case 5:
        if (!m_Hooks) return ModeChange();
        return Statement({Text("setlinehook("), Hook("l"), Text(")")}, Bit(Construct::kHook));
      case 6:
        return Statement({Text(m_Rng.Pick(std::array<const char*, 3>{
            "setcallhook()", "setlinehook()", "settagmethod(T, 'lt', nil)"}))});
      case 7:
        return Statement({Text("_ERRORMESSAGE = "), ErrorMessage()});
      case 8:
        return Statement({Text(m_Rng.Pick(std::array<const char*, 3>{
            "settag(t, T)", "copytagmethods(U, T)", "settagmethod(T, 'gettable', nil)"}))});
      default: {
        const std::string event = m_Rng.Pick(
            std::array<const char*, 5>{"getglobal", "setglobal", "index", "gettable", "settable"});
        return SetTagMethod(event == "getglobal" || event == "setglobal"
                                ? m_Rng.Pick(std::array<const char*, 2>{"tag(nil)", "T"})
                                : m_Rng.Pick(std::array<const char*, 2>{"T", "U"}),
                            event);
      }
    }
  }

  // A hook that says what it sees: the event or line, and the frame below it.
  Node Hook(const std::string& param) {
    std::string body;
    switch (m_Rng.Below(4)) {
      case 0:
        body = "print('hook', " + param + ")";
        break;
      case 1:
        body = "local i = getinfo(2, 'nSl') if i then print('hook', " + param +
               ", i.currentline, i.what, i.source) print('hook name', i.name, i.namewhat) end";
        break;
      case 2:
        body = "print('hook', " + param + ", getlocal(2, 1))";
        break;
      default:
        body = "print('hook', " + param + ", getinfo(2, 'l').currentline, getinfo(3, 'n'))";
    }
    return Expression({Text("function (" + param + ") " + body + " end")}, {"print"},
                      Bit(Construct::kHook) | Bit(Construct::kDebugLibrary));
  }

  Node ErrorMessage() {
    switch (m_Rng.Below(5)) {
      case 0:
        return Atom("nil");
      case 1:
        return Atom("print");
      case 2:
        // Raises once: the mark is a field no method can refuse (EH is a plain table).
        return Expression({Text("function (m) print('E', m) if not rawget(EH, 1) then "
                                "rawset(EH, 1, 1) error('again') end end")},
                          {"print"});
      case 3:
        if (Allows(Construct::kRaisingErrorMessage)) {
          return Expression({Text("function (m) print('E', m) error('again') end")}, {"print"},
                            Bit(Construct::kRaisingErrorMessage));
        }
        [[fallthrough]];
      default:
        return Expression({Text("function (m) print('E', m) end")}, {"print"});
    }
  }

  Node FunctionStatement() {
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
  Node OperatorPrint() {
    const std::string op = m_Rng.Pick(kBinary);
    Constructs marks = 0;
    if (m_Rng.Chance(10)) marks |= Bit(Construct::kMultiLineOperation);
    const std::string gap = marks ? "\n" : " ";
    switch (m_Rng.Below(3)) {
      case 0:
        return Statement(
            {Text("print('op', call(function (p, q) return p" + gap + op + " q end, {"), Operand(),
             Text(", "), Operand(), Text("}, 'x'))")},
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

  // A library function with arguments of every type, printed through `call` or straight.
  Node LibraryPrint() {
    if (m_Rng.Chance(50) || Current().main) {
      return InFunction({}, [&] {
        return Statement({Text("print('lib', call(function () return "), LibraryCall(),
                          Text(" end, {}, 'x'))")});
      });
    }
    return Statement({Text("print('lib', "), LibraryCall(), Text(")")});
  }

  Node ErrorStatement() {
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

  // getinfo, getlocal and setlocal on the frames around, at levels in and out of range.
  Node DebugStatement() {
    const Constructs mark = Bit(Construct::kDebugLibrary);
    switch (m_Rng.Below(5)) {
      case 0: {
        const std::string what = m_Rng.Pick(std::array<const char*, 7>{
            "", ", 'n'", ", 'S'", ", 'l'", ", 'f'", ", 'u'", ", 'nSluf'"});
        Parts parts{Text("I = getinfo(")};
        parts.push_back(Argument(Arg::kLevel));
        parts.push_back(Text(what +
                             ") if I then print('info', I.currentline, I.linedefined, I.what, "
                             "I.source, I.short_src) print('info name', I.name, I.namewhat) "
                             "print('info nups', I.nups) else print('info', I) end"));
        return Statement(std::move(parts), mark);
      }
      case 1:
      case 2: {
        Parts parts{Text("print('getlocal', call(getlocal, {")};
        parts.push_back(Argument(Arg::kLevel));
        parts.push_back(Text(", "));
        parts.push_back(
            Atom(m_Rng.Pick(std::array<const char*, 6>{"1", "2", "3", "0", "-1", "20"})));
        parts.push_back(Text("}, 'x'))"));
        return Statement(std::move(parts), mark);
      }
      case 3: {
        // A local given back a value of its own type, where no upvalue of it was made.
        if (Current().capturesLocals && !Allows(Construct::kSetlocalOfUpvalue)) break;
        const std::string level = m_Rng.Pick(std::array<const char*, 3>{"1", "1", "2"});
        if (level == "2" && !Allows(Construct::kSetlocalOfUpvalue)) break;
        const std::string index = m_Rng.Pick(std::array<const char*, 4>{"1", "2", "3", "9"});
        std::string change = Allows(Construct::kSetlocalOfOtherType)
                                 ? "SV"
                                 : "type(SV) == 'number' and SV + 1 or SV";
        return Statement({Text("SN, SV = getlocal(" + level + ", " + index +
                               ") if SN then print('setlocal', SN, " + "setlocal(" + level + ", " +
                               index + ", " + change + ")) else print('setlocal', " +
                               "call(setlocal, {" + level + ", " + index + ", 1}, 'x')) end")},
                         mark | (level == "2" ? Bit(Construct::kSetlocalOfUpvalue) : 0));
      }
      default:
        break;
    }
    return Statement(
        {Text("print('getinfo', call(getinfo, {"), Argument(Arg::kLevel), Text("}, 'x') ~= nil)")},
        mark);
  }

  // Files in the scratch folder: written, read back in every format, sought, closed twice.
  Node IoStatement() {
    switch (m_Rng.Below(8)) {
      case 0:
        return Statement({Text("fw = openfile("), Argument(Arg::kName), Text(", "),
                          Argument(Arg::kMode), Text(") print('io', fw)")});
      case 1:
        return Statement(
            {Text("fr = openfile("), Argument(Arg::kName), Text(", 'r') print('io', fr)")});
      case 2: {
        Node values = Arguments(1, 3);
        return Statement(
            {Text("print('io', call(write, {fw, "), std::move(values), Text("}, 'x'))")});
      }
      case 3:
        return Statement({Text("print('io', readfrom("), Argument(Arg::kName), Text("), read("),
                          Argument(Arg::kReadFormat), Text(", "), Argument(Arg::kReadFormat),
                          Text("), read("), Argument(Arg::kReadFormat), Text("))")},
                         Bit(Construct::kReadFormats));
      case 4:
        return Statement({Text("print('io', writeto("), Argument(Arg::kName), Text("), write("),
                          Arguments(1, 2), Text("), writeto())")});
      case 5:
        return Statement({Text("print('io', closefile(fw), seek(fr, 'set', 0), read(fr, "),
                          Argument(Arg::kReadFormat), Text("))")},
                         Bit(Construct::kReadFormats));
      case 6:
        return Statement({Text("print('io', closefile("), Argument(Arg::kFile),
                          Text("), write('after close\\n'))")},
                         Bit(Construct::kCloseStandardFile));
      default:
        return Statement(
            {Text("print('io', appendto('new.txt'), write(1, 'x'), writeto(), "
                  "readfrom('new.txt'), read('*a'), readfrom(), remove('new.txt'))")});
    }
  }

  // Walks whose output takes no order from the table: a count, a sorted list, next at a key
  // removed after the table grew, foreach that counts.
  Node WalkStatement() {
    switch (m_Rng.Below(4)) {
      case 0:
        // A table of one key or none: next's answer is the same in any order.
        return Statement(
            {Text("print('walk', call(next, {"),
             Atom(m_Rng.Pick(std::array<const char*, 4>{"{}", "{x = 1}", "{1}", "tt"})), Text(", "),
             Operand(), Text("}, 'x'))")});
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

  // An operation on tagged values right after its method was set.
  Node TagMethodUse() {
    const std::string event = m_Rng.Pick(kEvents);
    Parts parts;
    parts.push_back(SetTagMethod("T", event == "gc" ? "add" : event));
    std::string use;
    if (event == "getglobal" || event == "setglobal") {
      use = "GV = settag({}, T) print('use', GV) GV = 1 print('use', GV)";
    } else if (event == "function") {
      use = "print('use', call(tt, {1, 'a'}, 'x'))";
    } else if (event == "index" || event == "gettable") {
      use = "print('use', tt.a, tt[1], call(function () return %tt[nil] end, {}, 'x'))";
    } else if (event == "settable") {
      use = "tt.a = 1 tt[2] = 'x' print('use', rawget(tt, 'a'))";
    } else {
      // The operator of the event, with the tagged table on either side of a number or a
      // numeric text (a text 4.0 converts first).
      const std::string op = event == "sub"      ? "-"
                             : event == "mul"    ? "*"
                             : event == "div"    ? "/"
                             : event == "pow"    ? "^"
                             : event == "lt"     ? "<"
                             : event == "concat" ? ".."
                                                 : "+";
      auto returns = [](const std::string& e) {
        return "call(function () return " + e + " end, {}, 'x')";
      };
      use = "print('use', " + returns("tt " + op + " " + m_Rng.Pick(kNumericTexts)) + ", " +
            returns(std::string(m_Rng.Pick(kNumericTexts)) + " " + op + " tt") + ", " +
            returns(std::string(m_Rng.Pick(kNumbers)) + " " + op + " tt") + ", " + returns("-tt") +
            ")";
    }
    parts.push_back(Statement({Text(use)}));
    return Compound({Block(std::move(parts))}, 0);
  }

  Node DostringStatement() {
    switch (m_Rng.Below(4)) {
      case 0: {
        Node text = DostringText();
        const Constructs marks = ConstructsOf(text);
        return Statement({Text("print('dostring', dostring("), std::move(text), Text("))")}, marks);
      }
      case 1:
        // A chunk that runs itself again until the machine refuses (one such in a few programs).
        if (!m_Rng.Chance(20)) break;
        if (m_Rng.Chance(50)) {
          return Statement({Text("function R(n) return dostring('return R(' .. n + 1 .. ')') end "
                                 "print('dostring', R(1))")},
                           Bit(Construct::kChunkRecursion));
        }
        return Statement({Text("writeto('c.lua') write('D = D + 1 return dofile(\"c.lua\")') "
                               "writeto() D = 0 print('dofile', dofile('c.lua'), D)")},
                         Bit(Construct::kChunkRecursion));
      case 2:
        return Statement({Text("function R(n) if n > 5 then return n end return dostring('return "
                               "R(' .. n + 1 .. ')') end "
                               "print('dostring', R(1))")},
                         Bit(Construct::kChunkRecursion));
      default:
        return Statement({Text("writeto('c.lua') write("), DostringText(),
                          Text(") writeto() print('dofile', dofile('c.lua'))")});
    }
    return Statement({Text("print('dostring', dostring('return 1'))")});
  }

  // What 4.0 takes from its host, printed only as far as the table lets: random draws, memory
  // counts, clocks, the environment.
  Node HostStatement() {
    switch (m_Rng.Below(5)) {
      case 0:
        if (Allows(Construct::kRandomDraws)) {
          return Statement({Text("print('random', random(), random(10), random(3, 5))")},
                           Bit(Construct::kRandomDraws));
        }
        return Statement({Text("print('random', call(function (a, b) local r = random(a, b) "
                               "return type(r), r >= a, r <= b, floor(r) == r end, {"),
                          Atom(Integer()), Text(", "), Atom(Integer()),
                          Text("}, 'x'), random() < 1, call(random, {"), Argument(Arg::kInt),
                          Text("}, 'x') ~= nil)")});
      case 1:
        if (Allows(Construct::kMemoryCounts)) {
          return Statement({Text("print('gc', gcinfo())")}, Bit(Construct::kMemoryCounts));
        }
        return Statement({Text("print('gc', type(gcinfo()), call(collectgarbage, {"),
                          Argument(Arg::kInt), Text("}, 'x'))")});
      case 2:
        if (Allows(Construct::kTimeValues)) {
          return Statement({Text("print('time', clock(), date())")}, Bit(Construct::kTimeValues));
        }
        return Statement({Text("print('time', type(clock()), type(date()), date('%Y') > '2000', "
                               "call(function (f) return type(date(f)) end, {"),
                          Argument(Arg::kText), Text("}, 'x'))")});
      case 3:
        return Statement({Text("print('env', getenv('PATH') ~= nil, getenv('NO_SUCH_NAME'), "
                               "call(getenv, {"),
                          Operand(), Text("}, 'x'))")});
      default:
        return Statement(
            {Text("randomseed("), Atom(Integer()), Text(") print('random', type(random()))")});
    }
  }

  // What the table withholds while a row names it: written only once the row is gone.
  Node EdgeStatement() {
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

  Node GlobalsStatement() {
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

  // --- the start and the sections --------------------------------------------------------------

  Parts Setup() {
    Function main;
    main.main = true;
    main.blocks.emplace_back();
    m_Functions.push_back(main);
    Parts s;
    s.push_back(Statement(
        {Text("function S(v) local k = type(v) if k == 'string' then return \"'\" .. v .. \"'\" "
              "elseif k == 'number' then return v .. '' end return k end")}));
    s.push_back(
        Statement({Text("function J(l) local s, i = '', 1 while l[i] do s = s .. ' ' .. l[i] "
                        "i = i + 1 end return s end")}));
    s.push_back(
        Statement({Text("FUEL = 40 EH = {} T = newtag() U = newtag() tt = settag({}, T) ut = "
                        "settag({1, 2; n = 2}, U)")}));
    s.push_back(Statement(
        {Text("x, y, z = "), Atom(Number()), Text(", "), Atom(AnyText()), Text(", "), Operand()}));
    m_ExprDepth = 2;  // the constructors' items are values as written, which raise nothing
    s.push_back(Statement({Text("t = "), Constructor()}));
    s.push_back(Statement({Text("s = "), Constructor()}));
    m_ExprDepth = 0;
    s.push_back(Statement({Text("fw = openfile('out.txt', 'w') fr = openfile('lines.txt', 'r')")}));
    s.push_back(FunctionStatement());
    s.push_back(FunctionStatement());
    return s;
  }

  Parts Section() {
    Parts out{Statement({Text("FUEL = 40")})};
    const int kind = m_Rng.Below(10);
    if (kind < 2) {
      // Statements of the main function itself: an error among them ends the program.
      const int n = 1 + m_Rng.Below(2);
      for (int i = 0; i < n; ++i) out.push_back(Stat());
    } else if (kind < 6) {
      out.push_back(Guarded());
    } else if (kind < 7) {
      out.push_back(FunctionStatement());
      out.push_back(Statement({Text("print('f', call(f, {"), Arguments(0, 3), Text("}, 'x'))")}));
    } else if (kind < 8 && m_Hooks) {
      // A hook over a few calls, taken off whatever happens.
      out.push_back(Statement({Text("setcallhook("), Hook("e"), Text(")")}, Bit(Construct::kHook)));
      out.push_back(Guarded());
      out.push_back(Statement({Text("setcallhook()")}));
    } else if (kind < 9 && m_Hooks) {
      out.push_back(Statement({Text("setlinehook("), Hook("l"), Text(")")}, Bit(Construct::kHook)));
      out.push_back(Guarded());
      out.push_back(Statement({Text("setlinehook()")}));
    } else {
      out.push_back(ModeChange());
      out.push_back(Guarded());
    }
    return out;
  }
};

}  // namespace

Node GenerateProgram(std::uint64_t seed, const KnownTable& known, int sections) {
  Generator generator(seed, known);
  return generator.Program(sections);
}

}  // namespace lua40diff
