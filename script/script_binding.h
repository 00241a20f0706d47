#pragma once
// The binding layer of the script API: the user types through which engine objects travel to
// and from scripts, and the wrapper that every script function gets from the engine function's
// own signature: argument checks in the order of the parameters, conversions, the call and the
// push of the result. A check that fails raises "error in function 'Name'." with the position
// and the types, or hands the call to the earlier registration of the same name.
//
// Parameter types and what the script must pass:
//   const char*            a text or a number (its text); nil arrives as null
//   ScriptText             as const char*, with its length: a zero byte is part of the text
//   integral (not bool)    a number or a numeric text, through ScriptInteger (script_number.h)
//   float, double          a number or a numeric text (float: rounded to single precision)
//   ScriptBool             a number or nil (tolua's type "bool"): true unless nil or 0; one
//                          function takes it. A flag is an integer (nil refused), and a plain
//                          bool parameter does not compile, so no flag takes nil by mistake.
// (A 5.1 true counts as the number 1 and false as nil: 4.0 had no booleans.)
//   T* of a user type      a user value of T or nil (null)
//   ScriptUserValue        a user value of any type or nil
// A user value whose engine object was retired (framework/retire.h) is refused before any other
// check, with the script error "Name : the item no longer exists" (script, page, menu): the
// script host marks every value of an object when it is retired, so no value ever reaches the
// engine with the address of an object that is gone.
// Result types and what the script gets:
//   void: nothing; bool: 1 or nil; numbers: a number; const char*: the text, nil for null;
//   std::string: the text; std::optional<std::string>: the text or nil; T* of a user type:
//   the user value, nil for null; Vector3D, Quaternion3D: a new value the script state owns.
#include <tolua++.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "framework/retire.h"
#include "render3d/quaternion.h"
#include "render3d/vector.h"
#include "script/script_bool.h"
#include "script/script_number.h"
#include "script/script_text.h"

class CScript;
class CPage;
class CItem;
class CMenu;

// The user type of each engine class, by the name scripts see.
template <class T>
struct ScriptUserType;
template <>
struct ScriptUserType<CScript> {
  static constexpr const char* kName = "CScript";
};
template <>
struct ScriptUserType<CPage> {
  static constexpr const char* kName = "CPage";
};
template <>
struct ScriptUserType<CItem> {
  static constexpr const char* kName = "CItem";
};
template <>
struct ScriptUserType<C3DVector> {
  static constexpr const char* kName = "C3DVector";
};
template <>
struct ScriptUserType<Quaternion3D> {
  static constexpr const char* kName = "Quaternion3D";
};
template <>
struct ScriptUserType<CMenu> {
  static constexpr const char* kName = "CMenu";
};
template <>
struct ScriptUserType<Vector3D> {
  static constexpr const char* kName = "Vector3D";
};
template <>
struct ScriptUserType<CQuaternion> {
  static constexpr const char* kName = "CQuaternion";
};

// A parameter that takes a user value of any type: the pointer inside it.
struct ScriptUserValue {
  void* m_Pointer = nullptr;
};

// The registered name of a script function, as a template argument.
template <std::size_t N>
struct ScriptName {
  constexpr ScriptName(const char (&text)[N]) {
    for (std::size_t i = 0; i < N; ++i) m_Text[i] = text[i];
  }
  char m_Text[N];
};

// One registration of the script API: a global function of the state. A null wrapper is a
// function whose engine side is not built yet; its signature says what it will take.
struct ScriptApiEntry {
  const char* m_Name;
  lua_CFunction m_Wrapper;
  const char* m_Signature;
};

// Opens tolua in the state, the user types, every built registration and the two classes.
// Must run protected (lua_cpcall). Answers 1.
int OpenScriptApi(lua_State* L);
// Registers the eight user types.
void RegisterScriptTypes(lua_State* L);
// Sets to nil every global that OpenScriptApi registered, Vector3D and Quaternion3D too.
// Must run protected.
int CloseScriptApi(lua_State* L);

// The package the installed script host gives (script_host.h): every registration in order,
// built or not; empty without a host.
const ScriptApiEntry* ScriptApiBegin();
const ScriptApiEntry* ScriptApiEnd();

// Raises the argument error of a script function (does not return).
int RaiseScriptArgumentError(lua_State* L, const char* function, tolua_Error* error);
// Raises "Function : the item no longer exists" for the retired value at `index` (does not
// return).
int RaiseRetiredValueError(lua_State* L, const char* function, int index);

