#include "platform/movie/mpeg4.h"

#include <xvid.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// The library's global set-up fills process-wide function tables: once is enough, and two
// players opening at the same time must not race on them.
bool InitialiseLibrary() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] {
    xvid_gbl_init_t init{};
    init.version = XVID_VERSION;
    init.cpu_flags = 0;  // the library detects the processor
    ready = xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr) >= 0;
  });
  return ready;
}

int ColorSpaceOf(Mpeg4ColorSpace space) {
  switch (space) {
    case Mpeg4ColorSpace::kInternal:
      return XVID_CSP_INTERNAL;
    case Mpeg4ColorSpace::kBgra:
      return XVID_CSP_BGRA;
    case Mpeg4ColorSpace::kRgb555:
      return XVID_CSP_RGB555;
    case Mpeg4ColorSpace::kRgb565:
      return XVID_CSP_RGB565;
  }
  return XVID_CSP_NULL;
}

// Whether the data holds a video object layer start code (00 00 01 2x): before the first one
// the decoder knows no size and has no pictures to decode into.
bool HasLayerHeader(const std::uint8_t* data, std::size_t length) {
  for (std::size_t i = 0; i + 3 < length; ++i) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && (data[i + 3] & 0xf0) == 0x20) {
      return true;
    }
  }
  return false;
}

// Reads bits most significant first; past the end it reads zeros and says so.
class BitReader {
 public:
  BitReader(const std::uint8_t* data, std::size_t length) : m_Data(data), m_Bits(length * 8) {}
  std::uint32_t Take(int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i, ++m_At) {
      const bool bit = m_At < m_Bits && (m_Data[m_At / 8] >> (7 - m_At % 8) & 1) != 0;
      value = value << 1 | (bit ? 1u : 0u);
    }
    return value;
  }
  bool Overrun() const { return m_At > m_Bits; }

 private:
  const std::uint8_t* m_Data;
  std::size_t m_Bits;
  std::size_t m_At = 0;
};

// The picture size of the video object layer header at `header` (its start code first), read
// as the standard lays the header out; false for one cut short or of a shape without a size.
bool LayerSize(const std::uint8_t* header, std::size_t length, std::uint32_t* width,
               std::uint32_t* height) {
  BitReader bits(header, length);
  bits.Take(32 + 1);  // start code, random access
  bits.Take(8);       // object type
  std::uint32_t version = 1;
  if (bits.Take(1) != 0) {  // an object layer identifier
    version = bits.Take(4);
    bits.Take(3);
  }
  if (bits.Take(4) == 15) bits.Take(16);  // an extended pixel aspect
  if (bits.Take(1) != 0) {                // control parameters
    bits.Take(2 + 1);                     // chroma format, low delay
    if (bits.Take(1) != 0) bits.Take(15 + 1 + 15 + 1 + 15 + 1 + 3 + 11 + 1 + 15 + 1);
  }
  constexpr std::uint32_t kRectangular = 0, kGrayscale = 3;
  const std::uint32_t shape = bits.Take(2);
  if (shape == kGrayscale && version != 1) bits.Take(4);
  bits.Take(1);
  const std::uint32_t resolution = bits.Take(16);
  bits.Take(1);
  if (bits.Take(1) != 0) {  // a fixed picture rate: an increment of the resolution's bits
    int increment = 0;
    for (std::uint32_t v = resolution > 0 ? resolution - 1 : 0; v != 0; v >>= 1) ++increment;
    bits.Take(std::max(increment, 1));
  }
  if (shape != kRectangular) return false;
  bits.Take(1);
  *width = bits.Take(13);
  bits.Take(1);
  *height = bits.Take(13);
  return !bits.Overrun();
}

