/*
 * Brings up the 3D device and the software path at start, rebuilds surfaces around a display
 * change, and turns picture files into texture surfaces. Each method that needs the display size,
 * formats or file access asks Context() again, so it sees the engine's current values. InitDevice
 * logs blend capabilities, writes the start states and resets the state record before binding both
 * scene buffers and making the software surfaces. LoadTexture reads a TGA header, picks a surface
 * format from the path and the picture's alpha, and converts the pixels, falling back to a
 * checkerboard at each failure. RestoreSurfaces reloads every cached entry by its file name after
 * ReleaseSurfaces destroyed it.
 */
#include "render3d/renderer.h"

#include <istream>

#include "framework/directx_layer.h"
#include "framework/draw2d.h"
#include "framework/log.h"
#include "framework/pixel_convert.h"
#include "framework/tga_image.h"

namespace {

using platform::D3DRenderState;
using platform::D3DStageState;
using platform::RenderWrite;
using platform::StageWrite;

// Vertex, face and third capacities, passed alike to the base of both scene buffers.
constexpr std::uint32_t kSceneCapacity = 2048;
constexpr std::uint32_t kSceneFourth = 16;
constexpr std::uint32_t kCheckerSize = 32;
constexpr std::int32_t kCheckerCell = 2;
// Compared with the display driver's vendor id; a match only writes a debug line.
constexpr std::uint32_t kNvidiaVendor = 0x10DE;

// Blend capability lines written at start, in this order.
struct CapabilityLine {
  bool source;  // the source blend word, else the destination word
  std::uint32_t bit;
  const char* line;
};
// Each entry tests one bit of either the source or the destination blend word of the chosen
// device's triangle caps; only the bits that are set get logged.
constexpr CapabilityLine kBlendLines[] = {
    {true, platform::D3DPBLENDCAPS_BOTHSRCALPHA, "src D3DBLENDCAPS_BOTHSRCALPHA"},
    {true, platform::D3DPBLENDCAPS_BOTHINVSRCALPHA, "src D3DPBLENDCAPS_BOTHINVSRCALPHA"},
    {true, platform::D3DPBLENDCAPS_SRCALPHA, "src D3DPBLENDCAPS_SRCALPHA"},
    {true, platform::D3DPBLENDCAPS_INVSRCALPHA, "src D3DPBLENDCAPS_INVSRCALPHA"},
    {false, platform::D3DPBLENDCAPS_SRCALPHA, "dest D3DPBLENDCAPS_SRCALPHA"},
    {false, platform::D3DPBLENDCAPS_INVSRCALPHA, "dest D3DPBLENDCAPS_INVSRCALPHA"},
};

// The states of the device at start, before the state record's reset.
constexpr platform::D3DStateWrite kStartStates[] = {
    RenderWrite(D3DRenderState::kCullMode, platform::D3DCull::kNone),
    RenderWrite(D3DRenderState::kZEnable, 1),
    RenderWrite(D3DRenderState::kTexturePerspective, 1),
    StageWrite(D3DStageState::kColourArgument1, platform::D3DArgument::kTexture),
    StageWrite(D3DStageState::kColourArgument2, platform::D3DArgument::kDiffuse),
    StageWrite(D3DStageState::kColourOperation, platform::D3DOperation::kSelectArgument2),
    StageWrite(D3DStageState::kAlphaArgument1, platform::D3DArgument::kTexture),
    StageWrite(D3DStageState::kAlphaArgument2, platform::D3DArgument::kDiffuse),
    StageWrite(D3DStageState::kAlphaOperation, platform::D3DOperation::kSelectArgument2),
    StageWrite(D3DStageState::kMagnificationFilter, platform::D3DFilter::kLinear),
    StageWrite(D3DStageState::kMinificationFilter, platform::D3DFilter::kLinear),
    StageWrite(D3DStageState::kAddressU, platform::D3DAddress::kClamp),
    StageWrite(D3DStageState::kAddressV, platform::D3DAddress::kClamp),
    RenderWrite(D3DRenderState::kZFunction, platform::D3DCompare::kLessEqual),
};

// std::endl flushes, so every logged line reaches the stream at once.
void WriteDebugLine(const char* line) { DebugStream << line << std::endl; }

// A picture ConvertSurface can read: whole bytes of colour, no palette.
bool Convertible(const CPixelFormat& format) {
  // Example: 16, 24 and 32 bits pass; 4 or 15 bits fail the whole-byte test, and a paletted
  // picture fails at any depth.
  return format.m_BitsPerPixel >= 8 && format.m_BitsPerPixel % 8 == 0 &&
         !format.Has(PixelFormatFlag::kPaletted);
}

}  // namespace

