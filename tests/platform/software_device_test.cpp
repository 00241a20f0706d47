/*
 * Exercises the software 3D device made by CreateSoftwareDirect3D on memory surfaces. The fixture
 * builds a 16 x 8 RGB 565 target and a 16-bit depth surface, and records the depth surface against
 * the target in the DepthAttachments map it shares with the Direct3D object. It then creates the
 * device on that target and makes current a viewport covering columns 2 to 13 and rows 1 to 6. The
 * tests read single pixels back through a lock to check texture format enumeration, refused
 * creation, stored states, clears and draws kept inside the viewport, and a texture that keeps its
 * pixels after the caller's handles are dropped.
 */
#include "platform/device3d/software_device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/display/surface_system.h"

namespace {

using namespace platform;

// EXPECT rather than ASSERT, since gtest's fatal assertions need a void function; on failure the
// test goes on with a null surface.
std::shared_ptr<IDirectDrawSurface> MakeSurface(std::uint32_t width, std::uint32_t height,
                                                const DDPixelFormat& format, std::uint32_t caps) {
  DDSurfaceDesc desc;
  desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  desc.width = width;
  desc.height = height;
  desc.pixelFormat = format;
  desc.caps.caps = caps;
  std::shared_ptr<IDirectDrawSurface> surface;
  EXPECT_EQ(MemorySurfaceSystem().CreateSurface(desc, &surface), DD_OK);
  return surface;
}

DDPixelFormat DepthFormat(std::uint32_t bits) {
  DDPixelFormat format;
  format.flags = DDPF_ZBUFFER;
  format.bitCount = bits;
  // Any depth other than 32 bits gets the 16-bit mask.
  format.mask2 = bits == 32 ? 0xFFFFFFFF : 0xFFFF;
  return format;
}

std::uint32_t PixelAt(IDirectDrawSurface& surface, std::uint32_t x, std::uint32_t y) {
  DDSurfaceDesc desc;
  EXPECT_EQ(surface.Lock(nullptr, &desc, DDLOCK_WAIT), DD_OK);
  std::uint32_t value = 0;
  // The row starts y pitches into the lock and the pixel x whole pixels into the row; for the
  // 16-bit target, pixel (13, 6) is the 2 bytes at 6 * pitch + 26. Only the pixel's own bytes are
  // copied, so the rest of value stays zero.
  const auto* row = static_cast<const std::uint8_t*>(desc.surface) + y * desc.pitch;
  std::memcpy(&value, row + x * desc.pixelFormat.bitCount / 8, desc.pixelFormat.bitCount / 8);
  surface.Unlock();
  return value;
}

// Pre-transformed vertex with rhw 1 and opaque green diffuse; that green reaches the 565 target as
// 0x07E0, six green bits of 0x3F shifted left by 5.
TransformedVertex V(float x, float y, float u, float v, float z = 0.5f) {
  TransformedVertex vertex;
  vertex.x = x;
  vertex.y = y;
  vertex.z = z;
  vertex.rhw = 1;
  vertex.diffuse = 0xFF00FF00;
  vertex.u = u;
  vertex.v = v;
  return vertex;
}

class SoftwareDeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    m_Target = MakeSurface(16, 8, RgbPixelFormat(16, 0xF800, 0x7E0, 0x1F), DDSCAPS_SYSTEMMEMORY);
    m_Depth = MakeSurface(16, 8, DepthFormat(16), DDSCAPS_ZBUFFER);
    (*m_Attachments)[m_Target.get()] = m_Depth;
    ASSERT_EQ(m_Direct3D->CreateDevice(kSoftwareHalDevice, m_Target.get(), &m_Device), DD_OK);
    ASSERT_EQ(m_Direct3D->CreateViewport(&m_Viewport), DD_OK);
    ASSERT_EQ(m_Device->AddViewport(m_Viewport.get()), DD_OK);
    ASSERT_EQ(m_Device->SetCurrentViewport(m_Viewport.get()), DD_OK);
    D3DViewport2 record;
    // A 12 x 6 rectangle from (2, 1) covers columns 2 to 13 and rows 1 to 6; the pixel checks
    // below probe just inside and just outside these edges.
    record.x = 2;
    record.y = 1;
    record.width = 12;
    record.height = 6;
    ASSERT_EQ(m_Viewport->SetViewport2(record), DD_OK);
  }

  std::shared_ptr<DepthAttachments> m_Attachments = std::make_shared<DepthAttachments>();
  std::shared_ptr<IDirect3DSystem> m_Direct3D = CreateSoftwareDirect3D(m_Attachments);
  std::shared_ptr<IDirectDrawSurface> m_Target;
  std::shared_ptr<IDirectDrawSurface> m_Depth;
  std::shared_ptr<IDirect3DDevice> m_Device;
  std::shared_ptr<IDirect3DViewport> m_Viewport;
};

