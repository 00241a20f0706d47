/*
 * Builds a command's argument list from texts and reads arguments by index.
 */
#include "core/core_command.h"

CoreCommand::CoreCommand(std::int32_t type, std::initializer_list<const char*> arguments)
    : m_Type(type) {
  m_Arguments.reserve(arguments.size());
  for (const char* argument : arguments) {
    if (argument == nullptr) break;
    m_Arguments.emplace_back(argument);
  }
}

const std::string& CoreCommand::Argument(std::size_t index) const {
  // Static, so the reference returned stays valid after the call.
  static const std::string kNone;
  return index < m_Arguments.size() ? m_Arguments[index] : kNone;
}
