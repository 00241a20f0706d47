/*
 * Tests CDirectDrawSurface and CDirectDrawPalette against a surface service built on memory
 * surfaces. FakeSurfaces records each creation description and palette caps, and it can fail
 * creation, answer busy or failed locks, or refuse to lock video-memory textures. It wraps every
 * surface it makes in a FakeSurface, which logs locks and unlocks by width and counts its own
 * destruction in the FakeSurfaces that made it. The fixture registers a fake DirectX system with
 * one driver and the fake service, then selects that driver, so surfaces made in a test go through
 * FakeSurfaces.
 */
#include "framework/directdraw_surface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fake_directx.h"
#include "framework/directx_layer.h"
#include "framework/exceptions.h"
#include "platform/display/directx_results.h"

namespace {

using namespace platform;
using namespace PixelBufferFlag;
using namespace SurfaceFlag;

// Declared early because FakeSurface keeps a reference to it and touches its counters.
class FakeSurfaces;

// A memory surface seen through the service, with the answers a display card may give.
class FakeSurface final : public IDirectDrawSurface {
 public:
  // The service passed in must outlive the wrapper, because the destructor and the lock methods
  // write into it.
  FakeSurface(std::shared_ptr<IDirectDrawSurface> inner, FakeSurfaces& system)
      : m_Inner(std::move(inner)), m_System(system) {}
  // Defined after FakeSurfaces, since it increments that type's released count.
  ~FakeSurface() override;

  HResult GetSurfaceDesc(DDSurfaceDesc* desc) override { return m_Inner->GetSurfaceDesc(desc); }
  HResult Lock(const Rect* rect, DDSurfaceDesc* desc, std::uint32_t flags) override;
  HResult Unlock() override;
  HResult Blt(const Rect* to, IDirectDrawSurface* source, const Rect* from, std::uint32_t flags,
              const DDBltFx* fx) override {
    return m_Inner->Blt(to, source, from, flags, fx);
  }
  HResult GetAttachedSurface(const DDSCaps& caps,
                             std::shared_ptr<IDirectDrawSurface>* surface) override;
  HResult SetPalette(std::shared_ptr<IDirectDrawPalette> palette) override {
    m_Palette = palette;
    return m_Inner->SetPalette(std::move(palette));
  }
  HResult SetColorKey(std::uint32_t flags, const DDColorKey* key) override {
    return m_Inner->SetColorKey(flags, key);
  }
  HResult QueryTexture(std::shared_ptr<IDirect3DTexture>* texture) override {
    return m_Inner->QueryTexture(texture);
  }
  HResult GetDC(IDeviceContext** dc) override { return m_Inner->GetDC(dc); }
  HResult ReleaseDC(IDeviceContext* dc) override { return m_Inner->ReleaseDC(dc); }
  // Surfaces here are never reported lost. Lost results come only through lockResult.
  HResult IsLost() override { return DD_OK; }
  HResult Restore() override { return DD_OK; }

  // Gives tests the memory surface beneath, so they can read stored pixels without the busy
  // answers, refusals and event log of this wrapper.
  IDirectDrawSurface& Inner() { return *m_Inner; }
  // Set from the last SetPalette call, so a test can compare it with the surface's own palette.
  std::shared_ptr<IDirectDrawPalette> m_Palette;

 private:
  std::shared_ptr<IDirectDrawSurface> m_Inner;
  FakeSurfaces& m_System;
};

class FakeSurfaces final : public ISurfaceSystem {
 public:
  // The description is recorded before creation may fail, so a test can see what a refused request
  // asked for.
  HResult CreateSurface(const DDSurfaceDesc& desc,
                        std::shared_ptr<IDirectDrawSurface>* surface) override {
    descs.push_back(desc);
    if (Failed(createResult)) return createResult;
    std::shared_ptr<IDirectDrawSurface> made;
    const HResult result = MemorySurfaceSystem().CreateSurface(desc, &made);
    if (Failed(result)) return result;
    *surface = std::make_shared<FakeSurface>(std::move(made), *this);
    return DD_OK;
  }
  HResult CreatePalette(std::uint32_t caps, const std::uint8_t* entries,
                        std::shared_ptr<IDirectDrawPalette>* palette) override {
    paletteCaps.push_back(caps);
    return MemorySurfaceSystem().CreatePalette(caps, entries, palette);
  }

