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

}  // namespace

std::int32_t CLzssDecoder::Init(std::int32_t version) {
  if (version != kLzssVersion) return kLzssWrongVersion;
  m_Ready = true;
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
  // A zeroed window makes a stream that refers to unwritten places decode the same every time.
  std::memset(m_Window, 0, sizeof m_Window);
  m_Requested = 8;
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
      const std::int32_t request = wanted >= m_BlockSize ? m_BlockSize : (wanted & ~3) + 4;
      m_In = m_Block(request, m_User);
      if (m_In == nullptr) {
        m_InLeft = 0;
        return kLzssNoBlock;
      }
      m_InLeft = request;
      m_Requested += request;
    }
    const std::int32_t done =
        m_Stored ? CopyStored<kOutput>(out, wanted) : DecodeTokens<kOutput>(out, wanted);
    m_Produced += done;
    wanted -= done;
    if constexpr (kOutput) out += done;
  }
  return wanted + beyondEnd;
}

template <bool kOutput>
std::int32_t CLzssDecoder::CopyStored(std::uint8_t* out, std::int32_t wanted) {
  const std::int32_t n = std::min(wanted, m_InLeft);
  if constexpr (kOutput) std::memcpy(out, m_In, static_cast<std::size_t>(n));
  m_In += n;
  m_InLeft -= n;
  return n;
}

