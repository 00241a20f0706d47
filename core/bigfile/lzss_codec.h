#pragma once
// The compressed-entry codec: the decoder with seeking on top, and the encoder.
//
// The window only looks back, so going back means decoding again from an earlier point. The Ogg
// library looks for a file's last page stepping back 64 KB at a time from the end and reading from
// each step to the end again; decoding from the start at every step costs the square of the
// entry's size, and so does decoding every re-read. Decoding leaves a checkpoint every 64 KB (its
// 1 KB window and bit state, 1.6% of the decoded bytes), and from the first seek backwards on the
// codec keeps the 64 KB blocks it decodes, each decoded once from the checkpoint at its start, so
// the work stays in proportion to the entry. A reader that never goes back keeps only the
// checkpoints; one that does keeps at most the entry's decoded bytes, never more than its stream
// really decodes to. Checkpoints alone would leave the re-reads, decoding the whole entry up front
// would cost its size for every reader. Codecs reading one stream from one source (handles of one
// archive entry) share the checkpoints and the kept blocks, so that every reader of an entry
// together holds its decoded bytes once.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/bigfile/lzss_decoder.h"
#include "core/bigfile/lzss_encoder.h"

// Decoded bytes between two checkpoints.
inline constexpr std::int32_t kLzssCheckpointSpacing = 65536;

// Directions for Begin.
inline constexpr std::int32_t kLzssEncode = 0;
inline constexpr std::int32_t kLzssDecode = 1;
inline constexpr std::int32_t kLzssEncodeStored = 3;

// What the codecs decoding one stream share. Not locked: the codecs that share one are called one
// at a time (an archive's handles, under the archive's lock).
struct LzssDecodedStream {
  // The checkpoint at (k + 1) * kLzssCheckpointSpacing decoded bytes is the k-th.
  std::vector<LzssCheckpoint> checkpoints;
  // The 64 KB blocks decoded since some codec's first seek backwards.
  std::vector<std::optional<std::vector<std::uint8_t>>> blocks;
};

class CLzssCodec {
 public:
  // The version must be kLzssVersion (else -1); answers 0.
  std::int32_t Init(std::int32_t version);
  void Release();

  // A block size below 17 answers -7 and stores nothing; otherwise 0.
  std::int32_t SetCallbacks(LzssBlockCallback block, LzssRestartCallback restart,
                            std::int32_t blockSize, void* user);

  // kLzssDecode answers the decoded size; the encoding directions answer 0. -6 when started.
  std::int32_t Begin(std::int32_t direction);

  // Decoding: the number of bytes not produced; -4 when not decoding, -6 when not started.
  std::int32_t Read(void* buffer, std::int32_t count);

  // Encoding: feeds input; -4 when not encoding, -6 when not started.
  std::int32_t Write(const void* data, std::int32_t count);

  // Decoding: moves to offset from the start (origin 0), the current position (1) or back from
  // the end (2), within the size the head states, and answers the new position. Forwards before
  // any seek backwards passes over the bytes; from the first seek backwards on, the next read
  // decodes what it needs from the kept blocks and checkpoints. Any other origin answers the
  // position. -4 when not decoding, -6 when not started, -3 without a restart callback when one
  // is needed.
  std::int32_t Seek(std::int32_t offset, std::int32_t origin);

  // The decoded position; -6 when not started.
  std::int32_t Tell() const;

  // Encoding: the number of bytes written; decoding: 0; -6 when not started.
  std::int32_t End();

  // Decoding, before any read: takes `other`'s checkpoints and kept blocks as this codec's own from
  // now on. `other` decodes the same stream from a source that gives the same bytes, in blocks of
  // the same size. False, sharing nothing, when either is not decoding or this one has read.
  bool ShareWith(const CLzssCodec& other);

  // Decoding: the stream's bytes end `bytes` after its start (CLzssDecoder::EndInputAt).
  void EndInputAt(std::int64_t bytes) { m_Decoder.EndInputAt(bytes); }

  std::int32_t Size() const { return m_Decoder.Size(); }
  // The bytes every codec of the program has decoded, read or passed over: the work that the
  // tests of seeking count.
  static std::int64_t DecodedBytes();
  // Decoding a stream whose bytes are stored as they are.
  bool Stored() const { return m_Kind == 2; }

 private:
  bool Decoding() const { return m_Kind == 1 || m_Kind == 2; }
  bool Started() const { return m_Decoder.Started() || m_Encoder.Started(); }
  // Decodes `count` bytes to `out` (or passes over them), leaving checkpoints on the way; the
  // decoder's answer.
  template <bool kOutput>
  std::int32_t Produce(std::uint8_t* out, std::int32_t count);
  // Moves the decoder back to the start of the stream, or to `checkpoint`.
  std::int32_t Restart(const LzssCheckpoint* checkpoint);
  // Reads from the kept blocks, decoding those it lacks: the decoder's answer.
  std::int32_t ReadKept(std::uint8_t* out, std::int32_t count);
  // Block k, decoded from the checkpoint at its start when it is not kept yet; shorter than the
  // spacing at the stream's end. Null with `error` set when decoding fails.
  const std::vector<std::uint8_t>* KeptBlock(std::int64_t k, std::int32_t* error);
  void Forget();

  CLzssDecoder m_Decoder;
  // Checkpoints are kept only when blocks are whole words, which resuming needs.
  bool m_Checkpointed = false;
  // While decoding: the checkpoints and blocks, this codec's alone or shared.
  std::shared_ptr<LzssDecodedStream> m_Decoded;
  // From the first seek backwards: where the reader stands; reads go through the kept blocks.
  bool m_Keeping = false;
  std::int64_t m_Position = 0;
  CLzssEncoder m_Encoder;
  LzssRestartCallback m_Restart = nullptr;
  void* m_User = nullptr;
  // 0 encoding, 1 decoding a compressed stream, 2 decoding a stored one, 3 encoding stored.
  std::int32_t m_Kind = 0;
};
