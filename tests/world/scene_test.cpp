// Scenes read from level bytes: the type table, the item records, the lifecycle with the sprite
// state and the ambience, the fixed orders of update and draw, the ignored items, the focus
// reset, the camera operations of a panorama and the software draw around the face blocks. The
// items are probes that record what the scene asks of them.
#include "world/scene.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ambience_fixture.h"
#include "core/level_file_reader.h"
#include "framework/input.h"
#include "script_hook.h"
#include "support/allocation_counters.h"
#include "support/core_test_peer.h"
#include "tools/db_writer.h"
#include "tools/item_record_writer.h"
#include "tools/level_writer.h"
#include "ui/interface.h"
#include "ui/sprite_fixture.h"
#include "world/decor.h"
#include "world/fixed_view_item.h"
#include "world/spw_item.h"
#include "world/view_item.h"
#include "world/warp_item.h"
#include "world/zone_item.h"

namespace {

// Shared log of everything the probes and the command interface report, as "name.Call" or "command
// value" strings; SetUp clears it and TakeCalls hands it over and empties it, so each check sees
// only the calls made since the last TakeCalls.
std::vector<std::string> g_Calls;
// Set only around the measured updates of the allocation test: pushing into g_Calls would itself
// allocate and be counted.
bool g_Quiet = false;  // the probes keep no calls

// Wraps any item class so that its lifecycle and frame calls are recorded under the item's name,
// while the wrapped class keeps its own behaviour for everything not overridden here.
template <class Base>
class Probe : public Base {
 public:
  // Forwards its arguments by value to Base; the default branch of ProbeCreater passes kItemButton
  // this way, so plain probes are built with that type.
  template <class... Args>
  explicit Probe(Args... args) : Base(args...) {}
  // The end the world sees: its retirement, or its deletion without one.
  ~Probe() override {
    // A retired item has already logged ".Delete" in OnRetire, so the destructor logs only for an
    // item deleted without retirement; either way each item's end appears once in the log.
    if (!this->IsRetired()) Log(".Delete");
  }
  // Logs before handing on to the base, so ".Delete" is recorded even if the base retirement ends
  // the item's use.
  void OnRetire() override {
    Log(".Delete");
    Base::OnRetire();
  }
  void Update(std::int32_t time) override {
    // Calls CItem::Update directly rather than Base::Update, so an Update of the wrapped class
    // itself is not run for probes; the log line then records the order in which the scene updates
    // its items.
    CItem::Update(time);
    Log(".Update");
  }
  // Records the draw and paints nothing, so draw order is all that the draw tests can see from
  // plain probes.
  void OnPaint() override { Log(".Draw"); }
  void RestoreDisplay() override { Log(".Restore"); }
  // Builds for example "o1.Update" from the item's name; when g_Quiet is set nothing is stored.
  void Log(const std::string& what) const {
    if (!g_Quiet) g_Calls.push_back(this->GetName() + what);
  }
};

// Sprite probe whose key, distance and optional dirty region and face come from the test, used to
// check sprite sorting, saved animation state and the software block save.
class ProbeSprite : public Probe<CSpwItem> {
 public:
  // The key picks the entry of the decor's m_SpriteStates that this sprite saves to and restores
  // from, so two sprites with the same key, as "cat" and "cat2" with "cax", share state.
  std::string GetSpriteKey() const override { return m_Key; }
  void GetFrame(C3DFrame& frame) const override {
    // Places the sprite on the root frame's x axis at m_Distance; with the view at x 12, a sprite
    // at 10 is 2 away and one at 3 is 9 away, which reverses the near and far order.
    frame.SetPosition(*RootFrame, C3DVector(m_Distance, 0, 0));
  }
  // Stores the sprite's own name as the animation, so a later restore under the same key names the
  // sprite that saved, as in "cat2.RestoreAnim cat".
  void SaveAnimState(CDecor* decor) override { decor->m_SpriteStates[m_Key].m_Animation = m_Name; }
  // Logs the stored animation, or "none" when the key has no entry, so the test can tell a carried
  // state from a fresh one.
  void RestoreAnimState(CDecor* decor) override {
    const auto found = decor->m_SpriteStates.find(m_Key);
    Log(".RestoreAnim " +
        (found != decor->m_SpriteStates.end() ? found->second.m_Animation : std::string("none")));
  }
  // Logs all three arguments; PlayAnimSprite("cat", "Walk", 3) arrives as start 3 and reset 1.
  bool PlayAnim(const char* name, std::int32_t start, std::int32_t reset) override {
    Log(std::string(".Play ") + name + " " + std::to_string(start) + " " + std::to_string(reset));
    return true;
  }
  // A fixed answer, so the test can see that StopAnimSprite passes the sprite's result through.
  std::int32_t StopAnimNotify() override { return 7; }
  void Prepare() override {
    Log(".Prepare");
    // Marks a two-row strip, columns 0 to 31 of rows 0 and 1, in the warp item's dirty region when
    // the test gave one; the software draw test then sees a saved count of 256 at paint time.
    if (m_Marks != nullptr) m_Marks->AddRect(CPixelRect(0, 0, 31, 1));
  }
  void OnPaint() override {
    // Logs the block save's count at paint time: 0 under hardware rendering or when nothing was
    // marked. The memset below writes 0xEE over the first 128 bytes of the face, the row-0 part of
    // the marked strip, which the draw must later restore.
    Log(".Draw saved " + std::to_string(CWarpItem::Statics().m_BlockSave.Saved()));
    // Paints over the blocks it marked.
    if (m_Face != nullptr) std::memset(m_Face->m_Pixels, 0xEE, 32 * 4);
  }

