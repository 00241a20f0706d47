/*
 * Finds the Windows language id of the POSIX locale. KeyboardLayoutId takes the first non-empty of
 * LC_ALL, LC_TIME and LANG, and LanguageIdForLocale maps it.
 */
#include "platform/input/keyboard_layout.h"

#include <cstdlib>

namespace platform {

namespace {

constexpr std::uint16_t kUsEnglish = 0x0409;
constexpr std::uint16_t kFrench = 0x040C;

struct Region {
  std::string_view code;
  std::uint16_t id;
};

constexpr Region kFrenchRegions[] = {{"FR", 0x040C}, {"BE", 0x080C}, {"CA", 0x0C0C},
                                     {"CH", 0x100C}, {"LU", 0x140C}, {"MC", 0x180C}};

}  // namespace

std::uint16_t LanguageIdForLocale(std::string_view locale) {
  // language[_territory][.codeset][@modifier]
  if (locale.size() < 2 || locale.substr(0, 2) != "fr" ||
      (locale.size() > 2 && locale[2] != '_' && locale[2] != '.' && locale[2] != '@')) {
    return kUsEnglish;
  }
  // "fr_BE.UTF-8" gives territory "BE" and 0x080C; an unknown territory falls through to 0x040C.
  if (locale.size() >= 5 && locale[2] == '_') {
    const std::string_view territory = locale.substr(3, 2);
    for (const Region& region : kFrenchRegions) {
      if (territory == region.code) return region.id;
    }
  }
  return kFrench;
}

std::uint16_t KeyboardLayoutId() {
  for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(name);
    // An empty value is skipped, so an empty LC_ALL moves on to LC_TIME.
    if (value != nullptr && *value != '\0') return LanguageIdForLocale(value);
  }
  return kUsEnglish;
}

}  // namespace platform
