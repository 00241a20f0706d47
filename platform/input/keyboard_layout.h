#pragma once
// The current keyboard layout's language, as the Windows language id that the engine compares
// with (0x040C French, 0x0409 US English, ...), taken from the POSIX locale.
#include <cstdint>
#include <string_view>

namespace platform {

// The locale of LC_ALL, else LC_TIME, else LANG, through LanguageIdForLocale.
std::uint16_t KeyboardLayoutId();

// French locales give their French ids ("fr_FR" 0x040C, "fr_BE" 0x080C, "fr_CA" 0x0C0C, "fr_CH"
// 0x100C, "fr_LU" 0x140C, "fr_MC" 0x180C, any other French one 0x040C); anything else 0x0409.
std::uint16_t LanguageIdForLocale(std::string_view locale);

}  // namespace platform
