// TextToInt against a second reading of the integer syntax, written differently: the prefix is
// recognised, leading zeros are dropped and the digits are counted and parsed in 64 bits, and
// only then are the 32-bit limits applied. Also: IntToText gives what TextToInt reads back.
#include "core/exceptions.h"
#include "record/inttext.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

using namespace Tallyforge;

namespace {

// True for an empty view; each caller rejects empty digits before calling this.
bool AllOf(std::string_view digits, bool (*isDigit)(char)) {
    for (const char c : digits) {
        if (!isDigit(c)) {
            return false;
        }
    }
    return true;
}

bool IsDecimal(char c) {
    return c >= '0' && c <= '9';
}
bool IsHex(char c) {
    return IsDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// One zero is always kept: "000" becomes "0". The size limits then count only significant digits,
// so "00000000012" is accepted as 12.
std::string_view WithoutLeadingZeros(std::string_view digits) {
    while (digits.size() > 1 && digits.front() == '0') {
        digits.remove_prefix(1);
    }
    return digits;
}

// Only spaces are skipped, and only before the text. A hex prefix allows no sign after it, and a
// sign allows no hex prefix.
std::optional<std::int32_t> ReferenceTextToInt(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    std::string_view digits = text;
    bool hex = false;
    // "0" alone, or "0" followed by decimal digits, is not a hex prefix and falls through to the
    // decimal path.
    if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) {
        hex = true;
        digits.remove_prefix(1);
    } else if (text.starts_with("0x") || text.starts_with("0X")) {
        hex = true;
        digits.remove_prefix(2);
    }
    if (hex) {
        if (digits.empty() || !AllOf(digits, IsHex)) {
            return std::nullopt;
        }
        digits = WithoutLeadingZeros(digits);
        // Up to 8 hex digits are read as a 32-bit pattern, so "$FFFFFFFF" gives -1 and "$80000000"
        // gives INT32_MIN.
        if (digits.size() > 8) {
            return std::nullopt;
        }
        const std::uint64_t value = std::strtoull(std::string(digits).c_str(), nullptr, 16);
        const auto bits = static_cast<std::uint32_t>(value);
        std::int32_t result = 0;
        std::memcpy(&result, &bits, sizeof result);
        return result;
    }
    bool negative = false;
    if (text.starts_with('-') || text.starts_with('+')) {
        negative = text.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || !AllOf(digits, IsDecimal)) {
        return std::nullopt;
    }
    digits = WithoutLeadingZeros(digits);
    // At most 10 digits is below 10^10, so strtoll cannot overflow. The sign is applied before the
    // range check, which is why "-2147483648" is accepted and "2147483648" is not.
    if (digits.size() > 10) {
        return std::nullopt;
    }
    std::int64_t value = std::strtoll(std::string(digits).c_str(), nullptr, 10);
    if (negative) {
        value = -value;
    }
    if (value < INT32_MIN || value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> expected = ReferenceTextToInt(text);
    try {
        const std::int32_t value = TextToInt(text);
        Check(expected.has_value() && *expected == value);
    } catch (const EConvertError& error) {
        Check(!expected.has_value());
        // A failure must carry exactly this message, with the text quoted as it was given.
        Check(error.Message() == "'" + std::string(text) + "' is not a valid integer value");
    }

    // The first four input bytes are taken in the machine's byte order; the decimal text must
    // match std::to_string and read back to the same value.
    if (size >= sizeof(std::int32_t)) {
        std::int32_t value = 0;
        std::memcpy(&value, data, sizeof value);
        const std::string decimal = IntToText(value);
        Check(decimal == std::to_string(value));
        Check(TextToInt(decimal) == value);
    }
    return 0;
}
