/*
 * Decodes PNG and TGA bytes into a CPicture of 0xAARRGGBB pixels with rows top to bottom, and
 * writes such a picture back as PNG. ReadPictureFile reads a file whole and hands it to
 * ReadPicture. ReadPicture picks the PNG reader when the bytes begin with the PNG signature and
 * the TGA reader otherwise. Before any pixel buffer is allocated, both readers weigh the size
 * their header claims against the engine's pixel limit and against what the file's length could
 * hold. PNG goes through libpng's simplified API, while TGA is parsed here.
 */
#include "tools/image_reader.h"

#include <png.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "framework/tga_image.h"

namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kTgaHeaderBytes = 18;

std::optional<CPicture> Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return std::nullopt;
}

// Reads TGA's little-endian 16-bit fields; U32Be reads PNG's big-endian ones.
std::uint32_t U16(const std::uint8_t* p) { return p[0] | static_cast<std::uint32_t>(p[1]) << 8; }
std::uint32_t U32Be(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// Deflate packs at most 1032 bytes into one; a PNG's rows need at least their filter byte and
// their samples, so a file shorter than that cannot hold the picture its header claims.
constexpr std::uint64_t kDeflateRatio = 1032;

// Refuses, before anything is allocated, a picture above the engine's pixel limit or larger
// than a file of `size` bytes can hold: a header of a few bytes could otherwise claim gigabytes.
bool PlausibleSize(std::uint64_t width, std::uint64_t height, std::uint64_t smallestFile,
                   std::size_t size) {
  return width * height <= CTgaImage::kMaxPixels && smallestFile <= size;
}

}  // namespace

std::optional<CPicture> ReadPng(std::span<const std::uint8_t> data, std::string* error) {
  // The header chunk: signature (8), length and type (8), width, height, bit depth, colour type.
  constexpr std::size_t kHeaderEnd = 26;
  // The early check reads the header chunk directly and only when it is present; a shorter file
  // goes straight to libpng.
  if (data.size() >= kHeaderEnd && std::memcmp(data.data() + 12, "IHDR", 4) == 0) {
    const std::uint64_t width = U32Be(data.data() + 16);
    const std::uint64_t height = U32Be(data.data() + 20);
    const unsigned depth = data[24];
    const unsigned colourType = data[25];
    // Colour type 2 is RGB, 4 grey with alpha and 6 RGBA; the others (grey, palette) count one
    // sample a pixel.
    const unsigned channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    // One filter byte plus the row's bits rounded up to bytes: width 10, 3 channels and depth 8
    // give 1 + 30 = 31.
    const std::uint64_t rowBytes = 1 + (width * channels * depth + 7) / 8;
    if (width > 0xFFFF || height > 0xFFFF ||
        !PlausibleSize(width, height, height * rowBytes / kDeflateRatio, data.size())) {
      return Fail(error, "PNG picture larger than its file can hold, or too large to read");
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) {
    return Fail(error, "not a readable PNG picture");
  }
  const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  // Set only after the alpha flag is taken, since from here the format field names the requested
  // output rather than the file's own.
  image.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB
  // libpng's own header values are checked again, which also covers files the early check skipped.
  if (image.width == 0 || image.height == 0 || image.width > 0xFFFF || image.height > 0xFFFF) {
    png_image_free(&image);
    return Fail(error, "PNG picture size out of range");
  }
  CPicture picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.hasAlpha = alpha;
  picture.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  // A row stride of 0 lets libpng derive the stride from width and format, matching the packed
  // vector.
  if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return Fail(error, "damaged PNG picture");
  }
  return picture;
}

