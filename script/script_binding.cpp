#include "script/script_binding.h"

#include <cstring>

#include "script/lua40/number_text.h"
#include "script/lua_globals_guard.h"

namespace {

template <class T>
const char* TypeName() {
  return ScriptUserType<T>::kName;
}

// What the script state frees when it collects a value it owns.
template <class T>
int Collect(lua_State* L) {
  delete static_cast<T*>(tolua_tousertype(L, 1, nullptr));
  return 0;
}

// "Vector3D:new()": a value of the class, owned by the script state until "delete".
template <class T>
int ClassNew(lua_State* L) {
  tolua_Error error{};
  if (!tolua_isusertable(L, 1, TypeName<T>(), 0, &error) || !tolua_isnoobj(L, 2, &error)) {
    return RaiseScriptArgumentError(L, "new", &error);
  }
  return script_binding::PushClone(L, T{});
}

// Removes the key `pointer` from the table on top of the stack (when it is one) and pops it.
void RemovePointerKey(lua_State* L, void* pointer) {
  if (lua_istable(L, -1)) {
    lua_pushlightuserdata(L, pointer);
    lua_pushnil(L);
    lua_rawset(L, -3);
  }
  lua_pop(L, 1);
}

// Pushes tolua's cache of user values that a value of this metatable is kept in (at -1): the
// type's own or, without one, the registry's.
void PushUserValueCache(lua_State* L, int metatable) {
  lua_pushstring(L, "tolua_ubox");
  lua_rawget(L, metatable);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_pushstring(L, "tolua_ubox");
  lua_rawget(L, LUA_REGISTRYINDEX);
}

// Drops a value from tolua's books and puts `mark` in it: it is no longer collected, and a later
// object at the same address gets a user value of its own. `index` is absolute.
void ForgetUserValue(lua_State* L, int index, void* pointer, const void* mark) {
  lua_pushstring(L, "tolua_gc");
  lua_rawget(L, LUA_REGISTRYINDEX);
  RemovePointerKey(L, pointer);
  if (lua_getmetatable(L, index) != 0) {
    PushUserValueCache(L, lua_gettop(L));
    lua_remove(L, -2);
  } else {
    lua_pushstring(L, "tolua_ubox");
    lua_rawget(L, LUA_REGISTRYINDEX);
  }
  RemovePointerKey(L, pointer);
  *static_cast<const void**>(lua_touserdata(L, index)) = mark;
}

// The engine types whose objects are retired, and the word for each in the error.
struct EngineType {
  const char* m_Type;
  const char* m_Noun;
};
constexpr EngineType kEngineTypes[] = {
    {ScriptUserType<CItem>::kName, "item"},
    {ScriptUserType<CScript>::kName, "script"},
    {ScriptUserType<CPage>::kName, "page"},
    {ScriptUserType<CMenu>::kName, "menu"},
};

// Marks the value of `address` kept in the cache at -1, if any, and pops the cache.
void MarkCachedValue(lua_State* L, void* address) {
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_pushlightuserdata(L, address);
  lua_rawget(L, -2);
  if (lua_type(L, -1) == LUA_TUSERDATA) {
    ForgetUserValue(L, lua_gettop(L), address, &kRetiredValueMark);
  }
  lua_pop(L, 2);
}

struct Forgetting {
  void* m_Address;
};

// Under lua_cpcall: the registry's cache and every engine type's own.
int ForgetRetired(lua_State* L) {
  void* address = static_cast<Forgetting*>(lua_touserdata(L, 1))->m_Address;
  lua_pushstring(L, "tolua_ubox");
  lua_rawget(L, LUA_REGISTRYINDEX);
  MarkCachedValue(L, address);
  for (const EngineType& type : kEngineTypes) {
    luaL_getmetatable(L, type.m_Type);
    if (lua_istable(L, -1)) {
      lua_pushstring(L, "tolua_ubox");
      lua_rawget(L, -2);
      lua_remove(L, -2);
      MarkCachedValue(L, address);
    } else {
      lua_pop(L, 1);
    }
  }
  return 0;
}

template <class T>
int ClassDelete(lua_State* L) {
  tolua_Error error{};
  if (!tolua_isusertype(L, 1, TypeName<T>(), 0, &error) || !tolua_isnoobj(L, 2, &error)) {
    return RaiseScriptArgumentError(L, "delete", &error);
  }
  T* self = static_cast<T*>(tolua_tousertype(L, 1, nullptr));
  if (self == nullptr) tolua_error(L, "invalid 'self' in function 'delete'", nullptr);
  ForgetUserValue(L, 1, self, nullptr);
  delete self;
  return 0;
}

template <char Field>
constexpr const char* kInvalidSelf = Field == 'x'   ? "invalid 'self' in accessing variable 'x'"
                                     : Field == 'y' ? "invalid 'self' in accessing variable 'y'"
                                     : Field == 'z' ? "invalid 'self' in accessing variable 'z'"
                                                    : "invalid 'self' in accessing variable 'w'";

template <class T, float T::*Member, char Field>
int GetField(lua_State* L) {
  T* self = static_cast<T*>(tolua_tousertype(L, 1, nullptr));
  if (self == nullptr) tolua_error(L, kInvalidSelf<Field>, nullptr);
  lua_pushnumber(L, self->*Member);
  return 1;
}

template <class T, float T::*Member, char Field>
int SetField(lua_State* L) {
  T* self = static_cast<T*>(tolua_tousertype(L, 1, nullptr));
  if (self == nullptr) tolua_error(L, kInvalidSelf<Field>, nullptr);
  tolua_Error error{};
  if (!tolua_isnumber(L, 2, 0, &error)) {
    tolua_error(L, "#vinvalid type in variable assignment.", &error);
  }
  self->*Member = ScriptFloat(tolua_tonumber(L, 2, 0));
  return 0;
}

template <class T>
void BeginClass(lua_State* L) {
  tolua_cclass(L, TypeName<T>(), TypeName<T>(), "", Collect<T>);
  tolua_beginmodule(L, TypeName<T>());
  tolua_function(L, "new", ClassNew<T>);
  tolua_function(L, "delete", ClassDelete<T>);
  tolua_variable(L, "x", GetField<T, &T::x, 'x'>, SetField<T, &T::x, 'x'>);
  tolua_variable(L, "y", GetField<T, &T::y, 'y'>, SetField<T, &T::y, 'y'>);
  tolua_variable(L, "z", GetField<T, &T::z, 'z'>, SetField<T, &T::z, 'z'>);
}

// Raw: the host closes without running a script.
void SetGlobalNil(lua_State* L, const char* name) {
  lua_pushnil(L);
  SetGlobalRaw(L, name);
}

}  // namespace

