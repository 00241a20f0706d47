#pragma once
// A clickable zone of a scene: four points bounding an area of the panorama (in 3D, on the cube
// seen from the eye) or of a fixed view (screen pixels). Every frame it tests the mouse against
// the area; over it, it shows the zone cursor, tells the scene's script of the enter and the
// leave, and on a fresh press changes place when the script agrees (or there is no script).
// The zone keeps no hover state of its own: enter and leave follow from the engine's hover claim
// and previous hover, which the scene shifts every frame. It points into its loader structure,
// which the scene's item record owns and which outlives it.
#include <cstdint>
#include <string>

#include "render3d/vector.h"
#include "ui/item.h"

class CZoneItem : public CItem {
 public:
  // In world/zone_item_record.h: only the loader and the code that reads a record include it.
  struct LoadedRecord;
  static constexpr std::int32_t kCursor = 9;

  CZoneItem() : CItem(kItemZone) {}

  // Forgets the quad: a reset zone is not updated again.
  void Reset() override;
  void OnPaint() override {}
  void Update(std::int32_t milliseconds) override;
  void RestoreDisplay() override {}
  virtual bool Create(const char* name, const C3DVector* quad, const std::string* decor,
                      const std::string* scene, const std::string* view,
                      const std::uint8_t* transition, const std::string* video,
                      const std::string* approachView);
  // False for a disabled zone; the mouse position in screen pixels.
  virtual bool HitTest(float x, float y);

  // The view item the quad is tested through: a panorama (3D test) or another view (2D test).
  void SetViewItem(CItem* item) { m_ViewItem = item; }
  CItem* ViewItem() const { return m_ViewItem; }

  // Registry entries of the type name "CZoneItem".
  static bool Register();
  static bool Loader(CLevelFileReader& reader, LoadedRecord& loadedRecord);
  static CItem* Creater(LoadedRecord& loadedRecord, CModule* owner);

  // The switch of every zone: off, no zone reacts to the mouse.
  static void SetZonesEnabled(bool enabled);
  static bool ZonesEnabled();

 private:
  bool HitTest3D(float x, float y) const;
  bool HitTest2D(float x, float y) const;
  std::string HoverName() const { return "ZCN" + m_Name; }
  bool Notify(const char* name, bool a, bool b) const;

  const C3DVector* m_Quad = nullptr;
  CItem* m_ViewItem = nullptr;
  const std::string* m_Decor = nullptr;
  const std::string* m_Scene = nullptr;
  const std::string* m_View = nullptr;
  const std::uint8_t* m_Transition = nullptr;
  const std::string* m_Video = nullptr;
  const std::string* m_ApproachView = nullptr;
};
