/*
 * Tests an APC ADPCM decoder against files built by the APC writer tool, which also returns the
 * samples it expects decoding to give, so most tests compare the decoder's output with that
 * `decoded`. The tests cover the initialisation gate, the order of header checks, the PCM size
 * from the header, whole-image decoding of full, hand-coded and truncated images, streamed
 * decoding in pieces or caller-fed blocks, and error strings. Every fixture test first initialises
 * the codec with the library version, and initialisation stays in effect afterwards, so the
 * before-init test runs in a fresh process.
 */
#include "media/sound/adpcm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "tools/apc_writer.h"

namespace {

// A tone with some noise, so that every step size is exercised.
std::vector<std::int16_t> Tone(std::size_t samples, double period, double amplitude = 9000) {
  // Samples of a sine wave plus pseudo-random noise; amplitude 9000 plus at most 2048 of noise
  // stays inside the int16 range.
  std::vector<std::int16_t> out(samples);
  // Linear congruential generator with the well-known constants; unsigned arithmetic wraps modulo
  // 2^32.
  std::uint32_t noise = 1;
  for (std::size_t i = 0; i < samples; ++i) {
    noise = noise * 1103515245 + 12345;
    // noise >> 20 keeps the top 12 bits, 0 to 4095, so subtracting 2048 centres the noise on zero.
    const double value = amplitude * std::sin(2 * std::numbers::pi * i / period) +
                         static_cast<double>(noise >> 20) - 2048;
    out[i] = static_cast<std::int16_t>(std::lround(value));
  }
  return out;
}

// A file whose codes are given as bytes.
std::string WithCodes(std::uint32_t samples, std::int32_t predictor, bool stereo,
                      const std::string& codes) {
  // Writes a header that declares `samples` and starts both channels at `predictor`, with no
  // samples encoded, then appends the raw code bytes so a test picks each nibble by hand.
  ApcFile header;
  header.stereo = stereo;
  header.samplesPerChannel = samples;
  header.predictorLeft = predictor;
  header.predictorRight = predictor;
  return EncodeApc(header, {}).file + codes;
}

std::vector<std::int16_t> DecodeWhole(const std::string& file, std::size_t samples) {
  // The buffer holds one sample more than asked, set to 0x5555 as a marker.
  std::vector<std::int16_t> pcm(samples + 1, 0x5555);  // never empty: data() is not null
  EXPECT_EQ(Adpcm_DecodeApc(file.data(), file.size(), pcm.data()), kAdpcmOk);
  EXPECT_EQ(pcm.back(), 0x5555);  // nothing written past the samples
  pcm.pop_back();
  return pcm;
}

// Every entry point but Adpcm_Init answers 2 until the codec is initialised.
bool AllAnswerTwoBeforeInit(const std::string& file) {
  // The outputs start uninitialised; the checks need only the return codes.
  std::uint32_t size, rate;
  std::int32_t stereo;
  StreamDatas stream;
  char text[80];
  std::int16_t pcm[10];
  std::int16_t* out = pcm;
  std::uint32_t missing;
  // The && chain runs in order and stops at the first false: five calls answer 2, a refused
  // Init(181) answers 1 and leaves the codec uninitialised, so GetApcInfo still answers 2 until
  // Init(182) succeeds and it answers 0.
  return Adpcm_GetApcInfo(file.data(), &size, &rate, &stereo) == 2 &&
         Adpcm_DecodeApc(file.data(), file.size(), pcm) == 2 &&
         Adpcm_InitStream(file.data(), &stream) == 2 &&
         Adpcm_DecodeStream(&out, &stream, 1, &missing) == 2 &&
         Adpcm_GetErrorString(0, text, sizeof text) == 2 && Adpcm_Init(181) == 1 &&
         Adpcm_GetApcInfo(file.data(), &size, &rate, &stereo) == 2 && Adpcm_Init(182) == 0 &&
         Adpcm_GetApcInfo(file.data(), &size, &rate, &stereo) == 0;
}

TEST(AdpcmBeforeInit, EveryEntryPointAnswersTwo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, where nothing initialised
  // Ten samples in a valid file, so only the missing initialisation can make a call fail.
  const std::string file = EncodeApc({}, Tone(10, 8)).file;
  // The child exits with 0 only if every call answered as expected.
  EXPECT_EXIT(std::exit(AllAnswerTwoBeforeInit(file) ? 0 : 1), testing::ExitedWithCode(0), "");
}

class AdpcmTest : public testing::Test {
 protected:
  // Runs before each test; a second successful Init has no visible effect.
  void SetUp() override { ASSERT_EQ(Adpcm_Init(kAdpcmLibraryVersion), kAdpcmOk); }
};

TEST_F(AdpcmTest, InitAcceptsOnlyItsVersionAndStaysInitialised) {
  // Version 183 is refused and 182 accepted again; the following call still succeeds, so the
  // refusal did not undo the initialisation.
  EXPECT_EQ(Adpcm_Init(183), kAdpcmWrongVersion);
  EXPECT_EQ(Adpcm_Init(182), kAdpcmOk);
  char text[64];
  EXPECT_EQ(Adpcm_GetErrorString(0, text, sizeof text), kAdpcmOk);
}

// Null pointers are checked in argument order before the header's contents, and the magic before
// the version.
TEST_F(AdpcmTest, HeaderChecksComeInTheirOrder) {
  ApcFile lower;
  lower.magic = "zelk_apc";
  ApcFile newer;
  newer.version = "1.50";
  ApcFile both = lower;
  both.version = "1.50";
  const std::string good = EncodeApc({}, {}).file;
  const std::string badMagic = EncodeApc(lower, {}).file;
  const std::string badVersion = EncodeApc(newer, {}).file;
  const std::string badBoth = EncodeApc(both, {}).file;
  std::uint32_t size, rate;
  std::int32_t stereo;
  // Each row supplies one more pointer than the one before, so the first null reached names the
  // error; badBoth fails both magic and version, and NotApc shows the magic is checked first.
  const struct {
    const char* what;
    const void* header;
    std::uint32_t* size;
    std::uint32_t* rate;
    std::int32_t* stereo;
    int code;
  } cases[] = {
      {"no header", nullptr, nullptr, nullptr, nullptr, kAdpcmAdpcmBufferNull},
      {"no PcmSize", badBoth.data(), nullptr, nullptr, nullptr, kAdpcmPcmSizeNull},
      {"no Frequency", badBoth.data(), &size, nullptr, nullptr, kAdpcmFrequencyNull},
      {"no fStereo", badBoth.data(), &size, &rate, nullptr, kAdpcmStereoNull},
      {"magic before version", badBoth.data(), &size, &rate, &stereo, kAdpcmNotApc},
      {"lowercase magic", badMagic.data(), &size, &rate, &stereo, kAdpcmNotApc},
      {"version 1.50", badVersion.data(), &size, &rate, &stereo, kAdpcmBadApcVersion},
      {"good", good.data(), &size, &rate, &stereo, kAdpcmOk},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Adpcm_GetApcInfo(c.header, c.size, c.rate, c.stereo), c.code) << c.what;
  }
  // InitStream checks its pointers first, then the magic, then the version.
  StreamDatas stream;
  EXPECT_EQ(Adpcm_InitStream(nullptr, &stream), kAdpcmAdpcmBufferNull);
  EXPECT_EQ(Adpcm_InitStream(badBoth.data(), nullptr), kAdpcmStreamNull);
  EXPECT_EQ(Adpcm_InitStream(badBoth.data(), &stream), kAdpcmNotApc);
  EXPECT_EQ(Adpcm_InitStream(badVersion.data(), &stream), kAdpcmBadApcVersion);
}