// Whether every video object layer header of the data announces width x height: the decoder
// makes its pictures of a header's size as it reads it, so one of another size is not given to
// it at all.
bool LayersAre(const std::uint8_t* data, std::size_t length, std::int32_t width,
               std::int32_t height) {
  for (std::size_t i = 0; i + 3 < length; ++i) {
    if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1 || (data[i + 3] & 0xf0) != 0x20) {
      continue;
    }
    std::uint32_t w = 0, h = 0;
    if (!LayerSize(data + i, length - i, &w, &h) || std::int64_t{w} != width ||
        std::int64_t{h} != height) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool Mpeg4Decoder::Create() {
  Destroy();
  if (!InitialiseLibrary()) return false;
  xvid_dec_create_t create{};
  create.version = XVID_VERSION;
  create.width = 0;  // taken from the stream
  create.height = 0;
  if (xvid_decore(nullptr, XVID_DEC_CREATE, &create, nullptr) < 0) return false;
  m_Handle = create.handle;
  return m_Handle != nullptr;
}

void Mpeg4Decoder::Destroy() {
  if (m_Handle != nullptr) xvid_decore(m_Handle, XVID_DEC_DESTROY, nullptr, nullptr);
  m_Handle = nullptr;
  m_CodedWidth = 0;
  m_CodedHeight = 0;
}

void Mpeg4Decoder::SetPlanes(std::int32_t width, std::int32_t height, void* output) {
  // The library's own planes cannot be handed out, so the planar picture lands in planes that
  // this object keeps until the next frame.
  const std::size_t lumaSize = std::size_t(width) * height;
  const std::int32_t chromaWidth = (width + 1) / 2;
  const std::size_t chromaSize = std::size_t(chromaWidth) * ((height + 1) / 2);
  m_PlaneStore.resize(lumaSize + 2 * chromaSize);
  auto* image = static_cast<xvid_image_t*>(output);
  image->plane[0] = m_PlaneStore.data();
  image->plane[1] = m_PlaneStore.data() + lumaSize;
  image->plane[2] = m_PlaneStore.data() + lumaSize + chromaSize;
  image->stride[0] = width;
  image->stride[1] = image->stride[2] = chromaWidth;
}

bool Mpeg4Decoder::Decode(const std::uint8_t* data, std::size_t length, std::int32_t width,
                          std::int32_t height, Mpeg4Image* image) {
  const bool internal = image->m_ColorSpace == Mpeg4ColorSpace::kInternal;
  if (internal) {
    for (int i = 0; i < 4; ++i) {
      image->m_Planes[i] = nullptr;
      image->m_Strides[i] = 0;
    }
  }
  if (m_Handle == nullptr || data == nullptr) return false;
  if (m_CodedWidth == 0 && !HasLayerHeader(data, length)) return false;
  if (!LayersAre(data, length, width, height)) return false;

  // A layer header comes back as a call of its own when statistics are asked for, so the size
  // is known before the picture that follows it is written anywhere.
  std::size_t offset = 0;
  for (int calls = 0; offset < length && calls < 8; ++calls) {
    const bool fits = width > 0 && m_CodedWidth == width && m_CodedHeight == height;
    xvid_dec_frame_t frame{};
    frame.version = XVID_VERSION;
    frame.general = 0;
    frame.bitstream = const_cast<std::uint8_t*>(data + offset);
    frame.length = static_cast<int>(length - offset);
    frame.output.csp = fits ? ColorSpaceOf(image->m_ColorSpace) : XVID_CSP_NULL;
    if (fits && internal) {
      SetPlanes(width, height, &frame.output);
    } else if (fits) {
      frame.output.plane[0] = image->m_Planes[0];
      frame.output.stride[0] = image->m_Strides[0];
    }
    xvid_dec_stats_t stats{};
    stats.version = XVID_VERSION;
    const int used = xvid_decore(m_Handle, XVID_DEC_DECODE, &frame, &stats);
    if (used < 0) return false;
    if (stats.type == XVID_TYPE_VOL) {
      m_CodedWidth = stats.data.vol.width;
      m_CodedHeight = stats.data.vol.height;
    } else if (stats.type > 0) {
      if (fits && internal) {
        for (int i = 0; i < 3; ++i) image->m_Planes[i] = frame.output.plane[i];
        image->m_Strides[0] = frame.output.stride[0];
        image->m_Strides[1] = image->m_Strides[2] = frame.output.stride[1];
      }
      return fits;
    }
    if (used == 0) break;
    offset += static_cast<std::size_t>(used);
  }
  return false;
}

bool Mpeg4Encoder::Create(std::int32_t width, std::int32_t height, std::int32_t keyInterval,
                          std::int32_t quantiser) {
  Destroy();
  if (!InitialiseLibrary() || width <= 0 || height <= 0) return false;
  xvid_enc_create_t create{};
  create.version = XVID_VERSION;
  create.width = width;
  create.height = height;
  create.max_bframes = 0;
  create.fincr = 1;
  create.fbase = 15;
  create.max_key_interval = keyInterval > 0 ? keyInterval : 1;
  if (xvid_encore(nullptr, XVID_ENC_CREATE, &create, nullptr) < 0) return false;
  m_Handle = create.handle;
  m_Width = width;
  m_Height = height;
  m_Quantiser = quantiser < 1 ? 1 : quantiser > 31 ? 31 : quantiser;
  return m_Handle != nullptr;
}

void Mpeg4Encoder::Destroy() {
  if (m_Handle != nullptr) xvid_encore(m_Handle, XVID_ENC_DESTROY, nullptr, nullptr);
  m_Handle = nullptr;
}

std::string Mpeg4Encoder::Encode(const std::uint8_t* pixels, std::size_t pitch) {
  if (m_Handle == nullptr || pixels == nullptr) return {};
  // An intra frame is at most a few times the raw picture.
  std::vector<std::uint8_t> output(std::size_t(m_Width) * m_Height * 4 + 4096);
  xvid_enc_frame_t frame{};
  frame.version = XVID_VERSION;
  frame.vop_flags = XVID_VOP_HALFPEL;
  frame.input.csp = XVID_CSP_BGRA;
  frame.input.plane[0] = const_cast<std::uint8_t*>(pixels);
  frame.input.stride[0] = static_cast<int>(pitch);
  frame.type = XVID_TYPE_AUTO;
  frame.quant = m_Quantiser;
  frame.bitstream = output.data();
  frame.length = static_cast<int>(output.size());
  const int written = xvid_encore(m_Handle, XVID_ENC_ENCODE, &frame, nullptr);
  if (written <= 0) return {};
  return std::string(reinterpret_cast<const char*>(output.data()), std::size_t(written));
}

}  // namespace platform
