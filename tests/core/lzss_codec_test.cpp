#include "core/bigfile/lzss_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tools/bigfile_writer.h"

namespace {

// A stream in memory, handed out block by block like a file; past its end it reads zeros.
struct Source {
  std::string stream;
  std::size_t at = 0;
  std::vector<std::uint8_t> block;
  std::vector<std::int32_t> requests;
  bool fail = false;

  static std::uint8_t* Block(std::int32_t count, void* user) {
    auto* self = static_cast<Source*>(user);
    self->requests.push_back(count);
    if (self->fail) return nullptr;
    self->block.assign(static_cast<std::size_t>(count), 0);
    for (std::size_t i = 0; i < self->block.size() && self->at + i < self->stream.size(); ++i) {
      self->block[i] = static_cast<std::uint8_t>(self->stream[self->at + i]);
    }
    self->at += static_cast<std::size_t>(count);
    return self->block.data();
  }
  static void Restart(std::int32_t position, void* user) {
    static_cast<Source*>(user)->at = static_cast<std::size_t>(position);
  }
};

// Packs tokens the way the format lays them out: fields from the top bit of each little-endian
// word down, continuing into the next word.
class Tokens {
 public:
  Tokens& Literal(char c) {
    Put(1, 1);
    Put(static_cast<std::uint8_t>(c), 8);
    return *this;
  }
  Tokens& Copy(std::uint32_t p, std::uint32_t n) {
    Put(0, 1);
    Put(p, 10);
    Put(n, 4);
    return *this;
  }
  // The stream of `size` decoded bytes: the head, the words, and the end token's zero bits (a
  // zero word more when 11 bits or fewer are left in the last word).
  std::string Stream(std::int32_t size) const {
    std::vector<std::uint32_t> words = m_Words;
    const std::uint32_t used = m_Bits % 32;
    if (used == 0) words.push_back(0);  // a word with no bit used yet
    if (32 - used <= 11) words.push_back(0);
    std::string out = Word(static_cast<std::uint32_t>(size));
    for (std::uint32_t w : words) out += Word(w);
    return out;
  }

  static std::string Word(std::uint32_t w) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(w >> (8 * i));
    return s;
  }

 private:
  void Put(std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      if (m_Bits % 32 == 0) m_Words.push_back(0);
      if ((value >> i) & 1) m_Words.back() |= 1u << (31 - m_Bits % 32);
      ++m_Bits;
    }
  }
  std::vector<std::uint32_t> m_Words;
  std::uint32_t m_Bits = 0;
};

class Decoder {
 public:
  explicit Decoder(std::string stream, std::int32_t blockSize = 16384) {
    m_Source.stream = std::move(stream);
    EXPECT_EQ(m_Codec.Init(kLzssVersion), 0);
    EXPECT_EQ(m_Codec.SetCallbacks(&Source::Block, &Source::Restart, blockSize, &m_Source), 0);
    m_Size = m_Codec.Begin(kLzssDecode);
  }
  ~Decoder() { m_Codec.End(); }

  std::string Read(std::int32_t count) {
    std::string out(static_cast<std::size_t>(count), '\0');
    EXPECT_EQ(m_Codec.Read(out.data(), count), 0);
    return out;
  }
  std::string ReadAll(std::int32_t chunk) {
    std::string out;
    while (static_cast<std::int32_t>(out.size()) < m_Size) {
      out += Read(std::min<std::int32_t>(chunk, m_Size - static_cast<std::int32_t>(out.size())));
    }
    return out;
  }

  CLzssCodec& codec() { return m_Codec; }
  Source& source() { return m_Source; }
  std::int32_t size() const { return m_Size; }

 private:
  Source m_Source;
  CLzssCodec m_Codec;
  std::int32_t m_Size = -1;
};

