// JPEG pictures through file-manager handles and TGA pictures from input streams.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/jpeg_reader.h"
#include "framework/tga_image.h"
#include "file_manager_fixture.h"
#include "framework/log.h"
#include "framework/pixel_buffer.h"
#include "platform/picture/jpeg.h"
#include "support/debug_capture.h"
#include "tools/tga_writer.h"

namespace {

// ---------------------------------------------------------------------------------------------
// JPEG

// A smooth picture that survives compression within a few levels: blue grows to the right,
// green downwards, red is fixed. Rows of blue, green, red, top first.
std::vector<std::uint8_t> Gradient(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> pixels(std::size_t{width} * height * 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &pixels[(std::size_t{y} * width + x) * 3];
      p[0] = static_cast<std::uint8_t>(x * 255 / (width - 1));
      p[1] = static_cast<std::uint8_t>(y * 255 / (height - 1));
      p[2] = 160;
    }
  }
  return pixels;
}

std::string Jpeg(const std::vector<std::uint8_t>& bgr, std::uint32_t width, std::uint32_t height) {
  return platform::JpegCompress(bgr.data(), width, height, std::size_t{width} * 3,
                                platform::JpegColor::kBgr, 95);
}

// The largest difference of one channel between the decoded rows and the source.
int LargestDifference(const CPixelBuffer& buffer, const std::vector<std::uint8_t>& bgr) {
  int largest = 0;
  for (std::uint32_t y = 0; y < buffer.m_Height; ++y) {
    for (std::uint32_t x = 0; x < buffer.m_Width * 3; ++x) {
      const int decoded = buffer.PixelAddress(0, static_cast<std::int32_t>(y))[x];
      largest =
          std::max(largest, std::abs(decoded - bgr[(std::size_t{y} * buffer.m_Width) * 3 + x]));
    }
  }
  return largest;
}

class JpegReaderTest : public filetest::GameFolderTest {
 protected:
  void SetUp() override {
    ResetLog();
    Prepare(false);
    m_Engine->SetLogSwitch(true);
  }
  void TearDown() override {
    GameFolderTest::TearDown();
    ResetLog();
  }

  // A loose data file known to the install description.
  void WriteLoose(const std::string& name, const std::string& data) {
    Write("CMN\\CMN\\" + name, data);
    ASSERT_TRUE(m_Files.AddFile(name.c_str(), CFileManager::kLooseLocation, 0));
  }
  std::uint32_t Open(const char* name) {
    std::uint32_t handle = 0;
    EXPECT_TRUE(m_Files.Open(handle, name, "rb")) << name;
    return handle;
  }

  testsupport::DebugCapture m_Log;
};

