#pragma once
// Turns a picture into a one-frame VYX sprite file through the sprite library's encoders: the
// path by which pictures become sprites for the demo data.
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
