#pragma once
// The flute: a picture, one large zone and six small hole zones whose hover and click events go
// to the interface's script by name. What a hole plays and what solves the tune are the scripts';
// the in-game interface keeps running and draws over the flute.
#include <array>
#include <cstdint>

#include "game/puzzles/puzzle_frame.h"

namespace flute {

// The holes in pixels of the 800 x 600 grid.
struct Hole {
  const char* m_Name;
  std::int32_t m_Left;
};
inline constexpr std::array<Hole, 6> kHoles{{
    {"Hole1", 403},
    {"Hole2", 444},
    {"Hole3", 483},
    {"Hole4", 523},
    {"Hole5", 563},
    {"Hole6", 605},
}};
inline constexpr std::int32_t kHoleTop = 215;
inline constexpr std::int32_t kHoleSize = 36;

}  // namespace flute

class CPuzzleNcFluteInterface : public CPuzzleInterface {
 public:
  explicit CPuzzleNcFluteInterface(CInterface* previous);

  void Update(std::int32_t milliseconds) override;
  void Draw() override;
  void ReleaseDisplay() override;
  void RestoreDisplay() override;

 protected:
  void BuildItems() override;
};

class CPuzzleNcFlute : public CInterfacePage {
 public:
  CPuzzleNcFlute();

 protected:
  CInterface* MakeInterface(CInterface* previous) override;
};