TEST_F(SoftwareDeviceTest, ListsItsTextureFormats) {
  std::vector<std::uint32_t> bits;
  m_Device->EnumTextureFormats([&](const DDPixelFormat& format) {
    // Packs the bit depth above bit 8 and whether an alpha mask is present into bit 0, so 32 bits
    // with alpha becomes 0x2001.
    bits.push_back(format.bitCount << 8 | (format.mask4 ? 1 : 0));
    return true;
  });
  // The order is part of the check: 32-bit with alpha, 32-bit without, 16-bit without, 16-bit
  // with.
  EXPECT_EQ(bits, (std::vector<std::uint32_t>{32 << 8 | 1, 32 << 8, 16 << 8, 16 << 8 | 1}));
}

TEST_F(SoftwareDeviceTest, RefusesOtherDevicesAndUndrawableTargets) {
  std::shared_ptr<IDirect3DDevice> device;
  // A device GUID other than kSoftwareHalDevice is a parameter error, while a 24-bit RGB target is
  // refused for its pixel format.
  EXPECT_EQ(m_Direct3D->CreateDevice(Guid{}, m_Target.get(), &device), DDERR_INVALIDPARAMS);
  const auto paletted = MakeSurface(4, 4, RgbPixelFormat(24, 0xFF0000, 0xFF00, 0xFF), 0);
  EXPECT_EQ(m_Direct3D->CreateDevice(kSoftwareHalDevice, paletted.get(), &device),
            DDERR_INVALIDPIXELFORMAT);
}

TEST_F(SoftwareDeviceTest, StatesAreKeptAndUnknownOnesRefused) {
  std::uint32_t value = 0;
  // A new device starts with the less-equal depth test.
  ASSERT_EQ(m_Device->GetRenderState(D3DRenderState::kZFunction, &value), DD_OK);
  EXPECT_EQ(value, D3DCompare::kLessEqual);
  EXPECT_EQ(m_Device->SetRenderState(D3DRenderState::kTextureFactor, 0x12345678), DD_OK);
  ASSERT_EQ(m_Device->GetRenderState(D3DRenderState::kTextureFactor, &value), DD_OK);
  EXPECT_EQ(value, 0x12345678u);
  EXPECT_EQ(m_Device->SetTextureStageState(1, D3DStageState::kColourOperation, 4), DD_OK);
  ASSERT_EQ(m_Device->GetTextureStageState(1, D3DStageState::kColourOperation, &value), DD_OK);
  EXPECT_EQ(value, 4u);
  // Render state 500 and texture stage 9 lie outside what the device keeps and are refused.
  EXPECT_EQ(m_Device->SetRenderState(static_cast<D3DRenderState>(500), 1), DDERR_INVALIDPARAMS);
  EXPECT_EQ(m_Device->SetTextureStageState(9, D3DStageState::kColourOperation, 1),
            DDERR_INVALIDPARAMS);
}

