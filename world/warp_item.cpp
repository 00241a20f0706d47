/*
 * Loads the panorama cube's faces from a JP6 file into textures, turns the camera from the mouse
 * on each update and draws the cube through the Direct3D device or the software warp renderer. All
 * warp items share one CWarpStatics reached through Statics(): the camera, the control frame,
 * faces, renderer, cube camera, effects and screen zones. So the static setters and any item's
 * Reset act on every item. Update steers m_Control, which holds where the view should point, and
 * EaseView then moves the camera frame halfway toward it. OnPaint draws with the camera frame.
 * Create loads the panorama and sets the viewport that OnPaint and SetPosPlayer use.
 */
#include "world/warp_item.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <thread>

#include "core/display_facts.h"
#include "core/engine_interface.h"
#include "core/file_manager.h"
#include "core/frame_input.h"
#include "core/jpeg_reader.h"
#include "core/level_file_reader.h"
#include "framework/directdraw_surface.h"
#include "framework/directdraw_window.h"
#include "framework/directx_layer.h"
#include "framework/input.h"
#include "framework/log.h"
#include "framework/pixel_format.h"
#include "framework/row_convert.h"
#include "platform/device3d/direct3d_states.h"
#include "render3d/face_texture.h"
#include "render3d/matrix.h"
#include "render3d/warp_renderer.h"
#include "world/decor.h"
#include "world/jp6_loader.h"
#include "world/scene.h"
#include "world/warp_item_record.h"

namespace {

constexpr float kPi = 3.1415927f;
// Multiplied by kPi it turns degrees into radians: 90 * kPi * kDegree is about 1.5708.
constexpr float kDegree = 0.0055555557f;  // 1 / 180
constexpr float kSmoothEnd = 1.5707985f;  // just above pi / 2: the first step starts below 0
constexpr std::uint32_t kTextureFlags = SurfaceFlag::kTexture | SurfaceFlag::kManaged;
constexpr std::uint32_t kDeviceTexture = 1024;  // 768-pixel faces sit in its top-left corner
// Added to the side for the fourth argument of a software face's Create: 544 for a 512 face.
constexpr std::int32_t kSoftPadding = 32;

// Made on the first Statics() call and replaced whole by ResetStatics, so a reference taken from
// Statics() must not be kept across ResetStatics.
std::unique_ptr<CWarpStatics> s_Statics;

CQuaternion AxisTurn(const C3DVector& axis, float angle) {
  return CQuaternion(C3DMatrix(axis, angle));
}

// An axis of the frame in RootFrame, normalised.
C3DVector WorldAxis(const C3DFrame& frame, const C3DVector& axis) {
  // The frame's orientation relative to RootFrame, as a matrix, carries the local axis into world
  // space.
  const C3DVector v = C3DMatrix(frame.GetOrientation(*RootFrame)).Transform(axis);
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A zero-length result is returned as it is rather than divided by zero.
  return length > 0.0f ? C3DVector(v.x / length, v.y / length, v.z / length) : v;
}

void ConvertFace(const CPixelBuffer& source, CPixelBuffer& face) {
  // Null leaves the face as it is.
  const Rgb24RowConverter convert = Rgb24ConverterFor(face.m_Format);
  if (convert == nullptr || face.m_Pixels == nullptr) return;
  // The last argument is the source's pitch times its bytes per pixel: 768 * 3 = 2304 for a 24-bit
  // picture whose pitch is 768.
  convert(source.m_Pixels, face.m_Pixels, source.m_Width, source.m_Height, face.m_Pitch,
          source.m_Pitch * std::int32_t(source.BytesPerPixel()));
}

// A face made anew starts black, so that rows a broken picture leaves undecoded show nothing.
void ClearFace(CPixelBuffer& face, std::int32_t side) {
  if (face.m_Pixels == nullptr) return;
  // Only side pixels of each row are cleared, row by row through PixelAddress, because a row may
  // be longer: a 768 face in a 1024-pixel device texture leaves columns 768 to 1023 untouched.
  const std::size_t bytes = std::size_t(side) * face.BytesPerPixel();
  for (std::int32_t y = 0; y < side; ++y) std::memset(face.PixelAddress(0, y), 0, bytes);
}

// A black picture converted into the face, as a face that starts from a black picture shows.
void PaintBlack(CPixelBuffer& face, std::int32_t side) {
  CMemoryPixelBuffer black(side, side, CPixelFormat(kPixelFormatR8G8B8));
  // R8G8B8 takes 3 bytes a pixel, so a 512 picture clears 786,432 bytes.
  std::memset(black.m_Pixels, 0, std::size_t(side) * side * 3);
  ConvertFace(black, face);
}

// The rows of the face before, locked again to be read.
void CopyFace(CPixelBuffer& from, CPixelBuffer& to, std::int32_t side) {
  // The caller unlocked the face before once it was finished, so it can be locked here as the
  // source while the destination keeps its own lock.
  CPixelBufferLock lock(from, PixelBufferFlag::kLockedSource);
  // A lock that gave no pixels skips the copy, leaving the face cleared or as it was.
  if (from.m_Pixels == nullptr || to.m_Pixels == nullptr) return;
  const std::size_t bytes = std::size_t(side) * to.BytesPerPixel();
  for (std::int32_t y = 0; y < side; ++y) {
    std::memcpy(to.PixelAddress(0, y), from.PixelAddress(0, y), bytes);
  }
}

// The faces decoded side by side into buffers of a format the JPEG reader writes: the streams
// are located in order, the decodes shared between the kept helper threads and this one, which
// keeps the sounds going between faces as a load of one face after another does. Then, in face
// order, each face's log line, a face that failed given the one before it (the first one black),
// and `finish(face, read)`.
template <class UpdateSounds, class Finish>
void DecodeFacesTogether(CDecodeHelpers& helpers, CJP6Loader& loader,
                         const std::array<CPixelBuffer*, CPanoramaCube::kFaces>& faces,
                         std::int32_t side, bool clear, UpdateSounds&& updateSounds,
                         Finish&& finish) {
  constexpr std::uint32_t kFaces = CPanoramaCube::kFaces;
  std::array<jp6::FaceStream, kFaces> streams;
  std::array<bool, kFaces> located{};
  std::array<jp6::FaceDecode, kFaces> decodes{};
  // Every face stays locked while the decodes write it; a lock or an unlock that throws leaves
  // none locked.
  std::array<std::optional<CPixelBufferLock>, kFaces> locks;
  // Streams are located on this thread in face order before any decode starts, since the loader
  // hands them out one after another; a face whose stream is not located gets no decode.
  for (std::uint32_t i = 0; i < kFaces; ++i) {
    locks[i].emplace(*faces[i], PixelBufferFlag::kLockedDestination);
    if (clear) ClearFace(*faces[i], side);
    located[i] = loader.NextFace(streams[i]);
  }
  // Hands out face indices: each fetch_add returns a different value, so every face is decoded by
  // exactly one thread, and claims past the last face do nothing.
  std::atomic<std::uint32_t> next{0};
  // Answers false once every face is taken.
  const auto decodeOne = [&] {
    const std::uint32_t i = next.fetch_add(1, std::memory_order_relaxed);
    if (i >= kFaces) return false;
    if (located[i]) decodes[i] = jp6::DecodeFace(streams[i], *faces[i]);
    return true;
  };
  const auto decodeRest = [&decodeOne] {
    while (decodeOne()) {
    }
  };
  // This thread's part runs one round per face and updates the sounds before each claim. When the
  // helpers have taken the rest, its claims return false at once, but the sounds still get every
  // round.
  helpers.Run(decodeRest, [&] {
    for (std::uint32_t i = 0; i < kFaces; ++i) {
      updateSounds();
      decodeOne();
    }
  });  // the helpers are done
  CPixelBuffer* previous = nullptr;
  // Results are handled in face order only after every decode has ended, so a copy from the face
  // before reads a finished face.
  for (std::uint32_t i = 0; i < kFaces; ++i) {
    CPixelBuffer& face = *faces[i];
    // A face without a located stream has no status to log.
    if (located[i]) CJpegReader::LogFailure(decodes[i].m_Status);
    const bool read = located[i] && decodes[i].m_Read;
    // A face not read, the rows a broken stream did not reach and what lies around a picture
    // smaller than the face show what one picture decoded through face after face holds: the
    // face before's (black before the first). A face read in part starts from it and is decoded
    // again over it, which writes the same pixels.
    const bool partial =
        read && (decodes[i].m_Status != 0 || decodes[i].m_Width < std::uint32_t(side) ||
                 decodes[i].m_Height < std::uint32_t(side));
    // When the first face is unread it is painted black; an unread second face then copies that
    // black, and so on until a face reads.
    if (!read || partial) {
      if (previous != nullptr) {
        CopyFace(*previous, face, side);
      } else {
        PaintBlack(face, side);
      }
    }
    if (partial) jp6::DecodeFace(streams[i], face);
    // Unlocked before finish and before the next face, whose CopyFace locks this one again as its
    // source.
    locks[i]->Release();
    finish(i, read);
    // A failed face also becomes the face before, so a run of failures all repeat the last face
    // read, or black.
    previous = &face;
  }
}

}  // namespace

