// The script functions of screen items, run from scripts through the real host: creation of
// each class with its constants, lookups, lines, colours, notifications, visibility and
// destruction, and the answers for names of another class or none.
#include "scriptapi/api_items.h"

#include <tolua++.h>

#include <array>
#include <memory>
#include <string>

#include "items_fixture.h"
#include "platform/picture/jpeg.h"
#include "support/core_test_peer.h"
#include "tools/text_bank_writer.h"
#include "ui/button_item.h"
#include "ui/interface.h"
#include "ui/jpeg_item.h"
#include "ui/link_text_item.h"
#include "ui/lstbox_item.h"
#include "ui/menu.h"
#include "ui/slider_item.h"
#include "ui/tga_item.h"
#include "ui/txt_item.h"
#include "ui/vyx_item.h"
#include "world/decor.h"
#include "world/level.h"
#include "world/scene.h"

namespace {

// Counts the set-visible calls it receives.
class CountingItem : public CItem {
 public:
  // Each call is counted and then passed on, so visibility stays real. This tells
  // SetVisibleItemCond, which skips calls that change nothing, from SetVisibleItem, which calls
  // every time.
  explicit CountingItem(const char* name) : CItem(kItemTxt) { Init(name, 0, 0, 0.1f, 0.1f); }
  void SetVisible(bool visible) override {
    ++m_Calls;
    CItem::SetVisible(visible);
  }
  int m_Calls = 0;
};

// A current scene holding one item, "Door", through a level and decor of its own.
class ZoneScene : public CScene {
 public:
  // The comparison is exact, so only "Door" is found. 'Window' answers -1 in the zone test.
  CItem* FindItem(const char* name) override {
    return m_Door.GetName() == name ? &m_Door : nullptr;
  }
  CountingItem m_Door{"Door"};
};
// The decor and the level each hold the next link by value. The level therefore owns the scene
// that the core reaches through GetCurDecorPtr and CurScene.
class SceneDecor : public CDecor {
 public:
  CScene* CurScene() override { return &m_Scene; }
  ZoneScene m_Scene;
};
class SceneLevel : public CLevel {
 public:
  CDecor* GetCurDecorPtr() override { return &m_Decor; }
  SceneDecor m_Decor;
};

class ApiItemsTest : public scripttest::ItemsTest {
 protected:
  // Every sprite is written before any script runs. Text id 10 is banked as "Play", which the
  // button and text tests expect for that id.
  void SetUp() override {
    ItemsTest::SetUp();
    WriteSprite("vyx\\Gem.vyx", uitest::SpriteFile(4, 32, 24));
    WriteSprite("vyx\\Still.vyx", uitest::SpriteFile(1, 16, 12));
    // 400 x 300 on the 800 x 600 reference: half the screen each way.
    WriteSprite("vyx\\LstBack.vyx", uitest::SpriteFile(1, 400, 300));
    // The scroll bar's parts, told apart by their widths.
    WriteSprite("Vyx\\Test_ButtonUp.vyx", uitest::SpriteFile(3, 20, 24));
    WriteSprite("Vyx\\Test_ButtonDown.vyx", uitest::SpriteFile(3, 22, 24));
    WriteSprite("Vyx\\Test_Slider.vyx", uitest::SpriteFile(3, 18, 30));
    WriteSprite("vyx\\Button.vyx", uitest::SpriteFile(3, 40, 20));
    WriteSprite("vyx\\Knob.vyx", uitest::SpriteFile(1, 20, 20));
    CTextBankWriter bank;
    bank.Add(10, "Play");
    WriteData("Txt\\bank.bin", bank.Build());
    ASSERT_TRUE(m_Core->Texts().Load("Txt\\bank.bin"));
  }

