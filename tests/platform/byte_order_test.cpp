// The fields of files and the pixels of surfaces, at addresses of every alignment.
#include "platform/system/byte_order.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/system/unaligned.h"

namespace {

constexpr std::array<std::uint8_t, 4> kBytes{0x12, 0x34, 0x56, 0x78};

// A buffer with kBytes at offset `at`, the rest a marker that a write must leave alone.
std::array<std::uint8_t, 12> Placed(std::size_t at) {
  std::array<std::uint8_t, 12> buffer;
  buffer.fill(0xEE);
  for (std::size_t i = 0; i < kBytes.size(); ++i) buffer[at + i] = kBytes[i];
  return buffer;
}

TEST(ByteOrder, EachOrderReadsTheSameBytesAtAnyAlignment) {
  for (std::size_t at = 0; at < 8; ++at) {
    const auto buffer = Placed(at);
    const std::uint8_t* p = buffer.data() + at;
    EXPECT_EQ(ReadLe16(p), 0x3412u) << at;
    EXPECT_EQ(ReadLe32(p), 0x78563412u) << at;
    EXPECT_EQ(ReadBe16(p), 0x1234u) << at;
    EXPECT_EQ(ReadBe32(p), 0x12345678u) << at;
    EXPECT_EQ(platform::unaligned::Load24(p), 0x563412u) << at;
  }
}

TEST(ByteOrder, WritesPutTheirBytesInOrderAndNoMore) {
  struct Case {
    const char* name;
    std::size_t bytes;
    void (*write)(std::uint8_t*);
  };
  const Case cases[] = {
      {"WriteLe16", 2, [](std::uint8_t* p) { WriteLe16(p, 0x3412); }},
      {"WriteLe32", 4, [](std::uint8_t* p) { WriteLe32(p, 0x78563412); }},
      {"Store24", 3, [](std::uint8_t* p) { platform::unaligned::Store24(p, 0xFF563412); }},
  };
  for (const Case& c : cases) {
    for (std::size_t at = 0; at < 8; ++at) {
      std::array<std::uint8_t, 12> buffer;
      buffer.fill(0xEE);
      c.write(buffer.data() + at);
      auto expected = Placed(at);
      for (std::size_t i = c.bytes; i < kBytes.size(); ++i) expected[at + i] = 0xEE;
      EXPECT_EQ(buffer, expected) << c.name << " at " << at;
    }
  }
  std::string appended;
  AppendLe16(appended, 0x3412);
  AppendLe32(appended, 0x78563412);
  EXPECT_EQ(appended, std::string("\x12\x34\x12\x34\x56\x78"));
}

// A four-character code is the word its characters spell in memory, first character lowest.
TEST(ByteOrder, FourCharacterCodesSpellTheirWord) {
  static_assert(FourCC("DXT1") == 0x31545844u);
  const std::uint8_t spelled[] = {'D', 'X', 'T', '5'};
  EXPECT_EQ(FourCC("DXT5"), ReadLe32(spelled));
  EXPECT_EQ(FourCC("\xFF\x80\x01\x00"), 0x000180FFu);
}

}  // namespace
