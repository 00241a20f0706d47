/*
 * Tests the memory-backed surface system: creation and its refusals, pitch, mip chains, locking,
 * colour fills, nearest-pixel stretch blits including overlapping ones within one surface,
 * compressed linear sizes, texture loads, palettes, the replaceable global surface system, and
 * device contexts drawn by the installed text service. Helpers build a surface description whose
 * caps default to an offscreen system-memory surface, create surfaces through a fresh
 * MemorySurfaceSystem, and read or paint 16-bit pixels row by row through a full lock that honours
 * the pitch. Tests that install a fake text or surface service remove it again before they end.
 */
#include "platform/display/surface_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "display_formats.h"
#include "platform/display/directx_results.h"
#include "platform/text/text_system.h"
#include "support/fake_text.h"

namespace {

using namespace platform;

using testformats::k555;
using testformats::k565;
using testformats::k888;
using testformats::k8888;

// Only caps, size and pixel format are marked as given.
DDSurfaceDesc Desc(std::uint32_t width, std::uint32_t height, const DDPixelFormat& format,
                   std::uint32_t caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY) {
  DDSurfaceDesc desc;
  desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  desc.width = width;
  desc.height = height;
  desc.pixelFormat = format;
  desc.caps.caps = caps;
  return desc;
}

// A fresh MemorySurfaceSystem per call; EXPECT so the test goes on with a null surface on failure.
std::shared_ptr<IDirectDrawSurface> Make(const DDSurfaceDesc& desc) {
  std::shared_ptr<IDirectDrawSurface> surface;
  EXPECT_EQ(MemorySurfaceSystem().CreateSurface(desc, &surface), DD_OK);
  return surface;
}

// The surface's pixels as rows of 16-bit values, read through a lock.
std::vector<std::vector<std::uint16_t>> Pixels16(IDirectDrawSurface& surface) {
  DDSurfaceDesc desc;
  EXPECT_EQ(surface.Lock(nullptr, &desc, DDLOCK_WAIT), DD_OK);
  std::vector<std::vector<std::uint16_t>> rows(desc.height, std::vector<std::uint16_t>(desc.width));
  for (std::uint32_t y = 0; y < desc.height; ++y) {
    // Copies width * 2 bytes from each row start, skipping any padding up to the next pitch.
    std::memcpy(rows[y].data(), static_cast<std::uint8_t*>(desc.surface) + y * desc.pitch,
                desc.width * 2);
  }
  surface.Unlock();
  return rows;
}

// Writes value(x, y) into every pixel.
template <class F>
void Paint16(IDirectDrawSurface& surface, F value) {
  // ASSERT returns from this void helper if the surface cannot be locked, leaving it unpainted.
  DDSurfaceDesc desc;
  ASSERT_EQ(surface.Lock(nullptr, &desc, DDLOCK_WAIT), DD_OK);
  for (std::uint32_t y = 0; y < desc.height; ++y) {
    for (std::uint32_t x = 0; x < desc.width; ++x) {
      const std::uint16_t v = value(x, y);
      std::memcpy(static_cast<std::uint8_t*>(desc.surface) + y * desc.pitch + x * 2, &v, 2);
    }
  }
  surface.Unlock();
}

TEST(MemorySurface, DescribesWhatWasAskedWithAPitchOfWholePixels) {
  // The pitch rounds each row up to whole groups of eight pixels: 5 pixels of 2 bytes pad to 16, 5
  // of 3 to 24, 9 of 4 to 64, while 640 is already a multiple of eight.
  const struct {
    DDPixelFormat format;
    std::uint32_t width;
    std::int32_t pitch;
  } cases[] = {{k565, 640, 1280}, {k565, 5, 16}, {k888, 5, 24}, {k8888, 9, 64}};
  for (const auto& c : cases) {
    auto surface = Make(Desc(c.width, 3, c.format));
    DDSurfaceDesc desc;
    ASSERT_EQ(surface->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.width, c.width);
    EXPECT_EQ(desc.height, 3u);
    EXPECT_EQ(desc.pitch, c.pitch) << c.width;
    // So every row starts on a pixel boundary.
    EXPECT_EQ(desc.pitch % (c.format.bitCount / 8), 0);
    EXPECT_TRUE(desc.flags & DDSD_PITCH);
    EXPECT_EQ(desc.pixelFormat, c.format);
  }
}

TEST(MemorySurface, RefusesWhatItCannotHold) {
  // The width field still holds 4, but with its flag cleared the request counts as having no
  // width.
  DDSurfaceDesc noSize = Desc(4, 4, k565);
  noSize.flags &= ~DDSD_WIDTH;
  DDPixelFormat fourBits = k565;
  // Four bits is less than a byte per pixel.
  fourBits.bitCount = 4;
  DDPixelFormat unknownCode;
  unknownCode.flags = DDPF_FOURCC;
  // A compression code the surface system does not know.
  unknownCode.fourCC = 0x31545859;
  const struct {
    const char* what;
    DDSurfaceDesc desc;
    HResult result;
  } cases[] = {
      {"no width", noSize, DDERR_INVALIDPARAMS},
      {"zero height", Desc(4, 0, k565), DDERR_INVALIDPARAMS},
      {"too wide", Desc(20000, 4, k565), DDERR_TOOBIGWIDTH},
      {"too big", Desc(16384, 16384, k8888), DDERR_TOOBIGSIZE},
      {"half bytes", Desc(4, 4, fourBits), DDERR_INVALIDPIXELFORMAT},
      {"unknown compression", Desc(4, 4, unknownCode), DDERR_INVALIDPIXELFORMAT},
  };
  for (const auto& c : cases) {
    std::shared_ptr<IDirectDrawSurface> surface;
    EXPECT_EQ(MemorySurfaceSystem().CreateSurface(c.desc, &surface), c.result) << c.what;
    // A refused creation leaves the output pointer null.
    EXPECT_EQ(surface, nullptr) << c.what;
  }
}

TEST(MemorySurface, MipChainHalvesDownToTheCountAsked) {
  // 256 x 128 halved seven times gives eight levels down to 2 x 1.
  DDSurfaceDesc desc = Desc(256, 128, k565, DDSCAPS_COMPLEX | DDSCAPS_TEXTURE | DDSCAPS_MIPMAP);
  desc.flags |= DDSD_MIPMAPCOUNT;
  desc.mipMapCount = 8;
  std::shared_ptr<IDirectDrawSurface> level = Make(desc);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
  while (level) {
    DDSurfaceDesc d;
    level->GetSurfaceDesc(&d);
    sizes.emplace_back(d.width, d.height);
    std::shared_ptr<IDirectDrawSurface> next;
    // Each level's next one is found by texture and mipmap caps; the walk ends when the last level
    // has none.
    if (Failed(level->GetAttachedSurface({DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0}, &next))) break;
    level = next;
  }
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {
      {256, 128}, {128, 64}, {64, 32}, {32, 16}, {16, 8}, {8, 4}, {4, 2}, {2, 1}};
  EXPECT_EQ(sizes, expected);

  desc.mipMapCount = 10;  // more than 256 x 128 can halve
  std::shared_ptr<IDirectDrawSurface> refused;
  EXPECT_EQ(MemorySurfaceSystem().CreateSurface(desc, &refused), DDERR_INVALIDPARAMS);
}

TEST(MemorySurface, OneLockAtATime) {
  auto surface = Make(Desc(4, 4, k565));
  DDSurfaceDesc desc;
  // Unlock without a lock fails.
  EXPECT_EQ(surface->Unlock(), DDERR_NOTLOCKED);
  ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT), DD_OK);
  EXPECT_NE(desc.surface, nullptr);
  DDSurfaceDesc again;
  EXPECT_EQ(surface->Lock(nullptr, &again, DDLOCK_WAIT), DDERR_SURFACEBUSY);
  DDBltFx fx;
  // A fill uses the surface and is refused while it is locked.
  EXPECT_EQ(surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_SURFACEBUSY);
  EXPECT_EQ(surface->Unlock(), DD_OK);

  // Rect runs left, top, right, bottom: this lock starts at column 1, row 2, which is 2 pitches
  // and 2 bytes into the 16-bit pixels.
  const Rect part = {1, 2, 3, 4};
  ASSERT_EQ(surface->Lock(&part, &desc, DDLOCK_WAIT), DD_OK);
  DDSurfaceDesc whole;
  surface->GetSurfaceDesc(&whole);
  surface->Unlock();
  ASSERT_EQ(surface->Lock(nullptr, &whole, DDLOCK_WAIT), DD_OK);
  EXPECT_EQ(static_cast<std::uint8_t*>(desc.surface),
            static_cast<std::uint8_t*>(whole.surface) + 2 * whole.pitch + 2);
  surface->Unlock();
}

