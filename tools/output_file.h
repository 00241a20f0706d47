// Every tool writes its output whole or not at all: the bytes go to a temporary file beside the
// target, are flushed to disk, and only then replace the target by a rename. A full disk or a
// failed write leaves the old file (or none) in place, never a truncated one.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Writes `bytes` as `file`. On failure answers false, removes the temporary file, and, when
// `error` is given, says why in a line that names the file.
bool WriteOutputFile(const std::filesystem::path& file, std::string_view bytes,
                     std::string* error = nullptr);
