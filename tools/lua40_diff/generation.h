#pragma once
// The generator's state and steps, shared by the files that write each kind of form:
// generate_expressions.cpp (operands, operators, constructors, calls, function literals),
// generate_statements.cpp (statements, loops and the statements a section is made of),
// generate_library.cpp (library calls, files, chunks, what 4.0 takes from its host),
// generate_hooks.cpp (tag methods, hooks, handlers, the debug library) and generator.cpp (the
// program, its start and its sections). Each form is written by one step of the one class, so
// that the draws a seed makes stay in one order.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/lua40_diff/known_differences.h"
#include "tools/lua40_diff/program.h"

namespace lua40diff::generation {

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
inline constexpr char kFuel[] = " FUEL = FUEL - 1 if FUEL < 0 then return end";

// --- the values a program starts from ------------------------------------------------------------

// 7 is left out: as a tag, it is the io library's closed-file tag.
inline constexpr std::array<const char*, 16> kNumbers = {"0",   "1",    "2",   "3",   "-1",   "10",
                                                         "0.5", "-2.5", "1e3", "255", "3.75", "-0",
                                                         "0.1", "100",  "65",  "4"};
// Numbers at the edges; an operand, never an integer argument of the library.
inline constexpr std::array<const char*, 10> kEdgeNumbers = {
    "(1/0)", "(-1/0)", "(0/0)", "(-(0/0))", "2^53", "1e300", "1e-300", "(0 * -1)", "2^31", "-2^63"};
inline constexpr std::array<const char*, 17> kNumericTexts = {
    "'10'", "' 10 '", "'0x10'", "'1e2'", "'-3'",  "' -2.5 '", "'5.'", "'.5'",     "'10a'",
    "''",   "' '",    "'0x'",   "'1e'",  "'inf'", "'nan'",    "'3'",  "'\\t7\\n'"};
inline constexpr std::array<const char*, 18> kTexts = {
    "'a'",     "'abc'", "'Hello World'", "'%d'",     "'%s'",       "'a.b'",
    "'x\\0y'", "'\\n'", "'a%'",          "'[a-c]+'", "'%a+'",      "'(%w+)=(%w+)'",
    "'\\255'", "'AbC'", "'  '",          "'key'",    "\"q'uote\"", "[[long\ntext]]"};
// Integer arguments of the library, within an int's range.
inline constexpr std::array<const char*, 15> kIntegers = {
    "0", "1", "2", "3", "-1", "-2", "5", "10", "0.5", "2.7", "-0", "'2'", "' 3 '", "100", "-10"};
inline constexpr std::array<const char*, 6> kWideIntegers = {"2^31",  "1e10",  "-2^31 - 1",
                                                             "1e300", "(0/0)", "(1/0)"};
inline constexpr std::array<const char*, 11> kCFunctions = {
    "print",  "strlen", "type", "tostring", "tonumber", "abs",
    "strrep", "tag",    "getn", "next",     "call"};
// The C functions a program calls: next's answers for a table of hashed keys follow its order.
inline constexpr std::array<const char*, 10> kCalledCFunctions = {
    "print", "strlen", "type", "tostring", "tonumber", "abs", "strrep", "tag", "getn", "call"};
inline constexpr std::array<const char*, 5> kStandardFiles = {"_INPUT", "_OUTPUT", "_STDIN",
                                                              "_STDOUT", "_STDERR"};
inline constexpr std::array<const char*, 15> kEvents = {
    "add",   "sub",      "mul",      "div",       "pow",       "unm",      "lt", "concat",
    "index", "gettable", "settable", "getglobal", "setglobal", "function", "gc"};
inline constexpr std::array<const char*, 9> kFileNames = {
    "'lines.txt'", "'numbers.txt'", "'empty.txt'",   "'out.txt'", "'new.txt'", "'missing.txt'",
    "''",          "'.'",           "'no/such/file'"};
inline constexpr std::array<const char*, 10> kModes = {"'r'",  "'w'",  "'a'",  "'r+'", "'w+'",
                                                       "'a+'", "'rb'", "'wb'", "'x'",  "''"};
inline constexpr std::array<const char*, 12> kReadFormats = {
    "'*l'", "'*a'", "'*n'", "'*w'", "3", "0", "1", "'*x'", "'l'", "'*'", "'*L'", "100"};
inline constexpr std::array<const char*, 12> kPatterns = {
    "'a'",      "'%a+'", "'(%d+)'", "'^h'",   "'o$'",    "'[aeiou]'",
    "'(.)(.)'", "'%s*'", "'.-'",    "'%bxy'", "'[^%w]'", "'(a*(.)%2)'"};
inline constexpr std::array<const char*, 14> kFormats = {
    "'%d'",    "'%5.2f'", "'%s|%s'", "'%x'", "'%c'", "'%q'",   "'%g'",
    "'%-5d|'", "'%%'",    "'%e'",    "'%i'", "'%o'", "'%10s'", "'%.3s'"};
inline constexpr std::array<const char*, 14> kChunks = {"return 1, 2",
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
inline constexpr std::array<const char*, 6> kGlobalsValues = {"x", "y", "z", "t", "s", "tt"};

// What an operator is written as; orders, arithmetic, concatenation, equality, logic.
inline constexpr std::array<const char*, 14> kBinary = {
    "+", "-", "*", "/", "^", "..", "==", "~=", "<", ">", "<=", ">=", "and", "or"};

class Generator {
 public:
  Generator(std::uint64_t seed, const KnownTable& known) : m_Rng(seed), m_Known(known) {}

  Node Program(int sections);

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

  std::string NewLocal();
  void Declare(const std::string& name) { Current().blocks.back().push_back(name); }
  std::vector<std::string> LocalsInScope();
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

  std::string Number();
  std::string NumericText();
  std::string Integer();
  std::string AnyText() { return m_Rng.Chance(40) ? NumericText() : m_Rng.Pick(kTexts); }
  std::string Tag();

  // A variable that can be read here: a local, an upvalue, a global.
  Node Variable();

  // A value of every kind an operand can be.
  Node Operand();

  Node Expr();

  // An operand that needs no parentheses after a unary operator or in a chain.
  Node Primary();

  // An operand of the kind an operator works on (a number, a numeric text, a text), or now and
  // then of any kind.
  Node Fitting(int theme);

  // Operands joined by binary operators as 4.0's precedence reads them, now and then over lines.
  Node Chain();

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
  static void Bracket(Node key, Parts* parts);

  // A key of an index: any value, but NaN or nil as written where a row withholds them (the
  // layer refuses a table written at NaN, and a field's or a call's table indexed at nil).
  Node Key();

  Node Index();

  // A constructor of every shape: a list part, a record part, both in either order, keys
  // written twice, separators at the end.
  Node Constructor();

  // The arguments of a call: each the kind asked for, or now and then a value of any kind.
  Node Arguments(int min, int max);

  // An item of a list: most often a value as written or named, now and then a computation.
  Node Item() { return m_ExprDepth > 1 || m_Rng.Chance(70) ? Operand() : Expr(); }

  Node Call();

  // A function literal; a callback is short and its body holds no hook of its own.
  Node FunctionLiteral(const std::string& params = "a, b, ...", int statements = -1);

  // A body of a new function whose enclosing function is the current one.
  Node FunctionBody(const std::string& params, int statements);

  bool ScanCaptures(const Node& body);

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

  Node Argument(Arg kind);

  struct LibraryFunction {
    const char* name;
    std::vector<Arg> args;
    int optional;  // how many of the last arguments may be left out
    Construct mark = Construct::kNone;
  };

  const std::vector<LibraryFunction>& Library();

  Node LibraryCall();

  // A chunk's text for dostring: a generated block, a chunk from the list, or a binary start.
  Node DostringText();

  // --- statements ------------------------------------------------------------------------------

  Node Statements(int count, bool function);

  Node Return();

  // A block inside a loop: it may end in a break under a condition.
  Node LoopBody(const std::string& counter);

  Node Stat();

  Node InnerStat();

  Node SimpleStat();

  Node PrintStatement();

  Node Local();

  Node Target();

  Node Assignment();

  Node Condition() { return m_Rng.Chance(60) ? Chain() : Expr(); }

  Node If();

  // A block of its own, whose locals end with it.
  Node Do();

  // Every loop counts its rounds in a local of its own, written where no cut can take it.
  Node While();

  Node Repeat();

  Node NumericFor();

  // A walk over a table whose body sees the keys in no order it can print: it counts them and
  // sums, or builds a sorted list of what it saw.
  Node TableFor();

  // A block under `call`, with and without a mode and a handler, so that an error ends it alone.
  Node Guarded();

  Node Handler();

  // A short function a library calls back or the machine calls: a tag method, a hook, a handler.
  Node CallbackLiteral(const std::string& params, const std::string& fixed = "");

  // A tag method that says what it was given, then answers something.
  Node TagMethod(const std::string& event);

  Node SetTagMethod(const std::string& tag, const std::string& event);

  // A change of what the machine does: a tag method, a hook, a handler, a tag.
  Node ModeChange();

  // A hook that says what it sees: the event or line, and the frame below it.
  Node Hook(const std::string& param);

  Node ErrorMessage();

  Node FunctionStatement();

  // An operator over two operands of chosen kinds, read from parameters, from globals or as
  // written, under `call` so that an error ends it alone.
  Node OperatorPrint();

  // A library function with arguments of every type, printed through `call` or straight.
  Node LibraryPrint();

  Node ErrorStatement();

  // getinfo, getlocal and setlocal on the frames around, at levels in and out of range.
  Node DebugStatement();

  // Files in the scratch folder: written, read back in every format, sought, closed twice.
  Node IoStatement();

  // Walks whose output takes no order from the table: a count, a sorted list, next at a key
  // removed after the table grew, foreach that counts.
  Node WalkStatement();

  // An operation on tagged values right after its method was set.
  Node TagMethodUse();

  Node DostringStatement();

  // What 4.0 takes from its host, printed only as far as the table lets: random draws, memory
  // counts, clocks, the environment.
  Node HostStatement();

  // What the table withholds while a row names it: written only once the row is gone.
  Node EdgeStatement();

  Node GlobalsStatement();

  // --- the start and the sections --------------------------------------------------------------

  Parts Setup();

  Parts Section();
};

}  // namespace lua40diff::generation