TEST(MemorySurface, FillsRectanglesInsideAndRefusesOthers) {
  auto surface = Make(Desc(5, 4, k565));
  DDBltFx fx;
  fx.fillColor = 0x1234;
  // Right and bottom are exclusive: columns 1 to 3 and rows 1 to 2.
  const Rect area = {1, 1, 4, 3};
  ASSERT_EQ(surface->Blt(&area, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  const auto rows = Pixels16(*surface);
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 5; ++x) {
      const bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
      EXPECT_EQ(rows[y][x], inside ? 0x1234 : 0) << x << "," << y;
    }
  }
  // A negative left, a right past the width 5, a bottom past the height 4, an empty width and a
  // left beyond the right are each refused.
  const Rect bad[] = {{-1, 0, 2, 2}, {0, 0, 6, 1}, {0, 3, 5, 5}, {2, 2, 2, 3}, {3, 0, 1, 1}};
  for (const Rect& r : bad) {
    EXPECT_EQ(surface->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDRECT);
  }
  // A colour fill needs its effects record for the value.
  EXPECT_EQ(surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, nullptr), DDERR_INVALIDPARAMS);
}

TEST(MemorySurface, FillsEveryPixelSize) {
  // The fill value is laid down low byte first, only as many bytes as a pixel holds: 0x123456 in
  // 24 bits becomes 56 34 12.
  const struct {
    DDPixelFormat format;
    std::uint32_t value;
    std::vector<std::uint8_t> pixel;
  } cases[] = {{k565, 0xabcd, {0xcd, 0xab}},
               {k888, 0x123456, {0x56, 0x34, 0x12}},
               {k8888, 0x80402010, {0x10, 0x20, 0x40, 0x80}},
               {k8888, 0x07070707, {7, 7, 7, 7}}};
  // Rows with gaps, and rows that follow one another (eight pixels fill a pitch).
  for (const std::uint32_t width : {3u, 8u}) {
    for (const auto& c : cases) {
      auto surface = Make(Desc(width, 3, c.format));
      DDBltFx fx;
      fx.fillColor = c.value;
      ASSERT_EQ(surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
      DDSurfaceDesc desc;
      ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT), DD_OK);
      for (std::uint32_t y = 0; y < 3; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
          const auto* p =
              static_cast<std::uint8_t*>(desc.surface) + y * desc.pitch + x * c.pixel.size();
          ASSERT_EQ(std::vector<std::uint8_t>(p, p + c.pixel.size()), c.pixel) << x << "," << y;
        }
      }
      surface->Unlock();
    }
  }
}

