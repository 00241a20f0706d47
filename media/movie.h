#pragma once
// The engine's movies: a picture source with a frame rate, a volume and a play state, drawn
// into a pixel buffer with black borders and, for 640-wide pictures, enlarged to 800 or 1024
// pixels. CHnmMovie plays an HNM file through one player per open movie, which decodes into a
// texture of the movie's own; the owner waits for each frame, then draws it once.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/exceptions.h"
#include "framework/pixel_rect.h"
#include "platform/movie/mpeg4.h"
#include "render3d/soft_texture.h"

class CHnmPlayer;
class CSoundManager;
namespace platform {
class Event;
}

namespace Morwen {

class CMovieException : public CException {
 public:
  using CException::CException;
};

class CHnmMovieException : public CMovieException {
 public:
  using CMovieException::CMovieException;
};

struct MovieTexRect {
  float left = 0, top = 0, right = 0, bottom = 0;
};

enum MovieState : std::int32_t { kMoviePaused = 0, kMovieStopped = 1, kMoviePlaying = 2 };

// A picture as it is held for drawing: packed rows of 24- or 32-bit pixels, or the decoder's
// 4:2:0 planes.
struct MoviePicture {
  enum class Kind { kRgb24, kArgb32, kYuvPlanes } kind = Kind::kArgb32;
  const std::uint8_t* pixels = nullptr;
  std::int32_t stride = 0;  // bytes
  const platform::Mpeg4Image* planes = nullptr;
};

class CMovie {
 public:
  CMovie() = default;
  virtual ~CMovie() = default;
  CMovie(const CMovie&) = delete;
  CMovie& operator=(const CMovie&) = delete;

  virtual std::uint32_t GetFlags() const { return m_Flags; }
  virtual std::uint32_t SetFlags(std::uint32_t bits) { return m_Flags |= bits; }
  virtual void SoundTrack(std::int32_t track) = 0;
  virtual std::int32_t GetSoundTrack() const { return m_SoundTrack; }
  virtual float GetVolume() const { return m_Volume; }
  virtual bool SetVolume(float volume) = 0;
  virtual std::int32_t GetNbFrames() const { return m_FrameCount; }
  virtual std::int32_t GetCurFrame() const { return m_CurFrame; }
  virtual float GetCurTime() const;
  virtual float GetLength() const;
  virtual float GetFrameRate() const { return m_FrameRate; }
  virtual std::int32_t GetHeight() const { return m_Height; }
  virtual std::int32_t GetWidth() const { return m_Width; }
  virtual CSoftTexture* GetSurface() const = 0;
  virtual const MovieTexRect& GetTexRect(MovieTexRect& out) const { return out = m_TexRect; }
  virtual void Open(const char* name) = 0;
  virtual void Close() = 0;
  virtual std::int32_t Play() = 0;
  virtual std::int32_t Pause(bool pause) = 0;
  virtual std::int32_t GetState() const { return m_State; }
  virtual std::int32_t Stop() = 0;
  // rect: the picture's place in the target, edges included. Pictures held as 32-bit pixels.
  virtual std::int32_t Draw(CPixelBuffer& target, const CPixelRect& rect, bool borders);
  virtual void WaitFrame() = 0;

  // 0 none, 800 or 1024; any other width draws the picture at its size.
  void SetEnlargement(std::int32_t width) { m_EnlargeWidth = width; }
  std::int32_t GetEnlargement() const { return m_EnlargeWidth; }
  CSoftTexture& GetWorkTexture() { return m_WorkTexture; }

 protected:
  // Borders, then the picture at rect's top left, enlarged when asked and possible.
  void DrawPicture(CPixelBuffer& target, const CPixelRect& rect, bool borders,
                   const MoviePicture& picture);

  CSoftTexture m_WorkTexture;
  MovieTexRect m_TexRect;
  std::int32_t m_SoundTrack = 0;
  std::int32_t m_Height = 0;
  std::int32_t m_Width = 0;
  std::uint32_t m_Flags = 0;
  float m_FrameRate = 0.0f;
  float m_Volume = 1.0f;
  bool m_Open = false;
  std::int32_t m_FrameCount = 0;
  std::int32_t m_CurFrame = 0;
  std::int32_t m_State = kMovieStopped;
  std::int32_t m_EnlargeWidth = 0;
};

class CHnmMovie : public CMovie {
 public:
  // The sound goes through `sound` (the program's Sound-library manager; may be null).
  explicit CHnmMovie(CSoundManager* sound = nullptr);
  ~CHnmMovie() override;

  void SoundTrack(std::int32_t track) override;
  bool SetVolume(float volume) override;
  CSoftTexture* GetSurface() const override { return m_DecodeTexture.get(); }
  // `name` is the path of a loose file. Throws CHnmMovieException when the player refuses it.
  void Open(const char* name) override;
  void Close() override;
  std::int32_t Play() override;
  std::int32_t Pause(bool pause) override;
  std::int32_t Stop() override;
  std::int32_t Draw(CPixelBuffer& target, const CPixelRect& rect, bool borders) override;
  // Waits a few frame periods at most for the next frame; stops the movie once the player ends.
  void WaitFrame() override;

  CHnmPlayer* GetPlayer() const { return m_Player.get(); }
  bool IsFrameReady() const { return m_FrameReady; }

 private:
  CSoundManager* m_Sound = nullptr;
  std::shared_ptr<platform::Event> m_FrameEvent;
  std::unique_ptr<CHnmPlayer> m_Player;
  std::unique_ptr<CSoftTexture> m_DecodeTexture;
  bool m_FrameReady = false;
};

}  // namespace Morwen