// Both buffers are unbound until InitDevice, so before it Batch() returns null and a scene on
// either draws nothing.
C3DRenderer::C3DRenderer()
    : m_SceneBuffer(kSceneCapacity, kSceneCapacity, kSceneFourth),
      m_SoftwareSceneBuffer(kSceneCapacity, kSceneCapacity, kSceneFourth) {}

C3DRenderer::~C3DRenderer() = default;

// Static, so one source serves every renderer; null until SetContextSource.
C3DRenderer::ContextSource C3DRenderer::s_ContextSource = nullptr;

void C3DRenderer::SetContextSource(ContextSource source) { s_ContextSource = source; }

// Calls the source on every request, so a new display size or path shows at the next call. Without
// a source, open stays empty, so OpenDataFile returns null and LoadTexture always gives a
// checkerboard.
C3DRendererContext C3DRenderer::Context() const {
  if (s_ContextSource != nullptr) return s_ContextSource();
  C3DRendererContext context;
  context.textureFormat = CPixelFormat(kPixelFormatA8R8G8B8);
  context.displayFormat = CPixelFormat(kPixelFormatR5G6B5);
  return context;
}

std::unique_ptr<std::istream> C3DRenderer::OpenDataFile(const std::string& name) const {
  const C3DRendererContext context = Context();
  // Calling an empty std::function would throw std::bad_function_call, so an absent opener is
  // answered with null first.
  if (!context.open) return nullptr;
  return context.open(name);
}

void C3DRenderer::InitDevice() {
  const C3DRendererContext context = Context();
  if (platform::IDirect3DDevice* device = CDirect3DDevice::GetInterface()) {
    if (const Direct3DDeviceRecord* record = CDirect3D::GetDevice()) {
      // The hardware description when its flags word is nonzero, else the software one.
      const platform::D3DDeviceDesc& desc =
          record->m_Hardware.flags != 0 ? record->m_Hardware : record->m_Software;
      const platform::D3DPrimCaps& caps = desc.triCaps;
      for (const CapabilityLine& line : kBlendLines) {
        const std::uint32_t word = line.source ? caps.srcBlendCaps : caps.destBlendCaps;
        if (word & line.bit) WriteDebugLine(line.line);
      }
      if (caps.rasterCaps & platform::D3DPRASTERCAPS_TRANSLUCENTSORTINDEPENDENT) {
        WriteDebugLine("D3DPRASTERCAPS_TRANSLUCENTSORTINDEPENDENT");
      }
      // With NEVER or LESS support reported, the compare becomes greater than 63: when alpha
      // testing is on, texels with alpha 63 or less are dropped.
      if (caps.alphaCmpCaps & (platform::D3DPCMPCAPS_NEVER | platform::D3DPCMPCAPS_LESS)) {
        device->SetRenderState(D3DRenderState::kAlphaFunction, platform::D3DCompare::kGreater);
        device->SetRenderState(D3DRenderState::kAlphaReference, 63);
      }
    }
    // These writes need only the device interface, not a device record. Stage 1's colour operation
    // is disabled after them.
    for (const platform::D3DStateWrite& start : kStartStates) {
      platform::ApplyStateWrite(*device, start);
    }
    device->SetTextureStageState(1, D3DStageState::kColourOperation,
                                 platform::D3DOperation::kDisable);
    platform::DDDeviceIdentifier identifier;
    platform::IDisplayDriver* display = CDirectDraw::GetInterface();
    if (display && platform::Succeeded(display->GetDeviceIdentifier(&identifier, 0)) &&
        identifier.vendorId == kNvidiaVendor) {
      WriteDebugLine("NVIDIA card");
    }
    // The record is reset last, after every direct device write above, and only when a device
    // interface exists.
    m_DeviceState.Reset();
  }
  // Bindings and both software surfaces are made whether or not a device exists, sized from the
  // context as it is at this call.
  m_SceneBuffer.Bind(&m_Batch, &m_DeviceState);
  m_SoftwareSceneBuffer.Bind(&m_Rasterizer, &m_SoftwareState);
  m_SoftwareZBuffer.Create(context.width, context.height, m_Rasterizer.GetZBufferFormat(), 0, 1);
  m_SoftwareSurface.Create(context.width, context.height, CPixelFormat(kPixelFormatR5G6B5), 0, 1);
}

