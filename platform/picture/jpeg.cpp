#include "platform/picture/jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "platform/files/count_rule.h"

namespace platform {

namespace {

// The decoder's errors come back through longjmp to the call that armed it. The functions that
// arm it hold only plain values, so nothing is left undestroyed by the jump.
struct ErrorTrap {
  jpeg_error_mgr m_Manager;
  std::jmp_buf m_Jump;
};

[[noreturn]] void OnError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->m_Jump, 1);
}

// Corrupt-data warnings are no concern of the program's output.
void OnMessage(j_common_ptr) {}

void ArmTrap(ErrorTrap& trap) {
  jpeg_std_error(&trap.m_Manager);
  trap.m_Manager.error_exit = OnError;
  trap.m_Manager.output_message = OnMessage;
}

}  // namespace

struct JpegProperties::Decoder {
  ErrorTrap m_Trap;
  jpeg_decompress_struct m_Info;
  bool m_Created = false;
};

JpegProperties::JpegProperties() = default;
JpegProperties::~JpegProperties() { JpegFree(*this); }

int JpegInit(JpegProperties& properties) {
  JpegFree(properties);
  auto* decoder = new (std::nothrow) JpegProperties::Decoder();
  if (decoder == nullptr) return kJpegOutOfMemory;
  properties.m_Decoder.reset(decoder);
  ArmTrap(decoder->m_Trap);
  decoder->m_Info.err = &decoder->m_Trap.m_Manager;
  if (setjmp(decoder->m_Trap.m_Jump) != 0) return kJpegOutOfMemory;
  jpeg_create_decompress(&decoder->m_Info);
  decoder->m_Created = true;
  return kJpegOk;
}

namespace {

// Whether the picture the header announces is one the reader makes buffers for: at most
// kCeilingJpegPixels, and no more 8 x 8 blocks than the data after the header holds bits, each
// block of each component taking at least one.
bool Sized(const jpeg_decompress_struct& info) {
  if (std::uint64_t{info.image_width} * info.image_height > kCeilingJpegPixels) return false;
  std::uint64_t blocks = 0;
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info& component = info.comp_info[c];
    blocks += std::uint64_t{component.width_in_blocks} * component.height_in_blocks;
  }
  return CountFits(blocks, 1, std::uint64_t{info.src->bytes_in_buffer} * 8);
}

int ReadParameters(JpegProperties& properties, jpeg_decompress_struct& info, ErrorTrap& trap) {
  if (setjmp(trap.m_Jump) != 0) {
    jpeg_abort_decompress(&info);
    return kJpegDecodeError;
  }
  jpeg_mem_src(&info, properties.m_JpegData, static_cast<unsigned long>(properties.m_JpegSize));
  jpeg_read_header(&info, TRUE);
  properties.m_JpegWidth = info.image_width;
  properties.m_JpegHeight = info.image_height;
  properties.m_JpegChannels = static_cast<std::uint32_t>(info.num_components);
  const bool sized = Sized(info);
  jpeg_abort_decompress(&info);
  return sized ? kJpegOk : kJpegTooLarge;
}

// Rows of a band handed to a row sink: enough to keep the converter's input in the cache.
constexpr std::uint32_t kSinkBandRows = 4;

// A sink takes blue, green and red, with a fourth byte when it asks for kBgrx.
std::size_t SinkBytes(const JpegProperties& properties) {
  return properties.m_DibColor == JpegColor::kBgrx ? 4 : 3;
}

// The decoder's colour conversion writes rows that start on a vector boundary past the cache
// (non-temporal stores), which suits a picture's rows but makes the sink read its band back from
// memory: a band's rows start a few bytes past a boundary instead, so that they stay in the cache.
constexpr std::size_t kSinkAlignment = 32;
constexpr std::size_t kSinkRowShift = 4;
std::size_t SinkStride(const JpegProperties& properties) {
  const std::size_t bytes = std::size_t{properties.m_DibWidth} * SinkBytes(properties);
  return (bytes + kSinkAlignment - 1) / kSinkAlignment * kSinkAlignment;
}

int ReadWholeImage(JpegProperties& properties, jpeg_decompress_struct& info, ErrorTrap& trap,
                   std::uint8_t* band) {
  if (setjmp(trap.m_Jump) != 0) {
    jpeg_abort_decompress(&info);
    return kJpegDecodeError;
  }
  jpeg_mem_src(&info, properties.m_JpegData, static_cast<unsigned long>(properties.m_JpegSize));
  jpeg_read_header(&info, TRUE);
  if (!Sized(info)) {
    jpeg_abort_decompress(&info);
    return kJpegTooLarge;
  }
  // The rows hold exactly the picture: nothing is written past them.
  if (info.image_width != properties.m_DibWidth || info.image_height != properties.m_DibHeight) {
    jpeg_abort_decompress(&info);
    return kJpegBadArgument;
  }
  const bool sink = properties.m_RowSink != nullptr;
  info.out_color_space = properties.m_DibColor == JpegColor::kRgb    ? JCS_EXT_RGB
                         : properties.m_DibColor == JpegColor::kBgrx ? JCS_EXT_BGRX
                                                                     : JCS_EXT_BGR;
  if (sink && properties.m_DibColor == JpegColor::kRgb) info.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  if (sink) {
    const std::size_t stride = SinkStride(properties);
    while (info.output_scanline < info.output_height) {
      const std::uint32_t first = info.output_scanline;
      // Several rows a call: the decoder hands out what its row group holds.
      JSAMPROW rows[kSinkBandRows];
      for (std::uint32_t i = 0; i < kSinkBandRows; ++i) rows[i] = band + stride * i;
      std::uint32_t count = 0;
      while (count < kSinkBandRows && info.output_scanline < info.output_height) {
        count += jpeg_read_scanlines(&info, rows + count, kSinkBandRows - count);
      }
      properties.m_RowSink(properties.m_RowSinkContext, band, stride, first, count);
    }
  } else {
    const std::size_t channels = properties.m_DibChannels;
    const std::size_t stride =
        std::size_t{properties.m_DibWidth} * channels + properties.m_DibPadBytes;
    while (info.output_scanline < info.output_height) {
      JSAMPROW rows[kSinkBandRows];
      const std::uint32_t first = info.output_scanline;
      const std::uint32_t count = std::min(kSinkBandRows, info.output_height - first);
      for (std::uint32_t i = 0; i < count; ++i) {
        rows[i] = properties.m_DibPixels + stride * (first + i);
      }
      jpeg_read_scanlines(&info, rows, count);
    }
  }
  jpeg_finish_decompress(&info);
  return kJpegOk;
}

}  // namespace