  // Empty unless the record carries one; ProbeCreater copies it from the record.
  std::string m_Key;
  float m_Distance = 0.0f;
  // Null by default: Prepare then marks nothing and OnPaint saves nothing.
  CSpanRegion* m_Marks = nullptr;
  // The face buffer OnPaint scribbles on; null means no painting.
  CPixelBuffer* m_Face = nullptr;
};

// A probe's payload: name, kind (0 other, 11 sprite, 17 panorama, 19 fixed view), sprite key,
// distance, uses-bank flag.
struct ProbeRecord {
  std::string m_Name;
  std::int32_t m_Kind = 0;
  std::string m_Key;
  float m_Distance = 0.0f;
  // Copied to the sprite's m_UsesBank; a non-zero value moves the sprite into the bank group,
  // which updates and draws after the other items.
  std::int32_t m_Bank = 0;
};

// Reads the payload fields in exactly the order ProbeItem writes them: name, kind, key, distance,
// bank. Any change to one side must be made to the other. It reports success whatever the reads
// return.
bool ProbeLoader(CLevelFileReader& reader, ProbeRecord& record) {
  reader.ReadString(record.m_Name);
  reader.ReadI32(record.m_Kind);
  reader.ReadString(record.m_Key);
  reader.ReadF32(record.m_Distance);
  reader.ReadI32(record.m_Bank);
  return true;
}

CItem* ProbeCreater(ProbeRecord& loaded, CModule* owner) {
  const ProbeRecord* record = &loaded;
  CItem* item = nullptr;
  // The record's kind chooses the probe class: sprite, panorama (warp), fixed view, or a plain
  // button-typed probe for any other value, including 0.
  switch (record->m_Kind) {
    case kItemSpw: {
      auto* sprite = new ProbeSprite();
      sprite->m_Key = record->m_Key;
      sprite->m_Distance = record->m_Distance;
      sprite->m_UsesBank = record->m_Bank;
      item = sprite;
      break;
    }
    case kItemWarp:
      item = new Probe<CWarpItem>();
      break;
    case kItemFixedView:
      item = new Probe<CFixedViewItem>();
      break;
    default:
      item = new Probe<CItem>(kItemButton);
      break;
  }
  // Gives the item its name with zero remaining values; FindItem and the probes' log lines both
  // rely on this name.
  item->Init(record->m_Name.c_str(), 0, 0, 0, 0);
  // Only a scene owner supplies a script id and view item; sprites get the scene's view item at
  // creation, which the panorama tests later check is replaced when the panorama is ignored and
  // brought back.
  if (auto* scene = dynamic_cast<CScene*>(owner)) {
    item->SetScriptId(scene->GetScriptId());
    // As the sprite item's own creater: it draws into the view item of its making.
    if (auto* sprite = dynamic_cast<CSpwItem*>(item)) sprite->SetViewItem(scene->GetViewItem());
  }
  return item;
}

ItemRecordFixture ProbeItem(const std::string& name, std::int32_t kind = 0,
                            const std::string& key = "", float distance = 0.0f,
                            std::int32_t bank = 0) {
  // Writes the name and key as level strings with zero placeholders: four bytes for the kind after
  // the name, and eight bytes at the end for distance then bank.
  std::string payload =
      BuildLevelString(name) + std::string(4, '\0') + BuildLevelString(key) + std::string(8, '\0');
  // Puts the kind right after the name's level string; the offset 4 + name.size() only matches if
  // that string is four bytes plus the characters, as ProbeLoader's read order needs.
  std::memcpy(payload.data() + 4 + name.size(), &kind, 4);
  // Distance and bank are copied as raw host-order bytes into the last eight bytes, the float
  // first.
  std::memcpy(payload.data() + payload.size() - 8, &distance, 4);
  std::memcpy(payload.data() + payload.size() - 4, &bank, 4);
  return MakeItemRecord(name, "Probe", payload);
}

// A zone "door" over the quad, to the garden's Front view.
ZonePayloadFixture Door(const std::array<float, 12>& quad) {
  ZonePayloadFixture door;
  door.m_Name = "door";
  door.m_Quad = ZoneQuad(quad);
  door.m_Decor = "house";
  // The door targets the "Front" view of scene "Warp_2" in decor "house"; the tests only use its
  // quad for hit tests and clicks.
  door.m_Scene = "Warp_2";
  door.m_View = "Front";
  return door;
}

// Records the interface commands of the item creation.
class CommandInterface : public CInterface {
 public:
  const char* OnCommand(const char* command, const char* value) override {
    // Records, for example, "SetProgressBarRange 2" during item creation; returning null gives the
    // engine no answer.
    g_Calls.push_back(std::string(command) + " " + value);
    return nullptr;
  }
};

class SceneTest : public uitest::SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    g_Calls.clear();
    // Loaders are reset before Probe is added, so the only registered item types are Probe,
    // CViewItem and CZoneItem; any other type name in a record is unregistered.
    CItem::ResetLoaders();
    ASSERT_TRUE(CItem::AddLoader("Probe", &ProbeLoader, &ProbeCreater, 0));
    ASSERT_TRUE(CViewItem::Register());
    ASSERT_TRUE(CZoneItem::Register());
    // The warp statics (camera frame, block save, soft faces) are shared by every scene, so they
    // are reset here and in TearDown to keep one test's camera or faces from leaking into the
    // next.
    CWarpItem::ResetStatics();
    CCoreTestPeer::SetRenderer(*m_Core, std::make_unique<C3DRenderer>());
    // Routes the interface commands sent during item creation to CommandInterface, which logs them
    // into g_Calls.
    m_Core->SetCurInterface(&m_Interface);
    m_Decor.m_SoundManager = &m_Manager;
  }
  void TearDown() override {
    // Scenes are ended first, while the decor's sound manager, the interface and the renderer are
    // still in place for their deactivation; the rest undoes SetUp in reverse.
    m_Scenes.clear();
    m_Decor.m_SoundManager = nullptr;
    m_Core->SetCurInterface(nullptr);
    CCoreTestPeer::SetRenderer(*m_Core, nullptr);
    CItem::ResetLoaders();
    CWarpItem::ResetStatics();
    SpriteTest::TearDown();
  }

  // Reads the scene records one after the other into m_Scenes; false at the first that fails.
  bool Read(const std::string& bytes, std::size_t count = 1) {
    // Rewrites the file on every call, so each Read starts from the given bytes alone.
    WriteSprite("lvl\\scene.bin", bytes);
    std::uint32_t file = 0;
    EXPECT_TRUE(m_Core->Files().Open(file, "lvl\\scene.bin", "rb"));
    bool read = true;
    // Stops at the first record that fails. A name is pushed for every attempt, and a scene made
    // before a failure is still kept, so ACutRecordSaysWhereItStopped counts two scenes.
    for (std::size_t i = 0; i < count && read; ++i) {
      std::string name;
      CScene* scene = nullptr;
      read = CSceneLoader::Create(file, name, scene, &m_Decor);
      // m_Scenes only grows within a test, so Scene() may be called repeatedly and earlier scenes
      // stay alive.
      if (scene != nullptr) m_Scenes.emplace_back(scene);
      m_Names.push_back(name);
    }
    m_Core->Files().Close(file);
    return read;
  }
  CScene& Scene(std::int32_t type, std::vector<ItemRecordFixture> items,
                const std::string& script = "", const std::string& name = "Warp_1") {
    SceneFixture fixture;
    fixture.type = type;
    fixture.name = name;
    fixture.script = script;
    fixture.items = std::move(items);
    EXPECT_TRUE(Read(BuildScene(fixture)));
    // The reference is to the scene itself, not its vector slot, so later reads do not move it; it
    // dies when m_Scenes is cleared.
    return *m_Scenes.back();
  }
  // A script "Scp\Hall.scp" that writes its handlers' calls into `seen`.
  std::string HallScript() {
    // Each handler appends a tag to the script global `seen`, so a test reads the order and
    // arguments of calls as one string, such as "Init;U 0;U 34;".
    WriteSprite("Scp\\Hall.scp",
                "HALL = {}\nseen = ''\n"
                "function HALL.Initialize() seen = seen .. 'Init;' end\n"
                "function HALL.UnInitialize() seen = seen .. 'UnInit;' end\n"
                "function HALL.Update(ms) seen = seen .. 'U ' .. ms .. ';' end\n"
                "function HALL.ZoneClicNotify(n, a, b) seen = seen .. 'Z ' .. n .. ' ' .. a .. "
                "' ' .. b .. ';' return 1 end\n"
                "function HALL.SpriteNotify(n, a, b) seen = seen .. 'S ' .. n .. ' ' .. a .. ' ' "
                ".. b .. ';' end\n");
    return "Scp\\Hall.scp";
  }
  // A script "Scp\Hook.scp" whose Update, ZoneClicNotify and SpriteNotify handlers call
  // Hook('U'), Hook('Z') and Hook('S'): m_Hook runs inside them.
  std::string HookScript() {
    WriteSprite("Scp\\Hook.scp",
                "HOOK = {}\n"
                "function HOOK.Initialize() end\nfunction HOOK.UnInitialize() end\n"
                "function HOOK.Update(ms) Hook('U') end\n"
                "function HOOK.ZoneClicNotify(n, a, b) Hook('Z') return 1 end\n"
                "function HOOK.SpriteNotify(n, a, b) Hook('S') end\n");
    // Binds m_Hook into the script state, so a test can run C++ code, such as deleting the scene,
    // from inside a running handler.
    worldtest::InstallHook(m_Core->Scripts().GetState(), &m_Hook);
    return "Scp\\Hook.scp";
  }
  // Hands over the collected calls and leaves g_Calls empty.
  std::vector<std::string> TakeCalls() { return std::exchange(g_Calls, {}); }
  std::size_t Count(const std::string& line) const {
    const std::string log = Log();
    std::size_t count = 0;
    // Searching again from at + 1 counts every occurrence, overlapping ones included.
    for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
    return count;
  }

  CommandInterface m_Interface;
  worldtest::AmbienceManager m_Manager;
  CDecor m_Decor;
  worldtest::HookHandler m_Hook;
  std::vector<RetiredPtr<CScene>> m_Scenes;  // ended as the core ends them, by retirement
  // One name per attempted record, in file order, even for a record that failed.
  std::vector<std::string> m_Names;
};

