#include "ui/vyx_lib.h"

#include <cstdint>

#include "core/core.h"
#include "framework/log.h"
#include "vyx/vyx.h"

namespace {

bool s_Started = false;

CFileManager* Files(void* user) { return static_cast<CFileManager*>(user); }

intptr_t OpenFile(const char* name, void* user) {
  std::uint32_t handle = 0;
  if (name == nullptr || !Files(user)->Open(handle, name, "rb")) {
    if (handle != 0) Files(user)->Close(handle);
    return 0;
  }
  return static_cast<intptr_t>(handle);
}

// A count of 0 asks for the rest of the file.
uint32_t ReadFile(intptr_t handle, void* buffer, uint32_t count, void* user) {
  CFileManager& files = *Files(user);
  const auto fileHandle = static_cast<std::uint32_t>(handle);
  if (count == 0) {
    const std::int32_t size = files.GetSize(fileHandle);
    const std::int32_t at = files.Tell(fileHandle);
    if (size <= 0 || at < 0 || at >= size) return 0;
    count = static_cast<uint32_t>(size - at);
  }
  return files.Read(fileHandle, buffer, count);
}

int32_t CloseFile(intptr_t handle, void* user) {
  Files(user)->Close(static_cast<std::uint32_t>(handle));
  return 0;
}

void LogFailure(int32_t code) {
  char message[VYX_ERROR_STRING_MAX] = {};
  Vyx_GetErrorString(code, message);
  WriteLog("Erreur( InitializeVyxLib ) : %s\n", message);
}

}  // namespace

bool InitializeVyxLib() {
  if (s_Started) return true;
  CCore* core = CCore::GetInstance();
  if (core == nullptr) return false;
  const platform::DDPixelFormat format = ToDDPixelFormat(core->m_SpriteTextureFormat);
  const VyxDDPixelFormat layout = {sizeof(VyxDDPixelFormat),
                                   format.flags,
                                   format.fourCC,
                                   format.bitCount,
                                   format.mask1,
                                   format.mask2,
                                   format.mask3,
                                   format.mask4};
  int32_t result = Vyx_InitDX(VYX_VERSION, &layout, nullptr);
  if (result == VYX_OK) {
    result = Vyx_FileFonction(OpenFile, ReadFile, CloseFile, &core->m_FileManager);
    if (result != VYX_OK) Vyx_Release();
  }
  if (result != VYX_OK) {
    LogFailure(result);
    return false;
  }
  s_Started = true;
  return true;
}

void ReleaseVyxLib() {
  if (!s_Started) return;
  Vyx_Release();
  s_Started = false;
}

bool VyxLibStarted() { return s_Started; }