// Text, 16-bit pixel rows and noise, the mix the archives hold.
std::string MixedData(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string out;
  const std::string words[] = {"Initialize", "function ", "end\n",   "  local x = ", "PlaySnd(\"",
                               "-- ",        "if ",       " then\n", "return 0\n"};
  while (out.size() < size) {
    switch (rng() % 3) {
      case 0:
        for (int i = 0; i < 20; ++i) out += words[rng() % std::size(words)];
        break;
      case 1: {
        std::uint16_t pixel = static_cast<std::uint16_t>(rng());
        for (int i = 0; i < 200; ++i) {
          if (rng() % 8 == 0) pixel = static_cast<std::uint16_t>(pixel + rng() % 64);
          out += static_cast<char>(pixel & 0xff);
          out += static_cast<char>(pixel >> 8);
        }
        break;
      }
      default:
        for (int i = 0; i < 64; ++i) out += static_cast<char>(rng());
    }
  }
  out.resize(size);
  return out;
}

// Round trips ---------------------------------------------------------------------------------

struct RoundTripCase {
  const char* name;
  std::string data;
};

std::vector<RoundTripCase> RoundTripCases() {
  std::mt19937 rng(7);
  std::string random(70000, '\0');
  for (char& c : random) c = static_cast<char>(rng());
  return {
      {"empty", ""},
      {"one_byte", "Q"},
      {"run", std::string(5000, 'a')},
      {"two_byte_pattern",
       [] {
         std::string s;
         for (int i = 0; i < 3000; ++i) s += "\x01\xfe";
         return s;
       }()},
      {"random", random},
      {"mixed_1mb", MixedData(1 << 20, 1)},
  };
}

class LzssRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(LzssRoundTrip, CompressedDecodesToTheInputInAnyReadSize) {
  const std::string& data = GetParam().data;
  const std::string stream = LzssCompress(data);
  for (std::int32_t chunk : {1, 7, 4096, 1 << 21}) {
    if (chunk == 1 && data.size() > 100000) continue;
    Decoder decoder(stream);
    ASSERT_EQ(decoder.size(), static_cast<std::int32_t>(data.size()));
    EXPECT_EQ(decoder.ReadAll(chunk), data) << "chunk " << chunk;
  }
}

TEST_P(LzssRoundTrip, StoredDecodesToTheInput) {
  const std::string& data = GetParam().data;
  const std::string stream = LzssStore(data);
  ASSERT_EQ(stream.size(), data.size() + 4);
  Decoder decoder(stream, 17);  // blocks smaller than the data, not a multiple of 4
  ASSERT_EQ(decoder.size(), static_cast<std::int32_t>(data.size()));
  EXPECT_EQ(decoder.ReadAll(1000), data);
}

INSTANTIATE_TEST_SUITE_P(Data, LzssRoundTrip, testing::ValuesIn(RoundTripCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LzssEncoder, CompressesRepetitiveData) {
  // A run costs 15 bits per 17 bytes.
  EXPECT_LT(LzssCompress(std::string(100000, 'z')).size(), 100000u / 8);
  EXPECT_LT(LzssCompress(MixedData(100000, 3)).size(), 100000u);
}

// Exact encoder output --------------------------------------------------------------------------

TEST(LzssEncoder, OutputIsTheFormatsExactBytes) {
  struct Case {
    const char* name;
    std::string input;
    std::string stream;
  };
  const Case cases[] = {
      // Nothing coded: the head and a zero word holding the end token.
      {"empty", "", Tokens().Stream(0)},
      {"one_literal", "A", Tokens().Literal('A').Stream(1)},
      // 24 bits used: only 8 are left for the 11-bit end token, so a zero word follows.
      {"run_of_18", std::string(18, 'a'), Tokens().Literal('a').Copy(1, 15).Stream(18)},
      // At the last "abc" both places 1 and 5 match 3 bytes; the one met later on the search
      // path (5) wins.
      {"tie_goes_to_later_node", "abcXabcYabcZ",
       Tokens()
           .Literal('a')
           .Literal('b')
           .Literal('c')
           .Literal('X')
           .Copy(1, 1)
           .Literal('Y')
           .Copy(5, 1)
           .Literal('Z')
           .Stream(12)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LzssCompress(c.input), c.stream) << c.name;
  }
  EXPECT_EQ(Tokens().Stream(0).size(), 8u);
}

// Token boundaries of a stream, from an independent reading of the format.
struct Token {
  bool literal;
  std::uint32_t at;  // decoded offset where the token starts
};

std::vector<Token> ParseTokens(const std::string& stream) {
  std::vector<Token> tokens;
  const auto size = static_cast<std::uint32_t>(
      static_cast<unsigned char>(stream[0]) | static_cast<unsigned char>(stream[1]) << 8 |
      static_cast<unsigned char>(stream[2]) << 16 | static_cast<unsigned char>(stream[3]) << 24);
  std::size_t bit = 32;
  auto take = [&](int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++bit) {
      const std::size_t word = bit / 32;
      const auto byte = static_cast<unsigned char>(stream[word * 4 + 3 - (bit % 32) / 8]);
      v = v << 1 | ((byte >> (7 - bit % 8)) & 1);
    }
    return v;
  };
  std::uint32_t at = 0;
  while (at < size) {
    if (take(1)) {
      take(8);
      tokens.push_back({true, at++});
    } else {
      take(10);
      tokens.push_back({false, at});
      at += take(4) + 2;
    }
  }
  return tokens;
}

