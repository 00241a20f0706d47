/*
 * Connects the sprite library to the engine. InitializeVyxLib hands the library a pixel-format
 * block and the three file callbacks, with the file manager as their user value. LoadVyxBody reads
 * a whole file first, then calls the library's loader while s_Preloaded points at those bytes.
 * During that call, opening the same name gets kPreloadedHandle and reads are served from memory.
 * Any other name is opened and read in pieces through the file manager.
 */
#include "ui/vyx_lib.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/display_facts.h"
#include "core/engine_interface.h"
#include "core/file_manager.h"
#include "framework/log.h"
#include "platform/files/growing_read.h"

namespace {

// Set by InitializeVyxLib even after a refusal; only ReleaseVyxLib clears it.
bool s_Started = false;

// The file LoadVyxBody has read, which the callbacks serve from memory while the library loads
// it; null otherwise. Sprites load on the main thread only.
struct PreloadedFile {
  // Compared by content in OpenSpriteCB; it points into the caller's name and is only valid during
  // the load call.
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::size_t at = 0;
};
PreloadedFile* s_Preloaded = nullptr;
constexpr intptr_t kPreloadedHandle = -1;

CFileManager& Files(void* user) { return *static_cast<CFileManager*>(user); }

// Example: a green mask of 0x07E0 gives shift 5, a run of 6 bits and loss 8 - 6 = 2.
std::uint8_t Shift(std::uint32_t mask) { return std::uint8_t(MaskShift(mask)); }
std::uint8_t Loss(std::uint32_t mask) { return std::uint8_t(8 - MaskWidth(mask)); }

// What is left of the file from its read position (0 for a handle the manager does not know).
std::uint32_t RestOfFile(CFileManager& files, std::uint32_t handle) {
  const std::int64_t rest = std::int64_t{files.GetSize(handle)} - files.Tell(handle);
  // A negative position also answers 0.
  return rest > 0 && files.Tell(handle) >= 0 ? std::uint32_t(rest) : 0;
}

}  // namespace

VyxPixelFormat MakeVyxPixelFormat(const CPixelFormat& format) {
  VyxPixelFormat block{};
  if (format.m_BitsPerPixel == 32) {
    block.mode = 2;
  } else {
    // Example: green 0x07E0 has 6 bits, giving mode 0; green 0x03E0 has 5 bits, giving mode 1.
    block.mode = GetMaskBitCount(format.m_GreenMask) == 6 ? 0 : 1;
  }
  block.red_shift = Shift(format.m_RedMask);
  block.red_loss = Loss(format.m_RedMask);
  block.green_shift = Shift(format.m_GreenMask);
  block.green_loss = Loss(format.m_GreenMask);
  block.blue_shift = Shift(format.m_BlueMask);
  block.blue_loss = Loss(format.m_BlueMask);
  return block;
}

bool InitializeVyxLib() {
  if (s_Started) return true;
  CEngineInterface* engine = InstalledEngine();
  if (engine == nullptr) return false;
  const VyxPixelFormat block = MakeVyxPixelFormat(engine->Display().m_SpriteTextureFormat);
  bool started = true;
  if (Vyx_Init(VYX_VERSION, &block, nullptr) != VYX_OK) {
    WriteLog(
        "Erreur( InitializeVyxLib ) : Erreur initialisation lib de sprite( les Dlls doivent être "
        "à coté de l'EXE !\n");
    started = false;
  }
  // Attempted even after Vyx_Init refused, so each refusal is logged.
  if (Vyx_FileFonction(CVyx::OpenSpriteCB, CVyx::ReadSpriteCB, CVyx::CloseSpriteCB,
                       &engine->Files()) != VYX_OK) {
    WriteLog("Erreur( InitializeVyxLib ) : Erreur initialisation callback fichier !\n");
    started = false;
  }
  s_Started = true;
  return started;
}

void ReleaseVyxLib() {
  if (!s_Started) return;
  Vyx_Release();
  s_Started = false;
}

bool VyxLibStarted() { return s_Started; }

