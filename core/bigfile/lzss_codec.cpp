/*
 * Decodes an LZSS stream forward and, after a backward seek, serves reads from a cache of decoded
 * blocks. Forward reads go through Produce, which, when checkpointing is on, stops at each
 * kLzssCheckpointSpacing boundary to save the decoder's state into the shared LzssDecodedStream. A
 * backward seek turns on keeping mode until End or the next Begin. Read then goes through
 * ReadKept, which takes each block from the cache or decodes it by restarting the decoder at the
 * nearest checkpoint. Codecs on one stream can share that cache through ShareWith, so the blocks
 * and checkpoints one decodes serve the other.
 */
#include "core/bigfile/lzss_codec.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Counts bytes produced by every codec in the process, including discarded and re-decoded ones.
// DecodedBytes reads it.
std::atomic<std::int64_t> s_DecodedBytes{0};

}  // namespace

std::int32_t CLzssCodec::Init(std::int32_t version) {
  if (version != kLzssVersion) return kLzssWrongVersion;
  m_Decoder.Init(version);
  m_Encoder.Init(version);
  return 0;
}

void CLzssCodec::Release() {
  m_Decoder.Release();
  m_Encoder.Release();
}

std::int32_t CLzssCodec::SetCallbacks(LzssBlockCallback block, LzssRestartCallback restart,
                                      std::int32_t blockSize, void* user) {
  if (blockSize < kLzssMinBlockSize) return kLzssBlockTooSmall;
  m_Decoder.SetCallbacks(block, blockSize, user);
  m_Encoder.SetCallbacks(block, restart, blockSize, user);
  m_Restart = restart;
  m_User = user;
  // Checkpoints are taken only when the block size is a multiple of 4. Without them, KeptBlock
  // finds no checkpoint and each uncached block is decoded again from the stream's start.
  m_Checkpointed = blockSize % 4 == 0;
  return 0;
}

std::int64_t CLzssCodec::DecodedBytes() { return s_DecodedBytes.load(std::memory_order_relaxed); }

std::int32_t CLzssCodec::Begin(std::int32_t direction) {
  if (Started()) return kLzssNotStarted;
  if (direction == kLzssDecode) {
    Forget();
    const std::int32_t size = m_Decoder.Begin();
    if (size >= 0) {
      m_Kind = m_Decoder.Stored() ? 2 : 1;
      // A fresh cache on each Begin, so blocks from an earlier decode are never served. ShareWith
      // may replace it before anything is produced.
      m_Decoded = std::make_shared<LzssDecodedStream>();
    }
    return size;
  }
  if (direction != kLzssEncode && direction != kLzssEncodeStored) return kLzssNotDecoding;
  const std::int32_t result = m_Encoder.Begin(direction == kLzssEncodeStored);
  if (result >= 0) m_Kind = direction;
  return result;
}

std::int32_t CLzssCodec::Read(void* buffer, std::int32_t count) {
  if (!Decoding()) return kLzssNotDecoding;
  if (!m_Decoder.Started()) return kLzssNotStarted;
  if (m_Keeping) return ReadKept(static_cast<std::uint8_t*>(buffer), count);
  return Produce<true>(static_cast<std::uint8_t*>(buffer), count);
}

bool CLzssCodec::ShareWith(const CLzssCodec& other) {
  // Sharing is refused once this codec has produced bytes or is keeping, and when the two codecs
  // differ on whether they take checkpoints.
  if (!Decoding() || !m_Decoder.Started() || !other.Decoding() || !other.m_Decoder.Started() ||
      m_Decoder.Produced() != 0 || m_Keeping || other.m_Checkpointed != m_Checkpointed) {
    return false;
  }
  m_Decoded = other.m_Decoded;
  return true;
}

void CLzssCodec::Forget() {
  m_Decoded.reset();
  m_Keeping = false;
  m_Position = 0;
}

