#pragma once
// The locale-aware readings behind LenientTextToInt: numbers and truth words as the user's locale
// writes them.

#include "flags/locale.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace Tallyforge {

// Reads a whole text as a number in the locale's notation and rounds it to an integer:
//
//   [blanks] [+|-] digits {group digits} [decimal [digits]] [blanks]
//   [blanks] [+|-] decimal digits [blanks]
//
// - blanks are space, tab, CR, LF, VT, FF and the no-break space (0xA0);
// - a group separator counts only between two digits of the integer part; any number of digits
//   may stand between two of them. Where the locale groups with a blank (a space or a no-break
//   space), any single blank between digits also groups, since people type a plain space where
//   the locale writes a no-break one. A group separator equal to the decimal separator, or an
//   empty one, groups nothing;
// - the fraction is rounded half to even ("2.5" is 2, "3.5" is 4, "-2.5" is -2);
// - no exponent, currency symbol, parentheses or hexadecimal prefix.
//
// Returns nothing when the text is not such a number; throws EVariantOverflowError when it is one
// whose rounded value does not fit in 32 bits signed.
std::optional<std::int32_t> ReadLocaleInteger(std::string_view text,
                                              const LocaleDescription& locale);

// Reads a whole text as a floating-point number in the locale's notation and tells whether it is
// non-zero:
//
//   [blanks] [+|-] (digits [decimal [digits]] | decimal digits) [(e|E) [+|-] digits] [blanks]
//
// without group separators, like a program printing a double. Returns nothing for any other text.
std::optional<bool> ReadLocaleFloatIsNonZero(std::string_view text,
                                             const LocaleDescription& locale);

// The text without its leading and trailing blanks (as above).
std::string_view TrimBlanks(std::string_view text);

// Equal apart from letter case, for all letters of Latin-1: "wahr" matches "Wahr", and the byte
// 0xD3 (capital O with acute) matches 0xF3.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);

} // namespace Tallyforge