int JpegRead(JpegProperties& properties, JpegReadMode mode) {
  JpegProperties::Decoder* decoder = properties.m_Decoder.get();
  if (decoder == nullptr || !decoder->m_Created) return kJpegNotInitialised;
  if (properties.m_JpegData == nullptr || properties.m_JpegSize == 0) return kJpegBadArgument;
  if (mode == JpegReadMode::kParameters) {
    return ReadParameters(properties, decoder->m_Info, decoder->m_Trap);
  }
  if (properties.m_DibWidth == 0 || properties.m_DibHeight == 0) return kJpegBadArgument;
  if (properties.m_RowSink != nullptr) {
    // Made before the decoder's trap is armed: the jump must leave nothing to destroy.
    std::vector<std::uint8_t> band;
    try {
      band.resize(SinkStride(properties) * kSinkBandRows + kSinkAlignment + kSinkRowShift);
    } catch (const std::bad_alloc&) {
      return kJpegOutOfMemory;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(band.data());
    const std::size_t shift = (kSinkRowShift - address % kSinkAlignment) % kSinkAlignment;
    return ReadWholeImage(properties, decoder->m_Info, decoder->m_Trap, band.data() + shift);
  }
  const std::uint32_t channels = properties.m_DibColor == JpegColor::kBgrx ? 4 : 3;
  if (properties.m_DibPixels == nullptr || properties.m_DibChannels != channels) {
    return kJpegBadArgument;
  }
  return ReadWholeImage(properties, decoder->m_Info, decoder->m_Trap, nullptr);
}

int JpegFree(JpegProperties& properties) {
  if (properties.m_Decoder && properties.m_Decoder->m_Created) {
    jpeg_destroy_decompress(&properties.m_Decoder->m_Info);
  }
  properties.m_Decoder.reset();
  return kJpegOk;
}

namespace {

struct CompressJob {
  ErrorTrap m_Trap;
  jpeg_compress_struct m_Info;
  unsigned char* m_Output = nullptr;
  unsigned long m_OutputSize = 0;
};

bool Compress(CompressJob& job, const std::uint8_t* pixels, std::uint32_t width,
              std::uint32_t height, std::size_t pitch, JpegColor color, int quality) {
  if (setjmp(job.m_Trap.m_Jump) != 0) {
    jpeg_destroy_compress(&job.m_Info);
    return false;
  }
  jpeg_create_compress(&job.m_Info);
  jpeg_mem_dest(&job.m_Info, &job.m_Output, &job.m_OutputSize);
  job.m_Info.image_width = width;
  job.m_Info.image_height = height;
  job.m_Info.input_components = 3;
  job.m_Info.in_color_space = color == JpegColor::kBgr ? JCS_EXT_BGR : JCS_EXT_RGB;
  jpeg_set_defaults(&job.m_Info);
  jpeg_set_quality(&job.m_Info, quality, TRUE);
  jpeg_start_compress(&job.m_Info, TRUE);
  while (job.m_Info.next_scanline < height) {
    // The compressor does not write through its input rows.
    JSAMPROW row = const_cast<std::uint8_t*>(pixels) + pitch * job.m_Info.next_scanline;
    jpeg_write_scanlines(&job.m_Info, &row, 1);
  }
  jpeg_finish_compress(&job.m_Info);
  jpeg_destroy_compress(&job.m_Info);
  return true;
}

}  // namespace

std::string JpegCompress(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                         std::size_t pitch, JpegColor color, int quality) {
  if (pixels == nullptr || width == 0 || height == 0 || pitch < std::size_t{width} * 3 ||
      color == JpegColor::kBgrx) {
    return {};
  }
  CompressJob job;
  ArmTrap(job.m_Trap);
  job.m_Info.err = &job.m_Trap.m_Manager;
  const bool done = Compress(job, pixels, width, height, pitch, color, quality);
  std::string data;
  if (done && job.m_Output != nullptr) {
    data.assign(reinterpret_cast<const char*>(job.m_Output), job.m_OutputSize);
  }
  std::free(job.m_Output);
  return data;
}

}  // namespace platform
