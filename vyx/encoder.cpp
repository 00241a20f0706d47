// Encoders: one-frame sprite bodies from raw images. Every byte goes through a writer that knows
// the room it has, so a body that would not fit is refused rather than written past its buffer.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/system/unaligned.h"
#include "vyx/body.h"
#include "vyx/quantiser.h"
#include "vyx/row_code.h"
#include "vyx/state.h"
#include "vyx/vyx.h"

namespace vyx {

using platform::unaligned::Load;
using platform::unaligned::Store;

namespace {

constexpr std::size_t kPaletteBytes = 4 * kPaletteEntries;

// Appends to a block of known capacity; once a write would not fit, nothing more is written.
class Writer {
 public:
  Writer(std::uint8_t* data, std::size_t capacity) : m_Data(data), m_Capacity(capacity) {}

  void Put8(std::uint32_t v) {
    if (std::uint8_t* at = Take(1)) *at = static_cast<std::uint8_t>(v);
  }
  void Put16(std::uint32_t v) {
    if (std::uint8_t* at = Take(2)) WriteLe16(at, static_cast<std::uint16_t>(v));
  }
  void Put32(std::uint32_t v) {
    if (std::uint8_t* at = Take(4)) WriteLe32(at, v);
  }
  // A cell holds its pixel as the image did.
  template <class Pixel>
  void PutPixel(Pixel p) {
    if (std::uint8_t* at = Take(sizeof p)) Store(at, p);
  }
  void Put(const void* bytes, std::size_t n) {
    if (std::uint8_t* at = Take(n)) std::memcpy(at, bytes, n);
  }
  void Set32(std::size_t at, std::uint32_t v) {
    if (m_Ok && at + 4 <= m_Size) WriteLe32(m_Data + at, v);
  }
  std::uint32_t Get32(std::size_t at) const { return ReadLe32(m_Data + at); }

  bool Ok() const { return m_Ok; }
  std::size_t Size() const { return m_Size; }
  const std::uint8_t* Data() const { return m_Data; }

 private:
  // Where the next n bytes go, or null once they would not fit.
  std::uint8_t* Take(std::size_t n) {
    if (!m_Ok || n > m_Capacity - m_Size) {
      m_Ok = false;
      return nullptr;
    }
    std::uint8_t* at = m_Data + m_Size;
    m_Size += n;
    return at;
  }

  std::uint8_t* m_Data;
  std::size_t m_Capacity;
  std::size_t m_Size = 0;
  bool m_Ok = true;
};

// A block from the client's allocation function (never freed) or the runtime's.
class WorkBlock {
 public:
  explicit WorkBlock(std::size_t size) {
    VyxAllocFunction alloc = Lib().alloc;
    if (size == 0 || size > UINT32_MAX) return;
    m_Owned = alloc == nullptr;
    m_Data = static_cast<std::uint8_t*>(m_Owned ? std::malloc(size)
                                                : alloc(static_cast<std::uint32_t>(size)));
  }
  ~WorkBlock() {
    if (m_Owned) std::free(m_Data);
  }
  WorkBlock(const WorkBlock&) = delete;
  WorkBlock& operator=(const WorkBlock&) = delete;

  std::uint8_t* Data() const { return m_Data; }

 private:
  std::uint8_t* m_Data = nullptr;
  bool m_Owned = false;
};

// Where a pixel's alpha comes from.
enum class AlphaSource : std::uint8_t {
  kMask,        // a separate byte a pixel
  kBrightness,  // the brightest channel; near-black is transparent (alpha bodies)
  kOpaque,      // the brightest channel, only to tell black pixels (transparent) from the rest
};

// The room an encoder may use: the caller's buffer holds VYX_CREAT_BOUND bytes.
std::size_t Capacity(int width, int height) { return VYX_CREAT_BOUND(width, height); }

// Whether a frame of this box can be written: its header holds 16-bit sides, and the answer is
// a 32-bit length, which the box's bound keeps within.
bool FrameFits(int width, int height) {
  return width <= 0xFFFF && height <= 0xFFFF && Capacity(width, height) <= INT32_MAX;
}

// The source image and what the body is made of.
struct Request {
  const std::uint8_t* image;
  const std::uint8_t* mask;     // kMask
  const std::uint8_t* indices;  // palettised bodies: copy runs write these bytes
  const std::uint32_t* palette;
  int width, height, pitch;  // pitch in pixels
  int pixelBytes;            // 2 or 4
  AlphaSource alpha;
  bool alphaBody;  // five-kind coding with blend and shade runs; trimmed
  std::uint32_t flags;
};

struct Box {
  int left, top, width, height;
};

class Encoder {
 public:
  explicit Encoder(const Request& r) : m_R(r) {
    const VyxPixelFormat& f = Lib().format;
    m_RedShift = f.red_shift;
    m_GreenAt = f.red_shift - f.green_shift;
  }