// Both cubes start with whole-face geometry; Create and Loadpanorama switch the device cube
// between whole faces and 768 in 1024.
CWarpStatics::CWarpStatics() {
  m_WarpCube.SetGeometry(CPanoramaCube::kLow, CPanoramaCube::kHighWhole);
  m_DeviceCube.SetGeometry(CPanoramaCube::kLow, CPanoramaCube::kHighWhole);
  m_Batch.Reset();
}

CWarpStatics& CWarpItem::Statics() {
  // Created lazily, so constructors and static setters alike find the shared state whichever runs
  // first.
  if (s_Statics == nullptr) s_Statics = std::make_unique<CWarpStatics>();
  return *s_Statics;
}

// Discards every shared setting, face and renderer at once and starts again from the constructor's
// state.
void CWarpItem::ResetStatics() { s_Statics = std::make_unique<CWarpStatics>(); }

CWarpItem::CWarpItem() : CSceneItem(kItemWarp) {
  CWarpStatics& s = Statics();
  // -1 matches no valid face side, so the next Loadpanorama counts as changed and makes its
  // textures anew.
  s.m_FaceSize = -1;
  // The cube camera is made once for all items, sized by the data set. Reset deletes it, so an
  // item built after another item's Reset makes a fresh one.
  if (s.m_CubeCamera == nullptr) {
    s.m_CubeCamera = std::make_unique<CCubeCamera>(std::uint32_t(DataSetFaceSize()));
  }
}

std::int32_t CWarpItem::DataSetFaceSize() {
  const CEngineInterface* engine = InstalledEngine();
  const std::int32_t set = engine != nullptr ? engine->Files().GetDataSetIndex() : 0;
  // The medium data set gives 768, the index after it gives 1024 and any other gives 512; without
  // an engine the index is taken as 0.
  return set == CFileManager::kDataSetMed ? 768 : set == CFileManager::kDataSetMed + 1 ? 1024 : 512;
}