TEST_F(JpegReaderTest, DecodesToBgrTopRowFirstFromEveryKindOfFile) {
  constexpr std::uint32_t kWidth = 640, kHeight = 480;
  const std::vector<std::uint8_t> source = Gradient(kWidth, kHeight);
  const std::string jpeg = Jpeg(source, kWidth, kHeight);
  ASSERT_FALSE(jpeg.empty());
  const std::string head(100, 'H');
  WriteLoose("PIC.JPG", jpeg);
  WriteLoose("BOX.BIN", head + jpeg + "trailing bytes");
  WriteArchive("cd1\\cmn_cmn.bf", {{"PACKED.JPG", jpeg, true}, {"ARCHIVE\\BOX.BIN", head + jpeg}});
  ASSERT_TRUE(m_Files.AddBigFile("cmn_cmn.bf", 0, 1));
  ASSERT_TRUE(m_Files.AddFile("PACKED.JPG", 0, 1));
  ASSERT_TRUE(m_Files.AddFile("ARCHIVE\\BOX.BIN", 0, 1));

  const struct {
    const char* name;
    std::int32_t offset;  // -1: the whole file
  } cases[] = {{"PIC.JPG", -1}, {"BOX.BIN", 100}, {"PACKED.JPG", -1}, {"ARCHIVE\\BOX.BIN", 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint32_t handle = Open(c.name);
    CJpegReader reader;
    reader.Attach(m_Files, handle);
    if (c.offset >= 0) {
      ASSERT_TRUE(reader.Seek(c.offset, false));
      reader.SetDataSize(static_cast<std::uint32_t>(jpeg.size()));
    } else {
      EXPECT_EQ(reader.GetDataSize(), jpeg.size());
    }
    ASSERT_EQ(reader.ReadHeader(), 0);
    EXPECT_EQ(reader.GetWidth(), kWidth);
    EXPECT_EQ(reader.GetHeight(), kHeight);
    EXPECT_EQ(reader.Tell(), std::max(c.offset, 0) + static_cast<std::int32_t>(jpeg.size()));

    CMemoryPixelBuffer buffer(kWidth, kHeight, CPixelFormat(kPixelFormatR8G8B8));
    reader.ReadImage(buffer);
    EXPECT_LE(LargestDifference(buffer, source), 6);
    // Blue, green, red of the top-left pixel: no blue, no green, red 160.
    EXPECT_LE(buffer.m_Pixels[0], 6);
    EXPECT_LE(buffer.m_Pixels[1], 6);
    EXPECT_NEAR(buffer.m_Pixels[2], 160, 6);
    m_Files.Close(handle);
  }
  EXPECT_EQ(m_Log.text(), "");
}

TEST_F(JpegReaderTest, AWiderPitchIsSkippedOver) {
  WriteLoose("SMALL.JPG", Jpeg(Gradient(5, 4), 5, 4));
  // The same picture decoded into rows of its own width and into rows of 7 pixels.
  auto decode = [&](std::int32_t pitch) {
    auto buffer =
        std::make_unique<CMemoryPixelBuffer>(5, 4, CPixelFormat(kPixelFormatR8G8B8), pitch);
    std::memset(buffer->m_Pixels, 0xEE, std::size_t(pitch) * 4 * 3);
    const std::uint32_t handle = Open("SMALL.JPG");
    CJpegReader reader;
    reader.Attach(m_Files, handle);
    EXPECT_EQ(reader.ReadHeader(), 0);
    reader.ReadImage(*buffer);
    m_Files.Close(handle);
    return buffer;
  };
  const auto tight = decode(5);
  const auto wide = decode(7);
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(0, std::memcmp(tight->PixelAddress(0, y), wide->PixelAddress(0, y), 5 * 3)) << y;
    // The pitch's spare pixels are not written.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(wide->PixelAddress(5, y)), 6),
              std::string(6, '\xEE'))
        << y;
  }
  EXPECT_EQ(m_Log.text(), "");
}

TEST_F(JpegReaderTest, FailuresAreStatusesAndLogLines) {
  const std::vector<std::uint8_t> source = Gradient(8, 8);
  const std::string jpeg = Jpeg(source, 8, 8);
  WriteLoose("GOOD.JPG", jpeg);
  WriteLoose("TEXT.JPG", "this is no picture at all");
  WriteLoose("CUT.JPG", jpeg.substr(0, 40));

  {  // Not a JPEG: a status from the header, and the decode logs it.
    CJpegReader reader;
    reader.Attach(m_Files, Open("TEXT.JPG"));
    const int status = reader.ReadHeader();
    EXPECT_LT(status, 0);
    CMemoryPixelBuffer buffer(8, 8, CPixelFormat(kPixelFormatR8G8B8));
    reader.ReadImage(buffer);
    EXPECT_EQ(m_Log.text(), "Jpg -1\n");
    m_Log.clear();
  }
  {  // A data size beyond the end of the file is refused unread.
    CJpegReader reader;
    const std::uint32_t handle = Open("GOOD.JPG");
    reader.Attach(m_Files, handle);
    ASSERT_TRUE(reader.Seek(10, false));
    EXPECT_EQ(reader.ReadHeader(), platform::kJpegBadArgument);
    EXPECT_EQ(reader.Tell(), 10);
    EXPECT_EQ(reader.GetWidth(), 0u);
  }
  // A picture whose header claims a huge size, or more 8 x 8 blocks than the data after the
  // header holds bits, is refused before anything is made for it.
  for (const char* size : {"\x30\x00\x30\x00", "\x04\x00\x04\x00"}) {  // 12288², 1024²
    std::string huge = jpeg;
    const std::size_t frame = huge.find("\xff\xc0");
    ASSERT_NE(frame, std::string::npos);
    huge.replace(frame + 5, 4, std::string(size, 4));
    WriteLoose("HUGE.JPG", huge);
    CJpegReader reader;
    reader.Attach(m_Files, Open("HUGE.JPG"));
    EXPECT_EQ(reader.ReadHeader(), platform::kJpegTooLarge);
    EXPECT_EQ(reader.GetWidth(), 0u);
  }
  {  // A cut picture still has its header, but no whole image.
    CJpegReader reader;
    reader.Attach(m_Files, Open("CUT.JPG"));
    EXPECT_NE(reader.ReadHeader(), 0);
  }
  {  // A buffer smaller than the picture, or of a layout the reader does not write, gets nothing.
    for (const auto& [width, format] :
         {std::pair{7u, kPixelFormatR8G8B8}, std::pair{8u, kPixelFormatA8B8G8R8}}) {
      CJpegReader reader;
      reader.Attach(m_Files, Open("GOOD.JPG"));
      ASSERT_EQ(reader.ReadHeader(), 0);
      CMemoryPixelBuffer buffer(width, 8, CPixelFormat(format));
      reader.ReadImage(buffer);
      EXPECT_EQ(m_Log.text(), "Jpg -1\n");
      m_Log.clear();
    }
  }
  {  // ReadImage without ReadHeader.
    CJpegReader reader;
    CMemoryPixelBuffer buffer(8, 8, CPixelFormat(kPixelFormatR8G8B8));
    reader.ReadImage(buffer);
    EXPECT_EQ(m_Log.text(), "Jpg -1\n");
  }
}

