#pragma once
// Lua 4.0 source in, Lua 5.1 source out with the same meaning and every statement on its
// original line; or the 4.0 syntax error. The game's scripts are written for Lua 4.0 and run on
// 5.1: this is the one place where the dialect is read. The translated text calls helpers that
// the 4.0 library installs (script/lua_compat.h), so it runs only in a state opened with it.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "script/lua40/syntax_error.h"

namespace lua40 {

// How "return f()" keeps the returning function's frame, as 4.0, which makes no tail call, keeps
// it for tracebacks, the debug library's levels and error levels.
// kTailCalls also lets a loop be written twice, on lines the loader maps back (LineShift).
enum class ReturnCalls {
  kWrapped,    // the call's results pass through the runtime's `results`: a 5.1 chunk as it is
  kTailCalls,  // 5.1 tail calls, which the loader makes calls once compiled (lua_tail_calls.h)
};

// From the translation's line `from` on, the translation stands `shift` lines below the script:
// a loop's second copy, and what follows it, or a line broken in two (OperationLine). The compiled
// chunk's lines are mapped back.
struct LineShift {
  int from;
  int shift;
};

// A translation line whose calls, whose "for" loops' steps or whose returns stand for operations
// that 4.0 runs on another of the script's lines than the line's other instructions: 5.1 gives a
// call the line of its '(' and a step its loop's first line, 4.0 the line where the call's
// arguments end (or the operator's last operand, for an operator written as a call) and the line
// of the body's last token; a "return" of a value written as statements returns early, where 4.0
// returns once the value's last token is read. The line's calls all stand for operations of one
// line: the translation breaks a line where two would not.
struct OperationLine {
  enum Kind : unsigned char { kCalls, kLoopSteps, kReturns, kKinds };
  Kind kind;
  int line;  // the translation's
  int scriptLine;
};

// How the compiled chunk's lines become the script's: empty when every line is the script's.
struct LineMap {
  std::vector<LineShift> shifts;          // in order
  std::vector<OperationLine> operations;  // in order of their lines
  bool empty() const { return shifts.empty() && operations.empty(); }
  // The script's line of the translation's line `line`, for an instruction that is none of the
  // operations that OperationLine names (`kind` null), or one of them.
  int ScriptLine(int line) const;
  int ScriptLine(int line, OperationLine::Kind kind) const;
};

struct Translation {
  bool ok = false;
  std::string text;        // the 5.1 chunk when ok
  bool tailCalls = false;  // the text has "return f()" left as a tail call
  LineMap lines;           // none when `returns` was kWrapped
  SyntaxError error;       // otherwise
};

Translation Translate(std::string_view source, ReturnCalls returns = ReturnCalls::kWrapped);

// The translator keeps the memory of its trees for the next translation on the same thread;
// this hands it back, for a caller done loading scripts for a while.
void ReleaseSpareMemory();

// Whether `name` is a chunk's hidden name (its hidden prefix, "_L40" and underscores, then
// `suffix`); `prefix` gets the prefix.
bool SplitHiddenName(std::string_view name, std::string_view suffix, std::string_view* prefix);

// The hidden local that holds the object a closure is stored in ("a.n = function ... %x end")
// carries, after the suffix "b", how 4.0 names that object in an error: "g" (a global), "l" (a
// local) or "f" (a field), '_' and the name's bytes in hex. Appends that to `out`.
void AppendObjectName(char kind, std::string_view name, std::string* out);
// How 4.0 names the value a local of the translation holds ("_L40" and on), in an error: its
// kind ("global", "local" or "field") and its name; false when 4.0 names none, or when `name` is
// none of the translation's.
bool ObjectNameOf(std::string_view name, std::string* kind, std::string* variable);

// How 4.0 names a chunk in its messages: "string \"...\"", "file `...'" or the name after '='.
// Messages name a chunk in up to 80 bytes, the debug interface (short_src, tracebacks) in 60.
inline constexpr std::size_t kChunkIdSize = 80;
inline constexpr std::size_t kShortSourceSize = 60;
void DescribeChunk(const char* source, char* out, std::size_t size);
template <std::size_t N>
void DescribeChunk(const char* source, char (&out)[N]) {
  DescribeChunk(source, out, N);
}

// The error as 4.0 writes it: "`=' expected;\n  last token read: `x' at line 3 in string
// \"...\"", for a chunk named as lua_load names it ("@file", "=name" or the text itself).
std::string DescribeSyntaxError(const SyntaxError& error, const char* chunkName);

// Whether 5.1's message for a translation it would not load names one of its own limits (too
// many locals or upvalues, too deep, a jump or a table too long, a call's arguments or a return's
// values beyond its registers: "function or expression too complex"), which it refuses by itself
// as 4.0 refuses its own. Any other message means the translation is not a 5.1 chunk.
bool IsLoadLimit(std::string_view message);

}  // namespace lua40
