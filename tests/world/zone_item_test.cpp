// The zone item, frame by frame as the scene runs it: the hover claim emptied before the items
// and made the previous hover after them. Enter, stay, click and leave reach the script; a press
// acts on one item; the place changes at once or through the zone transition.
#include "world/zone_item.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "framework/input.h"
#include "tools/item_record_writer.h"
#include "tools/level_writer.h"
#include "ui/sprite_fixture.h"
#include "world/scene.h"
#include "world/scene_item.h"
#include "world/warp_item.h"

namespace {

// A fixed view stand-in: the zones take the 2D test through it.
class FlatView : public CSceneItem {
 public:
  FlatView() : CSceneItem(kItemFixedView) {}
};

class ZoneTest : public uitest::SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    CZoneItem::SetZonesEnabled(true);
    m_Core->m_CursorVisibility.Set(true);
    m_Core->m_ScreenWidth = 800;
    m_Core->m_ScreenHeight = 600;
  }
  void TearDown() override {
    m_Zones.clear();
    CZoneItem::SetZonesEnabled(true);
    SpriteTest::TearDown();
  }

  // A script whose handlers write "Z name a b;" and "S name a b;" into `seen`; the zone handler
  // answers the global `accept`.
  std::int32_t Script() {
    WriteSprite("scp\\Zone.scp",
                "ZONE = {}\nseen = ''\naccept = 1\nfunction ZONE.UnInitialize() end\n"
                "function ZONE.ZoneClicNotify(n, a, b) seen = seen .. 'Z ' .. n .. ' ' .. a .. "
                "' ' .. b .. ';' return accept end\n"
                "function ZONE.SpriteNotify(n, a, b) seen = seen .. 'S ' .. n .. ' ' .. a .. ' ' "
                ".. b .. ';' end\n"
                "function ZONE.ActionNotify(n, e, v, c) seen = seen .. 'A ' .. n .. ' ' .. e .. "
                "';' end\n");
    const std::int32_t handle = CScriptManager::NewHandle();
    EXPECT_TRUE(m_Core->m_ScriptManager.CreateScript(nullptr, handle, "scp\\Zone.scp"));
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
    auto zone = std::make_unique<CZoneItem>();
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
    m_Core->m_PreviousLeftButton = m_Held;
    m_Core->m_LeftButton = pressed;
    m_Held = pressed;
    m_Core->m_CursorOverActiveItem = false;
    m_Core->m_FocusZone = claim;
    m_Time += 40;
    for (auto& zone : m_Zones) zone->Update(m_Time);
    m_Core->m_FocusItem = m_Core->m_FocusZone;
    m_Core->m_ScriptManager.DispatchActionNotify();
    return Seen();
  }
  bool PlaceChange() {
    const bool pending = m_Core->m_PlaceChangePending;
    m_Core->m_PlaceChangePending = false;
    return pending;
  }
  void SetAccept(bool accept) {
    lua_State* L = m_Core->m_ScriptManager.GetState();
    if (accept) {
      lua_pushnumber(L, 1);
    } else {
      lua_pushnil(L);
    }
    lua_setglobal(L, "accept");
  }

  FlatView m_Flat;
  std::vector<std::unique_ptr<CZoneItem::LoadedRecord>> m_Records;
  std::vector<std::unique_ptr<CZoneItem>> m_Zones;
  bool m_Held = false;
  std::int32_t m_Time = 0;
};

TEST_F(ZoneTest, EnterStayClickAndLeave) {
  AddZone("door", 100, 100, 200, 200, Script());
  EXPECT_EQ(Frame(150, 150, false), "Z door 1 0;A door SetCursor;");
  EXPECT_EQ(m_Core->m_FocusItem, "ZCNdoor");
  EXPECT_EQ(Frame(160, 150, false), "A door SetCursor;");
  EXPECT_EQ(Frame(160, 150, true), "Z door 1 1;A door SetCursor;");
  EXPECT_FALSE(m_Core->m_LeftButton);  // consumed
  EXPECT_TRUE(PlaceChange());
  EXPECT_EQ(m_Core->m_NextDecor, "garden");
  EXPECT_EQ(m_Core->m_NextScene, "Warp_2");
  EXPECT_EQ(m_Core->m_NextView, "Front");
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
  EXPECT_FALSE(m_Core->m_LeftButton);
  EXPECT_FALSE(PlaceChange());
}