using Calls = std::vector<std::string>;

// ---- reading

TEST_F(SceneTest, TheTypeChoosesTheClassAndOnlyPanoramaZeroDraws) {
  struct Case {
    std::int32_t type;
    bool fixed;
    bool draws;
  };
  // Type 2 makes a fixed scene and every other value, including -1 and 3, a warp scene; only type
  // 0 draws its plain item.
  for (const Case& c : {Case{2, true, true}, Case{0, false, true}, Case{1, false, false},
                        Case{3, false, false}, Case{-1, false, false}}) {
    SCOPED_TRACE(c.type);
    CScene& scene = Scene(c.type, {ProbeItem("p")});
    EXPECT_EQ(dynamic_cast<CFixedScene*>(&scene) != nullptr, c.fixed);
    EXPECT_EQ(dynamic_cast<CWarpScene*>(&scene) != nullptr, !c.fixed);
    // The raw type is kept even when it is outside 0 to 2.
    EXPECT_EQ(scene.m_Kind, c.type);
    scene.Activate();
    TakeCalls();
    scene.Draw();
    const Calls calls = TakeCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "p.Draw") == 1, c.draws);
    scene.Deactivate();
  }
}

TEST_F(SceneTest, TypeOneHasNoSoundSetSoTheNextRecordFollowsTheItems) {
  SceneFixture first;
  first.type = 1;
  first.name = "Warp_1";
  // If type 1 wrote or read a sound set, the second record would be read from the wrong bytes and
  // its name would not come out as "Warp_2".
  first.sounds.entries = {{"Wav\\Never.wav"}};  // not written for type 1
  SceneFixture second;
  second.type = 0;
  second.name = "Warp_2";
  second.sounds.entries = {{"Wav\\Rain.wav"}};
  ASSERT_TRUE(Read(BuildScene(first) + BuildScene(second), 2));
  EXPECT_EQ(m_Names, (std::vector<std::string>{"Warp_1", "Warp_2"}));
}

TEST_F(SceneTest, ANegativeValueReadsAsZero) {
  // Negative values and NaN are stored as 0, while 0 and 100 are kept.
  for (auto [written, stored] :
       {std::pair{-5.0f, 0.0f}, {0.0f, 0.0f}, {100.0f, 100.0f}, {std::nanf(""), 0.0f}}) {
    SceneFixture fixture;
    fixture.value = written;
    ASSERT_TRUE(Read(BuildScene(fixture)));
    EXPECT_EQ(m_Scenes.back()->GetValue(), stored) << written;
  }
}

TEST_F(SceneTest, AnUnregisteredItemIsSkippedAndTheRestLoads) {
  // "Nowhere" has no loader, so "b" is logged once and skipped, and the reader still continues to
  // "c"; the scene keeps two records.
  CScene& scene = Scene(1, {ProbeItem("a"), MakeItemRecord("b", "Nowhere", "xyz"), ProbeItem("c")});
  ASSERT_EQ(scene.Records().size(), 2u);
  EXPECT_EQ(scene.Records()[1]->m_Name, "c");
  EXPECT_EQ(Count("Erreur( CSceneLoader \\ Create ):Erreur lecture item !\n"), 1u);
}

