#pragma once
// MPEG-4 video frames as XviD writes them, decoded and encoded through libxvidcore. A decoder is
// an object of its own (one per movie player), so that closing one movie never pulls the
// decoder from under another. The decoder tracks the picture size that the stream's video
// object layer headers announce, and writes a picture out only when that size is the one the
// caller expects: a stream of another size never writes past the caller's rows.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Output layouts of the decoder. kInternal leaves the picture in YUV 4:2:0 planes (Y, U, V)
// that the decoder object keeps, and answers their addresses and strides.
enum class Mpeg4ColorSpace { kInternal, kBgra, kRgb555, kRgb565 };

struct Mpeg4Image {
  Mpeg4ColorSpace m_ColorSpace = Mpeg4ColorSpace::kInternal;
  void* m_Planes[4] = {};
  std::int32_t m_Strides[4] = {};
};

// Bytes the decoder may read past the end of a frame's data; callers keep them readable.
inline constexpr std::size_t kMpeg4ReadPadding = 16;

class Mpeg4Decoder {
 public:
  Mpeg4Decoder() = default;
  ~Mpeg4Decoder() { Destroy(); }
  Mpeg4Decoder(const Mpeg4Decoder&) = delete;
  Mpeg4Decoder& operator=(const Mpeg4Decoder&) = delete;

  // Initialises the library (once per process) and makes a decoder whose size comes from the
  // stream. False when the library refuses.
  bool Create();
  void Destroy();
  bool IsCreated() const { return m_Handle != nullptr; }

  // Decodes one frame's bitstream (kMpeg4ReadPadding readable bytes after it). With a layout
  // other than kInternal the picture is written to image->m_Planes[0] with image->m_Strides[0]
  // bytes a row; with kInternal the planes and strides are filled in. The picture comes out only
  // when the stream's size is width x height: answers whether it did. Otherwise the caller's
  // rows are untouched and, for kInternal, the planes are null; a layer header of another size
  // is not given to the decoder at all, which would make its pictures of that size first.
  bool Decode(const std::uint8_t* data, std::size_t length, std::int32_t width, std::int32_t height,
              Mpeg4Image* image);

  // The size of the last video object layer header; 0 before the first.
  std::int32_t CodedWidth() const { return m_CodedWidth; }
  std::int32_t CodedHeight() const { return m_CodedHeight; }

 private:
  void SetPlanes(std::int32_t width, std::int32_t height, void* output);

  void* m_Handle = nullptr;
  std::vector<std::uint8_t> m_PlaneStore;
  std::int32_t m_CodedWidth = 0;
  std::int32_t m_CodedHeight = 0;
};

// Encodes pictures of 32-bit pixels (blue, green, red, unused) as one MPEG-4 frame each, no
// frame held back, every `keyInterval`-th an intra frame. For fixtures and tools.
class Mpeg4Encoder {
 public:
  Mpeg4Encoder() = default;
  ~Mpeg4Encoder() { Destroy(); }
  Mpeg4Encoder(const Mpeg4Encoder&) = delete;
  Mpeg4Encoder& operator=(const Mpeg4Encoder&) = delete;

  // quantiser 1 (best) to 31.
  bool Create(std::int32_t width, std::int32_t height, std::int32_t keyInterval,
              std::int32_t quantiser);
  void Destroy();
  // `pitch` bytes from one row to the next. Empty on failure.
  std::string Encode(const std::uint8_t* pixels, std::size_t pitch);

 private:
  void* m_Handle = nullptr;
  std::int32_t m_Width = 0;
  std::int32_t m_Height = 0;
  std::int32_t m_Quantiser = 4;
};

}  // namespace platform
