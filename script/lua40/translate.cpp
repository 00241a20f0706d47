/*
 * Translate parses the source into a Chunk and emits 5.1 text, returning the parser's SyntaxError
 * instead when one is thrown. The chunk's full-sized arena blocks go, on its destruction, to a
 * per-thread stock that the next arena takes from first, until ReleaseSpareMemory empties it. The
 * rest names chunks and syntax errors as 4.0 writes them, and maps the translation's lines back to
 * the script's through LineMap.
 */
#include "script/lua40/translate.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/system/format_text.h"
#include "script/lua40/emitter.h"
#include "script/lua40/parser.h"
#include "script/lua40/syntax.h"

namespace lua40 {
namespace {

// At most 8 MB kept: what the largest scripts need, while a larger one pays for its excess.
constexpr std::size_t kMostStockBlocks = 128;

std::vector<Arena::Memory>& Stock() {
  // Room for every block kept from the start: keeping one, in a destructor, cannot throw.
  thread_local std::vector<Arena::Memory> stock = [] {
    std::vector<Arena::Memory> blocks;
    blocks.reserve(kMostStockBlocks);
    return blocks;
  }();
  return stock;
}

}  // namespace

Arena::~Arena() {
  // Only full kBlock blocks are kept; the smaller first blocks and a long run's own are freed with
  // the vector.
  for (Memory& block : m_FullBlocks) KeepBlock(std::move(block));
}

Arena::Memory Arena::TakeBlock() {
  std::vector<Memory>& stock = Stock();
  if (stock.empty()) return NewMemory(kBlock);
  Memory block = std::move(stock.back());
  stock.pop_back();
  return block;
}

void Arena::KeepBlock(Memory block) {
  std::vector<Memory>& stock = Stock();
  // Beyond the cap the block is simply dropped and freed.
  if (stock.size() < kMostStockBlocks) stock.push_back(std::move(block));
}

void ReleaseSpareMemory() {
  Stock().clear();  // the room stays, for KeepBlock
}

void DescribeChunk(const char* source, char* out, std::size_t size) {
  if (source == nullptr) source = "?";
  if (*source == '=') {
    FormatTextInto(out, size, "%s", source + 1);
    return;
  }
  if (*source == '@') {
    const char* path = source + 1;
    const std::size_t length = std::strlen(path);
    // What is left once the decoration is counted; a longer path keeps only its tail, after "...".
    const std::size_t room = size - sizeof("file `...%s'");
    if (length > room) {
      FormatTextInto(out, size, "file `...%s'", path + (length - room));
    } else {
      FormatTextInto(out, size, "file `%s'", path);
    }
    return;
  }
  // The string form shows only the first line, cut to fit.
  std::size_t length = std::strcspn(source, "\n");
  const std::size_t room = size - sizeof("string \"%.*s...\"");
  if (length > room) length = room;
  // Text remains past the cut, whether a newline or excess length, so "..." marks it.
  if (source[length] != '\0') {
    FormatTextInto(out, size, "string \"%.*s...\"", static_cast<int>(length), source);
  } else {
    FormatTextInto(out, size, "string \"%s\"", source);
  }
}

Translation Translate(std::string_view source, ReturnCalls returns) {
  Translation result;
  try {
    Chunk chunk;
    Parse(source, chunk);
    result.text = Emit(chunk, returns, &result.lines);
    // Reported only when the chunk really has "return f()" left as a tail call.
    result.tailCalls = returns == ReturnCalls::kTailCalls && chunk.uses.tailCalls;
    result.ok = true;
  } catch (const SyntaxError& error) {
    result.error = error;
  }
  return result;
}

int LineMap::ScriptLine(int line) const {
  const auto after = std::upper_bound(shifts.begin(), shifts.end(), line,
                                      [](int at, const LineShift& s) { return at < s.from; });
  return after == shifts.begin() ? line : line - std::prev(after)->shift;
}

int LineMap::ScriptLine(int line, OperationLine::Kind kind) const {
  auto at = std::lower_bound(operations.begin(), operations.end(), line,
                             [](const OperationLine& o, int l) { return o.line < l; });
  // Several kinds may share one translation line; only the asked kind's entry counts, else the
  // plain mapping.
  for (; at != operations.end() && at->line == line; ++at) {
    if (at->kind == kind) return at->scriptLine;
  }
  return ScriptLine(line);
}

std::string DescribeSyntaxError(const SyntaxError& error, const char* chunkName) {
  char chunk[kChunkIdSize];
  DescribeChunk(chunkName, chunk);
  // The message is cut to 99 bytes and the token to 30.
  return error.message.substr(0, 99) + ";\n  last token read: `" + error.token.substr(0, 30) +
         "' at line " + std::to_string(error.line) + " in " + chunk;
}

bool IsLoadLimit(std::string_view message) {
  // A message is taken as a load limit when it contains any of these phrases.
  static constexpr std::string_view kLimits[] = {"too many", "has more than", "overflow",
                                                 "too long", "too complex",   "not enough memory"};
  for (const std::string_view words : kLimits) {
    if (message.find(words) != message.npos) return true;
  }
  return false;
}

}  // namespace lua40
