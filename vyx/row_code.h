#pragma once
// The row coding of sprite frames. Each code byte holds, in its low k bits, a prefix naming the
// next run's kind and, above it, the run length minus one. The prefixes depend on the kind of
// the run before, so likely successors cost few bits. Header-only: the sprite writers in tools/
// code rows with the same tables.
#include <array>
#include <cstdint>

namespace vyx {

// Also the decoder's state: the kind of the previous run, kEnd at the row start.
enum class RunKind : std::uint8_t { kEnd, kSkip, kCopy, kBlend, kShade };

enum class Coding : std::uint8_t {
  kPlain,  // skip, copy, end
  kFive,   // skip, copy, blend, shade, end (alpha frames and shadow bodies)
};

inline constexpr int kRunKinds = 5;

struct Prefix {
  std::uint8_t bits;   // 0: this kind cannot follow
  std::uint8_t value;  // prefix read from bit 0 upwards
};

using PrefixRow = std::array<Prefix, kRunKinds>;  // indexed by the next run's kind

// [previous kind][next kind]; previous kEnd means the row start.
inline constexpr std::array<PrefixRow, kRunKinds> kPlainPrefixes = {{
    // end    skip    copy    blend   shade
    {{{2, 0}, {1, 1}, {2, 2}, {0, 0}, {0, 0}}},  // row start
    {{{0, 0}, {1, 0}, {1, 1}, {0, 0}, {0, 0}}},  // after skip
    {{{2, 0}, {2, 2}, {1, 1}, {0, 0}, {0, 0}}},  // after copy
    {},
    {},
}};

inline constexpr std::array<PrefixRow, kRunKinds> kFivePrefixes = {{
    // end    skip    copy    blend   shade
    {{{3, 0}, {1, 1}, {3, 4}, {3, 2}, {3, 6}}},  // row start
    {{{0, 0}, {3, 4}, {3, 0}, {1, 1}, {2, 2}}},  // after skip
    {{{3, 0}, {3, 4}, {3, 6}, {1, 1}, {3, 2}}},  // after copy
    {{{2, 2}, {2, 1}, {2, 3}, {3, 4}, {3, 0}}},  // after blend
    {{{2, 2}, {2, 3}, {3, 0}, {2, 1}, {3, 4}}},  // after shade
}};

constexpr const std::array<PrefixRow, kRunKinds>& PrefixesOf(Coding coding) {
  return coding == Coding::kPlain ? kPlainPrefixes : kFivePrefixes;
}

// The longest run one code byte can carry after `previous`.
constexpr int MaxRunLength(Coding coding, RunKind previous, RunKind next) {
  return 256 >> PrefixesOf(coding)[static_cast<int>(previous)][static_cast<int>(next)].bits;
}

// The code byte of a run of `length` (1 to MaxRunLength) pixels, or of the end of row.
constexpr std::uint8_t EncodeRun(Coding coding, RunKind previous, RunKind next, int length) {
  const Prefix p = PrefixesOf(coding)[static_cast<int>(previous)][static_cast<int>(next)];
  if (next == RunKind::kEnd) return p.value;
  return static_cast<std::uint8_t>(p.value | ((length - 1) << p.bits));
}

// One decoded code byte: the run's kind and length (0 for the end of row).
struct RunCode {
  RunKind kind;
  std::uint16_t length;
};

using DecodeRow = std::array<RunCode, 256>;
using DecodeTable = std::array<DecodeRow, kRunKinds>;

constexpr DecodeTable MakeDecodeTable(Coding coding) {
  DecodeTable table{};
  const auto& prefixes = PrefixesOf(coding);
  for (int state = 0; state < kRunKinds; ++state) {
    for (int c = 0; c < 256; ++c) {
      // States that cannot occur in this coding decode every byte as the end of row.
      table[state][c] = RunCode{RunKind::kEnd, 0};
      for (int next = 0; next < kRunKinds; ++next) {
        const Prefix p = prefixes[state][next];
        if (p.bits == 0 || (c & ((1 << p.bits) - 1)) != p.value) continue;
        const auto kind = static_cast<RunKind>(next);
        table[state][c] = RunCode{
            kind, static_cast<std::uint16_t>(kind == RunKind::kEnd ? 0 : (c >> p.bits) + 1)};
      }
    }
  }
  return table;
}

inline constexpr DecodeTable kPlainDecode = MakeDecodeTable(Coding::kPlain);
inline constexpr DecodeTable kFiveDecode = MakeDecodeTable(Coding::kFive);

constexpr const DecodeTable& DecodeTableOf(Coding coding) {
  return coding == Coding::kPlain ? kPlainDecode : kFiveDecode;
}

// Reads one row's code bytes; the caller steps over the data each run carries.
template <Coding C>
class RowDecoder {
 public:
  RunCode Next(std::uint8_t code) {
    const RunCode run = DecodeTableOf(C)[static_cast<int>(m_State)][code];
    m_State = run.kind;
    return run;
  }

 private:
  RunKind m_State = RunKind::kEnd;
};

}  // namespace vyx