  // Every creation request, in order, including failed ones.
  std::vector<DDSurfaceDesc> descs;
  std::vector<std::uint32_t> paletteCaps;
  // Holds "lock N" and "unlock N" entries, where N is the width of the surface.
  std::vector<std::string> events;
  HResult createResult = DD_OK;
  bool videoTexturesUnlockable = false;  // their locks answer E_NOTIMPL
  int busyAnswers = 0;                   // locks that answer "busy" first
  // Returned by each lock once the busy answers are used up.
  HResult lockResult = DD_OK;
  // Number of FakeSurface wrappers destroyed.
  int released = 0;
};

FakeSurface::~FakeSurface() { ++m_System.released; }

HResult FakeSurface::Lock(const Rect* rect, DDSurfaceDesc* desc, std::uint32_t flags) {
  // One busy answer is used per lock call, before any other check. A count of 5 therefore makes
  // the first five attempts busy.
  if (m_System.busyAnswers > 0) {
    --m_System.busyAnswers;
    return DDERR_SURFACEBUSY;
  }
  if (Failed(m_System.lockResult)) return m_System.lockResult;
  DDSurfaceDesc mine;
  m_Inner->GetSurfaceDesc(&mine);
  // The lock is refused only for surfaces that are both textures and in video memory.
  // System-memory staging copies still lock.
  if (m_System.videoTexturesUnlockable && (mine.caps.caps & DDSCAPS_TEXTURE) &&
      (mine.caps.caps & DDSCAPS_VIDEOMEMORY)) {
    return E_NOTIMPL;
  }
  const HResult result = m_Inner->Lock(rect, desc, flags);
  // Only successful locks are logged, while Unlock below always logs.
  if (Succeeded(result)) m_System.events.push_back("lock " + std::to_string(mine.width));
  return result;
}

HResult FakeSurface::Unlock() {
  DDSurfaceDesc mine;
  m_Inner->GetSurfaceDesc(&mine);
  m_System.events.push_back("unlock " + std::to_string(mine.width));
  return m_Inner->Unlock();
}

HResult FakeSurface::GetAttachedSurface(const DDSCaps& caps,
                                        std::shared_ptr<IDirectDrawSurface>* surface) {
  std::shared_ptr<IDirectDrawSurface> next;
  const HResult result = m_Inner->GetAttachedSurface(caps, &next);
  // Each call wraps the attached level in a new FakeSurface, so mip levels follow the same lock
  // rules. Each wrapper adds to released when it is destroyed.
  if (Succeeded(result)) *surface = std::make_shared<FakeSurface>(next, m_System);
  return result;
}

// memcpy reads the two bytes without relying on the address being aligned for a uint16_t.
std::uint32_t Read16(const CPixelBuffer& buffer, int x, int y) {
  std::uint16_t v;
  std::memcpy(&v, buffer.PixelAddress(x, y), 2);
  return v;
}

void Write16(CPixelBuffer& buffer, int x, int y, std::uint16_t v) {
  std::memcpy(buffer.PixelAddress(x, y), &v, 2);
}

// Every pixel of a surface, read through its own lock.
std::vector<std::uint32_t> Pixels16(CDirectDrawSurface& surface) {
  // Marks a source lock before locking level 0 and clears the mark before unlocking, as the tests
  // do for their own locks. Pixels are collected row by row, so the index is y * width + x.
  surface.m_Flags |= kLockedSource;
  surface.Lock(0);
  std::vector<std::uint32_t> pixels;
  for (std::uint32_t y = 0; y < surface.m_Height; ++y) {
    for (std::uint32_t x = 0; x < surface.m_Width; ++x)
      pixels.push_back(Read16(surface, int(x), int(y)));
  }
  surface.m_Flags &= kUnlockMask;
  surface.Unlock();
  return pixels;
}

// Pixel (x, y) of mip level `level` as the service stores it, read past the surface's own lock.
std::uint16_t StoredPixel16(const CDirectDrawSurface& surface, std::uint32_t level, int x, int y) {
  // Keeps the attached level alive while at points into it. Reassigning it at each step lets the
  // previous level go.
  std::shared_ptr<IDirectDrawSurface> held;
  IDirectDrawSurface* at = surface.GetInterface();
  for (std::uint32_t i = 0; i < level; ++i) {
    // Each step goes one mip level down. Level 0 is the surface itself.
    EXPECT_EQ(at->GetAttachedSurface({DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0}, &held), DD_OK);
    at = held.get();
  }
  // Every surface in these tests comes from FakeSurfaces, so the cast reaches the memory surface.
  // Its lock skips the wrapper's busy answers and refusals.
  IDirectDrawSurface& memory = static_cast<FakeSurface&>(*at).Inner();
  DDSurfaceDesc desc;
  EXPECT_EQ(memory.Lock(nullptr, &desc, DDLOCK_WAIT), DD_OK);
  std::uint16_t v;
  // desc.pitch counts bytes per row, and each pixel takes 2 bytes.
  std::memcpy(&v, static_cast<std::uint8_t*>(desc.surface) + y * desc.pitch + x * 2, 2);
  memory.Unlock();
  return v;
}

class DirectDrawSurfaceTest : public testing::Test {
 protected:
  // Selecting the first driver is what lets surfaces be created. The first test resets the layer
  // and shows that nothing is created without it.
  void SetUp() override {
    ResetDirectXLayer();
    fakedx::Driver driver;
    driver.description = "Primary Display Driver";
    driver.name = "display";
    m_System.drivers = {driver};
    platform::SetDirectXSystem(&m_System);
    platform::SetSurfaceSystem(&m_Surfaces);
    CDirectDraw::Driver(*CDirectDraw::DriverBegin());
  }
  // The fakes are unregistered before the fixture's members that the layer points to are
  // destroyed.
  void TearDown() override {
    ResetDirectXLayer();
    platform::SetDirectXSystem(nullptr);
    platform::SetSurfaceSystem(nullptr);
  }

