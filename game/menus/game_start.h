#pragma once
// The first page the scripts open: the three intro movies one after the other with the cursor
// hidden, the scripts told how far it got ("bIntroVideosPlayed"), then the main menu. The core
// runs no page step while a movie plays, so each update after the first follows a movie's end.
#include <cstdint>

#include "ui/module.h"

class GameStart : public CModule {
 public:
  GameStart();
  // The cursor comes back with the page's end.
  ~GameStart() override;

  bool Init() override { return true; }
  void Destroy() override {}
  void Update(std::int32_t milliseconds) override;
  void Draw() override {}
  void ReleaseDisplay() override {}
  void RestoreDisplay() override {}

  float GetCountdown() const { return m_Countdown; }

 protected:
  // The destructor's steps: the cursor back, then the module's teardown.
  void OnRetire() override;

 private:
  float m_Countdown = 3.0f;
};
