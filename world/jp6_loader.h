#pragma once
// Reads and writes "JP6" panorama files: six square faces, each a JPEG stream behind a small
// header that locates them; version 2.1 wraps each face in tagged chunks so that it can carry an
// alpha plane ("AL", run coded) and a second plane ("ZBF") beside its picture. Faces are handed
// out in the panorama's order (ahead, behind, above, below, left, right), whatever order the
// file keeps them in. Files go through the file manager, so they may lie in folders or archives.
// A file being read is read whole when it opens, in one pass: a face is then a place in memory,
// and the faces' order costs no seeks (backwards in a compressed archive entry, a decode again).
//
// Reading: CheckVersion("v2.00.00"), Open, six ReadFace (each optionally followed by ReadChunk),
// Close. Writing: CheckVersion, Create, six times WriteChunk(64) and optionally WriteChunk(128)
// and WriteChunk(256), FinishWrite, Close.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/growing_read.h"

class CFileManager;
class CJpegReader;
class CPixelBuffer;

namespace jp6 {

inline constexpr std::uint32_t kVersion1 = 0x10000;
inline constexpr std::uint32_t kVersion20 = 0x20000;
inline constexpr std::uint32_t kVersion21 = 0x20001;
inline constexpr std::uint32_t kChunkedBit = 1;  // a version with it keeps chunked faces
inline constexpr std::uint32_t kHeaderSize = 110;
inline constexpr std::uint32_t kVersion1HeaderSize = 40;
inline constexpr std::uint32_t kFaceCount = 6;

// Chunk kinds, also the flag bits of a face record.
inline constexpr std::uint32_t kPicture = 64;
inline constexpr std::uint32_t kZPlane = 128;
inline constexpr std::uint32_t kAlpha = 256;

// The file record (version 2) or file area (version 1) read position k takes.
inline constexpr std::array<std::uint32_t, kFaceCount> kVersion2ReadOrder = {2, 0, 5, 1, 3, 4};
inline constexpr std::array<std::uint32_t, kFaceCount> kVersion1ReadOrder = {4, 5, 0, 1, 2, 3};
// Flags of version-1 areas in file order: read position k then carries the face bit 1 << k.
inline constexpr std::array<std::uint32_t, kFaceCount> kVersion1Flags = {0x44, 0x48, 0x50,
                                                                         0x60, 0x41, 0x42};

struct FaceRecord {
  std::uint32_t m_RecordSize = 0;  // always 16
  std::uint32_t m_Offset = 0;
  std::uint32_t m_Size = 0;
  std::uint32_t m_Flags = 0;
};

struct Header {
  char m_Magic[4] = {};
  std::uint32_t m_Version = 0;
  std::uint16_t m_FaceWidth = 0;
  std::uint16_t m_FaceHeight = 0;
  std::uint8_t m_BitsPerPixel = 0;
  std::uint8_t m_FaceCount = 0;
  std::array<FaceRecord, kFaceCount> m_Faces;
};

// The 110 bytes of a version-2 header, and back.
std::array<std::uint8_t, kHeaderSize> PackHeader(const Header& header);
Header UnpackHeader(const std::uint8_t* bytes);

// Decodes "AL" pairs (count - 1, alpha) into the fourth byte of each 4-byte pixel, rows `pitch`
// pixels apart; runs cross row ends and stop at the last pixel.
void DecodeAlphaRuns(const std::uint8_t* pairs, std::size_t size, std::uint8_t* pixels,
                     std::uint32_t width, std::uint32_t height, std::int32_t pitch);

// A face's JPEG stream in the file read whole; null data for bytes the file did not deliver.
struct FaceStream {
  const std::uint8_t* m_Data = nullptr;
  std::uint32_t m_Size = 0;
};

// How a face's decode went: whether the face counts as read (a picture larger than the buffer
// does not; a broken stream does, its rows left as the decode left them), the JPEG reader's
// status, which the caller logs ("Jpg %d") when it is not 0, and the picture's size (0 when its
// header cannot be read): one smaller than the face leaves the rest of the buffer as it was.
struct FaceDecode {
  bool m_Read = false;
  int m_Status = 0;
  std::uint32_t m_Width = 0;
  std::uint32_t m_Height = 0;
};

// Decodes one face into the buffer as ReadFace does, on any thread: the stream stays valid until
// the loader closes, and each call has its own decoder.
FaceDecode DecodeFace(const FaceStream& stream, CPixelBuffer& buffer);

}  // namespace jp6

