#pragma once
// The end of the engine objects that a script or a handler can end while engine code up the
// stack still uses them: items, widgets, modules (interfaces, pages, puzzles, menus, scenes),
// menu pages, sound managers, sounds and scripts. Ending one retires it: everything anyone can
// see of its end happens at once (it is marked, its weak references read null, OnRetire runs its
// teardown, which retires its parts in turn, and the observer hears of it), and only its memory
// waits, in one list that FreeRetired empties at the frame's safe point, when no handler runs.
// So a caller that outlives a call still reads valid memory and asks IsRetired to stop what it
// was doing, and a holder that does not own an object keeps a CWeak to it, which reads null from
// the retirement on, also after the memory went. Nothing ever asks by address whether an object
// still exists.
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// The sanitizer trees check the lifetimes the sanitizers cannot see.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kCheckedLifetimes = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kCheckedLifetimes = true;
#else
inline constexpr bool kCheckedLifetimes = false;
#endif
#else
inline constexpr bool kCheckedLifetimes = false;
#endif

class CRetirable {
 public:
  CRetirable() = default;
  CRetirable(const CRetirable&) = delete;
  CRetirable& operator=(const CRetirable&) = delete;
  virtual ~CRetirable();

  // Set once, by Retire, before the teardown runs.
  bool IsRetired() const { return m_Retired; }
  // A script was handed a value of it: from then on it may end only through Retire, which makes
  // that value refuse. The sanitizer trees stop on a direct delete of such an object.
  void MarkScriptValue() const { m_ScriptValue = true; }

 protected:
  // Everything the end of the object does that anyone can see, in its order: what its
  // destructor does for an object that is deleted without a retirement. Runs once.
  virtual void OnRetire() {}

 private:
  friend void Retire(CRetirable* object);
  template <class T>
  friend class CWeak;

  // Made for the first weak reference and dropped at the retirement: the references hold only
  // its weak side, so they outlive the object.
  std::weak_ptr<const char> Life() const;

  bool m_Retired = false;
  mutable bool m_ScriptValue = false;
  mutable std::shared_ptr<const char> m_Life;
};

// Ends an object that its owner made with new and gives up: its teardown runs now, its memory
// goes at the next FreeRetired. An object retired already, and null, are left alone, so owners
// that share an object by mistake end it once.
void Retire(CRetirable* object);
template <class T>
void Retire(std::unique_ptr<T>& object) {
  Retire(object.release());
}

// A unique_ptr deleter that retires: an owner's pointer ends its object the one way.
struct CRetireDeleter {
  void operator()(CRetirable* object) const { Retire(object); }
};
template <class T>
using RetiredPtr = std::unique_ptr<T, CRetireDeleter>;

// Frees the memory of every retired object. Only where no engine code that ran a handler is up
// the stack: the end of the engine's frame, the end of its shut-down, a test's teardown.
void FreeRetired();
// How many objects wait (tests).
std::size_t RetiredCount();

// Told of every retirement after the teardown: the script host forgets the object's values.
using RetireObserver = void (*)(const CRetirable& object);
void SetRetireObserver(RetireObserver observer);

// A reference that does not own its object: null from the object's retirement or destruction on.
template <class T>
class CWeak {
 public:
  CWeak() = default;
  CWeak(T* object) : m_Object(object) {  // NOLINT: a plain pointer becomes a weak one
    if (object != nullptr) m_Life = static_cast<const CRetirable*>(object)->Life();
  }

  T* Get() const { return m_Life.expired() ? nullptr : m_Object; }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  // The same live object (two null references are equal too).
  bool operator==(const T* object) const { return Get() == object; }

 private:
  T* m_Object = nullptr;
  std::weak_ptr<const char> m_Life;
};

// The one way to walk held objects while calling something that may run a script, which may end
// any of them or change the container: the walk goes over weak references taken before the first
// call, passes over what was ended meanwhile, and leaves what was added to the next walk. The
// container holds plain or owning pointers to T, or maps to them.
template <class T, class Element>
T* HeldObject(const Element& element) {
  if constexpr (requires { element.second; }) {
    return HeldObject<T>(element.second);
  } else if constexpr (requires { element.get(); }) {
    return element.get();
  } else {
    return element;
  }
}

// A visit that takes a map's key with the object gets the key the object had at the snapshot.
template <class T, class Container, class Visit>
void ForEachLive(const Container& held, Visit visit) {
  if constexpr (requires {
                  requires std::is_invocable_v<Visit&, decltype((held.begin()->first)), T&>;
                }) {
    using Key = std::remove_cvref_t<decltype(held.begin()->first)>;
    std::vector<std::pair<Key, CWeak<T>>> snapshot;
    snapshot.reserve(held.size());
    for (const auto& [key, object] : held) snapshot.emplace_back(key, HeldObject<T>(object));
    for (const auto& [key, object] : snapshot) {
      if (T* live = object.Get()) visit(key, *live);
    }
  } else {
    std::vector<CWeak<T>> snapshot;
    snapshot.reserve(held.size());
    for (const auto& element : held) snapshot.emplace_back(HeldObject<T>(element));
    for (const CWeak<T>& object : snapshot) {
      if (T* live = object.Get()) visit(*live);
    }
  }
}

// The other way, for the walks of every frame, which allocate nothing: the container's owner
// counts its changes, and a walk that calls something which may run a script stops as soon as the
// count moved from the mark it took before the first call.
class CChangeCount {
 public:
  void Changed() { ++m_Count; }
  std::uint32_t Mark() const { return m_Count; }
  bool ChangedSince(std::uint32_t mark) const { return m_Count != mark; }

 private:
  std::uint32_t m_Count = 0;
};
