// The demo game as the build makes it, run by the core on SDL's offscreen display: its interface
// script sets the arrow cursor and greets the player with a message box; a frame is kept as a PNG
// while the box shows, and a click on the box closes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/offscreen_fixture.h"
#include "core/save_manager.h"
#include "engine/core.h"
#include "engine/engine_core_services.h"
#include "framework/directdraw_window.h"
#include "framework/directx_layer.h"
#include "framework/input.h"
#include "framework/log.h"
#include "framework/task.h"
#include "media/movie.h"
#include "media/sound/sound_manager.h"
#include "media/sound_manager_ex.h"
#include "platform/audio/audio_system.h"
#include "platform/display/window_system.h"
#include "render3d/matrix.h"
#include "scriptapi/api_program.h"
#include "scriptapi/script_save_manager.h"
#include "support/core_test_peer.h"
#include "support/demo_frames.h"
#include "support/png_frame.h"
#include "support/temp_dir.h"
#include "ui/interface.h"
#include "ui/link_text_item.h"
#include "ui/lstbox_item.h"
#include "ui/menu.h"
#include "ui/msg_box.h"
#include "ui/page.h"
#include "ui/video_item.h"
#include "ui/widget.h"
#include "world/decor.h"
#include "world/scene.h"
#include "world/spw_item.h"
#include "world/warp_item.h"

namespace {

// The game's part: the left button as the test holds it, and the frames that ran.
class DemoCore : public CCore {
 public:
  explicit DemoCore(const std::filesystem::path& config) : CCore(config) {}
  // As the game steps its buttons: a press shows for one frame, and a press the frame used up
  // stays used while the button is held.
  void UpdateInput() override {
    if (m_Held != m_HeldBefore) {
      SetLeftButtonStates(m_Held, Input().LeftButton());
    } else {
      SetLeftButtonStates(Input().LeftButton(), m_HeldBefore);
    }
    m_HeldBefore = m_Held;
  }
  void PresentFrame(bool completed) override {
    if (completed) ++m_Frames;
    if (completed && m_SteppedMs != nullptr) *m_SteppedMs += 40;
    CCore::PresentFrame(completed);
  }
  bool m_Held = false;
  bool m_HeldBefore = false;
  int m_Frames = 0;
  std::uint32_t* m_SteppedMs = nullptr;  // the stepped clock each presented frame advances
};

// The engine's time as a run with a frame step keeps it: each presented frame lasts 40 ms, so what
// a frame moves is the same however loaded the machine is.
class SteppedTime : public CEngineCoreServices {
 public:
  SteppedTime() { SetEngineCoreServices(this); }
  ~SteppedTime() override { SetEngineCoreServices(nullptr); }
  double Now() override { return m_Ms / 1000.0; }
  std::uint32_t m_Ms = 1000;
};

class DemoTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(offscreen::kVideoDriverChosen);
    offscreen::ResetFramework();
    testsupport::CopyDemo(QZR_DEMO_DIR, m_Dir.path());
    // Installed where the test put it: the shipped "..\data" is seen from the program's folder.
    testsupport::SetDemoOption(m_Dir.path(), "PATH", (m_Dir / "data").string());
  }
  void TearDown() override {
    CCore::SetInstance(nullptr);
    m_Time.reset();
    CMsgBox::GetLook() = {};
    offscreen::ResetFramework();
  }
  // The demo as the program starts it, on an 800 x 600 screen.
  DemoCore* CreateDemo() {
    auto* core = new DemoCore(m_Dir / "game/config.ini");
    CCore::SetInstance(core);
    static const FontDesc kFonts[] = {{"Arial", 16, 700, 0}, {"Arial", 20, 700, 0}};
    CCore::CCreateParams params;
    const std::string data = (m_Dir / "data").string() + "/";
    params.m_DataPath = data.c_str();
    params.m_Interface = new CInterface(800, 600);
    params.m_SaveManager = new CScriptSaveManager();
    params.m_TextBank = "Txt\\qzr_new.bin";
    params.m_FontCount = 2;
    params.m_Fonts = kFonts;
    EXPECT_TRUE(core->Create(params));
    return core;
  }
  void RunFrames(DemoCore& core, int count) {
    const int until = core.m_Frames + count;
    for (int tick = 0; tick < 2000 && core.m_Frames < until; ++tick) TickTasks();
    ASSERT_GE(core.m_Frames, until);
  }
  // The greeting box closed by a click, as the player closes it.
  void CloseGreeting(DemoCore& core) {
    MousePosition = {400, 260};
    RunFrames(core, 2);
    core.m_Held = true;
    RunFrames(core, 2);
    core.m_Held = false;
    RunFrames(core, 2);
    ASSERT_FALSE(CCoreTestPeer::RootInterface(core)->IsMsgBoxShown());
  }
  // The frame on the screen, kept as a PNG in the scratch folder and read back; a copy for a
  // person to look at where the environment variable named `keep` gives a file.
  std::vector<std::uint32_t> Frame(const char* name, const char* keep = nullptr) {
    std::vector<std::uint32_t> pixels = testsupport::BackBufferFrame(m_Dir / name);
    if (const char* copy = keep != nullptr ? std::getenv(keep) : nullptr) {
      std::filesystem::copy_file(m_Dir / name, copy,
                                 std::filesystem::copy_options::overwrite_existing);
    }
    return pixels;
  }
  testsupport::TempDir m_Dir;
  std::unique_ptr<SteppedTime> m_Time;  // a test that steps the engine's time
};