std::int32_t CLzssCodec::ReadKept(std::uint8_t* out, std::int32_t count) {
  std::int32_t left = std::max(count, 0);
  while (left > 0) {
    // Block k holds the decoded bytes from k*spacing up to (k+1)*spacing. A block shorter than the
    // spacing is the stream's last.
    const std::int64_t k = m_Position / kLzssCheckpointSpacing;
    const std::int64_t at = m_Position % kLzssCheckpointSpacing;
    std::int32_t error = 0;
    const std::vector<std::uint8_t>* block = KeptBlock(k, &error);
    if (block == nullptr) return error;
    const auto held = static_cast<std::int64_t>(block->size());
    // At or past the last block's end nothing more can be given, and the rest is returned as not
    // delivered.
    if (at >= held) break;
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(left, held - at));
    std::memcpy(out, block->data() + at, static_cast<std::size_t>(n));
    out += n;
    left -= n;
    m_Position += n;
    if (held < kLzssCheckpointSpacing && at + n == held) break;  // the stream's end
  }
  return left;
}

const std::vector<std::uint8_t>* CLzssCodec::KeptBlock(std::int64_t k, std::int32_t* error) {
  const auto index = static_cast<std::size_t>(k);
  auto& blocks = m_Decoded->blocks;
  const auto& checkpoints = m_Decoded->checkpoints;
  if (index < blocks.size() && blocks[index]) return &*blocks[index];
  const std::int64_t start = k * kLzssCheckpointSpacing;
  std::vector<std::uint8_t> bytes;
  if (m_Decoder.Produced() != start) {
    // Checkpoint j stands at (j+1)*spacing, so checkpoints[k-1] is exactly at block k's start; if
    // fewer are taken, the last one is the nearest. Example: k=3 with two checkpoints gives index
    // 1, which is at 2*spacing.
    const std::int64_t nearest =
        std::min<std::int64_t>(k, static_cast<std::int64_t>(checkpoints.size())) - 1;
    const LzssCheckpoint* from =
        nearest >= 0 ? &checkpoints[static_cast<std::size_t>(nearest)] : nullptr;
    const std::int64_t fromPosition = from != nullptr ? from->produced : 0;
    // The decoder is rewound only when it is past the block's start or behind the nearest
    // checkpoint. From anywhere in between it just decodes forward.
    if (m_Decoder.Produced() > start || m_Decoder.Produced() < fromPosition) {
      *error = Restart(from);
      if (*error < 0) return nullptr;
    }
  }
  std::int32_t missing = 0;
  if (m_Decoder.Produced() < start) {
    missing = Produce<false>(nullptr, static_cast<std::int32_t>(start - m_Decoder.Produced()));
  }
  if (missing == 0) {
    bytes.resize(kLzssCheckpointSpacing);
    missing = Produce<true>(bytes.data(), kLzssCheckpointSpacing);
    bytes.resize(static_cast<std::size_t>(kLzssCheckpointSpacing - std::max(missing, 0)));
  } else if (missing > 0) {
    missing = 0;  // the stream ends before the block: it holds nothing
  }
  if (missing < 0) {
    *error = missing;
    return nullptr;
  }
  // Slots before index stay empty until those blocks are read.
  if (blocks.size() <= index) blocks.resize(index + 1);
  blocks[index] = std::move(bytes);
  return &*blocks[index];
}