TEST_F(JpegReaderTest, HandleAccessForContainerReaders) {
  WriteLoose("DATA.BIN", "0123456789");
  CJpegReader unbound;
  char bytes[4] = {};
  EXPECT_FALSE(unbound.ReadBytes(bytes, 1));
  EXPECT_FALSE(unbound.Seek(0, false));
  EXPECT_EQ(unbound.Tell(), 0);
  EXPECT_EQ(unbound.GetSize(), 0);
  EXPECT_FALSE(unbound.WriteBytes("x", 1));

  CJpegReader stale;
  stale.Attach(m_Files, 999);
  EXPECT_EQ(stale.Tell(), -1);
  EXPECT_FALSE(stale.ReadBytes(bytes, 0));
  EXPECT_EQ(stale.GetDataSize(), 0u);

  CJpegReader reader;
  const std::uint32_t handle = Open("DATA.BIN");
  reader.Attach(m_Files, handle);
  EXPECT_EQ(reader.GetSize(), 10);
  EXPECT_TRUE(reader.Seek(3, false));
  EXPECT_TRUE(reader.Seek(2, true));
  EXPECT_TRUE(reader.ReadBytes(bytes, 0));
  EXPECT_FALSE(reader.ReadBytes(nullptr, 2));
  ASSERT_TRUE(reader.ReadBytes(bytes, 4));
  EXPECT_EQ(std::string(bytes, 4), "5678");
  EXPECT_EQ(reader.Tell(), 9);
  EXPECT_FALSE(reader.ReadBytes(bytes, 4));  // only one byte left
  m_Files.Close(handle);
}

// ---------------------------------------------------------------------------------------------
// TGA

// A literal with the zero bytes it holds.
template <std::size_t N>
std::string Raw(const char (&text)[N]) {
  return std::string(text, N - 1);
}

// Pixels of `bytes` bytes each, with runs and changes, so that both packet kinds occur.
std::string Pattern(std::uint32_t count, std::uint32_t bytes) {
  std::string pixels;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t value = (i % 7 < 3) ? 0x55 : i * 37 + 1;
    for (std::uint32_t b = 0; b < bytes; ++b) pixels += static_cast<char>((value >> (b * 3)) + b);
  }
  return pixels;
}

// The buffer's rows, width pixels each, top first.
std::string Rows(const CPixelBuffer& buffer, std::uint32_t width, std::uint32_t height) {
  std::string rows;
  for (std::uint32_t y = 0; y < height; ++y) {
    rows.append(reinterpret_cast<const char*>(buffer.PixelAddress(0, static_cast<std::int32_t>(y))),
                std::size_t{width} * buffer.BytesPerPixel());
  }
  return rows;
}

struct TgaRead {
  bool header = false;
  TgaHeader fields;
  CPixelFormat format;
  std::string pixels;
  std::string palette;
};

// Reads a whole picture in the documented order, from a buffer filled with 0xCD.
TgaRead ReadTga(std::istream& stream) {
  TgaRead read;
  CTgaImage image;
  read.header = image.ReadHeader(stream, read.fields);
  if (!read.header) return read;
  read.format = CTgaImage::GetPixelFormat(read.fields);
  if (read.format.m_BitsPerPixel == 0) read.format = CPixelFormat(kPixelFormatR8G8B8);
  CMemoryPixelBuffer buffer(read.fields.m_Width, read.fields.m_Height, read.format);
  std::memset(buffer.m_Pixels, 0xCD,
              std::size_t{buffer.m_Width} * buffer.m_Height * buffer.BytesPerPixel());
  if (read.format.Has(PixelFormatFlag::kPaletted)) {
    CMemoryPixelBuffer palette(read.fields.m_ColorMapLength, 1,
                               CTgaImage::GetPaletteFormat(read.fields));
    image.ReadPalette(stream, read.fields, palette);
    read.palette = Rows(palette, palette.m_Width, 1);
  }
  image.ReadPixels(stream, read.fields, buffer);
  read.pixels = Rows(buffer, buffer.m_Width, buffer.m_Height);
  return read;
}

