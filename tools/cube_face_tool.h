#pragma once
// The command line shared by the tools that render a text description onto cube faces: a
// description file, an output file and an optional face size, with the same checks and messages.
#include <cstdint>
#include <functional>
#include <string>

struct CubeFaceTool {
  const char* name;   // in messages
  const char* usage;  // one line, ending in a newline
  const char* help;
  const char* input;  // what --help describes, e.g. "PLACE"
  // The output file's bytes from the description's text at a face size of 1 to 1024; false with
  // `error` set for a description it refuses. Empty bytes count as a failed write.
  std::function<bool(const std::string& text, std::uint32_t side, std::string& bytes,
                     std::string& error)>
      build;
};

// The tool's main: 0 done, 1 a file or description failure, 2 a usage error.
int RunCubeFaceTool(const CubeFaceTool& tool, int argc, char** argv);
