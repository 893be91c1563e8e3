#pragma once
// The class and place masks as numbers and as the text the editor writes for them. Plain C++:
// the handlers read the check boxes into arrays and hand them here.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Tallyforge {

constexpr int kClassBoxCount = 31;
constexpr int kPlaceBoxCount = 16;

// The class mask of the class boxes: bit k is set when box k is checked. Bit 31 has no box, so
// the result is never negative.
std::int32_t ClassMaskOfBits(const std::array<bool, kClassBoxCount>& checked);

// The place mask of the place boxes, indexed by bit (not by box name): 0 to 65535.
std::int32_t PlaceMaskOfBits(const std::array<bool, kPlaceBoxCount>& checkedByBit);

// The text a mask computed from boxes is written as: empty for 0, plain decimal otherwise (the
// boxes never give a negative mask; one would be written as empty too).
std::string MaskText(std::int32_t mask);

// The mask text `text` (a Job or Place field as written: decimal, or hexadecimal after "$",
// "x", "X", "0x" or "0X") with bit `bit` set or cleared and every other bit kept, written in the
// same form: hexadecimal keeps its prefix, its leading blanks, the case of its letters and at
// least as many digits; decimal is written plain; the value 0 is the empty text, as the boxes
// write it. The empty text counts as 0. Throws EConvertError when the text is no integer.
std::string WithMaskBit(std::string_view text, int bit, bool set);

// The value PlaceMaskToBoxes sets the boxes from. Taken as unsigned 32 bits, anything above 32768
// (every negative value included) becomes 65535 and so checks all sixteen boxes; 0 to 32768 pass
// unchanged.
std::int32_t LimitPlaceValue(std::int32_t value);

} // namespace Tallyforge