  fakedx::System m_System;
  FakeSurfaces m_Surfaces;
};

TEST_F(DirectDrawSurfaceTest, WithoutADisplayObjectNothingIsCreated) {
  ResetDirectXLayer();
  // With no display object, the constructor asks the service for nothing and leaves the pitch at
  // 0. Clear then has nothing to fill.
  CDirectDrawSurface surface(64, 64, CPixelFormat(kPixelFormatR5G6B5), 0);
  EXPECT_EQ(surface.GetInterface(), nullptr);
  EXPECT_EQ(surface.m_Pitch, 0);
  EXPECT_TRUE(m_Surfaces.descs.empty());
  surface.Clear(0xffffffff);  // nothing to fill, nothing thrown
}

TEST_F(DirectDrawSurfaceTest, CreationFlagsBecomeTheDescription) {
  constexpr std::uint32_t kTextureCaps = DDSCAPS_COMPLEX | DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
  constexpr std::uint32_t kPlainFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
  constexpr std::uint32_t kTextureFlags = kPlainFlags | DDSD_MIPMAPCOUNT | DDSD_TEXTURESTAGE;
  // In these rows, a D16 format gives ZBUFFER even without kDepth. A texture with no selected
  // device goes to system memory. kManaged drops the memory caps in favour of TEXTUREMANAGE. 0x300
  // in the flags gives texture stage 3. DXT1 gets texture caps without kTexture. A 256 x 128 mip
  // chain has 8 levels, because the height reaches 1 after seven halvings.
  const struct {
    const char* what;
    std::uint32_t flags;
    std::uint32_t formatId;
    std::uint32_t descFlags, caps, caps2, levels, stage;
  } cases[] = {
      {"plain", 0, kPixelFormatR5G6B5, kPlainFlags, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY,
       0, 1, 0},
      {"plain in video memory", kLocalVideoMemory, kPixelFormatR5G6B5, kPlainFlags,
       DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM, 0, 1, 0},
      {"depth buffer", kDepth, kPixelFormatD16, kPlainFlags,
       DDSCAPS_OFFSCREENPLAIN | DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY, 0, 1, 0},
      {"depth format", 0, kPixelFormatD16, kPlainFlags,
       DDSCAPS_OFFSCREENPLAIN | DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY, 0, 1, 0},
      {"texture, no device", kTexture, kPixelFormatR5G6B5, kTextureFlags,
       kTextureCaps | DDSCAPS_ALLOCONLOAD | DDSCAPS_SYSTEMMEMORY, 0, 1, 0},
      {"managed texture", kTexture | kManaged, kPixelFormatA8R8G8B8, kTextureFlags,
       kTextureCaps | DDSCAPS_ALLOCONLOAD, DDSCAPS2_TEXTUREMANAGE, 1, 0},
      {"mip chain on stage 3", kTexture | kMipChain | 0x300 | kSystemMemory, kPixelFormatR5G6B5,
       kTextureFlags, kTextureCaps | DDSCAPS_ALLOCONLOAD | DDSCAPS_SYSTEMMEMORY, 0, 8, 3},
      {"agp texture with hints",
       kTexture | kNonLocalVideoMemory | kHintDynamic | kHintStatic | kDepth, kPixelFormatR5G6B5,
       kTextureFlags,
       kTextureCaps | DDSCAPS_ALLOCONLOAD | DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY |
           DDSCAPS_NONLOCALVIDMEM,
       DDSCAPS2_HINTDYNAMIC | DDSCAPS2_HINTSTATIC | DDSCAPS2_OPAQUE, 1, 0},
      {"compressed", 0, kPixelFormatDxt1, kTextureFlags, kTextureCaps | DDSCAPS_SYSTEMMEMORY, 0, 1,
       0},
  };
  for (const auto& c : cases) {
    m_Surfaces.descs.clear();
    CDirectDrawSurface surface(256, 128, CPixelFormat(c.formatId), c.flags);
    ASSERT_FALSE(m_Surfaces.descs.empty()) << c.what;
    const DDSurfaceDesc& desc = m_Surfaces.descs.front();
    EXPECT_EQ(desc.flags, c.descFlags) << c.what;
    EXPECT_EQ(desc.caps.caps, c.caps) << c.what;
    EXPECT_EQ(desc.caps.caps2, c.caps2) << c.what;
    EXPECT_EQ(desc.mipMapCount, c.levels) << c.what;
    EXPECT_EQ(desc.textureStage, c.stage) << c.what;
    EXPECT_EQ(desc.pixelFormat, ToDDPixelFormat(CPixelFormat(c.formatId))) << c.what;
    EXPECT_EQ(surface.m_Levels, c.levels) << c.what;
    // Only the creator bits of the request survive in m_Flags, plus kOwnsStorage, which marks a
    // surface this class created. A wrapped surface later shows flags of 0 and is not released.
    EXPECT_EQ(surface.m_Flags, (c.flags & kCreatorBits) | kOwnsStorage) << c.what;
    EXPECT_EQ(surface.m_Width, 256u);
    EXPECT_EQ(surface.m_Format, CPixelFormat(c.formatId)) << c.what;
  }
}

TEST_F(DirectDrawSurfaceTest, TheSelectedDeviceDecidesWhereTexturesGo) {
  // With hardware flags 1 the hardware caps decide, and with 0 the software caps decide. Non-local
  // memory wins when both kinds are allowed, and a device allowing neither sends textures to
  // system memory.
  const struct {
    std::uint32_t hardwareFlags, hardwareCaps, softwareCaps;
    std::uint32_t memory;
  } cases[] = {
      {1, D3DDEVCAPS_TEXTURENONLOCALVIDMEM | D3DDEVCAPS_TEXTUREVIDEOMEMORY, 0,
       DDSCAPS_VIDEOMEMORY | DDSCAPS_NONLOCALVIDMEM},
      {1, D3DDEVCAPS_TEXTUREVIDEOMEMORY, 0, DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM},
      {1, 0, D3DDEVCAPS_TEXTUREVIDEOMEMORY, DDSCAPS_SYSTEMMEMORY},
      {0, D3DDEVCAPS_TEXTUREVIDEOMEMORY, D3DDEVCAPS_TEXTURENONLOCALVIDMEM,
       DDSCAPS_VIDEOMEMORY | DDSCAPS_NONLOCALVIDMEM},
  };
  const std::uint32_t memoryBits =
      DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM | DDSCAPS_NONLOCALVIDMEM;
  for (const auto& c : cases) {
    Direct3DDeviceRecord device;
    device.m_Name = "device";
    device.m_Hardware.flags = c.hardwareFlags;
    device.m_Hardware.devCaps = c.hardwareCaps;
    device.m_Software.devCaps = c.softwareCaps;
    // Each row selects a device and then creates a new texture, so only that row's device shapes
    // the description checked.
    CDirect3D::SelectDevice(device);
    m_Surfaces.descs.clear();
    CDirectDrawSurface texture(8, 8, CPixelFormat(kPixelFormatR5G6B5), kTexture);
    EXPECT_EQ(m_Surfaces.descs.at(0).caps.caps & memoryBits, c.memory);
  }
}

TEST_F(DirectDrawSurfaceTest, RefusesFormatsOfLessThanAByte) {
  CDirectDrawSurface surface;
  try {
    // A 4-bit palette format has less than a byte per pixel. It is refused before the service is
    // asked, as the empty descs below show.
    surface.Initialize(16, 16, CPixelFormat(kPixelFormatPalette4), 0);
    FAIL() << "no exception";
  } catch (const Morwen::CDirectDrawException& e) {
    EXPECT_EQ(e.GetResult(), DDERR_INVALIDPIXELFORMAT);
    EXPECT_STREQ(e.what(),
                 "Direct Draw (DDERR_INVALIDPIXELFORMAT) : CDirectDrawSurface::Initialize\n");
  }
  EXPECT_TRUE(m_Surfaces.descs.empty());
}

TEST_F(DirectDrawSurfaceTest, AFailedCreationThrowsWithTheServicesAnswer) {
  // Creation fails with this result, and the exception carries it and names Initialize in what().
  m_Surfaces.createResult = DDERR_OUTOFVIDEOMEMORY;
  try {
    CDirectDrawSurface surface(16, 16, CPixelFormat(kPixelFormatR5G6B5), kLocalVideoMemory);
    FAIL() << "no exception";
  } catch (const Morwen::CDirectDrawException& e) {
    EXPECT_EQ(e.GetResult(), DDERR_OUTOFVIDEOMEMORY);
    EXPECT_STREQ(e.what(),
                 "Direct Draw (DDERR_OUTOFVIDEOMEMORY) : CDirectDrawSurface::Initialize\n");
  }
}

TEST_F(DirectDrawSurfaceTest, LockingAMipLevelPublishesThatLevel) {
  CDirectDrawSurface texture(256, 128, CPixelFormat(kPixelFormatR5G6B5),
                             kTexture | kMipChain | kSystemMemory);
  ASSERT_EQ(texture.m_Levels, 8u);
  const std::int32_t pitch = texture.m_Pitch;
  // The destination mark is set before the lock and cleared with kUnlockMask before the unlock,
  // the order used by every caller lock in these tests.
  texture.m_Flags |= kLockedDestination;
  // Level 3 of 256 x 128 is 256 >> 3 by 128 >> 3, which is 32 x 16. The buffer's size, pitch and
  // pixels become that level's until Unlock puts back the surface's own.
  texture.Lock(3);
  EXPECT_EQ(texture.m_Width, 32u);
  EXPECT_EQ(texture.m_Height, 16u);
  EXPECT_EQ(texture.m_Pitch, 32);  // the level's own rows
  EXPECT_EQ(texture.GetLockedLevel(), 3u);
  ASSERT_NE(texture.m_Pixels, nullptr);
  Write16(texture, 31, 15, 0xbeef);
  texture.m_Flags &= kUnlockMask;
  texture.Unlock();
  EXPECT_EQ(texture.m_Width, 256u);
  EXPECT_EQ(texture.m_Height, 128u);
  EXPECT_EQ(texture.m_Pixels, nullptr);
  EXPECT_EQ(pitch, 256);

  // Past the chain's end the last level is locked.
  texture.Lock(20);
  // The chain's last level is 2 x 1, since the height of 128 reaches 1 while the width is still 2.
  EXPECT_EQ(texture.m_Width, 2u);
  EXPECT_EQ(texture.m_Height, 1u);
  texture.Unlock();
}

// A compressed level's lock publishes its size in bytes as the pitch and leaves the buffer's
// width and height at the surface's own, which Unlock finds unchanged.
TEST_F(DirectDrawSurfaceTest, LockingACompressedLevelKeepsTheSurfacesSize) {
  CDirectDrawSurface texture(256, 128, CPixelFormat(kPixelFormatDxt1),
                             kTexture | kMipChain | kSystemMemory);
  ASSERT_EQ(texture.m_Levels, 8u);
  texture.m_Flags |= kLockedDestination;
  texture.Lock(1);
  EXPECT_EQ(texture.m_Width, 256u);
  EXPECT_EQ(texture.m_Height, 128u);
  // Level 1 is 128 x 64, which is 32 x 16 blocks of 8 bytes, 4096 in all.
  EXPECT_EQ(texture.m_Pitch, 128 / 4 * 64 / 4 * 8);  // the level's 4 x 4 blocks of 8 bytes
  ASSERT_NE(texture.m_Pixels, nullptr);
  texture.m_Flags &= kUnlockMask;
  texture.Unlock();
  EXPECT_EQ(texture.m_Width, 256u);
  EXPECT_EQ(texture.m_Height, 128u);
}

TEST_F(DirectDrawSurfaceTest, ATextureThatCannotBeLockedGoesThroughAStagingCopy) {
  m_Surfaces.videoTexturesUnlockable = true;
  CDirectDrawSurface texture(256, 128, CPixelFormat(kPixelFormatR5G6B5),
                             kTexture | kMipChain | kLocalVideoMemory);
  // kStaged is already set after construction, so creation alone found that these textures refuse
  // to lock.
  ASSERT_TRUE(texture.m_Flags & kStaged);
  m_Surfaces.descs.clear();
  texture.Lock(1);
  ASSERT_EQ(m_Surfaces.descs.size(), 1u);
  // The staging copy is a plain system-memory texture, with no mip or complex caps, sized like
  // level 1 at 128 x 64.
  EXPECT_EQ(m_Surfaces.descs[0].caps.caps, DDSCAPS_SYSTEMMEMORY | DDSCAPS_TEXTURE);
  EXPECT_EQ(m_Surfaces.descs[0].width, 128u);
  EXPECT_EQ(m_Surfaces.descs[0].height, 64u);
  EXPECT_EQ(texture.m_Width, 128u);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 128; ++x) Write16(texture, x, y, std::uint16_t(x * 3 + y));
  }
  // Unlock loads the copy into level 1 and puts back the 256 x 128 size.
  texture.Unlock();
  EXPECT_EQ(texture.m_Width, 256u);

  // Level 1 itself now holds what was written.
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 128; ++x) ASSERT_EQ(StoredPixel16(texture, 1, x, y), x * 3 + y);
  }
}