CWarpItem::~CWarpItem() {
  // A retired item is not reset again. Reset frees the shared cube camera and renderer that every
  // warp item uses, and OnPaint then draws nothing until both exist again.
  if (!IsRetired()) CWarpItem::Reset();
}

void CWarpItem::Reset() {
  CWarpStatics& s = Statics();
  s.m_CubeCamera.reset();
  s.m_Warp.reset();
  CItem::Reset();
}

bool CWarpItem::Create(const char* name, const char* panorama, float x, float y, float width,
                       float height) {
  if (!Init(name, x, y, width, height)) {
    WriteLog("Erreur( CWarpItem \\ Create ) : Erreur creation class de base !\n");
    return false;
  }
  CWarpStatics& s = Statics();
  // The player position is kept as fractions of the size: 0.5, 0.5 on 800 by 600 centres the
  // camera at 400, 300.
  s.m_Camera.SetCenter(s.m_PlayerX * width, s.m_PlayerY * height);
  const std::int32_t w = std::int32_t(width), h = std::int32_t(height);
  // The rectangle is inclusive, so 800 by 600 becomes 0..799 by 0..599.
  s.m_Camera.SetScreenRect(CPixelRect(0, 0, w - 1, h - 1));
  // m_Fov is in degrees and becomes radians; 90 gives about 1.5708.
  s.m_Camera.SetFov(m_Fov * kPi * kDegree, w, h, w, h);
  s.m_Camera.SetNear(1.5f);
  s.m_Camera.SetFar(100000.0f);
  s.m_Warp = std::make_unique<CWarpRenderer>();
  // Loadpanorama keeps this 768-in-1024 geometry only for 768 faces on the hardware path and sets
  // whole faces otherwise.
  s.m_DeviceCube.SetGeometry(CPanoramaCube::kLow, CPanoramaCube::kHigh768In1024);
  // kMaxFace by kMaxFace covers the largest face Loadpanorama accepts.
  for (CSpanRegion& region : m_Dirty) region.Resize(kMaxFace, kMaxFace);
  if (!Loadpanorama(panorama)) {
    WriteLog("Erreur( CWarpItem \\ Create ) : Lecture panarama impossible !\n");
    return false;
  }
  // The viewport size is recorded only after a successful load; SetPosPlayer, SetFocale and
  // OnPaint read it.
  s.m_ViewportWidth = w;
  s.m_ViewportHeight = h;
  return true;
}

bool CWarpItem::AllocJP6Loader(std::unique_ptr<CJP6Loader>& slot) {
  // A loader already in the slot is closed before it is replaced.
  if (slot != nullptr) slot->Close();
  slot.reset(new (std::nothrow) CJP6Loader());
  // The null check comes first, so a failed allocation never reaches CheckVersion; a refused
  // version leaves the new loader in the slot while false is returned.
  if (slot == nullptr || !slot->CheckVersion("v2.00.00")) {
    WriteLog("Erreur( CWarpItem \\ AllocJP6Loader ) : Erreur allocation loader JP6 !\n");
    return false;
  }
  return true;
}