// Entries and their file names stay in the cache for RestoreSurfaces; the Z buffer is not released
// and keeps its size.
void C3DRenderer::ReleaseSurfaces() {
  for (auto& [name, entry] : m_TextureCache) entry.surface->Destroy();
  m_SoftwareSurface.Destroy();
}

// A file that has gone since gives a checkerboard through LoadTexture; the software surface takes
// the context's current display size.
void C3DRenderer::RestoreSurfaces() {
  for (auto& [name, entry] : m_TextureCache) LoadTexture(entry.file, *entry.surface);
  const C3DRendererContext context = Context();
  m_SoftwareSurface.Create(context.width, context.height, CPixelFormat(kPixelFormatR5G6B5), 0, 1);
}

void C3DRenderer::FillCheckerboard(CDirectDrawSurface& surface, const CPixelFormat& format) {
  surface.Initialize(kCheckerSize, kCheckerSize, format,
                     SurfaceFlag::kTexture | SurfaceFlag::kManaged);
  if (surface.m_Width == 0) return;  // no display object to make it on
  // The lock spans DrawCheckerboard and is released at the end of the scope.
  CPixelBufferLock lock(surface, PixelBufferFlag::kLockedDestination);
  DrawCheckerboard(surface, kCheckerCell);
}

void C3DRenderer::LoadTexture(const std::string& name, CDirectDrawSurface& surface) {
  const C3DRendererContext context = Context();
  std::unique_ptr<std::istream> stream;
  // An empty name or a missing opener leaves the stream null.
  if (!name.empty() && context.open) stream = context.open("tga\\" + name);
  if (!stream) return FillCheckerboard(surface, context.textureFormat);

  // The old surface is destroyed only once a stream is open; the missing-file path above
  // reinitialises it through FillCheckerboard instead.
  surface.Destroy();
  CTgaImage reader;
  TgaHeader header;
  if (!reader.ReadHeader(*stream, header)) return FillCheckerboard(surface, context.textureFormat);
  const CPixelFormat picture = CTgaImage::GetPixelFormat(header);
  // A zero width or height is turned away here, before any surface or buffer is sized from the
  // header.
  if (!Convertible(picture) || header.m_Width == 0 || header.m_Height == 0) {
    return FillCheckerboard(surface, context.textureFormat);
  }
  // Software path: system memory in R5G6B5 whatever the picture. Hardware path: a managed texture,
  // A8R8G8B8 when MaskWidth of the alpha mask is above 1, else the display format. Example: an
  // 8-bit alpha mask gives A8R8G8B8; a 1-bit one gives the display format.
  CPixelFormat format(kPixelFormatR5G6B5);
  std::uint32_t flags = SurfaceFlag::kSystemMemory;
  if (context.hardware) {
    format = MaskWidth(picture.m_AlphaMask) > 1 ? CPixelFormat(kPixelFormatA8R8G8B8)
                                                : context.displayFormat;
    flags = SurfaceFlag::kTexture | SurfaceFlag::kManaged;
  }
  surface.Initialize(header.m_Width, header.m_Height, format, flags);
  // A surface that could not be made is left without pixels, and no checkerboard replaces it.
  if (surface.m_Width == 0) return;
  // Pixels are read in the picture's own format into memory, then converted into the locked
  // surface.
  CMemoryPixelBuffer pixels(header.m_Width, header.m_Height, picture);
  reader.ReadPixels(*stream, header, pixels);
  CPixelBufferLock lock(surface, PixelBufferFlag::kLockedDestination);
  ConvertSurface(surface, pixels);
}
