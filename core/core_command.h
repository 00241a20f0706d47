#pragma once
// A deferred engine command: a type and its texts, copied into the engine's queue and run once at
// the start of a later frame. Numbers and page pointers travel as decimal text.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class CoreCommand {
 public:
  enum Type : std::int32_t {
    kOpenPage = 0,
    kClosePage = 1,
    kPlayVideo = 2,
    kStopVideo = 3,
    kLoadLevel = 4,
    kSetLevel = 5,
    kDestroyLevel = 6,
    kDestroyAllLevels = 7,
    kResetDisplay = 8,
  };

  CoreCommand() = default;
  // Copies the texts up to the first null one.
  CoreCommand(std::int32_t type, std::initializer_list<const char*> arguments);
  virtual ~CoreCommand() = default;
  CoreCommand(const CoreCommand&) = default;
  CoreCommand& operator=(const CoreCommand&) = default;
  CoreCommand(CoreCommand&&) = default;
  CoreCommand& operator=(CoreCommand&&) = default;

  // Argument `index`, or the empty text when the command has fewer.
  const std::string& Argument(std::size_t index) const;

  std::int32_t m_Type = 0;
  std::vector<std::string> m_Arguments;
};
