#include "script/lua_tail_calls.h"

#include <cstdint>
#include <cstring>
#include <lua.hpp>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/system/byte_order.h"
#include "script/lua40/translate.h"

namespace {

// Lua 5.1's instructions: the operation in the low 6 bits, then A (8 bits), C (9), B (9).
constexpr std::uint32_t kOpMask = 0x3F;
constexpr std::uint32_t kCall = 28;
constexpr std::uint32_t kTailCall = 29;
constexpr std::uint32_t kReturn = 30;
constexpr std::uint32_t kForLoop = 31;
constexpr std::uint32_t kTForLoop = 33;
std::uint32_t OperandA(std::uint32_t i) { return (i >> 6) & 0xFF; }
std::uint32_t OperandC(std::uint32_t i) { return (i >> 14) & 0x1FF; }
std::uint32_t OperandB(std::uint32_t i) { return (i >> 23) & 0x1FF; }

// The constants' types as the dump writes them.
constexpr unsigned char kNil = 0;
constexpr unsigned char kBoolean = 1;
constexpr unsigned char kNumber = 3;
constexpr unsigned char kString = 4;

// Deeper nesting than 5.1's compiler makes: a dump that claims more is not one of its own.
constexpr int kMostNesting = 250;

// Reads a dump from its header to its last byte; with `write`, rewrites as it goes each tail
// call (with `tailCalls`) and each line, mapped through `lines`. Every length is checked against
// the bytes left before it is used.
class DumpWalk {
 public:
  DumpWalk(unsigned char* bytes, std::size_t size, bool write, bool tailCalls,
           const lua40::LineMap& lines)
      : m_At(bytes), m_End(bytes + size), m_Write(write), m_TailCalls(tailCalls), m_Lines(lines) {}

  bool Run() { return Header() && Function(0) && m_At == m_End; }

  // After Run: the main function's source, and the last function defined in it, whole and after
  // its own source (empty when no function is defined in it).
  struct Span {
    const unsigned char* begin = nullptr;
    const unsigned char* end = nullptr;
  };
  Span m_Source;
  Span m_LastNested;
  const unsigned char* m_LastNestedBody = nullptr;

 private:
  // 5.1's own layout on this machine: little-endian, 4-byte ints and instructions, a size_t
  // of 4 or 8 bytes.
  bool Header() {
    static constexpr unsigned char kSignature[] = {0x1B, 'L', 'u', 'a', 0x51, 0, 1, 4};
    const unsigned char* header = Take(12);
    if (header == nullptr || std::memcmp(header, kSignature, sizeof kSignature) != 0) {
      return false;
    }
    m_SizeTSize = header[8];
    m_NumberSize = header[10];
    return (m_SizeTSize == 4 || m_SizeTSize == 8) && header[9] == 4 && m_NumberSize >= 1 &&
           m_NumberSize <= 16 && header[11] <= 1;
  }

  const unsigned char* Take(std::size_t count) {
    if (count > static_cast<std::size_t>(m_End - m_At)) return nullptr;
    const unsigned char* at = m_At;
    m_At += count;
    return at;
  }

  // A count or a length: an int, never negative.
  bool Count(std::size_t* count) {
    const unsigned char* at = Take(4);
    if (at == nullptr) return false;
    const std::uint32_t value = ReadLe32(at);
    if (value > 0x7FFFFFFF) return false;
    *count = value;
    return true;
  }

  // `count` items of `width` bytes each.
  bool Skip(std::size_t count, std::size_t width) {
    if (count > static_cast<std::size_t>(m_End - m_At) / width) return false;
    m_At += count * width;
    return true;
  }

  bool String() {
    const unsigned char* at = Take(m_SizeTSize);
    if (at == nullptr) return false;
    std::uint64_t length = ReadLe32(at);
    if (m_SizeTSize == 8) length |= std::uint64_t{ReadLe32(at + 4)} << 32;
    if (length > static_cast<std::uint64_t>(m_End - m_At)) return false;
    m_At += length;
    return true;
  }