// A count beyond the records there reads on to the file's end, reserving nothing: the record the
// end cuts is said once, with the count that led there.
TEST_F(SceneTest, AnItemCountBeyondItsRecordsReadsToTheEndAndSaysTheCount) {
  SceneFixture fixture;
  fixture.items = {ProbeItem("a")};
  // The largest 32-bit count with only one record present: the read stops at the file's end and
  // reports "item 2 sur 4294967295".
  fixture.itemCount = 0xFFFFFFFFu;
  EXPECT_TRUE(Read(BuildScene(fixture)));
  ASSERT_EQ(m_Scenes.back()->Records().size(), 1u);
  EXPECT_EQ(m_Scenes.back()->Records()[0]->m_Name, "a");
  EXPECT_EQ(Count("fin de fichier"), 1u) << Log();
  EXPECT_EQ(Count("item 2 sur 4294967295) !\n"), 1u) << Log();
  EXPECT_EQ(Count("Erreur( CSceneLoader \\ Create ):Erreur lecture item !\n"), 0u)
      << "the file ends before the second record: none is read";
}

TEST_F(SceneTest, ACutRecordSaysWhereItStopped) {
  // An empty file fails at the very first field, the scene type, before any scene is made.
  EXPECT_FALSE(Read(""));
  EXPECT_EQ(Count("Erreur( CScene \\ Create ):Erreur type de scene !\n"), 1u);
  EXPECT_TRUE(m_Scenes.empty());
  SceneFixture fixture;
  fixture.name = "Warp_1";
  const std::string whole = BuildScene(fixture);
  EXPECT_TRUE(Read(whole.substr(0, whole.size() - 4)));  // a missing item count reads as 0
  // Cutting eight bytes reaches the ambience volume field: the read fails, but the scene object
  // was already made.
  EXPECT_FALSE(Read(whole.substr(0, whole.size() - 8)));
  EXPECT_EQ(Count("Erreur( CScene \\ Create ):Erreur lecture volume d'ambiance !\n"), 1u);
  EXPECT_EQ(m_Scenes.size(), 2u);  // made before the value failed, and the caller's
}

// ---- one frame

TEST_F(SceneTest, ScriptUpdateGetsZeroAfterActivationThenTheElapsedTime) {
  CScene& scene = Scene(1, {}, HallScript());
  scene.Activate();
  // The first update after activation passes 0; the next passes the difference, 1234 - 1200 = 34.
  // Reactivation starts over at 0.
  scene.Update(1200);
  scene.Update(1234);
  scene.Deactivate();
  scene.Activate();
  scene.Update(5000);
  EXPECT_EQ(Seen(), "Init;U 0;U 34;UnInit;Init;U 0;");
  scene.Deactivate();
  CScene& silent = Scene(1, {});
  EXPECT_EQ(silent.GetScriptId(), -1);
}

// The engine's 32-bit millisecond clock wraps after 24.8 days; the script is told the time that
// passed across the wrap.
TEST_F(SceneTest, ScriptUpdateGetsTheTimeThatPassedAcrossTheClocksWrap) {
  CScene& scene = Scene(1, {}, HallScript());
  scene.Activate();
  scene.Update(2147483600);
  // As unsigned 32-bit values, -2147483596 is 2147483700, and 2147483700 - 2147483600 = 100.
  scene.Update(-2147483596);  // 100 ms later
  EXPECT_EQ(Seen(), "Init;U 0;U 100;");
  scene.Deactivate();
}

TEST_F(SceneTest, UpdateRunsPanoramaSpwSpritesOthersBankSpritesThenTheScript) {
  CScene& scene =
      Scene(0,
            {ProbeItem("o1"), ProbeItem("far", kItemSpw, "fa", 10.0f), ProbeItem("pano", kItemWarp),
             ProbeItem("bankFar", kItemSpw, "bf", 9.0f, 1), ProbeItem("near", kItemSpw, "ne", 3.0f),
             ProbeItem("o2"), ProbeItem("bankNear", kItemSpw, "bn", 2.0f, 1)},
            HallScript());
  scene.Activate();
  Seen();
  TakeCalls();
  scene.Update(100);
  // Update order: panorama, non-bank sprites nearest first (near 3, far 10), other items in record
  // order, bank sprites nearest first (bankNear 2, bankFar 9), then the script, here "U 0;".
  EXPECT_EQ(TakeCalls(), (Calls{"pano.Update", "near.Update", "far.Update", "o1.Update",
                                "o2.Update", "bankNear.Update", "bankFar.Update"}));
  EXPECT_EQ(Seen(), "U 0;");
  // Farthest first: nearer sprites cover farther ones.
  CDisplayFacts facts = m_Core->Display();
  // Hardware rendering skips the software block save, hence "saved 0"; the draw runs panorama,
  // each sprite group farthest first, then other items. The flag is cleared again before
  // deactivation.
  facts.m_HardwareRendering = true;
  CCoreTestPeer::SetDisplay(*m_Core, facts);
  scene.Draw();
  EXPECT_EQ(TakeCalls(),
            (Calls{"pano.Draw", "far.Draw saved 0", "near.Draw saved 0", "bankFar.Draw saved 0",
                   "bankNear.Draw saved 0", "o1.Draw", "o2.Draw"}));
  facts.m_HardwareRendering = false;
  CCoreTestPeer::SetDisplay(*m_Core, facts);
  scene.Deactivate();
}

// Every kind of scene sorts its sprites from the panorama's view frame at each update, nearest
// first, also a fixed scene, whose own camera frame is the default one; without a camera of its
// name a fixed scene then draws them in that order, farthest first.
TEST_F(SceneTest, TheUpdateSortsSpritesFromThePanoramaViewInEveryKindOfScene) {
  for (const std::int32_t kind : {0, 1, 2, 3}) {
    CScene& scene = Scene(
        kind, {ProbeItem("near", kItemSpw, "ne", 3.0f), ProbeItem("far", kItemSpw, "fa", 10.0f)});
    // The view stands beyond the far sprite, which is now the nearer of the two.
    CWarpItem::Statics().m_Camera.m_Frame.SetPosition(*RootFrame, C3DVector(12, 0, 0));
    scene.Activate();
    TakeCalls();
    scene.Update(100);
    EXPECT_EQ(TakeCalls(), (Calls{"far.Update", "near.Update"})) << kind;
    // Only the fixed scene has its draw checked: with no camera of its name, it draws in the
    // reverse of the update order, so near (9 from the view) comes first.
    if (kind == CScene::kFixed) {
      scene.Draw();
      EXPECT_EQ(TakeCalls(),
                (Calls{"near.Prepare", "near.Draw saved 0", "far.Prepare", "far.Draw saved 0"}));
    }
    scene.Deactivate();
  }
}