  // Writes the body into `out`; answers its length, 0 when the frame cannot be made or would
  // not fit, VYX_ERR_MEMORY when the work buffer cannot be had.
  std::int32_t Encode(std::uint8_t* out, std::size_t capacity) {
    Writer body(out, capacity);
    body.Put32(m_R.flags);
    if (m_R.palette) body.Put(m_R.palette, kPaletteBytes);
    body.Put32(1);
    body.Put32(4);
    const std::size_t head = body.Size();
    Box box{0, 0, m_R.width, m_R.height};
    if (!body.Ok() || (m_R.alphaBody && !Trim(box))) return 0;
    if (box.width < 2 || box.height < 2 || !FrameFits(box.width, box.height)) return 0;

    const bool direct = m_R.indices == nullptr;
    const std::size_t workSize = 5 * static_cast<std::size_t>(box.width) * box.height;
    WorkBlock work(direct ? workSize : 0);
    if (direct && !work.Data()) return VYX_ERR_MEMORY;
    Writer codes(work.Data(), direct ? workSize : 0);

    const std::size_t frame = body.Size();
    body.Put16(static_cast<std::uint32_t>(box.width));
    body.Put16(static_cast<std::uint32_t>(box.height));
    body.Put32(0);  // hot spot (0, 0): the box's top-left corner
    const std::size_t table = body.Size();
    for (int r = 0; r < box.height; ++r) body.Put32(0);
    const std::size_t rows = body.Size();
    for (int r = 0; r < box.height; ++r) {
      body.Set32(table + 4 * static_cast<std::size_t>(r),
                 static_cast<std::uint32_t>(body.Size() - rows));
      // A direct-colour row starts with its code offset, for now where its codes begin in
      // the work buffer.
      if (direct) body.Put32(static_cast<std::uint32_t>(codes.Size()));
      EncodeRow(box, box.top + r, body, direct ? codes : body);
    }
    if (direct) {
      // The code area follows the last row's pixels.
      const std::size_t area = body.Size();
      body.Put(codes.Data(), codes.Size());
      for (int r = 0; r < box.height && body.Ok(); ++r) {
        const std::size_t field = rows + body.Get32(table + 4 * static_cast<std::size_t>(r));
        body.Set32(field, static_cast<std::uint32_t>(area + body.Get32(field) - field));
      }
    }
    if (!body.Ok() || !codes.Ok()) return 0;
    std::size_t length = body.Size() - frame;
    if (direct && length % 2 != 0) ++length;  // counted, not written
    return static_cast<std::int32_t>(head + length);
  }

 private:
  enum class Class : std::uint8_t { kSkip, kCopy, kBlend, kShade };

  std::uint32_t PixelAt(int x, int y) const {
    const std::uint8_t* p =
        m_R.image + (static_cast<std::size_t>(y) * m_R.pitch + x) * m_R.pixelBytes;
    return m_R.pixelBytes == 2 ? Load<std::uint16_t>(p) : Load<std::uint32_t>(p);
  }

  // The pixel's three 5-bit channel values, the largest of them.
  unsigned BrightestChannel(std::uint32_t p) const {
    unsigned r, g, b;
    if (m_R.pixelBytes == 2) {
      b = p & 31;
      g = p >> m_GreenAt & 31;
      r = p >> m_RedShift & 31;
    } else {
      b = (p & 0xFF) >> 3;
      g = (p >> 8 & 0xFF) >> 3;
      r = (p >> 16 & 0xFF) >> 3;
    }
    return std::max({r, g, b});
  }

  unsigned AlphaAt(int x, int y) const {
    if (m_R.alpha == AlphaSource::kMask) {
      return m_R.mask[static_cast<std::size_t>(y) * m_R.pitch + x];
    }
    const unsigned m = BrightestChannel(PixelAt(x, y));
    return m > 0 ? (m << 3 | 7) : 0;
  }