template <bool kOutput>
std::int32_t CLzssDecoder::DecodeTokens(std::uint8_t* out, std::int32_t wanted) {
  std::uint8_t* const window = m_Window;
  std::uint32_t w = m_WritePos;
  std::uint64_t bitBuffer = m_BitBuffer;
  std::int32_t bits = m_Bits;
  const std::uint8_t* in = m_In;
  std::int32_t inLeft = m_InLeft;
  std::int32_t produced = 0;

  // Reading, the bytes go straight to `out`, which is the history for what this call produced;
  // the window holds the rest and takes the last of `out` at the end. Passing over, the window
  // is written as it goes. Every byte advances the write place by one, so it follows `produced`.
  const std::uint32_t w0 = w;
  auto place = [&] {
    if constexpr (kOutput) return (w0 + static_cast<std::uint32_t>(produced)) & kWindowMask;
    return w;
  };

  // Copies k bytes from window place p; a copy may read what it has just written.
  auto copy = [&](std::uint32_t p, std::int32_t k) {
    const auto n = static_cast<std::uint32_t>(k);
    if constexpr (kOutput) {
      std::uint8_t* const dst = out + produced;
      // Place p was last written `back` bytes before the next one (a whole window at distance 0).
      const std::int32_t back = static_cast<std::int32_t>((place() - p - 1) & kWindowMask) + 1;
      const std::int32_t from = produced - back;
      if (from >= 0 && back >= k) {
        CopyShort(dst, out + from, n);
      } else if (from + k <= 0 && p + n <= kLzssWindowSize) {
        CopyShort(dst, window + p, n);
      } else {
        // Across the read's start, or reading what it writes: byte by byte, each from where
        // its place was written last.
        for (std::int32_t i = 0; i < k; ++i) {
          dst[i] = from + i >= 0 ? out[from + i]
                                 : window[(p + static_cast<std::uint32_t>(i)) & kWindowMask];
        }
      }
    } else {
      const std::uint32_t distance = (w - p) & kWindowMask;
      if (p + n <= kLzssWindowSize && w + n <= kLzssWindowSize &&
          (distance == 0 || distance >= n)) {
        if (distance != 0) CopyShort(window + w, window + p, n);
        w = (w + n) & kWindowMask;
      } else {
        for (std::uint32_t i = 0; i < n; ++i) {
          window[w] = window[(p + i) & kWindowMask];
          w = (w + 1) & kWindowMask;
        }
      }
    }
    produced += k;
  };

  if (m_CopyLeft > 0) {
    const std::int32_t k = std::min(m_CopyLeft, wanted);
    copy(m_CopyPos, k);
    m_CopyLeft -= k;
    m_CopyPos = (m_CopyPos + static_cast<std::uint32_t>(k)) & kWindowMask;
  }

  // A new word is taken only when a field runs past the bits left, as the format's reader does;
  // a short last word of a block reads as if padded with zeros, never past the block.
  auto need = [&](std::int32_t k) {
    if (bits >= k) return;
    std::uint32_t word = 0;
    if (inLeft >= 4) {
      word = ReadLe32(in);
      in += 4;
      inLeft -= 4;
    } else {
      for (std::int32_t i = 0; i < inLeft; ++i) word |= std::uint32_t{in[i]} << (8 * i);
      in += inLeft;
      inLeft = 0;
    }
    bitBuffer |= std::uint64_t{word} << (32 - bits);
    bits += 32;
  };
  auto take = [&](std::int32_t k) {
    const auto v = static_cast<std::uint32_t>(bitBuffer >> (64 - k));
    bitBuffer <<= k;
    bits -= k;
    return v;
  };

  auto literal = [&](std::uint8_t c) {
    if constexpr (kOutput) {
      out[produced] = c;
    } else {
      window[w] = c;
      w = (w + 1) & kWindowMask;
    }
    ++produced;
  };
  auto startCopy = [&](std::uint32_t p, std::int32_t length) {
    const std::int32_t k = std::min(length, wanted - produced);
    copy(p, k);
    if (k < length) {
      m_CopyLeft = length - k;
      m_CopyPos = (p + static_cast<std::uint32_t>(k)) & kWindowMask;
    }
  };

  while (produced < wanted && inLeft > 0) {
    if ((bitBuffer >> 63) != 0 && bits > 0 && (bits >= 9 || inLeft >= 4)) {
      // A run of literals, nearly every token of data that does not compress (pictures, sound).
      // A literal takes a whole word when its 9 bits run past the bits left, as need() would;
      // the run ends where the token loop would: the output full, the block's last word taken,
      // another kind of token, or a short last word, which need() reads.
      bool more = true;
      do {
        if (bits < 9) {
          if (inLeft < 4) break;
          bitBuffer |= std::uint64_t{ReadLe32(in)} << (32 - bits);
          bits += 32;
          in += 4;
          inLeft -= 4;
          more = inLeft > 0;
        }
        literal(static_cast<std::uint8_t>(bitBuffer >> 55));
        bitBuffer <<= 9;
        bits -= 9;
      } while (more && produced < wanted && (bitBuffer >> 63) != 0);
      continue;
    }
    if (bits >= kLzssCopyTokenBits && (bitBuffer >> 63) == 0) {
      // Enough bits for a copy: fields are cut straight from the buffer.
      const auto p = static_cast<std::uint32_t>(bitBuffer >> 53) & kWindowMask;
      if (p == 0) {
        take(11);
        m_EndToken = true;
        break;
      }
      const auto length = static_cast<std::int32_t>((bitBuffer >> 49) & 0xf) + 2;
      take(kLzssCopyTokenBits);
      startCopy(p, length);
      continue;
    }
    need(1);
    if (take(1) != 0) {
      need(8);
      literal(static_cast<std::uint8_t>(take(8)));
      continue;
    }
    need(10);
    const std::uint32_t p = take(10);
    if (p == 0) {
      m_EndToken = true;
      break;
    }
    need(4);
    startCopy(p, static_cast<std::int32_t>(take(4)) + 2);
  }

  if constexpr (kOutput) {
    // The window takes the last bytes produced, ending at the write place.
    w = place();
    const std::int32_t kept = std::min(produced, kLzssWindowSize);
    const std::uint8_t* last = out + produced - kept;
    const std::uint32_t start = (w - static_cast<std::uint32_t>(kept)) & kWindowMask;
    const std::uint32_t first =
        std::min<std::uint32_t>(static_cast<std::uint32_t>(kept), kLzssWindowSize - start);
    std::memcpy(window + start, last, first);
    std::memcpy(window, last + first, static_cast<std::size_t>(kept) - first);
  }
  m_WritePos = w;
  m_BitBuffer = bitBuffer;
  m_Bits = bits;
  m_In = in;
  m_InLeft = inLeft;
  return produced;
}