TEST(LzssEncoder, WindowPlaceZeroIsAlwaysALiteral) {
  // Two literals, then a run whose copies of 17 start at places 4, 21, ... 1024 = place 0.
  const std::string data = "xy" + std::string(1500, 'a');
  const std::string stream = LzssCompress(data);
  bool seen = false;
  for (const Token& token : ParseTokens(stream)) {
    if ((token.at + 1) % kLzssWindowSize == 0) {
      EXPECT_TRUE(token.literal) << "token at " << token.at;
      seen = true;
    } else if (token.at > 2) {
      EXPECT_FALSE(token.literal) << "token at " << token.at;
    }
  }
  EXPECT_TRUE(seen);
  Decoder decoder(stream);
  EXPECT_EQ(decoder.ReadAll(100), data);
}

// Hand-built streams ----------------------------------------------------------------------------

TEST(LzssDecoder, HandBuiltStreams) {
  struct Case {
    const char* name;
    std::string stream;
    std::string decoded;
  };
  Tokens straddling;
  std::string letters;
  // Literals of 9 bits and copies of 15 put fields across every bit offset of the words.
  for (int i = 0; i < 40; ++i) {
    const char c = static_cast<char>('A' + i % 26);
    straddling.Literal(c);
    letters += c;
    if (i % 3 == 2) {
      straddling.Copy(static_cast<std::uint32_t>(letters.size() - 1), 0);  // last 2 bytes again
      letters += letters.substr(letters.size() - 2, 1);
      letters += letters.substr(letters.size() - 2, 1);
    }
  }
  const Case cases[] = {
      {"copy_reads_what_it_writes", Tokens().Literal('z').Copy(1, 15).Stream(18),
       std::string(18, 'z')},
      {"overlapping_period_3",
       Tokens().Literal('a').Literal('b').Literal('c').Copy(1, 15).Stream(20),
       "abcabcabcabcabcabcab"},
      {"fields_across_words", straddling.Stream(static_cast<std::int32_t>(letters.size())),
       letters},
      {"stored_head", Tokens::Word(static_cast<std::uint32_t>(-5)) + "hello", "hello"},
      {"empty", Tokens().Stream(0), ""},
  };
  for (const Case& c : cases) {
    Decoder decoder(c.stream);
    ASSERT_EQ(decoder.size(), static_cast<std::int32_t>(c.decoded.size())) << c.name;
    EXPECT_EQ(decoder.ReadAll(1000), c.decoded) << c.name;
    Decoder bytewise(c.stream);
    EXPECT_EQ(bytewise.ReadAll(1), c.decoded) << c.name << " byte by byte";
  }
}

// Tokens and the bytes they decode to, by the format's window alone (zeroed, written from place 1,
// a copy reading each byte after the one it has just written).
class Script {
 public:
  Script& Literals(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) Put(static_cast<char>('a' + (m_Bytes.size() * 7) % 26));
    return *this;
  }
  Script& Put(char c) {
    m_Tokens.Literal(c);
    Window(c);
    return *this;
  }
  // A copy of `length` (2 to 17) bytes from `back` places behind the next one, or one place
  // further where that is place 0 (the end token).
  Script& Copy(std::uint32_t back, std::uint32_t length) {
    std::uint32_t p = (m_Write - back) & 1023;
    if (p == 0) p = 1023;
    m_Tokens.Copy(p, length - 2);
    for (std::uint32_t i = 0; i < length; ++i) Window(m_Window[(p + i) & 1023]);
    return *this;
  }
  std::string Stream() const { return m_Tokens.Stream(static_cast<std::int32_t>(m_Bytes.size())); }
  const std::string& Bytes() const { return m_Bytes; }

 private:
  void Window(char c) {
    m_Bytes += c;
    m_Window[m_Write] = c;
    m_Write = (m_Write + 1) & 1023;
  }
  Tokens m_Tokens;
  std::string m_Bytes;
  char m_Window[1024] = {};
  std::uint32_t m_Write = 1;
};

