#pragma once
// The engine's exceptions: standard runtime errors carrying a message.
#include <stdexcept>
#include <string>

namespace Morwen {

class CException : public std::runtime_error {
 public:
  explicit CException(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace Morwen