// A frame's update walks the items and sorts the sprites without allocating.
TEST_F(SceneTest, AnUpdateAllocatesNothing) {
  CScene& scene = Scene(0, {ProbeItem("far", kItemSpw, "fa", 10.0f), ProbeItem("pano", kItemWarp),
                            ProbeItem("bank", kItemSpw, "ba", 5.0f, 1),
                            ProbeItem("near", kItemSpw, "ne", 3.0f), ProbeItem("o1")});
  scene.Activate();
  // One update runs before counting starts, so only the repeated updates are measured.
  scene.Update(100);
  g_Quiet = true;
  g_Allocations = 0;
  g_CountAllocations = true;
  for (const std::int32_t time : {140, 180, 220}) scene.Update(time);
  g_CountAllocations = false;
  g_Quiet = false;
  EXPECT_EQ(g_Allocations.load(), 0);
  scene.Deactivate();
}

TEST_F(SceneTest, IgnoredItemsChangeAtTheNextDraw) {
  // Ignored before the scene is read, so "o1" is never made at activation and FindItem returns
  // null.
  m_Core->AddIgnoredItem("o1");
  CScene& scene = Scene(0, {ProbeItem("o1"), ProbeItem("o2")});
  scene.Activate();
  EXPECT_EQ(scene.FindItem("o1"), nullptr);
  // Activation reports progress over both records, one step per record, even though one is
  // ignored.
  EXPECT_EQ(TakeCalls(), (Calls{"SetProgressBarRange 2", "UpdateProgressBar 1",
                                "UpdateProgressBar 1", "CloseProgressBar 2"}));
  m_Core->RemoveIgnoredItem("o1");
  m_Core->AddIgnoredItem("o2");
  CCoreTestPeer::SetIgnoredItemsChanged(*m_Core, true);
  scene.Draw();
  // With the changed flag set, the next draw rebuilds the items: "o2" is ended, "o1" made, and
  // only then is the frame drawn. The flag is cleared afterwards.
  EXPECT_EQ(TakeCalls(), (Calls{"SetProgressBarRange 2", "UpdateProgressBar 1", "o2.Delete",
                                "UpdateProgressBar 1", "CloseProgressBar 2", "o1.Draw"}));
  EXPECT_FALSE(CCoreTestPeer::IgnoredItemsChanged(*m_Core));
  EXPECT_NE(scene.FindItem("o1"), nullptr);
  EXPECT_EQ(scene.FindItem("o2"), nullptr);
  scene.Deactivate();
  m_Core->ResetIgnoredItemsList();
}

// Every change of the scene's items moves its change count, the making of an item as its end, so a
// walk that runs scripts over them stops at either.
TEST_F(SceneTest, TheItemsChangeCountMovesWhenAnItemIsMadeOrEnded) {
  m_Core->AddIgnoredItem("o1");
  CScene& scene = Scene(0, {ProbeItem("o1"), ProbeItem("o2")});
  scene.Activate();
  const struct {
    const char* what;
    const char* ignored;  // the one item ignored at the next draw; null: none
    bool moves;
  } cases[] = {
      {"the ignored item made", nullptr, true},
      {"nothing ignored anew", nullptr, false},
      {"an item ended", "o2", true},
      {"the same item still ignored", "o2", false},
  };
  // Each case starts from an empty ignore list plus at most one name, so making an item and ending
  // one are each checked both when they happen and when nothing new changes.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_Core->ResetIgnoredItemsList();
    if (c.ignored != nullptr) m_Core->AddIgnoredItem(c.ignored);
    CCoreTestPeer::SetIgnoredItemsChanged(*m_Core, true);
    // A mark taken just before the draw isolates that draw's effect on the change count.
    const std::uint32_t mark = scene.ItemsChanges().Mark();
    scene.Draw();
    EXPECT_EQ(scene.ItemsChanges().ChangedSince(mark), c.moves);
  }
  scene.Deactivate();
  m_Core->ResetIgnoredItemsList();
}

// An ignored panorama goes while the scene is shown; its zones stop testing through it.
TEST_F(SceneTest, ZonesForgetAnIgnoredViewItem) {
  // A square from -10 to 10 in x and y at z 100, which lies in front of the default view.
  const ZonePayloadFixture door = Door({-10, -10, 100, 10, -10, 100, 10, 10, 100, -10, 10, 100});
  CScene& scene = Scene(0, {ProbeItem("pano", kItemWarp),
                            MakeItemRecord("door", "CZoneItem", BuildZoneItemPayload(door))});
  scene.Activate();
  auto* zone = dynamic_cast<CZoneItem*>(scene.FindItem("door"));
  ASSERT_NE(zone, nullptr);
  EXPECT_EQ(zone->ViewItem(), scene.GetViewItem());
  m_Core->AddIgnoredItem("pano");
  CCoreTestPeer::SetIgnoredItemsChanged(*m_Core, true);
  scene.Draw();
  EXPECT_EQ(scene.GetViewItem(), nullptr);
  EXPECT_EQ(zone->ViewItem(), nullptr);
  // With no view item the zone cannot project its quad, so a point that might hit it still misses.
  EXPECT_FALSE(zone->HitTest(320, 240));
  // An update must also run safely once the view item is gone.
  scene.Update(10);
  scene.Deactivate();
  m_Core->ResetIgnoredItemsList();
}

