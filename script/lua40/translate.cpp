#include "script/lua40/translate.h"

#include <cstring>

#include "script/lua40/emitter.h"
#include "script/lua40/lexer.h"
#include "script/lua40/parser.h"

namespace lua40 {
namespace {

constexpr std::size_t kChunkIdSize = 80;

// How 4.0 names a chunk in its messages.
std::string ChunkId(const char* source) {
  if (source == nullptr) source = "?";
  if (*source == '=') return std::string(source + 1).substr(0, kChunkIdSize - 1);
  if (*source == '@') {
    const std::string path(source + 1);
    const std::size_t room = kChunkIdSize - sizeof("file `...%s'");
    if (path.size() > room) return "file `..." + path.substr(path.size() - room) + "'";
    return "file `" + path + "'";
  }
  std::size_t length = std::strcspn(source, "\n");
  const std::size_t room = kChunkIdSize - sizeof("string \"%.*s...\"");
  if (length > room) length = room;
  if (source[length] != '\0') return "string \"" + std::string(source, length) + "...\"";
  return "string \"" + std::string(source) + "\"";
}

}  // namespace

Translation Translate(std::string_view source) {
  Translation result;
  try {
    const TokenList tokens = Lex(source);
    Chunk chunk;
    Parse(tokens, chunk);
    result.text = Emit(chunk, tokens, source.size());
    result.ok = true;
  } catch (const SyntaxError& error) {
    result.error = error;
  }
  return result;
}

std::string DescribeSyntaxError(const SyntaxError& error, const char* chunkName) {
  return error.message.substr(0, 99) + ";\n  last token read: `" + error.token.substr(0, 30) +
         "' at line " + std::to_string(error.line) + " in " + ChunkId(chunkName);
}

}  // namespace lua40