// A staged copy has the size of the level the lock reached, which is not width >> level where
// the chain ends before the level asked: a smaller copy would not fill the level it is loaded into.
TEST_F(DirectDrawSurfaceTest, AStagingCopyHasTheSizeOfTheLevelReached) {
  m_Surfaces.videoTexturesUnlockable = true;
  CDirectDrawSurface texture(64, 32, CPixelFormat(kPixelFormatR5G6B5),
                             kTexture | kLocalVideoMemory);  // one level only
  ASSERT_TRUE(texture.m_Flags & kStaged);
  m_Surfaces.descs.clear();
  // Level 2 of a one-level texture reaches level 0, so the copy is 64 x 32 rather than 16 x 8.
  texture.Lock(2);
  ASSERT_EQ(m_Surfaces.descs.size(), 1u);
  EXPECT_EQ(m_Surfaces.descs[0].width, 64u);
  EXPECT_EQ(m_Surfaces.descs[0].height, 32u);
  EXPECT_EQ(texture.m_Width, 64u);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x) Write16(texture, x, y, std::uint16_t(x + 64 * y));
  }
  texture.Unlock();
  // The last pixel, 63 + 64 * 31 = 2047, shows the copy filled the whole level.
  EXPECT_EQ(StoredPixel16(texture, 0, 63, 31), 63 + 64 * 31);
}

