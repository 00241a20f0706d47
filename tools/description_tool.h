#pragma once
// The command line shared by the tools that build one data file from one input file (a text
// description, or a sound for sound_convert): the input, the output and, for those that render
// onto cube faces, an optional face size, with the same checks and messages.
#include <cstdint>
#include <functional>
#include <istream>
#include <string>

struct DescriptionTool {
  const char* name;   // in messages
  const char* usage;  // one line, ending in a newline
  const char* help;
  const char* input;  // what --help describes, e.g. "PLACE"
  // The output file's bytes from the input's bytes (and the face size, 1 to 1024, for a
  // cube-face tool); false with `error` set for a description it refuses. Empty bytes count as a
  // failed write.
  std::function<bool(const std::string& text, std::uint32_t side, std::string& bytes,
                     std::string& error)>
      build;
  // Whether a face size may follow the output file (768 when it does not).
  bool faceSize = true;
};

// The tool's main: 0 done, 1 a file or description failure, 2 a usage error.
int RunDescriptionTool(const DescriptionTool& tool, int argc, char** argv);

// Reads a description of one statement a line ('#' starts a comment, blank lines are skipped):
// `statement` gets a line's first word and the words after it and answers whether it read them.
// A false answer or a word left over stops the reading, false with a message naming the line.
bool ReadStatements(
    const std::string& text,
    const std::function<bool(const std::string& keyword, std::istream& words)>& statement,
    std::string& error);