  // A uniform grey picture of width * height * 3 bytes is compressed at quality 95. An empty
  // result stops only this helper, so callers go on unless the assertion is checked.
  void WriteJpeg(const std::string& name, std::uint32_t width, std::uint32_t height) {
    const std::string rgb(std::size_t(width) * height * 3, char(128));
    const std::string data =
        platform::JpegCompress(reinterpret_cast<const std::uint8_t*>(rgb.data()), width, height,
                               width * 3, platform::JpegColor::kBgr, 95);
    ASSERT_FALSE(data.empty());
    WriteSprite(name, data);
  }
  // A list box of five lines, "Lst", made by the script.
  void MakeList() {
    ASSERT_EQ(Answer("r = GetItemName(CreateLstBoxItem('Lst', 'vyx\\\\LstBack.vyx', 0, 0.3, 0.2, "
                     "0.1, 0.1))"),
              "Lst");
    for (int i = 0; i < 5; ++i) Answer("r = AddLstLine('Lst', 'line " + std::to_string(i) + "')");
  }
};

// Registered finds "gem" for "Gem", so the registry lookup ignores case. Without a current
// interface the width is 32 / 640 = 0.05.
TEST_F(ApiItemsTest, VyxItemsAreMadeOnceByNameAgainstTheInterfacesReferenceSize) {
  EXPECT_EQ(Answer("a = CreateVyxItem('Gem', 'vyx\\\\Gem.vyx', 100, 0.25, 0.5, 7)\n"
                   "r = GetItemName(a)"),
            "Gem");
  auto* gem = Registered<CVyxItem>("gem");
  ASSERT_NE(gem, nullptr);
  // No interface: a 640 x 480 reference.
  EXPECT_FLOAT_EQ(gem->GetWidth(), 32.0f / 640.0f);
  EXPECT_FLOAT_EQ(gem->GetX(), 0.25f);
  EXPECT_EQ(gem->m_FrameDelay, 100);
  // The second call names another file and answers the first item.
  EXPECT_EQ(Answer("b = CreateVyxItem('GEM', 'vyx\\\\Still.vyx', 0, 0, 0, 0)\nr = (a == b) and 1"),
            "1");
  EXPECT_EQ(CCoreTestPeer::RegisteredItems(*m_Core).size(), 1u);
  EXPECT_EQ(gem->m_FrameCount, 4);
  // The name is looked up before the file is read at all: even no file answers the first item.
  EXPECT_EQ(Answer("c = CreateVyxItem('gem', nil, 0, 0, 0, 0)\nr = (a == c) and 1"), "1");

  // A default CInterface is laid out for 800 x 600, so the 16-pixel sprite is 16 / 800 = 0.02
  // wide. It lives on the stack, so it stops being current before the test ends.
  CInterface game;  // laid out for 800 x 600
  m_Core->SetCurInterface(&game);
  EXPECT_EQ(Answer("r = GetItemName(CreateVyxItem('Small', 'vyx\\\\Still.vyx', 0, 0, 0, 0))"),
            "Small");
  EXPECT_FLOAT_EQ(Registered<CVyxItem>("Small")->GetWidth(), 16.0f / 800.0f);
  m_Core->SetCurInterface(nullptr);
}

// Each chunk fails for another reason: a missing file, a nil name, a missing slider sprite, no
// sprite and no text, a missing JPEG or a link longer than allowed. Each answers nil, and the
// registry stays empty after every one.
TEST_F(ApiItemsTest, ItemsThatCannotBeMadeAreNilAndNotRegistered) {
  const char* const kChunks[] = {
      "r = CreateVyxItem('Lost', 'vyx\\\\Missing.vyx', 1, 0, 0, 0)",
      "r = CreateVyxItem(nil, 'vyx\\\\Gem.vyx', 1, 0, 0, 0)",
      "r = CreateVerticalSliderItem('Lost', 'vyx\\\\Missing.vyx', 0, 0, 0.1, 0.5)",
      "r = CreateButtonItem('Lost', '', -1, 0, 0, 0, 0, 0, 640, 480)",  // neither sprite nor text
      "r = CreateJpegItem('Lost', 'Missing.jpg', 0, 0, 0.5, 0.5)",
      "r = CreateLinkTextItem('Lost', '@1234567890123456[too long]', 0, 0, 0, 0.5, 0.5)",
  };
  for (const char* chunk : kChunks) {
    EXPECT_EQ(Answer(chunk), "nil") << chunk;
    EXPECT_TRUE(CCoreTestPeer::RegisteredItems(*m_Core).empty()) << chunk;
  }
}

// The log is cleared before each chunk, so the "Argument invalide" found belongs to that chunk.
TEST_F(ApiItemsTest, ACreationGivenNilForATextIsRefusedWithItsLine) {
  const char* const kChunks[] = {
      "r = CreateLstBoxItem(nil, 'vyx\\\\LstBack.vyx', 0, 0, 0, 0.1, 0.1)",
      "r = CreateLstBoxItem('L', nil, 0, 0, 0, 0.1, 0.1)",
      "r = CreateButtonItem('B', nil, 10, 0, 0, 0, 0, 0, 640, 480)",
      "r = CreateTextItem(nil, 10, 0, 0, 0, 0.2, 0.1, 0, 0, 0, 'HA_LEFT', 'VA_TOP')",
      "r = CreateVerticalSliderItem('S', nil, 0, 0, 0.1, 0.5)",
      "r = CreateSaveItem(nil, 0, 0)",
      "r = CreateLinkTextItem('D', nil, 0, 0, 0, 0.5, 0.5)",
      "r = CreateJpegItem('J', nil, 0, 0, 0, 0)",
      "r = CreateTgaItem(nil, 'Missing.tga', 0, 0, 1, 2, 3)",
      "r = CreateVyxItem('V', nil, 1, 0, 0, 0)",
  };
  for (const char* chunk : kChunks) {
    ClearLog();
    EXPECT_EQ(Answer(chunk), "nil") << chunk;
    EXPECT_NE(Log().find("Argument invalide"), std::string::npos) << chunk;
  }
  EXPECT_TRUE(CCoreTestPeer::RegisteredItems(*m_Core).empty());
  // Nil reaches the line functions as a name not found, or as an empty line.
  EXPECT_EQ(Answer("r = AddLstLine(nil, 'x') .. DestroyItemByName(nil) .. SetLstPos(nil, 1)"),
            "-1-1-1");
}

// LstBack.vyx is 400 x 300 on the 800 x 600 reference, so the list is 0.5 by 0.5. The text area is
// 0.5 - 0.0334 - 0.0334 = 0.4332 high, and 0.4332 / 0.0333 is about 13.01, so 13 lines fit.
TEST_F(ApiItemsTest, AListBoxIsMadeWithItsLookMarginsAndScrollBar) {
  MakeList();
  auto* list = Registered<CLstBoxItem>("LST");
  ASSERT_NE(list, nullptr);
  // The background gives the size and sits on the list; 13 lines of 0.0333 fit inside the
  // margins (0.5 - 0.0334 - 0.0334 high).
  ASSERT_NE(list->GetBackground(), nullptr);
  EXPECT_EQ(list->GetBackground()->GetName(), "lstspr");
  EXPECT_FLOAT_EQ(list->GetBackground()->GetX(), 0.3f);
  EXPECT_FLOAT_EQ(list->GetBackground()->GetY(), 0.2f);
  EXPECT_FLOAT_EQ(list->GetWidth(), 0.5f);
  EXPECT_FLOAT_EQ(list->GetHeight(), 0.5f);
  EXPECT_EQ(list->GetVisibleLines(), 13);
  CScrollBarItem* bar = list->GetScrollBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetName(), "ScrollBar");
  EXPECT_FLOAT_EQ(bar->GetX(), 0.1f);
  EXPECT_FLOAT_EQ(bar->GetY(), 0.158f);
  EXPECT_FLOAT_EQ(bar->GetWidth(), 0.0275f);
  EXPECT_FLOAT_EQ(bar->GetHeight(), 0.584f);
  EXPECT_FLOAT_EQ(bar->GetUpButton()->GetWidth(), 20.0f / 800.0f);
  EXPECT_FLOAT_EQ(bar->GetDownButton()->GetWidth(), 22.0f / 800.0f);
  EXPECT_FLOAT_EQ(bar->GetThumb()->GetWidth(), 18.0f / 800.0f);
  EXPECT_TRUE(list->IsFocused());

