#pragma once
// Turns a picture into a VYX sprite file through the sprite library's encoders: the path by
// which pictures become sprites for the demo data. An animated sprite comes from a strip of
// equal frames side by side, each encoded alone and joined into one flat body.
#include <optional>
#include <string>
#include <vector>

#include "tools/image_reader.h"

enum class CVyxEncoding {
  kAuto,        // the picture's alpha channel as mask when it has one, else opaque
  kMask,        // alpha channel as mask (Vyx_CreatVyx)
  kBrightness,  // brightness as alpha (Vyx_CreatAlpha)
  kOpaque,      // black transparent, all else opaque (Vyx_CreatBlock)
  kPalette,     // reduced to 256 colours (Vyx_CreatBlockPal)
};

// The file ("VYXZELK " and the body), with 32-bit pixels or 16-bit 5:5:5 pixels (`depth` 32 or
// 16), the forms sprite files store. Sets the sprite library's screen format. Nothing, with
// `error` set, when the picture has no frame to encode.
std::optional<std::string> EncodeVyxFile(const CPicture& picture, CVyxEncoding encoding, int depth,
                                         std::string* error);

// The strip cut into `frames` frames of equal width, left to right, in one file. Nothing, with
// `error` set, when the width does not divide, a frame has nothing to encode, or palette frames
// would need different palettes.
std::optional<std::string> EncodeVyxStrip(const CPicture& strip, int frames, CVyxEncoding encoding,
                                          int depth, std::string* error);

// Where one frame of a multi-frame sprite lands when it is drawn at the origin: its hot spot is
// the negated offset, so a frame can carry its own place on the screen.
struct CVyxFrameOffset {
  int x = 0;
  int y = 0;
};

// A sprite of `frames` frames cut from the picture as equal bands, top first, stored as 32-bit
// rows: pixels with alpha below 128 are transparent, the others opaque. `offsets` gives the
// frames' offsets in order; frames past its end have none. Nothing, with `error` set, when the
// picture's height is not a multiple of the frame count or a frame is empty.
std::optional<std::string> EncodeVyxFrames(const CPicture& picture, int frames,
                                           const std::vector<CVyxFrameOffset>& offsets,
                                           std::string* error);
