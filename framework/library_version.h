#pragma once
// The one warning of the engine's libraries (Sound, movie display, text layout, archives) when
// their caller was built with another version of the library's header: the caller goes on, and
// the warning says which versions differ.
#include <cstdint>
#include <string>

// "<header> reports to be at version <reported>\nand LIBRARY indicates version <indicated>.\n"
// followed by where to look for an updated library.
std::string LibraryVersionWarning(const char* header, std::int32_t reported,
                                  std::int32_t indicated);

// The warning in a "WARNING..." box; answers whether a box was shown.
bool ShowLibraryVersionWarning(const char* header, std::int32_t reported, std::int32_t indicated);

// A system library's dotted version text ("4.07.00.0700"): up to four decimal numbers, read until
// one is missing or is not followed by a dot. Answers how many were read, 0 when the text does
// not start with one; `parts` takes them in order and 0 for the rest.
int ReadDottedVersion(const std::string& text, std::uint32_t (&parts)[4]);