TEST(MemorySurface, BlitsCopyAndStretchWithinOneFormat) {
  auto source = Make(Desc(4, 2, k565));
  Paint16(*source, [](std::uint32_t x, std::uint32_t y) { return std::uint16_t(10 * y + x); });

  auto copy = Make(Desc(4, 2, k565));
  // Same size and format: a straight copy.
  ASSERT_EQ(copy->Blt(nullptr, source.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(Pixels16(*copy), Pixels16(*source));

  // Twice as wide and tall: every source pixel covers a 2 x 2 square.
  auto large = Make(Desc(8, 4, k565));
  ASSERT_EQ(large->Blt(nullptr, source.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
  const auto big = Pixels16(*large);
  for (std::uint32_t y = 0; y < 4; ++y) {
    // Each destination pixel (x, y) reads source pixel (x / 2, y / 2).
    for (std::uint32_t x = 0; x < 8; ++x) EXPECT_EQ(big[y][x], 10 * (y / 2) + x / 2);
  }

  // A part of the source onto a part of the destination, halved.
  auto small = Make(Desc(3, 3, k565));
  // Maps the 4 x 2 source onto 2 x 1 pixels: destination column 1 reads source (0, 0), which is 0,
  // and column 2 reads source (2, 0), which is 2; column 0 and rows 0 and 2 stay zero.
  const Rect to = {1, 1, 3, 2};
  const Rect from = {0, 0, 4, 2};
  ASSERT_EQ(small->Blt(&to, source.get(), &from, DDBLT_WAIT, nullptr), DD_OK);
  const auto part = Pixels16(*small);
  EXPECT_EQ(part[1], (std::vector<std::uint16_t>{0, 0, 2}));
  EXPECT_EQ(part[0], (std::vector<std::uint16_t>{0, 0, 0}));

  // 555 and 565 share a size but not a format, so no copy is made.
  auto other = Make(Desc(4, 2, k555));
  EXPECT_EQ(other->Blt(nullptr, source.get(), nullptr, DDBLT_WAIT, nullptr),
            DDERR_INVALIDPIXELFORMAT);
  const Rect outside = {0, 0, 5, 2};
  // A source rectangle wider than the 4-pixel source is refused.
  EXPECT_EQ(copy->Blt(nullptr, source.get(), &outside, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
}

// One destination stretched to from sources and rectangles of several sizes, at every pixel
// size: each pixel is the nearest source pixel at or before its place, whatever the stretches
// before it left behind.
TEST(MemorySurface, StretchesOfEverySizeTakeTheNearestPixelBefore) {
  struct Case {
    Rect to;
    std::uint32_t fromWidth, fromHeight;
  };
  const Case cases[] = {{{0, 0, 10, 6}, 8, 4},  // 640 to 800 in small: rows and columns repeat
                        {{0, 0, 10, 6}, 5, 3},  // the same destination from a narrower source
                        {{1, 1, 10, 7}, 3, 5},  // a narrower source on the same destination
                        {{0, 0, 4, 2}, 8, 4},   // shrunk
                        {{2, 0, 9, 7}, 7, 2},   // taller only
                        // Rows long enough for the byte shuffles of whole groups of pixels.
                        {{0, 0, 100, 6}, 80, 4},
                        {{3, 1, 97, 7}, 61, 5},
                        {{1, 0, 70, 3}, 68, 3}};
  for (const DDPixelFormat& format : {k565, k888, k8888}) {
    // One 100 x 7 destination serves every case of a format without clearing, so only each case's
    // own rectangle is checked.
    auto destination = Make(Desc(100, 7, format));
    const std::uint32_t bytes = format.bitCount / 8;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(format.bitCount) + " from " + std::to_string(c.fromWidth) + "x" +
                   std::to_string(c.fromHeight));
      auto source = Make(Desc(c.fromWidth, c.fromHeight, format));
      DDSurfaceDesc locked;
      ASSERT_EQ(source->Lock(nullptr, &locked, DDLOCK_WAIT), DD_OK);
      for (std::uint32_t y = 0; y < c.fromHeight; ++y) {
        for (std::uint32_t x = 0; x < c.fromWidth; ++x) {
          // Keeps y and x in separate hex digits; the largest, y 4 and x 79, is 0x44F7, so every
          // value fits even the 16-bit pixels.
          const std::uint32_t value = 0x1000 * y + 0x10 * x + 7;
          std::memcpy(static_cast<std::uint8_t*>(locked.surface) + y * locked.pitch + x * bytes,
                      &value, bytes);
        }
      }
      source->Unlock();
      ASSERT_EQ(destination->Blt(&c.to, source.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
      ASSERT_EQ(destination->Lock(nullptr, &locked, DDLOCK_WAIT), DD_OK);
      const std::int32_t w = c.to.right - c.to.left, h = c.to.bottom - c.to.top;
      for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
          std::uint32_t value = 0;
          std::memcpy(&value,
                      static_cast<std::uint8_t*>(locked.surface) + (c.to.top + y) * locked.pitch +
                          (c.to.left + x) * bytes,
                      bytes);
          // Floor of x * fromWidth / w: for 8 pixels stretched to 10, destination x 5 reads source
          // 5 * 8 / 10 = 4.
          const std::uint32_t sx = std::uint32_t(x) * c.fromWidth / std::uint32_t(w);
          const std::uint32_t sy = std::uint32_t(y) * c.fromHeight / std::uint32_t(h);
          const std::uint32_t expected = 0x1000 * sy + 0x10 * sx + 7;
          EXPECT_EQ(value, expected) << x << ", " << y;
        }
      }
      destination->Unlock();
    }
  }
}

TEST(MemorySurface, OverlappingBlitWithinOneSurfaceReadsBeforeWriting) {
  const struct {
    Rect to;
    Rect from;
  } cases[] = {{{0, 1, 4, 4}, {0, 0, 4, 3}},   // down
               {{0, 0, 4, 3}, {0, 1, 4, 4}},   // up
               {{1, 0, 4, 4}, {0, 0, 3, 4}},   // right
               {{0, 0, 2, 2}, {0, 0, 4, 4}}};  // shrunk onto itself
  for (const auto& c : cases) {
    auto surface = Make(Desc(4, 4, k565));
    const auto value = [](std::uint32_t x, std::uint32_t y) { return std::uint16_t(10 * y + x); };
    Paint16(*surface, value);
    // Source and destination are the same surface.
    ASSERT_EQ(surface->Blt(&c.to, surface.get(), &c.from, DDBLT_WAIT, nullptr), DD_OK);
    const auto rows = Pixels16(*surface);
    const int w = c.to.right - c.to.left;
    const int h = c.to.bottom - c.to.top;
    const int fw = c.from.right - c.from.left;
    const int fh = c.from.bottom - c.from.top;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // Expected values come from the painted pattern, not the surface after the copy: moving
        // down, row 1 must hold row 0's original 0 to 3, not a row already overwritten.
        EXPECT_EQ(rows[c.to.top + y][c.to.left + x],
                  value(c.from.left + x * fw / w, c.from.top + y * fh / h));
      }
    }
  }
}

TEST(MemorySurface, CompressedSurfacesHaveALinearSize) {
  DDPixelFormat dxt1;
  dxt1.flags = DDPF_FOURCC;
  dxt1.fourCC = 0x31545844;  // "DXT1"
  DDPixelFormat dxt5 = dxt1;
  dxt5.fourCC = 0x35545844;
  const std::uint32_t caps = DDSCAPS_TEXTURE;
  // DXT1 stores each 4 x 4 block in 8 bytes and DXT5 in 16; 16 x 6 pixels are 4 blocks across and
  // 2 block rows, so 64 and 128 bytes.
  for (const auto& [format, size] : {std::pair{dxt1, 8u * 4 * 2}, std::pair{dxt5, 16u * 4 * 2}}) {
    auto surface = Make(Desc(16, 6, format, caps));
    DDSurfaceDesc desc;
    ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT), DD_OK);
    EXPECT_TRUE(desc.flags & DDSD_LINEARSIZE);
    EXPECT_EQ(desc.linearSize, size);
    surface->Unlock();
    DDBltFx fx;
    // Compressed surfaces take no colour fill.
    EXPECT_EQ(surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_UNSUPPORTED);
  }
}

