#pragma once
// The one rule every reader of outside data applies to a count or a size it reads: the count
// names records that follow it in the file, each at least `minBytes` long, so a count that the
// bytes left after it cannot hold is broken and is refused before anything is allocated for it.
// A count checked against the whole file instead lets each of many records claim the whole file,
// which grows with the square of the file's size. A reader never allocates for a form it does
// not go on to read. Header only: the sprite library compiles it in as well.
#include <cstdint>

// Whether `count` records of at least `minBytes` each fit in `bytesLeft`, the bytes after the
// count. Both sides may be counted in another unit (bits) as long as it is the same one. A
// record of no bytes bounds nothing, so `minBytes` 0 fits nothing.
constexpr bool CountFits(std::uint64_t count, std::uint64_t minBytes, std::uint64_t bytesLeft) {
  return minBytes != 0 && count <= bytesLeft / minBytes;
}

// The one variant, for the records of level files: a file that ends inside its last record (or
// right before it) gives that record the defaults of what it lacks, so the last record may take
// no bytes at all; every record before it must fit.
constexpr bool CountFitsLastCut(std::uint64_t count, std::uint64_t minBytes,
                                std::uint64_t bytesLeft) {
  return count == 0 || CountFits(count - 1, minBytes, bytesLeft);
}

// A size that a script gives rather than a file states is bounded by what the game's pages need,
// so a script's absurd number is refused before anything is allocated for it. Listed here as the
// one variant of the rule: a link-text item's surface, as wide as the item and as tall as its
// text at that width, is never wider than the screen, and no page scrolls a text through more
// than kScriptSurfaceScreens screens. Sizes at or below zero are left to the caller.
inline constexpr std::int64_t kScriptSurfaceScreens = 8;
constexpr bool ScriptSurfaceFits(std::int64_t width, std::int64_t height, std::int64_t screenWidth,
                                 std::int64_t screenHeight) {
  return width <= screenWidth && height <= screenHeight * kScriptSurfaceScreens;
}
