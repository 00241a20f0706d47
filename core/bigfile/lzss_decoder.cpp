#include "core/bigfile/lzss_decoder.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/system/byte_order.h"
#include "platform/system/unaligned.h"

namespace {

constexpr std::uint32_t kWindowMask = kLzssWindowSize - 1;

// A copy's bytes (1 to kLzssLongestCopy) between places that do not overlap, in a few word moves
// instead of a library call: a copy is mostly 2 to 5 bytes, and the call cost more than the move.
inline void CopyShort(std::uint8_t* to, const std::uint8_t* from, std::uint32_t n) {
  static_assert(kLzssLongestCopy <= 24);
  using platform::unaligned::Load;
  using platform::unaligned::Store;
  if (n >= 8) {
    const std::uint32_t middle = n > 16 ? 8 : n - 8;
    const auto a = Load<std::uint64_t>(from);
    const auto b = Load<std::uint64_t>(from + middle);
    const auto c = Load<std::uint64_t>(from + n - 8);
    Store(to, a);
    Store(to + middle, b);
    Store(to + n - 8, c);
  } else if (n >= 4) {
    const auto a = Load<std::uint32_t>(from);
    const auto b = Load<std::uint32_t>(from + n - 4);
    Store(to, a);
    Store(to + n - 4, b);
  } else if (n > 0) {
    // 1 to 3 bytes: the first, the middle and the last.
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
}

// The token words of a block, read from the top bit down: the unused bits of the words taken,
// left-aligned, and the block's bytes not taken yet.
struct TokenBits {
  std::uint64_t buffer;
  std::int32_t bits;
  const std::uint8_t* in;
  std::int32_t inLeft;

  bool LiteralNext() const { return (buffer >> 63) != 0; }
  std::uint32_t Peek(std::int32_t k) const {
    return static_cast<std::uint32_t>(buffer >> (64 - k));
  }
  std::uint32_t Take(std::int32_t k) {
    const std::uint32_t value = Peek(k);
    buffer <<= k;
    bits -= k;
    return value;
  }
  void TakeWord() {
    Append(ReadLe32(in));
    in += 4;
    inLeft -= 4;
  }
  // A word is taken only when a field runs past the bits left, as the format's reader does; a
  // short last word of a block reads as if padded with zeros, never past the block.
  void Need(std::int32_t k) {
    if (bits >= k) return;
    if (inLeft >= 4) {
      TakeWord();
      return;
    }
    std::uint8_t last[4] = {};
    std::memcpy(last, in, static_cast<std::size_t>(inLeft));
    Append(ReadLe32(last));
    in += inLeft;
    inLeft = 0;
  }
  // A run of literals may start: the next token is one, and its 9 bits are there or a whole word.
  bool LiteralRunStarts() const { return LiteralNext() && bits > 0 && (bits >= 9 || inLeft >= 4); }

 private:
  void Append(std::uint32_t word) {
    buffer |= std::uint64_t{word} << (32 - bits);
    bits += 32;
  }
};

// Where the decoded bytes of one read go. Reading, they go straight to `out`, which is the
// history for what the read produced; the window holds the rest and takes the last of `out` at
// the end. Every byte advances the window's write place by one, so it follows `produced`.
template <bool kOutput>
struct TokenSink {
  std::uint8_t* window;
  std::uint32_t start;
  std::uint8_t* out;
  std::int32_t produced = 0;

  std::uint32_t Place() const {
    return (start + static_cast<std::uint32_t>(produced)) & kWindowMask;
  }
  void Literal(std::uint8_t c) { out[produced++] = c; }
  // Copies k bytes from window place p; a copy may read what it has just written.
  void Copy(std::uint32_t p, std::int32_t k) {
    std::uint8_t* const to = out + produced;
    // Place p was last written `back` bytes before the next one (a whole window at distance 0).
    const std::int32_t back = static_cast<std::int32_t>((Place() - p - 1) & kWindowMask) + 1;
    const std::int32_t from = produced - back;
    const auto n = static_cast<std::uint32_t>(k);
    if (from >= 0 && back >= k) {
      CopyShort(to, out + from, n);
    } else if (from + k <= 0 && p + n <= kLzssWindowSize) {
      CopyShort(to, window + p, n);
    } else {
      // Across the read's start, or reading what it writes: byte by byte, each from where its
      // place was written last.
      for (std::int32_t i = 0; i < k; ++i) {
        to[i] = from + i >= 0 ? out[from + i]
                              : window[(p + static_cast<std::uint32_t>(i)) & kWindowMask];
      }
    }
    produced += k;
  }
  // The window takes the last bytes produced, ending at the write place, which it answers.
  std::uint32_t Finish() {
    const std::uint32_t end = Place();
    const std::int32_t kept = std::min(produced, kLzssWindowSize);
    const std::uint8_t* last = out + produced - kept;
    const std::uint32_t first = (end - static_cast<std::uint32_t>(kept)) & kWindowMask;
    const std::uint32_t before =
        std::min<std::uint32_t>(static_cast<std::uint32_t>(kept), kLzssWindowSize - first);
    std::memcpy(window + first, last, before);
    std::memcpy(window, last + before, static_cast<std::size_t>(kept) - before);
    return end;
  }
};

// Passing over, the bytes go to the window only, as they come.
template <>
struct TokenSink<false> {
  std::uint8_t* window;
  std::uint32_t place;
  std::int32_t produced = 0;

  TokenSink(std::uint8_t* window, std::uint32_t start, std::uint8_t*)
      : window(window), place(start) {}
  void Literal(std::uint8_t c) {
    window[place] = c;
    place = (place + 1) & kWindowMask;
    ++produced;
  }
  void Copy(std::uint32_t p, std::int32_t k) {
    const auto n = static_cast<std::uint32_t>(k);
    const std::uint32_t distance = (place - p) & kWindowMask;
    if (p + n <= kLzssWindowSize && place + n <= kLzssWindowSize &&
        (distance == 0 || distance >= n)) {
      if (distance != 0) CopyShort(window + place, window + p, n);
      place = (place + n) & kWindowMask;
    } else {
      for (std::uint32_t i = 0; i < n; ++i) {
        window[place] = window[(p + i) & kWindowMask];
        place = (place + 1) & kWindowMask;
      }
    }
    produced += k;
  }
  std::uint32_t Finish() const { return place; }
};

// Literals for as long as they come: nearly every token of data that does not compress (pictures,
// sound). A literal takes a whole word when its 9 bits run past the bits left, as Need would; the
// run ends where the token loop would: the output full, the block's last word taken, another kind
// of token, or a short last word, which Need reads.
template <class Sink>
void DecodeLiteralRun(TokenBits& bits, Sink& sink, std::int32_t wanted) {
  bool more = true;
  do {
    if (bits.bits < 9) {
      if (bits.inLeft < 4) break;
      bits.TakeWord();
      more = bits.inLeft > 0;
    }
    sink.Literal(static_cast<std::uint8_t>(bits.Take(9)));
  } while (more && sink.produced < wanted && bits.LiteralNext());
}

// A copy token's bytes that did not fit in the read: they go on at the next one.
struct CutCopy {
  std::int32_t& left;
  std::uint32_t& place;
};

// Copies what fits in the read of `length` bytes from window place p.
template <class Sink>
void StartCopy(Sink& sink, std::uint32_t p, std::int32_t length, std::int32_t wanted, CutCopy cut) {
  const std::int32_t k = std::min(length, wanted - sink.produced);
  sink.Copy(p, k);
  if (k < length) {
    cut.left = length - k;
    cut.place = (p + static_cast<std::uint32_t>(k)) & kWindowMask;
  }
}

// The rest of a copy that the last read cut: what fits in this one.
template <class Sink>
void ContinueCopy(Sink& sink, std::int32_t wanted, std::int32_t& left, std::uint32_t& place) {
  if (left <= 0) return;
  const std::int32_t k = std::min(left, wanted);
  sink.Copy(place, k);
  left -= k;
  place = (place + static_cast<std::uint32_t>(k)) & kWindowMask;
}

// Once the stream holds no whole word more: whether the bits left hold the next token whole (a
// literal takes 9 bits, the end 11, a copy 15); one they do not is no token of the stream.
bool TokenHeldWhole(const TokenBits& bits) {
  if (bits.bits <= 0) return false;
  if (bits.LiteralNext()) return bits.bits >= 9;
  if (bits.bits >= 11 && (bits.Peek(11) & kWindowMask) == 0) return true;
  return bits.bits >= kLzssCopyTokenBits;
}

// Decodes the next token other than a run of literals; false at the end token.
template <class Sink>
bool DecodeToken(TokenBits& bits, Sink& sink, std::int32_t wanted, CutCopy cut) {
  if (bits.bits >= kLzssCopyTokenBits && !bits.LiteralNext()) {
    // Enough bits for a copy: its fields are cut straight from the buffer.
    const std::uint32_t place = bits.Peek(11) & kWindowMask;
    if (place == 0) {
      bits.Take(11);
      return false;
    }
    const auto length = static_cast<std::int32_t>(bits.Take(kLzssCopyTokenBits) & 0xf) + 2;
    StartCopy(sink, place, length, wanted, cut);
    return true;
  }
  // Field by field, each taking a word when it runs past the bits left.
  bits.Need(1);
  if (bits.Take(1) != 0) {
    bits.Need(8);
    sink.Literal(static_cast<std::uint8_t>(bits.Take(8)));
    return true;
  }
  bits.Need(10);
  const std::uint32_t place = bits.Take(10);
  if (place == 0) return false;
  bits.Need(4);
  StartCopy(sink, place, static_cast<std::int32_t>(bits.Take(4)) + 2, wanted, cut);
  return true;
}

}  // namespace

std::int32_t CLzssDecoder::Init(std::int32_t version) {
  if (version != kLzssVersion) return kLzssWrongVersion;
  m_Ready = true;
  m_InputEnd = std::numeric_limits<std::int64_t>::max();
  return 0;
}

void CLzssDecoder::Release() {
  m_Ready = false;
  m_Started = false;
}

std::int32_t CLzssDecoder::SetCallbacks(LzssBlockCallback block, std::int32_t blockSize,
                                        void* user) {
  if (blockSize < kLzssMinBlockSize) return kLzssBlockTooSmall;
  m_Block = block;
  m_BlockSize = blockSize;
  m_User = user;
  return 0;
}

std::int32_t CLzssDecoder::Begin() {
  if (!m_Ready) return kLzssOutOfMemory;
  if (m_Started) return kLzssNotStarted;
  if (m_Block == nullptr) return kLzssNoCallback;
  const std::uint8_t* start = m_Block(8, m_User);
  if (start == nullptr) return kLzssNoBlock;

  const std::int32_t head = static_cast<std::int32_t>(ReadLe32(start));
  m_Stored = head < 0;
  if (m_Stored) {
    // The other half of the first request is already stored data.
    m_Size = static_cast<std::int32_t>(
        std::min<std::int64_t>(-std::int64_t{head}, std::numeric_limits<std::int32_t>::max()));
    m_In = start + 4;
    m_InLeft = 4;
  } else {
    m_Size = head;
    m_BitBuffer = std::uint64_t{ReadLe32(start + 4)} << 32;
    m_Bits = 32;
    m_In = nullptr;
    m_InLeft = 0;
  }
  m_Requested = 8;
  if (m_InputEnd < 8) {
    // A stream shorter than its first request: a head it does not hold whole is a stream of
    // nothing, and a word it does not hold whole is no input.
    if (m_InputEnd < kLzssHeadSize) {
      m_Stored = false;
      m_Size = 0;
    }
    m_BitBuffer = 0;
    m_Bits = 0;
    m_InLeft = m_Stored ? static_cast<std::int32_t>(m_InputEnd - kLzssHeadSize) : 0;
    m_Requested = kLzssHeadSize + m_InLeft;
  }
  // A zeroed window makes a stream that refers to unwritten places decode the same every time.
  std::memset(m_Window, 0, sizeof m_Window);
  m_WritePos = 1;
  m_CopyLeft = 0;
  m_CopyPos = 0;
  m_EndToken = false;
  m_Produced = 0;
  m_Started = true;
  return m_Size;
}

std::int32_t CLzssDecoder::End() {
  if (!m_Started) return kLzssNotStarted;
  m_Started = false;
  return 0;
}

void CLzssDecoder::Save(LzssCheckpoint& checkpoint) const {
  std::memcpy(checkpoint.window, m_Window, sizeof m_Window);
  checkpoint.writePos = m_WritePos;
  checkpoint.bitBuffer = m_BitBuffer;
  checkpoint.bits = m_Bits;
  checkpoint.copyLeft = m_CopyLeft;
  checkpoint.copyPos = m_CopyPos;
  checkpoint.endToken = m_EndToken;
  checkpoint.produced = m_Produced;
  checkpoint.input = m_Requested - m_InLeft;
}

void CLzssDecoder::Resume(const LzssCheckpoint& checkpoint) {
  std::memcpy(m_Window, checkpoint.window, sizeof m_Window);
  m_WritePos = checkpoint.writePos;
  m_BitBuffer = checkpoint.bitBuffer;
  m_Bits = checkpoint.bits;
  m_CopyLeft = checkpoint.copyLeft;
  m_CopyPos = checkpoint.copyPos;
  m_EndToken = checkpoint.endToken;
  m_Produced = checkpoint.produced;
  m_Requested = checkpoint.input;
  m_In = nullptr;
  m_InLeft = 0;
}

std::int32_t CLzssDecoder::Read(void* buffer, std::int32_t count) {
  if (!m_Started) return kLzssNotStarted;
  return Produce<true>(static_cast<std::uint8_t*>(buffer), count);
}

std::int32_t CLzssDecoder::Discard(std::int32_t count) {
  if (!m_Started) return kLzssNotStarted;
  return Produce<false>(nullptr, count);
}

template <bool kOutput>
std::int32_t CLzssDecoder::Produce(std::uint8_t* out, std::int32_t count) {
  if (count <= 0) return 0;
  std::int32_t wanted = std::min(count, m_Size - m_Produced);
  const std::int32_t beyondEnd = count - wanted;
  while (wanted > 0 && !m_EndToken) {
    if (m_InLeft <= 0) {
      if (InputSpent()) {
        if (!m_Stored) {
          const std::int32_t done = DecodeTokens<kOutput, true>(out, wanted);
          m_Produced += done;
          wanted -= done;
        }
        break;
      }
      const std::int32_t request = wanted >= m_BlockSize ? m_BlockSize : (wanted & ~3) + 4;
      m_In = m_Block(request, m_User);
      if (m_In == nullptr) {
        m_InLeft = 0;
        return kLzssNoBlock;
      }
      KeepInputBeforeEnd(request);
    }
    const std::int32_t done =
        m_Stored ? CopyStored<kOutput>(out, wanted) : DecodeTokens<kOutput, false>(out, wanted);
    m_Produced += done;
    wanted -= done;
    if constexpr (kOutput) out += done;
  }
  return wanted + beyondEnd;
}

void CLzssDecoder::KeepInputBeforeEnd(std::int32_t request) {
  std::int64_t usable = std::min<std::int64_t>(request, std::max<std::int64_t>(
                                                            m_InputEnd - m_Requested, 0));
  // Token words are read from 4-byte places, top byte first: a word cut short holds no token bit.
  if (!m_Stored && usable < request) usable &= ~std::int64_t{3};
  m_InLeft = static_cast<std::int32_t>(usable);
  m_Requested += usable;
}

template <bool kOutput>
std::int32_t CLzssDecoder::CopyStored(std::uint8_t* out, std::int32_t wanted) {
  const std::int32_t n = std::min(wanted, m_InLeft);
  if constexpr (kOutput) std::memcpy(out, m_In, static_cast<std::size_t>(n));
  m_In += n;
  m_InLeft -= n;
  return n;
}

template <bool kOutput, bool kLastBits>
std::int32_t CLzssDecoder::DecodeTokens(std::uint8_t* out, std::int32_t wanted) {
  TokenBits bits{m_BitBuffer, m_Bits, m_In, m_InLeft};
  TokenSink<kOutput> sink{m_Window, m_WritePos, out};

  ContinueCopy(sink, wanted, m_CopyLeft, m_CopyPos);
  while (sink.produced < wanted && (kLastBits ? TokenHeldWhole(bits) : bits.inLeft > 0)) {
    if (!kLastBits && bits.LiteralRunStarts()) {
      DecodeLiteralRun(bits, sink, wanted);
      continue;
    }
    if (!DecodeToken(bits, sink, wanted, CutCopy{m_CopyLeft, m_CopyPos})) {
      m_EndToken = true;
      break;
    }
  }

  m_WritePos = sink.Finish();
  m_BitBuffer = bits.buffer;
  m_Bits = bits.bits;
  m_In = bits.in;
  m_InLeft = bits.inLeft;
  return sink.produced;
}
