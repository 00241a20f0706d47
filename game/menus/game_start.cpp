/*
 * Plays the intro movies by counting down from 3. Each update plays the movie whose countdown
 * equals the current value, lowers the count by one and publishes it to the scripts. At 0 nothing
 * plays, and at -1 the page swaps to the main menu. The cursor is hidden on construction and on
 * every update.
 */
#include "game/menus/game_start.h"

#include "engine/core.h"
#include "engine/script_globals.h"

namespace {

struct IntroMovie {
  float m_Countdown;
  const char* m_File;
  std::int32_t m_X, m_Y, m_Width, m_Height;  // -1: the screen's size
};
constexpr IntroMovie kMovies[] = {
    {3.0f, "vid\\ovr.hnm", 0, 0, -1, -1},
    {2.0f, "vid\\dunmore.hnm", 0, 0, -1, -1},
    {1.0f, "vid\\tarvel.hnm", 80, 60, 640, 480},
};

}  // namespace

GameStart::GameStart() {
  m_Name = "GameStart";
  Core().ShowCursor(false);
}

GameStart::~GameStart() {
  if (!IsRetired()) Core().ShowCursor(true);
}

void GameStart::OnRetire() {
  Core().ShowCursor(true);
  CModule::Destroy();
}

void GameStart::Update(std::int32_t) {
  CCore& core = Core();
  core.ShowCursor(false);
  if (m_Countdown < 0.0f) {
    core.StopPuzzle();
    core.StartPuzzle("mainmenu");
    return;
  }
  // A movie that cannot play does not hold the sequence up: the next update queues the next.
  for (const IntroMovie& movie : kMovies) {
    if (m_Countdown != movie.m_Countdown) continue;
    core.PlayVideo(movie.m_File, movie.m_X, movie.m_Y, movie.m_Width, movie.m_Height, nullptr);
  }
  // Published after the decrement, so the scripts see 2 after the first movie.
  m_Countdown -= 1.0f;
  SetScriptGlobalNumber("bIntroVideosPlayed", m_Countdown);
}
