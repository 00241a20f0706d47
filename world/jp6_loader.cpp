#include "world/jp6_loader.h"

#include <cstring>
#include <vector>

#include "core/engine_interface.h"
#include "core/file_manager.h"
#include "core/file_reads.h"
#include "core/jpeg_reader.h"
#include "framework/pixel_buffer.h"
#include "platform/files/count_rule.h"
#include "platform/system/byte_order.h"

namespace jp6 {
namespace {

constexpr std::uint32_t kChunkHeaderSize = 8;
constexpr const char* kAcceptedVersion = "v2.00.00";

constexpr struct {
  std::int32_t code;
  const char* text;
} kErrorTexts[] = {
    {-8101, "Erreur de lecture !"},
    {-8102, "Erreur allocation buffer de lecture !"},
    {-8103, "Erreur Lecture des donnés impossible !"},
    {-8104, "Erreur decompression des données impossible !"},
    {-8105, "Erreur interne !"},
    {-8106, "Erreur Source de donné inconnu !"},
    {-8107, "Erreur Format de couleur inconnu !"},
    {-8108, "Erreur pointeur de fichier null !"},
    {-8109, "Erreur flux invalide !"},
    {-8110, "Erreur d'écriture !"},
};

}  // namespace

std::array<std::uint8_t, kHeaderSize> PackHeader(const Header& header) {
  std::array<std::uint8_t, kHeaderSize> bytes{};
  std::memcpy(bytes.data(), header.m_Magic, 4);
  WriteLe32(&bytes[4], header.m_Version);
  WriteLe16(&bytes[8], header.m_FaceWidth);
  WriteLe16(&bytes[10], header.m_FaceHeight);
  bytes[12] = header.m_BitsPerPixel;
  bytes[13] = header.m_FaceCount;
  for (std::uint32_t i = 0; i < kFaceCount; ++i) {
    std::uint8_t* record = &bytes[14 + 16 * i];
    WriteLe32(record, header.m_Faces[i].m_RecordSize);
    WriteLe32(record + 4, header.m_Faces[i].m_Offset);
    WriteLe32(record + 8, header.m_Faces[i].m_Size);
    WriteLe32(record + 12, header.m_Faces[i].m_Flags);
  }
  return bytes;
}

Header UnpackHeader(const std::uint8_t* bytes) {
  Header header;
  std::memcpy(header.m_Magic, bytes, 4);
  header.m_Version = ReadLe32(bytes + 4);
  header.m_FaceWidth = ReadLe16(bytes + 8);
  header.m_FaceHeight = ReadLe16(bytes + 10);
  header.m_BitsPerPixel = bytes[12];
  header.m_FaceCount = bytes[13];
  for (std::uint32_t i = 0; i < kFaceCount; ++i) {
    const std::uint8_t* record = bytes + 14 + 16 * i;
    header.m_Faces[i] = {ReadLe32(record), ReadLe32(record + 4), ReadLe32(record + 8),
                         ReadLe32(record + 12)};
  }
  return header;
}

void DecodeAlphaRuns(const std::uint8_t* pairs, std::size_t size, std::uint8_t* pixels,
                     std::uint32_t width, std::uint32_t height, std::int32_t pitch) {
  if (width == 0 || height == 0) return;
  std::uint32_t x = 0, y = 0;
  std::uint8_t* row = pixels;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    for (std::uint32_t n = std::uint32_t{pairs[i]} + 1; n != 0; --n) {
      row[4 * x + 3] = pairs[i + 1];
      if (++x == width) {
        x = 0;
        // A run past the last pixel has nowhere to go.
        if (++y == height) return;
        row += std::int64_t{pitch} * 4;
      }
    }
  }
}

}  // namespace jp6

