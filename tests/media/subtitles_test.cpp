/*
 * Tests the subtitle readers, which load a file through the file manager into a list of entries
 * holding start and end times in seconds and their text. CSrtSubTitleReader reads SubRip blocks
 * and the base CSubTitleReader reads lines of braced times. GetText walks a cursor forward through
 * the entries, so asking for an earlier time returns nothing until Rewind resets it. A malformed
 * entry ends the parse but keeps the entries before it, and a new Load replaces the list.
 */
#include "media/subtitles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/file_manager_fixture.h"

namespace {

// 00:01:30,500 is 90 + 0.5 = 90.5 seconds and 00:01:41,250 is 101.25 seconds; each block ends with
// an empty line.
const char kSrt[] =
    "1\r\n00:01:30,500 --> 00:01:33,000\r\nHello\r\nWorld\r\n\r\n"
    "2\r\n00:01:40,000 --> 00:01:41,250\r\nNext\r\n\r\n";

class SubTitleTest : public filetest::GameFolderTest {
 protected:
  // Readers find their files through m_Files, so each file is written into the game folder and
  // registered as loose.
  void SetUp() override { Prepare(false); }

  void Loose(const std::string& name, const std::string& data) {
    Write("CMN\\CMN\\" + name, data);
    ASSERT_TRUE(m_Files.AddFile(name.c_str(), CFileManager::kLooseLocation, 0));
  }