TEST(MemorySurface, TexturesLoadFromTexturesOfTheirSizeAndFormat) {
  auto a = Make(Desc(4, 2, k565, DDSCAPS_TEXTURE));
  auto b = Make(Desc(4, 2, k565, DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY));
  auto wide = Make(Desc(8, 2, k565, DDSCAPS_TEXTURE));
  // Without texture caps a surface gives no texture interface.
  auto plain = Make(Desc(4, 2, k565));
  Paint16(*b, [](std::uint32_t x, std::uint32_t y) { return std::uint16_t(x * 3 + y); });
  std::shared_ptr<IDirect3DTexture> ta, tb, twide, tplain;
  ASSERT_EQ(a->QueryTexture(&ta), DD_OK);
  ASSERT_EQ(b->QueryTexture(&tb), DD_OK);
  ASSERT_EQ(wide->QueryTexture(&twide), DD_OK);
  EXPECT_EQ(plain->QueryTexture(&tplain), E_NOINTERFACE);
  // Loading a texture from itself succeeds.
  EXPECT_EQ(ta->Load(ta.get()), DD_OK);
  ASSERT_EQ(ta->Load(tb.get()), DD_OK);
  EXPECT_EQ(Pixels16(*a), Pixels16(*b));
  // A source of another size fails the load.
  EXPECT_EQ(ta->Load(twide.get()), D3DERR_TEXTURE_LOAD_FAILED);
}