bool CWarpItem::Loadpanorama(const char* file) {
  CWarpStatics& s = Statics();
  CEngineInterface* engine = InstalledEngine();
  // Without an engine the software path is chosen.
  const bool hardware = engine != nullptr && engine->Display().m_HardwareRendering;
  for (std::uint32_t i = 0; i < CPanoramaCube::kFaces; ++i) {
    // The software draw reads these pointers. On the hardware path they stay null, and the device
    // faces are filled one by one as each face finishes.
    s.m_SoftFaces[i] = hardware ? nullptr : &s.m_Faces[i].m_SoftTexture;
    s.m_DeviceFaces[i] = nullptr;
  }
  std::unique_ptr<CJP6Loader> loader;
  if (!AllocJP6Loader(loader)) {
    WriteLog("Erreur( CWarpItem \\ Loadpanorama ) : Erreur alloc JP6 loader!\n");
    return false;
  }
  // The file is closed on every path, a refused one included.
  struct CloseOnExit {
    CJP6Loader& loader;
    ~CloseOnExit() { loader.Close(); }
  } closer{*loader};
  // A null file name is passed on as an empty string rather than as null.
  if (!loader->Open(file != nullptr ? file : "")) {
    WriteLog("Erreur( CWarpItem \\ Loadpanorama ) : Erreur ouverture fichier %s !",
             file != nullptr ? file : "");
    return false;
  }
  // Textures are kept by width alone and the routines read texels below 1024: refuse anything
  // else before allocating.
  const std::int32_t side = loader->FaceWidth();
  // 768 by 768 passes; 768 by 512, a side of 0 or a side above kMaxFace is refused before anything
  // is allocated.
  if (side < 1 || side > kMaxFace || loader->FaceHeight() != side) {
    WriteLog("Erreur( CWarpItem \\ Loadpanorama ) : Faces %dx%d invalides !\n", side,
             std::int32_t(loader->FaceHeight()));
    return false;
  }
  s.m_BlockSave.Invalidate();
  // Textures are made anew only when the side differs from the last load. After construction,
  // RestoreDisplay or FreePanorama the stored -1 makes any side count as changed.
  const bool changed = side != s.m_FaceSize;
  if (changed) s.m_FaceSize = side;
  // Without an engine the faces are A8R8G8B8; the temporary lives as long as the reference bound
  // to it.
  const CPixelFormat& format = engine != nullptr ? engine->Display().m_PanoramaTextureFormat
                                                 : CPixelFormat(kPixelFormatA8R8G8B8);
  // Faces of a format the reader writes are converted as they are decoded; any other goes
  // through a 24-bit picture.
  const bool direct = CJpegReader::DecodesInto(format);
  // Called between faces so the decor's sounds keep going through a long load; it does nothing
  // without an engine or a current decor.
  const auto updateSounds = [engine] {
    if (engine != nullptr && engine->GetCurDecorPtr() != nullptr)
      engine->GetCurDecorPtr()->UpdateSounds();
  };
  std::array<CPixelBuffer*, CPanoramaCube::kFaces> faces{};
  for (std::uint32_t i = 0; i < CPanoramaCube::kFaces; ++i) {
    CFaceTexture& texture = s.m_Faces[i];
    faces[i] = &texture.m_SoftTexture;
    if (hardware) {
      // On the hardware path a 768 face goes into a 1024 texture at its top-left corner. Any other
      // side gets a texture of its own size, and the device cube switches to whole-face geometry.
      const std::uint32_t size = side == 768 ? kDeviceTexture : std::uint32_t(side);
      if (side != 768) s.m_DeviceCube.SetGeometry(CPanoramaCube::kLow, CPanoramaCube::kHighWhole);
      // An unchanged side reuses the existing surfaces and overwrites their pixels.
      if (changed) texture.m_Surface.Initialize(size, size, format, kTextureFlags);
      faces[i] = &texture.m_Surface;
    } else if (changed) {
      texture.m_SoftTexture.Create(side, side, format, side + kSoftPadding, 1);
    }
  }
  // The warp cube always maps whole faces.
  s.m_WarpCube.SetGeometry(CPanoramaCube::kLow, CPanoramaCube::kHighWhole);
  // The player sees a wrong wall; the log says which.
  const auto finish = [&s, hardware, file](std::uint32_t i, bool read) {
    if (!read)
      WriteLog("Erreur( CWarpItem \\ Loadpanorama ) : face %u de %s illisible !\n", i + 1,
               file != nullptr ? file : "");
    // A device face is handed out only after it is written and unlocked, even when it was unread,
    // since it then holds the copied or black fallback.
    if (hardware) s.m_DeviceFaces[i] = s.m_Faces[i].m_Surface.GetTextureShared();
  };
  if (direct) {
    if (s.m_DecodeHelpers == nullptr) {
      // hardware_concurrency may report 0, which becomes 1, and more threads than faces are capped
      // at the face count. One of the threads is this one, so 4 reported threads give 3 helpers
      // when there are at least 4 faces; the helpers are kept for later loads.
      const std::uint32_t threads =
          std::clamp(std::thread::hardware_concurrency(), 1u, CPanoramaCube::kFaces);
      s.m_DecodeHelpers = std::make_unique<CDecodeHelpers>(threads - 1);
    }
    DecodeFacesTogether(*s.m_DecodeHelpers, *loader, faces, side, changed, updateSounds, finish);
    // Unread faces are logged and shown with the fallback; the load still succeeds.
    return true;
  }
  // One 24-bit picture is reused for every face, so a failed read converts the previous face's
  // picture again.
  CMemoryPixelBuffer picture(side, side, CPixelFormat(kPixelFormatR8G8B8));
  for (std::uint32_t i = 0; i < CPanoramaCube::kFaces; ++i) {
    updateSounds();
    CPixelBuffer& face = *faces[i];
    // Locked for the clear and the conversion, and unlocked before finish.
    face.Lock(0);
    if (changed) ClearFace(face, side);
    const bool read = loader->ReadFace(picture);  // a face that fails keeps the previous picture
    ConvertFace(picture, face);
    face.Unlock();
    finish(i, read);
  }
  return true;
}

void CWarpItem::Select(std::uint32_t cursor) {
  // m_Cursors is indexed by the slot constants. Update sets m_Selected to -1 at its start, so
  // afterwards it holds the cursor chosen in that update.
  m_Selected = m_Cursors[cursor];
  // Items without a script set the engine's cursor themselves; scripted ones pass the number to
  // the script as "SetCursor".
  if (GetScriptId() == -1) {
    if (CEngineInterface* engine = InstalledEngine()) engine->SelectCursor(m_Selected);
  } else {
    NotifyScript("SetCursor", 0, std::uint32_t(m_Selected));
  }
}

void CWarpItem::ApplyRoll() {
  CWarpStatics& s = Statics();
  // Turns m_Control about its own z axis by the current roll angle; RestoreDisplay and StopRool
  // turn it by the negative angle.
  if (s.m_Roll) s.m_Control.Rotate(s.m_Control, AxisTurn(C3DVector(0, 0, 1), s.m_RollAngle));
}

void CWarpItem::EaseView() {
  CWarpStatics& s = Statics();
  C3DFrame& view = s.m_Camera.m_Frame;
  // Half of the remaining turn on each call: with m_Control still, one update takes the camera 50%
  // of the way and three updates take it 87.5%.
  view.SetOrientation(*RootFrame, CQuaternion::Slerp(view.GetOrientation(*RootFrame),
                                                     s.m_Control.GetOrientation(*RootFrame), 0.5f));
}

