#include "vyx/frame_cache.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>

#include "vyx/body.h"
#include "vyx/convert.h"
#include "vyx/validate.h"

namespace vyx {

namespace {

constexpr std::size_t kStreamStart = 8;  // a stream follows the record's 8-byte header

struct Cache {
  std::unique_ptr<std::uint8_t[]> buffer;
  std::size_t capacity = 0;
  const std::uint8_t* record = nullptr;
  std::int32_t group = -1;
  std::int32_t frame = -1;
  // The flags the frame was checked and converted for: a body loaded into the same memory
  // without a flush must not read it with another layout.
  std::uint32_t flags = 0;

  void Forget() {
    record = nullptr;
    group = -1;
    frame = -1;
  }
};

Cache g_Cache;
LzCodec g_Codec;

// The codec reads a stream in memory: consecutive addresses from the stream's head on.
const std::uint8_t* g_MemoryPosition = nullptr;

std::uint8_t* ReadMemory(std::int32_t count, void*) {
  const std::uint8_t* block = g_MemoryPosition;
  g_MemoryPosition += count;
  return const_cast<std::uint8_t*>(block);
}

// The unpacked size of a stream: its head, or minus the head for a stored stream; -1 for a head
// that gives no size.
std::int64_t UnpackedSize(const std::uint8_t* stream) {
  const auto head = static_cast<std::int32_t>(ReadLe32(stream));
  if (head == std::numeric_limits<std::int32_t>::min()) return -1;
  return head < 0 ? -std::int64_t{head} : std::int64_t{head};
}

// Unpacks the stream after `record`'s header into out[8 ..] (8 + size bytes); false when the
// codec fails or produces fewer bytes.
bool Unpack(LzCodec& codec, const std::uint8_t* record, std::int64_t size, std::uint8_t* out) {
  g_MemoryPosition = record + kStreamStart;
  const auto chunk = static_cast<std::int32_t>(std::clamp<std::int64_t>(
      size + 8, kLzssMinBlockSize, std::numeric_limits<std::int32_t>::max()));
  if (codec.SetCallbacks(&ReadMemory, &ReadMemory, chunk, nullptr) != 0) return false;
  if (codec.Open(LzCodec::kModeRead) != size) {
    codec.Close();
    return false;
  }
  std::copy_n(record, kStreamStart, out);
  const std::int32_t missing = codec.Read(out + kStreamStart, static_cast<std::int32_t>(size));
  codec.Close();
  return missing == 0;
}

// The bytes from a compressed stream's head to the end of its last token word that unpacking
// `size` bytes takes, or 0 when the stream ends or leaves `available` bytes first. The decoder
// takes a word only when it needs one of its bits.
std::size_t CompressedExtent(const std::uint8_t* stream, std::size_t available, std::int64_t size) {
  std::size_t next = 8;  // head and first token word
  std::uint64_t bits = std::uint64_t{ReadLe32(stream + 4)} << 32;
  int count = 32;
  bool ok = true;
  auto take = [&](int k) -> std::uint32_t {
    if (count < k) {
      if (available - next < 4) {
        ok = false;
        return 0;
      }
      bits |= std::uint64_t{ReadLe32(stream + next)} << (32 - count);
      next += 4;
      count += 32;
    }
    const auto v = static_cast<std::uint32_t>(bits >> (64 - k));
    bits <<= k;
    count -= k;
    return v;
  };
  std::int64_t produced = 0;
  while (produced < size) {
    if (take(1)) {
      take(8);
      produced += 1;
      if (!ok) return 0;
      continue;
    }
    const std::uint32_t position = take(10);
    if (!ok || position == 0) return 0;
    produced += take(4) + 2;
    if (!ok) return 0;
  }
  return next;
}

}  // namespace

LzCodec& Codec() { return g_Codec; }

const std::uint8_t* UnpackFrame(const std::uint8_t* record, std::int32_t group, std::int32_t slot,
                                std::uint32_t flags) {
  Cache& cache = g_Cache;
  if (cache.record == record && cache.group == group && cache.frame == slot &&
      cache.flags == flags) {
    return cache.buffer.get();
  }
  cache.Forget();
  const std::int64_t size = UnpackedSize(record + kStreamStart);
  if (size < 0) return nullptr;
  const auto needed = static_cast<std::size_t>(size) + kStreamStart;
  if (cache.capacity < needed) {
    cache.buffer.reset();
    cache.capacity = 0;
    cache.buffer.reset(new (std::nothrow) std::uint8_t[needed]);
    if (!cache.buffer) return nullptr;
    cache.capacity = needed;
  }
  std::uint8_t* out = cache.buffer.get();
  if (!Unpack(g_Codec, record, size, out) || !CheckFrameRecord(out, out + needed, flags)) {
    return nullptr;
  }
  ConvertFrameRecord(out, flags);
  cache.record = record;
  cache.group = group;
  cache.frame = slot;
  cache.flags = flags;
  return out;
}

const std::uint8_t* FindGroupRecord(const void* body, std::int32_t group, std::int32_t slot) {
  const std::uint32_t flags = ReadLe32(AsBytes(body));
  if (!(flags & flag::kGrouped)) return nullptr;
  const FrameRef ref = FindGroupFrame(AsBytes(body), group, slot);
  if (ref.status != Lookup::kFound) return nullptr;
  if (flags & flag::kCompressed) return UnpackFrame(ref.header, group, slot, flags);
  return ref.header;
}

void FlushFrameCache() {
  g_Cache.Forget();
  g_Cache.buffer.reset();
  g_Cache.capacity = 0;
}

bool CheckCompressedFrame(const std::uint8_t* record, const std::uint8_t* end,
                          std::uint32_t flags) {
  if (end - record < static_cast<std::ptrdiff_t>(kStreamStart + 8)) return false;
  const std::uint8_t* stream = record + kStreamStart;
  const auto available = static_cast<std::size_t>(end - stream);
  const std::int64_t size = UnpackedSize(stream);
  if (size < 0) return false;
  const bool stored = static_cast<std::int32_t>(ReadLe32(stream)) < 0;
  if (stored ? static_cast<std::uint64_t>(size) > available - 4
             : CompressedExtent(stream, available, size) == 0) {
    return false;
  }
  // A codec of its own: whether a file is sound does not depend on the library's codec object.
  LzCodec codec;
  const std::size_t bytes = static_cast<std::size_t>(size) + kStreamStart;
  std::unique_ptr<std::uint8_t[]> frame(new (std::nothrow) std::uint8_t[bytes]);
  return frame && codec.Init(LzCodec::kVersion) == 0 && Unpack(codec, record, size, frame.get()) &&
         CheckFrameRecord(frame.get(), frame.get() + bytes, flags);
}

}  // namespace vyx
