/*
 * Surfaces, palettes and textures kept in ordinary aligned memory; MemorySystem makes them, and it
 * is the surface system in use unless another is installed. CreateSurface checks a description and
 * builds one surface, or for a mipmapped one a chain of smaller levels, each holding the next.
 * Callers reach the pixels through Lock and Unlock, through Blt, which fills, copies or stretches
 * with an optional source color key, or through a text service's device context from GetDC. One
 * lock flag per surface is shared by these, so Lock and Blt are refused while a surface is locked
 * or its context is out. QueryTexture wraps a surface as a texture, and its Load copies another
 * texture's pixels of the same size and format.
 */
#include "platform/display/surface_system.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <optional>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "platform/display/directx_results.h"
#include "platform/files/count_rule.h"
#include "platform/system/byte_order.h"
#include "platform/system/unaligned.h"
#include "platform/text/text_system.h"

namespace platform {
namespace {

// These are the limits CreateSurface enforces: one on each side, and one on a pixel surface's
// width x height x bytes a pixel.
constexpr std::uint32_t kMaxSide = kCeilingPictureSide;
constexpr std::uint64_t kMaxBytes = kCeilingSurfaceBytes;
constexpr std::size_t kAlignment = 64;

// Frees the storage with the same alignment it was allocated with, because aligned new and delete
// must match.
struct AlignedDelete {
  void operator()(std::uint8_t* p) const { ::operator delete[](p, std::align_val_t(kAlignment)); }
};
using Storage = std::unique_ptr<std::uint8_t[], AlignedDelete>;

// The memory is zero-filled, so a new surface reads as zero bytes until written. A failed
// allocation throws from operator new instead of returning null.
Storage Allocate(std::size_t bytes) {
  auto* p = static_cast<std::uint8_t*>(::operator new[](bytes, std::align_val_t(kAlignment)));
  std::memset(p, 0, bytes);
  return Storage(p);
}

// Bytes of one 4 x 4 block of a compressed format; 0 for a format that is not one.
std::uint32_t BlockBytes(const DDPixelFormat& format) {
  if (!(format.flags & DDPF_FOURCC)) return 0;
  if (format.fourCC == FourCC("DXT1")) return 8;
  for (std::uint32_t code : {FourCC("DXT2"), FourCC("DXT3"), FourCC("DXT4"), FourCC("DXT5")}) {
    if (format.fourCC == code) return 16;
  }
  return 0;
}

// Bits a pixel occupies. A depth record counts its depth bits only, so the pixel reaches at
// least up to the highest depth or stencil bit.
std::uint32_t StoredBits(const DDPixelFormat& format) {
  std::uint32_t bits = format.bitCount;
  if (format.flags & DDPF_ZBUFFER) {
    // Example: a record of 24 depth bits whose masks reach bit 31 has countl_zero 0 and top 32, so
    // it stores 32 bits. With both masks zero, top is 0 and bitCount stands.
    const std::uint32_t top = 32 - std::uint32_t(std::countl_zero(format.mask2 | format.mask3));
    bits = std::max(bits, top);
  }
  return bits;
}

// Passes only a non-empty rectangle that lies wholly inside width x height. left < right makes
// right positive before the unsigned compare, and top < bottom does the same for bottom.
bool InsideRect(const Rect& r, std::uint32_t width, std::uint32_t height) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
         std::uint32_t(r.right) <= width && std::uint32_t(r.bottom) <= height;
}

// Keeps four bytes per entry, copied from the caller at creation; CreatePalette chooses the count
// of 2, 4, 16 or 256.
class MemoryPalette final : public IDirectDrawPalette {
 public:
  MemoryPalette(std::uint32_t count, const std::uint8_t* entries)
      : m_Entries(entries, entries + std::size_t(count) * 4) {}

  HResult SetEntries(std::uint32_t first, std::uint32_t count,
                     const std::uint8_t* entries) override {
    if (!entries || !InRange(first, count)) return DDERR_INVALIDPARAMS;
    std::memcpy(m_Entries.data() + std::size_t(first) * 4, entries, std::size_t(count) * 4);
    return DD_OK;
  }
  HResult GetEntries(std::uint32_t first, std::uint32_t count, std::uint8_t* entries) override {
    if (!entries || !InRange(first, count)) return DDERR_INVALIDPARAMS;
    std::memcpy(entries, m_Entries.data() + std::size_t(first) * 4, std::size_t(count) * 4);
    return DD_OK;
  }