void CWarpItem::ShakeStep(std::int32_t elapsed) {
  CWarpStatics& s = Statics();
  if (!s.m_Shake) return;
  // The distance per update is amplitude over duration times elapsed: amplitude 0.05, duration 100
  // and 20 ms elapsed move 0.01.
  const float d = s.m_ShakeAmplitude / s.m_ShakeDuration * float(elapsed);
  float y;
  if (s.m_ShakeDown) {
    y = s.m_PlayerY - d;
    // The player y moves between 0.5 - amplitude and 0.5 + amplitude, turning round at each bound,
    // and is kept within 0 to 1.
    if (y < 0.5f - s.m_ShakeAmplitude) {
      y = 0.5f - s.m_ShakeAmplitude;
      s.m_ShakeDown = false;
    }
    if (y < 0.0f) y = 0.0f;
  } else {
    y = s.m_PlayerY + d;
    if (y > 0.5f + s.m_ShakeAmplitude) {
      y = 0.5f + s.m_ShakeAmplitude;
      s.m_ShakeDown = true;
    }
    if (y > 1.0f) y = 1.0f;
  }
  // Goes through SetPosPlayer so that the camera centre follows.
  SetPosPlayer(s.m_PlayerX, y);
}

void CWarpItem::RollStep(std::int32_t elapsed) {
  CWarpStatics& s = Statics();
  if (!s.m_Roll) return;
  // The same rate rule as the shake: maximum 10, duration 1000 and 20 ms give 0.2 per update,
  // rising to +maximum, then falling to -maximum and back.
  const float d = s.m_RollMaximum / s.m_RollDuration * float(elapsed);
  if (s.m_RollBack) {
    s.m_RollAngle -= d;
    if (s.m_RollAngle < -s.m_RollMaximum) {
      s.m_RollAngle = -s.m_RollMaximum;
      s.m_RollBack = false;
    }
  } else {
    s.m_RollAngle += d;
    if (s.m_RollAngle > s.m_RollMaximum) {
      s.m_RollAngle = s.m_RollMaximum;
      s.m_RollBack = true;
    }
  }
}

void CWarpItem::SpaceStep(std::int32_t milliseconds) {
  CWarpStatics& s = Statics();
  if (!s.m_SpaceMovement) return;
  const CEngineInterface* engine = InstalledEngine();
  const bool fullScreen = engine != nullptr && engine->Display().m_FullScreen;
  const float n = float(fullScreen ? s.m_SpaceDivisor : s.m_SpaceDivisor * 4);
  // In a window the divisor is four times the full-screen one, so the turn is four times slower.
  if (n == 0.0f) return;  // a divisor of 0 would turn by infinity
  // The value passed to Update, read as seconds. The yaw step is sin(t)/n and the pitch step
  // -cos(t)/n radians: with n at 400 and t at 0 the view pitches by -0.0025 and does not yaw.
  const float t = float(std::uint32_t(milliseconds)) * 0.001f;
  s.m_Control.Rotate(*RootFrame, AxisTurn(C3DVector(0, 1, 0), std::sin(t) / n));
  s.m_Control.Rotate(s.m_Control, AxisTurn(C3DVector(1, 0, 0), -std::cos(t) / n));
}

// Past the vertical the view is turned back about its own x axis by the excess, toward the
// vertical whichever way it went over: a turn chosen by the sign of the forward axis's z alone
// would carry a view at yaw 0 further over in one of the two directions.
float CWarpItem::UpAngle() {
  const C3DVector up = WorldAxis(Statics().m_Control, C3DVector(0, 1, 0));
  // 0 when m_Control's up axis is world up, 90 when it lies level and 180 upside down; the clamp
  // keeps rounding past ±1 out of acos.
  return std::acos(std::clamp(up.y, -1.0f, 1.0f)) * 180.0f / kPi;
}

void CWarpItem::LimitPitch() {
  CWarpStatics& s = Statics();
  const float angle = UpAngle();
  if (angle <= 90.0f) return;
  // An up angle of 100 degrees gives a turn back of 10 degrees, about 0.1745 radians.
  const float back = (angle - 90.0f) * kPi * kDegree;
  s.m_Control.Rotate(s.m_Control, AxisTurn(C3DVector(1, 0, 0), back));
  // If the first turn raised the angle, to 110 in that example, it went the wrong way, so it is
  // undone and 10 degrees are turned the other way.
  if (UpAngle() > angle) s.m_Control.Rotate(s.m_Control, AxisTurn(C3DVector(1, 0, 0), -2 * back));
}

