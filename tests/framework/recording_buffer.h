#pragma once
// A memory pixel buffer that records its Lock and Unlock calls with the flags they saw, and can
// be told to fail them.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/pixel_buffer.h"

namespace testsupport {

class RecordingBuffer : public CMemoryPixelBuffer {
 public:
  RecordingBuffer() = default;
  RecordingBuffer(std::uint32_t width, std::uint32_t height, const CPixelFormat& format,
                  std::int32_t pitch = 0) {
    Create(width, height, format, pitch);
    m_Flags = 0;  // as a fresh buffer that nobody holds
  }

  void Lock(std::uint32_t level) override {
    calls.push_back("lock " + std::to_string(level) + " flags " + Hex(m_Flags));
    if (failLock) throw std::runtime_error("lock refused");
  }
  void Unlock() override {
    calls.push_back("unlock flags " + Hex(m_Flags));
    if (failUnlock) throw std::runtime_error("unlock refused");
  }

  std::vector<std::string> calls;
  bool failLock = false;
  bool failUnlock = false;

 private:
  static std::string Hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", v);
    return text;
  }
};

}  // namespace testsupport