// Ignored and brought back: the panorama is deleted and made again, and its sprites and zones
// follow it each time instead of keeping the deleted one or none.
TEST_F(SceneTest, SpritesAndZonesFollowThePanoramaOutAndBack) {
  const ZonePayloadFixture door = Door({-10, -10, 100, 10, -10, 100, 10, 10, 100, -10, 10, 100});
  CScene& scene = Scene(0, {ProbeItem("pano", kItemWarp), ProbeItem("cat", kItemSpw, "cax"),
                            MakeItemRecord("door", "CZoneItem", BuildZoneItemPayload(door))});
  scene.Activate();
  auto* zone = dynamic_cast<CZoneItem*>(scene.FindItem("door"));
  auto* cat = dynamic_cast<CSpwItem*>(scene.FindItem("cat"));
  ASSERT_NE(zone, nullptr);
  ASSERT_NE(cat, nullptr);
  ASSERT_NE(scene.GetWarpItem(), nullptr);
  // The sprite's animation holds the scene's warp item and must be switched to null and then to
  // the new one as the panorama is ignored and brought back.
  EXPECT_EQ(cat->Anim().GetWarpItem(), scene.GetWarpItem());

  m_Core->AddIgnoredItem("pano");
  CCoreTestPeer::SetIgnoredItemsChanged(*m_Core, true);
  scene.Draw();
  EXPECT_EQ(scene.GetViewItem(), nullptr);
  EXPECT_EQ(cat->Anim().GetWarpItem(), nullptr);
  EXPECT_EQ(zone->ViewItem(), nullptr);

  m_Core->RemoveIgnoredItem("pano");
  CCoreTestPeer::SetIgnoredItemsChanged(*m_Core, true);
  scene.Draw();
  ASSERT_NE(scene.GetWarpItem(), nullptr);
  EXPECT_EQ(cat->Anim().GetWarpItem(), scene.GetWarpItem());
  EXPECT_EQ(zone->ViewItem(), scene.GetViewItem());
  scene.Update(10);
  scene.Draw();
  scene.Deactivate();
  m_Core->ResetIgnoredItemsList();
}

// A handler run inside the scene's update may end the scene (deactivated and deleted) or only
// release its items: the update stops there instead of walking freed items or a freed scene.
TEST_F(SceneTest, AHandlerMayEndTheSceneThatCalledIt) {
  // A square from 100 to 200 at z 0; the mouse at 150,150 lies inside it, so a press there reaches
  // the zone's click handler.
  const ZonePayloadFixture door = Door({100, 100, 0, 200, 100, 0, 200, 200, 0, 100, 200, 0});
  const struct {
    const char* what;
    const char* kind;  // the handler that acts
    bool deleteScene;
    bool resetFocus;
  } cases[] = {
      {"the script's update deletes the scene", "U", true, false},
      {"a zone's click deletes the scene", "Z", true, false},
      {"a zone's click releases the items", "Z", false, false},
      {"the focus reset's leave deletes the scene", "Z", true, true},
  };
  const std::string script = HookScript();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CScene& scene =
        Scene(CScene::kFixed,
              {ProbeItem("desk", kItemFixedView), ProbeItem("after"),
               MakeItemRecord("door", "CZoneItem", BuildZoneItemPayload(door)), ProbeItem("last")},
              script);
    scene.Activate();
    bool acted = false;
    // Acts once, on the chosen handler only: deactivates the scene and, when asked, deletes it by
    // clearing m_Scenes while the update is still running.
    m_Hook = [&](const std::string& kind) {
      if (kind != c.kind || acted) return;
      acted = true;
      scene.Deactivate();
      if (c.deleteScene) m_Scenes.clear();
    };
    // A hover name of "ZCNdoor" makes the focus reset send the door's leave, which is the handler
    // that acts in the last case.
    m_Core->SetPreviousHover(c.resetFocus ? "ZCNdoor" : "");
    m_Core->SetFocusReset(c.resetFocus);
    CCoreTestPeer::SetLeftButtonStates(*m_Core, true, false);
    m_Core->ShowCursor(true);
    MousePosition = {150, 150};
    TakeCalls();
    scene.Update(10);
    EXPECT_TRUE(acted);
    // The probe after the zone is not updated once the items are gone; the script's update
    // comes after every item.
    const Calls calls = TakeCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "last.Update"), *c.kind == 'U' ? 1 : 0);
    m_Hook = nullptr;
    // Cleanup for the next case: any scene left is ended, a pending action notify is dispatched,
    // and the button, focus and mouse states are reset.
    m_Scenes.clear();
    m_Core->Scripts().DispatchActionNotify();
    CCoreTestPeer::SetLeftButtonStates(*m_Core, false, m_Core->Input().PreviousLeftButton());
    m_Core->SetFocusReset(false);
    MousePosition = {};
  }
}

// Three items share the name "same" and two share "vo", to show which group FindItem searches
// first.
TEST_F(SceneTest, FindItemTakesSpritesThenTheViewThenTheOthersAndNeverACameraView) {
  CScene& scene = Scene(
      2,
      {ProbeItem("same"), ProbeItem("same", kItemFixedView), ProbeItem("same", kItemSpw),
       ProbeItem("vo"), ProbeItem("vo", kItemFixedView),
       MakeItemRecord("cam", "CViewItem", BuildViewItemPayload("cam", {0, 0, 0, 1, 0, 0, 0, 1}))});
  scene.Activate();
  CItem* same = scene.FindItem("same");
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(same->GetType(), kItemSpw);
  // The later view record replaced the earlier.
  EXPECT_EQ(scene.FindItem("vo"), scene.GetViewItem());
  // A camera view item is only found through FindView, never through FindItem; a null name finds
  // nothing.
  EXPECT_EQ(scene.FindItem("cam"), nullptr);
  EXPECT_NE(scene.FindView("cam"), nullptr);
  EXPECT_EQ(scene.FindItem(nullptr), nullptr);
  scene.Deactivate();
}

TEST_F(SceneTest, AFocusResetSendsTheLeaveToTheHoveredZoneOrSprite) {
  CScene& scene = Scene(1, {ProbeItem("door"), ProbeItem("lamp", kItemSpw, "lap")}, HallScript());
  scene.Activate();
  Seen();
  for (auto [hover, heard] :
       {std::pair{"ZCNdoor", "Z door 0 0;"}, {"SPWlamp", "S lamp 0 0;"}, {"SPWghost", ""}}) {
    m_Core->SetPreviousHover(hover);
    m_Core->SetFocusReset(true);
    scene.Update(10);
    EXPECT_EQ(Seen(), std::string(heard) + "U 0;") << hover;
    EXPECT_FALSE(m_Core->Input().FocusResetRequested());
    EXPECT_EQ(m_Core->Input().GetPreviousHover(), "");
    scene.Deactivate();
    // Reactivation between cases restarts the update time, so each case's script update reads "U
    // 0;".
    scene.Activate();
    Seen();
  }
  scene.Deactivate();
}