  // White for the selected line, black for the others, grey while disabled.
  Answer("r = SetLstPos('Lst', 1)");
  m_Text.m_Drawn.clear();
  list->OnPaint();
  ASSERT_EQ(m_Text.m_Drawn.size(), 5u);
  EXPECT_EQ(m_Text.m_Drawn[0].colour, platform::Rgb(0, 0, 0));
  EXPECT_EQ(m_Text.m_Drawn[1].colour, platform::Rgb(255, 255, 255));
  list->SetEnabled(false);
  m_Text.m_Drawn.clear();
  list->OnPaint();
  ASSERT_FALSE(m_Text.m_Drawn.empty());
  EXPECT_EQ(m_Text.m_Drawn[0].colour, platform::Rgb(50, 50, 50));
}

// With the background missing, the list takes its width from the 0.4 the script gave.
TEST_F(ApiItemsTest, AListBoxWithoutItsSpritesIsStillMade) {
  EXPECT_EQ(Answer("r = GetItemName(CreateLstBoxItem('Bare', 'vyx\\\\Missing.vyx', 0, 0.3, 0.2, "
                   "0.4, 0.3))"),
            "Bare");
  auto* list = Registered<CLstBoxItem>("Bare");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetBackground(), nullptr);
  EXPECT_FLOAT_EQ(list->GetWidth(), 0.4f);
}