TEST(MemoryPalette, EntriesStayWithinThePalette) {
  // 16 entries of 4 bytes, as a 4-bit palette holds.
  std::vector<std::uint8_t> entries(16 * 4);
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = std::uint8_t(i);
  std::shared_ptr<IDirectDrawPalette> palette;
  ASSERT_EQ(MemorySurfaceSystem().CreatePalette(DDPCAPS_4BIT, entries.data(), &palette), DD_OK);
  std::vector<std::uint8_t> read(16 * 4);
  ASSERT_EQ(palette->GetEntries(0, 16, read.data()), DD_OK);
  EXPECT_EQ(read, entries);
  const std::uint8_t red[4] = {255, 0, 0, 0};
  EXPECT_EQ(palette->SetEntries(15, 1, red), DD_OK);
  // Index 16 is past the last entry, and 10 + 7 = 17 entries run past it.
  EXPECT_EQ(palette->SetEntries(16, 1, red), DDERR_INVALIDPARAMS);
  EXPECT_EQ(palette->SetEntries(10, 7, entries.data()), DDERR_INVALIDPARAMS);
  // A palette needs a size in its caps.
  EXPECT_EQ(MemorySurfaceSystem().CreatePalette(0, entries.data(), &palette), DDERR_INVALIDPARAMS);
}