namespace {

// One file's buffer outlives its loader for the next load on the thread: panoramas come one
// after another, and a fresh buffer each time is paged in again. Kept up to this size.
constexpr std::size_t kSpareLimit = std::size_t{16} << 20;
thread_local ReadBytes t_Spare;

void TakeBackSpare(ReadBytes& bytes) {
  bytes.clear();
  if (bytes.capacity() <= kSpareLimit && bytes.capacity() > t_Spare.capacity()) {
    t_Spare.swap(bytes);
  }
  ReadBytes().swap(bytes);
}

}  // namespace

CJP6Loader::CJP6Loader() {
  if (CEngineInterface* engine = InstalledEngine()) m_Files = &engine->Files();
}

CJP6Loader::CJP6Loader(CFileManager& files) : m_Files(&files) {}

// A loader dropped without Close (a refused Open, an early return) gives its file back.
CJP6Loader::~CJP6Loader() { ReleaseFile(); }

void CJP6Loader::GetErrorText(std::int32_t code, std::string& text) const {
  for (const auto& entry : jp6::kErrorTexts) {
    if (entry.code == code) {
      text = entry.text;
      return;
    }
  }
  text = "Erreur inconu !";
}

bool CJP6Loader::CheckVersion(const char* text) {
  m_VersionAccepted = text != nullptr && std::strcmp(text, jp6::kAcceptedVersion) == 0;
  return m_VersionAccepted;
}

void CJP6Loader::ReleaseFile() {
  m_FaceIndex = 0;
  m_Jpeg.reset();
  TakeBackSpare(m_Bytes);
  m_Position = 0;
  if (m_Handle != 0 && m_Files != nullptr) m_Files->Close(m_Handle);
  m_Handle = 0;
}

void CJP6Loader::Close() {
  if (m_VersionAccepted && m_Handle != 0) ReleaseFile();
}

bool CJP6Loader::Open(const char* name) {
  using namespace jp6;
  if (!m_VersionAccepted || m_Files == nullptr || name == nullptr) return false;
  m_FaceIndex = 0;
  // A second Open would lose the first file's handle.
  ReleaseFile();
  std::uint32_t handle = 0;
  const bool opened = m_Files->Open(handle, name, "rb");
  if (!opened) {
    if (handle != 0) m_Files->Close(handle);
    return false;
  }
  m_Handle = handle;
  m_Jpeg = std::make_unique<CJpegReader>();
  m_Jpeg->Attach(*m_Files, m_Handle);
  const std::int32_t size = m_Jpeg->GetSize();
  m_FileSize = size > 0 ? static_cast<std::uint32_t>(size) : 0;
  m_Header = Header{};
  // The stated size is a claim: what a cut file delivers is kept, and reads past it fail.
  m_Bytes.swap(t_Spare);
  ReadFileBytes(*m_Files, m_Handle, m_Bytes, m_FileSize);

  std::uint8_t version[4];
  MoveTo(4);
  if (!Take(version, 4)) return false;
  MoveTo(0);
  const std::uint32_t fileVersion = ReadLe32(version);
  std::array<std::uint32_t, kFaceCount> order{};
  if (fileVersion == kVersion1) {
    std::uint8_t bytes[kVersion1HeaderSize];
    if (!Take(bytes, sizeof bytes)) return false;
    if (std::memcmp(bytes, "JP6", 3) != 0 || ReadLe32(bytes + 4) != kVersion1) return false;
    std::memcpy(m_Header.m_Magic, bytes, 4);
    m_Header.m_Version = kVersion1;
    for (std::uint32_t i = 0; i < kFaceCount; ++i) {
      const std::uint32_t offset = ReadLe32(bytes + 16 + 4 * i);
      const std::uint32_t end =
          i + 1 < kFaceCount ? ReadLe32(bytes + 16 + 4 * (i + 1)) : m_FileSize;
      // Offsets out of order give a size past the file, which ReadFace refuses.
      m_Header.m_Faces[i] = {16, offset, end - offset, kVersion1Flags[i]};
    }
    order = kVersion1ReadOrder;
  } else if (fileVersion == kVersion20 || fileVersion == kVersion21) {
    std::uint8_t bytes[kHeaderSize];
    if (!Take(bytes, sizeof bytes)) return false;
    m_Header = UnpackHeader(bytes);
    if (std::memcmp(m_Header.m_Magic, "JP6", 3) != 0 || m_Header.m_Version > kVersion21) {
      return false;
    }
    // Callers make six faces of this size before one is read: the bytes after the header must
    // hold six pictures of it, where every 8 x 8 block of a picture takes at least a bit.
    const std::uint64_t blocks = (std::uint64_t{m_Header.m_FaceWidth} + 7) / 8 *
                                 ((std::uint64_t{m_Header.m_FaceHeight} + 7) / 8) * kFaceCount;
    if (m_FileSize < kHeaderSize ||
        !CountFits(blocks, 1, (std::uint64_t{m_FileSize} - kHeaderSize) * 8)) {
      return false;
    }
    order = kVersion2ReadOrder;
  } else {
    return false;
  }
  const std::array<FaceRecord, kFaceCount> fileOrder = m_Header.m_Faces;
  for (std::uint32_t k = 0; k < kFaceCount; ++k) m_Header.m_Faces[k] = fileOrder[order[k]];
  return true;
}

