// The zone item, frame by frame as the scene runs it: the hover claim emptied before the items
// and made the previous hover after them. Enter, stay, click and leave reach the script; a press
// acts on one item; the place changes at once or through the zone transition.
#include "world/zone_item.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core.h"
#include "framework/input.h"
#include "framework/pixel_buffer.h"
#include "framework/pixel_format.h"
#include "render3d/matrix.h"
#include "render3d/warp_renderer.h"
#include "sprite_fixture.h"
#include "support/core_test_peer.h"
#include "tools/item_record_writer.h"
#include "tools/level_writer.h"
#include "tools/panorama_gen.h"
#include "ui/sprite_fixture.h"
#include "world/panorama_cube.h"
#include "world/scene.h"
#include "world/scene_item.h"
#include "world/warp_item.h"
#include "world/zone_item_record.h"

namespace {

// A fixed view stand-in: the zones take the 2D test through it.
using FlatView = worldtest::FixedView;

class ZoneTest : public uitest::SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    CZoneItem::SetZonesEnabled(true);
    m_Core->ShowCursor(true);
    worldtest::InstallHook(m_Core->Scripts().GetState(), &m_Hook);
    CDisplayFacts facts = m_Core->Display();
    facts.m_ScreenWidth = 800;
    facts.m_ScreenHeight = 600;
    CCoreTestPeer::SetDisplay(*m_Core, facts);
  }
  void TearDown() override {
    m_Zones.clear();
    CZoneItem::SetZonesEnabled(true);
    SpriteTest::TearDown();
  }

  // A script whose handlers write "Z name a b;" and "S name a b;" into `seen` and then call
  // Hook; the zone handler answers the global `accept`.
  std::int32_t Script() {
    WriteSprite("scp\\Zone.scp",
                "ZONE = {}\nseen = ''\naccept = 1\nfunction ZONE.UnInitialize() end\n"
                "function ZONE.ZoneClicNotify(n, a, b) seen = seen .. 'Z ' .. n .. ' ' .. a .. "
                "' ' .. b .. ';' Hook('Z') return accept end\n"
                "function ZONE.SpriteNotify(n, a, b) seen = seen .. 'S ' .. n .. ' ' .. a .. ' ' "
                ".. b .. ';' Hook('S') end\n"
                "function ZONE.ActionNotify(n, e, v, c) seen = seen .. 'A ' .. n .. ' ' .. e .. "
                "';' end\n");
    const std::int32_t handle = CScriptManager::NewHandle();
    EXPECT_TRUE(m_Core->Scripts().CreateScript(nullptr, handle, "scp\\Zone.scp"));
    return handle;
  }
  // A zone over the screen rectangle (left, top) to (right, bottom), through `view`.
  CZoneItem& AddZone(const std::string& name, float left, float top, float right, float bottom,
                     std::int32_t script, std::uint8_t transition = 0, CItem* view = nullptr) {
    auto record = std::make_unique<CZoneItem::LoadedRecord>();
    record->m_Name = name;
    record->m_Quad = {C3DVector(left, top, 0), C3DVector(right, top, 0),
                      C3DVector(right, bottom, 0), C3DVector(left, bottom, 0)};
    record->m_Decor = "garden";
    record->m_Scene = "Warp_2";
    record->m_View = "Front";
    record->m_Transition = transition;
    record->m_Video = transition != 0 ? "Avi\\Door.hnm" : "";
    record->m_ApproachView = transition != 0 ? "Near" : "";
    RetiredPtr<CZoneItem> zone(new CZoneItem());
    zone->SetViewItem(view != nullptr ? view : &m_Flat);
    EXPECT_TRUE(zone->Create(name.c_str(), record->m_Quad.data(), &record->m_Decor,
                             &record->m_Scene, &record->m_View, &record->m_Transition,
                             &record->m_Video, &record->m_ApproachView));
    zone->SetScriptId(script);
    if (script != -1) zone->SetNotify(true, 0);
    m_Records.push_back(std::move(record));
    m_Zones.push_back(std::move(zone));
    return *m_Zones.back();
  }
  // One frame of the scene's item loop with the mouse at (x, y) and the button as given; the
  // latch keeps the previous state as the game's input step does. `before` runs first among the
  // items (a sprite claiming the mouse).
  std::string Frame(int x, int y, bool pressed, const std::string& claim = "") {
    MousePosition = {x, y};
    CCoreTestPeer::SetLeftButtonStates(*m_Core, pressed, m_Held);
    m_Held = pressed;
    m_Core->SetCursorOverActiveItem(false);
    m_Core->SetHoverClaim(claim);
    m_Time += 40;
    for (auto& zone : m_Zones) zone->Update(m_Time);
    m_Core->CarryHoverClaim();
    m_Core->Scripts().DispatchActionNotify();
    return Seen();
  }
  bool PlaceChange() {
    const bool pending = CCoreTestPeer::PlaceChangePending(*m_Core);
    CCoreTestPeer::SetPlaceChangePending(*m_Core, false);
    return pending;
  }
  void SetAccept(bool accept) {
    lua_State* L = m_Core->Scripts().GetState();
    if (accept) {
      lua_pushnumber(L, 1);
    } else {
      lua_pushnil(L);
    }
    lua_setglobal(L, "accept");
  }

  FlatView m_Flat;
  worldtest::HookHandler m_Hook;
  std::vector<std::unique_ptr<CZoneItem::LoadedRecord>> m_Records;
  std::vector<RetiredPtr<CZoneItem>> m_Zones;  // ended by retirement, as a scene ends them
  bool m_Held = false;
  std::int32_t m_Time = 0;
};

