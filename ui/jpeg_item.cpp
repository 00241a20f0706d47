#include "ui/jpeg_item.h"

#include "core/display_facts.h"
#include "core/engine_interface.h"
#include "core/file_manager.h"
#include "core/frame_input.h"
#include "core/jpeg_reader.h"
#include "framework/directdraw_window.h"
#include "framework/exceptions.h"
#include "framework/log.h"
#include "framework/pixel_format.h"
#include "framework/row_convert.h"
#include "framework/truncate.h"
#include "render3d/soft_texture.h"

namespace {

// Decodes the open file into the picture; false when the data is no picture the reader takes.
bool DecodeInto(std::uint32_t handle, CDirectDrawSurface& picture, std::int32_t& width,
                std::int32_t& height) {
  CEngineInterface* engine = InstalledEngine();
  CJpegReader reader;
  reader.Attach(engine->Files(), handle);
  if (reader.ReadHeader() != 0 || reader.GetWidth() == 0 || reader.GetHeight() == 0) return false;
  width = static_cast<std::int32_t>(reader.GetWidth());
  height = static_cast<std::int32_t>(reader.GetHeight());
  CSoftTexture rgb(reader.GetWidth(), reader.GetHeight(), CPixelFormat(kPixelFormatR8G8B8), 0, 1);
  rgb.Lock(0);
  // A picture that fails after a good header would show whatever the buffer held.
  if (!reader.ReadImage(rgb)) {
    rgb.Unlock();
    return false;
  }
  const std::uint32_t flags = engine->Display().m_HardwareRendering ? SurfaceFlag::kLocalVideoMemory
                                                                    : SurfaceFlag::kSystemMemory;
  try {
    picture.Initialize(reader.GetWidth(), reader.GetHeight(), engine->Display().m_ScreenFormat,
                       flags);
    if (picture.GetInterface() == nullptr) return false;
    CPixelBufferLock lock(picture, PixelBufferFlag::kLockedDestination);
    if (const Rgb24RowConverter convert = Rgb24ConverterFor(picture.m_Format)) {
      convert(rgb.m_Pixels, picture.m_Pixels, reader.GetWidth(), reader.GetHeight(),
              picture.m_Pitch, rgb.m_Pitch * 3);
    }
    lock.Release();
  } catch (const Morwen::CException&) {
    picture.Destroy();
    rgb.Unlock();
    return false;
  }
  rgb.Unlock();
  return true;
}

}  // namespace

CJpegItem::~CJpegItem() {
  if (!IsRetired()) CJpegItem::Reset();
}

bool CJpegItem::ReadPicture(const char* file) {
  CEngineInterface* engine = InstalledEngine();
  std::uint32_t handle = 0;
  if (file != nullptr && *file != '\0' && engine->Files().Open(handle, file, "rb")) {
    m_Picture.Destroy();
    bool decoded = false;
    try {
      decoded = DecodeInto(handle, m_Picture, m_PictureWidth, m_PictureHeight);
    } catch (const std::bad_alloc&) {
      decoded = false;
    }
    engine->Files().Close(handle);
    if (decoded) return true;
  }
  MakePlaceholder(engine->Display().m_ScreenFormat, 0);
  return false;
}

bool CJpegItem::Create(const char* name, const char* file, CDirectDrawWindow*, float x, float y,
                       float, float) {
  m_Ready = false;
  if (!ReadPicture(file)) {
    WriteLog("Erreur( CJpegItem \\ Create ) : Erreur lecture image de fond !\n");
    return false;
  }
  const CEngineInterface* engine = InstalledEngine();
  const float screenWidth = engine->Display().m_ScreenWidth;
  const float screenHeight = engine->Display().m_ScreenHeight;
  m_WholeScreen = x == 0.0f && y == 0.0f && m_PictureWidth == engine->Display().m_ScreenWidth &&
                  m_PictureHeight == engine->Display().m_ScreenHeight;
  if (!Init(name, x, y, float(m_PictureWidth) / screenWidth,
            float(m_PictureHeight) / screenHeight)) {
    WriteLog("Erreur( CJpegItem \\ Create ) : Erreur appel createur class de base !\n");
    return false;
  }
  m_Ready = true;
  return true;
}

bool CJpegItem::Create(const char* name, const char* file, CDirectDrawWindow* display, float x,
                       float y) {
  m_FileName = file != nullptr ? file : "";
  return Create(name, file, display, x, y, 0.0f, 0.0f);
}

void CJpegItem::OnPaint() {
  if (!m_Visible || !m_Ready || m_Target == nullptr) return;
  if (m_WholeScreen) {
    try {
      CDirectDrawSurface::Blit(*m_Target, m_Picture, platform::DDBLT_WAIT);
    } catch (const Morwen::CException&) {
    }
    return;
  }
  const CEngineInterface* engine = InstalledEngine();
  const std::int32_t screenWidth = engine->Display().m_ScreenWidth;
  const std::int32_t screenHeight = engine->Display().m_ScreenHeight;
  // The window camera's clip rectangle; the screen when the camera has none.
  const CPixelRect& clip = engine->Display().m_InterfaceCamera.m_Clip;
  std::int32_t clipWidth = clip.m_Right - clip.m_Left + 1;
  std::int32_t clipHeight = clip.m_Bottom - clip.m_Top + 1;
  if (clipWidth <= 0 || clipHeight <= 0) {
    clipWidth = screenWidth;
    clipHeight = screenHeight;
  }
  const std::int32_t scaledWidth = screenWidth * m_PictureWidth / clipWidth;
  const std::int32_t scaledHeight = screenHeight * m_PictureHeight / clipHeight;
  const float left = float(screenWidth) * m_X;
  const float top = float(screenHeight) * m_Y;
  DrawInto(CPixelRect(TruncateToInt32(left), TruncateToInt32(top),
                      TruncateToInt32(float(scaledWidth) + left - 1.0f),
                      TruncateToInt32(float(scaledHeight) + top - 1.0f)));
}

void CJpegItem::Update(std::int32_t) {
  // Without a target nothing is heard; with the switch off the "Focus" is still spent, silently.
  if (m_NotifyTarget == 0 || m_ScriptId == -1 || !m_Enabled) return;
  const std::optional<ScreenPoint> mouse = InteractiveMouse();
  if (!mouse) return;
  const CEngineInterface* engine = InstalledEngine();
  SetSize(float(m_PictureWidth) / engine->Display().m_ScreenWidth,
          float(m_PictureHeight) / engine->Display().m_ScreenHeight);
  if (!IsInside(mouse->x, mouse->y)) return;
  if (!m_Focused) {
    m_Focused = true;
    NotifyScript(kFocusEvent, m_NotifyTarget, 1);
  }
  if (engine->Input().LeftButton()) NotifyScript(kClickEvent, m_NotifyTarget, 0);
}

void CJpegItem::ReleaseDisplay() {
  // An item both registered and passed on by its owner is released twice in one rebuild; the
  // second pass must not keep the position that the first one cleared.
  if (!m_Released) {
    m_KeptX = m_X;
    m_KeptY = m_Y;
    m_Released = true;
  }
  Reset();
}

void CJpegItem::RestoreDisplay() {
  // Restored twice as well, or without a release (an owner that only restores): each pass
  // decodes the picture again, where the release kept it or, without one, where it is now.
  if (!m_Released) {
    m_KeptX = m_X;
    m_KeptY = m_Y;
  }
  m_Released = false;
  const std::string name = m_Name;
  const std::string file = m_FileName;
  Create(name.c_str(), file.c_str(), nullptr, m_KeptX, m_KeptY);
}
