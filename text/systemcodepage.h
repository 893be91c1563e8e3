#pragma once
// Which code page the program's texts are in, chosen once at start. On Windows the system's
// ANSI code page. Elsewhere the ANSI code page Windows uses for the user's language, so that an
// item DB moves between a Windows and a Linux administrator of the same language and shows the
// same characters: the language is read from the text of the locale variables (not through
// setlocale, which fails for locales the machine has not generated).

#include <string_view>

namespace Tallyforge {

// The first non-empty of the three texts (null counts as empty), as the C library ranks them.
std::string_view ChosenLocale(const char* lcAll, const char* lcCtype, const char* lang);

// The Windows ANSI code page of a locale text's language ("ko_KR.UTF-8" gives 949). The
// language decides, whatever the locale's own character set; 1252 for every other language,
// for "C", "POSIX" and the empty text.
int CodePageForLocale(std::string_view locale);

// The system's: GetACP on Windows; the locale variables' language elsewhere.
int SystemCodePage();

} // namespace Tallyforge