// Runs of literals go through in one loop and copies in word moves; the bytes must be those of
// the window model wherever a run or a copy starts or ends: at the stream's end, at the end of a
// block (blocks of 17 to 20 bytes end inside a word), at the end of a read, right before a copy,
// and copies of every length, overlapping what they write, wrapping the window's end.
TEST(LzssDecoder, LiteralRunsAndCopiesGiveTheWindowsBytes) {
  std::vector<std::pair<std::string, Script>> cases;
  for (std::size_t run = 1; run <= 40; ++run) {
    cases.emplace_back("run of " + std::to_string(run) + " ends the stream",
                       Script().Literals(run));
  }
  for (std::uint32_t length = 2; length <= 17; ++length) {
    for (std::size_t run : {1, 7, 8, 9}) {
      for (std::uint32_t back : {1u, 2u, length - 1, length, 300u}) {
        // The run stands between two copies.
        cases.emplace_back("copy of " + std::to_string(length) + " from " + std::to_string(back) +
                               " after " + std::to_string(run),
                           Script().Literals(20).Copy(3, 17).Literals(run).Copy(back, length));
      }
    }
  }
  // Past the window's end: copies that read across place 1023 to 0, and write across it.
  Script wrapping;
  wrapping.Literals(1015);
  for (std::uint32_t i = 0; i < 24; ++i) wrapping.Copy(1000 + i, 2 + i % 16).Literals(i % 9);
  cases.emplace_back("wrapping", wrapping);

  for (const auto& [name, script] : cases) {
    const std::string stream = script.Stream();
    for (const std::int32_t block : {20, 24, 16384}) {
      for (const std::int32_t chunk : {1, 3, 8, 9, 1 << 20}) {
        Decoder decoder(stream, block);
        ASSERT_EQ(decoder.ReadAll(chunk), script.Bytes())
            << name << ", blocks of " << block << ", reads of " << chunk;
      }
    }
  }
}

// The bytes of `stream` read in the cycled `reads` sizes, stopping at the first short read; after
// `seekAfter` bytes (when > 0) the reader seeks back to `seekTo` once, and `soughtAt` tells where.
std::string ReadInSteps(const std::string& stream, std::int32_t block,
                        const std::vector<std::int32_t>& reads, std::int32_t seekAfter = 0,
                        std::int32_t seekTo = 0, std::size_t* soughtAt = nullptr) {
  Decoder decoder(stream, block);
  std::string got;
  bool sought = seekAfter <= 0;
  for (std::size_t i = 0;; ++i) {
    if (!sought && static_cast<std::int32_t>(got.size()) >= seekAfter) {
      EXPECT_EQ(decoder.codec().Seek(seekTo, 0), seekTo);
      if (soughtAt != nullptr) *soughtAt = got.size();
      sought = true;
    }
    const std::int32_t count = reads[i % reads.size()];
    std::string buffer(static_cast<std::size_t>(count), '\0');
    const std::int32_t missing = decoder.codec().Read(buffer.data(), count);
    EXPECT_GE(missing, 0);
    if (missing < 0) break;
    got += buffer.substr(0, static_cast<std::size_t>(count - missing));
    if (missing > 0) break;
  }
  return got;
}

