#pragma once
// The install description ("INS\Install.ins") read as its statements: an optional first line
// SetGameVersion(major.minor.build), then AddBigFile("name",disc,installed) lines, then
// AddFile("name",location,inArchive) lines. Lines end at a line feed alone, as the C library's
// line reader reads a text file (a line whose statements are parted by lone carriage returns is
// one line), and a line of more than 4095 characters comes in pieces, each read as a line. A line
// counts as its statement once its name (or its first number) is read, and the fields it does not
// give keep those of the statement before; the reading ends at the first line that is not the
// next statement.
//
// Each loss is said, one line each, naming the line: a stop before a statement it then loses, a
// statement the file's end cuts (never applied: a cut name or number registers nothing), a
// statement that gives fewer than its fields, one the sink refuses (the reading ends there),
// statements a line holds after lone carriage returns, and a description that lists no data file.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct InstallDescriptionSink {
  std::function<void(std::int32_t major, std::int32_t minor, std::int32_t build)> version;
  // Each answers why it refuses the statement, or an empty text when it takes it.
  std::function<std::string(const std::string& name, std::uint8_t disc, std::uint8_t installed)>
      archive;
  std::function<std::string(const std::string& name, std::uint8_t location, std::uint8_t inArchive)>
      file;
};

struct InstallDescriptionReading {
  bool refused = false;               // a statement was refused, and the reading ended there
  std::vector<std::string> problems;  // one line each, in the order of the file
};

// Reads `text`, handing each statement to `sink`; `shown` names the description in the lines.
InstallDescriptionReading ReadInstallDescription(std::string_view text, std::string_view shown,
                                                 const InstallDescriptionSink& sink);