TEST_F(ZoneTest, EnterStayClickAndLeave) {
  AddZone("door", 100, 100, 200, 200, Script());
  EXPECT_EQ(Frame(150, 150, false), "Z door 1 0;A door SetCursor;");
  EXPECT_EQ(m_Core->Input().GetPreviousHover(), "ZCNdoor");
  EXPECT_EQ(Frame(160, 150, false), "A door SetCursor;");
  EXPECT_EQ(Frame(160, 150, true), "Z door 1 1;A door SetCursor;");
  EXPECT_FALSE(m_Core->Input().LeftButton());  // consumed
  EXPECT_TRUE(PlaceChange());
  EXPECT_EQ(CCoreTestPeer::NextDecor(*m_Core), "garden");
  EXPECT_EQ(CCoreTestPeer::NextScene(*m_Core), "Warp_2");
  EXPECT_EQ(CCoreTestPeer::NextView(*m_Core), "Front");
  // Held: fresh in its first frame only.
  EXPECT_EQ(Frame(160, 150, true), "A door SetCursor;");
  EXPECT_FALSE(PlaceChange());
  EXPECT_EQ(Frame(300, 150, false), "Z door 0 0;");
  EXPECT_EQ(Frame(300, 150, false), "");
}

TEST_F(ZoneTest, ARefusedClickKeepsThePlaceButTakesThePress) {
  AddZone("door", 100, 100, 200, 200, Script());
  Frame(150, 150, false);
  SetAccept(false);
  EXPECT_EQ(Frame(150, 150, true), "Z door 1 1;A door SetCursor;");
  EXPECT_FALSE(m_Core->Input().LeftButton());
  EXPECT_FALSE(PlaceChange());
}

TEST_F(ZoneTest, WithoutAScriptTheFirstPressChangesPlace) {
  AddZone("door", 100, 100, 200, 200, -1);
  Frame(150, 150, false);
  EXPECT_TRUE(m_Core->Input().CursorOverActiveItem());
  EXPECT_FALSE(PlaceChange());
  Frame(150, 150, true);
  EXPECT_TRUE(PlaceChange());
  EXPECT_FALSE(CCoreTestPeer::ZoneTransition(*m_Core));
}

TEST_F(ZoneTest, TheTransitionFlagStartsTheZoneTransition) {
  AddZone("door", 100, 100, 200, 200, -1, 1);
  Frame(150, 150, true);
  EXPECT_FALSE(PlaceChange());
  EXPECT_TRUE(CCoreTestPeer::ZoneTransition(*m_Core));
  EXPECT_EQ(CCoreTestPeer::ZoneDecor(*m_Core), "garden");
  EXPECT_EQ(CCoreTestPeer::ZoneMovie(*m_Core), "Avi\\Door.hnm");
  EXPECT_EQ(CCoreTestPeer::ZoneApproachView(*m_Core), "Near");
}