// AddLstLine answers the new line count and finds "Lst" whatever the case. With five lines, 99 is
// clamped to the last index, 4, and -3 to 0. Clearing empties the list and sets the position back
// to 0, so the next line is counted as 1 again.
TEST_F(ApiItemsTest, ListLinesCountSelectAndClear) {
  ASSERT_EQ(
      Answer("CreateLstBoxItem('Lst', 'vyx\\\\LstBack.vyx', 0, 0, 0, 0.1, 0.1)\n"
             "r = AddLstLine('Lst', 'a') .. AddLstLine('lst', 'b') .. AddLstLine('LST', 'c')"),
      "123");
  Answer("AddLstLine('Lst', 'd') AddLstLine('Lst', 'e')");
  EXPECT_EQ(Answer("r = SetLstPos('Lst', 99) .. GetLstPos('Lst')"), "04");
  EXPECT_EQ(Answer("r = SetLstPos('Lst', -3) .. GetLstPos('Lst')"), "00");
  EXPECT_EQ(Answer("SetLstPos('Lst', 3) r = ClearLstLines('Lst') .. GetLstPos('Lst')"), "00");
  EXPECT_EQ(Registered<CLstBoxItem>("Lst")->GetLineCount(), 0);
  EXPECT_EQ(Answer("r = AddLstLine('Lst', 'again')"), "1");
}

// The five list lines are still there at the end. That proves no refused call, whatever its class
// or name, reached the list.
TEST_F(ApiItemsTest, FunctionsOfOneClassRefuseItemsOfAnotherAndUnknownNames) {
  ASSERT_EQ(Answer("r = GetItemName(CreateButtonItem('Btn', 'vyx\\\\Button.vyx', 10, 0, 0.01, "
                   "0.1, 0.1, 0, 640, 480))"),
            "Btn");
  MakeList();
  const char* const kChunks[] = {
      "r = AddLstLine('Btn', 'x')",
      "r = ClearLstLines('Btn')",
      "r = GetLstPos('Btn')",
      "r = SetLstPos('Btn', 1)",
      "r = SetColorTxtButtonItem('Lst', 1, 2, 3, 4, 5, 6, 7, 8, 9)",
      "r = SetColorLinkTextItem('Btn', 1, 2, 3, 4, 5, 6, 7, 8, 9)",
      "r = SetMemoSelectionLinkTextItem('Lst', 1)",
      "r = AddLstLine('Nothing', 'x')",
      "r = SetScriptItem('Nothing', 1)",
      "r = SetVisibleItem('Nothing', 1)",
      "r = SetVisibleItemCond('Nothing', 1)",
      "r = EnableItem('Nothing', 1)",
      "r = SetItemLocDescr('Nothing', 1, 2)",
      "r = SetItemLocDescr2('Nothing', 1, 2, 3)",
      "r = SetNotifyZone('Lst', 1)",  // no current scene
  };
  for (const char* chunk : kChunks) EXPECT_EQ(Answer(chunk), "-1") << chunk;
  EXPECT_EQ(Registered<CLstBoxItem>("Lst")->GetLineCount(), 5);
}