  // The default reader type is SubRip; the base reader reads the braced format. Every call writes
  // the same MOVIES\Movie.srt, replacing the last data. The Load result is only expected rather
  // than asserted, so a failed load still returns the reader for its entries to be checked.
  template <class Reader = CSrtSubTitleReader>
  std::unique_ptr<CSubTitleReader> Loaded(const std::string& data, bool expected = true) {
    Loose("MOVIES\\Movie.srt", data);
    auto reader = std::make_unique<Reader>();
    reader->SetFileManager(&m_Files);
    EXPECT_EQ(reader->Load("MOVIES\\Movie.srt"), expected);
    return reader;
  }
};

// The lines of an entry are joined with "\r\n".
TEST_F(SubTitleTest, SubRipTimesAndJoinedLines) {
  auto reader = Loaded(kSrt);
  ASSERT_EQ(reader->Entries().size(), 2u);
  EXPECT_FLOAT_EQ(reader->Entries()[0].start, 90.5f);
  EXPECT_FLOAT_EQ(reader->Entries()[0].end, 93.0f);
  EXPECT_EQ(reader->Entries()[0].text, "Hello\r\nWorld");
  EXPECT_FLOAT_EQ(reader->Entries()[1].end, 101.25f);
  EXPECT_EQ(reader->Entries()[1].text, "Next");
}

// Text shows only strictly between start and end: at 90.5 and at 93.0 it is empty. Once 95 has
// moved the cursor past the first entry, 91 finds nothing, and 100.6 then finds "Next".
TEST_F(SubTitleTest, TextBetweenStrictTimes) {
  auto reader = Loaded(kSrt);
  const struct {
    float t;
    const char* text;
  } steps[] = {{10.0f, ""}, {90.5f, ""}, {91.0f, "Hello\r\nWorld"}, {93.0f, ""},  {95.0f, ""},
               {91.0f, ""}, {99.5f, ""}, {100.6f, "Next"},          {102.0f, ""}, {100.6f, ""}};
  for (const auto& step : steps) EXPECT_EQ(reader->GetText(step.t), step.text) << step.t;
  reader->Rewind();
  EXPECT_EQ(reader->GetText(91.0f), "Hello\r\nWorld");
}

TEST_F(SubTitleTest, CursorPassedStaysPastUntilRewind) {
  auto reader = Loaded(kSrt);
  EXPECT_EQ(reader->GetText(95.0f), "");  // moves past the first entry
  EXPECT_EQ(reader->GetText(91.0f), "");
  reader->Rewind();
  EXPECT_EQ(reader->GetText(91.0f), "Hello\r\nWorld");
}

// Blocks separated by bare line feeds parse too, and their lines are still joined with "\r\n".
TEST_F(SubTitleTest, BareLineFeeds) {
  auto reader = Loaded(
      "1\n00:00:01,000 --> 00:00:02,500\nOne\nTwo\n\n2\n00:00:03,000 --> "
      "00:00:04,000\nThree\n\n");
  ASSERT_EQ(reader->Entries().size(), 2u);
  // No carriage return to drop: every letter stays.
  EXPECT_EQ(reader->Entries()[0].text, "One\r\nTwo");
  EXPECT_FLOAT_EQ(reader->Entries()[0].end, 2.5f);
  EXPECT_EQ(reader->Entries()[1].text, "Three");
}

// Braced times are seconds with optional fractions and '|' becomes "\n". Entries keep file order,
// not start order: the second one starts at 1.5, before the first.
TEST_F(SubTitleTest, BraceLines) {
  auto reader = Loaded<CSubTitleReader>("{2}{5}A|B\n{1.5}{4.25}First line|second line\n");
  ASSERT_EQ(reader->Entries().size(), 2u);
  EXPECT_FLOAT_EQ(reader->Entries()[0].start, 2.0f);
  EXPECT_FLOAT_EQ(reader->Entries()[0].end, 5.0f);
  EXPECT_EQ(reader->Entries()[0].text, "A\nB");
  EXPECT_FLOAT_EQ(reader->Entries()[1].start, 1.5f);
  EXPECT_EQ(reader->Entries()[1].text, "First line\nsecond line");
  EXPECT_EQ(reader->GetText(3.0f), "A\nB");
}

// The last line is read even without a closing line feed.
TEST_F(SubTitleTest, LastBraceLineWithoutLineFeed) {
  auto reader = Loaded<CSubTitleReader>("{2}{5}A\n{6}{7}B");
  ASSERT_EQ(reader->Entries().size(), 2u);
  EXPECT_EQ(reader->Entries()[1].text, "B");
}

// The time "xx:00:03,000" and a block cut off before its empty line each keep the one entry before
// them; data with no block gives none.
TEST_F(SubTitleTest, BrokenEntryKeepsTheOnesBefore) {
  const struct {
    const char* data;
    std::size_t entries;
  } cases[] = {
      {"1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n2\r\nxx:00:03,000 --> "
       "00:00:04,000\r\nB\r\n\r\n",
       1},
      // The data ends before the entry's empty line.
      {"1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nB", 1},
      {"garbage", 0},
  };
  for (const auto& c : cases) {
    auto reader = Loaded(c.data);
    EXPECT_EQ(reader->Entries().size(), c.entries) << c.data;
  }
}

// Hours beyond any integer's range (a fuzzer's find) give a huge time, not an overflow.
TEST_F(SubTitleTest, HugeHoursAreNoOverflow) {
  // 5555555555555555 hours times 3600 is about 2 x 10^19 seconds, over the 10^19 bound the check
  // uses.
  auto reader =
      Loaded("1\r\n5555555555555555:00:00,000 --> 5555555555555555:00:01,000\r\nBig\r\n\r\n");
  ASSERT_EQ(reader->Entries().size(), 1u);
  EXPECT_GT(reader->Entries()[0].start, 1e19f);
  EXPECT_EQ(reader->GetText(1.0f), "");
  // The fuzzer's input as found.
  Loaded(
      "1\r\n00:01:30,500 -->55555555555555555 "
      "00\n\r\n2\r\n00:01{2}{5}A|B\n{11:3}F.251\r\n00:01:3}F");
}

// An empty file loads with no entries; a missing name or a null one fails.
TEST_F(SubTitleTest, EmptyAndMissingFiles) {
  auto reader = Loaded("");
  EXPECT_TRUE(reader->Entries().empty());
  EXPECT_EQ(reader->GetText(1.0f), "");

  CSrtSubTitleReader missing;
  missing.SetFileManager(&m_Files);
  EXPECT_FALSE(missing.Load("MOVIES\\None.srt"));
  EXPECT_FALSE(missing.Load(nullptr));
  EXPECT_TRUE(missing.Entries().empty());
}

// The second Load replaces the two earlier entries with its one.
TEST_F(SubTitleTest, LoadReplacesTheEntries) {
  auto reader = Loaded(kSrt);
  Loose("MOVIES\\Other.srt", "1\r\n00:00:01,000 --> 00:00:02,000\r\nX\r\n\r\n");
  EXPECT_TRUE(reader->Load("MOVIES\\Other.srt"));
  ASSERT_EQ(reader->Entries().size(), 1u);
  EXPECT_EQ(reader->GetText(1.5f), "X");
}

}  // namespace