// Where the panorama camera, turned about its place at the origin, shows a point of the world:
// into camera space by the transposed turn, then projected.
C3DVector OnScreen(const C3DCamera& camera, const C3DVector& world) {
  const C3DMatrix turn(camera.m_Frame.GetOrientation(*RootFrame));
  auto axis = [&](int i) {
    return turn.m[0][i] * world.x + turn.m[1][i] * world.y + turn.m[2][i] * world.z;
  };
  return camera.Project(C3DVector(axis(0), axis(1), axis(2)));
}

// The pixel's colour without alpha.
std::uint32_t At(const std::vector<std::uint32_t>& pixels, int x, int y) {
  return pixels[std::size_t(y) * 800 + std::size_t(x)] & 0xFFFFFF;
}

TEST_F(DemoTest, TheGreetingBoxShowsWithItsTextAndTheCursorAndAClickClosesIt) {
  DemoCore* core = nullptr;
  ASSERT_NO_FATAL_FAILURE(core = CreateDemo());
  CInterface* interface = CCoreTestPeer::RootInterface(*core);
  ASSERT_TRUE(interface->IsMsgBoxShown());
  ASSERT_NE(core->GetCurCursor(), nullptr);

  MousePosition = {700, 500};
  RunFrames(*core, 5);
  const std::vector<std::uint32_t> pixels = Frame("frame.png", "QZR_KEEP_FRAME");

  // The box (400 x 160 on the 800 x 600 screen) is centred: its border and its face.
  EXPECT_EQ(At(pixels, 201, 300), 0x604830u);
  EXPECT_EQ(At(pixels, 210, 230), 0xE8DCC0u);
  // Its text: dark pixels on the face in the middle of the box.
  int text = 0;
  for (int y = 230; y < 370; ++y) {
    for (int x = 210; x < 590; ++x) text += At(pixels, x, y) != 0xE8DCC0u;
  }
  EXPECT_GT(text, 50);
  // The arrow beside the mouse, away from the box.
  int cursor = 0;
  for (int y = 500 - 32; y < 500 + 32; ++y) {
    for (int x = 700 - 32; x < 700 + 32; ++x) cursor += At(pixels, x, y) != At(pixels, 780, 20);
  }
  EXPECT_GT(cursor, 20);

  // A click on the box reaches the interface script, which closes it.
  MousePosition = {400, 260};
  RunFrames(*core, 2);
  core->m_Held = true;
  RunFrames(*core, 2);
  core->m_Held = false;
  RunFrames(*core, 2);
  EXPECT_FALSE(interface->IsMsgBoxShown());

  core->Destroy();
  CCore::SetInstance(nullptr);
  const std::string report = testsupport::ReadFile(m_Dir / "game/report.log");
  EXPECT_EQ(report.find("CInterface"), std::string::npos) << report;
  EXPECT_EQ(report.find("CMsgBox"), std::string::npos) << report;
  EXPECT_EQ(report.find("Curseur"), std::string::npos) << report;
}

