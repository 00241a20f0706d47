// The state's one hook shared by the script's hooks and the debugger link (lua_hooks.h): a block
// in the registry holds each party's hook and events; while both have one, the state's hook is
// the dispatcher, which reads it at each event.
#include "script/lua_hooks.h"

#include <initializer_list>
#include <lua.hpp>

namespace {

constexpr int kParties = 2;

struct Parties {
  PartyHook hook[kParties];
  int mask[kParties];
};

// The registry's key of the state's Parties, a full user value.
const char kPartiesKey = 0;

Parties* FindParties(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kPartiesKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  auto* parties = static_cast<Parties*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return parties;
}

// The mask of an event: a tail call's return counts as a return.
int MaskOf(int event) { return event == LUA_HOOKTAILRET ? LUA_MASKRET : 1 << event; }

void Dispatch(lua_State* L, lua_Debug* event) {
  const Parties* parties = FindParties(L);
  if (parties == nullptr) return;
  const int mask = MaskOf(event->event);
  // The link first: a stop at a line comes before what the script's hook does there. Each
  // party's record is read as its turn comes: the first may have ended or changed the second.
  for (const HookParty party : {HookParty::kDebugger, HookParty::kScript}) {
    const int at = static_cast<int>(party);
    if ((parties->mask[at] & mask) != 0 && parties->hook[at] != nullptr) {
      parties->hook[at](L, event);
    }
  }
}

}  // namespace

void SetPartyHook(lua_State* L, HookParty party, PartyHook hook, int mask) {
  if (hook == nullptr) mask = 0;
  Parties* parties = FindParties(L);
  if (parties == nullptr) {
    lua_sethook(L, hook, mask, 0);
    return;
  }
  parties->hook[static_cast<int>(party)] = hook;
  parties->mask[static_cast<int>(party)] = mask;
  // A party alone has its hook called straight, as if it were the state's only one: the link
  // follows every line, and the dispatcher's look-up would double its cost.
  int set = 0;
  int alone = 0;
  for (int at = 0; at < kParties; ++at) {
    if (parties->mask[at] != 0) {
      ++set;
      alone = at;
    }
  }
  if (set == 0) {
    lua_sethook(L, nullptr, 0, 0);
  } else if (set == 1) {
    lua_sethook(L, parties->hook[alone], parties->mask[alone], 0);
  } else {
    lua_sethook(L, Dispatch, parties->mask[0] | parties->mask[1], 0);
  }
}

void OpenHooks(lua_State* L) {
  if (FindParties(L) != nullptr) return;
  lua_pushlightuserdata(L, const_cast<char*>(&kPartiesKey));
  auto* parties = static_cast<Parties*>(lua_newuserdata(L, sizeof(Parties)));
  *parties = Parties{};
  lua_rawset(L, LUA_REGISTRYINDEX);
}