template <bool kOutput>
std::int32_t CLzssCodec::Produce(std::uint8_t* out, std::int32_t count) {
  std::int32_t left = std::max(count, 0);
  auto& checkpoints = m_Decoded->checkpoints;
  while (left > 0) {
    // Reads stop at the next checkpoint's place, so that it is taken there. A codec sharing the
    // checkpoints stops only at the first none of them has taken yet.
    const std::int64_t mark =
        (static_cast<std::int64_t>(checkpoints.size()) + 1) * kLzssCheckpointSpacing;
    const std::int64_t before = m_Decoder.Produced();
    // Example: spacing 4096, one checkpoint taken, decoder at 5000, left 10000. The mark is 8192,
    // so the step is 3192, and a checkpoint is saved at 8192 before the next step.
    const std::int32_t step =
        m_Checkpointed && mark > before
            ? static_cast<std::int32_t>(std::min<std::int64_t>(left, mark - before))
            : left;
    const std::int32_t missing = kOutput ? m_Decoder.Read(out, step) : m_Decoder.Discard(step);
    s_DecodedBytes.fetch_add(m_Decoder.Produced() - before, std::memory_order_relaxed);
    if (missing < 0) return missing;
    if (m_Checkpointed && m_Decoder.Produced() == mark) {
      checkpoints.emplace_back();
      m_Decoder.Save(checkpoints.back());
    }
    // A short step means the stream ended. The result is the part of count not produced: left 100,
    // step 100, missing 40 gives 40.
    if (missing > 0) return left - (step - missing);
    left -= step;
    if constexpr (kOutput) out += step;
  }
  return 0;
}

std::int32_t CLzssCodec::Restart(const LzssCheckpoint* checkpoint) {
  if (m_Restart == nullptr) return kLzssNoCallback;
  if (checkpoint != nullptr) {
    m_Restart(static_cast<std::int32_t>(checkpoint->input), m_User);
    m_Decoder.Resume(*checkpoint);
    return 0;
  }
  // Without a checkpoint, the input is rewound to offset 0 and the decoder is begun anew. Begin's
  // size is dropped on success.
  m_Restart(0, m_User);
  m_Decoder.End();
  const std::int32_t size = m_Decoder.Begin();
  return size < 0 ? size : 0;
}

std::int32_t CLzssCodec::Write(const void* data, std::int32_t count) {
  if (Decoding()) return kLzssNotDecoding;
  return m_Encoder.Write(data, count);
}

std::int32_t CLzssCodec::Seek(std::int32_t offset, std::int32_t origin) {
  if (!Decoding()) return kLzssNotDecoding;
  if (!m_Decoder.Started()) return kLzssNotStarted;
  const std::int64_t position = m_Keeping ? m_Position : m_Decoder.Produced();
  std::int64_t distance;
  switch (origin) {
    case 0:
      distance = std::int64_t{offset} - position;
      break;
    case 1:
      distance = offset;
      break;
    case 2:
      // This makes the target Size() - offset.
      distance = std::int64_t{m_Decoder.Size()} - offset - position;
      break;
    default:
      // An unknown origin leaves the position unchanged and returns it.
      return static_cast<std::int32_t>(position);
  }
  // Clamped to 0 through Size(), or through the current position if that is already past Size().
  const std::int64_t target = std::clamp<std::int64_t>(
      position + distance, 0, std::max<std::int64_t>(m_Decoder.Size(), position));
  // Backward moves, and any move while keeping, only set the position, and ReadKept decodes
  // lazily. Forward moves while streaming discard decoded bytes up to the target.
  if (m_Keeping || target < position) {
    if (m_Restart == nullptr) return kLzssNoCallback;
    m_Keeping = true;
    m_Position = target;
    return static_cast<std::int32_t>(target);
  }
  const std::int32_t result =
      Produce<false>(nullptr, static_cast<std::int32_t>(target - m_Decoder.Produced()));
  if (result < 0) return result;
  return m_Decoder.Produced();
}

std::int32_t CLzssCodec::Tell() const {
  if (!Started()) return kLzssNotStarted;
  // While encoding the position is always 0.
  if (!Decoding()) return 0;
  return m_Keeping ? static_cast<std::int32_t>(m_Position) : m_Decoder.Produced();
}

std::int32_t CLzssCodec::End() {
  if (m_Encoder.Started()) return m_Encoder.End();
  // Ending drops this codec's hold on the shared cache and leaves keeping mode.
  Forget();
  return m_Decoder.End();
}
