/*
 * Reads a JPEG through a file-manager handle, or takes its bytes from memory, checks its
 * parameters and decodes it into a caller's pixel buffer. Attach binds the handle and takes the
 * file's size as the data size. ReadHeader points m_Properties at the data and sets width and
 * height. DecodeImage then picks a layout from the buffer's format and has the decoder write the
 * buffer's pixels, 16-bit buffers through a per-band converter, and afterwards frees the decoder
 * state and the data. ReadHeader must come before each DecodeImage, since decoding needs the data
 * m_Properties points at.
 */
#include "core/jpeg_reader.h"

#include <new>

#include "core/engine_interface.h"
#include "core/file_manager.h"
#include "core/file_reads.h"
#include "framework/log.h"
#include "framework/pixel_buffer.h"
#include "framework/row_convert.h"

void CJpegReader::Attach(std::uint32_t handle) { Attach(InstalledEngine()->Files(), handle); }

void CJpegReader::Attach(CFileManager& files, std::uint32_t handle) {
  m_Files = &files;
  m_Handle = handle;
  const std::int32_t size = GetSize();
  // A negative size from the file manager becomes a data size of 0.
  m_DataSize = size > 0 ? static_cast<std::uint32_t>(size) : 0;
}

namespace {

// Forgets the picture read before.
void Restart(platform::JpegProperties& properties, std::uint32_t& width, std::uint32_t& height) {
  platform::JpegInit(properties);
  properties.m_JpegData = nullptr;
  properties.m_JpegSize = 0;
  width = 0;
  height = 0;
}

}  // namespace

int CJpegReader::ReadHeader(const std::uint8_t* data, std::uint32_t size) {
  // Both ReadHeader forms drop the previous picture first, so a failure leaves width and height at
  // 0.
  FreeData();
  Restart(m_Properties, m_Width, m_Height);
  if (data == nullptr) return platform::kJpegBadArgument;
  // m_Data stays empty on this path: the decoder reads the caller's memory, which must last until
  // DecodeImage.
  m_DataSize = size;
  m_Properties.m_JpegData = data;
  m_Properties.m_JpegSize = size;
  return ReadParameters();
}

int CJpegReader::ReadHeader() {
  using namespace platform;
  FreeData();
  Restart(m_Properties, m_Width, m_Height);

  // A size set by a container reader is checked against what the file still holds.
  const std::int32_t position = Tell();
  const std::int32_t size = GetSize();
  // With position 100 and size 1000, a data size up to 900 passes and 901 is refused before any
  // read; checking size < position first keeps size - position from going negative.
  if (m_Files == nullptr || position < 0 || size < position ||
      m_DataSize > static_cast<std::uint32_t>(size - position)) {
    return kJpegBadArgument;
  }
  // The size is a claim too: the buffer grows with the bytes that really come.
  try {
    // False when fewer than m_DataSize bytes came, so a size that claims more than the reads
    // deliver never decodes.
    if (!ReadFileBytes(*m_Files, m_Handle, m_Data, m_DataSize)) {
      FreeData();
      return kJpegBadArgument;
    }
  } catch (const std::bad_alloc&) {
    // A failed allocation drops what was read and answers a status instead of letting the
    // exception reach the caller.
    FreeData();
    return kJpegOutOfMemory;
  }
  m_Properties.m_JpegData = m_Data.data();
  m_Properties.m_JpegSize = m_DataSize;
  return ReadParameters();
}

int CJpegReader::ReadParameters() {
  using namespace platform;
  // The parameters come only for a picture its data can hold (kJpegTooLarge otherwise).
  const int status = JpegRead(m_Properties, JpegReadMode::kParameters);
  if (status != kJpegOk) return status;
  // Width and height are set only on success; after a failure they keep the 0 that Restart gave
  // them.
  m_Width = m_Properties.m_JpegWidth;
  m_Height = m_Properties.m_JpegHeight;
  return kJpegOk;
}

namespace {

// How the decoder's rows reach a buffer of each layout the reader writes.
enum class Layout { kNone, kBgr24, kBgrx32, kBands565, kBands555 };

Layout LayoutOf(const CPixelFormat& format) {
  const auto masks = [&format](std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return format.m_RedMask == red && format.m_GreenMask == green && format.m_BlueMask == blue;
  };
  switch (format.m_BitsPerPixel) {
    case 24:
      return Layout::kBgr24;
    case 32:
      // Only red above green above blue, one byte each, is written; any other 32-bit masks give no
      // layout.
      return masks(0xFF0000, 0xFF00, 0xFF) ? Layout::kBgrx32 : Layout::kNone;
    case 16:
      // The 16-bit layouts differ in green: six bits for 5:6:5, five for 5:5:5.
      return masks(0xF800, 0x07E0, 0x001F)   ? Layout::kBands565
             : masks(0x7C00, 0x03E0, 0x001F) ? Layout::kBands555
                                             : Layout::kNone;
    default:
      return Layout::kNone;
  }
}

// A 16-bit buffer takes each band as it is decoded, with the dither of a whole-picture
// conversion.
struct BandTarget {
  CPixelBuffer* buffer;
  std::uint32_t width;
  std::uint32_t height;
  bool green6;
};

// The decoder calls this once per decoded band; first is the band's first picture row, and
// target.height - first is the rows left to the bottom, 16 for a band starting at row 464 of 480.
void ConvertBand(void* context, const std::uint8_t* rows, std::size_t stride, std::uint32_t first,
                 std::uint32_t count) {
  const auto& target = *static_cast<const BandTarget*>(context);
  auto* dst = target.buffer->PixelAddress(0, static_cast<std::int32_t>(first));
  const auto convert = target.green6 ? ConvertRgbx32To565Band : ConvertRgbx32To555Band;
  convert(rows, dst, target.width, count, target.buffer->m_Pitch, static_cast<std::int32_t>(stride),
          target.height - first);
}

}  // namespace

