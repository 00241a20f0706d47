/*
 * Gives each zone its behaviour, binding it to pointers into its loader record. Every frame,
 * Update tests the mouse with HitTest, which casts a 3D ray through the shared panorama camera
 * when the view item is a CWarpItem and uses a 2D crossing test otherwise. Over the zone it sets
 * the zone cursor and claims the hover. On a fresh left press it asks the script, then starts a
 * transition or changes place at once. Enter and leave come from comparing the engine's previous
 * hover name with this zone's "ZCN" name.
 */
#include "world/zone_item.h"

#include <new>

#include "core/engine_interface.h"
#include "core/frame_input.h"
#include "core/level_file_reader.h"
#include "framework/input.h"
#include "framework/log.h"
#include "framework/script_calls.h"
#include "raster/truncation.h"
#include "render3d/geometry.h"
#include "render3d/matrix.h"
#include "script/script_manager.h"
#include "world/scene.h"
#include "world/scene_item.h"
#include "world/warp_item.h"
#include "world/zone_item_record.h"

namespace {

// One switch for every zone, read by each zone's Update.
bool g_ZonesEnabled = true;

constexpr float kFarDepth = 0.0001f;  // reciprocal depth of the ray's far end

}  // namespace

void CZoneItem::SetZonesEnabled(bool enabled) { g_ZonesEnabled = enabled; }
bool CZoneItem::ZonesEnabled() { return g_ZonesEnabled; }

bool CZoneItem::Create(const char* name, const C3DVector* quad, const std::string* decor,
                       const std::string* scene, const std::string* view,
                       const std::uint8_t* transition, const std::string* video,
                       const std::string* approachView) {
  if (!Init(name, 0, 0, 0, 0)) return false;
  m_Quad = quad;
  m_Decor = decor;
  m_Scene = scene;
  m_View = view;
  m_Transition = transition;
  m_Video = video;
  m_ApproachView = approachView;
  return true;
}

void CZoneItem::Reset() { m_Quad = nullptr; }

bool CZoneItem::HitTest(float x, float y) {
  if (!IsEnabled() || m_ViewItem == nullptr || m_Quad == nullptr) return false;
  // Any view item that is not a CWarpItem takes the 2D screen test.
  if (dynamic_cast<CWarpItem*>(m_ViewItem) != nullptr) return HitTest3D(x, y);
  return HitTest2D(x, y);
}

bool CZoneItem::HitTest3D(float x, float y) const {
  const CWarpStatics& s = CWarpItem::Statics();
  // The eye is the cube centre, so the ray runs from the origin to the unprojected far point,
  // turned by the camera frame's orientation relative to the root frame into world axes.
  const C3DVector eye = s.m_Camera.Unproject(x, y, kFarDepth);
  const C3DVector ray = C3DMatrix(s.m_Camera.m_Frame.GetOrientation(*RootFrame)).Transform(eye);
  const C3DVector origin;
  const C3DVector* q = m_Quad;
  constexpr std::int32_t kEitherFace = kFrontFace | kBackFace;
  // The quad splits into triangles 0-1-2 and 2-3-0, and either face counts, so the winding of the
  // file's points does not matter.
  return (IntersectSegmentTriangle(origin, ray, q[0], q[1], q[2], kEitherFace).m_Code & kHit) ||
         (IntersectSegmentTriangle(origin, ray, q[2], q[3], q[0], kEitherFace).m_Code & kHit);
}

bool CZoneItem::HitTest2D(float x, float y) const {
  // Saturated corners: the quad comes from the file. Their differences take 33 bits and the
  // products 65, so the crossing test computes in 128 bits.
  using Wide = __int128;
  Wide px[4], py[4];
  for (int i = 0; i < 4; ++i) {
    px[i] = TruncateSaturating(m_Quad[i].x);
    py[i] = TruncateSaturating(m_Quad[i].y);
  }
  const Wide mx = TruncateSaturating(x);
  const Wide my = TruncateSaturating(y);
  bool inside = false;
  // Even-odd rule: j trails i, so edges 3-0, 0-1, 1-2 and 2-3 are each seen once. The half-open
  // test counts a shared vertex once and skips horizontal edges, so the division never meets py[j]
  // == py[i]. For the square (0,0),(10,0),(10,10),(0,10) and the mouse at (5,5), only the edges at
  // x=10 and x=0 straddle y=5; 5 < 10 toggles and 5 < 0 does not, so the point is inside.
  for (int i = 0, j = 3; i < 4; j = i++) {
    if (((py[i] <= my && my < py[j]) || (py[j] <= my && my < py[i])) &&
        mx < (my - py[i]) * (px[j] - px[i]) / (py[j] - py[i]) + px[i]) {
      inside = !inside;
    }
  }
  return inside;
}

bool CZoneItem::Notify(const char* name, bool a, bool b) const {
  return InstalledEngine()->Scripts().ZoneClicNotifyScript(m_ScriptId, name, a, b);
}