// A read decodes straight into the caller's buffer and takes its earlier bytes as the history;
// the window is rebuilt from them at the read's end. The bytes must be those of reading one at a
// time wherever a read starts or ends: around the window's size, across a checkpoint, after a
// seek back, at a stream cut inside a token, and with copies that reach back across the read's
// start into the window (reads of a few bytes in the wrapping script and in mixed data).
TEST(LzssDecoder, ReadsIntoTheBufferGiveTheBytesOfReadingOneAtATime) {
  Script wrapping;
  wrapping.Literals(1015);
  for (std::uint32_t i = 0; i < 60; ++i) {
    wrapping.Copy(1 + (i * 37) % 1023, 2 + i % 16).Literals(i % 5).Copy(1, 17);
  }
  const std::string mixed = LzssCompress(MixedData(140000, 21));
  std::string cut = mixed.substr(0, mixed.size() / 2 + 3);  // ends inside a token word
  struct Case {
    const char* name;
    std::string stream;
    std::vector<std::int32_t> reads;
    std::int32_t seekAfter = 0;
    std::int32_t seekTo = 0;
  };
  const Case cases[] = {
      {"wrapping, one read", wrapping.Stream(), {1 << 20}},
      {"wrapping, reads of 2 and 5", wrapping.Stream(), {2, 5}},
      {"wrapping, reads of 1023 and 1025", wrapping.Stream(), {1023, 1025}},
      {"mixed, reads of 1", mixed, {1}},
      {"mixed, reads of the window's size less one", mixed, {1023}},
      {"mixed, reads of the window's size", mixed, {1024}},
      {"mixed, reads of the window's size and one", mixed, {1025}},
      {"mixed, reads straddling a checkpoint", mixed, {65530, 13, 65536, 7}},
      {"mixed, reads of 3 and 1021", mixed, {3, 1021}},
      {"mixed, whole", mixed, {1 << 20}},
      {"mixed, seek back into the first block", mixed, {4000}, 100000, 777},
      {"mixed, seek back across a checkpoint", mixed, {1500, 9}, 131000, 65000},
      {"cut inside a token, whole", cut, {1 << 20}},
      {"cut inside a token, reads of 1025", cut, {1025}},
  };
  std::map<std::pair<const std::string*, std::int32_t>, std::string> bytewise;
  for (const Case& c : cases) {
    for (const std::int32_t block : {20, 16384}) {
      // Streams are compared by their text, so the one-at-a-time read of each is made once.
      const std::string* key = &c.stream;
      for (const Case& other : cases) {
        if (other.stream == c.stream) {
          key = &other.stream;
          break;
        }
      }
      auto [at, added] = bytewise.try_emplace({key, block});
      if (added) at->second = ReadInSteps(c.stream, block, {1});
      std::size_t soughtAt = 0;
      const std::string got =
          ReadInSteps(c.stream, block, c.reads, c.seekAfter, c.seekTo, &soughtAt);
      const std::string expected = c.seekAfter > 0
                                       ? at->second.substr(0, soughtAt) +
                                             at->second.substr(static_cast<std::size_t>(c.seekTo))
                                       : at->second;
      ASSERT_EQ(got.size(), expected.size()) << c.name << ", blocks of " << block;
      EXPECT_TRUE(got == expected) << c.name << ", blocks of " << block;
    }
  }
}

TEST(LzssDecoder, ReadOfZeroBytesAnswersZero) {
  Decoder decoder(Tokens().Stream(0));
  char c = 'x';
  EXPECT_EQ(decoder.codec().Read(&c, 0), 0);
  EXPECT_EQ(c, 'x');
}

TEST(LzssDecoder, WindowStartsZeroedForEveryStream) {
  // A copy from a place no token has written yet reads zeros, even when the same decoder has
  // just filled its window with another stream.
  const std::string fill = LzssCompress(std::string(3000, '\xff'));
  const std::string early = Tokens().Literal('k').Copy(600, 2).Stream(5);
  Source source;
  CLzssDecoder decoder;
  ASSERT_EQ(decoder.Init(kLzssVersion), 0);
  ASSERT_EQ(decoder.SetCallbacks(&Source::Block, 16384, &source), 0);
  std::string out(3000, '\0');
  source.stream = fill;
  ASSERT_EQ(decoder.Begin(), 3000);
  ASSERT_EQ(decoder.Read(out.data(), 3000), 0);
  ASSERT_EQ(decoder.End(), 0);

  source = Source{};
  source.stream = early;
  ASSERT_EQ(decoder.Begin(), 5);
  out.assign(5, '\x55');
  ASSERT_EQ(decoder.Read(out.data(), 5), 0);
  EXPECT_EQ(out, std::string("k\0\0\0\0", 5));
}

