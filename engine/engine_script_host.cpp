/*
 * Implements the script host by forwarding each question to the installed core, answering a
 * neutral value (false, the bare subfolder path, window 0, no functions) when no core is
 * installed. The API range and the database hooks come from the one process-wide table that
 * SetScriptFunctions stores. The host reads that table at every call, so a table set later is seen
 * by every later call. EngineScriptHost hands out a single function-local static host that keeps
 * no state of its own.
 */
#include "engine/engine_script_host.h"

#include "core/file_reads.h"
#include "engine/core.h"
#include "script/script_host.h"

namespace {

// Null until SetScriptFunctions is called; only the pointer is kept, so the caller's table must
// outlive every use.
const CScriptFunctions* s_Functions = nullptr;

class CEngineScriptHost final : public CScriptHost {
 public:
  bool DevMode() const override {
    const CCore* core = CCore::Installed();
    return core != nullptr && core->DevMode();
  }

  std::string DevPath(std::string_view name) const override {
    const CCore* core = CCore::Installed();
    // With no core the root is empty, and the result is just the fixed subfolder followed by the
    // name.
    std::string path = core != nullptr ? core->Files().GetRoot() : std::string();
    return path.append("CMN\\CMN\\").append(name);
  }

  bool ReadFile(const std::string& name, std::string& bytes) const override {
    CCore* core = CCore::Installed();
    if (core == nullptr) return false;
    CFileManager& files = core->Files();
    std::uint32_t handle = 0;
    if (!files.Open(handle, name.c_str(), "rb")) return false;
    const bool read = ReadFileRest(files, handle, bytes);
    // The handle is closed whatever the read answered, so a failed read does not leave it open.
    files.Close(handle);
    return read;
  }

  void ItemEvent(std::int32_t handle, const char* name, const char* event, std::uintptr_t value,
                 std::uint32_t count) const override {
    if (CCore* core = CCore::Installed()) core->OnItemEvent(handle, name, event, value, count);
  }

  bool DebuggerWanted() const override {
    const CCore* core = CCore::Installed();
    return core != nullptr && core->ScriptDebugger();
  }

  std::uint32_t GameWindow() const override {
    const CCore* core = CCore::Installed();
    return core != nullptr ? core->WindowHandle() : 0;
  }

  const ScriptApiEntry* ApiBegin() const override {
    // Both ends come from the same table, so a missing table gives the empty range of two nulls.
    return s_Functions != nullptr ? s_Functions->m_Begin : nullptr;
  }
  const ScriptApiEntry* ApiEnd() const override {
    return s_Functions != nullptr ? s_Functions->m_End : nullptr;
  }

  void RegisterDatabaseFunctions(lua_State* L) const override {
    // Either hook may be null on its own, and then that step is skipped.
    if (s_Functions != nullptr && s_Functions->m_RegisterDatabase != nullptr) {
      s_Functions->m_RegisterDatabase(L);
    }
  }
  void UnregisterDatabaseFunctions(lua_State* L) const override {
    if (s_Functions != nullptr && s_Functions->m_UnregisterDatabase != nullptr) {
      s_Functions->m_UnregisterDatabase(L);
    }
  }
};

}  // namespace

void SetScriptFunctions(const CScriptFunctions* functions) { s_Functions = functions; }

const CScriptHost& EngineScriptHost() {
  static const CEngineScriptHost s_Host;
  return s_Host;
}