// Text id 10 gives the button "Play". Each colour component keeps only its low byte under an alpha
// of 0xFF. 300 becomes 0x2C (300 - 256 = 44), 256 becomes 0x00, 257 becomes 0x01 and -1 becomes
// 0xFF, so the disabled colour is 0xFF0001FF.
TEST_F(ApiItemsTest, ButtonsTakeTheirTextAndTheMaskedColours) {
  ASSERT_EQ(Answer("r = GetItemName(CreateButtonItem('Btn', 'vyx\\\\Button.vyx', 10, 0, 0.01, "
                   "0.1, 0.1, 0, 640, 480))"),
            "Btn");
  auto* button = Registered<CButtonItem>("Btn");
  ASSERT_NE(button, nullptr);
  ASSERT_NE(button->GetText(), nullptr);
  EXPECT_STREQ(button->GetText()->GetText(), "Play");
  ASSERT_NE(button->GetSprite(), nullptr);
  // The defaults, then the three colours given, each component's low byte.
  EXPECT_EQ(button->m_HoverColour, 0xFFC4544Bu);
  EXPECT_EQ(Answer("r = SetColorTxtButtonItem('btn', 300, 0, 0, 1, 2, 3, 256, 257, -1)"), "0");
  EXPECT_EQ(button->m_NormalColour, 0xFF2C0000u);
  EXPECT_EQ(button->m_HoverColour, 0xFF010203u);
  EXPECT_EQ(button->m_DisabledColour, 0xFF0001FFu);

  // Text id -1 makes a button with a sprite and no text.
  EXPECT_EQ(Answer("r = GetItemName(CreateButtonItem('Pic', 'vyx\\\\Button.vyx', -1, 0, 0, 0.5, "
                   "0.5, 0, 640, 480))"),
            "Pic");
  EXPECT_EQ(Registered<CButtonItem>("Pic")->GetText(), nullptr);
}

// Each keyword maps to its own number, except that HA_DEFAULT is 4 while VA_DEFAULT is 0. Text id
// -1 leaves the text as a single space.
TEST_F(ApiItemsTest, TextItemsTakeEveryAlignmentKeywordExactly) {
  struct Case {
    const char* horizontal;
    const char* vertical;
    std::int32_t across;
    std::int32_t down;
  };
  const Case kCases[] = {
      {"HA_LEFT", "VA_TOP", 0, 0},        {"HA_RIGHT", "VA_BOTTOM", 1, 1},
      {"HA_CENTER", "VA_CENTER", 2, 2},   {"HA_JUSTIFY", "VA_JUSTIFY", 3, 3},
      {"HA_DEFAULT", "VA_DEFAULT", 4, 0},
  };
  int n = 0;
  for (const Case& c : kCases) {
    const std::string name = "T" + std::to_string(n++);
    EXPECT_EQ(Answer("r = GetItemName(CreateTextItem('" + name +
                     "', -1, 0, 0, 0, 0.2, 0.1, 0, 0, "
                     "0, '" +
                     c.horizontal + "', '" + c.vertical + "'))"),
              name);
    auto* text = Registered<CTxtItem>(name.c_str());
    ASSERT_NE(text, nullptr) << name;
    EXPECT_EQ(text->m_HorizontalAlign, c.across) << c.horizontal;
    EXPECT_EQ(text->m_VerticalAlign, c.down) << c.vertical;
    EXPECT_STREQ(text->GetText(), " ");  // text id -1
  }
  const std::size_t made = CCoreTestPeer::RegisteredItems(*m_Core).size();
  // 'HA_Left' differs from a keyword only in case and 'VA_MIDDLE' is no keyword. Both answer nil,
  // and the registry count taken before shows neither was registered.
  for (const char* chunk : {"r = CreateTextItem('Bad', 10, 0, 0, 0, 0.2, 0.1, 0, 0, 0, 'HA_Left', "
                            "'VA_TOP')",
                            "r = CreateTextItem('Bad', 10, 0, 0, 0, 0.2, 0.1, 0, 0, 0, 'HA_LEFT', "
                            "'VA_MIDDLE')"}) {
    EXPECT_EQ(Answer(chunk), "nil") << chunk;
  }
  EXPECT_EQ(CCoreTestPeer::RegisteredItems(*m_Core).size(), made);
}

// The masked builder keeps low bytes, so 300 becomes 0x2C. The clamped builder pins each value to
// 0..255. Traced, (-5, 256, 7, 300) gives red 0x00, green 0xFF, blue 0x07 and alpha 0xFF.
TEST_F(ApiItemsTest, TextColoursAreMaskedAndTheListsBuilderClamps) {
  Answer("r = CreateTextItem('Red', 10, 0, 0, 0, 0.2, 0.1, 300, 0, 0, 'HA_LEFT', 'VA_TOP')");
  auto* text = Registered<CTxtItem>("Red");
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text->GetText(), "Play");
  EXPECT_EQ(text->m_Colour, 0xFF2C0000u);  // 300's low byte is 44
  EXPECT_EQ(ScriptClampedColour(300, 0, 0, 255), 0xFFFF0000u);
  EXPECT_EQ(ScriptClampedColour(-5, 256, 7, 300), 0xFF00FF07u);
  EXPECT_EQ(ScriptMaskedColour(-1, 0, 0), 0xFFFF0000u);
}