TEST_F(ZoneTest, OverlappingZonesTheFirstTakesAll) {
  const std::int32_t script = Script();
  AddZone("first", 100, 100, 200, 200, script);
  AddZone("second", 150, 150, 250, 250, script);
  EXPECT_EQ(Frame(170, 170, false), "Z first 1 0;A first SetCursor;");
  EXPECT_EQ(Frame(170, 170, true), "Z first 1 1;A first SetCursor;");
  EXPECT_TRUE(PlaceChange());
}

TEST_F(ZoneTest, AnEarlierClaimKeepsTheZoneQuiet) {
  AddZone("door", 100, 100, 200, 200, Script());
  EXPECT_EQ(Frame(150, 150, true, "SPWlamp"), "A door SetCursor;");
  EXPECT_TRUE(m_Core->Input().LeftButton());  // not the zone's press
  EXPECT_FALSE(PlaceChange());
}

TEST_F(ZoneTest, FromASpriteStraightToAZone) {
  AddZone("door", 100, 100, 200, 200, Script());
  m_Core->SetPreviousHover("SPWlamp");
  m_Core->SetHoverClaim("SPWlamp");
  MousePosition = {150, 150};
  m_Core->SetCursorOverActiveItem(true);  // the sprite chose the cursor last frame
  m_Zones[0]->Update(40);
  m_Core->SetHoverClaim({});
  m_Zones[0]->Update(80);
  EXPECT_EQ(Seen(), "S lamp 0 0;Z door 1 0;");
}

TEST_F(ZoneTest, FromZoneAToZoneBAHearsItsLeaveTwice) {
  const std::int32_t script = Script();
  AddZone("a", 100, 100, 200, 200, script);
  AddZone("b", 300, 100, 400, 200, script);
  Frame(150, 150, false);
  EXPECT_EQ(Frame(350, 150, false), "Z a 0 0;Z a 0 0;Z b 1 0;A b SetCursor;");
}

TEST_F(ZoneTest, SwitchingZonesOffSendsOneLeave) {
  AddZone("door", 100, 100, 200, 200, Script());
  Frame(150, 150, false);
  CZoneItem::SetZonesEnabled(false);
  EXPECT_EQ(Frame(150, 150, true), "Z door 0 0;");
  EXPECT_EQ(Frame(150, 150, false), "");
  EXPECT_FALSE(PlaceChange());
}

// Every notification a zone sends may reach a handler that deletes the zone: the update ends
// there; a deleted zone changes no place but its press is still taken.
TEST_F(ZoneTest, AHandlerMayDeleteTheZoneThatCalledIt) {
  const struct {
    const char* what;
    const char* before;  // the previous frame's hover
    int x;
    bool pressed;
    bool zonesOn;
    const char* kind;  // the handler that deletes
    const char* heard;
  } cases[] = {
      {"enter", "", 150, false, true, "Z", "Z door 1 0;"},
      {"click", "ZCNdoor", 150, true, true, "Z", "Z door 1 1;"},
      {"leave of the sprite before", "SPWlamp", 150, false, true, "S", "S lamp 0 0;"},
      {"leave of the zone before", "ZCNa", 150, false, true, "Z", "Z a 0 0;"},
      {"leave", "ZCNdoor", 300, false, true, "Z", "Z door 0 0;"},
      {"leave with the zones switched off", "ZCNdoor", 150, false, false, "Z", "Z door 0 0;"},
  };
  const std::int32_t script = Script();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AddZone("door", 100, 100, 200, 200, script);
    bool deleted = false;
    m_Hook = [&](const std::string& kind) {
      if (kind != c.kind || deleted) return;
      m_Zones.clear();
      deleted = true;
    };
    CZoneItem::SetZonesEnabled(c.zonesOn);
    m_Core->SetPreviousHover(c.before);
    m_Core->SetHoverClaim({});
    m_Core->SetCursorOverActiveItem(false);
    CCoreTestPeer::SetLeftButtonStates(*m_Core, c.pressed, false);
    MousePosition = {c.x, 150};
    m_Zones.back()->Update(40);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(Seen(), c.heard);
    EXPECT_FALSE(m_Core->Input().LeftButton());
    EXPECT_FALSE(PlaceChange());
    m_Hook = nullptr;
    m_Zones.clear();
    CZoneItem::SetZonesEnabled(true);
    m_Core->Scripts().DispatchActionNotify();
    Seen();
  }
}

