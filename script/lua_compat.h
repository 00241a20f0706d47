#pragma once
// The global library of Lua 4.0 over Lua 5.1, for the game's scripts: the 4.0 names (getn,
// tinsert, strsub, mod, readfrom, call, dostring, tag ...) with their 4.0 behaviour, the
// trigonometry in degrees, PI, _ALERT and _ERRORMESSAGE. Chunks run through dostring and dofile
// go through the 4.0 translator (script/lua40/) and the host's error path; the helpers that
// translated chunks call are installed here too.
struct lua_State;

// Opens the 5.1 libraries of the host (base, io, string, math, debug) and then the 4.0 names.
// Must run protected (lua_cpcall), like every library opener.
int OpenLua40Libraries(lua_State* L);