TEST_F(ZoneTest, WithoutAScriptTheFirstPressChangesPlace) {
  AddZone("door", 100, 100, 200, 200, -1);
  Frame(150, 150, false);
  EXPECT_TRUE(m_Core->m_CursorOverActiveItem);
  EXPECT_FALSE(PlaceChange());
  Frame(150, 150, true);
  EXPECT_TRUE(PlaceChange());
  EXPECT_FALSE(m_Core->m_ZoneTransition);
}

TEST_F(ZoneTest, TheTransitionFlagStartsTheZoneTransition) {
  AddZone("door", 100, 100, 200, 200, -1, 1);
  Frame(150, 150, true);
  EXPECT_FALSE(PlaceChange());
  EXPECT_TRUE(m_Core->m_ZoneTransition);
  EXPECT_EQ(m_Core->m_ZoneDecor, "garden");
  EXPECT_EQ(m_Core->m_ZoneMovie, "Avi\\Door.hnm");
  EXPECT_EQ(m_Core->m_ZoneApproachView, "Near");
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
  EXPECT_TRUE(m_Core->m_LeftButton);  // not the zone's press
  EXPECT_FALSE(PlaceChange());
}

TEST_F(ZoneTest, FromASpriteStraightToAZone) {
  AddZone("door", 100, 100, 200, 200, Script());
  m_Core->m_FocusItem = "SPWlamp";
  m_Core->m_FocusZone = "SPWlamp";
  MousePosition = {150, 150};
  m_Core->m_CursorOverActiveItem = true;  // the sprite chose the cursor last frame
  m_Zones[0]->Update(40);
  m_Core->m_FocusZone.clear();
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

TEST_F(ZoneTest, TheInteractionSwitchOffLeavesZonesAlone) {
  AddZone("door", 100, 100, 200, 200, Script());
  m_Core->m_CursorVisibility.Set(false);
  EXPECT_EQ(Frame(150, 150, true), "");
  EXPECT_TRUE(m_Core->m_LeftButton);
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
              BuildItemRecord("door", "CZoneItem",
                              BuildZoneItemPayload({"door",
                                                    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
                                                    "garden",
                                                    "Warp_2",
                                                    "Front",
                                                    true,
                                                    "Avi\\Door.hnm",
                                                    "Near"})));
  std::uint32_t file = 0;
  ASSERT_TRUE(m_Core->m_FileManager.Open(file, "lvl\\zone.bin", "rb"));
  ITEM record;
  ASSERT_TRUE(CItem::Create(file, &record));
  m_Core->m_FileManager.Close(file);
  const auto* loaded = static_cast<const CZoneItem::LoadedRecord*>(record.m_LoadedRecord);
  EXPECT_EQ(loaded->m_Quad[3].z, 12.0f);
  EXPECT_EQ(loaded->m_ApproachView, "Near");
  CWarpScene scene;
  EXPECT_EQ(record.m_Creater(record.m_LoadedRecord, &scene), nullptr);
  EXPECT_NE(Log().find("Erreur ( CZoneItem \\ Creater ) : Erreur pointeur de warp invalide  !\n"),
            std::string::npos);
  FlatView view;
  scene.SetViewItem(&view);
  std::unique_ptr<CItem> zone(record.m_Creater(record.m_LoadedRecord, &scene));
  ASSERT_NE(zone, nullptr);
  EXPECT_EQ(zone->GetType(), kItemZone);
  EXPECT_TRUE(zone->GetNotify());
  zone.reset();
  CItem::Destroyer("CZoneItem", record.m_LoadedRecord, &scene);
  CItem::ResetLoaders();
}

}  // namespace
