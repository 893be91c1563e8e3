/*
 * Reads numbers as a locale writes them, one byte per character. A Cursor takes blanks, signs,
 * digit runs and separator tokens from the front of a string_view. ReadGroupedDecimal gathers
 * those pieces into a DecimalNumber, and RoundHalfToEven turns that into a range-checked 32-bit
 * integer. ReadLocaleFloatIsNonZero uses the same Cursor for a float grammar, but only checks
 * whether any digit is non-zero and never builds a value. TrimBlanks and SameTextIgnoringCase
 * share the blank set and add a Latin-1 case fold for matching words; no state outlives a call.
 */
#include "flags/localenumber.h"

#include "core/exceptions.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace Tallyforge {

namespace {

// The switch is on unsigned char so that the 0xA0 case also matches where plain char is signed.
bool IsBlank(char c) {
    switch (static_cast<unsigned char>(c)) {
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case '\v':
    case '\f':
    case 0xA0:
        return true;
    default:
        return false;
    }
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// An empty text is not blank, so an empty group separator never turns on blank grouping in
// ReadGroupedDecimal.
bool IsBlankText(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsBlank);
}

// Walks a text from the front, taking the pieces of a number.
class Cursor {
public:
    explicit Cursor(std::string_view text) : rest_(text) {}

    bool AtEnd() const { return rest_.empty(); }

    void SkipBlanks() {
        while (!rest_.empty() && IsBlank(rest_.front())) {
            rest_.remove_prefix(1);
        }
    }

    // Takes the token when the text goes on with it; an empty token never matches.
    bool Take(std::string_view token) {
        // starts_with of an empty view is always true, so without the empty check a locale lacking
        // a separator would report a match that takes nothing.
        if (token.empty() || !rest_.starts_with(token)) {
            return false;
        }
        rest_.remove_prefix(token.size());
        return true;
    }

    // Takes the token only when a digit follows it, as a group separator must.
    bool TakeBeforeDigit(std::string_view token) {
        // "1,234" takes the comma; "1," at the end or "1,a" do not, and the comma is left for the
        // final AtEnd check to reject.
        if (token.empty() || !rest_.starts_with(token) || rest_.size() == token.size() ||
            !IsDigit(rest_[token.size()])) {
            return false;
        }
        rest_.remove_prefix(token.size());
        return true;
    }

    bool TakeBlankBeforeDigit() {
        // Only one blank, and only when a digit follows it: "1 234" groups, while "1  234" stops
        // and fails at the end check.
        if (rest_.size() < 2 || !IsBlank(rest_[0]) || !IsDigit(rest_[1])) {
            return false;
        }
        rest_.remove_prefix(1);
        return true;
    }

    // Takes an optional "+" or "-"; true for "-".
    bool TakeSign() {
        // "-" is tried first; a "+" is taken but reported like no sign at all.
        if (Take("-")) {
            return true;
        }
        Take("+");
        return false;
    }

