// The library's codec object: its calls, their codes and unpacking from memory.
#include "vyx/lz_codec.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/bigfile_writer.h"

namespace {

using vyx::LzCodec;

// Hands out consecutive bytes of one string; null once `failAfter` blocks were given.
struct Source {
  // A failAfterBlocks of 0 makes the very first Read call return null.
  explicit Source(const std::string* stream, int failAfterBlocks = 1000)
      : data(stream), failAfter(failAfterBlocks) {}

  const std::string* data = nullptr;
  // Offset of the next block in data; it can run past the string's size.
  std::size_t position = 0;
  int blocks = 0;
  int failAfter = 1000;
  std::string padded;  // keeps requests past the end inside memory

  // Returns count bytes from position, followed by four zero bytes, with zeros wherever the string
  // has ended. For example, 10 bytes at position 8 with count 4 give 2 bytes and 6 zeros, and
  // position becomes 12. The returned buffer is overwritten by the next call.
  static std::uint8_t* Read(std::int32_t count, void* user) {
    auto* self = static_cast<Source*>(user);
    // The call is counted before it is refused, so failAfter 1 lets exactly one block through.
    if (self->blocks++ >= self->failAfter) return nullptr;
    // std::min keeps substr from throwing once position has passed the end of the string.
    self->padded = self->data->substr(std::min(self->position, self->data->size()));
    self->padded.resize(static_cast<std::size_t>(count) + 4, '\0');
    self->position += static_cast<std::size_t>(count);
    return reinterpret_cast<std::uint8_t*>(self->padded.data());
  }
};

// Every further 300 bytes raise each byte of the repeating phrase by one.
std::string Sample(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i)
    s.push_back(static_cast<char>("sprite frames "[i % 14] + (i / 300)));
  return s;
}

TEST(LzCodecTest, CodesOfEachCall) {
  LzCodec codec;
  char out[8];
  EXPECT_EQ(codec.Open(LzCodec::kModeRead), -3) << "no read callback yet";
  EXPECT_EQ(codec.Read(out, 1), -6);
  EXPECT_EQ(codec.Close(), -6);
  EXPECT_EQ(codec.Init(9999), -1);
  EXPECT_EQ(codec.Init(LzCodec::kVersion), 0);
  EXPECT_EQ(codec.Init(LzCodec::kVersion), 0) << "again: a fresh decoder";
  // A chunk size of 16 is refused with -7, while 17 is accepted below.
  EXPECT_EQ(codec.SetCallbacks(&Source::Read, &Source::Read, 16, nullptr), -7);
  EXPECT_EQ(codec.Open(LzCodec::kModeRead), -3) << "a refused chunk size stores nothing";
  EXPECT_EQ(codec.Open(LzCodec::kModeWrite), -4) << "this copy only reads";

  const std::string stream = LzssStore("hello");
  Source source(&stream);
  ASSERT_EQ(codec.SetCallbacks(&Source::Read, &Source::Read, 17, &source), 0);
  EXPECT_EQ(codec.Open(LzCodec::kModeRead), 5) << "a stored stream answers its length";
  EXPECT_EQ(codec.Open(LzCodec::kModeRead), -6) << "already open";
  EXPECT_EQ(codec.Read(out, 5), 0);
  EXPECT_EQ(std::string(out, 5), "hello");
  EXPECT_EQ(codec.Close(), 0);
  EXPECT_EQ(codec.Close(), -6);

  codec.Release();
  // Reassigning in place keeps the user pointer registered earlier valid, while position and block
  // count start over.
  source = Source(&stream);
  EXPECT_EQ(codec.Open(LzCodec::kModeRead), -2) << "released: no decoder";
}

TEST(LzCodecTest, UnpacksCompressedStreamsInPieces) {
  const std::string data = Sample(5000);
  const std::string stream = LzssCompress(data);
  ASSERT_GE(stream.size(), 8u);
  // Blocks are whole words, as every chunk request below the chunk size is.
  for (std::int32_t chunk : {20, 64, 5008}) {
    LzCodec codec;
    ASSERT_EQ(codec.Init(LzCodec::kVersion), 0);
    Source source(&stream);
    ASSERT_EQ(codec.SetCallbacks(&Source::Read, &Source::Read, chunk, &source), 0);
    ASSERT_EQ(codec.Open(LzCodec::kModeRead), 5000);
    std::string out(5000, '\0');
    // Splitting the read at 1234 checks that the second call resumes where the first one stopped.
    EXPECT_EQ(codec.Read(out.data(), 1234), 0);
    EXPECT_EQ(codec.Read(out.data() + 1234, 5000 - 1234), 0);
    EXPECT_TRUE(out == data) << "chunk " << chunk;
    EXPECT_EQ(codec.Close(), 0);
  }
}

TEST(LzCodecTest, FailingReadCallback) {
  const std::string stream = LzssCompress(Sample(3000));
  LzCodec codec;
  ASSERT_EQ(codec.Init(LzCodec::kVersion), 0);
  // Refusing the first block makes Open itself fail with -8.
  Source none(&stream, 0);
  ASSERT_EQ(codec.SetCallbacks(&Source::Read, &Source::Read, 3008, &none), 0);
  EXPECT_EQ(codec.Open(LzCodec::kModeRead), -8);
  // One block is let through: Open succeeds, the next Read fails with -8, and Close still answers
  // 0.
  Source once(&stream, 1);
  ASSERT_EQ(codec.SetCallbacks(&Source::Read, &Source::Read, 3008, &once), 0);
  ASSERT_EQ(codec.Open(LzCodec::kModeRead), 3000);
  std::string out(3000, '\0');
  EXPECT_EQ(codec.Read(out.data(), 3000), -8);
  EXPECT_EQ(codec.Close(), 0);
}

}  // namespace
