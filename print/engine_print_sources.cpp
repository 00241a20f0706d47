// The print manager's sources in the running game: the engine's database, text bank, file manager
// and window, and the real printing service writing its PDF files into the player's folder.
#include <cstring>

#include "core/database.h"
#include "core/engine_interface.h"
#include "core/file_manager.h"
#include "core/jpeg_reader.h"
#include "core/save_manager.h"
#include "core/string_manager.h"
#include "framework/directdraw_window.h"
#include "framework/pixel_buffer.h"
#include "platform/display/display_output.h"
#include "platform/files/data_path.h"
#include "platform/picture/jpeg.h"
#include "platform/system/unaligned.h"
#include "print/print_manager.h"
#include "text/language.h"

namespace {

class CEnginePrintSources final : public CPrintSources {
 public:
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
    CEngineInterface* engine = InstalledEngine();
    return engine ? &engine->DataBase() : nullptr;
  }

  std::string Text(std::int32_t id) override {
    CEngineInterface* engine = InstalledEngine();
    return engine ? engine->Texts().GetText(static_cast<std::uint32_t>(id)) : std::string();
  }

  bool ReadPicture(const char* file, CPrintPicture& picture) override {
    CEngineInterface* engine = InstalledEngine();
    if (!engine || !file) return false;
    std::uint32_t handle = 0;
    if (!engine->Files().Open(handle, file, "rb")) {
      engine->Files().Close(handle);
      return false;
    }
    const bool read = Decode(engine->Files(), handle, picture);
    engine->Files().Close(handle);
    return read;
  }

  bool ReadScreen(CPrintPicture& picture) override {
    CEngineInterface* engine = InstalledEngine();
    std::vector<std::uint32_t> pixels;
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (!engine ||
        !platform::ReadWindowPixels(engine->Window().GetWindow(), &pixels, &width, &height) ||
        width <= 0 || height <= 0 || pixels.size() < std::size_t(width) * std::size_t(height)) {
      return false;
    }
    const std::size_t rowBytes = platform::BgrRowBytes(width);
    picture.m_Width = width;
    picture.m_Height = height;
    picture.m_Pixels.assign(rowBytes * std::size_t(height), 0);
    for (std::int32_t y = 0; y < height; ++y) {
      const std::uint32_t* from = pixels.data() + std::size_t(width) * std::size_t(y);
      std::uint8_t* to = picture.m_Pixels.data() + rowBytes * std::size_t(height - 1 - y);
      for (std::int32_t x = 0; x < width; ++x, to += 3) platform::unaligned::Store24(to, from[x]);
    }
    return true;
  }

  std::uint32_t CharSet() override { return static_cast<std::uint32_t>(FontCharset()); }
  std::int32_t CodePage() override { return CurrentCodePage(); }

 private:
  static std::filesystem::path PdfFolder() {
    CEngineInterface* engine = InstalledEngine();
    if (engine && engine->GetSaveManager() != nullptr) {
      return platform::ResolveDataPath(engine->GetSaveManager()->UserFolder());
    }
    return platform::ResolveDataPath(engine ? engine->Files().GetRoot() + "..\\Users" : "Users");
  }

  // The JPEG's rows, bottom first as the printer takes them. The engine's reader refuses what the
  // game's pictures may not be (a header claiming more than its pixel limit) before anything is
  // made for it.
  static bool Decode(CFileManager& files, std::uint32_t handle, CPrintPicture& picture) {
    CJpegReader reader;
    reader.Attach(files, handle);
    const int status = reader.ReadHeader();
    if (status != platform::kJpegOk || reader.GetWidth() == 0 || reader.GetHeight() == 0) {
      // Said by the reader's own line, as a decoding of no picture would say it.
      CJpegReader::LogFailure(status != platform::kJpegOk ? status : platform::kJpegBadArgument);
      return false;
    }
    const std::uint32_t width = reader.GetWidth();
    const std::uint32_t height = reader.GetHeight();
    CMemoryPixelBuffer topFirst(width, height, CPixelFormat(kPixelFormatR8G8B8));
    if (!reader.ReadImage(topFirst)) return false;
    const std::size_t rowBytes = platform::BgrRowBytes(std::int32_t(width));
    picture.m_Width = std::int32_t(width);
    picture.m_Height = std::int32_t(height);
    picture.m_Pixels.assign(rowBytes * height, 0);
    for (std::uint32_t y = 0; y < height; ++y) {
      std::memcpy(picture.m_Pixels.data() + rowBytes * std::size_t(height - 1 - y),
                  topFirst.PixelAddress(0, std::int32_t(y)), std::size_t(width) * 3);
    }
    return true;
  }

  std::filesystem::path m_Folder;
  std::unique_ptr<platform::IPrintSystem> m_System;
};

}  // namespace

std::unique_ptr<CPrintSources> NewEnginePrintSources() {
  return std::make_unique<CEnginePrintSources>();
}