std::optional<CPicture> ReadTga(std::span<const std::uint8_t> data, std::string* error) {
  if (data.size() < kTgaHeaderBytes) return Fail(error, "TGA header cut short");
  const std::uint8_t* h = data.data();
  const unsigned idLength = h[0];
  const unsigned colourMapType = h[1];
  const unsigned type = h[2];
  // The colour map is skipped, not read: its entry count times bits per entry, rounded up to
  // bytes.
  const std::size_t mapBytes = colourMapType ? (U16(h + 5) * std::size_t{h[7]} + 7) / 8 : 0;
  const int width = static_cast<int>(U16(h + 12));
  const int height = static_cast<int>(U16(h + 14));
  const unsigned bits = h[16];
  const unsigned descriptor = h[17];
  // Type 2 is raw true colour and type 10 run-length coded true colour.
  if (type != 2 && type != 10) return Fail(error, "only true-colour TGA pictures are read");
  if (bits != 24 && bits != 32) return Fail(error, "only 24- and 32-bit TGA pictures are read");
  if (width == 0 || height == 0) return Fail(error, "empty TGA picture");

  const std::size_t bytes = bits / 8;
  const std::size_t count = static_cast<std::size_t>(width) * height;
  std::size_t at = kTgaHeaderBytes + idLength + mapBytes;
  if (at > data.size()) return Fail(error, "TGA picture cut short");
  // Raw pixels take their bytes; a run-length packet covers at most 128 pixels.
  const std::uint64_t smallest = type == 2 ? count * bytes : (count + 127) / 128 * (1 + bytes);
  if (!PlausibleSize(width, height, smallest, data.size() - at)) {
    return Fail(error, "TGA picture larger than its file can hold, or too large to read");
  }
  std::vector<std::uint32_t> stored(count);  // in file order
  auto pixelAt = [&](std::size_t p) {
    const std::uint8_t* s = data.data() + p;
    // Stored bytes are blue, green, red and then alpha, so packing them low to high gives
    // 0xAARRGGBB; 24-bit pixels get full alpha.
    const std::uint32_t a = bytes == 4 ? s[3] : 0xFF;
    return s[0] | static_cast<std::uint32_t>(s[1]) << 8 | static_cast<std::uint32_t>(s[2]) << 16 |
           a << 24;
  };
  if (type == 2) {
    if (data.size() - at < count * bytes) return Fail(error, "TGA picture cut short");
    for (std::size_t i = 0; i < count; ++i) stored[i] = pixelAt(at + i * bytes);
  } else {
    for (std::size_t i = 0; i < count;) {
      if (at >= data.size()) return Fail(error, "TGA picture cut short");
      const std::uint8_t packet = data[at++];
      const std::size_t n = (packet & 0x7Fu) + 1;
      // The low seven bits count 1 to 128 pixels, and a packet may not reach past the picture's
      // last pixel.
      if (n > count - i) return Fail(error, "TGA run passes the picture's end");
      const bool run = (packet & 0x80) != 0;
      // A run packet stores one pixel repeated n times; a raw packet stores all n.
      const std::size_t need = run ? bytes : n * bytes;
      if (data.size() - at < need) return Fail(error, "TGA picture cut short");
      for (std::size_t k = 0; k < n; ++k) stored[i + k] = pixelAt(at + (run ? 0 : k * bytes));
      at += need;
      i += n;
    }
  }

  CPicture picture;
  picture.width = width;
  picture.height = height;
  // A 32-bit file counts as having alpha only when the descriptor gives alpha bits; otherwise the
  // fourth bytes are replaced by 0xFF below.
  picture.hasAlpha = bits == 32 && (descriptor & 0x0F) != 0;
  picture.pixels.resize(count);
  // With bit 5 clear, rows are stored bottom first, so file row y lands at height - 1 - y; bit 4
  // flips columns the same way.
  const bool topDown = (descriptor & 0x20) != 0;
  const bool rightToLeft = (descriptor & 0x10) != 0;
  for (int y = 0; y < height; ++y) {
    const int row = topDown ? y : height - 1 - y;
    for (int x = 0; x < width; ++x) {
      const int column = rightToLeft ? width - 1 - x : x;
      std::uint32_t p = stored[static_cast<std::size_t>(y) * width + x];
      if (!picture.hasAlpha) p |= 0xFF000000u;
      picture.pixels[static_cast<std::size_t>(row) * width + column] = p;
    }
  }
  return picture;
}

std::optional<CPicture> ReadPicture(std::span<const std::uint8_t> data, std::string* error) {
  if (data.size() >= sizeof kPngSignature &&
      std::memcmp(data.data(), kPngSignature, sizeof kPngSignature) == 0) {
    return ReadPng(data, error);
  }
  return ReadTga(data, error);
}

std::optional<CPicture> ReadPictureFile(const std::string& path, std::string* error) {
  std::error_code code;
  if (std::filesystem::is_directory(path, code)) {
    return Fail(error, "a folder, not a picture file");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(error, "cannot open the picture");
  const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
  if (in.bad()) return Fail(error, "cannot read the picture");
  // The content decides, but a file named as a PNG is not reported as a broken TGA.
  std::string extension = std::filesystem::path(path).extension().string();
  // Lowercased so that ".PNG" also counts.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool pngSignature = data.size() >= sizeof kPngSignature &&
                            std::memcmp(data.data(), kPngSignature, sizeof kPngSignature) == 0;
  if (extension == ".png" && !pngSignature) {
    return Fail(error, "not a PNG picture: its first bytes are not the PNG signature");
  }
  return ReadPicture(data, error);
}

bool WritePngFile(const std::string& path, const CPicture& picture) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_BGRA;
  // Stride 0 means packed rows, so picture.pixels must hold width times height values.
  return png_image_write_to_file(&image, path.c_str(), 0, picture.pixels.data(), 0, nullptr) != 0;
}
