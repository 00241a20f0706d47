/*
 * Forwards each script-side query to the single installed host held below, and gives the neutral
 * answer (false, zero, null, nothing done) while none is installed.
 */
#include "script/script_host.h"

#include "script/script_binding.h"

namespace {

// Not owned: SetScriptHost's caller keeps it alive; null means none.
const CScriptHost* s_Host = nullptr;

}  // namespace

void SetScriptHost(const CScriptHost* host) { s_Host = host; }

const CScriptHost* ScriptHost() { return s_Host; }

bool ScriptDevMode() { return s_Host != nullptr && s_Host->DevMode(); }

std::string ScriptDevPath(std::string_view name) {
  // Without a host the path stays relative: a name "a.lua" gives "CMN\CMN\a.lua".
  return s_Host != nullptr ? s_Host->DevPath(name) : std::string("CMN\\CMN\\").append(name);
}

bool ReadScriptFile(const std::string& name, std::string& bytes) {
  return s_Host != nullptr && s_Host->ReadFile(name, bytes);
}

void NotifyCoreItemEvent(std::int32_t handle, const char* name, const char* event,
                         std::uintptr_t value, std::uint32_t count) {
  if (s_Host != nullptr) s_Host->ItemEvent(handle, name, event, value, count);
}

bool ScriptDebuggerWanted() { return s_Host != nullptr && s_Host->DebuggerWanted(); }

std::uint32_t ScriptGameWindow() { return s_Host != nullptr ? s_Host->GameWindow() : 0; }

// Both ends are null without a host, so a walk from begin to end sees no entry.
const ScriptApiEntry* ScriptApiBegin() { return s_Host != nullptr ? s_Host->ApiBegin() : nullptr; }

const ScriptApiEntry* ScriptApiEnd() { return s_Host != nullptr ? s_Host->ApiEnd() : nullptr; }