bool CJP6Loader::AreaInsideFile(const jp6::FaceRecord& record) const {
  return std::uint64_t{record.m_Offset} + record.m_Size <= m_FileSize;
}

const std::uint8_t* CJP6Loader::Next(std::uint64_t count) {
  if (m_Position > m_Bytes.size() || count > m_Bytes.size() - m_Position) return nullptr;
  const std::uint8_t* at = m_Bytes.data() + m_Position;
  m_Position += count;
  return at;
}

bool CJP6Loader::Take(void* out, std::uint64_t count) {
  const std::uint8_t* at = Next(count);
  if (at != nullptr) std::memcpy(out, at, count);
  return at != nullptr;
}

bool CJP6Loader::ReadChunkHeader() {
  std::uint8_t bytes[jp6::kChunkHeaderSize];
  if (!Take(bytes, sizeof bytes)) return false;
  std::memcpy(m_ChunkTag, bytes, 4);
  m_ChunkValue = static_cast<std::int32_t>(ReadLe32(bytes + 4));
  return true;
}

bool CJP6Loader::ChunkIs(const char* tag) const {
  // As zero-ended texts: the tag's letters and its zero, inside the four bytes. Four letters
  // without a zero name no tag (a text compare would run on into the size).
  const std::size_t length = std::strlen(tag);
  return length < sizeof m_ChunkTag && std::memcmp(m_ChunkTag, tag, length + 1) == 0;
}

bool CJP6Loader::NextFace(jp6::FaceStream& stream) {
  using namespace jp6;
  if (!m_VersionAccepted || m_FaceIndex >= m_FaceCount || m_Handle == 0) return false;
  const FaceRecord& record = m_Header.m_Faces[m_FaceIndex];
  // An area or a picture size that cannot be decoded is that face's alone: it is passed over as
  // a picture that fails to decode is, and the faces after it still load.
  const auto skipFace = [this] {
    ++m_FaceIndex;
    return false;
  };
  if (!AreaInsideFile(record)) return skipFace();
  MoveTo(record.m_Offset);
  std::uint32_t length = record.m_Size;
  if (m_Header.m_Version & kChunkedBit) {
    if (!ReadChunkHeader() || !ChunkIs("JPG")) return false;
    // The size word counts itself; the chunk must lie inside its face area.
    if (m_ChunkValue < 4 || std::uint64_t(m_ChunkValue) + 4 > record.m_Size) return skipFace();
    length = static_cast<std::uint32_t>(m_ChunkValue) - 4;
  }
  // Bytes the file did not deliver read as a picture that fails to decode.
  stream = {Next(length), length};
  ++m_FaceIndex;
  return true;
}