// The slider takes the 0.5 height given. The link text shows only the bracketed words of '@12[la
// carte]'.
TEST_F(ApiItemsTest, SlidersLinkTextsAndPicturesAreMadeWhereTheScriptSays) {
  EXPECT_EQ(Answer("r = GetItemName(CreateVerticalSliderItem('Vol', 'vyx\\\\Knob.vyx', 0.8, 0.2, "
                   "0.05, 0.5))"),
            "Vol");
  auto* slider = Registered<CVerticalSliderItem>("Vol");
  ASSERT_NE(slider, nullptr);
  EXPECT_FLOAT_EQ(slider->GetHeight(), 0.5f);

  EXPECT_EQ(Answer("r = GetItemName(CreateLinkTextItem('Doc', 'Voir @12[la carte] ici', 0, 0.1, "
                   "0.1, 0.5, 0.3))"),
            "Doc");
  auto* doc = Registered<CLinkTextItem>("Doc");
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetDisplayedText(), "Voir la carte ici");
  EXPECT_EQ(Answer("r = SetColorLinkTextItem('doc', 1, 2, 3, 4, 5, 6, 7, 8, 9) .. "
                   "SetMemoSelectionLinkTextItem('Doc', 1)"),
            "00");

  // The 64 x 48 JPEG gives 64 / 640 = 0.1 wide and 48 / 480 = 0.1 high.
  WriteJpeg("Pic.jpg", 64, 48);
  // Both sizes given: the main form, which keeps no file name; else the second form.
  EXPECT_EQ(Answer("r = GetItemName(CreateJpegItem('Main', 'Pic.jpg', 0.1, 0.2, 1, 1))"), "Main");
  EXPECT_EQ(Answer("r = GetItemName(CreateJpegItem('Kept', 'Pic.jpg', 0.1, 0.2, 0, 1))"), "Kept");
  auto* main = Registered<CJpegItem>("Main");
  auto* kept = Registered<CJpegItem>("Kept");
  ASSERT_NE(main, nullptr);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(main->GetFileName(), "");
  EXPECT_EQ(kept->GetFileName(), "Pic.jpg");
  EXPECT_FLOAT_EQ(main->GetWidth(), 0.1f);  // the picture's size over the screen's
  EXPECT_FLOAT_EQ(kept->GetHeight(), 0.1f);

  // The TGA file is missing, yet the item is still made. Its colour masks 300, 1, 2 to 0x2C, 0x01,
  // 0x02 under alpha 0xFF.
  EXPECT_EQ(Answer("r = GetItemName(CreateTgaItem('Tga', 'Missing.tga', 0.1, 0.1, 300, 1, 2))"),
            "Tga");
  EXPECT_EQ(Registered<CTgaItem>("Tga")->GetColour(), 0xFF2C0102u);
}

// Nothing is registered for the nil answer.
TEST_F(ApiItemsTest, ASaveItemNeedsTheSaveStore) {
  EXPECT_EQ(Answer("r = CreateSaveItem('Thumb', 0.1, 0.1)"), "nil");
  EXPECT_TRUE(CCoreTestPeer::RegisteredItems(*m_Core).empty());
}