TgaRead ReadTga(const std::string& bytes) {
  std::istringstream stream(bytes);
  return ReadTga(stream);
}

TEST(TgaImage, EveryTypeDepthAndRowOrder) {
  const struct {
    std::uint8_t type;
    std::uint8_t depth;
    std::uint32_t format;
  } kinds[] = {
      {1, 8, kPixelFormatPalette8},   {1, 16, kPixelFormatPalette16},
      {1, 15, kPixelFormatPalette16}, {9, 8, kPixelFormatPalette8},
      {9, 16, kPixelFormatPalette16}, {2, 15, kPixelFormatR5G5B5},
      {2, 16, kPixelFormatR5G5B5},    {2, 24, kPixelFormatR8G8B8},
      {2, 32, kPixelFormatA8R8G8B8},  {10, 15, kPixelFormatR5G5B5},
      {10, 16, kPixelFormatR5G5B5},   {10, 24, kPixelFormatR8G8B8},
      {10, 32, kPixelFormatA8R8G8B8},
  };
  for (const auto& kind : kinds) {
    for (bool topFirst : {false, true}) {
      TgaPicture picture;
      picture.imageType = kind.type;
      picture.depth = kind.depth;
      picture.width = 13;  // odd, so that packets cross rows
      picture.height = 5;
      picture.topFirst = topFirst;
      picture.imageId = "made by a test";
      picture.pixels = Pattern(13 * 5, (kind.depth + 7) / 8);
      if (kind.type == 1 || kind.type == 9) {
        picture.mapEntryBits = 24;
        picture.mapEntries = Pattern(6, 3);
      }
      const TgaRead read = ReadTga(BuildTga(picture));
      const std::string what = "type " + std::to_string(kind.type) + " depth " +
                               std::to_string(kind.depth) + (topFirst ? " top first" : "");
      ASSERT_TRUE(read.header) << what;
      EXPECT_EQ(read.format, CPixelFormat(kind.format)) << what;
      EXPECT_EQ(read.pixels, picture.pixels) << what;
      EXPECT_EQ(read.palette, picture.mapEntries) << what;
    }
  }
}

TEST(TgaImage, BottomFirstRowsAreTurned) {
  // 2 x 2, 24 bits, bottom row stored first.
  std::string file = BuildTga({2, 24, 2, 2, false, "", "", 24, 0, "abcdefABCDEF"});
  ASSERT_EQ(file.substr(18), "ABCDEFabcdef");
  EXPECT_EQ(ReadTga(file).pixels, "abcdefABCDEF");  // buffer row 1 holds the file's first row
}

TEST(TgaImage, RunLengthPackets) {
  const std::string header24 =
      BuildTga({10, 24, 3, 2, true, "", "", 24, 0, std::string(18, 'x')}).substr(0, 18);
  const struct {
    const char* what;
    std::string packets;
    std::string pixels;
  } cases[] = {
      {"0x83 and one pixel fill four pixels, across the row end",
       Raw("\x83"
           "ABC"
           "\x01"
           "DEFGHI"),
       "ABCABCABCABCDEFGHI"},
      {"a raw packet running past the picture is cut",
       Raw("\x00"
           "ABC"
           "\x07"
           "DEFGHIJKLMNOPQRSTUVWXYZ"),
       "ABCDEFGHIJKLMNOPQR"},
      {"a repeat packet running past the picture is cut",
       Raw("\x81"
           "abc"
           "\xff"
           "xyz"),
       "abcabcxyzxyzxyzxyz"},
      {"the end of the stream stops the decoding",
       Raw("\x81"
           "abc"
           "\x83"
           "xy"),
       "abcabc" + std::string(12, '\xCD')},
      {"a raw packet cut by the end of the stream keeps what arrived",
       Raw("\x03"
           "ABCDEFG"),
       "ABCDEFG" + std::string(11, '\xCD')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadTga(header24 + c.packets).pixels, c.pixels) << c.what;
  }
}