// One lock at a time: a second one is refused at once and the first stays as it was (a second
// staged copy would have replaced the first, and what was written there would never arrive).
TEST_F(DirectDrawSurfaceTest, ASecondLockIsRefusedAndKeepsTheFirst) {
  // The loop runs once with a direct lock and once with a staging copy. In a 16 x 16 chain, level
  // 1 is 8 x 8.
  for (const bool staged : {false, true}) {
    m_Surfaces.videoTexturesUnlockable = staged;
    CDirectDrawSurface texture(16, 16, CPixelFormat(kPixelFormatR5G6B5),
                               kTexture | kMipChain | kLocalVideoMemory);
    ASSERT_EQ(bool(texture.m_Flags & kStaged), staged);
    texture.Lock(1);
    std::uint8_t* const pixels = texture.m_Pixels;
    Write16(texture, 7, 7, 0x1234);
    m_Surfaces.descs.clear();
    try {
      // The lock is refused with DDERR_SURFACEBUSY before any staging copy is made. Pixels, width
      // and locked level stay those of the first lock.
      texture.Lock(0);
      ADD_FAILURE() << "no exception, staged " << staged;
    } catch (const Morwen::CDirectDrawException& e) {
      EXPECT_EQ(e.GetResult(), DDERR_SURFACEBUSY) << staged;
    }
    EXPECT_TRUE(m_Surfaces.descs.empty()) << "no second staged copy, staged " << staged;
    EXPECT_EQ(texture.m_Pixels, pixels) << staged;
    EXPECT_EQ(texture.m_Width, 8u) << staged;
    EXPECT_EQ(texture.GetLockedLevel(), 1u) << staged;
    texture.Unlock();
    // What was written in the first lock is in level 1.
    EXPECT_EQ(StoredPixel16(texture, 1, 7, 7), 0x1234u) << staged;
  }
}

