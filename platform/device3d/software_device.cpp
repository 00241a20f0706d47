/*
 * The software 3D service. It lists a single device, builds that device on a render target whose
 * pixel format it can draw, and gives the device the depth buffer found for that target in the
 * shared attachments map. Viewports and devices point at each other only through weak pointers, so
 * a viewport must go through AddViewport on a device before SetCurrentViewport or Clear2 will
 * accept it. Each draw or clear locks its surfaces only for that call. DrawPrimitive copies the
 * stored states, adds the locked texture images, and passes everything to DrawTriangleList.
 */
#include "platform/device3d/software_device.h"

#include <array>
#include <utility>

#include "platform/device3d/triangle_drawer.h"

namespace platform {

namespace {

constexpr char kDeviceName[] = "Direct3D HAL";
constexpr char kDeviceDescription[] = "Software triangle drawer";

// Description words: every field valid; a hardware rasteriser.
constexpr std::uint32_t kDescriptionFlags = 0x7FF;
constexpr std::uint32_t kHardwareRasterization = 0x80000;
constexpr std::uint32_t kBlendFactors =
    0x1 | 0x2 | D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_INVSRCALPHA | D3DPBLENDCAPS_BOTHSRCALPHA;
constexpr std::uint32_t kAllCompares = 0xFF;
constexpr std::uint32_t kBitDepths16And32 = 0x400 | 0x100;

// A 32-bit depth format gets a full 32-bit mask; any other bit count gets the low 16 bits, so
// DepthFormat(24) would also be masked with 0xFFFF.
DDPixelFormat DepthFormat(std::uint32_t bits) {
  DDPixelFormat format;
  format.flags = DDPF_ZBUFFER;
  format.bitCount = bits;
  format.mask2 = bits == 32 ? 0xFFFFFFFF : 0xFFFF;
  return format;
}

DDPixelFormat AlphaFormat(std::uint32_t bits, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                          std::uint32_t a) {
  DDPixelFormat format = RgbPixelFormat(bits, r, g, b);
  format.flags |= DDPF_ALPHAPIXELS;
  format.mask4 = a;
  return format;
}

// Built once, on the first call. EnumTextureFormats offers the formats in this order and stops at
// the first one the callback rejects.
const std::array<DDPixelFormat, 4>& TextureFormats() {
  static const std::array<DDPixelFormat, 4> formats = {
      AlphaFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000),
      RgbPixelFormat(32, 0xFF0000, 0xFF00, 0xFF), RgbPixelFormat(16, 0xF800, 0x7E0, 0x1F),
      AlphaFormat(16, 0x7C00, 0x3E0, 0x1F, 0x8000)};
  return formats;
}

// A surface locked while it lives; an image with no pixels when it cannot be.
class LockedImage {
 public:
  // When the surface is null or the lock fails, m_Surface stays null. The destructor then unlocks
  // nothing, and Image() reports that the surface is not locked.
  explicit LockedImage(IDirectDrawSurface* surface) {
    DDSurfaceDesc desc;
    if (surface && Succeeded(surface->Lock(nullptr, &desc, DDLOCK_WAIT))) {
      m_Surface = surface;
      m_Image.pixels = static_cast<std::uint8_t*>(desc.surface);
      m_Image.pitch = desc.pitch;
      m_Image.width = desc.width;
      m_Image.height = desc.height;
      m_Image.format = desc.pixelFormat;
    }
  }
  ~LockedImage() {
    if (m_Surface) m_Surface->Unlock();
  }
  LockedImage(const LockedImage&) = delete;
  LockedImage& operator=(const LockedImage&) = delete;

  // Callers test for null here rather than reading pixels, because m_Image is only filled once the
  // lock succeeded.
  const RasterImage* Image() const { return m_Surface ? &m_Image : nullptr; }