void CWarpItem::Update(std::int32_t milliseconds) {
  CItem::Update(milliseconds);
  CWarpStatics& s = Statics();
  CEngineInterface* engine = InstalledEngine();
  // Only Select sets it again, so it stays -1 when this update chooses no cursor.
  m_Selected = -1;
  // Nothing here needs the shared renderer or cube camera, which another panorama item's Reset
  // deletes: only the draw waits for them, and the view, its effects and its end event go on.
  const std::int32_t elapsed = GetElapsed();
  ShakeStep(elapsed);
  RollStep(elapsed);
  // The recorder advances only while a mouse delay is on.
  if (s.m_MouseDelay) s.m_Recorder.Update(milliseconds);
  SpaceStep(milliseconds);

  C3DFrame& view = s.m_Camera.m_Frame;
  if (m_Moving) {
    // A divisor of 0 (times of 1 to 5 ms) ends the movement at this step.
    m_Progress =
        s.m_SmoothDivisor > 0 ? m_Progress + float(elapsed) / float(s.m_SmoothDivisor) : 1.0f;
    if (m_Progress >= 1.0f) {
      m_Moving = false;
      // The script learns of the end before the orientations are set.
      if (GetScriptId() != -1) NotifyScript("SmoothView", 0, 1);
      // Both frames snap to the target, so EaseView leaves no remainder.
      s.m_Control.SetOrientation(*RootFrame, m_TargetView.m_Orientation);
      view.SetOrientation(*RootFrame, m_TargetView.m_Orientation);
    } else {
      // cos((1 - p) * kSmoothEnd) rises fast at first and flattens near the end: p at 0.5 gives
      // about 0.707 and p at 1 gives 1.
      const float t = std::cos((1.0f - m_Progress) * kSmoothEnd);
      const CQuaternion q = CQuaternion::Slerp(m_Start, m_TargetView.m_Orientation, t);
      s.m_Control.SetOrientation(*RootFrame, q);
      view.SetOrientation(*RootFrame, q);
    }
    ApplyRoll();
  }

  if (engine == nullptr) return;
  // With a hidden cursor the view neither turns nor eases.
  if (!engine->Input().CursorVisibility().m_Shown) {
    Select(kCentre);
    ApplyRoll();
    return;
  }
  const float width = float(engine->Display().m_ScreenWidth),
              height = float(engine->Display().m_ScreenHeight);
  // The mouse position as fractions of the screen: 200 on an 800 wide screen is 0.25.
  const float x = float(MousePosition.x) / width, y = float(MousePosition.y) / height;
  const CWarpScreenRect& screen = s.m_CameraScreen;
  // Outside the camera zone only the roll is applied, and the camera does not ease.
  if (x < screen.m_Left || x > screen.m_Right || y < screen.m_Top || y > screen.m_Bottom) {
    ApplyRoll();
    return;
  }
  // The turn scale is pi/2 per second of elapsed time times the speed: 20 ms at speed 1 give about
  // 0.0314.
  const float k = kPi * 0.5f * float(elapsed) * 0.001f * s.m_Speed;
  float yaw = 0.0f, pitch = 0.0f;
  const CWarpScreenRect& dead = s.m_DeadScreen;
  if (x >= dead.m_Left && x <= dead.m_Right && y >= dead.m_Top && y <= dead.m_Bottom &&
      !s.m_CenterView) {
    // A locked camera returns before the cursor, the roll and the ease, so the view stays where it
    // is.
    if (s.m_CameraLock) return;
    Select(kCentre);
    ApplyRoll();
    EaseView();
    return;
  }
  if (s.m_CameraLock) return;
  // In centre-view mode the dead-zone test above is skipped and the mouse steers by its movement:
  // a 40-pixel move on an 800 wide screen at velocity 2 yaws by 0.1. The cursor is then put back
  // at the screen centre.
  if (s.m_CenterView) {
    Select(kCentre);
    yaw = float(MouseDelta.x) / width * s.m_MouseVelocity;
    pitch = float(MouseDelta.y) / height * s.m_MouseVelocity;
    MousePosition.x = engine->Display().m_ScreenWidth / 2;
    MousePosition.y = engine->Display().m_ScreenHeight / 2;
  } else {
    float across = 0.0f, down = 0.0f;
    // Rows: above, within, below the dead zone; columns: left of it, within, right of it.
    static constexpr std::uint32_t kEdgeCursors[3][3] = {{kTopLeft, kTop, kTopRight},
                                                         {kLeft, kCentre, kRight},
                                                         {kBottomLeft, kBottom, kBottomRight}};
    std::uint32_t column = 1, row = 1;
    // across and down are the distances past the dead zone's edges, negative to the left and
    // above: a dead-zone left of 0.3 and x at 0.1 give -0.2.
    if (x < dead.m_Left) {
      across = x - dead.m_Left;
      column = 0;
    } else if (x > dead.m_Right) {
      across = x - dead.m_Right;
      column = 2;
    }
    if (y < dead.m_Top) {
      down = y - dead.m_Top;
      row = 0;
    } else if (y > dead.m_Bottom) {
      down = y - dead.m_Bottom;
      row = 2;
    }
    Select(kEdgeCursors[row][column]);
    // Both rates divide by the dead zone's left and top, so a zero there, or a zero k, leaves the
    // view unturned. An across of -0.2 with a left of 0.3 yaws by minus two thirds of k, and the
    // pitch uses the top edge's distance in the same way.
    if (k != 0.0f && dead.m_Left != 0.0f && dead.m_Top != 0.0f) {
      yaw = k / dead.m_Left * across;
      pitch = k / dead.m_Top * down;
    }
  }
  // Yaw about world y, pitch about m_Control's own x, then the pitch limit, the roll and the ease,
  // in that order.
  s.m_Control.Rotate(*RootFrame, AxisTurn(C3DVector(0, 1, 0), yaw));
  s.m_Control.Rotate(s.m_Control, AxisTurn(C3DVector(1, 0, 0), -pitch));
  LimitPitch();
  ApplyRoll();
  EaseView();
}

