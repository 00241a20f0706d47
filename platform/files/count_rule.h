#pragma once
// The one rule every reader of outside data applies to a count or a size it reads: the count
// names records that follow it in the file, each at least `minBytes` long, so a count that the
// bytes left after it cannot hold is broken and is refused before anything is allocated for it.
// A count checked against the whole file instead lets each of many records claim the whole file,
// which grows with the square of the file's size. A reader never allocates for a form it does
// not go on to read. Header only: the sprite library compiles it in as well.
// What a reader holds for the records a count names is then bounded by the bytes that back them,
// with the constant its format implies: a record's memory over its fewest bytes (the frame
// database names it beside each table). A reader that makes each record only as its bytes arrive
// (the level files') reserves nothing from a count and needs no check of it.
// Sizes a script gives rather than a file states have variants of their own at the end, bounded
// by what the game's pages and scripts need: ScriptSurfaceFits (a link-text item's surface) and
// kCeilingScriptRepeatedText (a text the 4.0 library's strrep builds).
#include <cstdint>

// Whether `count` records of at least `minBytes` each fit in `bytesLeft`, the bytes after the
// count. Both sides may be counted in another unit (bits) as long as it is the same one. A
// record of no bytes bounds nothing, so `minBytes` 0 fits nothing.
constexpr bool CountFits(std::uint64_t count, std::uint64_t minBytes, std::uint64_t bytesLeft) {
  return minBytes != 0 && count <= bytesLeft / minBytes;
}

// The ceilings: sizes that the bytes left could bear out but that no data of the game comes near,
// refused above their bound because what a reader builds from them costs far more than the bytes
// (pixels become buffers, a text becomes a string in every record that names it). One each, here.
// Movie frames: the player makes its buffers from the header before any frame is read.
inline constexpr std::int64_t kCeilingMoviePixels = std::int64_t{2048} * 2048;
// TGA pictures: 64 M pixels, 256 MB at 32 bits; the largest page picture is a few megapixels.
inline constexpr std::uint32_t kCeilingTgaPixels = 1u << 26;
// JPEG pictures: the same 64 M pixels, refused from the header before the decoder's buffers.
inline constexpr std::uint64_t kCeilingJpegPixels = std::uint64_t{1} << 26;
// A text in a save (a global's value, a description): the game saves names and short texts.
inline constexpr std::uint32_t kCeilingSaveText = 1u << 20;
// A save's thumbnail, a side: thumbnails are a fraction of the screen.
inline constexpr std::uint32_t kCeilingThumbnailSide = 4096;
// A sound stream's buffer holds seconds of sound; a larger one comes from a header's nonsense
// (the buffer, its first fill and the mixer's copy would each take that much).
inline constexpr std::uint64_t kCeilingStreamBufferBytes = std::uint64_t{64} << 20;
// A level file's string: its bytes go through the file manager's 65536-byte reading buffer.
inline constexpr std::int32_t kCeilingLevelString = 65535;
// A picture's side in the surface service and the PNG writer: beyond any display or page.
inline constexpr std::int32_t kCeilingPictureSide = 16384;
// A surface's bytes in the surface service: two sides within the ceiling above would still ask
// for gigabytes; the largest screen or page takes a few megabytes.
inline constexpr std::uint64_t kCeilingSurfaceBytes = std::uint64_t{1} << 28;
// A panorama face's side: the warp's texture routines address texels below 1024, which the high
// data set's faces reach.
inline constexpr std::int32_t kCeilingPanoramaFaceSide = 1024;
// A frame of the script debugger's link, as its peer states the size: the records it carries are
// a few kilobytes; a larger size means the stream can no longer be trusted.
inline constexpr std::uint32_t kCeilingDebuggerFrame = 64 * 1024;
// What the debugger's peer may leave the game holding, one request at a time: lines with a
// breakpoint (all files together), and inspections or assignments that wait while an answer
// waits for its acknowledgement.
inline constexpr std::uint64_t kCeilingDebuggerBreakpoints = 10000;
inline constexpr std::uint64_t kCeilingDebuggerWaitingRequests = 64;
// A profile (config.ini) is read whole at each key read or write: the game's is a few hundred
// bytes, and a hand-edited one a few kilobytes. Of a larger file only this much is read, as far as
// its last whole line, and it takes no write; a write that would make a file larger is refused.
inline constexpr std::uint64_t kCeilingProfileBytes = std::uint64_t{1} << 20;
// What another process may cost the game by holding a lock file it writes under (a second game
// stopped in a debugger, a backup tool): a writer holds it for a read, a write and two syncs,
// milliseconds, a second on a busy disk. The game's wait ends there, and the write is given up;
// the writes of one options page share one such wait.
inline constexpr std::uint32_t kCeilingLockWaitMilliseconds = 3000;

// A size that a script gives rather than a file states is bounded by what the game's pages need,
// so a script's absurd number is refused before anything is allocated for it. The script's
// variant of the rule: a link-text item's surface, as wide as the item and as tall as its
// text at that width, is never wider than the screen, and no page scrolls a text through more
// than kScriptSurfaceScreens screens. Sizes at or below zero are left to the caller.
inline constexpr std::int64_t kScriptSurfaceScreens = 8;
constexpr bool ScriptSurfaceFits(std::int64_t width, std::int64_t height, std::int64_t screenWidth,
                                 std::int64_t screenHeight) {
  return width <= screenWidth && height <= screenHeight * kScriptSurfaceScreens;
}

// A text a script asks the 4.0 library's strrep to build, refused before it is built: the game's
// scripts repeat a few characters, where a count from a script's arithmetic could ask for more
// memory than the machine has.
inline constexpr std::int64_t kCeilingScriptRepeatedText = std::int64_t{1} << 26;
