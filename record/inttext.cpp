#include "record/inttext.h"

#include "core/exceptions.h"

#include <array>
#include <charconv>
#include <cstddef>

namespace Tallyforge {

namespace {

[[noreturn]] void RejectInteger(std::string_view text) {
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

bool IsDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

// The value of a hexadecimal digit, or -1 for any other byte.
int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

} // namespace

std::int32_t TextToInt(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ') {
        ++at;
    }
    const std::string_view rest = text.substr(at);

    std::size_t hexDigitsAt = 0;
    if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) {
        hexDigitsAt = 1;
    } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        hexDigitsAt = 2;
    }

    if (hexDigitsAt != 0) {
        const std::string_view digits = rest.substr(hexDigitsAt);
        if (digits.empty()) {
            RejectInteger(text);
        }
        // All 32 bits may be used; the value is then taken as signed ("0xFFFFFFFF" is -1).
        std::uint32_t value = 0;
        for (const char c : digits) {
            const int digit = HexDigitValue(c);
            if (digit < 0 || value > 0x0FFFFFFFu) {
                RejectInteger(text);
            }
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        return static_cast<std::int32_t>(value);
    }

    const bool negative = !rest.empty() && rest[0] == '-';
    const bool signedText = negative || (!rest.empty() && rest[0] == '+');
    const std::string_view digits = rest.substr(signedText ? 1 : 0);
    if (digits.empty()) {
        RejectInteger(text);
    }
    // Checking before each digit keeps the value below 2^32, so the limits are tested once at
    // the end; the negative side reaches one further than the positive.
    std::uint32_t value = 0;
    for (const char c : digits) {
        if (!IsDecimalDigit(c) || value > 214748364u) {
            RejectInteger(text);
        }
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (negative) {
        if (value > 2147483648u) {
            RejectInteger(text);
        }
        return static_cast<std::int32_t>(0u - value);
    }
    if (value > 2147483647u) {
        RejectInteger(text);
    }
    return static_cast<std::int32_t>(value);
}

std::string IntToText(std::int32_t value) {
    std::array<char, 12> buffer{}; // "-2147483648" is the longest
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

} // namespace Tallyforge