// The PCM size is samples × channels × 2 bytes: 22050 stereo frames make 88200, 0x7FFFFFFF mono
// samples make 0xFFFFFFFE, while 0x40000000 stereo or 0xFFFFFFFF mono would need 2^32 or more and
// are refused as NotApc.
TEST_F(AdpcmTest, InfoGivesThePcmSizeRateAndChannels) {
  const struct {
    bool stereo;
    std::uint32_t samples, rate, pcmSize;
    int code;
  } cases[] = {
      {true, 22050, 22050, 88200, kAdpcmOk},
      {false, 22050, 11025, 44100, kAdpcmOk},
      {false, 0, 44100, 0, kAdpcmOk},
      {false, 0x7FFFFFFF, 22050, 0xFFFFFFFE, kAdpcmOk},
      {true, 0x40000000, 22050, 0, kAdpcmNotApc},  // 4 GB of PCM does not fit
      {false, 0xFFFFFFFF, 22050, 0, kAdpcmNotApc},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.samples);
    ApcFile header;
    header.stereo = c.stereo;
    header.rate = c.rate;
    header.samplesPerChannel = c.samples;
    header.extraFlags = 0x10;  // other bits do not matter
    const std::string file = EncodeApc(header, {}).file;
    // Preset to 7 so a refusal can be seen to leave the size unwritten.
    std::uint32_t size = 7, rate = 7;
    std::int32_t stereo = 7;
    ASSERT_EQ(Adpcm_GetApcInfo(file.data(), &size, &rate, &stereo), c.code);
    if (c.code != kAdpcmOk) {
      EXPECT_EQ(size, 7u);
      continue;
    }
    EXPECT_EQ(size, c.pcmSize);
    EXPECT_EQ(rate, c.rate);
    EXPECT_EQ(stereo, c.stereo ? 1 : 0);
  }
}

