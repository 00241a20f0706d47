#pragma once
// The engine's exceptions: standard runtime errors carrying a message; the DirectX ones also
// carry the failed call's result code.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace Morwen {

class CException : public std::runtime_error {
 public:
  explicit CException(const std::string& message) : std::runtime_error(message) {}
};

class CDirectXException : public CException {
 public:
  CDirectXException(const std::string& message, std::int32_t result)
      : CException(message), m_Result(result) {}

  std::int32_t GetResult() const { return m_Result; }

 private:
  std::int32_t m_Result;
};

class CDirectInputException : public CDirectXException {
 public:
  using CDirectXException::CDirectXException;
};

class CDirectDrawException : public CDirectXException {
 public:
  using CDirectXException::CDirectXException;
};

}  // namespace Morwen
