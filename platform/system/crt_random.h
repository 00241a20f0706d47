#pragma once
// The C runtime's random generator as the game's scripts and pages saw it: the same linear
// congruential sequence for the same seed, values 0 to 32767.
#include <cstdint>

namespace platform {

inline constexpr int kCrtRandMax = 0x7fff;

// One generator state; the process-wide functions below use one of these per thread.
class CrtRandom {
 public:
  explicit CrtRandom(std::uint32_t seed = 1) : m_State(seed) {}
  void Seed(std::uint32_t seed) { m_State = seed; }
  int Next() {
    m_State = m_State * 214013u + 2531011u;
    return static_cast<int>((m_State >> 16) & 0x7fff);
  }

 private:
  std::uint32_t m_State;
};

// srand/rand: each thread draws its own sequence, seeded with 1 until CrtSrand is called.
void CrtSrand(std::uint32_t seed);
int CrtRand();

}  // namespace platform