// Both channel layouts, with frame counts from empty to long, must decode exactly to the writer's
// samples.
TEST_F(AdpcmTest, WriterRoundTripsThroughTheWholeDecoder) {
  for (bool stereo : {false, true}) {
    for (std::size_t frames : {0u, 1u, 2u, 777u, 4000u}) {
      SCOPED_TRACE(testing::Message() << stereo << " " << frames);
      ApcFile header;
      header.stereo = stereo;
      const auto samples = Tone(frames * (stereo ? 2 : 1), stereo ? 51 : 37);
      const ApcEncoded encoded = EncodeApc(header, samples);
      // One nibble per sample, rounded up: 777 mono samples take 389 bytes after the header, 777
      // stereo frames 777 bytes.
      EXPECT_EQ(encoded.file.size(), kApcHeaderSize + (samples.size() + 1) / 2);
      const auto pcm = DecodeWhole(encoded.file, samples.size());
      EXPECT_EQ(pcm, encoded.decoded);
      double error = 0;
      for (std::size_t i = 0; i < samples.size(); ++i) error += std::abs(pcm[i] - samples[i]);
      if (frames > 100) {                        // past the first steps, which start small
        EXPECT_LT(error / samples.size(), 600);  // it follows the tone
      }
    }
  }
}

// A file packed low nibble first must decode differently when read high nibble first.
TEST_F(AdpcmTest, NibbleOrderIsHighFirst) {
  ApcFile swapped;
  swapped.lowNibbleFirst = true;
  const auto samples = Tone(200, 23);
  const ApcEncoded right = EncodeApc({}, samples);
  const ApcEncoded wrong = EncodeApc(swapped, samples);
  EXPECT_EQ(DecodeWhole(right.file, 200), right.decoded);
  EXPECT_NE(DecodeWhole(wrong.file, 200), right.decoded);
}

TEST_F(AdpcmTest, SingleCodesFromIndexZero) {
  // 0x8 lowers by 7 >> 3 = 0 and keeps index 0; 0x7 then raises by 7 + 3 + 1 + 0 = 11 and
  // moves to index 8 (step 16), where 0x1 raises by 2 + 4 = 6 and 0x0 then by 14 >> 3 = 1.
  const std::string file = WithCodes(4, 100, false, std::string("\x87\x10", 2));
  EXPECT_EQ(DecodeWhole(file, 4), (std::vector<std::int16_t>{100, 111, 117, 118}));
  // Stereo: high nibble left, low nibble right.
  const std::string stereo = WithCodes(1, -5, true, std::string("\x78", 1));
  EXPECT_EQ(DecodeWhole(stereo, 2), (std::vector<std::int16_t>{6, -5}));
}

TEST_F(AdpcmTest, ThePredictorWrapsWithoutClamping) {
  const std::string file = WithCodes(2, 32767, false, std::string("\x77", 1));
  // 32767 + 11 wraps to -32758, then index 8 adds 16 + 8 + 4 + 2 = 30.
  EXPECT_EQ(DecodeWhole(file, 2), (std::vector<std::int16_t>{-32758, -32728}));
}