bool CJpegReader::DecodesInto(const CPixelFormat& format) {
  return LayoutOf(format) != Layout::kNone;
}

bool CJpegReader::ReadImage(CPixelBuffer& buffer) {
  const int status = DecodeImage(buffer);
  LogFailure(status);
  return status == platform::kJpegOk;
}

void CJpegReader::LogFailure(int status) {
  if (status != platform::kJpegOk) WriteLog("Jpg %d\n", status);
}

int CJpegReader::DecodeImage(CPixelBuffer& buffer) {
  using namespace platform;
  int status = kJpegBadArgument;
  const Layout layout = LayoutOf(buffer.m_Format);
  // The decoder writes width x height rows, each pitch pixels apart.
  const bool fits = buffer.m_Pixels != nullptr && layout != Layout::kNone && m_Width != 0 &&
                    buffer.m_Width >= m_Width && buffer.m_Height >= m_Height &&
                    buffer.m_Pitch >= static_cast<std::int32_t>(m_Width);
  // It lives on the stack for the whole JpegRead call, which is why its address can serve as the
  // sink's context.
  BandTarget bands{&buffer, m_Width, m_Height, layout == Layout::kBands565};
  if (fits && m_Properties.m_JpegData != nullptr && m_Properties.m_JpegSize != 0) {
    const bool banded = layout == Layout::kBands565 || layout == Layout::kBands555;
    // Bands come with a fourth byte a pixel too, which their conversion takes in vector lanes.
    const bool four = layout == Layout::kBgrx32 || banded;
    const std::uint32_t bytes = four ? 4 : 3;
    m_Properties.m_DibPixels = buffer.m_Pixels;
    m_Properties.m_DibWidth = m_Width;
    m_Properties.m_DibHeight = m_Height;
    m_Properties.m_DibChannels = bytes;
    m_Properties.m_DibColor = four ? JpegColor::kBgrx : JpegColor::kBgr;
    // With a 32-bit buffer of pitch 1024 and a picture 1000 wide, each row is followed by 24
    // pixels, 96 bytes, that the decoder skips.
    m_Properties.m_DibPadBytes = (static_cast<std::uint32_t>(buffer.m_Pitch) - m_Width) * bytes;
    m_Properties.m_RowSink = banded ? ConvertBand : nullptr;
    m_Properties.m_RowSinkContext = banded ? &bands : nullptr;
    status = JpegRead(m_Properties, JpegReadMode::kWholeImage);
  }
  // This cleanup runs on every path; with m_JpegData cleared, a second DecodeImage without a new
  // ReadHeader answers kJpegBadArgument.
  JpegFree(m_Properties);
  m_Properties.m_DibPixels = nullptr;
  m_Properties.m_RowSink = nullptr;
  m_Properties.m_RowSinkContext = nullptr;
  m_Properties.m_JpegData = nullptr;
  FreeData();
  return status;
}

void CJpegReader::FreeData() { std::vector<std::uint8_t>().swap(m_Data); }

bool CJpegReader::ReadBytes(void* destination, std::uint32_t count) {
  if (m_Files == nullptr || m_Handle == 0 || destination == nullptr) return false;
  // A negative position is how the file manager marks a handle it does not know.
  if (m_Files->Tell(m_Handle) < 0) return false;  // a handle the file manager does not know
  return m_Files->Read(m_Handle, destination, count) == count;
}

bool CJpegReader::Seek(std::int32_t offset, bool fromCurrent) {
  if (m_Files == nullptr || m_Handle == 0) return false;
  return m_Files->Seek(m_Handle, offset, fromCurrent ? 1 : 0);
}

std::int32_t CJpegReader::Tell() {
  if (m_Files == nullptr || m_Handle == 0) return 0;
  return m_Files->Tell(m_Handle);
}

bool CJpegReader::WriteBytes(const void* source, std::uint32_t count) {
  if (m_Files == nullptr || m_Handle == 0) return false;
  return m_Files->Write(m_Handle, source, count) == static_cast<std::int32_t>(count);
}

std::int32_t CJpegReader::GetSize() {
  if (m_Files == nullptr || m_Handle == 0) return 0;
  return m_Files->GetSize(m_Handle);
}
