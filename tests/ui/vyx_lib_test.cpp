// The sprite library's start for the engine: the pixel-format block of each screen layout, a
// start made once, and the file callbacks over the file manager, reading in pieces with the
// current decor's sounds updated before each.
#include "ui/vyx_lib.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/core_test_peer.h"
#include "ui/sprite_fixture.h"
#include "world/decor.h"
#include "world/level.h"

namespace {

// A decor that notes where the open file stands at each sound update.
class SoundDecor : public CDecor {
 public:
  // Notes the watched handle's file position at each sound update, or -1 while no handle is
  // watched.
  void UpdateSounds() override {
    m_At.push_back(m_Watched != 0 ? CCore::GetInstance()->Files().Tell(m_Watched) : -1);
  }
  std::uint32_t m_Watched = 0;
  std::vector<std::int32_t> m_At;
};

class DecorLevel : public CLevel {
 public:
  // A level whose current decor is the one given.
  explicit DecorLevel(CDecor* decor) : m_Decor(decor) {}
  CDecor* GetCurDecorPtr() override { return m_Decor; }
  CDecor* m_Decor;
};

class VyxLibTest : public uitest::SpriteTest {
 protected:
  // Registers the level as "hall", makes it current and marks it so, which lets the file callbacks
  // reach m_Decor's UpdateSounds.
  void MakeDecorCurrent() {
    CCoreTestPeer::AddLevel(*m_Core, "hall", std::make_unique<DecorLevel>(&m_Decor));
    CCoreTestPeer::SetCurLevel(*m_Core, "hall");
    CCoreTestPeer::SetLevelCurrent(*m_Core, true);
  }
  // The file manager is the user pointer each callback receives.
  void* Files() { return &m_Core->Files(); }
  SoundDecor m_Decor;
};

TEST(VyxPixelFormat, TheBlockOfEachScreenLayout) {
  struct Case {
    std::uint32_t format;
    VyxPixelFormat block;
  };
  const Case cases[] = {{kPixelFormatR5G6B5, {0, 11, 3, 5, 2, 0, 3, 0}},
                        {kPixelFormatR5G5B5, {1, 10, 3, 5, 3, 0, 3, 0}},
                        {kPixelFormatA8R8G8B8, {2, 16, 0, 8, 0, 0, 0, 0}},
                        {kPixelFormatX8R8G8B8, {2, 16, 0, 8, 0, 0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const VyxPixelFormat block = MakeVyxPixelFormat(CPixelFormat(c.format));
    // Only the first 7 bytes of each block are compared; the 8th is left out.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block), 7),
              std::string(reinterpret_cast<const char*>(&c.block), 7));
  }
  // A format with only 16 bits per pixel set gets mode 1, as the 5-5-5 layout does, and a red loss
  // of 8.
  CPixelFormat empty;
  empty.m_BitsPerPixel = 16;
  EXPECT_EQ(MakeVyxPixelFormat(empty).mode, 1);
  EXPECT_EQ(MakeVyxPixelFormat(empty).red_loss, 8);
}

TEST_F(VyxLibTest, ASecondStartWhileStartedDoesNothing) {
  WriteSprite("vyx\\Arrow.vyx", uitest::SpriteFile(1, 3, 2));
  std::vector<std::uint8_t> body(4096);
  Vyx_Release();  // behind the start-up's back: only ReleaseVyxLib lets it start again
  EXPECT_TRUE(InitializeVyxLib());
  // InitializeVyxLib answered true without starting anything, so the load fails; after
  // ReleaseVyxLib a real start lets the same load succeed, with the name in lower case against the
  // written "Arrow.vyx".
  EXPECT_NE(Vyx_Load("vyx\\arrow.vyx", body.data()), VYX_OK);
  ReleaseVyxLib();
  EXPECT_FALSE(VyxLibStarted());
  ASSERT_TRUE(InitializeVyxLib());
  EXPECT_EQ(Vyx_Load("vyx\\arrow.vyx", body.data()), VYX_OK);
  EXPECT_EQ(Log(), "");
}

TEST_F(VyxLibTest, The32BitArgbFormatOfHardwareDrawingStarts) {
  ReleaseVyxLib();
  CDisplayFacts facts = m_Core->Display();
  // Sprite textures in 32-bit ARGB, which the block table maps like X8R8G8B8.
  facts.m_SpriteTextureFormat = CPixelFormat(kPixelFormatA8R8G8B8);
  CCoreTestPeer::SetDisplay(*m_Core, facts);
  EXPECT_TRUE(InitializeVyxLib());
  EXPECT_TRUE(VyxLibStarted());
  EXPECT_EQ(Log(), "");
}

TEST_F(VyxLibTest, ALongReadGoesInPiecesWithTheSoundsUpdatedBeforeEach) {
  MakeDecorCurrent();
  std::string bytes(600000, '\0');
  // i * 7 gives a pattern in which a misplaced piece would show.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
  WriteSprite("vyx\\Big.vyx", bytes);
  const intptr_t handle = CVyx::OpenSpriteCB("vyx\\big.vyx", Files());
  ASSERT_NE(handle, 0);
  m_Decor.m_Watched = std::uint32_t(handle);
  std::vector<char> buffer(600000);
  // A size of 0 reads the whole 600000 bytes here, in pieces: the sound update runs at positions
  // 0, 256000 and 512000, before pieces of 256000, 256000 and 88000.
  EXPECT_EQ(CVyx::ReadSpriteCB(handle, buffer.data(), 0, Files()), 600000u);
  EXPECT_EQ(m_Decor.m_At, (std::vector<std::int32_t>{0, 256000, 512000}));
  EXPECT_EQ(std::string(buffer.data(), buffer.size()), bytes);
  EXPECT_EQ(CVyx::ReadSpriteCB(handle, buffer.data(), 0, Files()), 0u);  // nothing left
  EXPECT_EQ(CVyx::CloseSpriteCB(handle, Files()), 0);
}

TEST_F(VyxLibTest, AShortReadAnswersNothing) {
  WriteSprite("vyx\\Short.vyx", std::string(600, 'x'));
  const intptr_t handle = CVyx::OpenSpriteCB("vyx\\short.vyx", Files());
  ASSERT_NE(handle, 0);
  std::vector<char> buffer(1000);
  // Asking for 1000 bytes of a 600-byte file answers 0 rather than the 600 there are.
  EXPECT_EQ(CVyx::ReadSpriteCB(handle, buffer.data(), 1000, Files()), 0u);
  CVyx::CloseSpriteCB(handle, Files());
  EXPECT_EQ(CVyx::ReadSpriteCB(handle, buffer.data(), 10, Files()), 0u);  // closed handle
}

TEST_F(VyxLibTest, AMissingFileLogsTheOpenLine) {
  // The open answers 0, the handle no file has.
  EXPECT_EQ(CVyx::OpenSpriteCB("vyx\\missing.vyx", Files()), 0);
  EXPECT_EQ(Log(), "Erreur( CVyx \\ OpenSpriteCB ) : Ouverture fichier impossible !\n");
}

}  // namespace