jp6::FaceDecode jp6::DecodeFace(const FaceStream& stream, CPixelBuffer& buffer) {
  CJpegReader jpeg;
  const int header = jpeg.ReadHeader(stream.m_Data, stream.m_Size);
  // A broken stream is reported by its status alone; a picture too large for the buffer is
  // refused.
  const std::uint32_t width = header == 0 ? jpeg.GetWidth() : 0;
  const std::uint32_t height = header == 0 ? jpeg.GetHeight() : 0;
  const bool tooLarge = width > buffer.m_Width || height > buffer.m_Height;
  return {!tooLarge, jpeg.DecodeImage(buffer), width, height};
}

bool CJP6Loader::ReadFace(CPixelBuffer& buffer) {
  jp6::FaceStream stream;
  if (!NextFace(stream)) return false;
  const jp6::FaceDecode decode = jp6::DecodeFace(stream, buffer);
  CJpegReader::LogFailure(decode.m_Status);
  return decode.m_Read;
}

bool CJP6Loader::ReadChunk(CPixelBuffer& buffer, std::uint32_t kind) {
  using namespace jp6;
  if (!m_VersionAccepted || m_FaceIndex == 0 || m_FaceIndex > m_FaceCount || m_Handle == 0) {
    return false;
  }
  const FaceRecord& record = m_Header.m_Faces[m_FaceIndex - 1];
  const bool alphaTarget = buffer.m_Pixels != nullptr && buffer.BytesPerPixel() == 4;
  if ((record.m_Flags & kind) == 0) {
    if (kind == kAlpha && alphaTarget) {
      for (std::uint32_t y = 0; y < buffer.m_Height; ++y) {
        std::uint8_t* row = buffer.PixelAddress(0, static_cast<std::int32_t>(y));
        for (std::uint32_t x = 0; x < buffer.m_Width; ++x) row[4 * x + 3] = 255;
      }
    }
    return false;
  }
  if ((m_Header.m_Version & kChunkedBit) == 0) return false;
  if (kind != kZPlane && kind != kAlpha) return false;
  if (!AreaInsideFile(record)) return false;
  MoveTo(record.m_Offset);
  std::uint64_t walked = 0;
  while (walked < record.m_Size) {
    if (!ReadChunkHeader()) return false;
    // A size below 4 would walk backwards or stand still; one past the area reads another face.
    if (m_ChunkValue < 4 || walked + 4 + std::uint64_t(m_ChunkValue) > record.m_Size) return false;
    const std::uint32_t dataSize = static_cast<std::uint32_t>(m_ChunkValue) - 4;
    if (kind == kAlpha && ChunkIs("AL")) {
      if (!alphaTarget) return false;
      const std::uint8_t* pairs = Next(dataSize);
      if (pairs == nullptr) return false;
      DecodeAlphaRuns(pairs, dataSize, buffer.m_Pixels, buffer.m_Width, buffer.m_Height,
                      buffer.m_Pitch);
    } else {
      MoveTo(m_Position + dataSize);
    }
    walked += 4 + std::uint64_t(m_ChunkValue);
  }
  return true;
}

bool CJP6Loader::Create(const char* name, const CPixelBuffer& firstFace) {
  using namespace jp6;
  if (!m_VersionAccepted || m_Files == nullptr || name == nullptr ||
      firstFace.m_Format.m_BitsPerPixel != 24) {
    return false;
  }
  ReleaseFile();
  std::uint32_t handle = 0;
  if (!m_Files->Open(handle, name, "wb")) {
    if (handle != 0) m_Files->Close(handle);
    return false;
  }
  m_Handle = handle;
  m_Jpeg = std::make_unique<CJpegReader>();
  m_Jpeg->Attach(*m_Files, m_Handle);
  m_Header = Header{};
  std::memcpy(m_Header.m_Magic, "JP6", 4);
  m_Header.m_Version = kVersion21;
  m_Header.m_FaceWidth = static_cast<std::uint16_t>(firstFace.m_Width);
  m_Header.m_FaceHeight = static_cast<std::uint16_t>(firstFace.m_Height);
  m_Header.m_BitsPerPixel = 24;
  m_Header.m_FaceCount = kFaceCount;
  for (std::uint32_t i = 0; i < kFaceCount; ++i) m_Header.m_Faces[i] = {16, 0, 0, 0x40u | 1u << i};
  const std::array<std::uint8_t, kHeaderSize> bytes = PackHeader(m_Header);
  return m_Jpeg->WriteBytes(bytes.data(), kHeaderSize);
}

