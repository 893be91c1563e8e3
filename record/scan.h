#pragma once
// Scanning of 8-bit texts. Positions count from 1, the way the item DB's users and its file
// format count them; every text is a sequence of bytes compared by byte value. The integers
// written in such texts are read and written by record/inttext.h.

#include <cstdint>
#include <string>
#include <string_view>

namespace Tallyforge {

// The number-th field of text, fields being separated by separator. Field 1 starts at the first
// byte; a number below 1 or beyond the last field gives the empty text. Nothing after the
// number-th separator is looked at.
std::string FieldAt(std::string_view text, char separator, std::int32_t number);

// The position of the number-th occurrence of c, or the length plus 1 when text holds fewer.
// Throws ERangeError ("Range check error") on the empty text.
std::int32_t NthCharPos(std::string_view text, char c, std::int32_t number);

// The first count bytes of text (all of it when count is at least its length).
std::string LeftText(std::string_view text, std::int32_t count);

// At most count bytes of text starting at position; a position below 1 counts as 1.
std::string MidText(std::string_view text, std::int32_t position, std::int32_t count);

} // namespace Tallyforge