// The demo's movie (built from Video\\intro.movie: a ramp from deep blue to orange over 30
// frames, with Ogg sound) through the core's video command: drawn centred at its size, and its
// end reaches the interface script as "End".
TEST_F(DemoTest, TheIntroMoviePlaysCentredAndItsEndReachesTheScript) {
  DemoCore* core = nullptr;
  ASSERT_NO_FATAL_FAILURE(core = CreateDemo());
  ASSERT_TRUE(core->PlayVideo("Video\\intro.hnm", -1, -1, -1, -1, ""));
  TickTasks();
  ASSERT_TRUE(CCoreTestPeer::VideoPlaying(*core))
      << testsupport::ReadFile(m_Dir / "game/report.log");
  ASSERT_NE(CCoreTestPeer::Video(*core), nullptr);
  ASSERT_NE(CCoreTestPeer::Video(*core)->GetMovie(), nullptr);
  // Mid-movie: the movie runs on its own clock, the frames as fast as they come.
  for (int i = 0; i < 20000 && CCoreTestPeer::VideoPlaying(*core) &&
                  CCoreTestPeer::Video(*core)->GetMovie()->GetCurFrame() < 12;
       ++i) {
    TickTasks();
  }
  ASSERT_TRUE(CCoreTestPeer::VideoPlaying(*core));
  const std::vector<std::uint32_t> pixels = Frame("movie.png");
  // The picture's centre lies on the ramp (within the codec's tolerance and the 16-bit screen);
  // black borders around the 320 x 240 picture.
  const std::uint32_t centre = At(pixels, 400, 300);
  const int red = int(centre >> 16 & 0xFF), green = int(centre >> 8 & 0xFF),
            blue = int(centre & 0xFF);
  const double t = (red - 20) / 220.0;
  EXPECT_GT(t, 0.1) << std::hex << centre;
  EXPECT_LT(t, 0.9) << std::hex << centre;
  EXPECT_NEAR(green, 40 + t * 100, 16) << std::hex << centre;
  EXPECT_NEAR(blue, 160 - t * 140, 16) << std::hex << centre;
  EXPECT_EQ(At(pixels, 250, 190), At(pixels, 400, 300) & 0xFFFFFF);
  EXPECT_EQ(At(pixels, 100, 300), 0u);
  EXPECT_EQ(At(pixels, 400, 100), 0u);

  for (int i = 0; i < 20000 && CCoreTestPeer::VideoPlaying(*core); ++i) TickTasks();
  EXPECT_FALSE(CCoreTestPeer::VideoPlaying(*core));
  RunFrames(*core, 5);
  core->Destroy();
  CCore::SetInstance(nullptr);
  const std::string report = testsupport::ReadFile(m_Dir / "game/report.log");
  EXPECT_NE(report.find("ActionNotify"), std::string::npos) << report;
  EXPECT_NE(report.find(" End"), std::string::npos) << report;
}

// The menu's main page over its background, with the panel its script makes and hands to the
// page: the list of saves with its background and scroll bar, the volume slider over its track and
// the hall's card text with its link, all drawn in a frame kept as a PNG.
TEST_F(DemoTest, TheMainPageShowsTheListSliderAndLinkTextItsScriptMakes) {
  DemoCore* core = nullptr;
  ASSERT_NO_FATAL_FAILURE(core = CreateDemo());
  CCoreTestPeer::RootInterface(*core)->CloseMsgBox();
  // The menu screen's script makes the page; opening it runs the page's script.
  ASSERT_TRUE(core->BuildMenu());
  ASSERT_TRUE(core->GetMenu()->ActivePage("Main"));
  CPage* page = core->GetMenu()->FindPagePtr("Main");
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->GetItems().size(), 4u);
  auto* list = dynamic_cast<CLstBoxItem*>(page->FindItemPtr("DemoSaves"));
  auto* doc = dynamic_cast<CLinkTextItem*>(page->FindItemPtr("DemoDoc"));
  ASSERT_NE(list, nullptr);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(list->GetLineCount(), 16);
  EXPECT_EQ(list->GetSelection(), 2);
  ASSERT_EQ(doc->GetEntries().size(), 1u);
  EXPECT_EQ(doc->GetEntries()[0].m_Card, 110);
  core->SetMenuShown(true);

  MousePosition = {790, 590};
  RunFrames(*core, 5);
  testsupport::ExpectMainPagePanel(Frame("page.png", "QZR_KEEP_PAGE_FRAME"));

  // Closed, the page deletes its items and they leave the registry; the next opening makes them
  // again.
  page->Close();
  EXPECT_TRUE(page->GetItems().empty());
  EXPECT_EQ(core->GetRegisteredItem("DemoSaves"), nullptr);
  ASSERT_TRUE(page->Open());
  EXPECT_EQ(page->GetItems().size(), 4u);
  EXPECT_NE(core->GetRegisteredItem("DemoSaves"), nullptr);

  core->Destroy();
  CCore::SetInstance(nullptr);
  const std::string report = testsupport::ReadFile(m_Dir / "game/report.log");
  EXPECT_EQ(report.find("Erreur"), std::string::npos) << report;
}

