#pragma once
// A named camera view of a panoramic scene: an orientation, a position and a field of view from
// the level file. It is never drawn; the scene's SetView turns the panorama camera to it. The
// payload belongs to the scene's item record, which outlives the item.
#include <cstdint>
#include <string>

#include "ui/item.h"

class CViewItem : public CItem {
 public:
  // In world/view_item_record.h: only the loader and the code that reads a record include it.
  struct LoadedRecord;

  CViewItem() : CItem(kItemView) {}

  void Reset() override {}
  void OnPaint() override {}
  void Prepare() override {}
  void ReleaseDisplay() override {}
  void RestoreDisplay() override {}
  virtual bool Create(const char* name, const LoadedRecord* payload);
  virtual bool HitTest(float x, float y) { return false; }

  const LoadedRecord& Payload() const { return *m_Payload; }

  // Registry entries of the type name "CViewItem".
  static bool Register();
  static bool Loader(CLevelFileReader& reader, LoadedRecord& loadedRecord);
  static CItem* Creater(LoadedRecord& loadedRecord, CModule* owner);

 private:
  const LoadedRecord* m_Payload = nullptr;
};