TEST_F(ZoneTest, TheInteractionSwitchOffLeavesZonesAlone) {
  AddZone("door", 100, 100, 200, 200, Script());
  m_Core->ShowCursor(false);
  EXPECT_EQ(Frame(150, 150, true), "");
  EXPECT_TRUE(m_Core->Input().LeftButton());
}

// The crossing test of an upright rectangle: left and top edges in, right and bottom out.
TEST_F(ZoneTest, FlatEdges) {
  CZoneItem& zone = AddZone("door", 10, 10, 20, 20, -1);
  struct Case {
    int x, y;
    bool inside;
  };
  for (const Case& c : {Case{10, 15, true}, Case{15, 10, true}, Case{20, 15, false},
                        Case{15, 20, false}, Case{15, 15, true}, Case{9, 15, false}}) {
    EXPECT_EQ(zone.HitTest(float(c.x), float(c.y)), c.inside) << c.x << " " << c.y;
  }
  // Corners far beyond the 32-bit range saturate; the point between them is still found.
  CZoneItem& huge = AddZone("huge", -1e30f, -1e30f, 1e30f, 1e30f, -1);
  EXPECT_TRUE(huge.HitTest(400, 300));
  zone.SetEnabled(false);
  EXPECT_FALSE(zone.HitTest(15, 15));
}

TEST_F(ZoneTest, ThePanoramaTestCountsEitherWinding) {
  CWarpItem::ResetStatics();
  CWarpStatics& s = CWarpItem::Statics();
  s.m_Camera.SetCenter(400, 300);
  s.m_Camera.SetScreenRect(CPixelRect(0, 0, 799, 599));
  s.m_Camera.SetFov(1.3f, 800, 600, 800, 600);
  CWarpItem panorama;
  // A square straight ahead, in both windings.
  CZoneItem& ahead = AddZone("ahead", -10, -10, 10, 10, -1, 0, &panorama);
  CZoneItem& back = AddZone("back", 10, -10, -10, 10, -1, 0, &panorama);
  for (auto& record : m_Records) {
    for (C3DVector& point : record->m_Quad) point.z = 100.0f;
  }
  EXPECT_TRUE(ahead.HitTest(400, 300));
  EXPECT_TRUE(back.HitTest(400, 300));
  EXPECT_FALSE(ahead.HitTest(10, 10));
  // Turned half round, the square is behind the eye.
  s.m_Camera.m_Frame.SetOrientation(*RootFrame, CQuaternion(0, 1, 0, 0));
  EXPECT_FALSE(ahead.HitTest(400, 300));
  CWarpItem::ResetStatics();
}

