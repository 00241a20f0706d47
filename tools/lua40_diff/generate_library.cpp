// The generator's library calls: arguments of the kinds each function asks for, files in the
// scratch folder, chunks for dostring, and what 4.0 takes from its host.
#include "tools/lua40_diff/generation.h"

namespace lua40diff::generation {

namespace {

// Turns text into a double-quoted Lua string literal whose value is the text. Newline, double
// quote and backslash are escaped, and every other byte is copied unchanged. For example, the two
// lines a and "b" become "a\n\"b\"".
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

}  // namespace

Node Generator::Argument(Arg kind) {
  // In 12% of calls for any kind except kAny, the argument is replaced by an operand of any type,
  // so library functions also receive types they do not ask for.
  if (kind != Arg::kAny && m_Rng.Chance(12)) {
    // A value of another type; a number in an int's range where the library takes an int.
    const bool saved = m_SmallNumbers;
    // Small numbers are forced on for int, level and tag slots unless out-of-range integers are
    // allowed. The OR with the saved value means this can only switch the flag on, never off.
    m_SmallNumbers = saved || ((kind == Arg::kInt || kind == Arg::kLevel || kind == Arg::kTag) &&
                               !Allows(Construct::kOutOfRangeInteger));
    Node n = Operand();
    // The flag is restored before returning, so the forced setting lasts only for this one
    // operand.
    m_SmallNumbers = saved;
    return n;
  }
  switch (kind) {
    case Arg::kAny:
      return Item();
    case Arg::kInt:
      return Atom(Integer());
    case Arg::kNum:
      // In 70% of calls this is a generated number, otherwise one of the fixed numeric texts.
      return Atom(m_Rng.Chance(70) ? Number() : m_Rng.Pick(kNumericTexts));
    case Arg::kText:
      return Atom(AnyText());
    case Arg::kTable:
      // Half the time this is a fresh constructor, otherwise one of the table globals t, s, tt or
      // ut.
      return m_Rng.Chance(50) ? Constructor()
                              : Atom(m_Rng.Pick(std::array<const char*, 4>{"t", "s", "tt", "ut"}));
    case Arg::kFunc:
      // In 40% of calls this is a named C function, otherwise a callback literal taking a and b.
      return m_Rng.Chance(40) ? Atom(m_Rng.Pick(kCalledCFunctions)) : CallbackLiteral("a, b");
    case Arg::kTag:
      return Atom(Tag());
    case Arg::kEvent:
      // The event name is wrapped in single quotes so it reaches the library as a string.
      return Atom("'" + std::string(m_Rng.Pick(kEvents)) + "'");
    case Arg::kFile:
      return Atom(m_Rng.Pick(std::array<const char*, 7>{"fw", "fr", "_INPUT", "_OUTPUT", "_STDERR",
                                                        "_STDIN", "_STDOUT"}));
    case Arg::kName: {
      // A folder opens as a file in 4.0 alone.
      std::string name = m_Rng.Pick(kFileNames);
      // The folder name is swapped for the fixed name 'missing.txt', so the slot still holds a
      // file name.
      if (name == "'.'" && !Allows(Construct::kOutsideTheGame)) name = "'missing.txt'";
      return Atom(name);
    }
    case Arg::kMode:
      return Atom(m_Rng.Pick(kModes));
    case Arg::kPattern:
      return Atom(m_Rng.Pick(kPatterns));
    case Arg::kFormat: {
      // In 8% of calls the format text holds a zero byte. The node carries the kFormatZeroByte
      // mark, so ConstructsOf on any enclosing node reports it.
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
      // The level list mixes valid stack levels with 0, -1, 50 and the non-numbers f and print.
      return Atom(
          m_Rng.Pick(std::array<const char*, 8>{"1", "2", "3", "0", "-1", "50", "f", "print"}));
    case Arg::kChunk:
      return DostringText();
    case Arg::kWhence:
      return Atom(m_Rng.Pick(std::array<const char*, 4>{"'set'", "'cur'", "'end'", "'top'"}));
  }
  // This is reached only for a kind outside the listed cases, and yields nil.
  return Atom("nil");
}

// The table is built once, on the first call. Each entry gives a name, the kinds of its arguments
// in order, and how many trailing arguments LibraryCall may drop. An optional mark is recorded on
// every call to that function.
const std::vector<Generator::LibraryFunction>& Generator::Library() {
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

Node Generator::LibraryCall() {
  // The function is picked uniformly from the table, so each entry is equally likely.
  const LibraryFunction& fn = m_Rng.Pick(Library());
  std::string name = fn.name;
  // Marks start from the entry's own mark, or none for kNone. Later steps may add marks or clear
  // them.
  Constructs marks = fn.mark == Construct::kNone ? 0 : Bit(fn.mark);
  Node args = List();
  int count = static_cast<int>(fn.args.size());
  // In 30% of calls up to fn.optional trailing arguments are dropped. For example, strfind has 4
  // kinds and 2 optional ones, so it gets 4, 3 or 2 arguments.
  if (count > 0 && m_Rng.Chance(30)) count -= m_Rng.Below(fn.optional + 1);
  for (int i = 0; i < count; ++i) {
    Arg kind = fn.args[static_cast<std::size_t>(i)];
    // Unless kOutsideTheGame is allowed, setlocale only ever receives 'C' or 'POSIX', whatever its
    // slot kind.
    if (name == "setlocale" && !Allows(Construct::kOutsideTheGame)) {
      args.parts.push_back(Atom(m_Rng.Pick(std::array<const char*, 3>{"'C'", "'POSIX'", "'C'"})));
      continue;
    }
    // tostring's text of a table, a function or a userdata is an address: only a print shows it.
    if (name == "tostring" && !Allows(Construct::kAddressInText)) {
      // Each argument is either a number or a text, never a table, function or userdata.
      args.parts.push_back(Atom(m_Rng.Chance(50) ? Number() : AnyText()));
      continue;
    }
    // For the first argument of read, write or flush, 40% of calls drop the file. Read gets a read
    // format instead, and the others get any value. The final name test excludes seek, so seek
    // always keeps a file first.
    if ((name == "read" || name == "write" || name == "seek" || name == "flush") && i == 0 &&
        m_Rng.Chance(40) && name != "seek") {
      kind = name == "read" ? Arg::kReadFormat : Arg::kAny;
    }
    // This mark is added in 30% of calls whatever the first argument turns out to be.
    if (name == "read" && i == 0 && m_Rng.Chance(30)) marks |= Bit(Construct::kReadFormats);
    args.parts.push_back(Argument(kind));
  }
  if (name == "closefile" && !args.parts.empty()) {
    // The test works on the rendered text, so any argument whose text contains fw or fr counts.
    // _STDOUT or _INPUT keep the mark.
    const std::string what = Render(args.parts[0]);
    if (what.find("fw") != std::string::npos || what.find("fr") != std::string::npos) {
      marks &= ~Bit(Construct::kCloseStandardFile);
    }
  }
  // A dostring call carries every mark of the chunk it runs.
  if (name == "dostring" && !args.parts.empty()) marks |= ConstructsOf(args.parts[0]);
  // One argument too many, where 4.0 takes it as it should.
  const bool raw = name.rfind("raw", 0) == 0 && name.find("global") == std::string::npos;
  // In 5% of calls one more operand is appended. For a raw function this happens only when
  // kRawExtraArgument is allowed, and then it is marked.
  if (m_Rng.Chance(5) && (!raw || Allows(Construct::kRawExtraArgument))) {
    args.parts.push_back(Operand());
    if (raw) marks |= Bit(Construct::kRawExtraArgument);
  }
  return Expression({Text(name + "("), std::move(args), Text(")")}, {"nil", "1"}, marks);
}

// A chunk's text for dostring: a generated block, a chunk from the list, or a binary start.
Node Generator::DostringText() {
  const int roll = m_Rng.Below(10);
  // The roll splits as follows: 0 gives a text that begins like a binary chunk (10%), 1 to 4 give
  // a listed chunk (40%), and 5 to 9 give a generated block (50%).
  if (roll < 1) {
    return Expression(
        {Text(m_Rng.Pick(std::array<const char*, 3>{"'\\27Lua'", "'\\27Lua\\64\\1'", "'\\27'"}))},
        {"'x'"}, Bit(Construct::kPrecompiledText));
  }
  if (roll < 5) return Atom(Quote(m_Rng.Pick(kChunks)));
  // A block of its own, made as a main chunk would be.
  std::vector<Function> saved;
  // The function stack is swapped out and replaced by a single main function with one open block.
  // This way the block's scope holds nothing from the program around it.
  saved.swap(m_Functions);
  Function main;
  main.main = true;
  main.blocks.emplace_back();
  m_Functions.push_back(main);
  const int savedDepth = m_Depth;
  // Depth starts at 2 and Statements raises it. Past depth 4, InnerStat yields only simple
  // statements, which keeps the chunk shallow.
  m_Depth = 2;
  Node block = Statements(1 + m_Rng.Below(2), false);
  m_Depth = savedDepth;
  // The stack is swapped back before rendering, so the caller's scopes are whole again.
  m_Functions.swap(saved);
  std::string text = Render(block);
  // The trailing newline is dropped so the quoted chunk does not end in an escaped newline.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return Expression({Text(Quote(text))}, {"''"}, ConstructsOf(block));
}

// A library function with arguments of every type, printed through `call` or straight.
Node Generator::LibraryPrint() {
  // Inside the main function the call always goes through call within a wrapper function, so an
  // error in the library call does not end the program. Elsewhere this happens only half the time.
  if (m_Rng.Chance(50) || Current().main) {
    return InFunction({}, [&] {
      return Statement(
          {Text("print('lib', call(function () return "), LibraryCall(), Text(" end, {}, 'x'))")});
    });
  }
  return Statement({Text("print('lib', "), LibraryCall(), Text(")")});
}

// Files in the scratch folder: written, read back in every format, sought, closed twice.
Node Generator::IoStatement() {
  // There are eight forms. fw and fr are globals that each form reads or reassigns, so the forms
  // work on whatever files earlier statements left there.
  switch (m_Rng.Below(8)) {
    case 0:
      // fw is opened with any listed name and any mode, so opening it may fail and leave fw nil.
      return Statement({Text("fw = openfile("), Argument(Arg::kName), Text(", "),
                        Argument(Arg::kMode), Text(") print('io', fw)")});
    case 1:
      return Statement(
          {Text("fr = openfile("), Argument(Arg::kName), Text(", 'r') print('io', fr)")});
    case 2: {
      // The values are written through call, so a failure in write ends only this call.
      Node values = Arguments(1, 3);
      return Statement(
          {Text("print('io', call(write, {fw, "), std::move(values), Text("}, 'x'))")});
    }
    case 3:
      // readfrom redirects input to the named file, and the reads after it take their formats from
      // the read-format list.
      return Statement({Text("print('io', readfrom("), Argument(Arg::kName), Text("), read("),
                        Argument(Arg::kReadFormat), Text(", "), Argument(Arg::kReadFormat),
                        Text("), read("), Argument(Arg::kReadFormat), Text("))")},
                       Bit(Construct::kReadFormats));
    case 4:
      // The final writeto() with no argument sets output back, so later writes do not land in the
      // named file.
      return Statement({Text("print('io', writeto("), Argument(Arg::kName), Text("), write("),
                        Arguments(1, 2), Text("), writeto())")});
    case 5:
      // fw is closed before fr is rewound with seek and read.
      return Statement({Text("print('io', closefile(fw), seek(fr, 'set', 0), read(fr, "),
                        Argument(Arg::kReadFormat), Text("))")},
                       Bit(Construct::kReadFormats));
    case 6:
      // The mark is set whatever file is picked, including fw and fr, because closing the standard
      // files is possible here.
      return Statement({Text("print('io', closefile("), Argument(Arg::kFile),
                        Text("), write('after close\\n'))")},
                       Bit(Construct::kCloseStandardFile));
    default:
      // new.txt is created, read back and then removed, so this form leaves no file behind.
      return Statement(
          {Text("print('io', appendto('new.txt'), write(1, 'x'), writeto(), "
                "readfrom('new.txt'), read('*a'), readfrom(), remove('new.txt'))")});
  }
}

Node Generator::DostringStatement() {
  // Each of the four forms prints its label first, so the output shows which form ran.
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
        // R has no stopping case. Each level runs a new chunk until the interpreter refuses, so
        // the statement is marked kChunkRecursion.
        return Statement({Text("function R(n) return dostring('return R(' .. n + 1 .. ')') end "
                               "print('dostring', R(1))")},
                         Bit(Construct::kChunkRecursion));
      }
      // c.lua increments D and then runs itself again through dofile, with no bound.
      return Statement({Text("writeto('c.lua') write('D = D + 1 return dofile(\"c.lua\")') "
                             "writeto() D = 0 print('dofile', dofile('c.lua'), D)")},
                       Bit(Construct::kChunkRecursion));
    case 2:
      // This R stops once n exceeds 5. For example, R(1) nests chunks down to R(6), which returns
      // 6.
      return Statement({Text("function R(n) if n > 5 then return n end return dostring('return "
                             "R(' .. n + 1 .. ')') end "
                             "print('dostring', R(1))")},
                       Bit(Construct::kChunkRecursion));
    default:
      // The chunk text is written to c.lua and then run through dofile instead of dostring.
      return Statement({Text("writeto('c.lua') write("), DostringText(),
                        Text(") writeto() print('dofile', dofile('c.lua'))")});
  }
  return Statement({Text("print('dostring', dostring('return 1'))")});
}

// What 4.0 takes from its host, printed only as far as the table lets: random draws, memory
// counts, clocks, the environment.
Node Generator::HostStatement() {
  // Each form prints the host value itself only when the table allows it. Otherwise it prints
  // facts that are the same on every run, such as types and range checks.
  switch (m_Rng.Below(5)) {
    case 0:
      if (Allows(Construct::kRandomDraws)) {
        return Statement({Text("print('random', random(), random(10), random(3, 5))")},
                         Bit(Construct::kRandomDraws));
      }
      // The drawn value is never printed, only its type, whether it lies within the bounds, and
      // whether it is whole.
      return Statement({Text("print('random', call(function (a, b) local r = random(a, b) "
                             "return type(r), r >= a, r <= b, floor(r) == r end, {"),
                        Atom(Integer()), Text(", "), Atom(Integer()),
                        Text("}, 'x'), random() < 1, call(random, {"), Argument(Arg::kInt),
                        Text("}, 'x') ~= nil)")});
    case 1:
      if (Allows(Construct::kMemoryCounts)) {
        return Statement({Text("print('gc', gcinfo())")}, Bit(Construct::kMemoryCounts));
      }
      // The gcinfo count is reduced to its type, and collectgarbage runs under call with an int
      // argument.
      return Statement({Text("print('gc', type(gcinfo()), call(collectgarbage, {"),
                        Argument(Arg::kInt), Text("}, 'x'))")});
    case 2:
      if (Allows(Construct::kTimeValues)) {
        return Statement({Text("print('time', clock(), date())")}, Bit(Construct::kTimeValues));
      }
      // Only types are printed, plus whether the year text sorts after '2000', so the clock and
      // date never show.
      return Statement({Text("print('time', type(clock()), type(date()), date('%Y') > '2000', "
                             "call(function (f) return type(date(f)) end, {"),
                        Argument(Arg::kText), Text("}, 'x'))")});
    case 3:
      // PATH is printed only as a nil test, and the unset name's result is printed as it is.
      return Statement({Text("print('env', getenv('PATH') ~= nil, getenv('NO_SUCH_NAME'), "
                             "call(getenv, {"),
                        Operand(), Text("}, 'x'))")});
    default:
      // Only the type of the drawn value is printed, so the seed never shows in the output.
      return Statement(
          {Text("randomseed("), Atom(Integer()), Text(") print('random', type(random()))")});
  }
}

}  // namespace lua40diff::generation