// The demo's places (Lvl\\Demo.lvl, packed from Lvl\\Demo.level): the start script enters the
// hall facing the door, the decor's ambience loops, and a click on the door takes the player to
// the garden; the scene scripts log their handlers in order.
TEST_F(DemoTest, TheStartScriptEntersTheHallAndTheDoorLeadsToTheGarden) {
  DemoCore* core = nullptr;
  m_Time = std::make_unique<SteppedTime>();
  ASSERT_NO_FATAL_FAILURE(core = CreateDemo());
  core->m_SteppedMs = &m_Time->m_Ms;
  // The greeting box goes first, as the player closes it.
  ASSERT_NO_FATAL_FAILURE(CloseGreeting(*core));

  ASSERT_EQ(ScriptExecuteScript("Scp\\Start.scp"), 0);
  // The door is straight ahead: the mouse at the centre is over it.
  MousePosition = {400, 300};
  RunFrames(*core, 8);
  ASSERT_STREQ(core->GetCurSceneName(), "Warp_1");
  CDecor* decor = core->GetCurDecorPtr();
  ASSERT_NE(decor, nullptr);
  ASSERT_NE(decor->m_SoundManager, nullptr);
  EXPECT_TRUE(decor->m_SoundManager->IsSndPlaying("wav\\door.wav"));
  // Pushed into the left margin, the view turns; back in the dead zone it stays.
  const C3DCamera& camera = CWarpItem::Statics().m_Camera;
  auto yaw = [&camera] {
    const C3DVector ahead =
        C3DMatrix(camera.m_Frame.GetOrientation(*RootFrame)).Transform(C3DVector(0, 0, 1));
    return std::atan2(ahead.x, ahead.z);
  };
  const float before = yaw();
  core->CenterView(false);  // the edge push, not the centred mouse
  // Far enough that the centre of the screen is off the door (8.5 degrees each side). Just past
  // the dead zone's edge the view turns slowly, so one slow frame cannot carry it much further.
  for (int frame = 0; frame < 2000 && std::fabs(yaw() - before) < 0.2f; ++frame) {
    MousePosition = {60, 300};
    RunFrames(*core, 1);
  }
  MousePosition = {400, 300};
  RunFrames(*core, 20);
  const float turned = yaw() - before;
  EXPECT_GT(std::fabs(turned), 0.2f);
  EXPECT_LT(std::fabs(turned), 0.5f);
  // The door's centre where the turned camera shows it.
  const C3DVector screen = OnScreen(camera, C3DVector(0, 0, 1000));
  ASSERT_GT(screen.x, 100.0f);
  ASSERT_LT(screen.x, 700.0f);
  const CMousePoint overDoor{std::int32_t(screen.x), std::int32_t(screen.y)};
  MousePosition = overDoor;
  RunFrames(*core, 3);
  EXPECT_EQ(MousePosition.x, overDoor.x);
  core->m_Held = true;
  RunFrames(*core, 2);
  core->m_Held = false;
  RunFrames(*core, 8);
  EXPECT_STREQ(core->GetCurSceneName(), "Warp_2");
  // The garden's panorama ahead: its sky above the horizon, its deck below.
  const std::vector<std::uint32_t> pixels = Frame("garden.png");
  // Textured, so told by hue: the sky blue (or a cloud's white), the wooden deck warm.
  const auto channels = [](std::uint32_t p) {
    return std::array<int, 3>{int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
  };
  const auto [skyR, skyG, skyB] = channels(At(pixels, 400, 100));
  EXPECT_TRUE(skyB >= skyR && skyB >= skyG && skyB > 0x80) << std::hex << At(pixels, 400, 100);
  const auto [deckR, deckG, deckB] = channels(At(pixels, 400, 520));
  EXPECT_TRUE(deckR > deckG && deckG >= deckB) << std::hex << At(pixels, 400, 520);

  core->Destroy();
  CCore::SetInstance(nullptr);
  const std::string report = testsupport::ReadFile(m_Dir / "game/report.log");
  std::size_t at = 0;
  for (const char* line : {"Hall Initialize", "Hall enter Door", "Hall click Door",
                           "Hall UnInitialize", "Garden Initialize"}) {
    const std::size_t found = report.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << report;
    at = found;
  }
  EXPECT_EQ(report.find("Erreur"), std::string::npos) << report;
}

// The same movie with its subtitles switched on and the sound pulled by a test audio device: the
// SubRip line shows in white near the bottom of the screen, and the movie's sound reaches the mix.
TEST_F(DemoTest, TheIntroMovieShowsItsSubtitleAndItsSoundReachesTheMix) {
  platform::OfflineAudioSystem audio;
  audio.AddDevice({false, {}, "Primary Sound Driver", "offline"});
  platform::SetAudioSystem(&audio);
  DemoCore* core = nullptr;
  ASSERT_NO_FATAL_FAILURE(core = CreateDemo());
  CCoreTestPeer::RootInterface(*core)->SetSubtitles(true);
  ASSERT_TRUE(core->PlayVideo("Video\\intro.hnm", -1, -1, -1, -1, "Video\\intro.srt"));
  TickTasks();
  ASSERT_TRUE(CCoreTestPeer::VideoPlaying(*core))
      << testsupport::ReadFile(m_Dir / "game/report.log");
  // The device pulls the mix as the frames run; the movie's sound stream clocks the pictures.
  double energy = 0;
  const auto pull = [&] {
    for (std::int16_t sample : audio.Render(441)) energy += double(sample) * sample;
  };
  for (int i = 0; i < 20000 && CCoreTestPeer::VideoPlaying(*core) &&
                  CCoreTestPeer::Video(*core)->GetMovie()->GetCurFrame() < 12;
       ++i) {
    TickTasks();
    if (i % 4 == 0) pull();
  }
  ASSERT_TRUE(CCoreTestPeer::VideoPlaying(*core));
  const std::vector<std::uint32_t> pixels = Frame("subtitle.png", "QZR_KEEP_SUBTITLE_FRAME");
  // The text's bottom sits at 95 % of the height (570), centred, on the black border below the
  // 320 x 240 picture; nothing bright lies lower or above its band.
  int bright = 0, left = 800, right = 0;
  for (int y = 500; y < 571; ++y) {
    for (int x = 0; x < 800; ++x) {
      if (At(pixels, x, y) != 0xFFFFFFu) continue;
      ++bright;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  EXPECT_GT(bright, 40);
  EXPECT_NEAR((left + right) / 2, 400, 12);
  for (int y = 575; y < 600; ++y) EXPECT_EQ(At(pixels, 400, y), 0u) << y;
  for (int y = 430; y < 480; ++y) EXPECT_EQ(At(pixels, 400, y), 0u) << y;

  for (int i = 0; i < 20000 && CCoreTestPeer::VideoPlaying(*core); ++i) {
    TickTasks();
    if (i % 4 == 0) pull();
  }
  EXPECT_FALSE(CCoreTestPeer::VideoPlaying(*core));
  // The theme under the two-second movie sums to some 1e11 here; silence to 0.
  EXPECT_GT(energy, 1e10);
  RunFrames(*core, 5);
  core->Destroy();
  CCore::SetInstance(nullptr);
  TheSoundManager().Close();
  TheSoundManager().Uninitialize();
  platform::SetAudioSystem(nullptr);
  const std::string report = testsupport::ReadFile(m_Dir / "game/report.log");
  EXPECT_NE(report.find(" End"), std::string::npos) << report;
}

// The garden's lamp (Spr\\GAxS_lamp.spw, made by spw_gen from its marker; it hangs 100 degrees
// left of the garden's view ahead, 5 above the horizon): turned towards it, the view shows it
// pulse, two frames differing around it and nowhere else; its hum (Wav\\lamp.wav, made by
// tone_gen) loops in the decor's sound manager beside the ambience; the mouse over it and a click
// on it reach the garden's script as "SpriteNotify".
TEST_F(DemoTest, TheGardenLampPulsesHumsAndAnswersTheMouse) {
  DemoCore* core = nullptr;
  ASSERT_NO_FATAL_FAILURE(core = CreateDemo());
  ASSERT_NO_FATAL_FAILURE(CloseGreeting(*core));
  ASSERT_EQ(ScriptExecuteScript("Scp\\Start.scp"), 0);
  MousePosition = {400, 300};
  RunFrames(*core, 4);
  core->SetStateLevel("Demo", "house", "Warp_2", "Front");
  RunFrames(*core, 8);
  ASSERT_STREQ(core->GetCurSceneName(), "Warp_2");
  auto* garden = dynamic_cast<CWarpScene*>(core->GetCurScenePtr());
  ASSERT_NE(garden, nullptr);
  const auto found =
      std::find_if(garden->Sprites().begin(), garden->Sprites().end(),
                   [](const CSpwItem* sprite) { return sprite->GetName() == "Lamp"; });
  ASSERT_NE(found, garden->Sprites().end());
  const CSpwItem* lamp = *found;

  // Facing 12 degrees right of the lamp, so that the mouse at the centre is off it.
  constexpr float kDegree = 3.14159265f / 180.0f;
  C3DCamera& camera = CWarpItem::Statics().m_Camera;
  garden->SetCurCamera(CQuaternion(C3DVector(std::sin(-88 * kDegree), 0, std::cos(-88 * kDegree)),
                                   C3DVector(0, -1, 0)),
                       C3DVector(0, 0, 0), camera.m_Fov);
  RunFrames(*core, 3);
  const C3DVector screen = OnScreen(
      camera, C3DVector(std::sin(-100 * kDegree) * std::cos(5 * kDegree), -std::sin(5 * kDegree),
                        std::cos(-100 * kDegree) * std::cos(5 * kDegree)));
  ASSERT_GT(screen.x, 150.0f);
  ASSERT_LT(screen.x, 380.0f);
  ASSERT_LT(screen.y, 300.0f);
  const int cx = int(screen.x), cy = int(screen.y);
  // The lamp is 10 to 17 degrees across, some 90 to 150 pixels here; the box holds it whole.
  constexpr int kBox = 110;
  auto inBox = [&](int x, int y) { return std::abs(x - cx) < kBox && std::abs(y - cy) < kBox; };
  auto lampColour = [](std::uint32_t c) {
    return std::abs(int(c >> 16 & 0xFF) - 250) < 12 && std::abs(int(c >> 8 & 0xFF) - 180) < 12 &&
           std::abs(int(c & 0xFF) - 60) < 12;
  };

  const std::int32_t firstFrame = lamp->GetCurrentAnimFrame();
  const std::vector<std::uint32_t> first = Frame("lamp1.png");
  for (int i = 0; i < 100 && lamp->GetCurrentAnimFrame() == firstFrame; ++i) RunFrames(*core, 1);
  ASSERT_NE(lamp->GetCurrentAnimFrame(), firstFrame);
  const std::vector<std::uint32_t> second = Frame("lamp2.png", "QZR_KEEP_LAMP_FRAME");
  int lit = 0, changed = 0, changedOutside = 0;
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      const bool differs = At(first, x, y) != At(second, x, y);
      if (!inBox(x, y)) {
        changedOutside += differs;
        EXPECT_FALSE(lampColour(At(second, x, y))) << x << "," << y;
        continue;
      }
      lit += lampColour(At(second, x, y));
      changed += differs;
    }
  }
  EXPECT_GT(lit, 2000) << "the lamp around " << cx << "," << cy;
  EXPECT_GT(changed, 100) << "frames " << firstFrame << " and " << lamp->GetCurrentAnimFrame();
  EXPECT_EQ(changedOutside, 0);

  // The hum plays in the decor's manager, the ambience beside it.
  CDecor* decor = core->GetCurDecorPtr();
  ASSERT_NE(decor, nullptr);
  ASSERT_NE(decor->m_SoundManager, nullptr);
  EXPECT_TRUE(decor->m_SoundManager->IsSndPlaying("Wav\\lamp.wav"));
  EXPECT_TRUE(decor->m_SoundManager->IsSndPlaying("wav\\door.wav"));

  // The mouse onto the lamp, then a click on it, once the view no longer centres the mouse (from
  // the next frame on).
  core->CenterView(false);
  RunFrames(*core, 1);
  MousePosition = {cx, cy};
  RunFrames(*core, 3);
  ASSERT_EQ(MousePosition.x, cx);
  core->m_Held = true;
  RunFrames(*core, 2);
  core->m_Held = false;
  RunFrames(*core, 3);

  core->Destroy();
  CCore::SetInstance(nullptr);
  const std::string report = testsupport::ReadFile(m_Dir / "game/report.log");
  const std::size_t entered = report.find("Garden SpriteNotify Lamp 1 0");
  ASSERT_NE(entered, std::string::npos) << report;
  const std::size_t clicked = report.find("Garden SpriteNotify Lamp 1 1", entered);
  ASSERT_NE(clicked, std::string::npos) << report;
  EXPECT_EQ(report.find("Garden SpriteNotify Lamp 1 1", clicked + 1), std::string::npos)
      << "one click while the button is held\n"
      << report;
  EXPECT_EQ(report.find("Erreur"), std::string::npos) << report;
}

}  // namespace