  Class ClassAt(int x, int y) const {
    const unsigned a = AlphaAt(x, y);
    if (!m_R.alphaBody) return a == 0 ? Class::kSkip : Class::kCopy;
    if (a < 8) return Class::kSkip;
    if (a == 255) return Class::kCopy;
    const std::uint32_t colour = m_R.pixelBytes == 2 ? PixelAt(x, y) : PixelAt(x, y) & 0xFFFFFF;
    return colour == 0 ? Class::kShade : Class::kBlend;
  }

  bool Visible(int x, int y) const { return AlphaAt(x, y) > 7; }
  bool ColumnVisible(const Box& b, int x) const {
    for (int y = b.top; y < b.top + b.height; ++y) {
      if (Visible(x, y)) return true;
    }
    return false;
  }
  bool RowVisible(const Box& b, int y) const {
    for (int x = b.left; x < b.left + b.width; ++x) {
      if (Visible(x, y)) return true;
    }
    return false;
  }

  // The box that removing transparent edges pass by pass leaves: that of the visible pixels;
  // false when it collapses to a line or less. Each edge is scanned in once, so a wide margin
  // costs its pixels rather than a pass over the box for each of its columns.
  bool Trim(Box& b) const {
    if (b.width < 2 || b.height < 2) return true;  // no pass starts
    int top = b.top;
    while (top < b.top + b.height && !RowVisible(b, top)) ++top;
    if (top == b.top + b.height) return false;
    int bottom = b.top + b.height - 1;
    while (!RowVisible(b, bottom)) --bottom;
    const Box rows{b.left, top, b.width, bottom - top + 1};
    int left = b.left;
    while (!ColumnVisible(rows, left)) ++left;
    int right = b.left + b.width - 1;
    while (!ColumnVisible(rows, right)) --right;
    b = {left, top, right - left + 1, rows.height};
    return b.width > 1 && b.height > 1;
  }

  static RunKind KindOf(Class c) {
    switch (c) {
      case Class::kCopy:
        return RunKind::kCopy;
      case Class::kBlend:
        return RunKind::kBlend;
      case Class::kShade:
        return RunKind::kShade;
      default:
        return RunKind::kSkip;
    }
  }

  // One row of the box: codes (with their levels, and index bytes in palettised rows) to
  // `codes`, pixels of direct-colour rows to `pixels`.
  void EncodeRow(const Box& box, int y, Writer& pixels, Writer& codes) const {
    const Coding coding = m_R.alphaBody ? Coding::kFive : Coding::kPlain;
    int end = box.left + box.width;  // past the last pixel that is not skipped
    while (end > box.left && ClassAt(end - 1, y) == Class::kSkip) --end;
    RunKind state = RunKind::kEnd;
    for (int x = box.left; x < end;) {
      const Class c = ClassAt(x, y);
      const unsigned firstAlpha = AlphaAt(x, y);
      int stop = x + 1;
      // A shade run also ends where the alpha changes: it carries one level.
      while (stop < end && ClassAt(stop, y) == c &&
             (c != Class::kShade || AlphaAt(stop, y) == firstAlpha)) {
        ++stop;
      }
      const RunKind kind = KindOf(c);
      for (int at = x; at < stop;) {
        const int n = std::min(stop - at, MaxRunLength(coding, state, kind));
        codes.Put8(EncodeRun(coding, state, kind, n));
        EmitRunData(c, at, y, n, pixels, codes);
        state = kind;
        at += n;
      }
      x = stop;
    }
    codes.Put8(EncodeRun(coding, state, RunKind::kEnd, 0));
  }

  void EmitRunData(Class c, int x0, int y, int n, Writer& pixels, Writer& codes) const {
    switch (c) {
      case Class::kCopy:
        for (int x = x0; x < x0 + n; ++x) {
          if (m_R.indices) {
            codes.Put8(m_R.indices[static_cast<std::size_t>(y) * m_R.pitch + x]);
          } else {
            PutPixel(pixels, PixelAt(x, y));
          }
        }
        break;
      case Class::kBlend:
        for (int x = x0; x < x0 + n; ++x) {
          const std::uint32_t p = PixelAt(x, y);
          // The level covers each channel, so that colour plus darkened background fits.
          codes.Put8(std::max(AlphaAt(x, y) >> 3, BrightestChannel(p)));
          PutPixel(pixels, p);
        }
        break;
      case Class::kShade:
        codes.Put8(AlphaAt(x0, y) >> 3);
        break;
      case Class::kSkip:
        break;
    }
  }

