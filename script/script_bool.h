#pragma once
// A script function's parameter of tolua's "bool" kind: a number, true unless 0, or nil, which
// passes as false. Flags are integers, where nil is refused; this kind is for the one function
// that takes it.
struct ScriptBool {
  bool m_Value = false;
};