TEST_F(DirectDrawSurfaceTest, BusyLocksAreRetriedAFewTimesOnly) {
  CDirectDrawSurface surface(8, 8, CPixelFormat(kPixelFormatR5G6B5), 0);
  // Five busy answers are retried through, so the retry limit is above five.
  m_Surfaces.busyAnswers = 5;
  surface.Lock(0);
  EXPECT_NE(surface.m_Pixels, nullptr);
  surface.Unlock();

  m_Surfaces.busyAnswers = 1 << 30;  // held for good by someone else
  try {
    surface.Lock(0);
    FAIL() << "no exception";
  } catch (const Morwen::CDirectDrawException& e) {
    EXPECT_EQ(e.GetResult(), DDERR_SURFACEBUSY);
    EXPECT_STREQ(e.what(), "Direct Draw (DDERR_SURFACEBUSY) : CDirectDrawSurface::Lock\n");
  }
  // After a failed lock, no pixel pointer is left published.
  EXPECT_EQ(surface.m_Pixels, nullptr);

  m_Surfaces.busyAnswers = 0;
  // A failure other than busy is thrown as well.
  m_Surfaces.lockResult = DDERR_SURFACELOST;
  EXPECT_THROW(surface.Lock(0), Morwen::CDirectDrawException);
}

TEST_F(DirectDrawSurfaceTest, ClearsThroughTheServiceOrIntoTheLock) {
  CDirectDrawSurface surface(5, 3, CPixelFormat(kPixelFormatR5G6B5), 0);
  // Opaque red in 8-bit channels becomes 0xf800 in 5:6:5, and all 15 pixels are filled.
  surface.Clear(0xffff0000);
  EXPECT_EQ(Pixels16(surface), std::vector<std::uint32_t>(15, 0xf800));

  // Rectangles include both corners. Clipped to 5 x 3, this one covers x 3 to 4 and y 1 to 2,
  // which are indices 8, 9, 13 and 14.
  surface.ClearRect(CPixelRect(3, 1, 9, 9), 0xff0000ff);     // reaches past the surface
  surface.ClearRect(CPixelRect(-9, -9, -1, 9), 0xffffffff);  // misses it
  std::vector<std::uint32_t> expected(15, 0xf800);
  for (int i : {8, 9, 13, 14}) expected[std::size_t(i)] = 0x1f;
  EXPECT_EQ(Pixels16(surface), expected);

  // A caller's lock is drawn into and kept.
  surface.m_Flags |= kLockedDestination | kLockedLong;
  surface.Lock(0);
  m_Surfaces.events.clear();
  surface.Clear(0xff00ff00);
  surface.ClearRect(CPixelRect(0, 0, 0, 0), 0);
  EXPECT_TRUE(m_Surfaces.events.empty());
  EXPECT_NE(surface.m_Pixels, nullptr);
  // ClearRect(0, 0, 0, 0) is the single pixel (0, 0), set to 0 over the green fill of 0x7e0.
  EXPECT_EQ(Read16(surface, 0, 0), 0u);
  EXPECT_EQ(Read16(surface, 4, 2), 0x7e0u);
  surface.m_Flags &= kUnlockMask;
  surface.Unlock();
}

