#pragma once
// Compressed frames of grouped bodies: the one-frame cache they are unpacked into, the codec
// object that unpacks them, and the load-time check of their streams.
#include <cstdint>

#include "vyx/lz_codec.h"

namespace vyx {

// The process-wide codec object.
LzCodec& Codec();

// The unpacked record (header first) of the compressed frame whose record is `record`, keyed by
// that address with its group and slot; unpacked, checked and converted for the current mode
// unless it is the cached one. Null when it cannot be unpacked.
const std::uint8_t* UnpackFrame(const std::uint8_t* record, std::int32_t group, std::int32_t slot,
                                std::uint32_t flags);

// The uncompressed record (header first) of slot `slot` of group `group` of a grouped body,
// unpacked through the cache when the body's frames are compressed; null for a flat body, a
// missing or empty slot, or a frame that cannot be unpacked.
const std::uint8_t* FindGroupRecord(const void* body, std::int32_t group, std::int32_t slot);

// Forgets the cached frame and frees the cache buffer.
void FlushFrameCache();

// Whether the compressed record at `record` has a stream that lies before `end` and unpacks to
// a sound frame record.
bool CheckCompressedFrame(const std::uint8_t* record, const std::uint8_t* end, std::uint32_t flags);

}  // namespace vyx
