#pragma once
// Reads a JPEG picture through a file-manager handle into a caller's pixel buffer.
//
// Order of use: Attach, optionally Seek and SetDataSize (a JPEG stored inside a larger file),
// ReadHeader, then the caller makes a buffer of GetWidth() x GetHeight() in "r8g8b8" (its bytes
// are blue, green, red), locks it and calls ReadImage, and finally closes the handle itself.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/picture/jpeg.h"

class CFileManager;
class CPixelBuffer;
class CPixelFormat;

class CJpegReader {
 public:
  CJpegReader() = default;
  ~CJpegReader() = default;
  CJpegReader(const CJpegReader&) = delete;
  CJpegReader& operator=(const CJpegReader&) = delete;

  // Binds an open handle of the engine's file manager; the data size becomes the file's size.
  void Attach(std::uint32_t handle);
  // The same with another file manager (tools, tests).
  void Attach(CFileManager& files, std::uint32_t handle);

  // Reads the data size in bytes from the handle's position and the picture's size from it.
  // Answers the decoder's status, 0 for success; data that the file cannot hold from the
  // current position, and pictures above the decoder's pixel limit, are refused unread.
  int ReadHeader();
  // The same from `size` bytes in memory, which stay there until ReadImage (a container read
  // whole); null data is refused as data the file cannot hold.
  int ReadHeader(const std::uint8_t* data, std::uint32_t size);
  // Decodes into the buffer's pixels, at least the picture's size (a wider pitch is skipped
  // over), top row first: 24-bit blue-green-red; or converted as it is decoded, into
  // "a8r8g8b8" (alpha 255), 5:6:5 or 5:5:5, exactly as the movie converters convert 24-bit
  // rows. A failure logs "Jpg %d" with the status and answers false. The data is freed
  // whatever happens.
  bool ReadImage(CPixelBuffer& buffer);
  // ReadImage without its log line: answers the status (0 for success). Readers on several
  // threads at once (each its own reader) log afterwards, in their pictures' order, with
  // LogFailure.
  int DecodeImage(CPixelBuffer& buffer);
  // ReadImage's log line, "Jpg %d", for a status other than 0.
  static void LogFailure(int status);
  // Whether ReadImage writes buffers of this format.
  static bool DecodesInto(const CPixelFormat& format);

  // The bound handle, for readers of container files.
  bool ReadBytes(void* destination, std::uint32_t count);
  // From the current position when `fromCurrent`, else from the start.
  bool Seek(std::int32_t offset, bool fromCurrent);
  std::int32_t Tell();
  bool WriteBytes(const void* source, std::uint32_t count);
  std::int32_t GetSize();

  std::uint32_t GetWidth() const { return m_Width; }
  std::uint32_t GetHeight() const { return m_Height; }
  std::uint32_t GetDataSize() const { return m_DataSize; }
  void SetDataSize(std::uint32_t size) { m_DataSize = size; }

 private:
  void FreeData();
  // Reads the parameters of the data m_Properties points at.
  int ReadParameters();

  std::uint32_t m_Width = 0;
  std::uint32_t m_Height = 0;
  std::uint32_t m_DataSize = 0;
  std::vector<std::uint8_t> m_Data;
  platform::JpegProperties m_Properties;
  std::uint32_t m_Handle = 0;
  CFileManager* m_Files = nullptr;
};
