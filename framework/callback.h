#pragma once
// One-argument callbacks held by the runner, the tasks, the window and the input layer.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The abstract callback for one argument type.
template <class Arg>
class CCallbackBase {
 public:
  virtual ~CCallbackBase() = default;
  virtual CCallbackBase* Clone() const = 0;
  virtual void Invoke(Arg arg) = 0;
};

// A plain function (or any callable) taking one argument; its result is not used.
template <class Arg>
class CCallback final : public CCallbackBase<Arg> {
 public:
  template <class F>
  explicit CCallback(F function) : m_Function(std::move(function)) {}

  CCallback* Clone() const override { return new CCallback(*this); }
  void Invoke(Arg arg) override { m_Function(std::forward<Arg>(arg)); }

 private:
  std::function<void(Arg)> m_Function;
};

// Owns at most one callback. Assigning stores a clone and drops the previous one. A callback may
// replace or empty the holder that is calling it: every callback dropped while the holder runs one
// lives on until the outermost call returns, so no running callback is freed under itself.
template <class Arg>
class CCallbackHolder {
 public:
  CCallbackHolder() = default;
  CCallbackHolder(const CCallbackHolder&) = delete;
  CCallbackHolder& operator=(const CCallbackHolder&) = delete;

  // Stores a clone; null empties the holder; the holder's own callback changes nothing.
  void Assign(const CCallbackBase<Arg>* source) {
    if (source != nullptr && source == m_Callback.get()) return;
    std::unique_ptr<CCallbackBase<Arg>> replacement(source ? source->Clone() : nullptr);
    if (m_Depth > 0 && m_Callback) m_Retired.push_back(std::move(m_Callback));
    m_Callback = std::move(replacement);
  }
  CCallbackHolder& operator=(const CCallbackBase<Arg>& source) {
    Assign(&source);
    return *this;
  }
  void Clear() { Assign(nullptr); }

  bool IsSet() const { return m_Callback != nullptr; }
  explicit operator bool() const { return IsSet(); }
  // The callback held (null when empty), for users that keep it to put it back later.
  const CCallbackBase<Arg>* Get() const { return m_Callback.get(); }

  // Calls the callback when one is held.
  void Invoke(Arg arg) {
    if (!m_Callback) return;
    CCallbackBase<Arg>* callback = m_Callback.get();
    ++m_Depth;
    struct Leave {
      CCallbackHolder* holder;
      ~Leave() {
        if (--holder->m_Depth == 0) holder->m_Retired.clear();
      }
    } leave{this};
    callback->Invoke(std::forward<Arg>(arg));
  }

 private:
  std::unique_ptr<CCallbackBase<Arg>> m_Callback;
  std::vector<std::unique_ptr<CCallbackBase<Arg>>> m_Retired;  // dropped while one ran
  int m_Depth = 0;
};