TEST_F(DirectDrawSurfaceTest, BlitsThroughTheServiceOrConvertsWhenLocked) {
  CDirectDrawSurface source(2, 2, CPixelFormat(kPixelFormatR5G6B5), 0);
  source.m_Flags |= kLockedDestination;
  source.Lock(0);
  Write16(source, 0, 0, 1);
  Write16(source, 1, 0, 2);
  Write16(source, 0, 1, 3);
  Write16(source, 1, 1, 4);
  source.m_Flags &= kUnlockMask;
  source.Unlock();

  // Unlocked: the service stretches the whole source over the whole destination.
  CDirectDrawSurface large(4, 2, CPixelFormat(kPixelFormatR5G6B5), 0);
  // A 2 x 2 source stretched to 4 x 2 doubles each pixel across its row.
  CDirectDrawSurface::Blit(large, source);
  EXPECT_EQ(Pixels16(large), (std::vector<std::uint32_t>{1, 1, 2, 2, 3, 3, 4, 4}));
  // A one-pixel source, value 2, stretched over the 1 x 2 column at x 3 changes only index 7.
  // Index 3 already held 2.
  CDirectDrawSurface::BlitRect(large, CPixelRect(3, 0, 3, 1), source, CPixelRect(1, 0, 1, 0));
  EXPECT_EQ(Pixels16(large), (std::vector<std::uint32_t>{1, 1, 2, 2, 3, 3, 4, 2}));
  // Right edge 4 lies past the last column (3) of the 4-wide destination, and the blit throws.
  EXPECT_THROW(
      CDirectDrawSurface::BlitRect(large, CPixelRect(0, 0, 4, 1), source, CPixelRect(0, 0, 1, 1)),
      Morwen::CDirectDrawException);

  // Either one locked: the whole source converted into the corner, whatever the rectangles.
  CDirectDrawSurface wide(3, 3, CPixelFormat(kPixelFormatX8R8G8B8), 0);
  wide.m_Flags |= kLockedDestination;
  wide.Lock(0);
  // The named rectangles are ignored. The 2 x 2 source lands at (0, 0) to (1, 1), so (1, 1) gets
  // source pixel 4 and (2, 2) stays 0.
  CDirectDrawSurface::BlitRect(wide, CPixelRect(2, 2, 2, 2), source, CPixelRect(1, 1, 1, 1));
  std::uint32_t corner;
  std::memcpy(&corner, wide.PixelAddress(1, 1), 4);
  EXPECT_EQ(corner, 0x20u);  // blue 4 of 5:6:5 widened
  std::memcpy(&corner, wide.PixelAddress(2, 2), 4);
  EXPECT_EQ(corner, 0u);
  wide.m_Flags &= kUnlockMask;
  wide.Unlock();
}

TEST_F(DirectDrawSurfaceTest, PalettesHoldTheirEntriesAndPublishThemOnUnlock) {
  CDirectDrawPalette none;
  // A count of 0 creates no palette object.
  none.Initialize(0);
  EXPECT_EQ(none.GetInterface(), nullptr);
  EXPECT_EQ(none.m_Width, 0u);

  CDirectDrawPalette odd;
  try {
    odd.Initialize(3);
    FAIL() << "no exception";
  } catch (const Morwen::CDirectDrawException& e) {
    // The exception's result is the refused count itself.
    EXPECT_EQ(e.GetResult(), 3);
  }
  // The count is refused before anything is allocated or given up: a huge one costs nothing,
  // and the palette keeps what it had.
  CDirectDrawPalette kept;
  kept.Initialize(16);
  const auto held = kept.GetInterface();
  // Each rejected count leaves the 16-entry palette and its interface untouched.
  for (const std::uint32_t count : {3u, 0x40000001u, 0xffffffffu}) {
    try {
      kept.Initialize(count);
      FAIL() << "no exception for " << count;
    } catch (const Morwen::CDirectDrawException& e) {
      EXPECT_EQ(e.GetResult(), HResult(count));
    }
    EXPECT_EQ(kept.m_Width, 16u);
    EXPECT_EQ(kept.GetInterface(), held);
  }

  const struct {
    std::uint32_t count, caps;
  } sizes[] = {{2, DDPCAPS_1BIT},
               {4, DDPCAPS_2BIT},
               {16, DDPCAPS_4BIT},
               {256, DDPCAPS_8BIT | DDPCAPS_ALLOW256}};
  for (const auto& s : sizes) {
    m_Surfaces.paletteCaps.clear();
    CDirectDrawPalette palette;
    palette.Initialize(s.count);
    EXPECT_EQ(m_Surfaces.paletteCaps, std::vector<std::uint32_t>{s.caps});
    EXPECT_EQ(palette.m_Width, s.count);
    EXPECT_EQ(palette.m_Height, 1u);
    EXPECT_EQ(palette.m_Format, CPixelFormat(kPixelFormatX8B8G8R8));
    // The lock exposes count x 1 pixels of 4 bytes, so count * 4 bytes are written. They reach the
    // palette object only at Unlock.
    palette.Lock(0);
    for (std::uint32_t i = 0; i < s.count * 4; ++i) palette.m_Pixels[i] = std::uint8_t(i * 7);
    std::vector<std::uint8_t> published(s.count * 4);
    palette.GetInterface()->GetEntries(0, s.count, published.data());
    // Entry 1's first byte would be 4 * 7 = 28 once published.
    EXPECT_NE(published[4], 28);  // not yet
    palette.Unlock();
    palette.GetInterface()->GetEntries(0, s.count, published.data());
    for (std::uint32_t i = 0; i < s.count * 4; ++i) ASSERT_EQ(published[i], std::uint8_t(i * 7));
  }
}

