#include "script/script_binding.h"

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

// Drops a value from tolua's books: it is no longer collected, a later object at the same
// address gets a user value of its own, and this one holds null, so that a use after "delete"
// is a script error rather than a read of freed memory. `index` is absolute.
void ForgetUserValue(lua_State* L, int index, void* pointer) {
  lua_pushstring(L, "tolua_gc");
  lua_rawget(L, LUA_REGISTRYINDEX);
  RemovePointerKey(L, pointer);

  // The cache of user values is the type's own or, without one, the registry's.
  bool own = false;
  if (lua_getmetatable(L, index) != 0) {
    lua_pushstring(L, "tolua_ubox");
    lua_rawget(L, -2);
    lua_remove(L, -2);
    own = lua_istable(L, -1);
    if (!own) lua_pop(L, 1);
  }
  if (!own) {
    lua_pushstring(L, "tolua_ubox");
    lua_rawget(L, LUA_REGISTRYINDEX);
  }
  RemovePointerKey(L, pointer);

  *static_cast<void**>(lua_touserdata(L, index)) = nullptr;
}

template <class T>
int ClassDelete(lua_State* L) {
  tolua_Error error{};
  if (!tolua_isusertype(L, 1, TypeName<T>(), 0, &error) || !tolua_isnoobj(L, 2, &error)) {
    return RaiseScriptArgumentError(L, "delete", &error);
  }
  T* self = static_cast<T*>(tolua_tousertype(L, 1, nullptr));
  if (self == nullptr) tolua_error(L, "invalid 'self' in function 'delete'", nullptr);
  ForgetUserValue(L, 1, self);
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
  self->*Member = script_binding::ToFloat(tolua_tonumber(L, 2, 0));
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

void SetGlobalNil(lua_State* L, const char* name) {
  lua_pushnil(L);
  lua_setfield(L, LUA_GLOBALSINDEX, name);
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

int CloseScriptApi(lua_State* L) {
  for (const ScriptApiEntry* entry = ScriptApiBegin(); entry != ScriptApiEnd(); ++entry) {
    if (entry->m_Wrapper != nullptr) SetGlobalNil(L, entry->m_Name);
  }
  SetGlobalNil(L, ScriptUserType<Vector3D>::kName);
  SetGlobalNil(L, ScriptUserType<Quaternion3D>::kName);
  return 0;
}