 private:
  // The test avoids first + count, so a large count cannot wrap. With 256 entries, first 250 with
  // count 10 fails because 10 > 6; first equal to the size with count 0 passes and copies nothing.
  bool InRange(std::uint32_t first, std::uint32_t count) const {
    const std::size_t size = m_Entries.size() / 4;
    return first <= size && count <= size - first;
  }

  std::vector<std::uint8_t> m_Entries;
};

// The first columns of a stretched row in 16-byte groups, each made by one byte shuffle of the
// 16 source bytes at the group's first column: an enlargement of 16- and 32-bit pixels finds
// every pixel of a group there. Made where the processor shuffles bytes by a table (SSSE3);
// the groups end at the first one whose pixels lie further apart or whose load would pass the
// end of a source row.
class ShuffledColumns {
 public:
  // A group is 8 pixels of 16 bits or 4 of 32 bits. Columns never decrease, so a group fits one
  // load when its last column minus its first is under the group size. Doubling 16-bit pixels
  // gives columns 0,0,1,1,2,2,3,3, which span 3 and pass; halving gives 0,2,...,14, which span 14
  // and stop at once.
  void MakeFor(const std::vector<std::uint32_t>& columns, std::int32_t fromWidth,
               std::size_t bytes) {
    m_Starts.clear();
    m_Shuffles.clear();
    m_Bytes = bytes;
    // Without SSSE3, or for 1- and 3-byte pixels, no group is made, and Stretch then leaves the
    // whole row to the plain loop.
    if (!kShuffles || (bytes != 2 && bytes != 4)) return;
    const std::size_t group = 16 / bytes;
    for (std::size_t x = 0; x + group <= columns.size(); x += group) {
      const std::uint32_t start = columns[x];
      if (columns[x + group - 1] - start >= group || start + group > std::uint32_t(fromWidth)) {
        break;
      }
      m_Starts.push_back(start);
      std::array<std::uint8_t, 16>& shuffle = m_Shuffles.emplace_back();
      for (std::size_t i = 0; i < 16; ++i) {
        // Byte i of the group's output is byte i % bytes of pixel i / bytes. For 16-bit pixels on
        // columns 0,0,1,1 the first eight entries are 0,1,0,1,2,3,2,3.
        shuffle[i] = std::uint8_t((columns[x + i / bytes] - start) * bytes + i % bytes);
      }
    }
  }
  // The groups of a row; answers the destination pixels done.
  template <class P>
  std::int32_t Stretch(const P* in, P* out) const {
    // Answers 0, leaving the whole row to the plain loop, when no group was made or P has a
    // different size.
    if (m_Starts.empty() || sizeof(P) != m_Bytes) return 0;
    ShuffleGroups(reinterpret_cast<const std::uint8_t*>(in), reinterpret_cast<std::uint8_t*>(out),
                  m_Starts.data(), m_Shuffles.data(), m_Starts.size(), sizeof(P));
    // The groups cover only the first part of the row; for example, five groups of 16-bit pixels
    // answer 40.
    return std::int32_t(m_Starts.size() * (16 / sizeof(P)));
  }

 private:
#if defined(__SSE2__) && defined(__GNUC__)
  static inline const bool kShuffles = __builtin_cpu_supports("ssse3");
  [[gnu::target("ssse3")]] static void ShuffleGroups(const std::uint8_t* in, std::uint8_t* out,
                                                     const std::uint32_t* starts,
                                                     const std::array<std::uint8_t, 16>* shuffles,
                                                     std::size_t count, std::size_t bytes) {
    for (std::size_t g = 0; g < count; ++g) {
      // Reads 16 bytes from the group's first source pixel. MakeFor kept start + group within the
      // source width, so the load stays inside the row.
      const __m128i pixels =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + starts[g] * bytes));
      const __m128i shuffle = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffles[g].data()));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * g), _mm_shuffle_epi8(pixels, shuffle));
    }
  }
#else
  static constexpr bool kShuffles = false;
  static void ShuffleGroups(const std::uint8_t*, std::uint8_t*, const std::uint32_t*,
                            const std::array<std::uint8_t, 16>*, std::size_t, std::size_t) {}
#endif

  std::vector<std::uint32_t> m_Starts;
  std::vector<std::array<std::uint8_t, 16>> m_Shuffles;
  std::size_t m_Bytes = 0;
};

class MemorySurface;

