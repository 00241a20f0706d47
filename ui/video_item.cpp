/*
 * Owns one HNM movie, an optional subtitle reader and a "SubTitle" text item, and tracks its state
 * as idle, playing, finished or not created. Create checks its arguments, drops any earlier movie
 * and subtitles, opens the movie through the file manager, chooses an enlargement and works out
 * the item's rectangle as fractions of the screen. Play rewinds the subtitles and starts the
 * movie, Update calls the movie's WaitFrame, and OnPaint draws the current frame or, once the
 * movie has stopped, starts the closing transition and reports finished. Reset and retirement
 * release the movie and the subtitles.
 */
#include "ui/video_item.h"

#include <cstdlib>
#include <exception>

#include "core/display_facts.h"
#include "core/engine_interface.h"
#include "core/file_manager.h"
#include "framework/directdraw_surface.h"
#include "framework/log.h"
#include "media/movie.h"
#include "media/sound/sound_manager.h"
#include "media/subtitles.h"
#include "platform/system/monotonic_clock.h"
#include "ui/txt_item.h"

CVideoItem::CVideoItem() : CItem(kItemVideo) {}

CVideoItem::~CVideoItem() {
  if (!IsRetired()) CVideoItem::OnRetire();
}

void CVideoItem::OnRetire() {
  CVideoItem::Reset();
  // The movie's timing took the place of the game's random sequence: start a new one.
  std::srand(platform::TimeGetTime());
}

void CVideoItem::Reset() {
  m_Movie.reset();
  FreeSubTitles();
  CItem::Reset();
}

void CVideoItem::FreeSubTitles() {
  // The reader is deleted only when this item made it; a caller's reader is just dropped.
  if (m_OwnsReader) delete m_Reader;
  m_Reader = nullptr;
  m_OwnsReader = false;
  m_SubTitleItem.reset();
}

bool CVideoItem::Create(const char* name, platform::WindowHandle window, const char* file, float x,
                        float y, float width, float height, std::int32_t subtitles,
                        std::int32_t borders) {
  // Refused before Reset, so a bad call leaves the current movie in place.
  if (window == platform::WindowHandle{} || file == nullptr || width <= 0 || height <= 0) {
    return false;
  }
  m_Borders = borders != 0;
  Reset();
  m_FileName = file;

  CEngineInterface& engine = *InstalledEngine();
  const float screenWidth = engine.Display().m_ScreenWidth,
              screenHeight = engine.Display().m_ScreenHeight;
  // Movie sound clocks the pictures through the program's Sound library; without an open
  // device the movie runs silent on its frame timer.
  CSoundManager& sound = TheSoundManager();
  // The movie object exists even when the file is not found, so later calls find a movie that was
  // never opened.
  m_Movie = std::make_unique<Morwen::CHnmMovie>(sound.IsOpen() ? &sound : nullptr);
  std::string path;
  if (engine.Files().FindFile(path, file)) {
    try {
      m_Movie->Open(path.c_str());
    } catch (const std::exception& e) {
      // A broken movie ends like a missing one, at the first paint, instead of ending the game.
      WriteLog("%s", e.what());
    }
  }

  const float movieWidth = float(m_Movie->GetWidth()), movieHeight = float(m_Movie->GetHeight());
  std::int32_t enlarge = 0;
  // Enlarging needs a 640-pixel-wide movie, a requested width other than 640 and a screen wider
  // than 640: an 800-pixel screen gives 800, a 1280-pixel one gives 1280, which is then cleared.
  if (m_Movie->GetWidth() == 640 && width != 640.0f && screenWidth > 640.0f) {
    enlarge = std::int32_t(screenWidth);
  }
  // Only the enlargers' widths count; a wider screen shows the picture at its size.
  if (enlarge != 800 && enlarge != 1024) enlarge = 0;
  m_Movie->SetEnlargement(enlarge);
  const bool enlarged = enlarge != 0;
  if (y == -1.0f) {
    // Centred: an enlarged 480-line movie gives y = 0; without enlarging, 480 lines on a 600-line
    // screen give (1 - 0.8) * 0.5 = 0.1. A given y in pixels becomes a fraction.
    y = (1.0f - movieHeight * (enlarged ? 1.0f / 480.0f : 1.0f / screenHeight)) * 0.5f;
  } else {
    y /= screenHeight;
  }
  if (x == -1.0f) {
    x = (1.0f - movieWidth * (enlarged ? 1.0f / 640.0f : 1.0f / screenWidth)) * 0.5f;
  } else {
    x /= screenWidth;
  }
  // The item's size is the movie's pixels over the screen's, whatever width and height were
  // requested: 640 on an 800-pixel screen gives 0.8.
  if (!CItem::Init(name, x, y, movieWidth / screenWidth, movieHeight / screenHeight)) return false;
  if (enlarged && m_Target != nullptr) {
    // The work texture takes the target's format and is made only for an enlarged movie.
    m_Movie->GetWorkTexture().Create(m_Movie->GetWidth(), m_Movie->GetHeight(), m_Target->m_Format,
                                     0, 1);
  }
  m_SubTitles = subtitles != 0;
  m_State = kIdle;
  return true;
}

