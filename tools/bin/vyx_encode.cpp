// vyx_encode: turns a PNG or TGA picture into a one-frame VYX sprite file.
//   vyx_encode [--mode=auto|mask|alpha|block|palette] [--depth=32|16] PICTURE SPRITE
// auto uses the picture's alpha channel as mask when it has one and draws black as transparent
// otherwise; alpha takes brightness as alpha; palette reduces to 256 colours. Depth 16 stores
// 5:5:5 pixels (palettised sprites always carry a 32-bit palette).
#include <cstdio>
#include <exception>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tools/image_reader.h"
#include "tools/vyx_encoder.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: vyx_encode [--mode=auto|mask|alpha|block|palette] [--depth=32|16] "
               "PICTURE SPRITE\n");
  return 2;
}

int Run(int argc, char** argv) {
  const std::map<std::string, CVyxEncoding> modes = {{"auto", CVyxEncoding::kAuto},
                                                     {"mask", CVyxEncoding::kMask},
                                                     {"alpha", CVyxEncoding::kBrightness},
                                                     {"block", CVyxEncoding::kOpaque},
                                                     {"palette", CVyxEncoding::kPalette}};
  CVyxEncoding encoding = CVyxEncoding::kAuto;
  int depth = 32;
  std::vector<std::string> operands;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--mode=", 0) == 0) {
      const auto it = modes.find(arg.substr(7));
      if (it == modes.end()) return Usage();
      encoding = it->second;
    } else if (arg == "--depth=32" || arg == "--depth=16") {
      depth = arg == "--depth=32" ? 32 : 16;
    } else if (arg.rfind("--", 0) == 0) {
      return Usage();
    } else {
      operands.push_back(arg);
    }
  }
  if (operands.size() != 2) return Usage();

  std::string error;
  const std::optional<CPicture> picture = ReadPictureFile(operands[0], &error);
  if (!picture) {
    std::fprintf(stderr, "vyx_encode: %s: %s\n", operands[0].c_str(), error.c_str());
    return 1;
  }
  const std::optional<std::string> file = EncodeVyxFile(*picture, encoding, depth, &error);
  if (!file) {
    std::fprintf(stderr, "vyx_encode: %s: %s\n", operands[0].c_str(), error.c_str());
    return 1;
  }
  std::ofstream out(operands[1], std::ios::binary | std::ios::trunc);
  out.write(file->data(), static_cast<std::streamsize>(file->size()));
  if (!out.flush()) {
    std::fprintf(stderr, "vyx_encode: cannot write %s\n", operands[1].c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {  // a picture too large for memory
    std::fprintf(stderr, "vyx_encode: %s\n", e.what());
    return 1;
  }
}