 private:
  IDirectDrawSurface* m_Surface = nullptr;
  RasterImage m_Image;
};

class SoftwareDevice;

class SoftwareViewport final : public IDirect3DViewport,
                               public std::enable_shared_from_this<SoftwareViewport> {
 public:
  HResult SetViewport2(const D3DViewport2& viewport) override {
    m_Record = viewport;
    return DD_OK;
  }
  HResult Clear2(std::uint32_t count, const Rect* rects, std::uint32_t flags, std::uint32_t colour,
                 float z, std::uint32_t stencil) override;

  // Right and bottom are summed in 64 bits and capped at 0x7FFFFFFF so the sum cannot wrap. For
  // example, x = 10 with width 0xFFFFFFFF gives right = 0x7FFFFFFF instead of a small number.
  Rect Area() const {
    return {std::int32_t(m_Record.x), std::int32_t(m_Record.y),
            std::int32_t(
                std::min<std::uint64_t>(std::uint64_t(m_Record.x) + m_Record.width, 0x7FFFFFFF)),
            std::int32_t(
                std::min<std::uint64_t>(std::uint64_t(m_Record.y) + m_Record.height, 0x7FFFFFFF))};
  }

  // Set by AddViewport. Being weak, it does not keep the device alive; once the device is gone,
  // Clear2 returns DDERR_INVALIDPARAMS.
  std::weak_ptr<SoftwareDevice> m_Device;

 private:
  D3DViewport2 m_Record;
};

class SoftwareDevice final : public IDirect3DDevice,
                             public std::enable_shared_from_this<SoftwareDevice> {
 public:
  SoftwareDevice(IDirectDrawSurface* target, std::shared_ptr<IDirectDrawSurface> depth)
      : m_Target(target), m_Depth(std::move(depth)), m_States(RasterStates::Defaults()) {}

  HResult EnumTextureFormats(const PixelFormatCallback& callback) override {
    for (const DDPixelFormat& format : TextureFormats()) {
      if (!callback(format)) break;
    }
    return DD_OK;
  }
  HResult AddViewport(IDirect3DViewport* viewport) override {
    // Only this service's own viewports are accepted. Adding a viewport to a second device moves
    // its link to that device.
    auto* own = dynamic_cast<SoftwareViewport*>(viewport);
    if (own == nullptr) return DDERR_INVALIDPARAMS;
    own->m_Device = weak_from_this();
    return DD_OK;
  }
  HResult SetCurrentViewport(IDirect3DViewport* viewport) override {
    auto* own = dynamic_cast<SoftwareViewport*>(viewport);
    // The viewport must already be linked to this device. It is held weakly, and ViewportArea
    // falls back to the whole range once the viewport is released.
    if (own == nullptr || own->m_Device.lock().get() != this) return DDERR_INVALIDPARAMS;
    m_Viewport = own->weak_from_this();
    return DD_OK;
  }

  HResult SetRenderState(D3DRenderState state, std::uint32_t value) override {
    const auto index = static_cast<std::uint32_t>(state);
    if (index >= kRenderStateCount) return DDERR_INVALIDPARAMS;
    m_States.render[index] = value;
    return DD_OK;
  }
  HResult GetRenderState(D3DRenderState state, std::uint32_t* value) override {
    const auto index = static_cast<std::uint32_t>(state);
    if (value == nullptr || index >= kRenderStateCount) return DDERR_INVALIDPARAMS;
    *value = m_States.render[index];
    return DD_OK;
  }
  HResult SetTextureStageState(std::uint32_t stage, D3DStageState state,
                               std::uint32_t value) override {
    const auto index = static_cast<std::uint32_t>(state);
    // Setting a state accepts any stage below kTextureStageCount, but getting one accepts only the
    // drawn stages. Reading back a stage that was set but is not drawn therefore fails.
    if (index >= kStageStateCount || stage >= kTextureStageCount) return DDERR_INVALIDPARAMS;
    // Stages past the drawn ones are accepted and have no effect.
    if (stage < kDrawnStages) m_States.stages[stage][index] = value;
    return DD_OK;
  }
  HResult GetTextureStageState(std::uint32_t stage, D3DStageState state,
                               std::uint32_t* value) override {
    const auto index = static_cast<std::uint32_t>(state);
    if (value == nullptr || index >= kStageStateCount || stage >= kDrawnStages) {
      return DDERR_INVALIDPARAMS;
    }
    *value = m_States.stages[stage][index];
    return DD_OK;
  }
  HResult SetTexture(std::uint32_t stage, std::shared_ptr<IDirect3DTexture> texture) override {
    if (stage >= kTextureStageCount) return DDERR_INVALIDPARAMS;
    if (stage < kDrawnStages) m_Textures[stage] = std::move(texture);
    return DD_OK;
  }
  // Drawing goes straight to the target, so a scene only brackets the calls.
  HResult BeginScene() override { return DD_OK; }
  HResult EndScene() override { return DD_OK; }

  HResult DrawPrimitive(D3DPrimitiveType type, std::uint32_t vertexFormat, const void* vertices,
                        std::uint32_t count, std::uint32_t flags) override {
    if (type != D3DPrimitiveType::kTriangleList || vertexFormat != kTransformedVertexFormat ||
        (vertices == nullptr && count != 0)) {
      return DDERR_INVALIDPARAMS;
    }
    // The target is locked first. If the target is busy, the whole draw fails before the depth
    // buffer or any texture is locked.
    LockedImage target(m_Target);
    if (target.Image() == nullptr) return DDERR_SURFACEBUSY;
    // With no depth buffer, or one that will not lock, depth.Image() is null and that null is
    // passed on to the drawer.
    LockedImage depth(m_Depth.get());
    std::array<std::unique_ptr<LockedImage>, kDrawnStages> textures;
    // The states are copied so that the image pointers of the locked textures live only in this
    // call's copy. m_States never holds a pointer to a surface after it is unlocked.
    RasterStates states = m_States;
    for (std::uint32_t i = 0; i < kDrawnStages; ++i) {
      // A texture whose surface will not lock is drawn as if its stage had no texture, because its
      // image stays null.
      if (m_Textures[i]) textures[i] = std::make_unique<LockedImage>(m_Textures[i]->GetSurface());
      states.textures[i] = textures[i] ? textures[i]->Image() : nullptr;
    }
    // The locks are released as the LockedImage objects leave scope after drawing: the textures
    // first, then the depth buffer, then the target.
    DrawTriangleList(states, *target.Image(), depth.Image(), ViewportArea(),
                     static_cast<const TransformedVertex*>(vertices), count);
    return DD_OK;
  }

  // The current viewport's rectangle, or the whole target.
  Rect ViewportArea() const {
    const std::shared_ptr<SoftwareViewport> viewport = m_Viewport.lock();
    // Without a current viewport, the area covers every coordinate from 0 up to 0x7FFFFFFF.
    return viewport ? viewport->Area() : Rect{0, 0, 0x7FFFFFFF, 0x7FFFFFFF};
  }

  // A busy target fails the clear before the depth buffer is touched. A depth buffer that is
  // missing or will not lock is skipped without an error.
  HResult Clear(const Rect& area, std::uint32_t flags, std::uint32_t colour, float z) {
    if (flags & D3DCLEAR_TARGET) {
      LockedImage target(m_Target);
      if (target.Image() == nullptr) return DDERR_SURFACEBUSY;
      FillRect(*target.Image(), area, colour);
    }
    if ((flags & D3DCLEAR_ZBUFFER) && m_Depth) {
      LockedImage depth(m_Depth.get());
      if (depth.Image()) FillDepth(*depth.Image(), area, z);
    }
    return DD_OK;
  }

 private:
  IDirectDrawSurface* m_Target;  // the display's back buffer, which outlives the device
  std::shared_ptr<IDirectDrawSurface> m_Depth;
  RasterStates m_States;
  std::array<std::shared_ptr<IDirect3DTexture>, kDrawnStages> m_Textures;
  std::weak_ptr<SoftwareViewport> m_Viewport;  // released by the window before the device
};

HResult SoftwareViewport::Clear2(std::uint32_t count, const Rect* rects, std::uint32_t flags,
                                 std::uint32_t colour, float z, std::uint32_t stencil) {
  const std::shared_ptr<SoftwareDevice> device = m_Device.lock();
  if (!device) return DDERR_INVALIDPARAMS;
  // A count of zero with null rects is valid and clears nothing.
  if (count > 0 && rects == nullptr) return DDERR_INVALIDPARAMS;
  const Rect area = Area();
  for (std::uint32_t i = 0; i < count; ++i) {
    // Only the part inside the viewport is cleared.
    const Rect cut = {std::max(rects[i].left, area.left), std::max(rects[i].top, area.top),
                      std::min(rects[i].right, area.right), std::min(rects[i].bottom, area.bottom)};
    if (cut.left >= cut.right || cut.top >= cut.bottom) continue;
    const HResult result = device->Clear(cut, flags, colour, z);
    // Clearing stops at the first failure, and the rects cleared before it stay cleared.
    if (Failed(result)) return result;
  }
  return DD_OK;
}

class SoftwareDirect3D final : public IDirect3DSystem {
 public:
  explicit SoftwareDirect3D(std::shared_ptr<DepthAttachments> attachments)
      : m_Attachments(std::move(attachments)) {}