  void PutPixel(Writer& w, std::uint32_t p) const {
    m_R.pixelBytes == 2 ? w.PutPixel(static_cast<std::uint16_t>(p)) : w.PutPixel(p);
  }

  const Request& m_R;
  int m_RedShift = 11;
  int m_GreenAt = 6;
};

void PublishEncoded(bool alpha, std::uint8_t colour) {
  vyxalpha = alpha ? 1 : 0;
  vyxcomp = 1;
  vyxcol = colour;
  vyxpal = 0;
  vyxombre = 0;
  vyxcoord = 0;
}

// The checks every encoder makes; fills the size fields of the request.
bool Prepare(Request& r, const void* image, void* out, std::int32_t width, std::int32_t height,
             std::int32_t pitch) {
  if (!image || !out || width <= 0 || height <= 0 || pitch < 0) return false;
  r.image = static_cast<const std::uint8_t*>(image);
  r.width = width;
  r.height = height;
  r.pitch = pitch == 0 ? width : pitch;
  return true;
}

// The direct-colour encoders: pixels in the screen's format.
std::int32_t EncodeDirect(const void* image, const void* mask, void* out, std::int32_t width,
                          std::int32_t height, std::int32_t pitch, AlphaSource alpha) {
  Request r{};
  if (!Prepare(r, image, out, width, height, pitch)) return 0;
  if (alpha == AlphaSource::kMask && !mask) return 0;
  const bool wide = Is32BitMode();
  r.mask = static_cast<const std::uint8_t*>(mask);
  r.pixelBytes = wide ? 4 : 2;
  r.alpha = alpha;
  r.alphaBody = alpha != AlphaSource::kOpaque;
  r.flags =
      flag::kRows | (wide ? flag::kPixels32 : flag::kPixels16) | (r.alphaBody ? flag::kAlpha : 0);
  PublishEncoded(r.alphaBody, wide ? 2 : 1);
  return Encoder(r).Encode(static_cast<std::uint8_t*>(out), Capacity(width, height));
}

}  // namespace

}  // namespace vyx

extern "C" {

int32_t Vyx_CreatVyx(const void* colour, const void* mask, void* output, int32_t width,
                     int32_t height, int32_t pitch) {
  return vyx::EncodeDirect(colour, mask, output, width, height, pitch, vyx::AlphaSource::kMask);
}

int32_t Vyx_CreatAlpha(const void* image, void* output, int32_t width, int32_t height,
                       int32_t pitch) {
  return vyx::EncodeDirect(image, nullptr, output, width, height, pitch,
                           vyx::AlphaSource::kBrightness);
}

int32_t Vyx_CreatBlock(const void* image, void* output, int32_t width, int32_t height,
                       int32_t pitch) {
  return vyx::EncodeDirect(image, nullptr, output, width, height, pitch, vyx::AlphaSource::kOpaque);
}

int32_t Vyx_CreatBlockPal(const void* image, void* output, int32_t width, int32_t height,
                          int32_t pitch) {
  using namespace vyx;
  Request r{};
  // The frame is the whole image: one too large for it is refused before its indices are made.
  if (!Prepare(r, image, output, width, height, pitch) || !FrameFits(width, height)) return 0;
  PublishEncoded(false, 0);
  std::uint32_t palette[kPaletteEntries];
  Quantise(r.image, r.width, r.height, r.pitch, palette);
  const std::size_t indexBytes = static_cast<std::size_t>(r.pitch) * r.height;
  WorkBlock indices(indexBytes);
  if (!indices.Data()) return VYX_ERR_MEMORY;
  for (int y = 0; y < r.height; ++y) {
    const std::uint8_t* row = r.image + 4 * static_cast<std::size_t>(y) * r.pitch;
    std::uint8_t* out = indices.Data() + static_cast<std::size_t>(y) * r.pitch;
    for (int x = 0; x < r.width; ++x) out[x] = QuantisedIndex(row + 4 * x);
  }
  r.indices = indices.Data();
  r.palette = palette;
  r.pixelBytes = 4;
  r.alpha = AlphaSource::kOpaque;
  r.flags = flag::kRows | flag::kIndexStream | flag::kPalette32;
  return Encoder(r).Encode(static_cast<std::uint8_t*>(output), Capacity(width, height));
}

}  // extern "C"
