/*
 * Answers the script layer's questions straight from the core singleton's fields: dev mode, the
 * dev path, reading a whole file, item events, the debugger wish and the window handle. With no
 * core instance each of them answers a neutral value or does nothing.
 */
#include "script/script_source.h"

#include "core/core.h"

bool ScriptDevMode() {
  const CCore* core = CCore::GetInstance();
  return core != nullptr && core->m_DevMode;
}

std::string ScriptDevPath(std::string_view name) {
  const CCore* core = CCore::GetInstance();
  std::string path = core != nullptr ? core->m_FileManager.GetRoot() : std::string();
  return path.append("CMN\\CMN\\").append(name);
}

bool ReadScriptFile(const std::string& name, std::string& bytes) {
  CCore* core = CCore::GetInstance();
  if (core == nullptr) return false;
  CFileManager& files = core->m_FileManager;
  std::uint32_t handle = 0;
  if (!files.Open(handle, name.c_str(), "rb")) return false;
  // A negative size counts as a failed read; a size of 0 reads nothing and succeeds with empty
  // bytes.
  const std::int32_t size = files.GetSize(handle);
  bool read = size >= 0;
  if (read) {
    bytes.resize(static_cast<std::size_t>(size));
    // Only a full read counts: 10 of 12 bytes answers false, though bytes keeps its resized length
    // of 12.
    read = size == 0 || files.Read(handle, bytes.data(), static_cast<std::uint32_t>(size)) ==
                            static_cast<std::uint32_t>(size);
  }
  // The file is closed on success and on failure alike.
  files.Close(handle);
  return read;
}

void NotifyCoreItemEvent(std::int32_t handle, const char* name, const char* event,
                         std::uintptr_t value, std::uint32_t count) {
  if (CCore* core = CCore::GetInstance()) core->OnItemEvent(handle, name, event, value, count);
}

bool ScriptDebuggerWanted() {
  const CCore* core = CCore::GetInstance();
  return core != nullptr && core->m_ScriptDebugger;
}

std::uint32_t ScriptGameWindow() {
  const CCore* core = CCore::GetInstance();
  return core != nullptr ? core->m_WindowHandle : 0;
}
