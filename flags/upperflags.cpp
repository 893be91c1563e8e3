/*
 * Implements the lenient Upper reading as a chain of three readers. Each of the first two returns
 * nothing to pass the text on, and only the truth-value reader throws at the end. TextAndMask
 * applies a one-bit mask to the result, as each upper-flag box needs.
 */
#include "flags/upperflags.h"

#include "core/exceptions.h"
#include "flags/localenumber.h"
#include "record/inttext.h"

#include <optional>

namespace Tallyforge {

namespace {

std::optional<std::int32_t> ReadEditorInteger(std::string_view text) {
    try {
        return TextToInt(text);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

std::int32_t ReadTruthValue(std::string_view text, const LocaleDescription& locale) {
    // Words are compared trimmed. The float reader gets the raw text because it skips blanks
    // itself.
    const std::string_view word = TrimBlanks(text);
    // Empty locale words are skipped, since SameTextIgnoringCase of two empty texts is true and
    // would make a blank text read as true.
    if (!locale.trueWord.empty() && SameTextIgnoringCase(word, locale.trueWord)) {
        return 1;
    }
    if (!locale.falseWord.empty() && SameTextIgnoringCase(word, locale.falseWord)) {
        return 0;
    }
    if (const std::optional<bool> nonZero = ReadLocaleFloatIsNonZero(text, locale)) {
        return *nonZero ? 1 : 0;
    }
    // The English words hold in every locale, so an item DB reads the same everywhere.
    if (SameTextIgnoringCase(word, "True")) {
        return 1;
    }
    if (SameTextIgnoringCase(word, "False")) {
        return 0;
    }
    throw EVariantTypeCastError("Could not convert variant of type (String) into type (Boolean)");
}

} // namespace

std::int32_t LenientTextToInt(std::string_view text, const LocaleDescription& locale) {
    // The locale reading comes first, so "1,000" is 1000 where the comma groups. Its overflow
    // exception is not caught, so an oversized number never reaches the editor or truth readers.
    if (const std::optional<std::int32_t> number = ReadLocaleInteger(text, locale)) {
        return *number;
    }
    if (const std::optional<std::int32_t> integer = ReadEditorInteger(text)) {
        return *integer;
    }
    return ReadTruthValue(text, locale);
}

std::int32_t TextAndMask(std::string_view text, std::int32_t mask,
                         const LocaleDescription& locale) {
    return LenientTextToInt(text, locale) & mask;
}

} // namespace Tallyforge
