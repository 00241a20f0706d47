// vyx_encode: turns a PNG or TGA picture into a VYX sprite file, of one frame, of a strip of
// equal frames, or of bands with their own offsets; --help describes the pictures and modes.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "tools/image_reader.h"
#include "tools/output_file.h"
#include "tools/vyx_encoder.h"
#include "vyx/vyx.h"

namespace {

constexpr char kUsage[] =
    "usage: vyx_encode [--mode=auto|mask|alpha|block|palette] [--depth=32|16] [--centre] "
    "[--frames=N] PICTURE SPRITE\n"
    "       vyx_encode --bands=N [--offset=X,Y]... PICTURE SPRITE\n";
constexpr char kHelp[] =
    "Turns a picture into a VYX sprite file: one frame, or N frames of equal width cut from a\n"
    "strip, left to right.\n"
    "\n"
    "PICTURE, told apart by its content:\n"
    "  PNG  any colour type and depth (converted to 8-bit RGBA)\n"
    "  TGA  true colour, 24 or 32 bits, raw (type 2) or run-length coded (type 10); 32-bit\n"
    "       pictures with alpha bits in their descriptor carry an alpha channel\n"
    "  at most 65535 pixels a side and 67108864 pixels in all\n"
    "\n"
    "--mode  auto     mask when the picture has an alpha channel, else block (the default)\n"
    "        mask     the alpha channel as the sprite's mask: 0 transparent, 255 opaque,\n"
    "                 levels between blend with what lies below\n"
    "        alpha    brightness becomes alpha (glows and light effects)\n"
    "        block    black is transparent, every other pixel opaque\n"
    "        palette  reduced to 256 colours\n"
    "--centre puts each frame's hot spot at the frame's centre (sprites that widgets centre)\n"
    "--frames=N cuts the picture into N frames (N divides its width)\n"
    "--depth 32 stores 8:8:8 pixels (the default), 16 stores 5:5:5 pixels; palettised sprites\n"
    "        always carry a 32-bit palette.\n"
    "\n"
    "--bands=N cuts the picture into N frames, equal bands from the top, stored as 32-bit rows\n"
    "        (alpha below 128 transparent, the rest opaque).\n"
    "--offset=X,Y  where the next frame lands when drawn at the origin (its hot spot is -X,-Y);\n"
    "        given once per frame in order, frames without one have none.\n";

// Writes the usage and a pointer to --help to stderr, and returns 2 so that callers can return it
// as the exit status.
int Usage() {
  std::fprintf(stderr, "%s(vyx_encode --help describes PICTURE and the modes)\n", kUsage);
  return 2;
}

// Names the offending argument as given, then falls through to the usage text and status 2.
int BadOption(const std::string& option) {
  std::fprintf(stderr, "vyx_encode: bad option %s\n", option.c_str());
  return Usage();
}

int Run(int argc, char** argv) {
  // Maps mode names to encodings. "alpha" selects kBrightness and "block" selects kOpaque,
  // matching the help's descriptions rather than the names.
  const std::map<std::string, CVyxEncoding> modes = {{"auto", CVyxEncoding::kAuto},
                                                     {"mask", CVyxEncoding::kMask},
                                                     {"alpha", CVyxEncoding::kBrightness},
                                                     {"block", CVyxEncoding::kOpaque},
                                                     {"palette", CVyxEncoding::kPalette}};
  CVyxEncoding encoding = CVyxEncoding::kAuto;
  int depth = 32;
  bool centre = false;
  int frames = 1;
  int bands = 0;
  std::vector<CVyxFrameOffset> offsets;
  std::vector<std::string> operands;
  // Options and operands may come in any order. Each option is checked as it is met, so a bad
  // option before --help returns 2 before the help is reached.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::printf("%s\n%s", kUsage, kHelp);
      return 0;
    }
    // `rfind` at position 0 works as a prefix test, and the 7 after it skips "--mode=".
    if (arg.rfind("--mode=", 0) == 0) {
      const auto it = modes.find(arg.substr(7));
      if (it == modes.end()) return BadOption(arg);
      encoding = it->second;
    } else if (arg == "--depth=32" || arg == "--depth=16") {
      depth = arg == "--depth=32" ? 32 : 16;
    } else if (arg.rfind("--frames=", 0) == 0) {
      // `atoi` gives 0 for non-numeric text, which the check refuses, but trailing junk is
      // ignored: "--frames=3x" counts as 3.
      frames = std::atoi(arg.c_str() + 9);
      if (frames < 1) return BadOption(arg);
    } else if (arg == "--centre") {
      centre = true;
    } else if (arg.rfind("--bands=", 0) == 0) {
      // Any positive band count switches to band mode, where the mode, depth and frame options do
      // not reach the encoder.
      bands = std::atoi(arg.c_str() + 8);
      if (bands < 1) return BadOption(arg);
    } else if (arg.rfind("--offset=", 0) == 0) {
      CVyxFrameOffset offset;
      // Both numbers and the comma are required. Each offset is appended, so the Nth --offset
      // belongs to the Nth frame.
      if (std::sscanf(arg.c_str() + 9, "%d,%d", &offset.x, &offset.y) != 2) return BadOption(arg);
      offsets.push_back(offset);
    } else if (arg.rfind("--", 0) == 0) {
      return BadOption(arg);
    } else {
      operands.push_back(arg);
    }
  }
  // Exactly PICTURE and SPRITE are required, so extra or missing operands print the usage.
  if (operands.size() != 2) return Usage();

  std::string error;
  const std::optional<CPicture> picture = ReadPictureFile(operands[0], &error);
  if (!picture) {
    std::fprintf(stderr, "vyx_encode: %s: %s\n", operands[0].c_str(), error.c_str());
    return 1;
  }
  // Band mode uses EncodeVyxFrames, and otherwise the strip encoder cuts `frames` frames of equal
  // width. Either one leaves a reason in `error` when it refuses.
  const std::optional<std::string> file =
      bands > 0 ? EncodeVyxFrames(*picture, bands, offsets, &error)
                : EncodeVyxStrip(*picture, frames, encoding, depth, &error);
  if (!file) {
    std::fprintf(stderr, "vyx_encode: %s: %s\n", operands[0].c_str(), error.c_str());
    return 1;
  }
  // A mutable copy, because the hot spots are patched in place below.
  std::string sprite = *file;
  // Each of `frames` frames gets its hot spot at half the frame width and half the picture height.
  // A 256 by 64 strip in 4 frames gives 32, 32 for every frame.
  for (int frame = 0; centre && frame < frames; ++frame) {
    Vyx_Modoff(sprite.data() + 8, picture->width / frames / 2, picture->height / 2, frame);
  }
  // The file is written only after every step has succeeded, so a failure leaves no partial sprite
  // from this run.
  if (!WriteOutputFile(operands[1], sprite, &error)) {
    std::fprintf(stderr, "vyx_encode: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Exceptions from Run, such as an allocation failure on a huge picture, become a message and
  // status 1 instead of ending the program.
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {  // a picture too large for memory
    std::fprintf(stderr, "vyx_encode: %s\n", e.what());
    return 1;
  }
}
