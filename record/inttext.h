#pragma once
// Integer text with the runtime's exact syntax: the item DB's masks and list indices are read
// through TextToInt, so what it accepts is part of the file format.

#include <cstdint>
#include <string>
#include <string_view>

namespace Tallyforge {

// Decimal with an optional sign, or hexadecimal after "$", "x", "X", "0x" or "0X" taken as 32
// bits signed; leading spaces are skipped. Throws EConvertError
// ("'<text>' is not a valid integer value") on anything else.
std::int32_t TextToInt(std::string_view text);

// Plain decimal, with "-" for a negative value.
std::string IntToText(std::int32_t value);

} // namespace Tallyforge
