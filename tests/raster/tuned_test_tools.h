#pragma once
// Test tools of the processor families' routines: the records of a family by name, a span that
// records what the tuned triangle routines hand it, and a scope that saves and restores the
// tuned cells on top of RasterScope.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "raster/generic/driver_table.h"
#include "raster/tuned_state.h"
#include "raster_test_tools.h"

// The record of a name in the block of a driver mask; null when there is none.
inline const RasterDriver* FindRecord(std::string_view name, std::uint32_t mask) {
  for (const RasterDriver& driver : RasterDriverTable)
    if (driver.name == name && driver.mask == mask) return &driver;
  return nullptr;
}

// A family as the tests reach it: its record block and the ending of its record names.
struct Family {
  const char* name;
  std::uint32_t mask;  // 15/16-bit block
  const char* suffix;  // of the 15/16-bit record names
  bool clampsShade;
  std::uint32_t shadowMask;  // 0: no shadow record
};
inline constexpr Family kFamilies[] = {
    {"MMX", 0x604, "1516MX", false, 0},
    {"PentiumII", 0x628, "1516II", true, 0x2008},
    {"K63D", 0x610, "1516K63D", true, 0x2010},
};

inline const RasterDriver* FamilyRecord(const Family& family, std::string_view stem) {
  return FindRecord(std::string(stem) + family.suffix, family.mask);
}

struct TunedCall {
  std::int32_t line;
  std::int32_t first;
  std::int32_t end;
  const RasterEdge* left;
  float shadowU;
  std::int32_t spanFirstX;
};

// Lines are told apart through the line pointers: the scope gives the target and the z-buffer a
// pitch of one byte per line.
class TunedRecorder {
 public:
  TunedRecorder() {
    s_Current = this;
    SpanRoutine = &Record;
  }
  ~TunedRecorder() { s_Current = nullptr; }
  std::vector<TunedCall> calls;

 private:
  static void Record() {
    const std::int32_t line = TunedTargetLine != nullptr
                                  ? std::int32_t(TunedTargetLine - TargetBits)
                                  : std::int32_t(TunedZBufferLine - ZBufferBits);
    s_Current->calls.push_back(
        {line, TunedSpanCall.first, TunedSpanCall.end, TunedLeftEdge, ShadowU, TunedSpanFirstX});
  }
  static inline TunedRecorder* s_Current = nullptr;
};

// RasterScope with a z-buffer of one byte per line too, and the tuned cells put back.
class TunedScope {
 public:
  explicit TunedScope(const RasterDriver& record)
      : m_Scope(record.flags, record.triangle),
        m_ZBits(ZBufferBits),
        m_ZPitch(ZBufferPitch),
        m_Lines(4096) {
    ZBufferBits = m_Lines.data();
    ZBufferPitch = 1;
    TunedSpanFirstX = 0;
  }
  ~TunedScope() {
    ZBufferBits = m_ZBits;
    ZBufferPitch = m_ZPitch;
    TunedTargetLine = TunedZBufferLine = nullptr;
  }

 private:
  RasterScope m_Scope;
  std::uint8_t* m_ZBits;
  std::int32_t m_ZPitch;
  std::vector<std::uint8_t> m_Lines;
};
