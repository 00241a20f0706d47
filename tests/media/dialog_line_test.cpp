// Dialogue lines of the interface played through a real device object: the line's sound file
// from the text bank (the test file name mapped to its wave), a voice sound named after the line
// that plays once, ends, is destroyed and reaches the manager's owner.
#include <gtest/gtest.h>

#include "named_sound_fixture.h"
#include "support/core_test_peer.h"
#include "tools/text_bank_writer.h"
#include "ui/interface.h"

namespace soundtest {
namespace {

class DialogLineTest : public NamedSoundTest {
 protected:
  void SetUp() override {
    NamedSoundTest::SetUp();
    CTextBankWriter bank;
    bank.Add(7, "Hello", "Fichtest");
    bank.Add(8, "Bye", "wav\\bye.wav");
    WriteData("Txt\\bank.bin", bank.Build());
    ASSERT_TRUE(m_Core->Texts().Load("Txt\\bank.bin"));
    WriteTone("wav\\Fichtest.wav");
    WriteTone("wav\\bye.wav");
    m_Manager.SetScriptHandle(12);
  }
};

TEST_F(DialogLineTest, ALinePlaysOnceAsAVoiceSoundNamedAfterIt) {
  CInterface interface;
  ASSERT_TRUE(interface.PlayDialog("Anna", 1, 7, 0xFFFFFFFF, &m_Manager)) << Log();
  EXPECT_TRUE(interface.IsDialogPlaying());
  EXPECT_FALSE(m_Core->Input().CursorVisibility().m_Shown);
  ASSERT_TRUE(m_Manager.HasSound("7"));
  EXPECT_EQ(m_Manager.GetNameSnd("7")->GetCategory(), kSoundVoice);
  EXPECT_TRUE(m_Manager.IsSndPlaying("7"));
  Play();
  m_Manager.Update(100);
  EXPECT_FALSE(m_Manager.HasSound("7"));  // destroyed when it ended
  EXPECT_EQ(Notes(), (std::vector<std::string>{"7 01 1 @12"}));

  ASSERT_TRUE(interface.PlayDialog("Anna", 2, 8, 0xFFFFFFFF, &m_Manager));
  interface.StopDialog();
  EXPECT_FALSE(interface.IsDialogPlaying());
  EXPECT_TRUE(m_Core->Input().CursorVisibility().m_Shown);
}

// A line's end is told once the device has played its last frame, not when the mixer took it:
// its subtitle stays as long as the line is heard. Counted in the frames the device pulled: the
// end comes after the pull that follows the one holding the line's last frame.
TEST_F(DialogLineTest, ALineEndsOnceTheDeviceHasPlayedItsLastFrame) {
  constexpr std::uint32_t kLineFrames = 22050;  // one second
  constexpr std::uint32_t kPull = platform::kAudioMaxRenderFrames;
  WriteTone("wav\\Fichtest.wav", kLineFrames);
  CInterface interface;
  ASSERT_TRUE(interface.PlayDialog("Anna", 1, 7, 0xFFFFFFFF, &m_Manager)) << Log();
  std::uint32_t pulls = 0;
  while (g_Notes.empty() && pulls < 100) {
    m_System.Render(kPull);
    ++pulls;
    m_Manager.Update(100);
  }
  ASSERT_EQ(Notes(), (std::vector<std::string>{"7 01 1 @12"}));
  // Every frame was in a pull the device had played: the pulls before the last one.
  EXPECT_GE((pulls - 1) * kPull, kLineFrames);
  // And no later than that pull.
  EXPECT_LT((pulls - 2) * kPull, kLineFrames);
}

}  // namespace
}  // namespace soundtest