TEST(SurfaceSystem, AnInstalledServiceStandsInUntilRemoved) {
  // Replaces the surface system and refuses every creation.
  struct Refusing final : ISurfaceSystem {
    HResult CreateSurface(const DDSurfaceDesc&, std::shared_ptr<IDirectDrawSurface>*) override {
      return DDERR_OUTOFMEMORY;
    }
    HResult CreatePalette(std::uint32_t, const std::uint8_t*,
                          std::shared_ptr<IDirectDrawPalette>*) override {
      return DDERR_OUTOFMEMORY;
    }
  } refusing;
  SetSurfaceSystem(&refusing);
  std::shared_ptr<IDirectDrawSurface> surface;
  EXPECT_EQ(SurfaceSystem().CreateSurface(Desc(2, 2, k565), &surface), DDERR_OUTOFMEMORY);
  // Removing the service brings back the memory one, which creates again.
  SetSurfaceSystem(nullptr);
  EXPECT_EQ(SurfaceSystem().CreateSurface(Desc(2, 2, k565), &surface), DD_OK);
}

}  // namespace

namespace {

using namespace platform;

TEST(MemorySurface, DeviceContextsDrawIntoThePixelsAndHoldTheLock) {
  std::shared_ptr<IDirectDrawSurface> surface = Make(Desc(64, 20, k565));
  IDeviceContext* dc = nullptr;
  // The context holds the surface lock: a second context and a Lock are refused until it is
  // released.
  ASSERT_EQ(surface->GetDC(&dc), DD_OK);
  ASSERT_NE(dc, nullptr);
  IDeviceContext* second = nullptr;
  EXPECT_EQ(surface->GetDC(&second), DDERR_DCALREADYCREATED);
  DDSurfaceDesc desc;
  EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT), DDERR_SURFACEBUSY);
  dc->SetTextColor(0xFFFFFF);
  EXPECT_TRUE(dc->ExtTextOut(2, 2, 0, nullptr, "Hi", 2, nullptr));
  // A null context, or one already released, is refused.
  EXPECT_EQ(surface->ReleaseDC(nullptr), DDERR_NODC);
  EXPECT_EQ(surface->ReleaseDC(dc), DD_OK);
  EXPECT_EQ(surface->ReleaseDC(dc), DDERR_NODC);
  bool ink = false;
  // After release the lock is free again; any non-zero pixel is ink on the zero-filled surface.
  for (const auto& row : Pixels16(*surface)) {
    for (std::uint16_t pixel : row) ink = ink || pixel != 0;
  }
  EXPECT_TRUE(ink);
}

