// Frame sizes, hot spots, stored positions and the rectangles that frames cover.
#include "vyx/body.h"
#include "vyx/vyx.h"

namespace vyx {

namespace {

// A frame of a flat body; grouped bodies have none for these queries.
FrameRef FlatFrame(const void* body, std::int32_t frame) {
  if (!body || (ReadLe32(AsBytes(body)) & flag::kGrouped)) return FrameRef{};
  return FindFrame(AsBytes(body), frame);
}

// Clips one axis of a frame starting at `start` with `length` pixels to [low, high). Writes the
// start once the low side is done and the length once both are; false stops the query. With
// `strict`, a length cut to 0 stops it too.
bool ClipAxis(std::int64_t start, std::int64_t length, std::int64_t low, std::int64_t high,
              bool strict, std::int32_t& outStart, std::int32_t& outLength) {
  auto empty = [&](std::int64_t n) { return n < 0 || (strict && n <= 0); };
  if (start < low) {
    length += start - low;
    if (empty(length)) return false;
    start = low;
  }
  outStart = static_cast<std::int32_t>(start);
  if (start + length >= high) {
    length = high - start;
    if (empty(length)) return false;
  }
  outLength = static_cast<std::int32_t>(length);
  return true;
}

void ClipRect(const FrameView& frame, std::int64_t left, std::int64_t top, const VyxTarget& target,
              bool strict, VyxRect& rect) {
  if (!ClipAxis(left, frame.width, target.left, target.right, strict, rect.left, rect.width)) {
    return;
  }
  ClipAxis(top, frame.height, target.top, target.bottom, strict, rect.top, rect.height);
}

}  // namespace

}  // namespace vyx

extern "C" {

uint32_t Vyx_GetNb(const void* body) {
  return body ? vyx::ReadTables(vyx::AsBytes(body)).count : 0;
}

void Vyx_Gett(const void* body, int32_t frame, VyxSize* size) {
  using namespace vyx;
  if (!size) return;
  size->width = 0;
  size->height = 0;
  const FrameRef ref = FlatFrame(body, frame);
  if (ref.status != Lookup::kFound) return;
  const FrameView view = ViewFrame(ref.header);
  size->width = view.width;
  size->height = view.height;
}

void Vyx_Getoff(const void* body, int32_t frame, VyxPoint* hotspot) {
  using namespace vyx;
  const FrameRef ref = FlatFrame(body, frame);
  if (!hotspot || ref.status != Lookup::kFound) return;
  const FrameView view = ViewFrame(ref.header);
  hotspot->x = view.hotX;
  hotspot->y = view.hotY;
}

void Vyx_Modoff(void* body, int32_t x, int32_t y, int32_t frame) {
  using namespace vyx;
  const FrameRef ref = FlatFrame(body, frame);
  if (ref.status != Lookup::kFound) return;
  auto* header = const_cast<std::uint8_t*>(ref.header);
  WriteLe16(header + 4, static_cast<std::uint16_t>(x));
  WriteLe16(header + 6, static_cast<std::uint16_t>(y));
}

void Vyx_Getcoord(const void* body, int32_t frame, VyxPoint* position) {
  using namespace vyx;
  if (!position) return;
  position->x = 0;
  position->y = 0;
  const FrameRef ref = FlatFrame(body, frame);
  if (ref.status != Lookup::kFound || !ref.stored) return;
  position->x = ReadLe16(ref.stored);
  position->y = ReadLe16(ref.stored + 2);
}

void Vyx_Getz(const void* body, const VyxTarget* target, int32_t x, int32_t y, int32_t frame,
              VyxRect* rect) {
  using namespace vyx;
  if (!rect) return;
  rect->width = 0;
  rect->height = 0;
  const FrameRef ref = FlatFrame(body, frame);
  if (!target || ref.status != Lookup::kFound) return;
  if (ref.stored && x == VYX_STORED_POSITION) {
    x = ReadLe16(ref.stored);
    y = ReadLe16(ref.stored + 2);
  }
  const FrameView view = ViewFrame(ref.header);
  // Positions are 16-bit signed values.
  const auto left = static_cast<std::int16_t>(Place(x, view.hotX));
  const auto top = static_cast<std::int16_t>(Place(y, view.hotY));
  ClipRect(view, left, top, *target, false, *rect);
}

void Vyx_zonetexture(const void* body, const VyxTarget* target, int32_t x, int32_t y, int32_t frame,
                     VyxRect* rect) __attribute__((alias("Vyx_Getz")));

void Spw_Getz(const void* body, const VyxTarget* target, int32_t group, int32_t frame,
              VyxRect* rect) {
  using namespace vyx;
  if (!rect) return;
  rect->width = 0;
  rect->height = 0;
  if (!body || !target || !(ReadLe32(AsBytes(body)) & flag::kGrouped)) return;
  // The header of a compressed record is plain: no unpacking needed.
  const FrameRef ref = FindGroupFrame(AsBytes(body), group, frame);
  if (ref.status != Lookup::kFound) return;
  const FrameView view = ViewFrame(ref.header);
  ClipRect(view, -std::int64_t{view.hotX}, -std::int64_t{view.hotY}, *target, true, *rect);
}

void Spw_zonetexture(const void* body, const VyxTarget* target, int32_t group, int32_t frame,
                     VyxRect* rect) __attribute__((alias("Spw_Getz")));

}  // extern "C"
