#pragma once
// Reading the Upper text for the four upper-flag boxes. The Upper field is free text, and the
// boxes show whatever a lenient, locale-aware reading of it makes of it: a number in the user's
// notation, an integer in the editor's own syntax, or a yes/no word.

#include "flags/locale.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Tallyforge {

// The Upper text as an integer, trying in turn:
//  1. a number in the locale's notation (see ReadLocaleInteger), a fraction rounded half to even;
//     one outside 32 bits throws EVariantOverflowError;
//  2. the editor's integer syntax (TextToInt), which adds the hexadecimal forms such as "x1F";
//  3. a truth value, 1 or 0: the locale's words, then any floating-point number (non-zero is
//     true), then "True"/"False"; anything else throws EVariantTypeCastError.
std::int32_t LenientTextToInt(std::string_view text, const LocaleDescription& locale);

// LenientTextToInt(text) AND mask; fails as LenientTextToInt does.
std::int32_t TextAndMask(std::string_view text, std::int32_t mask, const LocaleDescription& locale);

} // namespace Tallyforge
