#pragma once
// The face file fontconfig picks for a font's creation parameters; shared by the screen text
// service and the print device so both draw a font from the same face.
#include <string>

#include "platform/text/text_system.h"

namespace platform {

struct FaceFile {
  std::string path;
  int index = 0;
  bool embolden = false;
  std::string family;
};

// The best face for the parameters; when it does not cover the character set's language, the
// best face of that language at the same weight and slant (CJK text in a Latin family's name).
bool MatchFace(const LogFont& font, FaceFile* found);

}  // namespace platform