// Holds a shared pointer to the surface, which keeps the surface alive as long as the texture
// lasts.
class MemoryTexture final : public IDirect3DTexture {
 public:
  explicit MemoryTexture(std::shared_ptr<IDirectDrawSurface> surface)
      : m_Surface(std::move(surface)) {}
  HResult Load(IDirect3DTexture* source) override;
  IDirectDrawSurface* GetSurface() override { return m_Surface.get(); }

 private:
  std::shared_ptr<IDirectDrawSurface> m_Surface;
};

// The pixels live in one aligned block that the surface owns. A mipmapped surface holds its next
// smaller level in m_Next. QueryTexture uses shared_from_this, so the surface must already be
// owned by a shared_ptr, as CreateSurface makes it.
class MemorySurface final : public IDirectDrawSurface,
                            public std::enable_shared_from_this<MemorySurface> {
 public:
  // desc is complete and checked; the chain below this level is attached afterwards.
  MemorySurface(const DDSurfaceDesc& desc, std::uint32_t levels)
      : m_Width(desc.width),
        m_Height(desc.height),
        m_Format(desc.pixelFormat),
        m_Caps(desc.caps),
        m_TextureStage(desc.textureStage),
        m_Levels(levels),
        m_BlockBytes(BlockBytes(desc.pixelFormat)) {
    if (m_BlockBytes) {
      // Counts whole 4 x 4 blocks: a 10 x 6 DXT1 surface takes 3 x 2 blocks of 8 bytes, 48 bytes.
      // Pitch and bytes per pixel stay 0 here, which is why Lock with a rectangle, Blt and GetDC
      // refuse block formats.
      m_Size = std::size_t(std::max(1u, (m_Width + 3) / 4)) * std::max(1u, (m_Height + 3) / 4) *
               m_BlockBytes;
    } else {
      m_BytesPerPixel = StoredBits(desc.pixelFormat) / 8;
      // Rows start on whole groups of eight pixels, so the pitch is a multiple of the pixel size.
      m_Pitch = std::size_t((m_Width + 7) & ~7u) * m_BytesPerPixel;
      m_Size = m_Pitch * m_Height;
    }
    m_Pixels = Allocate(m_Size);
  }

  void Attach(std::shared_ptr<MemorySurface> next) { m_Next = std::move(next); }

  HResult GetSurfaceDesc(DDSurfaceDesc* desc) override {
    if (!desc) return DDERR_INVALIDPARAMS;
    *desc = DDSurfaceDesc{};
    desc->flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc->width = m_Width;
    desc->height = m_Height;
    desc->pixelFormat = m_Format;
    desc->caps = m_Caps;
    desc->textureStage = m_TextureStage;
    if (m_BlockBytes) {
      desc->flags |= DDSD_LINEARSIZE;
      desc->linearSize = static_cast<std::uint32_t>(m_Size);
    } else {
      desc->flags |= DDSD_PITCH;
      desc->pitch = static_cast<std::int32_t>(m_Pitch);
    }
    if (m_Caps.caps & DDSCAPS_MIPMAP) {
      desc->flags |= DDSD_MIPMAPCOUNT;
      desc->mipMapCount = m_Levels;
    }
    return DD_OK;
  }

  HResult Lock(const Rect* rect, DDSurfaceDesc* desc, std::uint32_t flags) override {
    if (!desc) return DDERR_INVALIDPARAMS;
    if (m_Locked) return DDERR_SURFACEBUSY;
    std::size_t offset = 0;
    if (rect) {
      if (m_BlockBytes) return DDERR_INVALIDPARAMS;
      if (!InsideRect(*rect, m_Width, m_Height)) return DDERR_INVALIDRECT;
      // The pointer handed back starts at the rectangle's top-left pixel, while the description
      // keeps the whole surface's pitch. A rectangle from (2, 1) at pitch 32 with 2-byte pixels
      // gives offset 36.
      offset = std::size_t(rect->top) * m_Pitch + std::size_t(rect->left) * m_BytesPerPixel;
    }
    // GetSurfaceDesc overwrites all of desc, so the surface pointer has to be set after it.
    GetSurfaceDesc(desc);
    desc->surface = m_Pixels.get() + offset;
    m_Locked = true;
    return DD_OK;
  }

  HResult Unlock() override {
    if (!m_Locked) return DDERR_NOTLOCKED;
    m_Locked = false;
    return DD_OK;
  }

  HResult Blt(const Rect* destRect, IDirectDrawSurface* source, const Rect* sourceRect,
              std::uint32_t flags, const DDBltFx* fx) override {
    if (m_Locked) return DDERR_SURFACEBUSY;
    if (m_BlockBytes) return DDERR_UNSUPPORTED;
    // A null destination means the whole surface. The destination must lie inside this surface,
    // and a source rectangle must lie inside its source.
    const Rect dest = destRect ? *destRect : Whole(m_Width, m_Height);
    if (!InsideRect(dest, m_Width, m_Height)) return DDERR_INVALIDRECT;
    if (flags & DDBLT_COLORFILL) {
      if (!fx) return DDERR_INVALIDPARAMS;
      Fill(dest, fx->fillColor);
      return DD_OK;
    }
    if (!source) return DDERR_INVALIDPARAMS;
    std::optional<std::uint32_t> key;
    // Uses the source's own key, its low value only; a source with no key fails the whole blit.
    if (flags & DDBLT_KEYSRC) {
      DDColorKey sourceKey;
      if (Failed(source->GetColorKey(DDCKEY_SRCBLT, &sourceKey))) return DDERR_NOCOLORKEY;
      key = sourceKey.low;
    }
    // A blit within this surface reads the pixels directly instead of locking. It tells Copy that
    // source and destination share memory, so Copy can order the rows or copy the source aside.
    if (source == this) {
      const Rect from = sourceRect ? *sourceRect : Whole(m_Width, m_Height);
      if (!InsideRect(from, m_Width, m_Height)) return DDERR_INVALIDRECT;
      Copy(dest, m_Pixels.get(), m_Pitch, from, true, key);
      return DD_OK;
    }
    DDSurfaceDesc sourceDesc;
    HResult result = source->GetSurfaceDesc(&sourceDesc);
    if (Failed(result)) return result;
    // The two formats must be equal, because no pixel conversion is made.
    if (!(sourceDesc.pixelFormat == m_Format)) return DDERR_INVALIDPIXELFORMAT;
    const Rect from = sourceRect ? *sourceRect : Whole(sourceDesc.width, sourceDesc.height);
    if (!InsideRect(from, sourceDesc.width, sourceDesc.height)) return DDERR_INVALIDRECT;
    // Any failure from the source's Lock, such as busy, is passed back. After a successful lock,
    // the source is unlocked once the copy is done.
    result = source->Lock(nullptr, &sourceDesc, DDLOCK_WAIT);
    if (Failed(result)) return result;
    Copy(dest, static_cast<const std::uint8_t*>(sourceDesc.surface),
         static_cast<std::size_t>(sourceDesc.pitch), from, false, key);
    source->Unlock();
    return DD_OK;
  }

  HResult GetAttachedSurface(const DDSCaps& caps,
                             std::shared_ptr<IDirectDrawSurface>* surface) override {
    if (!surface) return DDERR_INVALIDPARAMS;
    // Only a request naming both texture and mipmap finds the next level. The smallest level has
    // none and answers DDERR_NOTFOUND.
    const std::uint32_t wanted = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
    if ((caps.caps & wanted) != wanted || !m_Next) return DDERR_NOTFOUND;
    *surface = m_Next;
    return DD_OK;
  }

  HResult SetPalette(std::shared_ptr<IDirectDrawPalette> palette) override {
    m_Palette = std::move(palette);
    return DD_OK;
  }
  HResult GetPalette(std::shared_ptr<IDirectDrawPalette>* palette) override {
    if (!palette) return DDERR_INVALIDPARAMS;
    *palette = m_Palette;
    // The output is written even when there is no palette, so the caller gets a null palette
    // together with the error.
    return m_Palette ? DD_OK : DDERR_NOPALETTEATTACHED;
  }

  HResult SetColorKey(std::uint32_t flags, const DDColorKey* key) override {
    if (flags != DDCKEY_SRCBLT) return DDERR_INVALIDPARAMS;
    // A null key turns keying off. Only the source-blit key is kept.
    m_Keyed = key != nullptr;
    m_Key = key ? key->low : 0;
    return DD_OK;
  }
  HResult GetColorKey(std::uint32_t flags, DDColorKey* key) override {
    if (flags != DDCKEY_SRCBLT || !key) return DDERR_INVALIDPARAMS;
    if (!m_Keyed) return DDERR_NOCOLORKEY;
    *key = {m_Key, m_Key};
    return DD_OK;
  }

  HResult QueryTexture(std::shared_ptr<IDirect3DTexture>* texture) override {
    if (!texture) return DDERR_INVALIDPARAMS;
    if (!(m_Caps.caps & DDSCAPS_TEXTURE)) return E_NOINTERFACE;
    *texture = std::make_shared<MemoryTexture>(shared_from_this());
    return DD_OK;
  }

  // The context draws straight into the pixels, so the surface stays locked while it is out.
  // The last one is kept and handed out again, as a new one, while the same text service can
  // take it: its storage stays from frame to frame.
  HResult GetDC(IDeviceContext** dc) override {
    if (!dc) return DDERR_INVALIDPARAMS;
    *dc = nullptr;
    if (m_ContextOut) return DDERR_DCALREADYCREATED;
    if (m_Locked) return DDERR_SURFACEBUSY;
    if (m_BlockBytes || !(m_Format.flags & DDPF_RGB)) return DDERR_CANTCREATEDC;
    PixelTarget target;
    target.pixels = m_Pixels.get();
    target.width = static_cast<std::int32_t>(m_Width);
    target.height = static_cast<std::int32_t>(m_Height);
    target.pitch = static_cast<std::int32_t>(m_Pitch);
    target.bitCount = m_Format.bitCount;
    target.greenMask = m_Format.mask2;
    target.keyed = m_Keyed;
    target.key = m_Key;
    ITextSystem& system = TextSystem();
    // If creation fails, m_Context is left null, and the next call tries to create a context
    // again.
    if (!m_Context || m_ContextSystem != &system || !m_Context->Renew(target)) {
      m_Context = system.CreateDeviceContext(target);
      m_ContextSystem = &system;
    }
    if (!m_Context) return DDERR_CANTCREATEDC;
    m_ContextOut = true;
    m_Locked = true;
    *dc = m_Context.get();
    return DD_OK;
  }
  HResult ReleaseDC(IDeviceContext* dc) override {
    // Takes back only the context this surface handed out, and only while it is out.
    if (!m_ContextOut || dc != m_Context.get()) return DDERR_NODC;
    m_ContextOut = false;
    m_Locked = false;
    return DD_OK;
  }
  HResult IsLost() override { return DD_OK; }
  HResult Restore() override { return DD_OK; }

 private:
  static Rect Whole(std::uint32_t width, std::uint32_t height) {
    return {0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
  }

  // Gives the byte address of pixel (x, y). It is meaningful only for pixel formats, because pitch
  // and bytes per pixel are 0 for block formats.
  std::uint8_t* At(std::int32_t x, std::int32_t y) {
    return m_Pixels.get() + std::size_t(y) * m_Pitch + std::size_t(x) * m_BytesPerPixel;
  }

  // Writes the pixel once, then doubles what is written until the span is full: block copies
  // that run at memory speed whatever the pixel size.
  static void FillSpan(std::uint8_t* span, std::size_t bytes, const std::uint8_t* pixel,
                       std::size_t pixelBytes) {
    // Example: 12 bytes of 2-byte pixels. Two bytes are written, then copies of 2, 4 and 4 bytes
    // bring the total to 4, 8 and 12. Each copy reads only bytes already written, so source and
    // target never overlap.
    std::size_t done = std::min(pixelBytes, bytes);
    std::memcpy(span, pixel, done);
    while (done < bytes) {
      const std::size_t more = std::min(done, bytes - done);
      std::memcpy(span + done, span, more);
      done += more;
    }
  }

  void Fill(const Rect& r, std::uint32_t value) {
    const std::size_t rowBytes = std::size_t(r.right - r.left) * m_BytesPerPixel;
    const std::size_t rows = std::size_t(r.bottom - r.top);
    std::uint8_t bytes[4];
    unaligned::Store(bytes, value);
    // When all of a pixel's bytes are equal, a memset does the fill.
    const bool sameBytes =
        std::all_of(bytes, bytes + m_BytesPerPixel, [&](std::uint8_t b) { return b == bytes[0]; });
    std::uint8_t* first = At(r.left, r.top);
    // Whole rows that follow one another are one block.
    if (rowBytes == m_Pitch) {
      if (sameBytes) {
        std::memset(first, bytes[0], rowBytes * rows);
      } else {
        FillSpan(first, rowBytes * rows, bytes, m_BytesPerPixel);
      }
      return;
    }
    if (sameBytes) {
      for (std::size_t y = 0; y < rows; ++y) std::memset(first + y * m_Pitch, bytes[0], rowBytes);
      return;
    }
    FillSpan(first, rowBytes, bytes, m_BytesPerPixel);
    for (std::size_t y = 1; y < rows; ++y) std::memcpy(first + y * m_Pitch, first, rowBytes);
  }

  // Copies (or stretches) the source rectangle of memory laid out like this surface's format,
  // leaving out the source pixels equal to the key when there is one.
  void Copy(const Rect& dest, const std::uint8_t* source, std::size_t sourcePitch, const Rect& from,
            bool sameSurface, std::optional<std::uint32_t> key) {
    const std::size_t bpp = m_BytesPerPixel;
    const std::int32_t width = dest.right - dest.left;
    const std::int32_t height = dest.bottom - dest.top;
    const std::int32_t fromWidth = from.right - from.left;
    const std::int32_t fromHeight = from.bottom - from.top;
    if (width == fromWidth && height == fromHeight && !key) {
      const std::size_t rowBytes = std::size_t(width) * bpp;
      const std::uint8_t* src = source + std::size_t(from.top) * sourcePitch + from.left * bpp;
      std::uint8_t* dst = At(dest.left, dest.top);
      if (!sameSurface && rowBytes == m_Pitch && sourcePitch == m_Pitch) {
        std::memcpy(dst, src, rowBytes * std::size_t(height));
        return;
      }
      // Within one surface, rows are taken in the order that never reads a row already written.
      const bool upward = sameSurface && dest.top > from.top;
      for (std::int32_t i = 0; i < height; ++i) {
        const std::int32_t y = upward ? height - 1 - i : i;
        // memmove also handles rows that overlap sideways, as when a rectangle moves left or right
        // within its own rows.
        std::memmove(dst + std::size_t(y) * m_Pitch, src + std::size_t(y) * sourcePitch, rowBytes);
      }
      return;
    }
    // Stretching (a keyed copy is one of the same size): each destination pixel takes the nearest
    // source pixel at or before its position. A source inside this surface is taken aside first.
    std::vector<std::uint8_t> aside;
    // aside packs the rows with no padding, so its pitch is fromWidth x bytes a pixel.
    if (sameSurface) {
      const std::size_t rowBytes = std::size_t(fromWidth) * bpp;
      aside.resize(rowBytes * std::size_t(fromHeight));
      for (std::int32_t y = 0; y < fromHeight; ++y) {
        std::memcpy(aside.data() + std::size_t(y) * rowBytes,
                    source + std::size_t(from.top + y) * sourcePitch + from.left * bpp, rowBytes);
      }
      source = aside.data();
      sourcePitch = rowBytes;
    } else {
      source += std::size_t(from.top) * sourcePitch + from.left * bpp;
    }
    // The table is rebuilt only when the source or destination width changes. Bytes a pixel are
    // fixed for a surface, so the shuffle groups stay valid with it.
    if (m_ColumnsFrom != fromWidth || m_Columns.size() != std::size_t(width)) {
      m_Columns.resize(std::size_t(width));
      for (std::int32_t x = 0; x < width; ++x) {
        // Each entry is the floor of x * fromWidth / width: 4 columns from 2 give 0,0,1,1, and 2
        // columns from 4 give 0,2.
        m_Columns[std::size_t(x)] = std::uint32_t(std::int64_t(x) * fromWidth / width);
      }
      m_ColumnsFrom = fromWidth;
      m_Groups.MakeFor(m_Columns, fromWidth, bpp);
    }
    switch (bpp) {
      case 1:
        StretchRows<std::uint8_t>(dest, source, sourcePitch, fromHeight, key);
        break;
      case 2:
        StretchRows<std::uint16_t>(dest, source, sourcePitch, fromHeight, key);
        break;
      case 3:
        StretchRows<Pixel24>(dest, source, sourcePitch, fromHeight, key);
        break;
      // CreateSurface allows only 8, 16, 24 or 32 stored bits, so this case is 4-byte pixels.
      default:
        StretchRows<std::uint32_t>(dest, source, sourcePitch, fromHeight, key);
        break;
    }
  }

  // Three bytes with no padding, so an array of them steps 3 bytes a pixel.
  struct Pixel24 {
    std::uint8_t bytes[3];
  };

  template <class P>
  static std::uint32_t ValueOf(const P& pixel) {
    if constexpr (std::is_same_v<P, Pixel24>) {
      return unaligned::Load24(pixel.bytes);
    } else {
      return pixel;
    }
  }

  // Each destination row takes its source row through the column table; without a key, a row
  // whose source row is the one above's is a copy of it.
  template <class P>
  void StretchRows(const Rect& dest, const std::uint8_t* source, std::size_t sourcePitch,
                   std::int32_t fromHeight, std::optional<std::uint32_t> key) {
    const std::int32_t width = dest.right - dest.left;
    const std::int32_t height = dest.bottom - dest.top;
    const std::size_t rowBytes = std::size_t(width) * sizeof(P);
    const std::uint32_t* columns = m_Columns.data();
    const std::uint32_t keyValue =
        key ? *key & (sizeof(P) == 4 ? ~0u : (1u << (8 * sizeof(P))) - 1) : 0;
    std::int64_t previous = -1;
    for (std::int32_t y = 0; y < height; ++y) {
      // The source row is floor(y * fromHeight / height). Four rows from two take rows 0,0,1,1, so
      // rows 1 and 3 are copies of the row above.
      const std::int64_t from = std::int64_t(y) * fromHeight / height;
      std::uint8_t* row = At(dest.left, dest.top + y);
      // With a key, a row keeps its old pixels wherever the source is keyed, so the row above is
      // not a copy of it and every row is redone.
      if (from == previous && !key) {
        std::memcpy(row, row - m_Pitch, rowBytes);
        continue;
      }
      previous = from;
      P* out = reinterpret_cast<P*>(row);
      const P* in = reinterpret_cast<const P*>(source + std::size_t(from) * sourcePitch);
      if (key) {
        for (std::int32_t x = 0; x < width; ++x) {
          const P& pixel = in[columns[x]];
          if (ValueOf(pixel) != keyValue) out[x] = pixel;
        }
      } else {
        // The shuffled groups do the row's first pixels, and the plain loop does the rest from
        // where they stopped.
        for (std::int32_t x = m_Groups.Stretch(in, out); x < width; ++x) out[x] = in[columns[x]];
      }
    }
  }

  std::uint32_t m_Width;
  std::uint32_t m_Height;
  DDPixelFormat m_Format;
  DDSCaps m_Caps;
  std::uint32_t m_TextureStage;
  // Number of levels from this one down to the smallest; the smallest has 1.
  std::uint32_t m_Levels;
  std::uint32_t m_BlockBytes;
  std::size_t m_BytesPerPixel = 0;
  std::size_t m_Pitch = 0;
  std::size_t m_Size = 0;
  Storage m_Pixels;
  bool m_Locked = false;
  // The next smaller mipmap level, null at the smallest level.
  std::shared_ptr<MemorySurface> m_Next;
  std::shared_ptr<IDirectDrawPalette> m_Palette;
  std::unique_ptr<IDeviceContext> m_Context;
  const ITextSystem* m_ContextSystem = nullptr;  // the service that made m_Context
  bool m_ContextOut = false;
  bool m_Keyed = false;
  std::uint32_t m_Key = 0;
  // The last stretch's source column of each destination column, kept for the next paint, with
  // the shuffles of the row's first columns.
  std::vector<std::uint32_t> m_Columns;
  // The source width the table was built for. It starts at 0, which no valid source width has, so
  // the first stretch always builds the table.
  std::int32_t m_ColumnsFrom = 0;
  ShuffledColumns m_Groups;
};

// Copying a texture of the same surface onto itself does nothing. Any other source must match this
// surface's width, height and pixel format.
HResult MemoryTexture::Load(IDirect3DTexture* source) {
  if (!source || !source->GetSurface()) return DDERR_INVALIDPARAMS;
  IDirectDrawSurface* from = source->GetSurface();
  if (from == m_Surface.get()) return DD_OK;
  DDSurfaceDesc to;
  DDSurfaceDesc in;
  if (Failed(m_Surface->GetSurfaceDesc(&to)) || Failed(from->GetSurfaceDesc(&in)) ||
      to.width != in.width || to.height != in.height || !(to.pixelFormat == in.pixelFormat)) {
    return D3DERR_TEXTURE_LOAD_FAILED;
  }
  // Locks this surface first and unlocks it if the source cannot be locked, so a failure leaves
  // neither surface locked.
  HResult result = m_Surface->Lock(nullptr, &to, DDLOCK_WAIT);
  if (Failed(result)) return result;
  result = from->Lock(nullptr, &in, DDLOCK_WAIT);
  if (Failed(result)) {
    m_Surface->Unlock();
    return result;
  }
  auto* dst = static_cast<std::uint8_t*>(to.surface);
  const auto* src = static_cast<const std::uint8_t*>(in.surface);
  if (to.flags & DDSD_LINEARSIZE) {
    // Block formats copy the smaller of the two linear sizes; pixel formats copy each row up to
    // the smaller of the two pitches.
    std::memcpy(dst, src, std::min(to.linearSize, in.linearSize));
  } else {
    const std::size_t rowBytes = std::min(to.pitch, in.pitch);
    for (std::uint32_t y = 0; y < to.height; ++y) {
      std::memcpy(dst + std::size_t(y) * to.pitch, src + std::size_t(y) * in.pitch, rowBytes);
    }
  }
  from->Unlock();
  m_Surface->Unlock();
  return DD_OK;
}

class MemorySystem final : public ISurfaceSystem {
 public:
  HResult CreateSurface(const DDSurfaceDesc& desc,
                        std::shared_ptr<IDirectDrawSurface>* surface) override {
    if (!surface) return DDERR_INVALIDPARAMS;
    const std::uint32_t needed = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    // A description must give caps, width, height and pixel format, and neither side may be zero.
    if ((desc.flags & needed) != needed || desc.width == 0 || desc.height == 0) {
      return DDERR_INVALIDPARAMS;
    }
    if (desc.width > kMaxSide) return DDERR_TOOBIGWIDTH;
    if (desc.height > kMaxSide) return DDERR_TOOBIGHEIGHT;
    if (desc.pixelFormat.flags & DDPF_FOURCC) {
      if (BlockBytes(desc.pixelFormat) == 0) return DDERR_INVALIDPIXELFORMAT;
    } else {
      const std::uint32_t bits = StoredBits(desc.pixelFormat);
      // Only whole-byte pixels of 1 to 4 bytes are made.
      if (bits == 0 || bits > 32 || bits % 8 != 0) return DDERR_INVALIDPIXELFORMAT;
      if (std::size_t(desc.width) * desc.height * (bits / 8) > kMaxBytes) return DDERR_TOOBIGSIZE;
    }
    std::uint32_t levels = 1;
    if (desc.caps.caps & DDSCAPS_MIPMAP) {
      // Levels run down to 1 x 1: 256 x 64 gives bit_width(256) = 9 levels, and the heights stay
      // at 1 once they reach it. A given mipmap count may only lower this number.
      levels = std::uint32_t(std::bit_width(std::max(desc.width, desc.height)));
      if (desc.flags & DDSD_MIPMAPCOUNT) {
        if (desc.mipMapCount == 0 || desc.mipMapCount > levels) return DDERR_INVALIDPARAMS;
        levels = desc.mipMapCount;
      }
    }
    // The chain is built from its smallest level up, each level holding the next.
    std::shared_ptr<MemorySurface> next;
    // level counts down from levels - 1 to 0. Each larger surface takes the one made before it as
    // its next level, and level 0, the full size, is the surface the caller gets.
    for (std::uint32_t level = levels; level-- > 0;) {
      DDSurfaceDesc levelDesc = desc;
      levelDesc.width = std::max(1u, desc.width >> level);
      levelDesc.height = std::max(1u, desc.height >> level);
      auto made = std::make_shared<MemorySurface>(levelDesc, levels - level);
      made->Attach(std::move(next));
      next = std::move(made);
    }
    *surface = std::move(next);
    return DD_OK;
  }

  HResult CreatePalette(std::uint32_t caps, const std::uint8_t* entries,
                        std::shared_ptr<IDirectDrawPalette>* palette) override {
    if (!palette || !entries) return DDERR_INVALIDPARAMS;
    std::uint32_t count = 0;
    // Each later test overrides the earlier ones, so the largest size flag wins: 4BIT | 8BIT gives
    // 256. entries must hold count four-byte entries.
    if (caps & DDPCAPS_1BIT) count = 2;
    if (caps & DDPCAPS_2BIT) count = 4;
    if (caps & DDPCAPS_4BIT) count = 16;
    if (caps & DDPCAPS_8BIT) count = 256;
    if (count == 0) return DDERR_INVALIDPARAMS;
    *palette = std::make_shared<MemoryPalette>(count, entries);
    return DD_OK;
  }
};

// The system that SurfaceSystem hands out; null means the memory system.
ISurfaceSystem* g_Installed = nullptr;

}  // namespace

ISurfaceSystem& MemorySurfaceSystem() {
  // Made on first use and kept for the rest of the program.
  static MemorySystem system;
  return system;
}

ISurfaceSystem& SurfaceSystem() { return g_Installed ? *g_Installed : MemorySurfaceSystem(); }

// Passing null goes back to the memory system. The installed system is not owned here.
void SetSurfaceSystem(ISurfaceSystem* system) { g_Installed = system; }

}  // namespace platform