std::unique_ptr<std::uint8_t[]> LoadVyxBody(const char* name,
                                            std::int32_t (*load)(const char*, void*), bool* found) {
  if (found != nullptr) *found = false;
  CEngineInterface* engine = InstalledEngine();
  if (name == nullptr || engine == nullptr) return nullptr;
  CFileManager& files = engine->Files();
  std::uint32_t handle = 0;
  if (!files.Open(handle, name, "rb")) {
    if (handle != 0) files.Close(handle);  // the number is taken even by a failed open
    return nullptr;
  }
  PreloadedFile file{name, {}};
  const std::int64_t rest = std::int64_t{files.GetSize(handle)} - files.Tell(handle);
  // Set from the size before any byte is read, so a file that opens with bytes counts as found
  // even if the read then falls short.
  if (found != nullptr) *found = rest > 0;
  const bool whole =
      rest > 0 && ReadGrowing(file.bytes, std::uint64_t(rest), [&](void* at, std::size_t count) {
        return CVyx::ReadSpriteCB(intptr_t(handle), at, std::uint32_t(count), &files);
      });
  files.Close(handle);
  if (!whole) return nullptr;
  std::unique_ptr<std::uint8_t[]> body(new (std::nothrow) std::uint8_t[file.bytes.size()]);
  if (!body) return nullptr;
  // Points at a local and is cleared right after the load, so the callbacks can use it only while
  // `file` exists.
  s_Preloaded = &file;
  const std::int32_t result = load(name, body.get());
  s_Preloaded = nullptr;
  if (result != VYX_OK) return nullptr;
  return body;
}

intptr_t CVyx::OpenSpriteCB(const char* name, void* files) {
  if (s_Preloaded != nullptr && name != nullptr && std::strcmp(name, s_Preloaded->name) == 0) {
    // Rewinds, so each open of the preloaded file reads from its first byte.
    s_Preloaded->at = 0;
    return kPreloadedHandle;
  }
  std::uint32_t handle = 0;
  if (name == nullptr || !Files(files).Open(handle, name, "rb")) {
    if (handle != 0) Files(files).Close(handle);  // the number is taken even by a failed open
    WriteLog("Erreur( CVyx \\ OpenSpriteCB ) : Ouverture fichier impossible !\n");
    // 0 is the failure handle given to the library.
    return 0;
  }
  return static_cast<intptr_t>(handle);
}

uint32_t CVyx::ReadSpriteCB(intptr_t handle, void* buffer, uint32_t length, void* files) {
  if (handle == kPreloadedHandle) {
    if (s_Preloaded == nullptr || buffer == nullptr) return 0;
    const std::size_t rest = s_Preloaded->bytes.size() - s_Preloaded->at;
    if (length == 0) length = std::uint32_t(rest);
    // A request past the end copies nothing and answers 0.
    if (length == 0 || length > rest) return 0;
    std::memcpy(buffer, s_Preloaded->bytes.data() + s_Preloaded->at, length);
    s_Preloaded->at += length;
    return length;
  }
  CFileManager& manager = Files(files);
  const auto file = static_cast<std::uint32_t>(handle);
  if (length == 0) length = RestOfFile(manager, file);
  if (length == 0 || buffer == nullptr) return 0;
  auto* at = static_cast<std::uint8_t*>(buffer);
  std::uint32_t total = 0;
  while (total < length) {
    // Long loads must not starve the ambience.
    InstalledEngine()->UpdateDecorSounds();
    const std::uint32_t piece = std::min(length - total, kReadPiece);
    const std::uint32_t read = manager.Read(file, at + total, piece);
    total += read;
    // A short read ends the loop, and the total below the length then makes the answer 0.
    if (read < piece) break;
  }
  return total == length ? total : 0;
}

int32_t CVyx::CloseSpriteCB(intptr_t handle, void* files) {
  // Nothing to close: the preloaded bytes belong to LoadVyxBody.
  if (handle == kPreloadedHandle) return 0;
  Files(files).Close(static_cast<std::uint32_t>(handle));
  return 0;
}
