#pragma once
// The view item of a fixed scene: a full-screen background picture named "Background", drawn
// first by the scene. Every frame it chooses the cursor over the view, through the scene's
// script when there is one, so that the script decides what the mouse shows there.
#include <cstdint>
#include <string>

#include "ui/jpeg_item.h"
#include "world/scene_item.h"

class CFixedViewItem : public CSceneItem {
 public:
  // In world/fixed_view_item_record.h: only the loader and the code that reads a record include it.
  struct LoadedRecord;
  static constexpr std::int32_t kCursor = 8;

  CFixedViewItem() : CSceneItem(kItemFixedView) {}

  void Reset() override {}
  // The background, while the view is visible.
  void OnPaint() override;
  void Update(std::int32_t milliseconds) override;
  bool IsInside(float x, float y) override { return false; }
  void Prepare() override {}
  void ReleaseDisplay() override {}
  // Back onto the new back buffer, the background decoded again.
  void RestoreDisplay() override;
  bool Create(const char* name, const char* picture, float x, float y, float width,
              float height) override;

  const CJpegItem& Background() const { return m_Background; }

  // Registry entries of the type name "CFixedViewItem".
  static bool Register();
  static bool Loader(CLevelFileReader& reader, LoadedRecord& loadedRecord);
  static CItem* Creater(LoadedRecord& loadedRecord, CModule* owner);

 private:
  CJpegItem m_Background;
};