// tolua_error's own text ("#ferror in function 'Name'." with the argument line), formatted here
// because the name is not a constant: nothing may be pushed before the type of the failing
// argument is read, or a missing argument would read as the pushed text.
int RaiseScriptArgumentError(lua_State* L, const char* function, tolua_Error* error) {
  const char* provided = tolua_typename(L, error->index);
  return luaL_error(L, "error in function '%s'.\n     argument #%d is '%s'; '%s' expected.\n",
                    function, error->index, provided, error->type);
}

int RaiseRetiredValueError(lua_State* L, const char* function, int index) {
  const char* noun = "object";
  if (lua_getmetatable(L, index) != 0) {
    lua_rawget(L, LUA_REGISTRYINDEX);  // tolua keeps each type's name under its metatable
    const char* type = lua_tostring(L, -1);
    for (const EngineType& engine : kEngineTypes) {
      if (type != nullptr && std::strcmp(type, engine.m_Type) == 0) noun = engine.m_Noun;
    }
  }
  return luaL_error(L, "%s : the %s no longer exists", function, noun);
}

bool IsRetiredValue(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) < sizeof(void*)) return false;
  return *static_cast<const void* const*>(lua_touserdata(L, index)) == &kRetiredValueMark;
}

void ForgetRetiredValues(lua_State* L, const void* address) {
  Forgetting forgetting{const_cast<void*>(address)};
  lua_cpcall(L, ForgetRetired, &forgetting);
}

void RegisterScriptTypes(lua_State* L) {
  tolua_usertype(L, ScriptUserType<CScript>::kName);
  tolua_usertype(L, ScriptUserType<CPage>::kName);
  tolua_usertype(L, ScriptUserType<CItem>::kName);
  tolua_usertype(L, ScriptUserType<C3DVector>::kName);
  tolua_usertype(L, ScriptUserType<Quaternion3D>::kName);
  tolua_usertype(L, ScriptUserType<CMenu>::kName);
  tolua_usertype(L, ScriptUserType<Vector3D>::kName);
  tolua_usertype(L, ScriptUserType<CQuaternion>::kName);
}

int OpenScriptApi(lua_State* L) {
  tolua_open(L);
  RegisterScriptTypes(L);
  tolua_module(L, nullptr, 0);
  tolua_beginmodule(L, nullptr);
  for (const ScriptApiEntry* entry = ScriptApiBegin(); entry != ScriptApiEnd(); ++entry) {
    if (entry->m_Wrapper != nullptr) tolua_function(L, entry->m_Name, entry->m_Wrapper);
  }
  BeginClass<Vector3D>(L);
  tolua_endmodule(L);
  BeginClass<Quaternion3D>(L);
  tolua_variable(L, "w", GetField<Quaternion3D, &Quaternion3D::w, 'w'>,
                 SetField<Quaternion3D, &Quaternion3D::w, 'w'>);
  tolua_endmodule(L);
  tolua_endmodule(L);
  return 1;
}

void script_binding::NumberToText40(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TNUMBER) return;
  if (index < 0) index = lua_gettop(L) + index + 1;  // the push below moves relative indexes
  char text[lua40::kNumberTextSize];
  const std::size_t length = lua40::WriteNumberText(lua_tonumber(L, index), text);
  lua_pushlstring(L, text, length);
  lua_replace(L, index);
}

int CloseScriptApi(lua_State* L) {
  for (const ScriptApiEntry* entry = ScriptApiBegin(); entry != ScriptApiEnd(); ++entry) {
    if (entry->m_Wrapper != nullptr) SetGlobalNil(L, entry->m_Name);
  }
  SetGlobalNil(L, ScriptUserType<Vector3D>::kName);
  SetGlobalNil(L, ScriptUserType<Quaternion3D>::kName);
  return 0;
}
