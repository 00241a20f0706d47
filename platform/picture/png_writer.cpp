/*
 * Writes a picture held in memory to an 8-bit RGB PNG file, and reads any PNG file back into
 * packed 0xAARRGGBB values, both through libpng with Fail and Ignore as its error and warning
 * handlers. Each libpng step that can fail runs in its own small function (WriteRows, ReadHeader,
 * ReadImage). That function sets the jump target with setjmp, so a libpng error longjmps back into
 * it and comes out as a false return. The public functions then destroy the libpng structs on
 * every path. Writing goes through a partial file that is committed only after libpng has
 * finished. Reading is done in two calls: first the header and its transforms, so the buffer can
 * be sized, then the rows.
 */
#include "platform/picture/png_writer.h"

#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <memory>

#include "platform/files/count_rule.h"
#include "platform/files/data_path.h"
#include "platform/files/partial_file.h"
#include "platform/system/byte_order.h"
#include "platform/system/unaligned.h"

namespace platform {

namespace {

// One limit serves both ways: WritePng rejects larger sources, and ReadPng passes it to libpng as
// the user limit, so larger files fail in png_read_info.
constexpr std::int32_t kMaxSide = kCeilingPictureSide;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A channel's value scaled to 0..255.
std::uint8_t Channel(std::uint32_t pixel, std::uint32_t mask) {
  // A zero mask would make countr_zero return 32 and max zero, so an absent channel reads as 0
  // instead.
  if (mask == 0) return 0;
  const std::uint32_t shift = std::uint32_t(std::countr_zero(mask));
  const std::uint32_t max = mask >> shift;
  // Example: a 5-bit red mask 0x7C00 gives shift 10 and max 31, so a field of 16 scales to
  // 16*255/31 = 131, and 31 scales to 255.
  return std::uint8_t(((pixel & mask) >> shift) * 255u / max);
}

// A pixel of 2, 3 or 4 bytes as a surface holds it.
std::uint32_t PixelAt(const std::uint8_t* at, std::uint32_t bytes) {
  // Unaligned loads, because a pitch or a 3-byte pixel puts pixels at any address.
  if (bytes == 2) return unaligned::Load<std::uint16_t>(at);
  return bytes == 3 ? unaligned::Load24(at) : unaligned::Load<std::uint32_t>(at);
}

// Errors end the call quietly (the caller answers false); warnings are dropped.
[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void Ignore(png_structp, png_const_charp) {}

// The libpng calls; errors come back through longjmp, so these frames hold nothing that needs
// destroying.
bool WriteRows(png_structp png, png_infop info, std::FILE* file, const PngSource& source,
               png_bytep row) {
  // Nonzero only when Fail has jumped back here; the row buffer is owned by the caller, so
  // abandoning this frame leaks nothing.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(source.width), png_uint_32(source.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (std::int32_t y = 0; y < source.height; ++y) {
    const std::uint8_t* in = source.pixels + std::ptrdiff_t(y) * source.pitch;
    for (std::int32_t x = 0; x < source.width; ++x, in += source.bytesPerPixel) {
      const std::uint32_t pixel = PixelAt(in, source.bytesPerPixel);
      // Each pixel is unpacked into the caller's 3*width-byte row, red first as PNG RGB needs, and
      // then written one row at a time.
      row[3 * x] = Channel(pixel, source.redMask);
      row[3 * x + 1] = Channel(pixel, source.greenMask);
      row[3 * x + 2] = Channel(pixel, source.blueMask);
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  return true;
}

bool ReadHeader(png_structp png, png_infop info, std::FILE* file, png_uint_32* width,
                png_uint_32* height) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  // The limits must be set before png_read_info, which is the call that checks them.
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_read_info(png, info);
  // These transforms turn palette, grey, low-bit, 16-bit and alpha-less images into 8-bit RGBA;
  // png_read_update_info then makes rowbytes reflect them.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  *width = png_get_image_width(png, info);
  *height = png_get_image_height(png, info);
  // Anything that still does not come out at 4 bytes a pixel is refused rather than read into a
  // buffer sized for 4.
  return png_get_rowbytes(png, info) == std::size_t(*width) * 4;
}

bool ReadImage(png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  // With interlace handling on, png_read_image runs every pass into the same rows.
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

bool WritePng(const std::string& path, const PngSource& source) {
  // The pitch check is done in 64 bits: 100 pixels of 3 bytes need a pitch of at least 300. A
  // negative pitch always fails because the width is positive.
  if (source.pixels == nullptr || source.width <= 0 || source.height <= 0 ||
      source.width > kMaxSide || source.height > kMaxSide || source.bytesPerPixel < 2 ||
      source.bytesPerPixel > 4 ||
      std::int64_t(source.pitch) < std::int64_t(source.width) * source.bytesPerPixel) {
    return false;
  }
  // Written whole beside its place, so that a failed write leaves no picture cut short.
  const std::filesystem::path target = ResolveDataPath(path);
  RemoveLeftoversOf(target, kPartialSuffix);
  PartialFile file;
  if (!file.Create(target, kPartialSuffix)) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Ignore);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  std::vector<png_byte> row(std::size_t(source.width) * 3);
  // The row buffer is allocated out here so that WriteRows' frame holds nothing a longjmp would
  // skip destroying.
  const bool written = info != nullptr && WriteRows(png, info, file.File(), source, row.data());
  // info is passed only if it was created.
  png_destroy_write_struct(&png, info ? &info : nullptr);
  // Commit runs only after a full write, so a failed write never reaches the target name.
  return written && file.Commit();
}

bool ReadPng(const std::string& path, std::vector<std::uint32_t>* pixels, std::int32_t* width,
             std::int32_t* height) {
  if (pixels == nullptr) return false;
  File file(OpenDataFile(path, "rb"));
  if (!file) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Ignore);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  png_uint_32 w = 0, h = 0;
  bool read = info != nullptr && ReadHeader(png, info, file.get(), &w, &h);
  std::vector<png_byte> bytes;
  if (read) {
    // A single RGBA buffer, with rows pointing into it every w*4 bytes.
    bytes.resize(std::size_t(w) * h * 4);
    std::vector<png_bytep> rows(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = bytes.data() + std::size_t(y) * w * 4;
    read = ReadImage(png, info, rows.data());
  }
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  if (!read) return false;
  pixels->resize(std::size_t(w) * h);
  // Example: file bytes 10 20 30 FF read as 0x102030FF and rotate to 0xFF102030.
  for (std::size_t i = 0; i < pixels->size(); ++i) {
    const png_byte* p = &bytes[4 * i];
    // RGBA in the file's order, turned to ARGB.
    (*pixels)[i] = std::rotr(ReadBe32(p), 8);
  }
  // Either size pointer may be null when the caller only wants the pixels.
  if (width) *width = std::int32_t(w);
  if (height) *height = std::int32_t(h);
  return true;
}

}  // namespace platform
