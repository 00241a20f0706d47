#pragma once
// The page-only and interface puzzles' fixture: the common puzzle ground with a picture item on
// the root widget of the interface below, and the interface camera clipping the whole screen, as
// after start-up, since pictures are scaled by that clip.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/game/puzzle_test_base.h"
#include "ui/jpeg_item.h"
#include "ui/widget.h"

namespace puzzletest {

class PuzzleTest : public PuzzleTestBase {
 protected:
  void SetUp() override {
    PuzzleTestBase::SetUp();
    CDisplayFacts facts = m_Core->Display();
    facts.m_InterfaceCamera.m_Clip = CPixelRect(0, 0, kWidth - 1, kHeight - 1);
    CCoreTestPeer::SetDisplay(*m_Core, facts);
    m_RootItem = new CJpegItem();
    m_Below.GetRoot()->m_Item.Own(m_RootItem);
  }

  CContainerWidget& Root() { return *m_Below.GetRoot(); }
  std::vector<std::string> ZoneNames(const CContainerWidget& root) {
    std::vector<std::string> names;
    for (const CWidget* child : root.Children()) names.push_back(child->GetName());
    return names;
  }

  CJpegItem* m_RootItem = nullptr;  // owned by the root widget
};

}  // namespace puzzletest