  bool Function(int depth) {
    if (depth > kMostNesting) return false;
    std::size_t count = 0;
    const unsigned char* begin = m_At;
    // Source, the lines defined, upvalues, parameters, vararg, stack size.
    if (!String()) return false;
    if (depth == 0) m_Source = {begin, m_At};
    if (depth == 1) m_LastNestedBody = m_At;
    if (!Lines(2, nullptr) || !Skip(4, 1)) return false;
    const unsigned char* code = m_At;
    std::size_t instructions = 0;
    if (!Count(&instructions) || !Code(instructions)) return false;
    code += 4;
    if (!Count(&count)) return false;
    for (std::size_t i = 0; i < count; ++i) {
      if (!Constant()) return false;
    }
    if (!Count(&count)) return false;
    for (std::size_t i = 0; i < count; ++i) {
      if (!Function(depth + 1)) return false;
    }
    // Debug information: line numbers, locals (name, first and last instruction), upvalues.
    // An instruction's line, one for each (or none, stripped).
    if (!Count(&count) || (count != 0 && count != instructions)) return false;
    if (!Lines(count, code) || !Count(&count)) return false;
    for (std::size_t i = 0; i < count; ++i) {
      if (!String() || !Skip(2, 4)) return false;
    }
    if (!Count(&count)) return false;
    for (std::size_t i = 0; i < count; ++i) {
      if (!String()) return false;
    }
    if (depth == 1) m_LastNested = {begin, m_At};
    return true;
  }

  bool Constant() {
    const unsigned char* type = Take(1);
    if (type == nullptr) return false;
    switch (*type) {
      case kNil:
        return true;
      case kBoolean:
        return Skip(1, 1);
      case kNumber:
        return Skip(1, m_NumberSize);
      case kString:
        return String();
      default:
        return false;
    }
  }

  // `count` lines, each mapped to the script's; of the instructions at `code`, where it is given,
  // a call's, a loop's step's and a return's as OperationLine says.
  bool Lines(std::size_t count, const unsigned char* code) {
    unsigned char* lines = m_At;
    if (!Skip(count, 4)) return false;
    if (!m_Write || m_Lines.empty()) return true;
    for (std::size_t i = 0; i < count; ++i) {
      const auto line = static_cast<int>(ReadLe32(lines + 4 * i));
      int mapped = m_Lines.ScriptLine(line);
      if (code != nullptr && !m_Lines.operations.empty()) {
        switch (ReadLe32(code + 4 * i) & kOpMask) {
          case kCall:
          case kTailCall:
            mapped = m_Lines.ScriptLine(line, lua40::OperationLine::kCalls);
            break;
          case kForLoop:
          case kTForLoop:
            mapped = m_Lines.ScriptLine(line, lua40::OperationLine::kLoopSteps);
            break;
          case kReturn:
            mapped = m_Lines.ScriptLine(line, lua40::OperationLine::kReturns);
            break;
          default:
            break;
        }
      }
      WriteLe32(lines + 4 * i, static_cast<std::uint32_t>(mapped));
    }
    return true;
  }

  bool Code(std::size_t count) {
    unsigned char* code = m_At;
    if (!Skip(count, 4)) return false;
    if (!m_TailCalls) return true;
    for (std::size_t pc = 0; pc < count; ++pc) {
      const std::uint32_t i = ReadLe32(code + 4 * pc);
      if ((i & kOpMask) != kTailCall) continue;
      // The call keeps all its results for the return that follows, which returns them all.
      if (OperandC(i) != 0 || pc + 1 == count) return false;
      const std::uint32_t next = ReadLe32(code + 4 * (pc + 1));
      if ((next & kOpMask) != kReturn || OperandA(next) != OperandA(i) || OperandB(next) != 0) {
        return false;
      }
      if (m_Write) WriteLe32(code + 4 * pc, (i & ~kOpMask) | kCall);
    }
    return true;
  }

