#include "platform/system/crt_random.h"

namespace platform {

namespace {
thread_local CrtRandom t_Random;
}  // namespace

void CrtSrand(std::uint32_t seed) { t_Random.Seed(seed); }

int CrtRand() { return t_Random.Next(); }

}  // namespace platform
