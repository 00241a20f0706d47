#pragma once
// Turns a picture into a VYX sprite file through the sprite library's encoders: the path by
// which pictures become sprites for the demo data. An animated sprite comes from a strip of
// equal frames side by side, each encoded alone and joined into one flat body.
#include <optional>
#include <string>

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
