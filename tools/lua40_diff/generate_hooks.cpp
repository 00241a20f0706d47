// The generator's tag methods, hooks, handlers and debug library calls: what the machine calls
// back, set in the middle of loops and functions.
#include "tools/lua40_diff/generation.h"

namespace lua40diff::generation {

Node Generator::Handler() {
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
Node Generator::CallbackLiteral(const std::string& params, const std::string& fixed) {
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
Node Generator::TagMethod(const std::string& event) {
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

Node Generator::SetTagMethod(const std::string& tag, const std::string& event) {
  return Statement(
      {Text("settagmethod(" + tag + ", '" + event + "', "), TagMethod(event), Text(")")});
}

// A change of what the machine does: a tag method, a hook, a handler, a tag.
Node Generator::ModeChange() {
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
Node Generator::Hook(const std::string& param) {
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

Node Generator::ErrorMessage() {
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

// getinfo, getlocal and setlocal on the frames around, at levels in and out of range.
Node Generator::DebugStatement() {
  const Constructs mark = Bit(Construct::kDebugLibrary);
  switch (m_Rng.Below(5)) {
    case 0: {
      const std::string what = m_Rng.Pick(
          std::array<const char*, 7>{"", ", 'n'", ", 'S'", ", 'l'", ", 'f'", ", 'u'", ", 'nSluf'"});
      Parts parts{Text("I = getinfo(")};
      parts.push_back(Argument(Arg::kLevel));
      parts.push_back(Text(what + ") if I then print('info', I.currentline, I.linedefined, I.what, "
                                  "I.source, I.short_src) print('info name', I.name, I.namewhat) "
                                  "print('info nups', I.nups) else print('info', I) end"));
      return Statement(std::move(parts), mark);
    }
    case 1:
    case 2: {
      Parts parts{Text("print('getlocal', call(getlocal, {")};
      parts.push_back(Argument(Arg::kLevel));
      parts.push_back(Text(", "));
      parts.push_back(Atom(m_Rng.Pick(std::array<const char*, 6>{"1", "2", "3", "0", "-1", "20"})));
      parts.push_back(Text("}, 'x'))"));
      return Statement(std::move(parts), mark);
    }
    case 3: {
      // A local given back a value of its own type, where no upvalue of it was made.
      if (Current().capturesLocals && !Allows(Construct::kSetlocalOfUpvalue)) break;
      const std::string level = m_Rng.Pick(std::array<const char*, 3>{"1", "1", "2"});
      if (level == "2" && !Allows(Construct::kSetlocalOfUpvalue)) break;
      const std::string index = m_Rng.Pick(std::array<const char*, 4>{"1", "2", "3", "9"});
      std::string change =
          Allows(Construct::kSetlocalOfOtherType) ? "SV" : "type(SV) == 'number' and SV + 1 or SV";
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

// An operation on tagged values right after its method was set.
Node Generator::TagMethodUse() {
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

}  // namespace lua40diff::generation
