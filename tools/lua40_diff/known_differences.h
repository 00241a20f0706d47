#pragma once
// The one table of what the differential runs do not count as a fault of our layer: each row
// rests on a bullet of README's "What it does not do" (a difference that is known and kept), on
// what 4.0 itself takes from its host (an address, the C library's random sequence), on the real
// 4.0's own faults, or names an open difference of the layer, what 4.0 does and what the layer
// does (the lead removes such a row when its fix lands).
// A row withholds a construct from the generator, masks a text in both answers, or excuses a
// difference by its first differing lines and the constructs the program holds. Nothing else
// filters: a difference that no row names fails, and the table is checked against README before
// a run (a row whose bullet README does not hold is refused), so that a difference README does not
// name can never be filtered.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lua40diff {

// What a program may hold that a row speaks of: the generator asks before it writes one of
// these, and marks the parts of a program that hold one, so that the marks survive the cutting
// down of a program exactly as far as the parts do.
enum class Construct : std::uint8_t {
  kNone,
  // Withheld by kept differences: the generator writes them only when no row names them.
  kHashedWalkInOrder,    // a walk over hashed keys that prints in the walk's order
  kGlobalsTableOperand,  // the table of globals itself given to an operator or an index
  kSetlocalOfUpvalue,    // setlocal of a local that a `%` upvalue captured
  kLineHookOverFor,      // a line hook running while a `for` loop runs
  kRaisingErrorMessage,  // an _ERRORMESSAGE that raises each time it is called
  kSetlocalOfOtherType,  // setlocal giving a local a value of another type than it holds
  kDeepNesting,          // parentheses, blocks or functions nested past 180 levels
  kStackFillingList,     // a list of 200 or more values in one statement
  kOutsideTheGame,       // execute, exit, tmpname, a locale but "C" or "POSIX", dofile()
  kOutOfRangeInteger,    // a number past an int's range where the library takes an int
  kDeepRecursion,        // a recursion past 4.0's stack, a pattern nested past 2,500
  kNanKey,               // a table written at NaN
  kNilKeyOfField,        // a field's, a call's or an upvalue's table indexed at nil as written
  kClosedFileMethods,    // tag methods of the io library's closed-file tag
  kRandomDraws,          // printing what random draws
  kMemoryCounts,         // printing gcinfo's counts
  kTimeValues,           // printing clock's or date's values
  kAddressInText,        // tostring of a table, a function or a userdata used as a text
  // Marks only: the parts that hold these are marked for the rows that excuse by them.
  kDuplicateKey,        // a constructor naming a key twice
  kArithmeticMethod,    // an arithmetic tag method
  kCloseStandardFile,   // closefile of _OUTPUT, _INPUT or a standard file
  kReadFormats,         // read with its formats
  kFormatZeroByte,      // format whose format text holds a zero byte
  kDebugLibrary,        // getinfo, getlocal or setlocal
  kHook,                // setcallhook or setlinehook
  kMultiLineOperation,  // an operation written over more than one line
  kNextKey,             // next, a walk or foreach over a table the walk changes
  kRawExtraArgument,    // rawget or rawset given an argument more than they take
  kPrecompiledText,     // dostring of a text that starts as a precompiled chunk
  kChunkRecursion,      // dostring or dofile calling itself
  kLargeCount,          // a table whose count `n` is a thousand, given to `call'
  kCount
};
using Constructs = std::uint64_t;  // a set of Construct, one bit each
constexpr Constructs Bit(Construct c) { return Constructs{1} << static_cast<unsigned>(c); }
static_assert(static_cast<unsigned>(Construct::kCount) <= 64);

// The first lines where the two answers differ (masked), and what the program holds.
struct FirstDifference {
  Constructs constructs = 0;
  std::string program;
  std::string real;  // 4.0's line; "<end>" past its last
  std::string ours;
};

enum class Basis : std::uint8_t {
  kReadme,      // `rests_on` is a phrase of a bullet of README's "What it does not do"
  kHost,        // `rests_on` says what 4.0 takes from its host; such a row withholds or masks
  kBeingFixed,  // open: `rests_on` says what 4.0 does and what the layer does ("4.0 ..., the
                // layer")
  kRealFault,   // the real 4.0 fails (a crash, a fault of its C): no answer to compare with
};

struct KnownDifference {
  const char* id;
  Basis basis;
  const char* rests_on;
  Construct withheld = Construct::kNone;
  // Rewrites a text of both answers alike (an address): one answer line in, one out.
  std::string (*mask)(const std::string& line) = nullptr;
  // Whether it excuses a difference; `needs` (when not kNone) must be among the constructs.
  Construct needs = Construct::kNone;
  bool (*excuses)(const FirstDifference& difference) = nullptr;
  // The difference stays on its line (a message's words, a line's number): the lines after it are
  // compared still. Otherwise the answers part from there, and nothing after is compared.
  bool lineOnly = false;
};

// A line with each run of digits written as one '#': what a class of differences keeps of a
// line whose numbers (a line's, a count) may change as the program is cut down.
std::string BlankNumbers(const std::string& line);

// THE table.
std::span<const KnownDifference> KnownDifferences();

// What is wrong with the rows against README's text: each problem one line, none when sound. A
// row must do one thing (withhold, mask or excuse), a README row's phrase must stand (blanks
// aside) in the section "What it does not do", a host row may only withhold or mask, an open
// row must say what 4.0 does and what the layer does, a row of the real 4.0's faults may not mask.
std::vector<std::string> CheckRows(std::span<const KnownDifference> rows,
                                   const std::string& readme);

// The rows in force for a run: all of them, or (`withBeingFixed` false) all but those being
// fixed, to find and cut down what is being fixed.
class KnownTable {
 public:
  KnownTable(std::span<const KnownDifference> rows, bool withBeingFixed);
  bool Withholds(Construct c) const;
  std::string Mask(const std::string& line) const;
  // The row that excuses the difference, or null.
  const KnownDifference* Excuse(const FirstDifference& difference) const;
  const std::vector<const KnownDifference*>& Rows() const { return m_Rows; }

 private:
  std::vector<const KnownDifference*> m_Rows;
};

}  // namespace lua40diff
