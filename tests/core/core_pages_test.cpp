// Pages, the menu screen and movies in the core: the page stack through commands 0 and 1, the
// pages the queue may name, the "Menu" screen, the movie commands and the page, menu and movie
// steps of the frame.
#include "media/sound_manager_ex.h"
#include "places_fixture.h"
#include "print/print_manager.h"
#include "support/core_test_peer.h"
#include "ui/tga_item.h"
#include "world/level.h"

namespace placestest {
namespace {

// Fixture for the page tests: Queue hands a new page to the core through QueuePuzzle, and
// PointerText gives the decimal address text that the open-page commands in these tests carry as
// their argument.
class PagesTest : public PlacesTest {
 public:
  // A page made by the game and queued for opening.
  FakePage* Queue(const std::string& name, bool initAnswer = true) {
    // The page is created here but is deleted by the core, either when it closes or when the core
    // is destroyed, which is why every test can look for "<name>.Delete" in the log.
    auto* page = new FakePage(m_Log, name, initAnswer);
    // Queuing only adds a command; the page is initialised and opened by the next Frame, not by
    // this call.
    m_PlacesCore->QueuePuzzle(page);
    return page;
  }
  // Converts through std::uintptr_t so that the text is the same number the core parses back from
  // a queued open-page command, and a stranger's address can be forged in the same form.
  std::string PointerText(const CModule* page) const {
    return std::to_string(reinterpret_cast<std::uintptr_t>(page));
  }
};

TEST_F(PagesTest, PagesStackWithTheirInterfacesAndCloseInReverse) {
  // The bCenterMouse option must be on, or CenterView would not turn centring on, and the test
  // could not see centring switched off under a page and then restored.
  PlacesCore& core = Core({{"bCenterMouse", "1"}});
  CurrentLevel("lvl\\hall.lvl", "hall");
  core.CenterView(true);  // the centring in force over the level view
  FakePage* a = Queue("A");
  // One frame runs the queued open: Init, then the page's first Update and Draw in the same pass.
  Frame();
  EXPECT_EQ(CCoreTestPeer::CurPage(core), a);
  EXPECT_TRUE(CCoreTestPeer::PageOpen(core));
  EXPECT_TRUE(CCoreTestPeer::PageStack(core).empty());
  // Init comes before the first Update and Draw, and the root interface forgets its hovered widget
  // before the page is updated.
  const Entries wanted = {"A.Init", "Root.ForgetHovered", "A.Update", "A.Draw", "PageStep"};
  EXPECT_EQ(Seen(wanted), wanted);
  EXPECT_FALSE(CCoreTestPeer::MouseCentring(core));  // off under a page

  FakeInterface aInterface(m_Log, "AInterface");
  core.SetCurInterface(&aInterface);  // what page A shows its widgets with
  // Presses the left button this frame and keeps the previous state; the check after B closes
  // shows that the press is dropped rather than handed down to A.
  CCoreTestPeer::SetLeftButtonStates(core, true, core.Input().PreviousLeftButton());
  FakePage* b = Queue("B");
  Frame();
  // Opening B over A pushes A onto the stack together with the interface that was current, so that
  // A's interface can be put back later.
  ASSERT_EQ(CCoreTestPeer::PageStack(core).size(), 1u);
  EXPECT_EQ(CCoreTestPeer::PageStack(core)[0].m_Page, a);
  EXPECT_EQ(CCoreTestPeer::PageStack(core)[0].m_Interface, &aInterface);
  EXPECT_EQ(CCoreTestPeer::CurPage(core), b);

  // The interface is changed while B is current, to show that closing B restores A's saved
  // interface and does not keep whatever was current.
  core.SetCurInterface(m_Root);
  // The close is only queued; B is deleted and A becomes current again on the next Frame.
  core.StopPuzzle();
  Frame();
  EXPECT_TRUE(m_Log.Has("B.Delete"));
  EXPECT_EQ(CCoreTestPeer::CurPage(core), a);
  EXPECT_EQ(core.GetCurInterface(), &aInterface);
  EXPECT_TRUE(CCoreTestPeer::PageStack(core).empty());
  EXPECT_FALSE(core.Input().LeftButton());           // the closing click does not reach page A
  EXPECT_FALSE(CCoreTestPeer::MouseCentring(core));  // still under a page
  EXPECT_TRUE(m_Log.Has("A.Draw"));

  // Closing A empties the stack and resets the page flags, and the saved centring state is both
  // applied and cleared, which the checks below observe.
  core.StopPuzzle();
  Frame();
  EXPECT_TRUE(m_Log.Has("A.Delete"));
  EXPECT_EQ(CCoreTestPeer::CurPage(core), nullptr);
  EXPECT_FALSE(CCoreTestPeer::PageOpen(core));
  EXPECT_EQ(core.GetCurInterface(), &aInterface);   // left to the game
  EXPECT_TRUE(CCoreTestPeer::MouseCentring(core));  // back to what it was before A opened
  EXPECT_TRUE(CCoreTestPeer::SavedMouseCentring(core).empty());
  EXPECT_TRUE(CCoreTestPeer::CreatedPages(core).empty());
  core.SetCurInterface(m_Root);
}

// Init answers false here: the page must be deleted in the same pass, before any Update or Draw
// reaches it.
TEST_F(PagesTest, APageThatFailsToInitialiseIsClosedInTheSamePassUndrawn) {
  PlacesCore& core = Core();
  Queue("Broken", false);
  Frame();
  // Only keeps just the listed entries, in log order, so the expectation shows both that Delete
  // followed Init and that Update and Draw never happened.
  EXPECT_EQ(m_Log.Only({"Broken.Init", "Broken.Delete", "Broken.Update", "Broken.Draw"}),
            (Entries{"Broken.Init", "Broken.Delete"}));
  EXPECT_EQ(CCoreTestPeer::CurPage(core), nullptr);
  EXPECT_FALSE(CCoreTestPeer::PageOpen(core));
  EXPECT_TRUE(CCoreTestPeer::Commands(core).empty());
  EXPECT_TRUE(CCoreTestPeer::CreatedPages(core).empty());
}

TEST_F(PagesTest, StopPuzzleWithoutAPageOnlyClearsTheFlags) {
  PlacesCore& core = Core();
  // The page flag is forced on with no current page, so StopPuzzle has nothing to delete and can
  // only clear the flags.
  CCoreTestPeer::SetPageOpen(core, true);
  core.PausePuzzle();
  core.StopPuzzle();
  // Of the two calls only one leaves a command in the queue, and RunCommandQueue then drains it
  // without a frame.
  ASSERT_EQ(CCoreTestPeer::Commands(core).size(), 1u);
  core.RunCommandQueue();
  EXPECT_FALSE(CCoreTestPeer::PageOpen(core));
  EXPECT_FALSE(CCoreTestPeer::PagePaused(core));
  EXPECT_TRUE(CCoreTestPeer::Commands(core).empty());
}

TEST_F(PagesTest, ClosingTheLastPageBringsBackALevelViewUnloadedUnderIt) {
  PlacesCore& core = Core();
  CurrentLevel("lvl\\hall.lvl", "hall");
  // These script globals name the place that the level view returns to; the scene named here is
  // the one checked once the page has closed.
  ASSERT_TRUE(SetScriptGlobalString("CurLevelFile", "lvl\\hall.lvl"));
  ASSERT_TRUE(SetScriptGlobalString("CurLevel", "hall"));
  ASSERT_TRUE(SetScriptGlobalString("CurDecor", "entry"));
  ASSERT_TRUE(SetScriptGlobalString("CurScene", "Warp_2"));
  Queue("Map");
  Frame();
  // Pausing the page lets the frame choose the level view, which unloads the levels and sets the
  // restore mark checked below.
  core.PausePuzzle();
  Frame();  // the level view is chosen under the paused page: the levels go
  ASSERT_TRUE(CCoreTestPeer::Levels(core).empty());
  ASSERT_TRUE(CCoreTestPeer::RestoreLevelView(core));

  core.StopPuzzle();
  Frame();  // closed: the load and the change of place are queued and run next frame
  EXPECT_TRUE(m_Log.Has("Map.Delete"));
  EXPECT_FALSE(CCoreTestPeer::RestoreLevelView(core));
  // Two more frames let the queued load and the change of place run before the scene name is read.
  Frames(2);
  EXPECT_STREQ(core.GetCurSceneName(), "Warp_2");
}

// A command that names anything but a page handed over and not open yet does nothing, silently,
// as the null page's 0 does.
TEST_F(PagesTest, OnlyPagesHandedToTheCoreCanBeOpened) {
  // Each text below is tried as the argument of an open-page command: a page never handed over,
  // malformed text, a negative number, an empty string, a number too large for a pointer, the page
  // already open, and 0. Every one must leave the page and the stack untouched and log nothing.
  PlacesCore& core = Core();
  FakePage* open = Queue("Open");
  Frame();
  ASSERT_EQ(CCoreTestPeer::CurPage(core), open);
  FakePage stranger(m_Log, "Stranger");
  const std::string texts[] = {
      PointerText(&stranger), "12abc", "-1", "", "99999999999999999999999", PointerText(open), "0",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // Clearing the debugger output makes Log() show only what this one command printed.
    m_Debugger.clear();
    core.QueueCommand(CoreCommand(CoreCommand::kOpenPage, {text.c_str()}));
    Frame();
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(CCoreTestPeer::CurPage(core), open);
    EXPECT_TRUE(CCoreTestPeer::PageStack(core).empty());
  }
  // A null page travels as 0.
  m_Debugger.clear();
  // Queuing a null page goes through the same path as the text "0" and must be just as silent.
  core.QueuePuzzle(nullptr);
  Frame();
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(CCoreTestPeer::CurPage(core), open);
}

TEST_F(PagesTest, APageClosedOnceCannotBeOpenedAgainByAnOldCommand) {
  PlacesCore& core = Core();
  FakePage* page = Queue("Once");
  const std::string text = PointerText(page);
  Frame();
  // The stop is queued before the old open command, so the page is deleted first; the open that
  // follows then names a page the core no longer holds.
  core.StopPuzzle();
  core.QueueCommand(CoreCommand(CoreCommand::kOpenPage, {text.c_str()}));
  m_Debugger.clear();
  Frame();
  EXPECT_TRUE(m_Log.Has("Once.Delete"));
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(CCoreTestPeer::CurPage(core), nullptr);
}

TEST_F(PagesTest, ShutDownDeletesEveryPageOpenOrStillQueued) {
  PlacesCore& core = Core();
  Queue("Under");
  Frame();
  Queue("Over");
  Frame();
  Queue("Waiting");
  // Waiting is still only queued: Under is on the stack and Over is current.
  ASSERT_EQ(CCoreTestPeer::PageStack(core).size(), 1u);
  m_Log.Clear();
  core.Destroy();
  // Destroy deletes the current page, then the pages under it from the top of the stack down, and
  // then the pages still queued.
  const Entries wanted = {"Over.Delete", "Under.Delete", "Waiting.Delete"};
  EXPECT_EQ(Seen(wanted), wanted);
  EXPECT_TRUE(CCoreTestPeer::CreatedPages(core).empty());
}

TEST_F(PagesTest, APageStepGivesWayToAChangeOfPlace) {
  PlacesCore& core = Core();
  Queue("Diary");
  Frame();
  // In an ordinary page frame the page draws before the interface-draw hooks and the root
  // interface draw.
  const Entries wanted = {"Diary.Draw", "BeforeInterfaceDraw", "Root.Draw", "AfterInterfaceDraw"};
  EXPECT_EQ(Seen(wanted), wanted);
  CCoreTestPeer::SetPlaceChangePending(
      core, true);  // made pending during the frame, after the place step
  m_Log.Clear();
  // With a change of place pending, PageStep still updates and draws the page, then starts
  // transition 10 and answers 1 to end the frame there.
  EXPECT_EQ(core.PageStep(), 1);
  EXPECT_EQ(m_Log.Entries(),
            (Entries{"Diary.Update", "Diary.Draw", "Transition 10", "PageStep ends"}));
  CCoreTestPeer::SetPlaceChangePending(core, false);
}

TEST_F(PagesTest, TheMenuIsBuiltFromItsScript) {
  // The menu script sets a global in its Initialize, so the test can tell that BuildMenu ran the
  // script rather than only creating the screen.
  WriteData("CMN/CMN/Scp/BUILDMENU.scp",
            "BUILDMENU = {}\nfunction BUILDMENU.Initialize() MenuBuilt = 1 end\n");
  PlacesCore& core = Core();
  ASSERT_TRUE(core.BuildMenu()) << Log();
  // BuildMenu stops every sound, starts transition 25, makes a new menu and creates it from the
  // BUILDMENU script.
  EXPECT_EQ(m_Log.Entries(), (Entries{"CoreSound.StopAll", "Transition 25", "NewMenu",
                                      "Menu.Create Menu scp\\BUILDMENU.scp '' 100"}));
  bool built = false;
  EXPECT_TRUE(GetScriptGlobalBool("MenuBuilt", built));
  EXPECT_TRUE(built);

  // Built again, the same screen is created again.
  m_Log.Clear();
  ASSERT_TRUE(core.BuildMenu());
  EXPECT_FALSE(m_Log.Has("NewMenu"));

  // With creation made to fail and no menu kept, BuildMenu makes a new menu, deletes it after the
  // failed Create, and leaves GetMenu null.
  m_Places.m_MenuCreates = false;
  CCoreTestPeer::SetMenu(core, nullptr);
  m_Log.Clear();
  EXPECT_FALSE(core.BuildMenu());
  EXPECT_TRUE(m_Log.Has("Menu.Delete"));
  EXPECT_EQ(core.GetMenu(), nullptr);
}

TEST_F(PagesTest, AMessageBoxFreezesTheMenuScreen) {
  PlacesCore& core = Core();
  CCoreTestPeer::SetMenu(core, RetiredPtr<CMenu>(new FakeMenu(m_Log, true)));
  core.SetMenuShown(true);
  Frame();
  // Root.Draw is in the filter but not in the expected list: while the menu screen is shown, the
  // menu is drawn and the root interface is not.
  EXPECT_EQ(m_Log.Only({"MenuStep", "Menu.Update", "Menu.Draw", "Root.Draw"}),
            (Entries{"Menu.Update", "Menu.Draw", "MenuStep"}));
  m_Root->MarkMsgBoxShown(true);
  Frame();
  // While a message box is shown, the menu is drawn but not updated, so its widgets stay frozen
  // under the box.
  EXPECT_EQ(m_Log.Only({"MenuStep", "Menu.Update", "Menu.Draw"}),
            (Entries{"Menu.Draw", "MenuStep"}));
  m_Root->MarkMsgBoxShown(false);

  CCoreTestPeer::SetMenu(core, nullptr);  // shown but gone: the step ends the frame
  Frame();
  EXPECT_TRUE(m_Log.Has("MenuStep ends"));
  // When the step ends the frame this way, nothing is presented, so no Flip is logged.
  EXPECT_FALSE(m_Log.Has("Flip"));
}

TEST_F(PagesTest, OneMovieAtATime) {
  PlacesCore& core = Core();
  // Both plays are queued commands; the first runs on the next frame and the second finds a movie
  // already playing.
  core.PlayVideo("vid\\intro.hnm", 0, 37, 640, 400, "");
  core.PlayVideo("vid\\other.hnm", 0, 0, 640, 480, "");
  Entries frame = Frame();
  // The file name reaches Create upper-cased, followed by the given position and size.
  EXPECT_EQ(m_Log.Starting("Movie."), (Entries{"Movie.Create VID\\INTRO.HNM 0 37 640 400",
                                               "Movie.Start", "Movie.Update", "Movie.Draw"}));
  EXPECT_EQ(CCoreTestPeer::Commands(core).size(), 2u);  // the second waits for the next frame
  EXPECT_TRUE(Has(frame, "Flip"));
  // A movie frame presents its own picture and skips the scene step.
  EXPECT_FALSE(Has(frame, "SceneStep"));

  frame = Frame();
  // On the next frame the second play command runs, logs the already-playing error and creates
  // nothing.
  EXPECT_TRUE(Logged("Erreur( CCore \\ PlayVideo ) : Erreur une video est déja en lecture. !\n"));
  EXPECT_FALSE(Has(frame, "Movie.Create VID\\OTHER.HNM 0 0 640 480"));
  const Entries wanted = {"OnVideoStarting", "Movie.Update"};
  EXPECT_EQ(Seen(wanted), wanted);
  EXPECT_TRUE(CCoreTestPeer::Commands(core).empty());
}

TEST_F(PagesTest, AMovieThatCannotBeMadeLetsThePassGoOn) {
  struct Case {
    const char* what;
    bool memory;
    bool create;
    const char* line;
  } const cases[] = {
      {"allocation", false, true,
       "Erreur( CCore \\ PlayVideo ) : Erreur allocation objet video. !\n"},
      {"creation", true, false, "Erreur( CCore \\ PlayVideo ) : Erreur creation objet video. !\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlacesCore& core = Core();
    // m_NoMovieMemory makes the movie object's allocation fail, while m_Create false lets the
    // allocation succeed but makes Create fail; each case covers one of the two errors.
    m_Places.m_NoMovieMemory = !c.memory;
    m_Places.m_Movie.m_Create = c.create;
    core.PlayVideo("vid\\a.hnm", -1, -1, -1, -1, "");
    // A stop queued behind the failing play, with the page flag forced on, shows whether the queue
    // keeps running after the play fails.
    core.StopPuzzle();
    CCoreTestPeer::SetPageOpen(core, true);
    Frame();
    EXPECT_TRUE(Logged(c.line));
    EXPECT_FALSE(CCoreTestPeer::VideoPlaying(core));
    EXPECT_EQ(CCoreTestPeer::Video(core), nullptr);
    EXPECT_FALSE(CCoreTestPeer::PageOpen(core));  // the command behind ran in the same pass
    EXPECT_TRUE(CCoreTestPeer::Commands(core).empty());
    m_Places.m_NoMovieMemory = false;
    m_Places.m_Movie.m_Create = true;
  }
}

TEST_F(PagesTest, AFinishedMovieEndsWithItsNotificationAndResumesTheMenuMusic) {
  WriteData("CMN/CMN/Scp/Hall.scp",
            "HALL = {}\nfunction HALL.ActionNotify(name, event) LastMovie = name .. ' ' .. "
            "event end\n");
  PlacesCore& core = Core();
  FakeLevel& hall = CurrentLevel("lvl\\hall.lvl", "hall");
  // The new handle is tied to Hall.scp and given to the current scene, so the movie's end event
  // reaches HALL.ActionNotify and sets LastMovie.
  const std::int32_t script = CScriptManager::NewHandle();
  ASSERT_TRUE(core.Scripts().CreateScript(nullptr, script, "Scp\\Hall.scp"));
  hall.Scene("entry", "Warp_1").SetScriptId(script);
  CCoreTestPeer::SetMenu(core, RetiredPtr<CMenu>(new FakeMenu(m_Log, true)));
  // Subtitles are switched on so that the subtitle file given to PlayVideo is passed to the movie.
  m_Root->SetSubtitles(true);
  // The mouse is placed off centre, so the check after the stop shows that it is moved to 320,240,
  // half of the 640x480 the -1 size became.
  MousePosition = {3, 4};

  // A width and height of -1 become 640 and 480, as the Create entry below shows.
  core.PlayVideo("vid\\bridge.hnm", 0, 0, -1, -1, "sub\\bridge.txt");
  Frame();
  // Starting a movie with no page open stops the dialog, saves the scene's warp state and the
  // game, makes the movie, pauses the menu music, starts the movie and then runs a first movie
  // frame that still updates the scene's sounds.
  const Entries starting = {"OnVideoStarting",
                            "Root.StopDialog",
                            "hall.SaveWarpState",
                            "SaveStore.UpdateGame",
                            "Movie.Create VID\\BRIDGE.HNM 0 0 640 480",
                            "Movie.SubTitles sub\\bridge.txt",
                            "Menu.PauseSound Music",
                            "Movie.Start",
                            "entry.UpdateSounds",
                            "Movie.Update",
                            "Movie.Draw",
                            "CoreSound.Update",
                            "Flip",
                            "VideoStep ends"};
  EXPECT_EQ(Seen(starting), starting);
  EXPECT_TRUE(CCoreTestPeer::RestoreLevelView(core));
  EXPECT_EQ(CCoreTestPeer::Video(core)->GetScriptId(),
            script);  // the level view's scene hears of it

  // With ambient sound turned off during movies, the scene's sounds are no longer updated on movie
  // frames.
  core.SetAmbientDuringVideo(false);
  Frame();
  EXPECT_FALSE(m_Log.Has("entry.UpdateSounds"));

  // Once the movie reports it has finished, the frame only queues the stop, which runs on the next
  // frame.
  m_Places.m_Movie.m_Status = CVideoItem::kFinished;
  Frame();
  EXPECT_EQ(CCoreTestPeer::Commands(core).size(), 1u);  // the stop waits for the next frame
  EXPECT_TRUE(m_Log.Has("VideoStep ends"));
  Frame();
  // The stop deletes the movie, resumes the menu music, runs the scene step again and sends the
  // End event, named with the upper-cased file, to the script handle the movie carried.
  const Entries stopping = {
      "Movie.Stop",     "Movie.Delete", "Menu.ResumeSound Music",
      "OnVideoStopped", "SceneStep",    "Event " + std::to_string(script) + " VID\\BRIDGE.HNM End"};
  EXPECT_EQ(Seen(stopping), stopping);
  std::string heard;
  EXPECT_TRUE(GetScriptGlobalString("LastMovie", heard));
  EXPECT_EQ(heard, "VID\\BRIDGE.HNM End");
  EXPECT_EQ(MousePosition.x, 320);
  EXPECT_EQ(MousePosition.y, 240);
  EXPECT_FALSE(CCoreTestPeer::RestoreLevelView(core));
  EXPECT_FALSE(CCoreTestPeer::MenuMusicPausedForVideo(core));

  // Stopping when nothing plays does nothing.
  core.StopVideo();
  Frame();
  EXPECT_FALSE(m_Log.Has("OnVideoStopped"));
}

TEST_F(PagesTest, AMovieOverAPageOrTheMenuTalksToTheInterfaceScript) {
  PlacesCore& core = Core();
  CurrentLevel("lvl\\hall.lvl", "hall");
  Queue("Credits");
  Frame();
  core.PlayVideo("vid\\credits.hnm", 0, 0, 320, 200, "sub\\credits.txt");
  Frame();
  ASSERT_NE(CCoreTestPeer::Video(core), nullptr);
  EXPECT_EQ(CCoreTestPeer::Video(core)->GetScriptId(),
            CCoreTestPeer::RootInterface(core)->GetScriptId());
  EXPECT_FALSE(m_Log.Has("hall.SaveWarpState"));  // a page is current: the level view stays
  EXPECT_FALSE(m_Log.Has("Movie.SubTitles sub\\credits.txt"));  // subtitles are off
  EXPECT_FALSE(CCoreTestPeer::MenuMusicPausedForVideo(core));   // no menu screen
  EXPECT_FALSE(m_Log.Has("Credits.Draw"));

  // The movie item reports it plays only once started.
  CCoreTestPeer::SetVideoPlaying(core, false);
  Frame();
  EXPECT_TRUE(m_Log.Has("Movie.Draw"));
}

TEST_F(PagesTest, TheGameIsAskedEveryMovieFrameWhetherToStopIt) {
  PlacesCore& core = Core();
  core.PlayVideo("vid\\intro.hnm", 0, 0, -1, -1, "");
  Frame();
  // Each movie frame asks the game, by the upper-cased file name, whether to stop.
  EXPECT_TRUE(m_Log.Has("ShouldStopVideo VID\\INTRO.HNM 1"));
  EXPECT_TRUE(m_Log.Has("Movie.Draw"));
  Frame();
  EXPECT_TRUE(m_Log.Has("ShouldStopVideo VID\\INTRO.HNM 1"));  // again next frame

  // Once the game answers yes, that frame draws nothing and queues the stop.
  core.m_StopMovie = true;
  Frame();
  EXPECT_FALSE(m_Log.Has("Movie.Draw"));
  EXPECT_EQ(CCoreTestPeer::Commands(core).size(), 1u);  // the stop waits for the next frame
  Frame();
  EXPECT_TRUE(m_Log.Has("Movie.Stop"));
  EXPECT_TRUE(m_Log.Has("OnVideoStopped"));
  EXPECT_FALSE(CCoreTestPeer::VideoPlaying(core));
  EXPECT_FALSE(m_Log.Has("ShouldStopVideo VID\\INTRO.HNM 1"));  // no movie, no question
}

}  // namespace
}  // namespace placestest