  HResult EnumDevices(const Direct3DDeviceCallback& callback) override {
    // Only the hardware description is filled in; the software one is left default-constructed.
    const D3DDeviceDesc hardware = SoftwareHalDescription();
    const D3DDeviceDesc software;
    callback(&kSoftwareHalDevice, kDeviceDescription, kDeviceName, &hardware, &software);
    return DD_OK;
  }
  HResult EnumZBufferFormats(const Guid& device, const PixelFormatCallback& callback) override {
    if (!(device == kSoftwareHalDevice)) return DDERR_INVALIDPARAMS;
    // The 16-bit format is offered first, and the 32-bit one only if the callback asks to
    // continue.
    if (callback(DepthFormat(16))) callback(DepthFormat(32));
    return DD_OK;
  }
  HResult CreateDevice(const Guid& device, IDirectDrawSurface* renderTarget,
                       std::shared_ptr<IDirect3DDevice>* created) override {
    if (created == nullptr || renderTarget == nullptr) return DDERR_INVALIDPARAMS;
    if (!(device == kSoftwareHalDevice)) return DDERR_INVALIDPARAMS;
    DDSurfaceDesc desc;
    // The target's pixel format must pass IsDrawableTarget, or no device is made.
    if (Failed(renderTarget->GetSurfaceDesc(&desc)) || !IsDrawableTarget(desc.pixelFormat)) {
      return DDERR_INVALIDPIXELFORMAT;
    }
    std::shared_ptr<IDirectDrawSurface> depth;
    // The depth buffer is looked up once, by the target's pointer, when the device is created. One
    // attached to the target afterwards is not seen by this device.
    if (const auto it = m_Attachments->find(renderTarget); it != m_Attachments->end()) {
      depth = it->second;
    }
    *created = std::make_shared<SoftwareDevice>(renderTarget, std::move(depth));
    return DD_OK;
  }
  HResult CreateViewport(std::shared_ptr<IDirect3DViewport>* viewport) override {
    if (viewport == nullptr) return DDERR_INVALIDPARAMS;
    *viewport = std::make_shared<SoftwareViewport>();
    return DD_OK;
  }