// The object under the mouse when a scene is left is that scene's: its leave goes to that
// scene's script, once, and the next scene finds nothing hovered.
TEST_F(SceneTest, LeavingASceneSendsItsHoveredObjectsLeaveToItsOwnScript) {
  CScene& scene = Scene(1, {ProbeItem("door"), ProbeItem("lamp", kItemSpw, "lap")}, HallScript());
  for (auto [hover, heard] :
       {std::pair{"ZCNdoor", "Z door 0 0;"}, {"SPWlamp", "S lamp 0 0;"}, {"ZCNghost", ""}}) {
    scene.Activate();
    Seen();
    m_Core->SetPreviousHover(hover);
    scene.Deactivate();
    // The leave comes before UnInitialize, so it reaches the script of the scene being left.
    EXPECT_EQ(Seen(), std::string(heard) + "UnInit;") << hover;
    EXPECT_EQ(m_Core->Input().GetPreviousHover(), "") << hover;
  }
}

TEST_F(SceneTest, SpriteStateCarriesToAnotherSceneWithTheSameKeyOnly) {
  CScene& first = Scene(1, {ProbeItem("cat", kItemSpw, "cax")});
  CScene& second = Scene(1, {ProbeItem("cat2", kItemSpw, "cax")});
  CScene& third = Scene(1, {ProbeItem("dog", kItemSpw, "dox")});
  first.Activate();
  first.Deactivate();
  second.Activate();
  second.Deactivate();
  third.Activate();
  // By the time the third scene is active, no "cax" entry is left in the decor, though the second
  // scene saved one.
  EXPECT_EQ(m_Decor.m_SpriteStates.count("cax"), 0u);
  third.Deactivate();
  const Calls calls = TakeCalls();
  // Each sprite restores once: "cat" finds nothing, "cat2" finds the state saved by "cat", and
  // "dog", with another key, finds nothing.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "cat.RestoreAnim none"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "cat2.RestoreAnim cat"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "dog.RestoreAnim none"), 1);
}

TEST_F(SceneTest, ActivationNeedsTheDecorsSoundManagerAndStartsTheAmbienceOnce) {
  SceneFixture fixture;
  fixture.type = 0;
  fixture.sounds.entries = {{"Wav\\Bird.wav"}};
  ASSERT_TRUE(Read(BuildScene(fixture)));
  CScene& scene = *m_Scenes.back();
  // Without the decor's sound manager, activation logs an error and leaves the scene inactive.
  m_Decor.m_SoundManager = nullptr;
  scene.Activate();
  EXPECT_FALSE(scene.m_Active);
  EXPECT_EQ(Count("Erreur( CScene \\ Activate ):Erreur pointeur de sound-manager invalide !\n"),
            1u);
  m_Decor.m_SoundManager = &m_Manager;
  scene.Activate();
  EXPECT_TRUE(scene.m_Active);
  EXPECT_TRUE(m_Decor.m_SoundSetStarted);
  EXPECT_EQ(scene.GetSoundManager(), &m_Manager);
  // The ambience sound is registered under its lowercase path and removed again on deactivation.
  EXPECT_TRUE(m_Manager.HasSound("wav\\bird.wav"));
  scene.Deactivate();
  EXPECT_FALSE(m_Manager.HasSound("wav\\bird.wav"));
  EXPECT_EQ(scene.GetSoundManager(), nullptr);
}

TEST_F(SceneTest, SpriteAnimationsByName) {
  CScene& scene = Scene(1, {ProbeItem("cat", kItemSpw, "cax")});
  scene.Activate();
  TakeCalls();
  EXPECT_TRUE(scene.PlayAnimSprite("cat", "Walk", 3));
  EXPECT_EQ(TakeCalls(), (Calls{"cat.Play Walk 3 1"}));
  EXPECT_EQ(scene.StopAnimSprite("cat"), 7);
  EXPECT_TRUE(scene.PauseAnimSprite("cat", true));
  // The cast holds because kind kItemSpw always builds a ProbeSprite in ProbeCreater.
  EXPECT_TRUE(static_cast<ProbeSprite*>(scene.FindItem("cat"))->m_Paused);
  // Each of the three calls on an unknown sprite fails and logs its own error once.
  EXPECT_FALSE(scene.PlayAnimSprite("dog", "Walk", 0));
  EXPECT_EQ(scene.StopAnimSprite("dog"), -1);
  EXPECT_FALSE(scene.PauseAnimSprite("dog", true));
  EXPECT_EQ(Count("Erreur( CScene \\ PlayAnimSprite ):Erreur Animation introuvable (dog Walk) !\n"),
            1u);
  EXPECT_EQ(Count("Erreur( CScene \\ StopAnimSprite ):Erreur Animation introuvable !\n"), 1u);
  EXPECT_EQ(Count("Erreur( CScene \\ PauseAnimSprite ):Erreur Animation introuvable !\n"), 1u);
  scene.Deactivate();
}

TEST_F(SceneTest, RefreshRestoresEachItemOrLogsItsAbsence) {
  CScene& scene = Scene(1, {ProbeItem("a"), ProbeItem("b")});
  // Before activation, each of the two items logs a missing warp, so the message appears twice.
  scene.RestoreDisplay();
  EXPECT_EQ(Count("Erreur( CScene \\ Refresh ):Erreur pointeur de warp invalide !\n"), 2u);
  scene.Activate();
  TakeCalls();
  scene.RestoreDisplay();
  EXPECT_EQ(TakeCalls(), (Calls{"a.Restore", "b.Restore"}));
  scene.Deactivate();
}

TEST_F(SceneTest, AFixedSceneKeepsTheBaseCameraAnswers) {
  CScene& scene = Scene(2, {});
  // Without panorama camera support, the fixed scene accepts any view, is settled at once, reports
  // FOV 0 and leaves the translation it is given unchanged.
  EXPECT_TRUE(scene.SetView("Front", 0));
  EXPECT_TRUE(scene.IsViewSettled());
  EXPECT_EQ(scene.GetFOV(), 0.0f);
  EXPECT_NE(scene.GetViewFrame(), nullptr);
  C3DVector position(1, 2, 3);
  scene.GetTranslation(position);
  EXPECT_EQ(position.x, 1.0f);
}

// ---- panorama camera and software draw