    std::string_view TakeDigits() {
        std::size_t count = 0;
        while (count < rest_.size() && IsDigit(rest_[count])) {
            ++count;
        }
        // The result views the original text and may be empty when no digit follows.
        std::string_view digits = rest_.substr(0, count);
        rest_.remove_prefix(count);
        return digits;
    }

private:
    std::string_view rest_;
};

struct DecimalNumber {
    bool negative = false;
    std::string integerDigits; // without group separators
    std::string_view fractionDigits;
};

std::optional<DecimalNumber> ReadGroupedDecimal(std::string_view text,
                                                const LocaleDescription& locale) {
    const std::string_view decimal = locale.decimalSeparator;
    std::string_view group = locale.groupSeparator;
    // With a comma for both separators, dropping the group lets "1,5" read as a fraction instead
    // of as grouped digits.
    if (group == decimal) {
        group = {};
    }
    const bool blankGroups = IsBlankText(group);

    Cursor cursor(text);
    DecimalNumber number;
    cursor.SkipBlanks();
    number.negative = cursor.TakeSign();
    number.integerDigits = cursor.TakeDigits();
    // Grouping needs at least one integer digit before it. With decimal "," and group 0xA0, "1
    // 234,5" gives "1", takes the plain space, appends "234", then takes ",5" as the fraction.
    while (!number.integerDigits.empty() &&
           (cursor.TakeBeforeDigit(group) || (blankGroups && cursor.TakeBlankBeforeDigit()))) {
        number.integerDigits += cursor.TakeDigits();
    }
    if (cursor.Take(decimal)) {
        number.fractionDigits = cursor.TakeDigits();
    }
    // A lone sign or lone separator, such as "-" or ",", has no digits and is no number.
    if (number.integerDigits.empty() && number.fractionDigits.empty()) {
        return std::nullopt;
    }
    cursor.SkipBlanks();
    if (!cursor.AtEnd()) {
        return std::nullopt;
    }
    return number;
}

[[noreturn]] void ThrowOverflow() {
    throw EVariantOverflowError(
        "Overflow while converting variant of type (String) into type (Integer)");
}

std::int32_t RoundHalfToEven(const DecimalNumber& number) {
    std::string_view digits = number.integerDigits;
    // Leading zeros are stripped before the length test, so "000000000012" passes; an all-zero run
    // leaves an empty view because min caps npos at the size, and the magnitude is 0.
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
    // Ten digits hold every 32-bit magnitude; more cannot fit whatever the fraction.
    if (digits.size() > 10) {
        ThrowOverflow();
    }
    // Ten digits plus one from rounding fit easily in 64 bits, so the range test can wait until
    // after rounding and sign. "2147483647.5" is exactly half with an odd magnitude, rounds to
    // 2147483648 and throws.
    std::int64_t magnitude = 0;
    for (char digit : digits) {
        magnitude = magnitude * 10 + (digit - '0');
    }
    const std::string_view fraction = number.fractionDigits;
    if (!fraction.empty()) {
        // Above half means a first digit over 5, or a 5 followed by any non-zero digit: "2.51"
        // goes up, while "2.50" is exactly half and stays 2 because 2 is even.
        const bool aboveHalf =
            fraction.front() > '5' ||
            (fraction.front() == '5' && fraction.find_first_not_of('0', 1) != std::string::npos);
        const bool exactlyHalf = fraction.front() == '5' && !aboveHalf;
        if (aboveHalf || (exactlyHalf && magnitude % 2 == 1)) {
            ++magnitude;
        }
    }
    // The sign is applied after rounding, so halves round the same way on both sides.
    // "-2147483648" still fits because the test is on the signed value.
    const std::int64_t value = number.negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        ThrowOverflow();
    }
    return static_cast<std::int32_t>(value);
}

unsigned char FoldCase(char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Latin-1 keeps its capitals 32 below their small letters, apart from the sign at 0xD7.
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7)) {
        return static_cast<unsigned char>(byte + 32);
    }
    return byte;
}

} // namespace

std::optional<std::int32_t> ReadLocaleInteger(std::string_view text,
                                              const LocaleDescription& locale) {
    // A text that is no number returns nothing so the caller can try other readings; overflow is
    // thrown and not caught here.
    const std::optional<DecimalNumber> number = ReadGroupedDecimal(text, locale);
    if (!number) {
        return std::nullopt;
    }
    return RoundHalfToEven(*number);
}

std::optional<bool> ReadLocaleFloatIsNonZero(std::string_view text,
                                             const LocaleDescription& locale) {
    Cursor cursor(text);
    cursor.SkipBlanks();
    cursor.TakeSign();
    const std::string_view integerDigits = cursor.TakeDigits();
    std::string_view fractionDigits;
    // Take refuses an empty separator, so a locale with no decimal separator reads only integer
    // digits and exponents.
    if (cursor.Take(locale.decimalSeparator)) {
        fractionDigits = cursor.TakeDigits();
    }
    if (integerDigits.empty() && fractionDigits.empty()) {
        return std::nullopt;
    }
    // An exponent marker needs digits: "1e" is no number, while "1e+5" is true.
    if (cursor.Take("e") || cursor.Take("E")) {
        cursor.TakeSign();
        if (cursor.TakeDigits().empty()) {
            return std::nullopt;
        }
    }
    cursor.SkipBlanks();
    if (!cursor.AtEnd()) {
        return std::nullopt;
    }
    // The exponent cannot make a non-zero mantissa zero or the other way round.
    const auto nonZero = [](std::string_view digits) {
        return digits.find_first_not_of('0') != std::string_view::npos;
    };
    // "0.000e9" is false and "-0.01" is true; the sign never matters.
    return nonZero(integerDigits) || nonZero(fractionDigits);
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
    // The four-iterator std::equal is false when the lengths differ, so a prefix never matches.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return FoldCase(x) == FoldCase(y); });
}

} // namespace Tallyforge
