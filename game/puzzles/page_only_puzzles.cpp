/*
 * Builds a page-only puzzle from its class-table row. ShapeOf turns the row and its page flags
 * into the base page's shape. BuildItems then adds the picture and the zones, with the sprites
 * before them when kSpritesFirst is set and after them otherwise. The variant changes the picture
 * and the zone rectangles only for rows with a second picture file.
 */
#include "game/puzzles/page_only_puzzles.h"

#include "ui/vyx_item.h"

namespace {

// Unchecked: the row must carry a layout, and in the table only the page-only rows do.
const PageOnlyLayout& LayoutOf(const PuzzleClass& row) { return *row.m_PageOnly; }

CPagePuzzle::Shape ShapeOf(const PuzzleClass& row) {
  const PageOnlyLayout& layout = LayoutOf(row);
  return {row.m_ObjectName,
          row.m_PageScript,
          layout.m_Hold,
          layout.Has(page_flag::kClearsScreen),
          layout.Has(page_flag::kKeepsRootItem),
          layout.Has(page_flag::kForwardsDisplay),
          layout.Has(page_flag::kPictureLast)};
}

// Variant 0 and the classes without variants take the first; any other variant the second.
bool OtherVariant(const PuzzleClass& row, std::int32_t variant) {
  // The crank at variant 2 has a second file, so true; the fountain at variant 2 has none, so
  // false.
  return variant != 0 && row.m_Pictures[1].m_File != nullptr;
}

}  // namespace

CPageOnlyPuzzle::CPageOnlyPuzzle(const PuzzleClass& row, std::int32_t variant)
    : CPagePuzzle(ShapeOf(row), variant), m_Row(row) {}

void CPageOnlyPuzzle::BuildItems() {
  if (LayoutOf(m_Row).Has(page_flag::kSpritesFirst)) BuildSprites();
  BuildPicture();
  BuildZones();
  if (!LayoutOf(m_Row).Has(page_flag::kSpritesFirst)) BuildSprites();
}

void CPageOnlyPuzzle::BuildPicture() {
  const PuzzlePicture& picture = m_Row.m_Pictures[OtherVariant(m_Row, GetVariant()) ? 1 : 0];
  AddPicture(picture.m_Item, picture.m_File);
}

void CPageOnlyPuzzle::BuildZones() {
  const bool other = OtherVariant(m_Row, GetVariant());
  for (const PuzzleZoneSpec& zone : LayoutOf(m_Row).m_Zones) {
    if (zone.m_Name == nullptr) continue;
    // Only the hatch keyhole has two distinct rectangles; Zone() gives every other zone the same
    // rectangle twice.
    const puzzle::ScreenRect place = puzzle::ToFractions(other ? zone.m_OtherRect : zone.m_Rect);
    AddZone(zone.m_Name, place.m_X, place.m_Y, place.m_Width, place.m_Height);
  }
}

void CPageOnlyPuzzle::BuildSprites() {
  for (const PuzzleSpriteSpec& row : LayoutOf(m_Row).m_Sprites) {
    if (row.m_Name == nullptr) continue;
    CVyxItem* sprite = AddSprite(row.m_Name, row.m_File);
    // Only the row's top is used; every sprite sits at grid x 0.
    const puzzle::ScreenRect place = puzzle::ToFractions({0, row.m_Top, 0, 0});
    sprite->SetPosition(place.m_X, place.m_Y);
    sprite->SetVisible(row.Has(sprite_flag::kShown));
    sprite->SetScriptId(m_ScriptId);
    sprite->SetNotify(row.Has(sprite_flag::kNotify), 0);
    sprite->m_PixelTest = row.Has(sprite_flag::kPixelHit);
    sprite->m_Loop = row.Has(sprite_flag::kLoops);
  }
}
