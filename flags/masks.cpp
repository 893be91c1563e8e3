/*
 * Packs check-box states into masks and rewrites a mask text with one bit changed. WithMaskBit
 * reads the old value with TextToInt, whose exception passes on to the caller. It changes the bit
 * in unsigned arithmetic, then writes the result in the old text's form, found by looking for a
 * hex prefix after leading spaces. LimitPlaceValue caps the value the place boxes are set from.
 */
#include "flags/masks.h"

#include "record/inttext.h"

#include <algorithm>

namespace Tallyforge {

namespace {

template <std::size_t N> std::int32_t MaskOfBits(const std::array<bool, N>& checked) {
    // The largest array, 31 class states, uses bits 0 to 30, so the shift never reaches the sign
    // bit.
    static_assert(N < 32, "bit 31 would make the mask negative");
    std::int32_t mask = 0;
    for (std::size_t bit = 0; bit < N; ++bit) {
        if (checked[bit]) {
            mask |= std::int32_t{1} << bit;
        }
    }
    return mask;
}

} // namespace

std::int32_t ClassMaskOfBits(const std::array<bool, kClassBoxCount>& checked) {
    return MaskOfBits(checked);
}

std::int32_t PlaceMaskOfBits(const std::array<bool, kPlaceBoxCount>& checkedByBit) {
    return MaskOfBits(checkedByBit);
}

std::string MaskText(std::int32_t mask) {
    return mask > 0 ? IntToText(mask) : std::string();
}

std::string WithMaskBit(std::string_view text, int bit, bool set) {
    // Working unsigned keeps the shift and mask defined for bit 31 and for negative old values.
    const std::uint32_t old = text.empty() ? 0U : static_cast<std::uint32_t>(TextToInt(text));
    const std::uint32_t flag = std::uint32_t{1} << bit;
    const std::uint32_t value = set ? old | flag : old & ~flag;
    if (value == 0) {
        return std::string();
    }
    // Hexadecimal: leading blanks, then "$", "x", "X", "0x" or "0X", then the digits.
    const std::size_t blanks = std::min(text.find_first_not_of(' '), text.size());
    std::size_t digits = blanks;
    if (digits < text.size() &&
        (text[digits] == '$' || text[digits] == 'x' || text[digits] == 'X')) {
        digits += 1;
    } else if (text.substr(digits, 2) == "0x" || text.substr(digits, 2) == "0X") {
        digits += 2;
    } else {
        // A decimal text is written back through int32, so a value with bit 31 set comes out
        // negative.
        return IntToText(static_cast<std::int32_t>(value));
    }
    // Any small letter among the old digits makes the new digits small: "x1f" with bit 8 set
    // becomes "x11f". A text with no letters gets capitals.
    const bool lower = text.find_first_of("abcdef", digits) != std::string_view::npos;
    const char* const hex = lower ? "0123456789abcdef" : "0123456789ABCDEF";
    std::string written;
    for (std::uint32_t rest = value; rest != 0; rest >>= 4) {
        written.insert(written.begin(), hex[rest & 0xFU]);
    }
    // The old digit count is a minimum width: "$0001" with bit 1 set is 3, written "3", padded to
    // "$0003". A longer result is kept whole.
    const std::size_t width = text.size() - digits;
    if (written.size() < width) {
        written.insert(0, width - written.size(), '0');
    }
    return std::string(text.substr(0, digits)) + written;
}

std::int32_t LimitPlaceValue(std::int32_t value) {
    constexpr std::uint32_t kLargestKept = 32768;
    // Comparing unsigned makes every negative value exceed the limit.
    if (static_cast<std::uint32_t>(value) > kLargestKept) {
        return 65535;
    }
    return value;
}

} // namespace Tallyforge