bool CJP6Loader::BeginChunk(const char* tag) {
  if (tag == nullptr || std::strlen(tag) > 3 || m_Jpeg == nullptr) return false;
  std::memset(m_ChunkTag, 0, sizeof m_ChunkTag);
  std::memcpy(m_ChunkTag, tag, std::strlen(tag));
  m_ChunkValue = m_Jpeg->Tell();
  std::uint8_t bytes[jp6::kChunkHeaderSize];
  std::memcpy(bytes, m_ChunkTag, 4);
  WriteLe32(bytes + 4, static_cast<std::uint32_t>(m_ChunkValue));
  m_Jpeg->WriteBytes(bytes, sizeof bytes);
  return true;
}

void CJP6Loader::EndChunk() {
  const std::int32_t end = m_Jpeg->Tell();
  std::uint8_t size[4];
  WriteLe32(size, static_cast<std::uint32_t>(end - m_ChunkValue - 4));
  m_Jpeg->Seek(m_ChunkValue + 4, false);
  m_Jpeg->WriteBytes(size, sizeof size);
  m_Jpeg->Seek(end, false);
}

bool CJP6Loader::WriteChunk(std::uint32_t kind, const void* data, std::uint32_t size) {
  using namespace jp6;
  if (!m_VersionAccepted || m_Handle == 0) return false;
  if (kind == kPicture) {
    if (m_FaceIndex >= m_FaceCount) return false;
    FaceRecord& record = m_Header.m_Faces[m_FaceIndex];
    record.m_Flags |= kPicture;
    record.m_Offset = static_cast<std::uint32_t>(m_Jpeg->Tell());
    const bool begun = BeginChunk("JPG");
    if (size != 0 && data != nullptr) m_Jpeg->WriteBytes(data, size);
    ++m_FaceIndex;
    EndChunk();
    return begun;
  }
  // A plane belongs to the face written last; before the first there is none to flag.
  if (m_FaceIndex == 0 || m_FaceIndex > m_FaceCount) return false;
  // The face written last takes the kind's flag even when the chunk is refused below.
  m_Header.m_Faces[m_FaceIndex - 1].m_Flags |= kind;
  const char* tag = kind == kZPlane ? "ZBF" : kind == kAlpha ? "AL" : nullptr;
  if (tag == nullptr || data == nullptr || size == 0) return false;
  const bool begun = BeginChunk(tag);
  m_Jpeg->WriteBytes(data, size);
  EndChunk();
  return begun;
}

void CJP6Loader::FinishWrite() {
  using namespace jp6;
  if (!m_VersionAccepted || m_Handle == 0) return;
  for (std::uint32_t i = 0; i + 1 < kFaceCount; ++i) {
    m_Header.m_Faces[i].m_Size = m_Header.m_Faces[i + 1].m_Offset - m_Header.m_Faces[i].m_Offset;
  }
  m_Header.m_Faces[kFaceCount - 1].m_Size =
      static_cast<std::uint32_t>(m_Jpeg->Tell()) - m_Header.m_Faces[kFaceCount - 1].m_Offset;
  const std::array<std::uint8_t, kHeaderSize> bytes = PackHeader(m_Header);
  if (!m_Jpeg->Seek(0, false) || !m_Jpeg->WriteBytes(bytes.data(), kHeaderSize)) ReleaseFile();
}
