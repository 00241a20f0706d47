/*
 * Turns pictures into vyx sprite files in two ways. EncodeVyxFile sets the library's pixel format
 * with Vyx_Init and runs one of its Vyx_Creat encoders into a buffer of the library's bound size,
 * then trims it. EncodeVyxStrip encodes each band of a strip as a file of its own, keeps the
 * shared bytes before the frame count and each frame's record, and joins them under a new count
 * and offset table. EncodeVyxFrames skips the library encoders and builds rows itself with the
 * builder, two opacity classes per pixel. Every EncodeVyxFile call resets the library's format as
 * a side effect.
 */
#include "tools/vyx_encoder.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tools/vyx_builder.h"
#include "vyx/body.h"
#include "vyx/vyx.h"

namespace {

// Eight characters; std::string(kMagic) stops at the terminator, so the file's first 8 bytes are
// exactly these.
constexpr char kMagic[] = "VYXZELK ";

// Keeps the top 5 bits of each 8-bit channel: 0xFF804020 gives 16, 8 and 4, so (16 << 10) | (8 <<
// 5) | 4 = 0x4104; alpha is dropped.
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
  // Palette encoding always reads the 24-bit image (Vyx_CreatBlockPal below), so it takes the wide
  // format even at depth 16.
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
  // Each pixel is split into its low 24 colour bits and its alpha byte; only kMask passes the
  // alpha array to the encoder.
  for (std::size_t i = 0; i < count; ++i) {
    wideImage[i] = picture.pixels[i] & 0xFFFFFF;
    if (!wide) narrowImage[i] = static_cast<std::uint16_t>(To555(picture.pixels[i]));
    mask[i] = static_cast<std::uint8_t>(picture.pixels[i] >> 24);
  }
  const void* image = wide ? static_cast<const void*>(wideImage.data()) : narrowImage.data();

  const std::uint64_t bound = VYX_CREAT_BOUND(w, h);
  // The encoders return an int32 length, so a buffer larger than INT32_MAX could not be reported.
  if (bound > INT32_MAX) return fail("picture too large");
  std::string file(kMagic);
  // The buffer is sized to the worst case after the magic and shrunk to the returned length below.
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

std::optional<std::string> EncodeVyxStrip(const CPicture& strip, int frames, CVyxEncoding encoding,
                                          int depth, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<std::string> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (frames < 1 || strip.width % frames != 0) {
    return fail("the width does not divide into " + std::to_string(frames) + " frames");
  }
  // One frame is just the whole file from the library, unchanged.
  if (frames == 1) return EncodeVyxFile(strip, encoding, depth, error);
  const int width = strip.width / frames;
  std::string head;  // flags and palette, shared by every frame
  std::vector<std::string> records;
  for (int frame = 0; frame < frames; ++frame) {
    CPicture picture{width, strip.height, {}, strip.hasAlpha};
    picture.pixels.reserve(std::size_t(width) * std::size_t(strip.height));
    for (int y = 0; y < strip.height; ++y) {
      // Row y of band `frame` starts at y * strip width + frame * width: a 96-wide strip of 3
      // frames puts frame 2's row y at y * 96 + 64.
      const auto row = strip.pixels.begin() + std::ptrdiff_t(y) * strip.width + frame * width;
      picture.pixels.insert(picture.pixels.end(), row, row + width);
    }
    const std::optional<std::string> file = EncodeVyxFile(picture, encoding, depth, error);
    // The inner call has already set `error`; it is read and then replaced by the same message
    // prefixed with the frame number.
    if (!file) return fail("frame " + std::to_string(frame) + ": " + (error ? *error : ""));
    // A one-frame body: flags, palette, count 1, one offset, the frame's record.
    const auto* body = reinterpret_cast<const std::uint8_t*>(file->data() + 8);
    // countOffset is the length of the bytes before the count (flags and palette); the record
    // starts after those, the 4-byte count and the first table entry's distance, as entries are
    // measured from the table start.
    const vyx::BodyTables tables = vyx::ReadTables(body);
    const std::string frameHead = file->substr(8, tables.countOffset);
    if (frame == 0) head = frameHead;
    // Compared byte for byte, so differing flags are refused as well as differing palettes.
    if (frameHead != head) return fail("the frames need different palettes");
    const std::size_t record = tables.countOffset + 4 + ReadLe32(tables.table);
    records.push_back(file->substr(8 + record));
  }
  std::string file = std::string(kMagic) + head;
  std::string table(4 + 4 * records.size(), '\0');
  auto* at = reinterpret_cast<std::uint8_t*>(table.data());
  WriteLe32(at, std::uint32_t(records.size()));
  // Entries count from the table's start, the byte after the count: records of 100, 80 and 90
  // bytes get 12, 112 and 192.
  std::uint32_t offset = std::uint32_t(4 * records.size());  // from the table's start
  for (std::size_t i = 0; i < records.size(); ++i) {
    WriteLe32(at + 4 + 4 * i, offset);
    offset += std::uint32_t(records[i].size());
  }
  file += table;
  for (const std::string& record : records) file += record;
  return file;
}

// Builds the rows directly instead of calling the library encoders, so each frame keeps its full
// band size and its own hot spot.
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
  // The hot spot is the offset negated: -2^31 has no negation.
  for (const CVyxFrameOffset& offset : offsets) {
    if (offset.x == std::numeric_limits<int>::min() ||
        offset.y == std::numeric_limits<int>::min()) {
      return fail("an offset of -2147483648 has no hot spot");
    }
  }
  std::vector<CVyxSlot> slots;
  for (int f = 0; f < frames; ++f) {
    std::vector<CVyxRow> rows;
    for (int y = 0; y < height; ++y) {
      const std::uint32_t* line = &picture.pixels[std::size_t(f * height + y) * picture.width];
      CVyxRow row;
      for (int x = 0; x < picture.width;) {
        // Runs group neighbouring pixels of the same class: alphas 0, 0, 255, 200, 10 give Skip 2,
        // Copy 2, Skip 1, and CodeRow later drops the trailing skip.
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
  // No palette and no compression flag, so the rows are stored as built.
  return BuildVyxFile(kMagic, {vyx::flag::kRows | vyx::flag::kPixels32, {}, slots});
}