// Each call breaks one input; a null output buffer answers kAdpcmAdpcmBufferNull, a null image
// kAdpcmBufferNull, and an image of 31 bytes is refused as NotApc.
TEST_F(AdpcmTest, WholeDecodeRefusals) {
  const std::string file = EncodeApc({}, Tone(10, 8)).file;
  std::vector<std::int16_t> pcm(10);
  std::string zeroed = file;
  std::memset(zeroed.data(), 0, 4);
  EXPECT_EQ(Adpcm_DecodeApc(zeroed.data(), zeroed.size(), pcm.data()), kAdpcmPcmSizeZero);
  EXPECT_EQ(Adpcm_DecodeApc(file.data(), file.size(), nullptr), kAdpcmAdpcmBufferNull);
  EXPECT_EQ(Adpcm_DecodeApc(nullptr, file.size(), pcm.data()), kAdpcmBufferNull);
  EXPECT_EQ(Adpcm_DecodeApc(file.data(), 31, pcm.data()), kAdpcmNotApc);
}

// The header declares 101 frames but only 20 code bytes follow: their 40 nibbles give the first 40
// samples, mono or stereo, and every later sample is 0.
TEST_F(AdpcmTest, ATruncatedImageDecodesWhatItHoldsThenSilence) {
  for (bool stereo : {false, true}) {
    SCOPED_TRACE(stereo);
    ApcFile header;
    header.stereo = stereo;
    const std::size_t channels = stereo ? 2 : 1;
    const auto samples = Tone(101 * channels, 17);
    const ApcEncoded encoded = EncodeApc(header, samples);
    // 20 bytes are 20 stereo frames or 40 mono ones; a lone mono nibble is not split off.
    const std::string cut = encoded.file.substr(0, kApcHeaderSize + 20);
    const auto pcm = DecodeWhole(cut, samples.size());
    const std::size_t kept = 40;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      ASSERT_EQ(pcm[i], i < kept ? encoded.decoded[i] : 0) << i;
    }
  }
}

// Decoding 7 and then 8 frames, or 10 and then 5, must equal the first 15 frames of one whole
// decode; with 7 mono frames the first piece ends halfway through a byte.
TEST_F(AdpcmTest, StreamPiecesEqualOneRequest) {
  for (bool stereo : {false, true}) {
    for (std::uint32_t first : {10u, 7u}) {
      SCOPED_TRACE(testing::Message() << stereo << " " << first);
      ApcFile header;
      header.stereo = stereo;
      const std::size_t channels = stereo ? 2 : 1;
      const ApcEncoded encoded = EncodeApc(header, Tone(40 * channels, 13));
      StreamDatas stream;
      ASSERT_EQ(Adpcm_InitStream(encoded.file.data(), &stream), kAdpcmOk);
      EXPECT_EQ(stream.total, 40u);
      EXPECT_EQ(stream.rate, 22050u);
      std::vector<std::int16_t> pcm(15 * channels);
      std::int16_t* out = pcm.data();
      // Preset to 9 so the call can be seen to reset it to 0.
      std::uint32_t missing = 9;
      ASSERT_EQ(Adpcm_DecodeStream(&out, &stream, first, &missing), kAdpcmOk);
      EXPECT_EQ(missing, 0u);
      EXPECT_EQ(out, pcm.data() + first * channels);
      ASSERT_EQ(Adpcm_DecodeStream(&out, &stream, 15 - first, &missing), kAdpcmOk);
      // 40 frames less the 15 decoded leaves 25.
      EXPECT_EQ(stream.left, 25u);
      EXPECT_EQ(pcm, std::vector<std::int16_t>(encoded.decoded.begin(),
                                               encoded.decoded.begin() + 15 * channels));
    }
  }
}