// 'loose' is a real item passed in as a CItem value but never registered, so DestroyItem refuses
// it and the stack object stays the test's. By name only the exact 'Gem' is destroyed: 'gem'
// answers -1.
TEST_F(ApiItemsTest, ItemsAreDestroyedByValueOrByTheirExactName) {
  Answer("a = CreateVyxItem('Gem', 'vyx\\\\Gem.vyx', 0, 0, 0, 0)");
  Answer("b = CreateVyxItem('Other', 'vyx\\\\Gem.vyx', 0, 0, 0, 0)");
  EXPECT_EQ(Answer("r = DestroyItem(nil)"), "-1");
  CVyxItem loose;
  tolua_pushusertype(L(), static_cast<CItem*>(&loose), "CItem");
  lua_setglobal(L(), "loose");
  EXPECT_EQ(Answer("r = DestroyItem(loose)"), "-1");
  EXPECT_EQ(Answer("r = DestroyItemByName('gem') .. DestroyItemByName('Gem')"), "-10");
  EXPECT_EQ(Answer("r = DestroyItem(b)"), "0");
  EXPECT_EQ(Answer("r = GetItemName(nil)"), "nil");
  EXPECT_TRUE(CCoreTestPeer::RegisteredItems(*m_Core).empty());
}

// A script may keep the value of an item it ended: every use of it is a script error that names
// the function, and nothing of the item is read.
TEST_F(ApiItemsTest, TheValueOfAnEndedItemIsRefusedByTheFunctionItReaches) {
  // b holds the same value as a. One item ends by value and the other by name, and both leave
  // values that must then be refused.
  Answer("a = CreateVyxItem('Gem', 'vyx\\\\Gem.vyx', 0, 0, 0, 0) b = a");
  Answer("c = CreateVyxItem('Other', 'vyx\\\\Gem.vyx', 0, 0, 0, 0)");
  EXPECT_EQ(Answer("r = DestroyItem(a)"), "0");
  EXPECT_EQ(Answer("r = DestroyItemByName('Other')"), "0");
  // Each call must fail as a script error. Its log names the function, taken from the call text
  // before '(', followed by the fixed message.
  for (const std::string call : {"GetItemName(a)", "DestroyItem(b)", "GetItemName(c)"}) {
    ClearLog();
    EXPECT_NE(Run("r = " + call), 0) << call;
    const std::string function = call.substr(0, call.find('('));
    EXPECT_NE(Log().find(function + " : the item no longer exists"), std::string::npos) << Log();
  }
  // The name is free again, and the new item's value is another.
  EXPECT_EQ(Answer("d = CreateVyxItem('Gem', 'vyx\\\\Gem.vyx', 0, 0, 0, 0) r = GetItemName(d)"),
            "Gem");
  EXPECT_EQ(Answer("r = (a == d) and 1 or 0"), "0");
}

// Numbers a script computed wrongly reach the link text's layout as whatever the conversions
// make of them, and lay out without overflowing.
TEST_F(ApiItemsTest, ALinkTextOfAnAbsurdSizeIsMadeWithoutOverflowing) {
  // 0/0 gives NaN in Lua. The other sets give huge, reversed and int-maximum sizes. Update and
  // OnPaint run the layout on each set, and the item is destroyed each round so "L2" is free for
  // the next.
  for (const char* size : {"0/0, 0/0, 0/0, 0/0", "0, 0, 1e30, 0.5", "-1e30, 1e30, -1e30, 1e30",
                           "0.1, 0.1, 2147483647, 2147483647"}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(Answer(std::string("r = GetItemName(CreateLinkTextItem('L2', 'a @1[link] b', 0, ") +
                     size + "))"),
              "L2");
    CItem* text = m_Core->GetRegisteredItem("L2");
    ASSERT_NE(text, nullptr);
    text->Update(10);
    text->OnPaint();
    EXPECT_EQ(Answer("r = DestroyItemByName('L2')"), "0");
  }
}

