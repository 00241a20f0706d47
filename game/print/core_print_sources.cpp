// The print manager's sources in the running game: the core's database, text bank, file manager
// and window, and the real printing service writing its PDF files into the player's folder.
#include <algorithm>
#include <cstring>

#include "core/core.h"
#include "core/core_language.h"
#include "core/save_manager.h"
#include "game/print/print_manager.h"
#include "platform/data_path.h"
#include "platform/display_output.h"
#include "platform/jpeg.h"

namespace {

// Serves every request from the CCore singleton at call time, so a missing core gives null, empty
// text or false rather than a crash; only the print system and the folder it was built for are
// kept between calls.
class CCorePrintSources final : public CPrintSources {
 public:
  // A print system is built on the first call and rebuilt whenever PdfFolder resolves to another
  // path; the old one is destroyed then, so a reference returned earlier holds only until the
  // folder changes.
  platform::IPrintSystem& Printers() override {
    // The player, and so the folder, may change between jobs.
    const std::filesystem::path folder = PdfFolder();
    if (!m_System || folder != m_Folder) {
      m_Folder = folder;
      m_System = platform::CreatePrintSystem({.pdfFolder = folder, .cups = nullptr, .pdfSink = {}});
    }
    return *m_System;
  }

  CDataBase* DataBase() override {
    CCore* core = CCore::GetInstance();
    return core ? &core->m_DataBase : nullptr;
  }

  std::string Text(std::int32_t id) override {
    CCore* core = CCore::GetInstance();
    return core ? core->m_StringManager.GetText(static_cast<std::uint32_t>(id)) : std::string();
  }

  bool ReadPicture(const char* file, CPrintPicture& picture) override {
    CCore* core = CCore::GetInstance();
    if (!core || !file) return false;
    std::uint32_t handle = 0;
    if (!core->m_FileManager.Open(handle, file, "rb")) {
      core->m_FileManager.Close(handle);
      return false;
    }
    // A negative size from GetSize is clamped to zero and gives an empty buffer; that read then
    // counts as complete, and the result rests on Decode.
    std::vector<std::uint8_t> data(std::max(core->m_FileManager.GetSize(handle), 0));
    const bool read =
        core->m_FileManager.Read(handle, data.data(), std::uint32_t(data.size())) == data.size();
    core->m_FileManager.Close(handle);
    return read && Decode(data, picture);
  }

  bool ReadScreen(CPrintPicture& picture) override {
    CCore* core = CCore::GetInstance();
    std::vector<std::uint32_t> pixels;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // The size check guarantees at least width*height pixels, so the copy loop below never reads
    // past the buffer.
    if (!core ||
        !platform::ReadWindowPixels(core->m_Window.GetWindow(), &pixels, &width, &height) ||
        width <= 0 || height <= 0 || pixels.size() < std::size_t(width) * std::size_t(height)) {
      return false;
    }
    const std::size_t rowBytes = platform::BgrRowBytes(width);
    picture.m_Width = width;
    picture.m_Height = height;
    // rowBytes can exceed width*3; the zero fill leaves those pad bytes at zero.
    picture.m_Pixels.assign(rowBytes * std::size_t(height), 0);
    for (std::int32_t y = 0; y < height; ++y) {
      const std::uint32_t* from = pixels.data() + std::size_t(width) * std::size_t(y);
      // Window rows come top first and the picture keeps them bottom first: with height 4, window
      // row 0 lands in picture row 3.
      std::uint8_t* to = picture.m_Pixels.data() + rowBytes * std::size_t(height - 1 - y);
      for (std::int32_t x = 0; x < width; ++x, to += 3) {
        // Each 32-bit pixel is split from the low byte up and its top byte is dropped: 0x00112233
        // becomes 0x33, 0x22, 0x11.
        to[0] = std::uint8_t(from[x]);
        to[1] = std::uint8_t(from[x] >> 8);
        to[2] = std::uint8_t(from[x] >> 16);
      }
    }
    return true;
  }

  std::uint32_t CharSet() override { return static_cast<std::uint32_t>(FontCharset()); }
  std::int32_t CodePage() override { return CurrentCodePage(); }

 private:
  // The save manager's user folder wins; without one, the file manager's root plus "..\Users" is
  // used; without a core, plain "Users". Each goes through ResolveDataPath.
  static std::filesystem::path PdfFolder() {
    CCore* core = CCore::GetInstance();
    if (core && core->m_SaveManager) {
      return platform::ResolveDataPath(core->m_SaveManager->UserFolder());
    }
    return platform::ResolveDataPath(core ? core->m_FileManager.GetRoot() + "..\\Users" : "Users");
  }

  // The JPEG's rows, bottom first as the printer takes them.
  static bool Decode(const std::vector<std::uint8_t>& data, CPrintPicture& picture) {
    platform::JpegProperties jpeg;
    // Two passes: the first reads only the size, so the buffer can be sized before the second
    // decodes the whole image into it.
    if (platform::JpegInit(jpeg) != platform::kJpegOk) return false;
    jpeg.m_JpegData = data.data();
    jpeg.m_JpegSize = data.size();
    bool ok = platform::JpegRead(jpeg, platform::JpegReadMode::kParameters) == platform::kJpegOk &&
              jpeg.m_JpegWidth > 0 && jpeg.m_JpegHeight > 0;
    std::vector<std::uint8_t> topFirst;
    std::size_t rowBytes = 0;
    if (ok) {
      rowBytes = platform::BgrRowBytes(std::int32_t(jpeg.m_JpegWidth));
      topFirst.assign(rowBytes * jpeg.m_JpegHeight, 0);
      jpeg.m_DibPixels = topFirst.data();
      jpeg.m_DibWidth = jpeg.m_JpegWidth;
      jpeg.m_DibHeight = jpeg.m_JpegHeight;
      // The bytes the decoder skips at the end of each row, so decoded rows line up with the
      // padded rowBytes stride.
      jpeg.m_DibPadBytes = std::uint32_t(rowBytes - jpeg.m_JpegWidth * 3);
      jpeg.m_DibColor = platform::JpegColor::kBgr;
      ok = platform::JpegRead(jpeg, platform::JpegReadMode::kWholeImage) == platform::kJpegOk;
    }
    // Freed on every path past a successful init, including a failed read, and before the result
    // is looked at.
    platform::JpegFree(jpeg);
    if (!ok) return false;
    picture.m_Width = std::int32_t(jpeg.m_JpegWidth);
    picture.m_Height = std::int32_t(jpeg.m_JpegHeight);
    picture.m_Pixels.resize(topFirst.size());
    // Row y of the top-first buffer goes to row height-1-y, the same flip that ReadScreen does.
    for (std::int32_t y = 0; y < picture.m_Height; ++y) {
      std::memcpy(picture.m_Pixels.data() + rowBytes * std::size_t(picture.m_Height - 1 - y),
                  topFirst.data() + rowBytes * std::size_t(y), rowBytes);
    }
    return true;
  }

  std::filesystem::path m_Folder;
  std::unique_ptr<platform::IPrintSystem> m_System;
};

}  // namespace

std::unique_ptr<CPrintSources> NewCorePrintSources() {
  return std::make_unique<CCorePrintSources>();
}
