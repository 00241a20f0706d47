/*
 * Encodes bytes into the compressed-entry format, or stores them as they are, through the block
 * callback. Write fills a lookahead starting at window place 1; after that, each byte moves the
 * window one place on (Advance), and a binary tree of places, keyed by the bytes starting at each,
 * gives the longest earlier match. Tokens are packed into 32-bit words from the top bit and leave
 * as little-endian bytes through PutByte. End flushes the lookahead and adds the end token, then
 * restarts the sink to write the head into the four bytes Begin reserved. Calls go Init,
 * SetCallbacks, Begin, Write, End.
 */
#include "core/bigfile/lzss_encoder.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/system/byte_order.h"

namespace {

constexpr std::uint32_t kWindowMask = kLzssWindowSize - 1;

// Caps a count at the largest int32_t; the counts passed here only grow from 0.
std::int32_t Clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(v, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::int32_t CLzssEncoder::Init(std::int32_t version) {
  if (version != kLzssVersion) return kLzssWrongVersion;
  m_Ready = true;
  return 0;
}

void CLzssEncoder::Release() {
  m_Ready = false;
  m_Started = false;
}

std::int32_t CLzssEncoder::SetCallbacks(LzssBlockCallback block, LzssRestartCallback restart,
                                        std::int32_t blockSize, void* user) {
  if (blockSize < kLzssMinBlockSize) return kLzssBlockTooSmall;
  m_Block = block;
  m_Restart = restart;
  m_BlockSize = blockSize;
  m_User = user;
  return 0;
}

std::int32_t CLzssEncoder::Begin(bool stored) {
  if (!m_Ready) return kLzssOutOfMemory;
  if (m_Started) return kLzssNotStarted;
  if (m_Block == nullptr || m_Restart == nullptr) return kLzssNoCallback;
  // A request of 0 bytes takes nothing and only fetches the first block to fill.
  m_Out = m_Block(0, m_User);
  if (m_Out == nullptr) return kLzssNoBlock;

  m_OutUsed = 0;
  m_Written = 0;
  m_Coded = 0;
  m_Failed = false;
  m_StoredKind = stored;
  std::memset(m_Window, 0, sizeof m_Window);
  std::memset(m_Parent, 0, sizeof m_Parent);
  std::memset(m_First, 0, sizeof m_First);
  std::memset(m_Second, 0, sizeof m_Second);
  m_Current = 1;
  m_LookaheadCount = 0;
  m_MatchLength = 0;
  m_MatchPosition = 0;
  m_Pending = 0;
  m_Filling = true;
  m_Word = 0;
  m_WordBits = 0;
  m_Started = true;
  PutWord(0);  // room for the head, written by End
  return 0;
}

std::int32_t CLzssEncoder::Write(const void* data, std::int32_t count) {
  if (!m_Started) return kLzssNotStarted;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (std::int32_t i = 0; i < count && !m_Failed; ++i) {
    ++m_Coded;
    if (m_StoredKind) {
      PutByte(bytes[i]);
    } else if (m_Filling) {
      // Filling starts at place 1, the place m_Current starts at, so place 0 stays out of the
      // tree.
      m_Window[1 + m_LookaheadCount++] = bytes[i];
      if (m_LookaheadCount == kLookahead) StartCoding();
    } else {
      Advance(&bytes[i]);
    }
  }
  return m_Failed ? kLzssNoBlock : 0;
}

std::int32_t CLzssEncoder::End() {
  if (!m_Started) return kLzssNotStarted;
  if (!m_StoredKind) {
    if (m_Filling && m_LookaheadCount > 0) StartCoding();
    while (m_LookaheadCount > 0 && !m_Failed) Advance(nullptr);
    // The end token is a flag 0 and position 0: the zero bits after the last token, or a zero word.
    const std::uint32_t unused = 32 - m_WordBits;
    PutWord(m_Word);
    // More than 11 free bits in the last word already hold the end token as zeros. Example: 25
    // bits used leaves 7, so a whole zero word follows.
    if (unused <= 11) PutWord(0);
  }
  m_Started = false;
  if (m_Failed) return kLzssNoBlock;
  if (m_OutUsed > 0) {
    // The last, partial block is handed over before the restart; a head-only stream skips this.
    m_Out = m_Block(m_OutUsed, m_User);
    if (m_Out == nullptr) return kLzssNoBlock;
  }
  m_Restart(0, m_User);
  // Stored streams get a negative head, compressed ones the input size; both count input bytes,
  // not output.
  const std::int32_t head = m_StoredKind ? -Clamp32(m_Coded) : Clamp32(m_Coded);
  WriteLe32(m_Out, static_cast<std::uint32_t>(head));
  if (m_Block(4, m_User) == nullptr) return kLzssNoBlock;
  return Clamp32(m_Written);
}

void CLzssEncoder::StartCoding() {
  m_Filling = false;
  m_First[kTreeRoot] = 1;
  m_Parent[1] = kTreeRoot;
  m_MatchLength = 0;
  EmitToken();
}

void CLzssEncoder::EmitToken() {
  // Near the end the match can run past the real bytes in the lookahead. Example: a 5-byte match
  // with 3 bytes left becomes a 3-byte copy.
  const std::uint32_t length = std::min(m_MatchLength, m_LookaheadCount);
  // A copy holds at least 2 bytes, so a match of 0 or 1 goes out as a literal.
  if (length <= 1) {
    PutBits(1, 1);
    PutBits(m_Window[m_Current], 8);
    m_Pending = 1;
  } else {
    PutBits(0, 1);
    PutBits(m_MatchPosition, 10);
    PutBits(length - 2, 4);
    // m_Pending counts the bytes this token covers; Advance emits the next token once they have
    // all left the lookahead.
    m_Pending = length;
  }
}

// One byte leaves the lookahead: the place it will be overwritten from leaves the tree, the next
// input byte (if any) enters, and the new current place is searched and added.
void CLzssEncoder::Advance(const std::uint8_t* next) {
  // The slot just past the lookahead holds the oldest byte and takes the next input byte, so it
  // must leave the tree before its bytes change.
  const std::uint32_t oldest = (m_Current + kLookahead) & kWindowMask;
  Remove(oldest);
  if (next != nullptr) {
    m_Window[oldest] = *next;
  } else {
    --m_LookaheadCount;
  }
  m_Current = (m_Current + 1) & kWindowMask;
  if (m_LookaheadCount > 0) {
    if (m_Current != 0) {
      Search(m_Current);
    } else {
      m_MatchLength = 0;  // place 0 is never searched: its byte goes out as a literal
    }
  }
  if (--m_Pending == 0 && m_LookaheadCount > 0) EmitToken();
}

void CLzssEncoder::Search(std::uint32_t r) {
  // The new place starts as a leaf with no children.
  m_First[r] = 0;
  m_Second[r] = 0;
  m_MatchLength = 0;
  std::uint32_t p = m_First[kTreeRoot];
  if (p == 0) {
    m_First[kTreeRoot] = static_cast<std::uint16_t>(r);
    m_Parent[r] = kTreeRoot;
    return;
  }
  for (;;) {
    std::uint32_t i = 0;
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    for (; i < kLookahead; ++i) {
      a = m_Window[(r + i) & kWindowMask];
      b = m_Window[(p + i) & kWindowMask];
      if (a != b) break;
    }
    // Among equal lengths the place met later on the path wins.
    if (i >= m_MatchLength) {
      m_MatchLength = i;
      m_MatchPosition = p;
    }
    if (i == kLookahead) {
      // r takes p's place; p leaves the tree.
      m_Parent[r] = m_Parent[p];
      m_First[r] = m_First[p];
      m_Second[r] = m_Second[p];
      if (m_First[p] != 0) m_Parent[m_First[p]] = static_cast<std::uint16_t>(r);
      if (m_Second[p] != 0) m_Parent[m_Second[p]] = static_cast<std::uint16_t>(r);
      const std::uint32_t up = m_Parent[p];
      if (m_First[up] == p) {
        m_First[up] = static_cast<std::uint16_t>(r);
      } else {
        m_Second[up] = static_cast<std::uint16_t>(r);
      }
      m_Parent[p] = 0;
      return;
    }
    // The branch is chosen by the top bit of the byte difference a - b at the first mismatch.
    std::uint16_t* link =
        (static_cast<std::uint8_t>(a - b) & 0x80) != 0 ? &m_Second[p] : &m_First[p];
    if (*link == 0) {
      *link = static_cast<std::uint16_t>(r);
      m_Parent[r] = static_cast<std::uint16_t>(p);
      return;
    }
    p = *link;
  }
}

void CLzssEncoder::Remove(std::uint32_t p) {
  // Place 0 is never added, and a parent of 0 marks a place not in the tree (Begin clears all,
  // removal clears p), so removing it twice does nothing.
  if (p == 0 || m_Parent[p] == 0) return;
  std::uint32_t q;
  if (m_Second[p] == 0) {
    q = m_First[p];
  } else if (m_First[p] == 0) {
    q = m_Second[p];
  } else {
    // The replacement is the end of the first-child chain below p's second child.
    q = m_Second[p];
    if (m_First[q] != 0) {
      do {
        q = m_First[q];
      } while (m_First[q] != 0);
      m_First[m_Parent[q]] = m_Second[q];
      if (m_Second[q] != 0) m_Parent[m_Second[q]] = m_Parent[q];
      m_Second[q] = m_Second[p];
      m_Parent[m_Second[p]] = static_cast<std::uint16_t>(q);
    }
    m_First[q] = m_First[p];
    m_Parent[m_First[p]] = static_cast<std::uint16_t>(q);
  }
  const std::uint32_t up = m_Parent[p];
  if (q != 0) m_Parent[q] = static_cast<std::uint16_t>(up);
  if (m_First[up] == p) {
    m_First[up] = static_cast<std::uint16_t>(q);
  } else {
    m_Second[up] = static_cast<std::uint16_t>(q);
  }
  m_Parent[p] = 0;
}

// Fields fill each word from its top bit; one that does not fit continues in the next word.
void CLzssEncoder::PutBits(std::uint32_t value, std::uint32_t count) {
  const std::uint32_t free = 32 - m_WordBits;
  if (count < free) {
    m_Word |= value << (free - count);
    m_WordBits += count;
    return;
  }
  // Example: 28 bits used and 8 to put: the top 4 fill this word, and the low 4 start the next.
  const std::uint32_t low = count - free;
  m_Word |= value >> low;
  PutWord(m_Word);
  // With low == 0 the field fit exactly, and a shift by 32 would be undefined.
  m_Word = low == 0 ? 0 : value << (32 - low);
  m_WordBits = low;
}

void CLzssEncoder::PutWord(std::uint32_t word) {
  for (int i = 0; i < 4; ++i) PutByte(static_cast<std::uint8_t>(word >> (8 * i)));
}

void CLzssEncoder::PutByte(std::uint8_t byte) {
  if (m_Failed) return;
  m_Out[m_OutUsed++] = byte;
  ++m_Written;
  // Each full block goes to the callback; after a failure, later bytes are dropped and Write and
  // End answer -8.
  if (m_OutUsed == m_BlockSize) {
    m_Out = m_Block(m_BlockSize, m_User);
    m_OutUsed = 0;
    if (m_Out == nullptr) m_Failed = true;
  }
}