class PanoramaSceneTest : public SceneTest {
 protected:
  // A decor read from its record with the ".db" frames warp012 and warp013's absence.
  CScene& DecorScene(const std::string& name) {
    // The house database holds frame "warp012" at 5,6,7 and no "warp013"; the scenes "Warp_12" and
    // "Warp_13" use one and miss the other.
    FrameDbFrame frame;
    frame.Name = "warp012";
    frame.Position = {5.0f, 6.0f, 7.0f};
    DbFile db;
    db.frames = {{"a", DbFrameRecord(frame, 11)}};
    WriteSprite("db\\House.db", BuildDb(db));
    SceneFixture scene;
    scene.type = 0;
    scene.name = name;
    scene.items = {
        ProbeItem("pano", kItemWarp),
        MakeItemRecord("Front", "CViewItem",
                       BuildViewItemPayload("Front", {0, 0, 0, 1, 100, 100, 100, 1.2f}))};
    DecorFixture decor;
    decor.name = "house";
    decor.scenes = {scene};
    decor.database = "House";
    WriteSprite("lvl\\decor.bin", BuildDecor(decor));
    std::uint32_t file = 0;
    EXPECT_TRUE(m_Core->Files().Open(file, "lvl\\decor.bin", "rb"));
    CLevelFileReader reader(file);
    std::string decorName;
    CDecor* made = nullptr;
    EXPECT_TRUE(CDecor::Create(reader, decorName, made, nullptr));
    m_Core->Files().Close(file);
    // The fixture owns the decor; TearDown detaches its sound manager before deleting it.
    m_House.reset(made);
    m_House->m_SoundManager = &m_Manager;
    EXPECT_TRUE(m_House->SetCurScene(name.c_str()));
    return *m_House->CurScene();
  }
  void TearDown() override {
    if (m_House) m_House->m_SoundManager = nullptr;
    m_House.reset();
    SceneTest::TearDown();
  }
  std::unique_ptr<CDecor> m_House;
};

TEST_F(PanoramaSceneTest, SetViewTurnsAtOnceAndStandsAtTheScenesWarpFrame) {
  CScene& scene = DecorScene("Warp_12");
  C3DFrame& view = *scene.GetViewFrame();
  // Starts the view turned about y, so SetView with time 0 must bring it to the view's orientation
  // at once: w 1 and y 0.
  view.SetOrientation(*RootFrame, CQuaternion(C3DVector(0, 1, 0), 1.0f));
  EXPECT_TRUE(scene.SetView("Front", 0));
  const CQuaternion turned = view.GetOrientation(*RootFrame);
  EXPECT_NEAR(turned.w, 1.0f, 1e-5f);
  EXPECT_NEAR(turned.y, 0.0f, 1e-5f);
  const C3DVector at = view.GetPosition(*RootFrame);
  EXPECT_EQ(at.x, 5.0f);
  EXPECT_EQ(at.z, 7.0f);
  EXPECT_FLOAT_EQ(scene.GetFOV(), 1.2f);
  EXPECT_TRUE(scene.IsViewSettled());
  // An unknown view name fails and logs once, leaving the view already set.
  EXPECT_FALSE(scene.SetView("Back", 0));
  EXPECT_EQ(Count("Erreur( CScene \\ View ):Erreur view introuvable !\n"), 1u);
  CQuaternion orientation;
  C3DVector position;
  float fov = 0.0f;
  // GetCamera reports the warp frame's y of 6 along with the FOV.
  scene.GetCamera(orientation, position, fov);
  EXPECT_EQ(position.y, 6.0f);
  EXPECT_FLOAT_EQ(fov, 1.2f);
}

TEST_F(PanoramaSceneTest, SetViewWithoutTheWarpFrameKeepsThePosition) {
  CScene& scene = DecorScene("Warp_13");
  C3DFrame& view = *scene.GetViewFrame();
  // With no warp frame, SetView keeps this position, logs once, and still sets the orientation.
  view.SetPosition(*RootFrame, C3DVector(1, 1, 1));
  view.SetOrientation(*RootFrame, CQuaternion(C3DVector(0, 1, 0), 1.0f));
  EXPECT_TRUE(scene.SetView("Front", 0));
  EXPECT_EQ(Count("Erreur( CScene \\ SetView ):frame du warp introuvable !\n"), 1u);
  EXPECT_EQ(view.GetPosition(*RootFrame).x, 1.0f);
  EXPECT_NEAR(view.GetOrientation(*RootFrame).w, 1.0f, 1e-5f);
}

// Mark, save, paint, warp, restore, clear: the faces end the frame as they began it.
TEST_F(SceneTest, TheSoftwareDrawSavesAndRestoresThePaintedBlocks) {
  // The sprite's distance of 1 puts it just ahead of the origin; only its marks and painting
  // matter here.
  CScene& scene = Scene(0, {ProbeItem("pano", kItemWarp), ProbeItem("cat", kItemSpw, "cax", 1)});
  scene.Activate();
  CWarpStatics& s = CWarpItem::Statics();
  std::array<std::unique_ptr<CMemoryPixelBuffer>, 6> faces;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    faces[i] = std::make_unique<CMemoryPixelBuffer>(64, 64, CPixelFormat(kPixelFormatA8R8G8B8));
    std::memset(faces[i]->m_Pixels, 0x11, 64 * 64 * 4);
    // The shared statics point at these buffers, so they are cleared at the end, before the
    // buffers are freed.
    s.m_SoftFaces[i] = faces[i].get();
  }
  auto* warp = scene.GetWarpItem();
  ASSERT_NE(warp, nullptr);
  // The dirty regions must match the 64 by 64 faces, or the sprite's marks would fall outside
  // them.
  for (CSpanRegion& region : warp->DirtyRegions()) region.Resize(64, 64);
  auto* cat = static_cast<ProbeSprite*>(scene.FindItem("cat"));
  cat->m_Marks = &warp->DirtyRegions()[0];
  cat->m_Face = faces[0].get();
  TakeCalls();
  scene.Draw();
  // Software order: the sprite prepares, the marked strip is saved (256 at paint time), the sprite
  // paints, then the panorama draws. Afterwards bytes 0 and 127, painted 0xEE, are back to 0x11
  // and the region is clean.
  EXPECT_EQ(TakeCalls(), (Calls{"cat.Prepare", "cat.Draw saved 256", "pano.Draw"}));
  EXPECT_EQ(faces[0]->m_Pixels[0], 0x11);
  EXPECT_EQ(faces[0]->m_Pixels[127], 0x11);
  EXPECT_FALSE(warp->DirtyRegions()[0].IsDirty());
  scene.Deactivate();
  s.m_SoftFaces = {};
}

}  // namespace