class CJP6Loader {
 public:
  static constexpr std::int32_t kFirstError = -8101;
  static constexpr std::int32_t kLastError = -8110;

  // The engine's file manager, or another one (tools, tests).
  CJP6Loader();
  explicit CJP6Loader(CFileManager& files);
  // Frees the JPEG reader only; the owner closes first.
  virtual ~CJP6Loader();
  CJP6Loader(const CJP6Loader&) = delete;
  CJP6Loader& operator=(const CJP6Loader&) = delete;

  virtual void GetErrorText(std::int32_t code, std::string& text) const;
  // Accepts exactly "v2.00.00"; every other operation refuses to work until then.
  virtual bool CheckVersion(const char* text);
  virtual bool Create(const char* name, const CPixelBuffer& firstFace);
  virtual bool WriteChunk(std::uint32_t kind, const void* data, std::uint32_t size);
  virtual void FinishWrite();
  virtual bool Open(const char* name);
  // Decodes the next face into the buffer, in any format the JPEG reader writes (24-bit blue,
  // green, red; or converted while decoding). A face refused here is passed over all the same.
  virtual bool ReadFace(CPixelBuffer& buffer);
  // ReadFace in two steps, for faces decoded side by side: the next face's stream, or false
  // where ReadFace answers false before decoding; then jp6::DecodeFace.
  bool NextFace(jp6::FaceStream& stream);
  // The "ZBF" (128) or "AL" (256) chunk of the face read last; "AL" goes into the fourth byte of
  // each pixel of a 32-bit buffer, and a face without one is made opaque.
  virtual bool ReadChunk(CPixelBuffer& buffer, std::uint32_t kind);
  virtual void Close();
  virtual bool BeginChunk(const char* tag);
  virtual void EndChunk();

  std::uint16_t FaceWidth() const { return m_Header.m_FaceWidth; }
  std::uint16_t FaceHeight() const { return m_Header.m_FaceHeight; }
  std::uint32_t FaceIndex() const { return m_FaceIndex; }
  const jp6::Header& GetHeader() const { return m_Header; }
  bool IsOpen() const { return m_Handle != 0; }

 private:
  // A face area the file holds wholly.
  bool AreaInsideFile(const jp6::FaceRecord& record) const;
  bool ReadChunkHeader();
  // Whether the chunk read last carries the tag, compared as zero-ended texts.
  bool ChunkIs(const char* tag) const;
  // Reading: the next `count` bytes of the file read whole, or false when it holds fewer; and
  // moving to `position`, which may lie past them (the next read fails).
  bool Take(void* out, std::uint64_t count);
  const std::uint8_t* Next(std::uint64_t count);
  void MoveTo(std::uint64_t position) { m_Position = position; }
  void ReleaseFile();

  jp6::Header m_Header;
  std::uint32_t m_FaceCount = jp6::kFaceCount;
  std::uint32_t m_FaceIndex = 0;
  std::uint32_t m_FileSize = 0;  // as the file manager states it
  // While reading: the bytes the file delivered, and the read position in them.
  ReadBytes m_Bytes;
  std::uint64_t m_Position = 0;
  char m_ChunkTag[4] = {};
  std::int32_t m_ChunkValue = 0;  // size after a read; start position while writing
  std::uint32_t m_Handle = 0;
  bool m_VersionAccepted = false;
  std::unique_ptr<CJpegReader> m_Jpeg;
  CFileManager* m_Files = nullptr;
};