void CZoneItem::Update(std::int32_t milliseconds) {
  CItem::Update(milliseconds);
  if (m_Quad == nullptr) return;
  CEngineInterface& engine = *InstalledEngine();
  const bool scripted = m_ScriptId != -1;
  const std::string hover = HoverName();
  const std::string previous = engine.Input().GetPreviousHover();
  // Previous hover equal to this zone's name means it was hovered last frame.
  if (!g_ZonesEnabled) {
    // Switched off while hovered: the script hears the leave once.
    if (previous == hover && scripted) Notify(m_Name.c_str(), false, false);
    return;
  }
  if (!engine.Input().CursorVisibility().m_Shown) return;
  const bool hit =
      HitTest(float(MousePosition.x), float(MousePosition.y)) && IsVisible() && IsEnabled();
  if (!hit) {
    if (previous == hover && scripted) Notify(m_Name.c_str(), false, false);
    return;
  }
  // Only the first zone hit in a frame sets the cursor; a scripted zone lets its script choose.
  if (!engine.Input().CursorOverActiveItem()) {
    if (scripted) {
      NotifyScript("SetCursor", 0, kCursor);
    } else {
      engine.SelectCursor(kCursor);
    }
    engine.SetCursorOverActiveItem(true);
  }
  // An item updated earlier in the frame has the mouse.
  if (!engine.Input().GetHoverClaim().empty()) return;
  engine.SetHoverClaim(hover);
  // Fresh press: down now and up in the previous frame.
  if (engine.Input().LeftButton() && !engine.Input().PreviousLeftButton()) {
    bool accepted = true;
    // When the script's handler ended the zone, the record pointers below are not read.
    if (!LivesOn(*this, [&] { accepted = !scripted || Notify(m_Name.c_str(), true, true); })) {
      // The handler ended this zone, and with it the destination it would have gone to.
      engine.ConsumeLeftPress();
      return;
    }
    if (accepted) {
      // A nonzero transition byte is the only case that uses the video and the approach view.
      if (*m_Transition != 0) {
        engine.StartZoneTransition(m_Decor->c_str(), m_Scene->c_str(), m_View->c_str(),
                                   m_Video->c_str(), m_ApproachView->c_str());
      } else {
        engine.SetStateLevelIm(m_Decor->c_str(), m_Scene->c_str(), m_View->c_str());
      }
    }
    // One press acts on one item, whatever the script said.
    engine.ConsumeLeftPress();
    return;
  }
  // Unscripted zones send no enter or leave, and a zone already hovered last frame sends no second
  // enter.
  if (!scripted || previous == hover) return;
  if (!previous.empty()) {
    // The previous hover name loses its three-letter prefix; an "SPW" name belongs to a sprite,
    // and its leave goes to the sprite notifier.
    const std::string left = previous.substr(std::min<std::size_t>(3, previous.size()));
    const auto leave = [&] {
      if (previous.compare(0, 3, "SPW") == 0) {
        engine.Scripts().SpriteNotifyScript(m_ScriptId, left.c_str(), false, false);
      } else {
        Notify(left.c_str(), false, false);
      }
    };
    if (!LivesOn(*this, leave)) return;
  }
  const std::string name = m_Name;
  Notify(name.c_str(), true, false);
}

bool CZoneItem::Register() {
  return CItem::AddLoader<LoadedRecord>("CZoneItem", &Loader, &Creater);
}

bool CZoneItem::Loader(CLevelFileReader& reader, LoadedRecord& record) {
  CLevelFieldReader fields(reader);
  WalkZoneItem(fields, record);
  return true;
}

CItem* CZoneItem::Creater(LoadedRecord& record, CModule* owner) {
  auto* zone = new (std::nothrow) CZoneItem();
  if (zone == nullptr) return nullptr;
  // Zones need a scene owner with a view item; on each failure the zone is retired and null is
  // returned.
  auto* scene = dynamic_cast<CScene*>(owner);
  CItem* view = scene != nullptr ? scene->GetViewItem() : nullptr;
  if (view == nullptr) {
    WriteLog("Erreur ( CZoneItem \\ Creater ) : Erreur pointeur de warp invalide  !\n");
    Retire(zone);
    return nullptr;
  }
  zone->SetViewItem(view);
  if (!zone->Create(record.m_Name.c_str(), record.m_Quad.data(), &record.m_Decor, &record.m_Scene,
                    &record.m_View, &record.m_Transition, &record.m_Video,
                    &record.m_ApproachView)) {
    Retire(zone);
    return nullptr;
  }
  // The scene is non-null here, since a null scene leaves the view null and returns above.
  zone->SetScriptId(scene->GetScriptId());
  zone->SetNotify(true, reinterpret_cast<std::uintptr_t>(scene));
  return zone;
}
