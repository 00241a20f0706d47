#pragma once
// JPEG decoding in the shape the picture readers use: a properties record that
// is initialised, read twice (first the parameters, then the whole image) and freed. Pictures
// come out as rows of 24-bit pixels in blue-green-red order, top row first.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// Status of every JPEG call: 0 success, negative failure.
enum JpegStatus : int {
  kJpegOk = 0,
  kJpegBadArgument = -1,  // a missing buffer, a wrong size or an unsupported layout
  kJpegNotInitialised = -2,
  kJpegDecodeError = -3,  // the data is no JPEG the decoder can read
  kJpegTooLarge = -4,     // beyond kCeilingJpegPixels, or more than the data after the header holds
  kJpegOutOfMemory = -5,
};

enum class JpegReadMode { kParameters, kWholeImage };

// Colour orders of the output rows.
// kBgrx (decoding only): four bytes a pixel, blue, green, red and 255.
enum class JpegColor { kBgr, kRgb, kBgrx };

// Takes decoded rows [first, first + count) of blue-green-red pixels (with a fourth byte when
// the colour order asked is kBgrx), `stride` bytes apart: a reader that converts while decoding
// keeps only a band of rows in flight.
using JpegRowSink = void (*)(void* context, const std::uint8_t* rows, std::size_t stride,
                             std::uint32_t first, std::uint32_t count);

struct JpegProperties {
  JpegProperties();
  ~JpegProperties();
  JpegProperties(const JpegProperties&) = delete;
  JpegProperties& operator=(const JpegProperties&) = delete;

  // Input: the compressed data, not owned.
  const std::uint8_t* m_JpegData = nullptr;
  std::size_t m_JpegSize = 0;
  // Filled by reading the parameters.
  std::uint32_t m_JpegWidth = 0;
  std::uint32_t m_JpegHeight = 0;
  std::uint32_t m_JpegChannels = 0;
  // Output of the whole-image read: the picture's size, 3 channels (4 for kBgrx), pad bytes
  // after each row. With a row sink the rows go to the sink instead, in bands, and m_DibPixels
  // is not used.
  std::uint8_t* m_DibPixels = nullptr;
  std::uint32_t m_DibWidth = 0;
  std::uint32_t m_DibHeight = 0;
  std::uint32_t m_DibPadBytes = 0;
  std::uint32_t m_DibChannels = 3;
  JpegColor m_DibColor = JpegColor::kBgr;
  JpegRowSink m_RowSink = nullptr;
  void* m_RowSinkContext = nullptr;

  struct Decoder;
  std::unique_ptr<Decoder> m_Decoder;  // between JpegInit and JpegFree
};

int JpegInit(JpegProperties& properties);
int JpegRead(JpegProperties& properties, JpegReadMode mode);
int JpegFree(JpegProperties& properties);

// Compresses rows of 24-bit pixels in the given colour order, top row first, `pitch` bytes apart
// (quality 1 to 100). Empty on failure. For fixtures and tools.
std::string JpegCompress(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                         std::size_t pitch, JpegColor color, int quality);

}  // namespace platform
