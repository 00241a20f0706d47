#pragma once
// The thirteen page-only puzzles. They differ only in their items and in how they hold and draw
// their picture, which their rows of the class table give; one base reads the row and builds
// it, and each class is the base with its name. What the puzzles mean is their scripts' business.
#include <cstdint>

#include "game/puzzles/puzzle_frame.h"

class CPageOnlyPuzzle : public CPagePuzzle {
 public:
  // `variant` picks the picture and the zone rectangles of the classes that have two.
  CPageOnlyPuzzle(const PuzzleClass& row, std::int32_t variant);

  const PuzzleClass& Row() const { return m_Row; }

 protected:
  void BuildItems() override;

 private:
  void BuildPicture();
  void BuildZones();
  void BuildSprites();

  const PuzzleClass& m_Row;
};

// Takes the row of its class from the table.
template <const char* ClassName>
class TPageOnlyPuzzle : public CPageOnlyPuzzle {
 public:
  explicit TPageOnlyPuzzle(std::int32_t variant)
      : CPageOnlyPuzzle(*FindPuzzleClass(ClassName), variant) {}
};

namespace puzzle {
inline constexpr char kAlienFountain[] = "CPuzzleDhAlienFountain";
inline constexpr char kCrank[] = "CPuzzleDhCrank";
inline constexpr char kHatch[] = "PuzzleDhHatch";
inline constexpr char kMerariCave[] = "CPuzzleDhMerariCave";
inline constexpr char kRing[] = "PuzzleDhRing";
inline constexpr char kSpigot[] = "CPuzzleDhSpigot";
inline constexpr char kCell[] = "CPuzzlePrCell";
inline constexpr char kHandReader[] = "CPuzzlePrHandReader";
inline constexpr char kTubeLeft[] = "CPuzzlePrTubeLeft";
inline constexpr char kTubeRight[] = "CPuzzlePrTubeRight";
inline constexpr char kTroughs[] = "CPuzzleNbTroughs";
inline constexpr char kNiLight[] = "CPuzzleNiLight";
inline constexpr char kPumproom[] = "CPuzzleMcPumproom";
}  // namespace puzzle

class CPuzzleDhAlienFountain : public TPageOnlyPuzzle<puzzle::kAlienFountain> {
  using TPageOnlyPuzzle::TPageOnlyPuzzle;
};
class CPuzzleDhCrank : public TPageOnlyPuzzle<puzzle::kCrank> {
  using TPageOnlyPuzzle::TPageOnlyPuzzle;
};
class PuzzleDhHatch : public TPageOnlyPuzzle<puzzle::kHatch> {
  using TPageOnlyPuzzle::TPageOnlyPuzzle;
};
class CPuzzleDhMerariCave : public TPageOnlyPuzzle<puzzle::kMerariCave> {
  using TPageOnlyPuzzle::TPageOnlyPuzzle;
};
class PuzzleDhRing : public TPageOnlyPuzzle<puzzle::kRing> {
  using TPageOnlyPuzzle::TPageOnlyPuzzle;
};
// Reports the ring's object name while running its own script.
class CPuzzleDhSpigot : public TPageOnlyPuzzle<puzzle::kSpigot> {
  using TPageOnlyPuzzle::TPageOnlyPuzzle;
};
class CPuzzlePrCell : public TPageOnlyPuzzle<puzzle::kCell> {
  using TPageOnlyPuzzle::TPageOnlyPuzzle;
};
class CPuzzlePrHandReader : public TPageOnlyPuzzle<puzzle::kHandReader> {
  using TPageOnlyPuzzle::TPageOnlyPuzzle;
};
class CPuzzlePrTubeLeft : public TPageOnlyPuzzle<puzzle::kTubeLeft> {
  using TPageOnlyPuzzle::TPageOnlyPuzzle;
};
class CPuzzlePrTubeRight : public TPageOnlyPuzzle<puzzle::kTubeRight> {
  using TPageOnlyPuzzle::TPageOnlyPuzzle;
};
class CPuzzleNbTroughs : public TPageOnlyPuzzle<puzzle::kTroughs> {
  using TPageOnlyPuzzle::TPageOnlyPuzzle;
};
class CPuzzleNiLight : public TPageOnlyPuzzle<puzzle::kNiLight> {
  using TPageOnlyPuzzle::TPageOnlyPuzzle;
};
class CPuzzleMcPumproom : public TPageOnlyPuzzle<puzzle::kPumproom> {
  using TPageOnlyPuzzle::TPageOnlyPuzzle;
};