// Antialiased edges over a colour key would mix the ink with the key's colour, and that mix
// survives the keyed copy as a fringe. With the key set an edge pixel is ink or key.
TEST(MemorySurface, TextOverTheColourKeyIsInkOrKeyNeverAMix) {
  // Cyan is full green and blue in 565, and red the full red bits.
  constexpr std::uint16_t kCyan = 0x07FF;
  constexpr std::uint16_t kRed = 0xF800;
  for (const bool keyed : {false, true}) {
    SCOPED_TRACE(keyed ? "keyed" : "not keyed");
    std::shared_ptr<IDirectDrawSurface> surface = Make(Desc(64, 24, k565));
    if (keyed) {
      DDColorKey key;
      key.low = key.high = kCyan;
      ASSERT_EQ(surface->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    }
    Paint16(*surface, [](std::uint32_t, std::uint32_t) { return kCyan; });
    IDeviceContext* dc = nullptr;
    ASSERT_EQ(surface->GetDC(&dc), DD_OK);
    // The low byte is red, so the ink lands as kRed.
    dc->SetTextColor(0x0000FF);
    // Transparent background, so every pixel no glyph touches stays cyan.
    dc->SetBkMode(TRANSPARENT);
    EXPECT_TRUE(dc->ExtTextOut(2, 2, 0, nullptr, "Swag", 4, nullptr));
    ASSERT_EQ(surface->ReleaseDC(dc), DD_OK);
    std::int32_t ink = 0;
    std::int32_t mixed = 0;
    for (const auto& row : Pixels16(*surface)) {
      for (std::uint16_t pixel : row) {
        ink += pixel == kRed;
        mixed += pixel != kRed && pixel != kCyan;
      }
    }
    // Enough red to show the text was drawn; without the key the antialiased edges show as mixed
    // pixels, with it none.
    EXPECT_GT(ink, 20);
    EXPECT_EQ(mixed == 0, keyed) << mixed;
  }
  std::shared_ptr<IDirectDrawSurface> surface = Make(Desc(4, 4, k565));
  // A null key with the source-blit flag is taken; flags of 0 are refused.
  EXPECT_EQ(surface->SetColorKey(DDCKEY_SRCBLT, nullptr), DD_OK);
  EXPECT_EQ(surface->SetColorKey(0, nullptr), DDERR_INVALIDPARAMS);
}

// The context handed out again is the last one, kept with its storage, in the state of a new
// one; one of another text service is not handed out, nor one that cannot take the surface.
TEST(MemorySurface, AContextIsHandedOutAgainAsNew) {
  std::shared_ptr<IDirectDrawSurface> surface = Make(Desc(64, 20, k565));
  IDeviceContext* dc = nullptr;
  ASSERT_EQ(surface->GetDC(&dc), DD_OK);
  IDeviceContext* const first = dc;
  // The stock font and the plain text extent, compared against after reuse.
  const IFont* stock = dc->GetCurrentFont();
  TextSize plain;
  ASSERT_TRUE(dc->GetTextExtentPoint32("a b", 3, &plain));
  LogFont log;
  log.height = -30;
  log.faceName = "Arial";
  std::unique_ptr<IFont> big = TextSystem().CreateFont(log);
  ASSERT_NE(big, nullptr);
  dc->SelectFont(big.get());
  dc->SetTextColor(0x123456);
  dc->SetBkColor(0x654321);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextAlign(TA_BASELINE | TA_CENTER);
  dc->SetMapMode(7);
  dc->SetCodePage(932);
  dc->SetTextJustification(9, 1);
  ASSERT_EQ(surface->ReleaseDC(dc), DD_OK);
  // The font selected into the context is destroyed while the context is released.
  big.reset();  // the font the context held goes

  ASSERT_EQ(surface->GetDC(&dc), DD_OK);
  // The same object is handed out again, with every setting back at its default.
  EXPECT_EQ(dc, first);
  EXPECT_EQ(dc->GetCurrentFont(), stock);
  EXPECT_EQ(dc->GetTextColor(), 0u);
  EXPECT_EQ(dc->GetBkColor(), 0xFFFFFFu);
  EXPECT_EQ(dc->GetBkMode(), OPAQUE);
  EXPECT_EQ(dc->GetTextAlign(), TA_LEFT | TA_TOP);
  EXPECT_EQ(dc->GetMapMode(), MM_TEXT);
  EXPECT_EQ(dc->GetCodePage(), 1252);
  TextSize again;
  ASSERT_TRUE(dc->GetTextExtentPoint32("a b", 3, &again));
  EXPECT_EQ(again.cx, plain.cx);  // the stock font, and no justification left over
  EXPECT_EQ(again.cy, plain.cy);
  ASSERT_EQ(surface->ReleaseDC(dc), DD_OK);

  texttest::FakeTextSystem fake;
  // With a fake text service installed the surface gives that service's context instead of the one
  // kept, and after uninstalling it a context of another kind again.
  SetTextSystem(&fake);
  ASSERT_EQ(surface->GetDC(&dc), DD_OK);
  EXPECT_NE(dynamic_cast<texttest::FakeDeviceContext*>(dc), nullptr);
  ASSERT_EQ(surface->ReleaseDC(dc), DD_OK);
  SetTextSystem(nullptr);
  ASSERT_EQ(surface->GetDC(&dc), DD_OK);
  EXPECT_EQ(dynamic_cast<texttest::FakeDeviceContext*>(dc), nullptr);
  ASSERT_EQ(surface->ReleaseDC(dc), DD_OK);
}

TEST(MemorySurface, SurfacesWithoutRgbPixelsGiveNoContext) {
  std::shared_ptr<IDirectDrawSurface> surface = Make(Desc(8, 8, k888));
  IDeviceContext* dc = nullptr;
  // A 24-bit surface gives no context.
  EXPECT_EQ(surface->GetDC(&dc), DDERR_CANTCREATEDC);
  EXPECT_EQ(dc, nullptr);
  DDSurfaceDesc desc;
  EXPECT_EQ(surface->Lock(nullptr, &desc, 0), DD_OK);  // the failed attempt left no lock
  surface->Unlock();
}

TEST(MemorySurface, ContextsComeFromTheInstalledTextService) {
  texttest::FakeTextSystem fake;
  // The fake records each pixel target it is given.
  SetTextSystem(&fake);
  std::shared_ptr<IDirectDrawSurface> surface = Make(Desc(10, 4, k555));
  IDeviceContext* dc = nullptr;
  EXPECT_EQ(surface->GetDC(&dc), DD_OK);
  EXPECT_NE(dynamic_cast<texttest::FakeDeviceContext*>(dc), nullptr);
  EXPECT_EQ(surface->ReleaseDC(dc), DD_OK);
  SetTextSystem(nullptr);
  ASSERT_EQ(fake.m_Targets.size(), 1u);
  const PixelTarget& target = fake.m_Targets[0];
  // The target carries the surface's size, its 16-bit pixels and its 555 green mask; 10 pixels pad
  // to 16, so 32 bytes a row.
  EXPECT_EQ(target.width, 10);
  EXPECT_EQ(target.height, 4);
  EXPECT_EQ(target.pitch, 32);  // rows of whole groups of eight pixels
  EXPECT_EQ(target.bitCount, 16u);
  EXPECT_EQ(target.greenMask, 0x3E0u);
}

}  // namespace