  unsigned char* m_At;
  unsigned char* const m_End;
  const bool m_Write;
  const bool m_TailCalls;
  const lua40::LineMap& m_Lines;
  std::size_t m_SizeTSize = 0;
  std::size_t m_NumberSize = 0;
};

// lua_dump's writer: the bytes appended to a string. No exception may cross the Lua library's
// frames: no memory stops the dump.
int Append(lua_State*, const void* bytes, std::size_t size, void* out) {
  try {
    static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
    return 0;
  } catch (const std::bad_alloc&) {
    return 1;
  }
}

struct Bytes {
  const std::string* text;
  bool given;
};

const char* Read(lua_State*, void* data, std::size_t* size) {
  auto* bytes = static_cast<Bytes*>(data);
  if (bytes->given) {
    *size = 0;
    return nullptr;
  }
  bytes->given = true;
  *size = bytes->text->size();
  return bytes->text->data();
}

}  // namespace

bool DumpFunction(lua_State* L, std::string* out) {
  if (!lua_isfunction(L, -1) || lua_iscfunction(L, -1)) return false;
  return lua_dump(L, Append, out) == 0;
}

bool RewriteDump(char* bytes, std::size_t size, bool tailCalls, const lua40::LineMap& lines) {
  auto* data = reinterpret_cast<unsigned char*>(bytes);
  if (!DumpWalk(data, size, false, tailCalls, lines).Run()) return false;
  return DumpWalk(data, size, true, tailCalls, lines).Run();
}

namespace {

bool LastNestedFunction(std::string dump, std::string* out) {
  const lua40::LineMap none;
  DumpWalk walk(reinterpret_cast<unsigned char*>(dump.data()), dump.size(), false, false, none);
  if (!walk.Run() || walk.m_LastNested.begin == nullptr) return false;
  constexpr std::size_t kHeader = 12;
  const auto text = [](const unsigned char* at) { return reinterpret_cast<const char*>(at); };
  // 5.1 writes a nested function's source as no text (a length of zeros) where it is its
  // parent's; a main function without one would be named "=?".
  bool parents = true;
  for (const unsigned char* at = walk.m_LastNested.begin; at != walk.m_LastNestedBody; ++at) {
    parents = parents && *at == 0;
  }
  const DumpWalk::Span source =
      parents ? walk.m_Source : DumpWalk::Span{walk.m_LastNested.begin, walk.m_LastNestedBody};
  out->assign(dump, 0, kHeader);
  out->append(text(source.begin), static_cast<std::size_t>(source.end - source.begin));
  out->append(text(walk.m_LastNestedBody),
              static_cast<std::size_t>(walk.m_LastNested.end - walk.m_LastNestedBody));
  return true;
}

// Pushes the function of a dump's bytes; false, with nothing pushed, when they do not load.
bool Load(lua_State* L, const std::string& bytes) {
  Bytes reader{&bytes, false};
  if (lua_load(L, Read, &reader, "=?") != 0) {
    lua_pop(L, 1);
    return false;
  }
  return true;
}

}  // namespace

bool PushLastNestedFunction(lua_State* L) {
  if (!lua_isfunction(L, -1) || lua_iscfunction(L, -1)) return false;
  std::string dump;
  std::string nested;
  try {
    if (!DumpFunction(L, &dump) || !LastNestedFunction(std::move(dump), &nested)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!Load(L, nested)) return false;
  lua_getfenv(L, -2);
  lua_setfenv(L, -2);
  return true;
}

bool RewriteCompiledChunk(lua_State* L, bool tailCalls, const lua40::LineMap& lines) {
  if (!lua_isfunction(L, -1) || lua_iscfunction(L, -1)) return false;
  // The loaded copy gets new upvalues: only a function without any is the same function.
  lua_Debug info;
  lua_pushvalue(L, -1);
  if (lua_getinfo(L, ">u", &info) == 0 || info.nups != 0) return false;
  std::string dump;
  if (!DumpFunction(L, &dump) || !RewriteDump(dump.data(), dump.size(), tailCalls, lines)) {
    return false;
  }
  if (!Load(L, dump)) return false;
  lua_replace(L, -2);
  return true;
}