// The engine object a script value names was retired: every value of it holds this mark since.
inline const char kRetiredValueMark = 0;
// Whether the value at `index` is a user value that holds the mark.
bool IsRetiredValue(lua_State* L, int index);
// Marks every value of the object at `address` in the state and drops it from tolua's books, so a
// later object at that address gets values of its own.
void ForgetRetiredValues(lua_State* L, const void* address);

namespace script_binding {

template <class T, class Enable = void>
struct Argument;

// A number given for a text becomes, in its place on the stack, the text the 4.0 state writes
// for it ("%.16g"), where 5.1's own conversion keeps 14 digits.
void NumberToText40(lua_State* L, int index);

template <>
struct Argument<const char*> {
  static bool Check(lua_State* L, int index, tolua_Error* error) {
    return tolua_isstring(L, index, 0, error) != 0;
  }
  static const char* Get(lua_State* L, int index) {
    NumberToText40(L, index);
    return tolua_tostring(L, index, nullptr);
  }
};

template <>
struct Argument<ScriptText> {
  static bool Check(lua_State* L, int index, tolua_Error* error) {
    return Argument<const char*>::Check(L, index, error);
  }
  static ScriptText Get(lua_State* L, int index) {
    ScriptText text;
    NumberToText40(L, index);
    if (lua_isstring(L, index)) text.text = lua_tolstring(L, index, &text.length);
    return text;
  }
};

// Translated scripts make no booleans; a 5.1 library function may hand one on: true counts as
// 1 (false, like nil, is no number).
inline bool CheckNumber(lua_State* L, int index, tolua_Error* error) {
  if (lua_isboolean(L, index) && lua_toboolean(L, index)) return true;
  return tolua_isnumber(L, index, 0, error) != 0;
}
inline lua_Number GetNumber(lua_State* L, int index) {
  if (lua_isboolean(L, index)) return lua_toboolean(L, index) ? 1 : 0;
  return tolua_tonumber(L, index, 0);
}

template <class T>
struct Argument<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static bool Check(lua_State* L, int index, tolua_Error* error) {
    return CheckNumber(L, index, error);
  }
  static T Get(lua_State* L, int index) { return ScriptInteger<T>(GetNumber(L, index)); }
};

template <class T>
struct Argument<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static bool Check(lua_State* L, int index, tolua_Error* error) {
    return CheckNumber(L, index, error);
  }
  static T Get(lua_State* L, int index) {
    if constexpr (std::is_same_v<T, float>) return ScriptFloat(GetNumber(L, index));
    return static_cast<T>(GetNumber(L, index));
  }
};

// Scripts of the 4.0 era have no booleans: a truth is a number, nil is false.
template <>
struct Argument<ScriptBool> {
  static bool Check(lua_State* L, int index, tolua_Error* error) {
    if (lua_isnumber(L, index) || lua_isnil(L, index) || lua_isboolean(L, index)) return true;
    error->index = index;
    error->array = 0;
    error->type = "bool";
    return false;
  }
  static ScriptBool Get(lua_State* L, int index) {
    if (lua_isboolean(L, index)) return {lua_toboolean(L, index) != 0};
    return {!lua_isnil(L, index) && lua_tonumber(L, index) != 0};
  }
};

template <class T>
struct Argument<T*, std::void_t<decltype(ScriptUserType<T>::kName)>> {
  static bool Check(lua_State* L, int index, tolua_Error* error) {
    return tolua_isusertype(L, index, ScriptUserType<T>::kName, 0, error) != 0;
  }
  static T* Get(lua_State* L, int index) {
    return static_cast<T*>(tolua_tousertype(L, index, nullptr));
  }
};

template <>
struct Argument<ScriptUserValue> {
  static bool Check(lua_State* L, int index, tolua_Error* error) {
    return tolua_isuserdata(L, index, 0, error) != 0;
  }
  static ScriptUserValue Get(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TUSERDATA) return {tolua_tousertype(L, index, nullptr)};
    return {lua_touserdata(L, index)};
  }
};

template <class T>
int PushClone(lua_State* L, const T& value) {
  T* copy = new (std::nothrow) T(value);
  if (copy == nullptr) return luaL_error(L, "not enough memory");
  tolua_pushusertype(L, copy, ScriptUserType<T>::kName);
  tolua_register_gc(L, lua_gettop(L));
  return 1;
}

template <class R, class Enable = void>
struct Result;

template <>
struct Result<bool> {
  static int Push(lua_State* L, bool value) {
    if (value) {
      lua_pushnumber(L, 1);
    } else {
      lua_pushnil(L);
    }
    return 1;
  }
};

template <class R>
struct Result<R, std::enable_if_t<std::is_arithmetic_v<R> && !std::is_same_v<R, bool>>> {
  static int Push(lua_State* L, R value) {
    lua_pushnumber(L, static_cast<lua_Number>(value));
    return 1;
  }
};