TEST(TgaImage, TrueColourPicturesSkipTheirColourMap) {
  TgaPicture picture;
  picture.imageType = 2;
  picture.depth = 24;
  picture.width = 2;
  picture.height = 1;
  picture.pixels = "abcdef";
  picture.mapEntries = "MAPMAPMAP";  // three 24-bit entries, no use to a true-colour picture
  EXPECT_EQ(ReadTga(BuildTga(picture)).pixels, "abcdef");
  picture.imageType = 10;
  EXPECT_EQ(ReadTga(BuildTga(picture)).pixels, "abcdef");
}

TEST(TgaImage, PaletteFormatsAndFirstEntry) {
  const struct {
    std::uint8_t bits;
    std::uint32_t format;
  } formats[] = {{8, kPixelFormatR3G3B2},  {15, kPixelFormatR5G5B5},   {16, kPixelFormatR5G5B5},
                 {24, kPixelFormatR8G8B8}, {32, kPixelFormatA8R8G8B8}, {12, 0}};
  for (const auto& f : formats) {
    TgaHeader header;
    header.m_ColorMapType = 1;
    header.m_ColorMapEntryBits = f.bits;
    EXPECT_EQ(CTgaImage::GetPaletteFormat(header),
              f.format ? CPixelFormat(f.format) : CPixelFormat())
        << int(f.bits);
  }
  TgaHeader header;
  header.m_PixelDepth = 16;
  EXPECT_EQ(CTgaImage::GetPixelFormat(header), CPixelFormat(kPixelFormatR5G5B5));
  header.m_ColorMapType = 1;
  EXPECT_EQ(CTgaImage::GetPixelFormat(header), CPixelFormat(kPixelFormatPalette16));
  header.m_PixelDepth = 12;
  EXPECT_EQ(CTgaImage::GetPixelFormat(header), CPixelFormat());

  // Entries stored from the first-entry index on, as far as the palette reaches; the pixels
  // after the map are read where they are.
  TgaPicture picture;
  picture.imageType = 1;
  picture.depth = 8;
  picture.width = 2;
  picture.height = 1;
  picture.pixels = "\x02\x03";
  picture.mapFirst = 2;
  picture.mapEntryBits = 16;
  picture.mapEntries = "aabbcc";
  std::istringstream stream(BuildTga(picture));
  CTgaImage image;
  TgaHeader fields;
  ASSERT_TRUE(image.ReadHeader(stream, fields));
  CMemoryPixelBuffer palette(4, 1, CPixelFormat(kPixelFormatR5G5B5));
  image.ReadPalette(stream, fields, palette);
  EXPECT_EQ(Rows(palette, 4, 1), std::string(4, '\0') + "aabb");
  CMemoryPixelBuffer pixels(2, 1, CPixelFormat(kPixelFormatPalette8));
  image.ReadPixels(stream, fields, pixels);
  EXPECT_EQ(Rows(pixels, 2, 1), "\x02\x03");
}

