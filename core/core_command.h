#pragma once
// Placeholder for the deferred core command until the frame is built.
#include <cstdint>
#include <string>
#include <vector>

class CoreCommand {
 public:
  std::int32_t m_Type = 0;
  std::vector<std::string> m_Arguments;
};