bool CVideoItem::SetSubTitles(const char* file, std::int32_t font, CSubTitleReader* reader) {
  FreeSubTitles();
  if (reader != nullptr) {
    m_Reader = reader;
  } else {
    m_Reader = new CSrtSubTitleReader();
    m_OwnsReader = true;
  }
  // An empty text is stored as one blank; alignments 2 and 1 over the full width and 0.95 of the
  // height.
  RetiredPtr<CTxtItem> item(new CTxtItem());
  const std::uint32_t white = 0xFFFFFFFF;
  if (!item->Create("SubTitle", "", static_cast<std::uint8_t>(font), &white, 0.0f, 0.0f, 2, 1, 1.0f,
                    0.95f)) {
    // On failure the new reader stays set but no subtitle item is kept.
    return false;
  }
  m_SubTitleItem = std::move(item);
  m_Reader->Load(file);
  return true;
}

bool CVideoItem::Play() {
  // Without a movie the item reports itself finished at once.
  if (m_Movie == nullptr) {
    m_State = kFinished;
    return false;
  }
  if (m_Reader != nullptr) m_Reader->Rewind();
  m_Movie->Play();
  m_State = kPlaying;
  return true;
}

bool CVideoItem::Stop() {
  if (m_Movie == nullptr) {
    m_State = kFinished;
    return false;
  }
  m_Movie->Stop();
  m_State = kIdle;
  // On high-resolution displays the work texture is released; only Create makes it again.
  if (InstalledEngine()->Display().m_HighResolution) m_Movie->GetWorkTexture().Destroy();
  return true;
}

void CVideoItem::Update(std::int32_t milliseconds) {
  CItem::Update(milliseconds);
  if (m_Movie != nullptr) m_Movie->WaitFrame();
}

void CVideoItem::OnPaint() {
  if (m_Movie == nullptr) return;
  CEngineInterface& engine = *InstalledEngine();
  if (m_Movie->GetState() == Morwen::kMovieStopped) {
    // Called on every paint made while the movie stays stopped.
    engine.StartTransition(kClosingTransition);
    m_State = kFinished;
  } else if (m_Target != nullptr) {
    const float w = engine.Display().m_ScreenWidth, h = engine.Display().m_ScreenHeight;
    // The right and bottom edges are inclusive: x 0.1 and width 0.8 on an 800-pixel screen give
    // trunc(720) - 1 = 719.
    const CPixelRect rect(ScreenPixels(m_X, engine.Display().m_ScreenWidth),
                          ScreenPixels(m_Y, engine.Display().m_ScreenHeight),
                          TruncateToInt32((m_X + m_Width) * w) - 1,
                          TruncateToInt32((m_Y + m_Height) * h) - 1);
    m_Movie->Draw(*m_Target, rect, m_Borders);
    m_State = kPlaying;
  }
  if (m_SubTitles && m_Reader != nullptr && m_SubTitleItem != nullptr) {
    // An empty text at the movie's current time leaves the subtitle item unpainted for that frame.
    const std::string text = m_Reader->GetText(m_Movie->GetCurTime());
    if (!text.empty()) {
      m_SubTitleItem->SetText(text.c_str());
      m_SubTitleItem->OnPaint();
    }
  }
}
