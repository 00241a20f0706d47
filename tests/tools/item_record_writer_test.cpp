/*
 * Checks BuildItemRecord's layout: each field follows its four-byte little-endian length, and a
 * fixture may give lengths that disagree with its fields.
 */
#include "tools/item_record_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ItemRecordWriter, LengthsPrefixTheirFieldsOrStandInForThem) {
  using namespace std::string_literals;
  EXPECT_EQ(BuildItemRecord("door", "CZoneItem", "xy"),
            "\x04\0\0\0door\x09\0\0\0CZoneItem\x02\0\0\0xy"s);
  EXPECT_EQ(BuildItemRecord("", "", ""), std::string(12, '\0'));
  // Given lengths are written as they are, whatever the bytes.
  const ItemRecordFixture forged{"ab", "T", "", -5, 70000, -1};
  EXPECT_EQ(BuildItemRecord(forged),
            "\xfb\xff\xff\xff"
            "ab\x70\x11\x01\0T\xff\xff\xff\xff"s);
}

}  // namespace