TEST_F(ZoneTest, TheCreaterNeedsTheScenesViewItem) {
  CItem::ResetLoaders();
  ASSERT_TRUE(CZoneItem::Register());
  WriteSprite("lvl\\zone.bin",
              BuildItemRecord(
                  "door", "CZoneItem",
                  BuildZoneItemPayload({"door", ZoneQuad({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
                                        "garden", "Warp_2", "Front", 1, "Avi\\Door.hnm", "Near"})));
  std::uint32_t file = 0;
  ASSERT_TRUE(m_Core->Files().Open(file, "lvl\\zone.bin", "rb"));
  ITEM record;
  ASSERT_TRUE(CItem::Create(file, &record));
  m_Core->Files().Close(file);
  const auto* loaded = record.m_LoadedRecord->Get<CZoneItem::LoadedRecord>();
  EXPECT_EQ(loaded->m_Quad[3].z, 12.0f);
  EXPECT_EQ(loaded->m_ApproachView, "Near");
  CWarpScene scene;
  EXPECT_EQ(record.m_LoadedRecord->Create(&scene), nullptr);
  EXPECT_NE(Log().find("Erreur ( CZoneItem \\ Creater ) : Erreur pointeur de warp invalide  !\n"),
            std::string::npos);
  FlatView view;
  scene.SetViewItem(&view);
  std::unique_ptr<CItem> zone(record.m_LoadedRecord->Create(&scene));
  ASSERT_NE(zone, nullptr);
  EXPECT_EQ(zone->GetType(), kItemZone);
  EXPECT_TRUE(zone->GetNotify());
  zone.reset();
  CItem::Destroyer("CZoneItem", record.m_LoadedRecord, &scene);
  CItem::ResetLoaders();
}

// A panorama zone is hit exactly where the panorama shows it. The faces are painted as the
// panorama generator lays out its texels: red where the texel's direction lies inside the
// zone's quad (as seen from the eye), grey elsewhere; they are drawn through the warp with the
// panorama camera, placed as the panorama item places it, and every screen point is then
// hit-tested. Within a few pixels of the drawn edge the face's texel size blurs the answer.
class PanoramaZoneTest : public ZoneTest {
 protected:
  static constexpr std::int32_t kWidth = 800, kHeight = 600;
  static constexpr std::uint32_t kSide = 512;
  static constexpr std::uint32_t kRed = 0xFFFF0000u, kGrey = 0xFF646464u;
  static constexpr std::int32_t kBlur = 3;  // pixels around the drawn edge left undecided

  // Inside the cone from the eye through a convex quad: on the same side of its four planes.
  static bool InCone(const std::array<C3DVector, 4>& q, const C3DVector& d) {
    int positive = 0, negative = 0;
    for (int i = 0; i < 4; ++i) {
      const float side = DotProduct(CrossProduct(q[i], q[(i + 1) % 4]), d);
      (side > 0 ? positive : negative) += 1;
    }
    return DotProduct(q[0] + q[1] + q[2] + q[3], d) > 0 && (positive == 4 || negative == 4);
  }

  void PaintFaces(const std::array<C3DVector, 4>& quad) {
    for (std::uint32_t k = 0; k < CPanoramaCube::kFaces; ++k) {
      m_Faces[k].Create(kSide, kSide, CPixelFormat(kPixelFormatA8R8G8B8));
      for (std::uint32_t y = 0; y < kSide; ++y) {
        for (std::uint32_t x = 0; x < kSide; ++x) {
          const std::array<float, 3> d = PanoramaTexelDirection(k, kSide, x, y);
          const std::uint32_t colour = InCone(quad, C3DVector(d[0], d[1], d[2])) ? kRed : kGrey;
          std::memcpy(m_Faces[k].PixelAddress(x, y), &colour, 4);
        }
      }
    }
  }

  // The panorama camera as the panorama item sets it up, turned to `view`.
  static void PlaceCamera(CWarpItem& panorama, const CQuaternion& view) {
    CWarpStatics& s = CWarpItem::Statics();
    s.m_Camera.SetCenter(kWidth * 0.5f, kHeight * 0.5f);
    s.m_Camera.SetScreenRect(CPixelRect(0, 0, kWidth - 1, kHeight - 1));
    s.m_Camera.SetFov(76.0f * 3.1415927f / 180.0f, kWidth, kHeight, kWidth, kHeight);
    CWarpView record;
    record.m_Orientation = view;
    record.m_Fov = 1.3264502f;  // the radians a level's view record holds
    panorama.GoToView(record, false);
  }

  // The panorama as the panorama item draws it: cube turned by the camera frame, warp.
  void Draw() {
    const CWarpStatics& s = CWarpItem::Statics();
    m_Target.Create(kWidth, kHeight, CPixelFormat(kPixelFormatA8R8G8B8));
    CWarpRenderer warp;
    warp.SetViewport(CPixelRect(0, 0, kWidth - 1, kHeight - 1));
    warp.SetRenderTarget(&m_Target);
    warp.SetZBuffer(nullptr);
    warp.BeginScene(0);
    CPanoramaCube cube;
    cube.Turn(C3DMatrix(s.m_Camera.m_Frame.GetOrientation(*RootFrame)));
    std::array<CPixelBuffer*, CPanoramaCube::kFaces> faces;
    for (std::uint32_t k = 0; k < CPanoramaCube::kFaces; ++k) faces[k] = &m_Faces[k];
    cube.DrawWarp(warp, s.m_Camera, faces);
    warp.EndScene();
  }

  bool Red(std::int32_t x, std::int32_t y) {
    const std::uint8_t* p = m_Target.PixelAddress(x, y);
    return p[2] > 180 && p[1] < 60;
  }
  // The drawn colour is the same all around the point, so the point is clearly in or out.
  bool Settled(std::int32_t x, std::int32_t y) {
    const bool red = Red(x, y);
    for (std::int32_t dy = -kBlur; dy <= kBlur; ++dy) {
      for (std::int32_t dx = -kBlur; dx <= kBlur; ++dx) {
        const std::int32_t u = x + dx, v = y + dy;
        if (u >= 0 && v >= 0 && u < kWidth && v < kHeight && Red(u, v) != red) return false;
      }
    }
    return true;
  }

  CMemoryPixelBuffer m_Faces[CPanoramaCube::kFaces];
  CMemoryPixelBuffer m_Target;
};

TEST_F(PanoramaZoneTest, AZoneIsHitWhereThePanoramaDrawsIt) {
  // A view looking along (x, y, z), the screen's up to the ceiling.
  const auto looking = [](float x, float y, float z) {
    return CQuaternion(C3DVector(x, y, z), C3DVector(0, -1, 0));
  };
  const struct Case {
    const char* name;
    std::array<C3DVector, 4> quad;
    CQuaternion view;
  } cases[] = {
      // The demo hall's door, ahead, with the view ahead and turned left as the margin turns it.
      {"door ahead",
       {C3DVector(-150, -150, 1000), C3DVector(150, -150, 1000), C3DVector(150, 150, 1000),
        C3DVector(-150, 150, 1000)},
       looking(0, 0, 1)},
      {"door, view turned left",
       {C3DVector(-150, -150, 1000), C3DVector(150, -150, 1000), C3DVector(150, 150, 1000),
        C3DVector(-150, 150, 1000)},
       looking(-0.34f, 0, 0.94f)},
      // A slanted quad to the right and above, seen with the view turned and tipped up.
      {"slanted, view turned and tipped",
       {C3DVector(300, -500, 1000), C3DVector(700, -400, 900), C3DVector(650, -100, 1000),
        C3DVector(350, -150, 1100)},
       looking(0.37f, -0.3f, 0.88f)},
      // The hall's desk lamp on the right wall, a quarter turn round.
      {"desk, view turned right",
       {C3DVector(1000, -150, -150), C3DVector(1000, -150, 150), C3DVector(1000, 150, 150),
        C3DVector(1000, 150, -150)},
       looking(1, 0, 0)},
  };
  CWarpItem::ResetStatics();
  CWarpItem panorama;
  CZoneItem& zone = AddZone("zone", 0, 0, 0, 0, -1, 0, &panorama);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_Records.back()->m_Quad = c.quad;
    PaintFaces(c.quad);
    PlaceCamera(panorama, c.view);
    Draw();
    std::int32_t drawn = 0, hitOff = 0, missedOn = 0;
    for (std::int32_t y = 0; y < kHeight; y += 2) {
      for (std::int32_t x = 0; x < kWidth; x += 2) {
        if (!Settled(x, y)) continue;
        const bool red = Red(x, y), hit = zone.HitTest(float(x), float(y));
        drawn += red;
        if (hit && !red) ++hitOff;
        if (!hit && red) ++missedOn;
        if (hit != red && hitOff + missedOn < 5) ADD_FAILURE() << x << "," << y << " red " << red;
      }
    }
    EXPECT_GT(drawn, 500);  // the zone is on the screen
    EXPECT_EQ(hitOff, 0);
    EXPECT_EQ(missedOn, 0);
  }
  CWarpItem::ResetStatics();
}

}  // namespace