// Asking 20 of 12 samples writes 12, reports 8 missing and advances out by 12 only; a further
// request of 6 finds none left, so all 6 are missing and out stays put.
TEST_F(AdpcmTest, FramesAskedPastTheEndAreMissing) {
  const ApcEncoded encoded = EncodeApc({}, Tone(12, 5));
  StreamDatas stream;
  ASSERT_EQ(Adpcm_InitStream(encoded.file.data(), &stream), kAdpcmOk);
  std::vector<std::int16_t> pcm(20, 0x5555);
  std::int16_t* out = pcm.data();
  std::uint32_t missing = 0;
  ASSERT_EQ(Adpcm_DecodeStream(&out, &stream, 20, &missing), kAdpcmOk);
  EXPECT_EQ(missing, 8u);
  EXPECT_EQ(out, pcm.data() + 12);
  EXPECT_EQ(std::vector<std::int16_t>(pcm.begin(), pcm.begin() + 12), encoded.decoded);
  EXPECT_EQ(pcm[12], 0x5555);  // not written
  ASSERT_EQ(Adpcm_DecodeStream(&out, &stream, 6, &missing), kAdpcmOk);
  EXPECT_EQ(missing, 6u);
  EXPECT_EQ(out, pcm.data() + 12);
  EXPECT_EQ(stream.left, 0u);

  // A null output pointer answers kAdpcmPcmSizeZero, a null stream kAdpcmAdpcmBufferNull.
  EXPECT_EQ(Adpcm_DecodeStream(nullptr, &stream, 1, &missing), kAdpcmPcmSizeZero);
  EXPECT_EQ(Adpcm_DecodeStream(&out, nullptr, 1, &missing), kAdpcmAdpcmBufferNull);
}

// 60 samples fill 30 code bytes; three blocks of 10 bytes each give 20 samples, and since
// predictor and index stay in the stream state the blocks join into the whole decode.
TEST_F(AdpcmTest, BlocksFedOneByOneKeepPredictorAndIndex) {
  // The caller points the state at each block and clears the toggle; a block's end bounds it.
  const ApcEncoded encoded = EncodeApc({}, Tone(60, 11));
  StreamDatas stream;
  ASSERT_EQ(Adpcm_InitStream(encoded.file.data(), &stream), kAdpcmOk);
  const auto* codes = reinterpret_cast<const std::uint8_t*>(encoded.file.data()) + kApcHeaderSize;
  std::vector<std::int16_t> pcm(60);
  std::int16_t* out = pcm.data();
  for (int block = 0; block < 3; ++block) {
    stream.next = codes + block * 10;
    stream.end = stream.next + 10;
    stream.toggle = 0;
    // A null missing pointer is accepted.
    ASSERT_EQ(Adpcm_DecodeStream(&out, &stream, 20, nullptr), kAdpcmOk);
  }
  EXPECT_EQ(pcm, encoded.decoded);
  // A block shorter than asked: what it lacks is silent.
  ASSERT_EQ(Adpcm_InitStream(encoded.file.data(), &stream), kAdpcmOk);
  stream.end = codes + 5;
  out = pcm.data();
  ASSERT_EQ(Adpcm_DecodeStream(&out, &stream, 20, nullptr), kAdpcmOk);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(pcm[i], i < 10 ? encoded.decoded[i] : 0) << i;
}

// Codes 17 and -1 are unknown and leave the text untouched; code 13 with a null text answers
// kAdpcmTextNull.
TEST_F(AdpcmTest, ErrorStrings) {
  char text[96] = "untouched";
  EXPECT_EQ(Adpcm_GetErrorString(17, text, sizeof text), kAdpcmUnknownCode);
  EXPECT_EQ(Adpcm_GetErrorString(-1, text, sizeof text), kAdpcmUnknownCode);
  EXPECT_STREQ(text, "untouched");
  EXPECT_EQ(Adpcm_GetErrorString(13, nullptr, 10), kAdpcmTextNull);
  EXPECT_EQ(Adpcm_GetErrorString(13, text, sizeof text), kAdpcmOk);
  EXPECT_STREQ(text, "Adpcm Error : File is not a valid APC file.");
  EXPECT_EQ(Adpcm_GetErrorString(16, text, sizeof text), kAdpcmOk);
  EXPECT_STREQ(text, "Adpcm Error : szOutStr parameter must not be NULL.");
  // 12 bytes hold 11 characters and the terminator, which leaves "Adpcm Error".
  char small[12];
  EXPECT_EQ(Adpcm_GetErrorString(0, small, sizeof small), kAdpcmOk);
  EXPECT_STREQ(small, "Adpcm Error");  // cut to the room given
}

}  // namespace
