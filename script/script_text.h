#pragma once
// A script's text whole, as the binding layer hands it to a function that stores it: what
// follows a zero byte is kept, so that the function refuses it or keeps it, instead of taking
// the text up to the zero byte for all of it.
#include <cstddef>
#include <string_view>

struct ScriptText {
  const char* text = nullptr;  // null for nil
  std::size_t length = 0;
  std::string_view View() const { return {text != nullptr ? text : "", length}; }
};
