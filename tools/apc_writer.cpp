/*
 * Encodes 16-bit samples into an APC file: a header built from the ApcFile fields, then one 4-bit
 * ADPCM code per sample, packed two to a byte. Each code is chosen against its channel's current
 * predictor, and the channel is then advanced through the codec's own Decode. The decoded samples
 * returned beside the file are therefore what the codec's decoder produces from these codes.
 */
#include "tools/apc_writer.h"

#include <cstdlib>

#include "media/sound/adpcm.h"
#include "platform/system/byte_order.h"

namespace {

// The code whose decoding lands nearest the target, chosen as the reference encoder does; the
// channel then decodes it, so the encoder follows the decoder exactly.
unsigned EncodeSample(AdpcmChannel& channel, std::int16_t target) {
  std::int32_t step = kAdpcmStepTable[channel.index];
  // The sign sets bit 8, and the magnitude is then tested against step, step/2 and step/4. With
  // step 16 and diff -21 this gives 8|4|1 = 13, leaving 1.
  std::int32_t diff = target - static_cast<std::int16_t>(channel.predictor);
  unsigned code = 0;
  if (diff < 0) {
    code = 8;
    diff = -diff;
  }
  for (unsigned bit = 4; bit != 0; bit >>= 1) {
    if (diff >= step) {
      code |= bit;
      diff -= step;
    }
    step >>= 1;
  }
  channel.Decode(code);
  return code;
}

}  // namespace

ApcEncoded EncodeApc(const ApcFile& header, const std::vector<std::int16_t>& samples) {
  const std::size_t channels = header.stereo ? 2 : 1;
  const std::size_t frames = samples.size() / channels;
  // Each channel starts from its own first sample unless a predictor is given, and both step
  // indices start at 0.
  AdpcmChannel left{header.predictorLeft.value_or(frames ? samples[0] : 0), 0};
  AdpcmChannel right{header.predictorRight.value_or(frames && header.stereo ? samples[1] : 0), 0};

  ApcEncoded encoded;
  std::string& out = encoded.file;
  // magic and version are padded with zero bytes and cut to 8 and 4 bytes.
  out = (header.magic + std::string(8, '\0')).substr(0, 8);
  out += (header.version + std::string(4, '\0')).substr(0, 4);
  AppendLe32(out, header.samplesPerChannel.value_or(static_cast<std::uint32_t>(frames)));
  AppendLe32(out, header.rate);
  AppendLe32(out, static_cast<std::uint32_t>(left.predictor));
  AppendLe32(out, static_cast<std::uint32_t>(right.predictor));
  // Bit 0 of the flags always follows stereo, whatever extraFlags holds there.
  AppendLe32(out, (header.extraFlags & ~1u) | (header.stereo ? 1u : 0u));

  std::vector<unsigned> codes;
  for (std::size_t i = 0; i < frames * channels; ++i) {
    // Samples alternate channels in stereo, and an odd trailing sample beyond whole frames is not
    // encoded.
    AdpcmChannel& channel = (header.stereo && i % 2 == 1) ? right : left;
    codes.push_back(EncodeSample(channel, samples[i]));
    encoded.decoded.push_back(static_cast<std::int16_t>(channel.predictor));
  }
  // An odd number of codes is padded with a zero code to fill the last byte.
  if (codes.size() % 2) codes.push_back(0);
  for (std::size_t i = 0; i < codes.size(); i += 2) {
    const unsigned first = codes[i], second = codes[i + 1];
    out.push_back(
        static_cast<char>(header.lowNibbleFirst ? (second << 4 | first) : (first << 4 | second)));
  }
  return encoded;
}
