/*
 * Runs the helpers' side of each round. Open publishes a call and advances the round counter. Each
 * waiting helper copies the call under the mutex and runs it with the mutex unlocked. Close clears
 * the call, then blocks until no helper is still working.
 */
#include "world/decode_helpers.h"

#include <exception>

CDecodeHelpers::CDecodeHelpers(std::uint32_t count) {
  try {
    m_Threads.reserve(count);
    for (std::uint32_t k = 0; k < count; ++k) m_Threads.emplace_back([this] { Serve(); });
  } catch (const std::exception&) {
    // Fewer helpers.
  }
}

CDecodeHelpers::~CDecodeHelpers() {
  {
    const std::lock_guard lock(m_Mutex);
    m_Stop = true;
  }
  m_Wake.notify_all();
  for (std::thread& thread : m_Threads) thread.join();
}

void CDecodeHelpers::Open(void (*call)(const void*), const void* context) {
  {
    const std::lock_guard lock(m_Mutex);
    m_Call = call;
    m_Context = context;
    ++m_Round;
  }
  m_Wake.notify_all();
}

void CDecodeHelpers::Close() noexcept {
  std::unique_lock lock(m_Mutex);
  m_Call = nullptr;
  m_Context = nullptr;
  m_Idle.wait(lock, [this] { return m_Working == 0; });
}

void CDecodeHelpers::Serve() {
  std::uint64_t seen = 0;
  std::unique_lock lock(m_Mutex);
  for (;;) {
    m_Wake.wait(lock, [&] { return m_Stop || m_Round != seen; });
    if (m_Stop) return;
    seen = m_Round;
    // The helper still records this round as seen, so it cannot take the same round's work later.
    if (m_Call == nullptr) continue;  // woken after the round closed
    void (*const call)(const void*) = m_Call;
    const void* const context = m_Context;
    ++m_Working;
    lock.unlock();
    call(context);
    lock.lock();
    if (--m_Working == 0) m_Idle.notify_all();
  }
}