void CWarpItem::OnPaint() {
  CWarpStatics& s = Statics();
  // Nothing is drawn after a Reset or FreePanorama has deleted the renderer or the cube camera.
  if (!IsVisible() || s.m_Warp == nullptr || s.m_CubeCamera == nullptr) return;
  m_Target = &BackBuffer;
  const CEngineInterface* engine = InstalledEngine();
  CWarpRenderer& warp = *s.m_Warp;
  warp.SetViewport(CPixelRect(0, 0, s.m_ViewportWidth - 1, s.m_ViewportHeight - 1));
  warp.SetRenderTarget(&BackBuffer);
  warp.SetZBuffer(nullptr);
  // Turned from the camera frame, not from m_Control, so the picture shows the eased view.
  s.m_WarpCube.Turn(C3DMatrix(s.m_Camera.m_Frame.GetOrientation(*RootFrame)));
  if (engine != nullptr && engine->Display().m_HardwareRendering) {
    platform::IDirect3DDevice* device = CDirect3DDevice::GetInterface();
    // Without a device nothing is drawn.
    if (device == nullptr) return;
    device->SetTextureStageState(0, platform::D3DStageState::kMagnificationFilter,
                                 platform::D3DFilter::kLinear);
    device->SetTextureStageState(0, platform::D3DStageState::kMinificationFilter,
                                 platform::D3DFilter::kLinear);
    // The batch flags are cleared before the scene and again after it, and the batch is flushed
    // only when it holds something.
    s.m_Batch.m_Flags = 0;
    device->BeginScene();
    s.m_Batch.Reset();
    s.m_DeviceCube.Turn(C3DMatrix(s.m_Camera.m_Frame.GetOrientation(*RootFrame)));
    s.m_DeviceCube.DrawDevice(s.m_Batch, s.m_Camera, s.m_DeviceFaces);
    if (s.m_Batch.Count() != 0) s.m_Batch.Flush();
    s.m_Batch.m_Flags = 0;
    device->EndScene();
    return;
  }
  // The back buffer stays locked for the whole software draw.
  BackBuffer.Lock(0);
  warp.BeginScene(0);
  s.m_WarpCube.DrawWarp(warp, s.m_Camera, s.m_SoftFaces);
  warp.EndScene();
  BackBuffer.Unlock();
}

void CWarpItem::RestoreDisplay() {
  CWarpStatics& s = Statics();
  // -1 makes the next Loadpanorama create its textures anew.
  s.m_FaceSize = -1;
  m_Target = &BackBuffer;
  // Removes the current roll angle from m_Control.
  if (s.m_Roll) s.m_Control.Rotate(s.m_Control, AxisTurn(C3DVector(0, 0, 1), -s.m_RollAngle));
}

void CWarpItem::FreePanorama() {
  CWarpStatics& s = Statics();
  s.m_FaceSize = -1;
  s.m_BlockSave.Invalidate();
  // Both paths' textures go: this runs from the engine's teardown too, when no engine may be
  // installed to say which path was in use.
  for (std::uint32_t i = 0; i < CPanoramaCube::kFaces; ++i) {
    // The device face pointers are cleared before their surfaces are destroyed.
    s.m_DeviceFaces[i] = nullptr;
    s.m_Faces[i].m_Surface.Destroy();
    s.m_Faces[i].m_SoftTexture.Destroy();
  }
  // With the renderer gone, OnPaint draws nothing until a new Create makes one.
  s.m_Warp.reset();
}

void CWarpItem::GoToView(const CWarpView& view, bool smooth) {
  CWarpStatics& s = Statics();
  // A smooth move starts from the camera frame's present orientation and uses only the target
  // orientation, not the view's position or field of view; Update carries it out.
  if (smooth) {
    m_TargetView = view;
    m_Start = s.m_Camera.m_Frame.GetOrientation(*RootFrame);
    m_Progress = 0.0f;
    m_Moving = true;
    return;
  }
  s.m_Control.SetOrientation(*RootFrame, view.m_Orientation);
  s.m_Control.SetPosition(*RootFrame, view.m_Position);
  s.m_Camera.SetFov(view.m_Fov, -1, -1, 4, 3);
  C3DFrame& frame = s.m_Camera.m_Frame;
  // A slerp at 1 lands on m_Control's orientation, so the camera snaps to the view.
  frame.SetOrientation(*RootFrame,
                       CQuaternion::Slerp(frame.GetOrientation(*RootFrame),
                                          s.m_Control.GetOrientation(*RootFrame), 1.0f));
  // Cancels any smooth move that is under way.
  m_Moving = false;
}

void CWarpItem::SetCursors(std::int32_t centre, std::int32_t top, std::int32_t bottom,
                           std::int32_t left, std::int32_t right, std::int32_t topLeft,
                           std::int32_t topRight, std::int32_t bottomLeft,
                           std::int32_t bottomRight) {
  // Stored in slot order: top-left first, then clockwise round to left, then centre.
  m_Cursors = {topLeft, top, topRight, right, bottomRight, bottom, bottomLeft, left, centre};
}

// Registry.

bool CWarpItem::Register() {
  return CItem::AddLoader<LoadedRecord>("CWarpItem", &Loader, &Creater);
}

bool CWarpItem::Loader(CLevelFileReader& reader, LoadedRecord& record) {
  CLevelFieldReader fields(reader);
  WalkWarpItem(fields, record);
  return true;
}

CItem* CWarpItem::Creater(LoadedRecord& record, CModule* owner) {
  auto* item = new (std::nothrow) CWarpItem();
  if (item == nullptr) {
    WriteLog("Erreur( CWarpItem \\ Creater ) : Erreur allocation objet  !\n");
    return nullptr;
  }
  const CEngineInterface* engine = InstalledEngine();
  // Without an engine the item is created with a size of 0 by 0.
  const float width = engine != nullptr ? float(engine->Display().m_ScreenWidth) : 0.0f;
  const float height = engine != nullptr ? float(engine->Display().m_ScreenHeight) : 0.0f;
  if (!item->Create(record.m_Name.c_str(), record.m_File.c_str(), 0, 0, width, height)) {
    WriteLog("Erreur( CWarpItem \\ Creater ) : Erreur création objet  !\n");
    Retire(item);
    return nullptr;
  }
  // Scenes hand themselves as the owner of the items they create.
  auto* scene = dynamic_cast<CScene*>(owner);
  if (scene != nullptr) {
    item->SetScriptId(scene->GetScriptId());
    // The scene's address is the notify value.
    item->SetNotify(true, reinterpret_cast<std::uintptr_t>(scene));
  }
  // These numbers give slot i cursor i: top-left 0, top 1, and so on to left 7, then centre 8.
  item->SetCursors(8, 1, 5, 7, 3, 0, 2, 6, 4);
  if (scene != nullptr) scene->SetViewItem(item);
  return item;
}

