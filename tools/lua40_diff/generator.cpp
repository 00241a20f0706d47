// The program a seed names: its start (the helpers and values every section uses) and its
// sections, each a kind of statement drawn from the steps of generation.h.
#include "tools/lua40_diff/generator.h"

#include "tools/lua40_diff/generation.h"

namespace lua40diff {

namespace generation {

Node Generator::Program(int sections) {
  Parts statements = Setup();
  for (int i = 0; i < sections; ++i) {
    for (Node& statement : Section()) statements.push_back(std::move(statement));
  }
  statements.push_back(Statement({Text("print('end')")}));
  return Block(std::move(statements));
}

std::string Generator::NewLocal() {
  std::string name = "l";
  name += std::to_string(++m_Names);
  return name;
}

std::vector<std::string> Generator::LocalsInScope() {
  std::vector<std::string> all;
  for (const auto& block : Current().blocks) all.insert(all.end(), block.begin(), block.end());
  return all;
}

Parts Generator::Setup() {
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

Parts Generator::Section() {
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

}  // namespace generation

Node GenerateProgram(std::uint64_t seed, const KnownTable& known, int sections) {
  generation::Generator generator(seed, known);
  return generator.Program(sections);
}

}  // namespace lua40diff
