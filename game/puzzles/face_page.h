#pragma once
// An interface page whose interface class is `Face`: the page's names and scripts come from the
// class's row of the puzzle class table, and the page's variant is handed to the interface.
#include <cstdint>

#include "game/puzzles/puzzle_classes.h"
#include "game/puzzles/puzzle_frame.h"

namespace puzzle {

// The names and scripts of the class's row; empty names for a class the table lacks, which then
// fails to open like a page whose script is missing.
inline CInterfacePage::Shape FacePageShape(const char* className) {
  const PuzzleClass* row = FindPuzzleClass(className);
  if (row == nullptr) return {"", "", ""};
  return {row->m_ObjectName, row->m_PageScript, row->m_InterfaceScript};
}

}  // namespace puzzle

template <class Face>
class CFacePage : public CInterfacePage {
 public:
  CFacePage(const char* className, std::int32_t variant)
      : CInterfacePage(puzzle::FacePageShape(className), variant) {}

 protected:
  CInterface* MakeInterface(CInterface* previous) override {
    return new Face(previous, GetVariant());
  }
};