TEST_F(DirectDrawSurfaceTest, PalettedSurfacesCarryAPaletteOfTheirSize) {
  CDirectDrawSurface surface(16, 16, CPixelFormat(kPixelFormatPalette8), 0);
  // An 8-bit paletted surface gets a palette of 256 entries, and that palette is the one handed to
  // the surface's SetPalette.
  EXPECT_EQ(surface.GetPalette().m_Width, 256u);
  ASSERT_NE(surface.GetPalette().GetInterface(), nullptr);
  auto* fake = static_cast<FakeSurface*>(surface.GetInterface());
  EXPECT_EQ(fake->m_Palette, surface.GetPalette().GetInterface());
}

TEST_F(DirectDrawSurfaceTest, CreatedSurfacesAreReleasedWrappedOnesAreNot) {
  {
    CDirectDrawSurface created(8, 8, CPixelFormat(kPixelFormatR5G6B5), 0);
    created.m_Flags |= kLockedDestination;
    created.Lock(0);
    m_Surfaces.events.clear();
    // Destroy unlocks a held lock before releasing the surface. It then clears the interface,
    // pitch and flags.
    created.Destroy();
    EXPECT_EQ(m_Surfaces.events, std::vector<std::string>{"unlock 8"});
    EXPECT_EQ(m_Surfaces.released, 1);
    EXPECT_EQ(created.GetInterface(), nullptr);
    EXPECT_EQ(created.m_Pitch, 0);
    EXPECT_EQ(created.m_Flags, 0u);
  }

  std::shared_ptr<IDirectDrawSurface> backBuffer;
  DDSurfaceDesc desc;
  desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  desc.width = 10;
  desc.height = 4;
  desc.pixelFormat = ToDDPixelFormat(CPixelFormat(kPixelFormatX8R8G8B8));
  ASSERT_EQ(m_Surfaces.CreateSurface(desc, &backBuffer), DD_OK);
  {
    CDirectDrawSurface wrapped;
    // Wrapping reads size and format from the given surface and sets no kOwnsStorage, so the
    // wrapper releases nothing.
    wrapped.Initialize(backBuffer.get());
    EXPECT_EQ(wrapped.m_Width, 10u);
    EXPECT_EQ(wrapped.m_Height, 4u);
    EXPECT_EQ(wrapped.m_Pitch, 16);
    EXPECT_EQ(wrapped.m_Flags, 0u);
    EXPECT_EQ(wrapped.m_Levels, 1u);
    EXPECT_EQ(wrapped.m_Format, CPixelFormat(kPixelFormatX8R8G8B8));
    wrapped.Clear(0xff123456);
  }
  // The wrapper held no extra reference, and released stays at the one from the created surface.
  EXPECT_EQ(backBuffer.use_count(), 1);
  EXPECT_EQ(m_Surfaces.released, 1);
  DDSurfaceDesc locked;
  ASSERT_EQ(backBuffer->Lock(nullptr, &locked, DDLOCK_WAIT), DD_OK);  // still usable
  std::uint32_t pixel;
  std::memcpy(&pixel, locked.surface, 4);
  // The cleared colour is stored with the X8 byte as 0.
  EXPECT_EQ(pixel, 0x123456u);
  backBuffer->Unlock();
}

TEST_F(DirectDrawSurfaceTest, DeviceContextsHoldTheSurfaceUntilReleased) {
  CDirectDrawSurface surface(8, 8, CPixelFormat(kPixelFormatR5G6B5), 0);
  platform::IDeviceContext* dc = surface.GetDC();
  ASSERT_NE(dc, nullptr);
  try {
    // Only one device context may be out at a time. A second request throws
    // DDERR_DCALREADYCREATED.
    surface.GetDC();
    FAIL() << "no exception";
  } catch (const Morwen::CDirectDrawException& e) {
    EXPECT_STREQ(e.what(), "Direct Draw (DDERR_DCALREADYCREATED) : CDirectDrawSurface::GetDC\n");
  }
  surface.ReleaseDC(dc);
  // Releasing a context twice throws. After a release, a new context can be taken and returned.
  EXPECT_THROW(surface.ReleaseDC(dc), Morwen::CDirectDrawException);
  surface.ReleaseDC(surface.GetDC());
}

}  // namespace