TEST(LzssDecoder, NeverWritesPastTheCount) {
  const std::string data = MixedData(5000, 9);
  Decoder decoder(LzssCompress(data));
  std::string produced;
  std::mt19937 rng(3);
  while (produced.size() < data.size()) {
    // Counts that stop inside copies, and at the end more than is left.
    const auto count = static_cast<std::int32_t>(1 + rng() % 40);
    std::string buffer(static_cast<std::size_t>(count) + 8, '\x7e');
    const std::int32_t left = static_cast<std::int32_t>(data.size() - produced.size());
    const std::int32_t missing = decoder.codec().Read(buffer.data(), count);
    ASSERT_EQ(missing, std::max(0, count - left));
    EXPECT_EQ(buffer.substr(static_cast<std::size_t>(count - missing)),
              std::string(static_cast<std::size_t>(missing) + 8, '\x7e'));
    produced += buffer.substr(0, static_cast<std::size_t>(count - missing));
  }
  EXPECT_EQ(produced, data);
}

TEST(LzssDecoder, EndTokenBeforeTheSizeStopsDecoding) {
  // The head promises 10 bytes but the tokens end after 2.
  Decoder decoder(Tokens().Literal('a').Literal('b').Stream(10));
  std::string out(10, '-');
  EXPECT_EQ(decoder.codec().Read(out.data(), 10), 8);
  EXPECT_EQ(out, "ab--------");
  EXPECT_EQ(decoder.codec().Read(out.data(), 5), 5);
}

TEST(LzssDecoder, InputIsRequestedByTheFormatsRule) {
  // Below the block size: the wanted count rounded down to 4, plus 4; else the block size.
  const std::string data = MixedData(200000, 5);
  Decoder decoder(LzssCompress(data), 1000);
  decoder.Read(1);
  decoder.Read(100);
  decoder.Read(5000);
  const std::vector<std::int32_t>& requests = decoder.source().requests;
  ASSERT_GE(requests.size(), 4u);
  EXPECT_EQ(requests[0], 8);
  EXPECT_EQ(requests[1], 4);
  for (std::size_t i = 2; i < requests.size(); ++i) {
    EXPECT_TRUE(requests[i] == 1000 || (requests[i] % 4 == 0 && requests[i] < 1000)) << requests[i];
  }
}

// Seeking ---------------------------------------------------------------------------------------

TEST(LzssSeek, BackwardsGivesTheSameBytesAsAFreshDecode) {
  const std::string data = MixedData(300000, 11);
  for (const std::string& stream : {LzssCompress(data), LzssStore(data)}) {
    Decoder decoder(stream);
    decoder.Read(100);
    ASSERT_EQ(decoder.codec().Seek(10, 0), 10);
    EXPECT_EQ(decoder.Read(90), data.substr(10, 90));

    std::mt19937 rng(2);
    for (int i = 0; i < 20; ++i) {
      const auto target = static_cast<std::int32_t>(rng() % (data.size() - 1000));
      ASSERT_EQ(decoder.codec().Seek(target, 0), target);
      ASSERT_EQ(decoder.codec().Tell(), target);
      ASSERT_EQ(decoder.Read(1000), data.substr(static_cast<std::size_t>(target), 1000));
    }
  }
}

TEST(LzssSeek, Origins) {
  const std::string data = MixedData(10000, 4);
  Decoder decoder(LzssCompress(data));
  struct Step {
    std::int32_t offset;
    std::int32_t origin;
    std::int32_t position;
  };
  const Step steps[] = {
      {500, 0, 500}, {100, 1, 600}, {-50, 1, 550}, {10, 2, 9990},
      {0, 2, 10000}, {0, 0, 0},     {77, 9, 0},  // another origin stays where it is
      {-5, 0, 0},                                // before the start stops at 0
  };
  for (const Step& s : steps) {
    EXPECT_EQ(decoder.codec().Seek(s.offset, s.origin), s.position)
        << s.offset << " from " << s.origin;
    EXPECT_EQ(decoder.codec().Tell(), s.position);
  }
  EXPECT_EQ(decoder.Read(20), data.substr(0, 20));
}