// Static operations.

void CWarpItem::SetPosPlayer(float x, float y) {
  CWarpStatics& s = Statics();
  s.m_PlayerX = x;
  s.m_PlayerY = y;
  // Fractions of the viewport: 0.5, 0.5 on 640 by 480 centres the camera at 320, 240.
  s.m_Camera.SetCenter(x * float(s.m_ViewportWidth), y * float(s.m_ViewportHeight));
}

void CWarpItem::SetSpeed(float speed) { Statics().m_Speed = speed; }

void CWarpItem::SetMouseVelocity(float velocity) { Statics().m_MouseVelocity = velocity; }

void CWarpItem::LockCamera(bool lock) { Statics().m_CameraLock = lock; }

void CWarpItem::SetCameraScreen(float left, float right, float top, float bottom) {
  Statics().m_CameraScreen = {left, right, top, bottom};
}

void CWarpItem::SetCameraDeadScreen(float left, float right, float top, float bottom) {
  CWarpStatics& s = Statics();
  s.m_DeadScreen = {left, right, top, bottom};
  // Saved as well, so UnlockWarp returns to the zone set last.
  s.m_SavedDeadScreen = s.m_DeadScreen;
}

void CWarpItem::LockWarp() {
  CWarpStatics& s = Statics();
  // Saves the current zone and then makes the whole screen dead, so the mouse no longer turns the
  // view and Update only eases it.
  s.m_SavedDeadScreen = s.m_DeadScreen;
  s.m_DeadScreen = {0.0f, 1.0f, 0.0f, 1.0f};
}

void CWarpItem::UnlockWarp() {
  CWarpStatics& s = Statics();
  // Restores the zone that LockWarp saved or SetCameraDeadScreen set.
  s.m_DeadScreen = s.m_SavedDeadScreen;
}

bool CWarpItem::SetSmoothViewTime(std::int32_t milliseconds) {
  if (milliseconds <= 0) {
    WriteLog("Erreur( CWarpItem \\ SetSmoothViewTime ) : Time invalide( > 0 )  !\n");
    return false;
  }
  // Integer division: 600 gives 100, and 1 to 5 give 0, which Update treats as an immediate end.
  Statics().m_SmoothDivisor = milliseconds / 6;
  return true;
}

bool CWarpItem::SetFocale(float degrees) {
  CWarpStatics& s = Statics();
  // Degrees become radians: 60 gives about 1.047.
  s.m_Camera.SetFov(degrees * kPi * kDegree, s.m_ViewportWidth, s.m_ViewportHeight,
                    s.m_ViewportWidth, s.m_ViewportHeight);
  return true;
}

void CWarpItem::StartShake(float amplitude, float duration) {
  CWarpStatics& s = Statics();
  // A start while shaking is ignored and keeps the running amplitude and duration; a new shake
  // moves up first.
  if (s.m_Shake) return;
  s.m_Shake = true;
  s.m_ShakeAmplitude = amplitude;
  s.m_ShakeDuration = duration;
  s.m_ShakeDown = false;
}

void CWarpItem::StopShake() {
  CWarpStatics& s = Statics();
  if (!s.m_Shake) return;
  s.m_Shake = false;
  // Stopping puts only the stored player position back at the middle.
  s.m_PlayerX = 0.5f;
  s.m_PlayerY = 0.5f;
}

void CWarpItem::StartRool(float maximum, float duration) {
  CWarpStatics& s = Statics();
  // Ignored while rolling; a new roll starts at angle 0 and rises first.
  if (s.m_Roll) return;
  s.m_Roll = true;
  s.m_RollMaximum = maximum;
  s.m_RollDuration = duration;
  s.m_RollAngle = 0.0f;
  s.m_RollBack = false;
}

void CWarpItem::StopRool() {
  CWarpStatics& s = Statics();
  if (!s.m_Roll) return;
  s.m_Roll = false;
  // The angle reached is turned back out of m_Control before it is reset to 0.
  s.m_Control.Rotate(s.m_Control, AxisTurn(C3DVector(0, 0, 1), -s.m_RollAngle));
  s.m_RollAngle = 0.0f;
}

void CWarpItem::StartMouseDelay(std::int32_t delay) {
  CWarpStatics& s = Statics();
  // A second start while the delay runs keeps the first delay.
  if (s.m_MouseDelay) return;
  s.m_MouseDelay = true;
  s.m_Recorder.StartDelay(true, std::uint32_t(delay));
}

void CWarpItem::StopMouseDelay() {
  CWarpStatics& s = Statics();
  if (!s.m_MouseDelay) return;
  s.m_MouseDelay = false;
  s.m_Recorder.Stop();
}

void CWarpItem::StartSpaceMovement(std::int32_t divisor) {
  CWarpStatics& s = Statics();
  if (s.m_SpaceMovement) return;
  s.m_SpaceMovement = true;
  // Ignored while the movement runs, so the first divisor stays.
  s.m_SpaceDivisor = divisor;
}

void CWarpItem::StopSpaceMovement() { Statics().m_SpaceMovement = false; }

void CWarpItem::SetCenterView(bool on) { Statics().m_CenterView = on; }
