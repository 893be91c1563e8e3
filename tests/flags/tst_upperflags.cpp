// Reading the Upper text, as the record load does for the four upper-flag boxes, in several
// locales: plain integers, the editor's own integer forms, "True"/"False" and text that is
// neither read the same in all of them; the lenient number forms follow the locale.

#include "core/exceptions.h"
#include "flags/boxtables.h"
#include "flags/upperflags.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

using namespace Tallyforge;

namespace {

// The exact strings Outcome builds from the two exception types, with the type name prefixed to
// the message.
const std::string kTypeCast =
    "EVariantTypeCastError: Could not convert variant of type (String) into type (Boolean)";
const std::string kOverflow =
    "EVariantOverflowError: Overflow while converting variant of type (String) into type (Integer)";
// The four names in refresh order, which is the order CheckedBoxes appends them in.
const std::string kAllFour = "CBI_L21 CBI_L22 CBI_U CBI_B";

// "." decimals, "," groups, "True"/"False".
const LocaleDescription kEnglish = {".", ",", "True", "False"};

// Maps a row's locale name to separators and truth words. An unknown name throws invalid_argument,
// so a misspelt row fails.
LocaleDescription Locale(const std::string& name) {
    if (name == "English") {
        return kEnglish;
    }
    if (name == "German") {
        return {",", ".", "Wahr", "Falsch"};
    }
    if (name == "French") {
        return {",", "\xA0", "Vrai", "Faux"};
    }
    if (name == "Icelandic") {
        return {",", ".", "Satt", "\xD3satt"};
    }
    throw std::invalid_argument("no locale named " + name);
}

// A row name that shows control bytes and bytes above ASCII as \xHH.
std::string Printable(const std::string& text) {
    // Escapes each control byte and each byte from 0x7F up, so "\t12\xA0" is shown as
    // "\x0912\xA0". The 5-byte buffer holds the four escape characters plus the terminating NUL.
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned{byte});
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

// Runs a conversion and tells its result or the exception it ended with.
template <typename Conversion> std::string Outcome(Conversion conversion) {
    // Only the two variant exceptions become text. Any other exception propagates and fails the
    // test.
    try {
        return conversion();
    } catch (const EVariantOverflowError& e) {
        return "EVariantOverflowError: " + e.Message();
    } catch (const EVariantTypeCastError& e) {
        return "EVariantTypeCastError: " + e.Message();
    }
}

// The boxes the record load checks, in its refresh order.
std::string CheckedBoxes(const std::string& text, const LocaleDescription& locale) {
    // Table entries are indexed by bit: CBI_B is bit 0, CBI_U bit 1, CBI_L21 bit 2 and CBI_L22 bit
    // 3. So "3" gives "CBI_U CBI_B", in refresh order. An exception from the first TextAndMask
    // call ends the loop, so the outcome is the error text rather than a partial list.
    std::string checked;
    for (const int bit : kUpperFlagRefreshBits) {
        if (TextAndMask(text, std::int32_t{1} << bit, locale) != 0) {
            checked += (checked.empty() ? "" : " ");
            checked += kUpperFlagBoxes[std::size_t(bit)].name;
        }
    }
    return checked;
}

// "16" and "-2147483648" set only bits above 3, so no box is checked. "True" reads as 1 and checks
// only CBI_B, while empty text is a type-cast error.
TEST(UpperFlags, RefreshInEveryLocale) {
    const struct {
        std::string text;
        std::string outcome;
    } rows[] = {
        {"0", ""},
        {"15", kAllFour},
        {"16", ""},
        {"3", "CBI_U CBI_B"},
        {"12", "CBI_L21 CBI_L22"},
        {"4", "CBI_L21"},
        {"-1", kAllFour},
        {"+5", "CBI_L21 CBI_B"},
        {" 6", "CBI_L21 CBI_U"},
        {"007", "CBI_L21 CBI_U CBI_B"},
        {"2147483647", kAllFour},
        {"-2147483648", ""},
        {"x1F", kAllFour},
        {"$1F", kAllFour},
        {"0x1F", kAllFour},
        {"0X2", "CBI_U"},
        {"0xFFFFFFFF", kAllFour},
        {"True", "CBI_B"},
        {"true", "CBI_B"},
        {"TRUE", "CBI_B"},
        {"tRuE", "CBI_B"},
        {"False", ""},
        {"false", ""},
        {"FALSE", ""},
        {"abc", kTypeCast},
        {"", kTypeCast},
        {"Truex", kTypeCast},
        {"99999999999", kOverflow},
        {"-99999999999", kOverflow},
        {"2147483648", kOverflow},
        {"-2147483649", kOverflow},
    };
    // Every row must give the same outcome in all three locales, since these forms do not depend
    // on the separators.
    for (const std::string locale : {"English", "German", "French"}) {
        const LocaleDescription description = Locale(locale);
        for (const auto& row : rows) {
            SCOPED_TRACE(locale + " '" + row.text + "'");
            EXPECT_EQ(Outcome([&] { return CheckedBoxes(row.text, description); }), row.outcome);
        }
    }
}

// These forms do depend on the locale. English "1,5" drops the group separator and reads 15, while
// German "2.5" reads 25. Fractions round half to even: 2.5 gives 2 and -2147483647.5 gives
// -2147483648, while 2147483647.5 rounds past the 32-bit range and overflows. A float that is not
// a truth word reads as 1 when nonzero, so "-2.5E+2" gives 1 and "0.0e-5" gives 0.
TEST(UpperFlags, LenientForms) {
    const struct {
        std::string locale;
        std::string text;
        std::string outcome;
    } rows[] = {
        // Blanks around the number and grouping.
        {"English", " 12 ", "12"},
        {"English", "\t12\xA0", "12"},
        {"English", "12 ", "12"},
        {"English", "1,000", "1000"},
        {"English", "-1,234,567", "-1234567"},
        {"English", "1,5", "15"},
        {"English", "00000000000000000042", "42"},
        {"German", "1.000", "1000"},
        {"French",
         "1\xA0"
         "000",
         "1000"},
        {"French", "1 000", "1000"},
        {"English", "1 000", kTypeCast},
        {"English", "1,,000", kTypeCast},
        {"English", ",1", kTypeCast},
        {"English", "1,", kTypeCast},
        {"English", "- 12", kTypeCast},
        {"German", "1,000.5", kTypeCast},
        // A fraction rounds half to even.
        {"English", "2.5", "2"},
        {"English", "3.5", "4"},
        {"English", "2.51", "3"},
        {"English", "2.500", "2"},
        {"English", "-2.5", "-2"},
        {"English", "0.5", "0"},
        {"English", ".6", "1"},
        {"English", "5.", "5"},
        {"English", "1.000", "1"},
        {"German", "2,5", "2"},
        {"German", "2.5", "25"},
        {"French", "1 000,5", "1000"},
        {"English", "-2147483648.5", "-2147483648"},
        {"English", "-2147483647.5", "-2147483648"},
        {"English", "2147483647.4", "2147483647"},
        {"English", "2147483647.5", kOverflow},
        {"English", "99999999999.1", kOverflow},
        // Truth words: the locale's, then a floating-point number, then the English ones.
        {"German", "Wahr", "1"},
        {"German", " wahr ", "1"},
        {"German", "FALSCH", "0"},
        {"English", "Wahr", kTypeCast},
        {"French", "vrai", "1"},
        {"Icelandic", "\xF3SATT", "0"},
        {"English", "1e3", "1"},
        {"English", "0e3", "0"},
        {"English", "0.0e-5", "0"},
        {"English", "-2.5E+2", "1"},
        {"German", "1,5e1", "1"},
        {"English", "1e", kTypeCast},
        {"English", "e3", kTypeCast},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.locale + " '" + Printable(row.text) + "'");
        const LocaleDescription description = Locale(row.locale);
        // to_string lets an integer result and an exception's text be compared as one string.
        EXPECT_EQ(Outcome([&] { return std::to_string(LenientTextToInt(row.text, description)); }),
                  row.outcome);
    }
}

// The mask is applied to all 32 bits: -1 keeps bit 31, and 0x12345678 & 0xFF00 = 0x5600.
TEST(UpperFlags, TextAndMaskKeepsTheHighBits) {
    EXPECT_EQ(TextAndMask("-1", std::int32_t(0x80000000), kEnglish), std::int32_t(0x80000000));
    EXPECT_EQ(TextAndMask("0x12345678", 0x0000FF00, kEnglish), 0x5600);
}

} // namespace