TEST_F(SoftwareDeviceTest, ClearsAndDrawsInsideTheViewport) {
  const Rect all = {0, 0, 16, 8};
  // The clear covers the whole surface but lands only inside the viewport: (0, 0) and (14, 6) stay
  // zero while the corners (2, 1) and (13, 6) become white 0xFFFF, and depth 1.0 fills the 16-bit
  // depth surface with 0xFFFF.
  ASSERT_EQ(m_Viewport->Clear2(1, &all, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0),
            DD_OK);
  EXPECT_EQ(PixelAt(*m_Target, 0, 0), 0u);
  EXPECT_EQ(PixelAt(*m_Target, 2, 1), 0xFFFFu);
  EXPECT_EQ(PixelAt(*m_Target, 13, 6), 0xFFFFu);
  EXPECT_EQ(PixelAt(*m_Target, 14, 6), 0u);
  EXPECT_EQ(PixelAt(*m_Depth, 5, 5), 0xFFFFu);

  // No culling, so the triangle's winding cannot drop it.
  m_Device->SetRenderState(D3DRenderState::kCullMode, D3DCull::kNone);
  m_Device->SetTextureStageState(0, D3DStageState::kColourOperation,
                                 D3DOperation::kSelectArgument2);
  m_Device->SetTextureStageState(0, D3DStageState::kColourArgument2, D3DArgument::kDiffuse);
  // The corners lie far outside the 16 x 8 target and the triangle covers the whole viewport, so
  // the pixels just outside the viewport, still at the cleared zero, show the clipping.
  const TransformedVertex screen[] = {V(-10, -10, 0, 0), V(40, -10, 0, 0), V(-10, 40, 0, 0)};
  ASSERT_EQ(m_Device->BeginScene(), DD_OK);
  ASSERT_EQ(m_Device->DrawPrimitive(D3DPrimitiveType::kTriangleList, kTransformedVertexFormat,
                                    screen, 3, kDrawNoLightNoExtents),
            DD_OK);
  m_Device->EndScene();
  EXPECT_EQ(PixelAt(*m_Target, 1, 1), 0u);
  EXPECT_EQ(PixelAt(*m_Target, 2, 1), 0x07E0u);
  EXPECT_EQ(PixelAt(*m_Target, 13, 6), 0x07E0u);
  EXPECT_EQ(PixelAt(*m_Target, 13, 7), 0u);
  // Half the 16-bit depth range is 32768, which passed the less-equal test against the cleared
  // 0xFFFF.
  EXPECT_EQ(PixelAt(*m_Depth, 5, 5), 0x8000u);  // z 0.5 written
}

TEST_F(SoftwareDeviceTest, ATextureOutlivesItsSurfaceWhileSet) {
  std::shared_ptr<IDirect3DTexture> texture;
  {
    // The surface handle goes at the end of this block and the texture handle right after
    // SetTexture, so only the device keeps the texture for the draw.
    DDPixelFormat argb = RgbPixelFormat(32, 0xFF0000, 0xFF00, 0xFF);
    argb.flags |= DDPF_ALPHAPIXELS;
    argb.mask4 = 0xFF000000;
    auto surface = MakeSurface(1, 1, argb, DDSCAPS_TEXTURE);
    DDSurfaceDesc desc;
    ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT), DD_OK);
    // Opaque red in the 8888 layout, which the 565 target stores as 0xF800.
    const std::uint32_t red = 0xFFFF0000;
    std::memcpy(desc.surface, &red, 4);
    surface->Unlock();
    ASSERT_EQ(surface->QueryTexture(&texture), DD_OK);
  }
  ASSERT_EQ(m_Device->SetTexture(0, texture), DD_OK);
  texture.reset();
  const Rect all = {0, 0, 16, 8};
  // Only depth is cleared, to 1.0, so the draw passes the depth test against a known value.
  ASSERT_EQ(m_Viewport->Clear2(1, &all, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), DD_OK);
  m_Device->SetRenderState(D3DRenderState::kCullMode, D3DCull::kNone);
  m_Device->SetTextureStageState(0, D3DStageState::kColourOperation,
                                 D3DOperation::kSelectArgument1);
  // A right triangle over the viewport's upper-left half; pixel (3, 2) lies inside it, since 1 /
  // 12 + 1 / 6 is below 1.
  const TransformedVertex quad[] = {V(2, 1, 0, 0), V(14, 1, 1, 0), V(2, 7, 0, 1)};
  ASSERT_EQ(m_Device->DrawPrimitive(D3DPrimitiveType::kTriangleList, kTransformedVertexFormat, quad,
                                    3, kDrawNoLightNoExtents),
            DD_OK);
  EXPECT_EQ(PixelAt(*m_Target, 3, 2), 0xF800u);
  // Vertex format 0x144 is not kTransformedVertexFormat and the draw is refused.
  EXPECT_EQ(m_Device->DrawPrimitive(D3DPrimitiveType::kTriangleList, 0x144, quad, 3, 0),
            DDERR_INVALIDPARAMS);
}

}  // namespace
