#pragma once
// One-argument callbacks held by the runner, the tasks, the window and the input layer.
#include <functional>
#include <memory>
#include <utility>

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

// Owns at most one callback. Assigning stores a clone and drops the previous one.
template <class Arg>
class CCallbackHolder {
 public:
  CCallbackHolder() = default;
  CCallbackHolder(const CCallbackHolder&) = delete;
  CCallbackHolder& operator=(const CCallbackHolder&) = delete;

  void Assign(const CCallbackBase<Arg>* source) {
    if (source == m_Callback.get()) return;
    m_Callback.reset(source ? source->Clone() : nullptr);
  }
  CCallbackHolder& operator=(const CCallbackBase<Arg>& source) {
    Assign(&source);
    return *this;
  }
  void Clear() { m_Callback.reset(); }

  bool IsSet() const { return m_Callback != nullptr; }
  explicit operator bool() const { return IsSet(); }

  // Calls the callback when one is held.
  void Invoke(Arg arg) const {
    if (m_Callback) m_Callback->Invoke(std::forward<Arg>(arg));
  }

 private:
  std::unique_ptr<CCallbackBase<Arg>> m_Callback;
};
