/*
 * Loads a TGA file through the engine's file manager into the item's picture surface and paints it
 * at the picture's own pixel size. LoadPicture opens the stream and hands it to ReadInto, which
 * decodes the header, any colour map and the pixels into software textures and converts them into
 * the surface. A refused header, a thrown engine exception or an allocation failure all end like a
 * missing file, in a placeholder. Create must load before Init, because the item's size is derived
 * from the loaded picture.
 */
#include "ui/tga_item.h"

#include <memory>
#include <new>

#include "core/display_facts.h"
#include "core/engine_interface.h"
#include "core/file_manager.h"
#include "framework/directdraw_window.h"
#include "framework/exceptions.h"
#include "framework/log.h"
#include "framework/pixel_convert.h"
#include "framework/tga_image.h"
#include "render3d/soft_texture.h"

namespace {

// Used for the colour-mapped surface and the placeholder; the surface without a colour map is made
// with flags 0.
constexpr std::uint32_t kMappedFlags = SurfaceFlag::kTexture | SurfaceFlag::kManaged;

// Reads the picture from the open stream into the surface; false for a header the reader refuses.
bool ReadInto(std::istream& stream, CDirectDrawSurface& picture) {
  CTgaImage image;
  TgaHeader header;
  // A zero width or height is refused before any texture is sized by it.
  if (!image.ReadHeader(stream, header) || header.m_Width == 0 || header.m_Height == 0) {
    return false;
  }
  const CPixelFormat format = CTgaImage::GetPixelFormat(header);
  // A format of 0 bits means the header's pixel layout has no reader format.
  if (format.m_BitsPerPixel == 0) return false;
  CSoftTexture pixels(header.m_Width, header.m_Height, format, 0, 1);
  // The colour map comes before the pixel data in a TGA stream, so it is read first, into one row
  // of m_ColorMapLength entries.
  if (format.Has(PixelFormatFlag::kPaletted)) {
    CSoftTexture palette(header.m_ColorMapLength, 1, CTgaImage::GetPaletteFormat(header), 0, 1);
    image.ReadPalette(stream, header, palette);
    image.ReadPixels(stream, header, pixels);
    picture.Initialize(header.m_Width, header.m_Height, CPixelFormat(kPixelFormatA1R5G5B5),
                       kMappedFlags);
    // Conversion runs only when Initialize produced an interface; ReadInto still answers true, and
    // LoadPicture checks the interface itself.
    if (picture.GetInterface() != nullptr) ConvertSurfaceMasked(picture, pixels, palette);
  } else {
    image.ReadPixels(stream, header, pixels);
    picture.Initialize(header.m_Width, header.m_Height, CPixelFormat(kPixelFormatR5G6B5), 0);
    if (picture.GetInterface() != nullptr) ConvertSurface(picture, pixels);
  }
  return true;
}

}  // namespace

CTgaItem::~CTgaItem() {
  if (!IsRetired()) CTgaItem::Reset();
}

void CTgaItem::LoadPicture(const char* file) {
  // A null file becomes an empty name, which skips opening and logs "Missing : " with nothing
  // after it.
  const std::string name = file != nullptr ? file : "";
  std::unique_ptr<std::istream> stream;
  if (!name.empty()) {
    stream = InstalledEngine()->Files().OpenStream(name.c_str(), std::ios::in | std::ios::binary);
  }
  if (stream) {
    DebugStream << kLoadingLine << name << std::endl;
    // The old picture goes first so that a failed read leaves no stale picture behind.
    m_Picture.Destroy();
    bool read = false;
    try {
      read = ReadInto(*stream, m_Picture);
    } catch (const Morwen::CException&) {
      read = false;
    } catch (const std::bad_alloc&) {
      read = false;
    }
    // The stream is closed before either return or the placeholder.
    stream.reset();
    // A broken picture shows like a missing one.
    if (read && m_Picture.GetInterface() != nullptr) return;
    m_Picture.Destroy();
  }
  DebugStream << kMissingLine << name << std::endl;
  MakePlaceholder(CPixelFormat(kPixelFormatR8G8B8), kMappedFlags);
}

bool CTgaItem::Create(const char* name, const char* pictureFile, CDirectDrawWindow*, float x,
                      float y, std::uint32_t colour) {
  m_Colour = colour;
  LoadPicture(pictureFile);
  const CEngineInterface* engine = InstalledEngine();
  // The size is a fraction of the screen: a 320-pixel picture on a 640-pixel screen gives 0.5; a
  // screen width of 0 gives 0 instead of a division by zero.
  const float width = engine->Display().m_ScreenWidth > 0
                          ? float(m_Picture.m_Width) / engine->Display().m_ScreenWidth
                          : 0.0f;
  const float height = engine->Display().m_ScreenHeight > 0
                           ? float(m_Picture.m_Height) / engine->Display().m_ScreenHeight
                           : 0.0f;
  if (!Init(name, x, y, width, height)) return false;
  // Set only after Init succeeds; OnPaint draws nothing until it is.
  m_Loaded = true;
  return true;
}

void CTgaItem::OnPaint() {
  if (!m_Visible || !m_Loaded) return;
  const CEngineInterface* engine = InstalledEngine();
  const std::int32_t left = ScreenPixels(m_X, engine->Display().m_ScreenWidth);
  const std::int32_t top = ScreenPixels(m_Y, engine->Display().m_ScreenHeight);
  // The picture keeps its own pixel size wherever it stands.
  DrawInto(CPixelRect(left, top, left + static_cast<std::int32_t>(m_Picture.m_Width) - 1,
                      top + static_cast<std::int32_t>(m_Picture.m_Height) - 1));
}