 private:
  std::shared_ptr<DepthAttachments> m_Attachments;
};

}  // namespace

D3DDeviceDesc SoftwareHalDescription() {
  D3DDeviceDesc desc;
  desc.flags = kDescriptionFlags;
  desc.devCaps = kHardwareRasterization;
  D3DPrimCaps& caps = desc.triCaps;
  caps.rasterCaps = 0;  // no z-buffer-less drawing: the depth buffer is needed
  caps.zCmpCaps = kAllCompares;
  caps.srcBlendCaps = kBlendFactors;
  // The destination factors are the source factors without D3DPBLENDCAPS_BOTHSRCALPHA.
  caps.destBlendCaps = kBlendFactors & ~D3DPBLENDCAPS_BOTHSRCALPHA;
  caps.alphaCmpCaps = kAllCompares;
  // Lines report the same capabilities as triangles.
  desc.lineCaps = caps;
  desc.renderBitDepth = kBitDepths16And32;
  desc.zBufferBitDepth = kBitDepths16And32;
  return desc;
}

std::shared_ptr<IDirect3DSystem> CreateSoftwareDirect3D(
    std::shared_ptr<DepthAttachments> attachments) {
  return std::make_shared<SoftwareDirect3D>(std::move(attachments));
}

}  // namespace platform