TEST(LzssSeek, StoredStreamsInBlocksOfPartWordsSeekRight) {
  // Blocks that are not whole words keep no checkpoints: every seek back starts again.
  const std::string data = MixedData(200000, 12);
  Decoder decoder(LzssStore(data), 1001);
  decoder.Read(150000);
  for (const std::int32_t target : {140000, 70000, 65536, 3, 199000}) {
    ASSERT_EQ(decoder.codec().Seek(target, 0), target);
    EXPECT_EQ(decoder.Read(1000), data.substr(static_cast<std::size_t>(target), 1000));
  }
}

// The work of stepping back from the end of a stream `size` bytes long, 64 KB at a time, reading
// each step, as the Ogg library looks for its last page: decoded bytes per byte of the stream.
double BackwardScanWork(std::size_t size) {
  std::string data = MixedData(70000, 13);
  data.resize(size, '\0');
  Decoder decoder(LzssCompress(data));
  const std::int64_t before = CLzssCodec::DecodedBytes();
  constexpr std::int32_t kStep = 65536;
  EXPECT_EQ(decoder.codec().Seek(0, 2), static_cast<std::int32_t>(size));
  for (std::int64_t at = std::int64_t(size) - kStep; at > -kStep; at -= kStep) {
    const auto to = static_cast<std::int32_t>(std::max<std::int64_t>(at, 0));
    EXPECT_EQ(decoder.codec().Seek(to, 0), to);
    const std::string bytes = decoder.Read(std::min<std::int32_t>(kStep, std::int32_t(size) - to));
    EXPECT_EQ(bytes, data.substr(static_cast<std::size_t>(to), bytes.size()));
  }
  return double(CLzssCodec::DecodedBytes() - before) / double(size);
}

TEST(LzssSeek, SteppingBackFromTheEndCostsTheSamePerByteAtAnySize) {
  const double small = BackwardScanWork(1 << 20);
  const double large = BackwardScanWork(4 << 20);
  // One pass to the end, and each step at most a checkpoint's spacing more than it reads.
  EXPECT_LE(small, 4.0);
  EXPECT_LE(large, 4.0);
  EXPECT_LE(large, small * 1.25);
}

// Errors ----------------------------------------------------------------------------------------

TEST(LzssErrors, Codes) {
  CLzssCodec codec;
  Source source;
  source.stream = LzssCompress("hello");
  char buffer[8];

  EXPECT_EQ(codec.Init(9999), kLzssWrongVersion);
  EXPECT_EQ(codec.SetCallbacks(&Source::Block, &Source::Restart, 16, &source), kLzssBlockTooSmall);
  EXPECT_EQ(codec.Begin(kLzssDecode), kLzssOutOfMemory);  // no Init yet
  ASSERT_EQ(codec.Init(kLzssVersion), 0);
  EXPECT_EQ(codec.Begin(kLzssDecode), kLzssNoCallback);  // the size-16 call stored nothing
  EXPECT_EQ(codec.Read(buffer, 1), kLzssNotDecoding);
  ASSERT_EQ(codec.SetCallbacks(&Source::Block, nullptr, 17, &source), 0);
  ASSERT_EQ(codec.Begin(kLzssDecode), 5);
  EXPECT_EQ(codec.Begin(kLzssDecode), kLzssNotStarted);
  EXPECT_EQ(codec.Write("x", 1), kLzssNotDecoding);
  EXPECT_EQ(codec.Read(buffer, 2), 0);
  EXPECT_EQ(codec.Seek(1, 0), kLzssNoCallback);  // backwards needs the restart callback
  EXPECT_EQ(codec.Seek(1, 1), 3);                // forwards does not
  EXPECT_EQ(codec.End(), 0);
  EXPECT_EQ(codec.Read(buffer, 1), kLzssNotStarted);
  EXPECT_EQ(codec.Tell(), kLzssNotStarted);
  EXPECT_EQ(codec.End(), kLzssNotStarted);

  source.at = 0;
  source.fail = true;
  EXPECT_EQ(codec.Begin(kLzssDecode), kLzssNoBlock);
}

TEST(LzssErrors, FailingBlockDuringReadAnswersNoBlock) {
  Decoder decoder(LzssCompress(MixedData(50000, 8)));
  decoder.source().fail = true;
  std::string buffer(50000, '\0');
  EXPECT_EQ(decoder.codec().Read(buffer.data(), 50000), kLzssNoBlock);
}

}  // namespace