// SetScriptItem finds 'vase' whatever the case. The notify target is the address of the menu
// pushed as a script value.
TEST_F(ApiItemsTest, ScriptsNotificationsVisibilityAndDescriptions) {
  auto* item = new CountingItem("Vase");
  m_Core->RegisterItem(item);
  EXPECT_EQ(Answer("r = SetScriptItem('vase', 7)"), "0");
  EXPECT_EQ(item->GetScriptId(), 7);

  CMenu menu;
  tolua_pushusertype(L(), &menu, "CMenu");
  lua_setglobal(L(), "menu");
  EXPECT_EQ(Answer("r = SetNotifyItem('Vase', menu, 1)"), "0");
  EXPECT_TRUE(item->GetNotify());
  EXPECT_EQ(item->GetNotifyTarget(), reinterpret_cast<std::uintptr_t>(&menu));
  EXPECT_EQ(Answer("r = SetNotifyItem('Vase', menu, 2)"), "0");  // exactly 1 switches on
  EXPECT_FALSE(item->GetNotify());
  EXPECT_EQ(Answer("r = SetNotifyItem('Vase', nil, 1)"), "-1");
  EXPECT_FALSE(item->GetNotify());

  // The item starts visible, so the first call makes no SetVisible call. Two hides make one call.
  // Two SetVisibleItem calls make two more, for 3, and 5 counts as visible.
  EXPECT_EQ(Answer("r = SetVisibleItemCond('Vase', 1)"), "0");
  EXPECT_EQ(item->m_Calls, 0);  // already visible
  EXPECT_EQ(Answer("r = SetVisibleItemCond('Vase', 0) .. SetVisibleItemCond('Vase', 0)"), "00");
  EXPECT_EQ(item->m_Calls, 1);
  EXPECT_FALSE(item->IsVisible());
  EXPECT_EQ(Answer("r = SetVisibleItem('Vase', 5) .. SetVisibleItem('Vase', 5)"), "00");
  EXPECT_EQ(item->m_Calls, 3);
  EXPECT_TRUE(item->IsVisible());

  // Only exactly 1 enables, so 2 disables the item.
  EXPECT_EQ(Answer("r = EnableItem('Vase', 2)"), "0");
  EXPECT_FALSE(item->IsEnabled());
  EXPECT_EQ(Answer("r = EnableItem('Vase', 1)"), "0");
  EXPECT_TRUE(item->IsEnabled());

  // SetItemLocDescr, run second, sets the first two values and puts -1 in the third.
  EXPECT_EQ(Answer("r = SetItemLocDescr2('Vase', 1, 2, 3) .. SetItemLocDescr('Vase', 10, 20)"),
            "00");
  EXPECT_EQ(item->m_LocDescr, (std::array<std::int32_t, 3>{10, 20, -1}));
  EXPECT_EQ(Answer("r = SetItemLocDescr2('Vase', 4, 5, 6)"), "0");
  EXPECT_EQ(item->m_LocDescr, (std::array<std::int32_t, 3>{4, 5, 6}));
}

// With no current level the zone lookup fails. Once the level is handed to the core and made
// current, 'Door' is found in the scene, not the registry.
TEST_F(ApiItemsTest, ZoneNotificationsAndTheAnyItemFunctionsReachTheCurrentScene) {
  EXPECT_EQ(Answer("r = SetNotifyZone('Door', 1)"), "-1");  // no current scene
  auto level = std::make_unique<SceneLevel>();
  ZoneScene& scene = level->m_Decor.m_Scene;
  CCoreTestPeer::AddLevel(*m_Core, "hall", std::move(level));
  CCoreTestPeer::SetCurLevel(*m_Core, "hall");
  CCoreTestPeer::SetLevelCurrent(*m_Core, true);
  CountingItem& door = scene.m_Door;

  // Switching on also enables the door, and the notify target is the address of the scene.
  EXPECT_EQ(Answer("r = SetNotifyZone('Door', 1)"), "0");
  EXPECT_TRUE(door.GetNotify());
  EXPECT_TRUE(door.IsEnabled());
  EXPECT_EQ(door.GetNotifyTarget(), reinterpret_cast<std::uintptr_t>(&scene));
  EXPECT_EQ(Answer("r = SetNotifyZone('Door', 2)"), "0");  // exactly 1 switches on
  EXPECT_FALSE(door.GetNotify());
  EXPECT_FALSE(door.IsEnabled());
  EXPECT_EQ(Answer("r = SetNotifyZone('Window', 1)"), "-1");

  // EnableItem and SetVisibleItem find the scene's door even though it was never registered.
  EXPECT_EQ(Answer("r = EnableItem('Door', 1) .. SetVisibleItem('Door', 0)"), "00");
  EXPECT_TRUE(door.IsEnabled());
  EXPECT_FALSE(door.IsVisible());
  // The others look in the registry only.
  EXPECT_EQ(Answer("r = SetScriptItem('Door', 3) .. SetItemLocDescr('Door', 1, 2)"), "-1-1");

  // Before the test ends the level stops being current and the levels are cleared, so the core
  // holds no scene when the fixture tears down.
  CCoreTestPeer::SetLevelCurrent(*m_Core, false);
  CCoreTestPeer::SetLevels(*m_Core, {});
}

}  // namespace
