/*
 * Draws a decoded movie picture into a pixel buffer: 24-bit rows, 32-bit ARGB rows or YUV planes,
 * converted to the target's layout. It can add black borders and enlarge a 640-wide picture to 800
 * or 1024 wide. CHnmMovie drives a CHnmPlayer in memory mode, decoding into an ARGB texture that
 * stays locked while the movie is open. Calls go Open, Play, then WaitFrame and Draw once per
 * frame, and Close last. Draw reads the decoder's output under the player's picture lock.
 */
#include "media/movie.h"

#include <algorithm>
#include <mutex>

#include "core/display_facts.h"
#include "core/engine_interface.h"
#include "framework/draw2d.h"
#include "framework/pixel_kernels.h"
#include "framework/row_convert.h"
#include "media/hnm/hnm_player.h"
#include "platform/movie/yuv_convert.h"
#include "platform/system/sync.h"
#include "platform/system/timer.h"

namespace Morwen {

namespace {

using Kind = MoviePicture::Kind;
using RowConverter = void (*)(const void*, void*, std::uint32_t, std::uint32_t, std::int32_t,
                              std::int32_t);
using Enlarger = void (*)(const void*, void*, std::uint32_t, std::int32_t);

// The target layouts a movie draws into, by the green channel's width.
struct TargetLayout {
  // Matched with MaskWidth of the target's green mask, together with bytes per pixel.
  std::uint32_t greenBits;
  std::uint32_t bytes;
  platform::Mpeg4ColorSpace space;
  RowConverter fromRgb24;
  RowConverter fromArgb32;
  // Enlargers from a picture already in the target's layout, to 800 and to 1024.
  Enlarger enlarge800;
  Enlarger enlarge1024;
  // One pass from 24-bit rows to 800, where the kernels have one.
  Enlarger enlarge800From24;
};

// Entries are 5-bit green in 2 bytes, 6-bit green in 2 bytes and 8-bit green in 4 bytes. Only the
// 555 layout lacks a one-pass enlarger from 24-bit rows.
const TargetLayout kTargetLayouts[] = {
    {5, 2, platform::Mpeg4ColorSpace::kRgb555, ConvertRgb24To555, ConvertArgb32To555,
     ScaleVideoFrame555To800, ScaleVideoFrame555To1024, nullptr},
    {6, 2, platform::Mpeg4ColorSpace::kRgb565, ConvertRgb24To565, ConvertArgb32To565,
     ScaleVideoFrame565To800From565, ScaleVideoFrame565To1024, ScaleVideoFrame565To800},
    {8, 4, platform::Mpeg4ColorSpace::kBgra, ConvertRgb24To32, ConvertArgb32To32,
     ScaleVideoFrame32To800From32, ScaleVideoFrame32To1024, ScaleVideoFrame32To800},
};

// Both the green width and the bytes per pixel must match. Any other target yields null, and
// DrawPicture then draws nothing but the borders.
const TargetLayout* LayoutOf(const CPixelBuffer& target) {
  const std::uint32_t green = MaskWidth(target.m_Format.m_GreenMask);
  for (const TargetLayout& layout : kTargetLayouts) {
    if (layout.greenBits == green && layout.bytes == target.BytesPerPixel()) return &layout;
  }
  return nullptr;
}

// The picture's first `rows` rows and `width` columns into `destination` (pitch in pixels).
bool Convert(const MoviePicture& picture, const TargetLayout& layout, std::uint8_t* destination,
             std::int32_t pitch, std::int32_t width, std::int32_t rows) {
  // The row converters take the pitch in pixels, while the YUV path takes bytes: pitch × bytes, so
  // 1024 × 2 = 2048. Only the YUV path can fail, when it has no planes.
  switch (picture.kind) {
    case Kind::kRgb24:
      layout.fromRgb24(picture.pixels, destination, width, rows, pitch, picture.stride);
      return true;
    case Kind::kArgb32:
      layout.fromArgb32(picture.pixels, destination, width, rows, pitch, picture.stride);
      return true;
    case Kind::kYuvPlanes:
      return picture.planes != nullptr &&
             platform::ConvertYuvPlanes(*picture.planes, width, rows, layout.space, destination,
                                        pitch * std::int32_t(layout.bytes));
  }
  return false;
}

// Source rows to 800 come in bands of 4 giving 5, to 1024 in bands of 5 giving 8.
std::int32_t EnlargedRows(std::int32_t rows, std::int32_t width) {
  return width == 800 ? rows / 4 * 5 : rows / 5 * 8;
}

}  // namespace

// Frames divided by frames per second; a zero rate gives 0 instead of dividing by zero.
float CMovie::GetCurTime() const { return m_FrameRate > 0 ? m_CurFrame / m_FrameRate : 0.0f; }

float CMovie::GetLength() const { return m_FrameRate > 0 ? m_FrameCount / m_FrameRate : 0.0f; }

std::int32_t CMovie::Draw(CPixelBuffer& target, const CPixelRect& rect, bool borders) {
  const CSoftTexture* picture = GetSurface();
  if (picture == nullptr || picture->m_Pixels == nullptr) return 0;
  // The texture's pitch is in pixels, so the stride in bytes is pitch × 4.
  DrawPicture(target, rect, borders,
              {Kind::kArgb32, picture->m_Pixels, picture->m_Pitch * 4, nullptr});
  return 0;
}

void CMovie::DrawPicture(CPixelBuffer& target, const CPixelRect& rect, bool borders,
                         const MoviePicture& picture) {
  // Four black bands fill the screen around `rect`, limited by the screen's last row and column.
  // The target's own size stands in while the engine reports no screen size.
  if (borders) {
    // The screen's size; the target's before the engine knows one.
    const CEngineInterface* engine = InstalledEngine();
    const bool screen = engine != nullptr && engine->Display().m_ScreenWidth != 0 &&
                        engine->Display().m_ScreenHeight != 0;
    const std::int32_t lastColumn =
        (screen ? std::int32_t(engine->Display().m_ScreenWidth) : std::int32_t(target.m_Width)) - 1;
    const std::int32_t lastRow =
        (screen ? std::int32_t(engine->Display().m_ScreenHeight) : std::int32_t(target.m_Height)) -
        1;
    constexpr std::uint32_t kBlack = 0xff000000;
    if (rect.m_Top > 0) FillRect(target, CPixelRect(0, 0, lastColumn, rect.m_Top), kBlack);
    if (rect.m_Bottom < lastRow) {
      FillRect(target, CPixelRect(0, rect.m_Bottom, lastColumn, lastRow), kBlack);
    }
    if (rect.m_Left > 0) {
      FillRect(target, CPixelRect(0, rect.m_Top, rect.m_Left, rect.m_Bottom), kBlack);
    }
    if (rect.m_Right < lastColumn) {
      FillRect(target, CPixelRect(rect.m_Right, rect.m_Top, lastColumn, rect.m_Bottom), kBlack);
    }
  }

  const TargetLayout* layout = LayoutOf(target);
  if (layout == nullptr) return;
  CPixelBufferLock lock(target, PixelBufferFlag::kLockedDestination);
  // A negative origin draws nothing; rows and columns are clipped to what fits right of and below
  // the origin.
  if (target.m_Pixels == nullptr || rect.m_Left < 0 || rect.m_Top < 0) return;
  const std::int32_t rows = std::min(m_Height, std::int32_t(target.m_Height) - rect.m_Top);
  const std::int32_t columns = std::min(m_Width, std::int32_t(target.m_Width) - rect.m_Left);
  if (rows <= 0 || columns <= 0) return;
  std::uint8_t* destination = target.PixelAddress(rect.m_Left, rect.m_Top);

  // The enlargers read whole 640-pixel rows and write whole 800- or 1024-pixel rows: anything
  // that would not fit draws the picture at its size instead.
  const bool enlarge =
      (m_EnlargeWidth == 800 || m_EnlargeWidth == 1024) && m_Width == 640 && columns == m_Width &&
      rect.m_Left + m_EnlargeWidth <= std::int32_t(target.m_Width) &&
      rect.m_Top + EnlargedRows(rows, m_EnlargeWidth) <= std::int32_t(target.m_Height);
  if (!enlarge) {
    Convert(picture, *layout, destination, target.m_Pitch, columns, rows);
    return;
  }
  // The 565 and 32-bit layouts can go from 24-bit rows to 800 wide in one pass.
  if (m_EnlargeWidth == 800 && picture.kind == Kind::kRgb24 && layout->enlarge800From24) {
    layout->enlarge800From24(picture.pixels, destination, rows, target.m_Pitch);
    return;
  }
  // Every other case enlarges from the work texture, holding the picture in the target's layout.
  if (m_WorkTexture.m_Pixels == nullptr || m_WorkTexture.m_Width != std::uint32_t(m_Width) ||
      m_WorkTexture.m_Height != std::uint32_t(m_Height) ||
      !(m_WorkTexture.m_Format == target.m_Format) || m_WorkTexture.m_Pitch != m_Width) {
    m_WorkTexture.Create(m_Width, m_Height, target.m_Format, 0, 1);
  }
  CPixelBufferLock work(m_WorkTexture, PixelBufferFlag::kLockedDestination);
  if (!Convert(picture, *layout, m_WorkTexture.m_Pixels, m_WorkTexture.m_Pitch, m_Width, rows)) {
    return;
  }
  const Enlarger enlarger = m_EnlargeWidth == 800 ? layout->enlarge800 : layout->enlarge1024;
  enlarger(m_WorkTexture.m_Pixels, destination, rows, target.m_Pitch);
}

CHnmMovie::CHnmMovie(CSoundManager* sound) : m_Sound(sound) { m_SoundTrack = 1; }

CHnmMovie::~CHnmMovie() { Close(); }

// Stores the track and keeps only bit 0x4 of the flags, then always throws.
void CHnmMovie::SoundTrack(std::int32_t track) {
  m_SoundTrack = track;
  m_Flags &= 0x4;
  throw CHnmMovieException("CHnmMovie::SoundTrack : not supported");
}

// The volume is scaled to a whole percentage, so 0.5 becomes 50. Returns false without a player.
bool CHnmMovie::SetVolume(float volume) {
  m_Volume = volume;
  return m_Player != nullptr && m_Player->SetVolume(static_cast<std::int32_t>(volume * 100.0f));
}

// Any open movie is closed first. On failure the new player is destroyed and never kept, and the
// exception leaves the movie closed. The ARGB decode texture is flagged for a long lock and locked
// here, so its pixels stay valid as the player's memory target until Close unlocks it.
void CHnmMovie::Open(const char* name) {
  if (m_Open) Close();
  auto player = std::make_unique<CHnmPlayer>();
  if (player->Init(kHnmLibraryVersion, 0, m_Sound, nullptr) != kHnmOk ||
      player->Open(name, 0) != kHnmOk) {
    player->Destroy();
    throw CHnmMovieException("CHnmMovie::Open : error opening Hnm file");
  }
  m_Player = std::move(player);
  m_Height = m_Player->GetHeight();
  m_Width = m_Player->GetWidth();
  m_FrameCount = m_Player->GetFrameCount();
  m_FrameRate = m_Player->GetFramesPerSecond();
  m_DecodeTexture =
      std::make_unique<CSoftTexture>(m_Width, m_Height, CPixelFormat(kPixelFormatA8R8G8B8), 0, 1);
  m_DecodeTexture->m_Flags |= PixelBufferFlag::kLockedLong;
  m_DecodeTexture->Lock(0);
  m_FrameReady = false;
  m_Open = true;
}

// The player is closed and destroyed before the texture is unlocked, so nothing writes into the
// texture after it is released.
void CHnmMovie::Close() {
  if (!m_Open) return;
  m_Player->Close();
  m_Player->Destroy();
  m_Player.reset();
  m_FrameEvent.reset();
  m_DecodeTexture->Unlock();
  m_DecodeTexture.reset();
  m_Flags = 0;
  m_FrameRate = 0.0f;
  m_Volume = 1.0f;
  m_Open = false;
  m_FrameCount = 0;
  m_CurFrame = 0;
  m_State = kMovieStopped;
  m_EnlargeWidth = 0;
  m_FrameReady = false;
}

// The texture rectangle is the movie's share of the next power of two: 640 in 1024 gives 0.625 and
// 480 in 512 gives 0.9375. The frame event exists before Play starts. The state becomes playing
// whatever Play returns.
std::int32_t CHnmMovie::Play() {
  if (!m_Open) return kHnmOpenRefused;
  const auto powerOfTwo = [](std::int32_t n) {
    std::int32_t p = 1;
    while (p < n) p <<= 1;
    return float(p);
  };
  m_TexRect = {0.0f, 0.0f, float(m_Width) / powerOfTwo(m_Width),
               float(m_Height) / powerOfTwo(m_Height)};
  m_FrameEvent = m_Player->CreateFrameEvent();
  const std::int32_t error =
      m_Player->Play(m_DecodeTexture->m_Pixels, kHnmOutputMemory, nullptr, 16);
  m_State = kMoviePlaying;
  return error;
}

// Returns the player's error after pausing or resuming.
std::int32_t CHnmMovie::Pause(bool pause) {
  if (m_Player == nullptr) return kHnmOpenRefused;
  if (pause) {
    m_Player->Pause();
    m_State = kMoviePaused;
  } else {
    m_Player->Resume();
    m_State = kMoviePlaying;
  }
  return m_Player->GetError();
}

// Returns 1 when already stopped and 0 otherwise. The player is closed but kept, and m_Open stays
// true.
std::int32_t CHnmMovie::Stop() {
  if (m_State == kMovieStopped) return 1;
  m_State = kMovieStopped;
  if (m_Player != nullptr) m_Player->Close();
  return 0;
}

// While the player runs, the wait is about four frame periods plus 1 ms, capped at kLongestWaitMs.
// At 25 frames per second that is 4000 / 25 + 1 = 161 ms, before the cap. Once the player has
// stopped, the wait is 0, so a frame that is already signalled is still taken. The final
// SleepMilliseconds(0) yields in every case.
void CHnmMovie::WaitFrame() {
  if (m_State == kMoviePlaying && m_Player != nullptr) {
    // A few frame periods at most, and never more than one period at the default rate: the
    // frame loop hears input and quit requests between the calls, however slow the movie. The
    // last frame may have come as the player ended: it is taken, and the movie stops at the
    // next call.
    constexpr std::uint32_t kLongestWaitMs =
        static_cast<std::uint32_t>(1000.0f / hnm::kDefaultFramesPerSecond);
    const bool running = m_Player->IsRunning();
    const float rate = m_FrameRate > 0 ? m_FrameRate : hnm::kDefaultFramesPerSecond;
    const auto limit =
        running ? std::min(static_cast<std::uint32_t>(4000.0f / rate) + 1, kLongestWaitMs) : 0;
    if (m_FrameEvent != nullptr && m_FrameEvent->Wait(limit)) {
      m_FrameReady = true;
      m_CurFrame = m_Player->GetPlayIndex();
    } else if (!running) {
      Stop();
    }
  }
  platform::SleepMilliseconds(0);
}

// Returns m_CurFrame while no frame has been shown, and draws each signalled frame once, because
// m_FrameReady is cleared afterwards.
std::int32_t CHnmMovie::Draw(CPixelBuffer& target, const CPixelRect& rect, bool borders) {
  if (m_DecodeTexture == nullptr) return 0;
  if (m_CurFrame <= 0) return m_CurFrame;
  if (!m_FrameReady || !m_Player->IsOpen()) return 0;
  // The clock thread decodes the next frame into the same memory: not while it is read here.
  const auto pictureLock = m_Player->LockPicture();
  const platform::Mpeg4Image& image = m_Player->GetDecoderImage();
  MoviePicture picture;
  // A plane left in the decoder's image means YUV output. Otherwise the 24-bit rows in the decode
  // texture are read with a stride of width × 3.
  if (image.m_Planes[0] != nullptr) {
    picture.kind = Kind::kYuvPlanes;
    picture.planes = &image;
  } else {
    picture.kind = Kind::kRgb24;
    picture.pixels = m_DecodeTexture->m_Pixels;
    picture.stride = m_Width * 3;
  }
  DrawPicture(target, rect, borders, picture);
  m_FrameReady = false;
  return 0;
}

}  // namespace Morwen
