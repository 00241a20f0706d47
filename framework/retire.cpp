#include "framework/retire.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Never destroyed: what waits at the program's end would be freed after the systems its
// destructors release into.
std::vector<std::unique_ptr<CRetirable>>& Waiting() {
  static auto& waiting = *new std::vector<std::unique_ptr<CRetirable>>;
  return waiting;
}

RetireObserver s_Observer = nullptr;

}  // namespace

CRetirable::~CRetirable() {
  // A script's value of it would go on naming freed memory.
  if (kCheckedLifetimes && m_ScriptValue && !m_Retired) {
    std::fputs("An object a script holds a value of was deleted without a retirement\n", stderr);
    std::abort();
  }
}

std::weak_ptr<const char> CRetirable::Life() const {
  if (m_Retired) return {};
  if (!m_Life) m_Life = std::make_shared<const char>('\0');
  return m_Life;
}

void Retire(CRetirable* object) {
  if (object == nullptr || object->m_Retired) return;
  object->m_Retired = true;
  object->m_Life.reset();
  // The list owns it before its teardown runs, which may retire it again or throw.
  Waiting().emplace_back(object);
  object->OnRetire();
  if (s_Observer != nullptr) s_Observer(*object);
}

void FreeRetired() {
  std::vector<std::unique_ptr<CRetirable>>& waiting = Waiting();
  // A destructor may retire parts its teardown left; they go in the next round.
  while (!waiting.empty()) {
    std::vector<std::unique_ptr<CRetirable>> round;
    round.swap(waiting);
    round.clear();
  }
}

std::size_t RetiredCount() { return Waiting().size(); }

void SetRetireObserver(RetireObserver observer) { s_Observer = observer; }