TEST(TgaImage, WhatIsNotReadLeavesTheBufferAlone) {
  // Image type 3 (black and white) reads nothing, and its header is refused: no caller makes a
  // buffer for pixels that are never read.
  TgaPicture gray;
  gray.width = 2;
  gray.height = 1;
  gray.depth = 8;
  gray.pixels = "ab";
  std::string file = BuildTga(gray);
  file[2] = 3;
  EXPECT_FALSE(ReadTga(file).header);
  {
    std::istringstream stream(file);
    CTgaImage image;
    TgaHeader fields;
    image.ReadHeader(stream, fields);
    CMemoryPixelBuffer buffer(2, 1, CPixelFormat(kPixelFormatPalette8));
    std::memset(buffer.m_Pixels, 0xCD, 2);
    image.ReadPixels(stream, fields, buffer);
    EXPECT_EQ(Rows(buffer, 2, 1), "\xCD\xCD");
  }

  // A picture larger than the limit is refused at its header.
  std::string huge = BuildTga(gray).substr(0, 18);
  huge[12] = huge[13] = huge[14] = huge[15] = '\xff';
  EXPECT_FALSE(ReadTga(huge).header);
  EXPECT_FALSE(ReadTga(huge.substr(0, 17)).header);  // a short header

  // Below the limit, a picture that the rest of the file cannot hold even in the densest
  // run-length form (128 pixels a packet) is refused before the caller makes its buffer; one
  // packet short of that it reads.
  const struct {
    std::uint8_t type, depth;
    std::uint16_t width, height;
    std::size_t bytes;  // after the header
    bool read;
  } claims[] = {
      {10, 32, 8192, 8192, 5, false},  // a few bytes claiming 256 MB
      {2, 24, 4096, 4096, 1000, false},
      {9, 8, 1024, 1024, 8192 * 2 - 1, false},
      {9, 8, 1024, 1024, 8192 * 2, true},
      {10, 32, 128, 1, 5, true},
      // Forms that are never read claim nothing, whatever their size.
      {3, 8, 8192, 8192, 0, false},
      {0, 32, 24864, 2658, 31, false},
      {2, 12, 16, 16, 1000, false},  // a depth without a format
  };
  for (const auto& c : claims) {
    std::string file = BuildTga(gray).substr(0, 18);
    file[2] = static_cast<char>(c.type);
    file[12] = static_cast<char>(c.width & 0xff);
    file[13] = static_cast<char>(c.width >> 8);
    file[14] = static_cast<char>(c.height & 0xff);
    file[15] = static_cast<char>(c.height >> 8);
    file[16] = static_cast<char>(c.depth);
    std::istringstream stream(file + std::string(c.bytes, '\x80'));
    CTgaImage image;
    TgaHeader fields;
    EXPECT_EQ(image.ReadHeader(stream, fields), c.read) << c.width << "x" << c.height;
  }

  // A file that ends inside its image ID holds no pixel (a fuzzer's find: 19 bytes claiming 4 MB).
  {
    std::string cut = BuildTga(gray).substr(0, 18);
    cut[0] = 2;  // two bytes of image ID, of which one is there
    cut[2] = 2;
    cut[12] = 0x63, cut[13] = 0x6a, cut[14] = 38, cut[15] = 0;
    cut[16] = 32;
    std::istringstream stream(cut + "a");
    CTgaImage image;
    TgaHeader fields;
    EXPECT_FALSE(image.ReadHeader(stream, fields));
  }

  // A buffer smaller than the picture, or with other pixel sizes, gets nothing.
  TgaPicture picture;
  picture.width = 4;
  picture.height = 3;
  picture.pixels = Pattern(12, 3);
  for (const auto& [width, height, format] :
       {std::tuple{3u, 3u, kPixelFormatR8G8B8}, std::tuple{4u, 2u, kPixelFormatR8G8B8},
        std::tuple{4u, 3u, kPixelFormatA8R8G8B8}}) {
    std::istringstream stream(BuildTga(picture));
    CTgaImage image;
    TgaHeader fields;
    ASSERT_TRUE(image.ReadHeader(stream, fields));
    CMemoryPixelBuffer buffer(width, height, CPixelFormat(format));
    image.ReadPixels(stream, fields, buffer);
    EXPECT_EQ(Rows(buffer, width, height),
              std::string(width * height * buffer.BytesPerPixel(), '\0'));
  }

  // A raw picture cut short keeps the rows that arrived, from the bottom up.
  picture.topFirst = false;
  const std::string cut = BuildTga(picture).substr(0, 18 + 12 + 5);
  const std::string rows = ReadTga(cut).pixels;
  EXPECT_EQ(rows.substr(24), picture.pixels.substr(24));  // the bottom row, stored first
  EXPECT_EQ(rows.substr(12, 5), picture.pixels.substr(12, 5));
  EXPECT_EQ(rows.substr(0, 12), std::string(12, '\xCD'));
}

class TgaStreamTest : public filetest::GameFolderTest {};

TEST_F(TgaStreamTest, ReadsFromAnArchiveEntryStream) {
  Prepare(false);
  TgaPicture picture;
  picture.imageType = 10;
  picture.depth = 32;
  picture.width = 9;
  picture.height = 4;
  picture.pixels = Pattern(36, 4);
  WriteArchive("cd1\\cmn_cmn.bf", {{"TEX\\SKY.TGA", BuildTga(picture), true}});
  ASSERT_TRUE(m_Files.AddBigFile("cmn_cmn.bf", 0, 1));
  ASSERT_TRUE(m_Files.AddFile("TEX\\SKY.TGA", 0, 1));
  std::unique_ptr<std::istream> stream = m_Files.OpenStream("TEX\\SKY.TGA", std::ios::binary);
  ASSERT_NE(stream, nullptr);
  const TgaRead read = ReadTga(*stream);
  EXPECT_EQ(read.format, CPixelFormat(kPixelFormatA8R8G8B8));
  EXPECT_EQ(read.pixels, picture.pixels);
}

}  // namespace
