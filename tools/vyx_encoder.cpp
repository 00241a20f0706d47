#include "tools/vyx_encoder.h"

#include <cstdint>
#include <vector>

#include "tools/vyx_builder.h"
#include "vyx/body.h"
#include "vyx/vyx.h"

namespace {

constexpr char kMagic[] = "VYXZELK ";

std::uint32_t To555(std::uint32_t argb) {
  return (argb >> 19 & 31) << 10 | (argb >> 11 & 31) << 5 | (argb >> 3 & 31);
}

}  // namespace

std::optional<std::string> EncodeVyxFile(const CPicture& picture, CVyxEncoding encoding, int depth,
                                         std::string* error) {
  auto fail = [&](const char* why) -> std::optional<std::string> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (depth != 16 && depth != 32) return fail("depth must be 16 or 32");
  if (encoding == CVyxEncoding::kAuto) {
    encoding = picture.hasAlpha ? CVyxEncoding::kMask : CVyxEncoding::kOpaque;
  }
  const bool wide = depth == 32 || encoding == CVyxEncoding::kPalette;
  // Mode 2 keeps 8:8:8 pixels, mode 1 5:5:5 ones: as files store them.
  const VyxPixelFormat format =
      wide ? VyxPixelFormat{2, 16, 0, 8, 0, 0, 0, 0} : VyxPixelFormat{1, 10, 3, 5, 3, 0, 3, 0};
  if (Vyx_Init(VYX_VERSION, &format, nullptr) != VYX_OK) return fail("sprite library refused");

  const int w = picture.width;
  const int h = picture.height;
  const std::size_t count = static_cast<std::size_t>(w) * h;
  if (picture.pixels.size() != count) return fail("picture size and pixels disagree");
  std::vector<std::uint32_t> wideImage(count);
  std::vector<std::uint16_t> narrowImage(wide ? 0 : count);
  std::vector<std::uint8_t> mask(count);
  for (std::size_t i = 0; i < count; ++i) {
    wideImage[i] = picture.pixels[i] & 0xFFFFFF;
    if (!wide) narrowImage[i] = static_cast<std::uint16_t>(To555(picture.pixels[i]));
    mask[i] = static_cast<std::uint8_t>(picture.pixels[i] >> 24);
  }
  const void* image = wide ? static_cast<const void*>(wideImage.data()) : narrowImage.data();

  const std::uint64_t bound = VYX_CREAT_BOUND(w, h);
  if (bound > INT32_MAX) return fail("picture too large");
  std::string file(kMagic);
  file.resize(8 + bound, '\0');
  void* out = file.data() + 8;
  int32_t length = 0;
  switch (encoding) {
    case CVyxEncoding::kMask:
      length = Vyx_CreatVyx(image, mask.data(), out, w, h, w);
      break;
    case CVyxEncoding::kBrightness:
      length = Vyx_CreatAlpha(image, out, w, h, w);
      break;
    case CVyxEncoding::kOpaque:
      length = Vyx_CreatBlock(image, out, w, h, w);
      break;
    default:
      length = Vyx_CreatBlockPal(wideImage.data(), out, w, h, w);
      break;
  }
  if (length == VYX_ERR_MEMORY) return fail("out of memory");
  if (length == 0) return fail("no frame: the visible part is narrower or lower than 2 pixels");
  file.resize(8 + static_cast<std::size_t>(length));
  return file;
}

std::optional<std::string> EncodeVyxFrames(const CPicture& picture, int frames,
                                           const std::vector<CVyxFrameOffset>& offsets,
                                           std::string* error) {
  auto fail = [&](const char* why) -> std::optional<std::string> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (frames < 1 || picture.height % frames != 0) {
    return fail("the picture's height is not a multiple of the frame count");
  }
  const int height = picture.height / frames;
  if (picture.width < 1 || height < 1) return fail("empty frame");
  if (picture.pixels.size() != std::size_t(picture.width) * std::size_t(picture.height)) {
    return fail("picture size and pixels disagree");
  }
  std::vector<CVyxSlot> slots;
  for (int f = 0; f < frames; ++f) {
    std::vector<CVyxRow> rows;
    for (int y = 0; y < height; ++y) {
      const std::uint32_t* line = &picture.pixels[std::size_t(f * height + y) * picture.width];
      CVyxRow row;
      for (int x = 0; x < picture.width;) {
        const bool opaque = (line[x] >> 24) >= 128;
        int end = x;
        while (end < picture.width && ((line[end] >> 24) >= 128) == opaque) ++end;
        if (opaque) {
          std::vector<std::uint32_t> run;
          for (int i = x; i < end; ++i) run.push_back(line[i] & 0xFFFFFF);
          row.push_back(CVyxRun::Copy(std::move(run)));
        } else {
          row.push_back(CVyxRun::Skip(end - x));
        }
        x = end;
      }
      rows.push_back(std::move(row));
    }
    const CVyxFrameOffset offset =
        std::size_t(f) < offsets.size() ? offsets[std::size_t(f)] : CVyxFrameOffset{};
    slots.push_back(CVyxFrame::Of(picture.width, std::move(rows), -offset.x, -offset.y));
  }
  return BuildVyxFile(kMagic, {vyx::flag::kRows | vyx::flag::kPixels32, {}, slots});
}