template <>
struct Result<const char*> {
  static int Push(lua_State* L, const char* value) {
    if (value == nullptr) {
      lua_pushnil(L);
    } else {
      lua_pushstring(L, value);
    }
    return 1;
  }
};

template <>
struct Result<std::string> {
  static int Push(lua_State* L, const std::string& value) {
    lua_pushlstring(L, value.data(), value.size());
    return 1;
  }
};

template <>
struct Result<std::optional<std::string>> {
  static int Push(lua_State* L, const std::optional<std::string>& value) {
    if (!value) {
      lua_pushnil(L);
      return 1;
    }
    return Result<std::string>::Push(L, *value);
  }
};

template <class T>
struct Result<T*, std::void_t<decltype(ScriptUserType<T>::kName)>> {
  static int Push(lua_State* L, T* value) {
    if constexpr (std::is_base_of_v<CRetirable, T>) {
      if (value != nullptr) value->MarkScriptValue();
    }
    tolua_pushusertype(L, value, ScriptUserType<T>::kName);  // nil for null
    return 1;
  }
};

template <>
struct Result<Vector3D> {
  static int Push(lua_State* L, const Vector3D& value) { return PushClone(L, value); }
};

template <>
struct Result<Quaternion3D> {
  static int Push(lua_State* L, const Quaternion3D& value) { return PushClone(L, value); }
};

template <class F>
struct Signature;

// The parameters that take a user value, whose value may be one of a retired object.
template <class T>
inline constexpr bool kTakesUserValue = std::is_same_v<T, ScriptUserValue>;
template <class T>
inline constexpr bool kTakesUserValue<T*> = requires {
  ScriptUserType<T>::kName;
};

template <class R, class... A>
struct Signature<R (*)(A...)> {
  static_assert((!std::is_same_v<std::decay_t<A>, bool> && ...),
                "a flag is an integer; tolua's bool kind, where nil passes, is ScriptBool");
  static constexpr int kArguments = static_cast<int>(sizeof...(A));

  // The position of the first argument that is the value of a retired object; 0 for none.
  template <std::size_t... I>
  static int Retired([[maybe_unused]] lua_State* L, std::index_sequence<I...>) {
    int found = 0;
    ((found == 0 && kTakesUserValue<std::decay_t<A>> && IsRetiredValue(L, int(I) + 1)
          ? found = int(I) + 1
          : 0),
     ...);
    return found;
  }

  template <std::size_t... I>
  static bool Check(lua_State* L, tolua_Error* error, std::index_sequence<I...>) {
    return (Argument<std::decay_t<A>>::Check(L, static_cast<int>(I) + 1, error) && ...) &&
           tolua_isnoobj(L, kArguments + 1, error) != 0;
  }

  template <auto Function, std::size_t... I>
  static int Call(lua_State* L, std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
      Function(Argument<std::decay_t<A>>::Get(L, static_cast<int>(I) + 1)...);
      return 0;
    } else {
      return Result<std::decay_t<R>>::Push(
          L, Function(Argument<std::decay_t<A>>::Get(L, static_cast<int>(I) + 1)...));
    }
  }

  using Indices = std::index_sequence_for<A...>;
};

}  // namespace script_binding

// The wrapper of a script function. `Fallback` is the earlier registration of the same name,
// which takes the call when the arguments do not fit this one.
template <ScriptName Name, auto Function, lua_CFunction Fallback = nullptr>
int ScriptWrapper(lua_State* L) {
  using Sig = script_binding::Signature<decltype(Function)>;
  if (const int retired = Sig::Retired(L, typename Sig::Indices{}); retired != 0) {
    return RaiseRetiredValueError(L, Name.m_Text, retired);
  }
  tolua_Error error{};
  if (!Sig::Check(L, &error, typename Sig::Indices{})) {
    if constexpr (Fallback != nullptr) {
      return Fallback(L);
    } else {
      return RaiseScriptArgumentError(L, Name.m_Text, &error);
    }
  }
  // An engine exception must not cross the script engine's C frames: it becomes a script
  // error once everything of this scope is gone.
  int results = 0;
  bool failed = false;
  try {
    results = Sig::template Call<Function>(L, typename Sig::Indices{});
  } catch (const std::exception& exception) {
    lua_pushfstring(L, "error in function '%s': %s", Name.m_Text, exception.what());
    failed = true;
  } catch (...) {
    lua_pushfstring(L, "error in function '%s'", Name.m_Text);
    failed = true;
  }
  if (failed) return lua_error(L);
  return results;
}
