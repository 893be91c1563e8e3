// Field cutting, positions, substrings and the integer text syntax, byte by byte.

#include "core/exceptions.h"
#include "record/inttext.h"
#include "record/scan.h"
#include "tests/support/messageof.h"
#include "tests/support/rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

using namespace Tallyforge;

namespace {

// The extremes of the 32-bit range, passed below as numbers, counts and positions, to check that
// no arithmetic on them wraps.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

TEST(Scan, FieldAt) {
    // Fields are numbered from one and cut at each separator byte, with no trimming, and the last
    // one runs to the end of the text. A text with n separators has n+1 fields, so ",,," has four,
    // all empty, and any number below 1 or above the count gives an empty text.
    const struct {
        const char* name;
        std::string text;
        char separator;
        std::int32_t number;
        std::string expected;
    } rows[] = {
        {"first", "a,b,c", ',', 1, "a"},
        {"middle", "a,b,c", ',', 2, "b"},
        {"last runs to end", "a,b,c", ',', 3, "c"},
        {"zero", "a,b,c", ',', 0, ""},
        {"negative", "a,b,c", ',', -1, ""},
        {"lowest number", "a,b,c", ',', kMin, ""},
        {"beyond last", "a,b,c", ',', 4, ""},
        {"highest number", "a,b,c", ',', kMax, ""},
        {"separator first", ",a", ',', 1, ""},
        {"after leading sep", ",a", ',', 2, "a"},
        {"adjacent separators", "a,,b", ',', 2, ""},
        {"after adjacent", "a,,b", ',', 3, "b"},
        {"separator last", "a,", ',', 2, ""},
        {"no separator", "abc", ',', 1, "abc"},
        {"no separator, 2", "abc", ',', 2, ""},
        {"only separators", ",,,", ',', 4, ""},
        {"empty text", "", ',', 1, ""},
        {"blanks kept", " a , b ", ',', 2, " b "},
        {"other separator", "a,b;c", ';', 1, "a,b"},
        {"high byte separator", "\xe9t\xe9\xff\xe0", '\xff', 2, "\xe0"},
        {"high bytes kept",
         "x,\xe9p\xe9"
         "e,y",
         ',', 2,
         "\xe9p\xe9"
         "e"},
    };
    // A high byte such as '\xff' separates like any other byte, and high bytes inside a field are
    // kept as they are.
    forEachRow(rows, [&](const auto& row) {
        EXPECT_EQ(FieldAt(row.text, row.separator, row.number), row.expected);
    });
}

TEST(Scan, NthCharPos) {
    // Gives the one-based position of the number-th occurrence of c, or length + 1 when there are
    // fewer. For example, "a{b{c" has two braces, so asking for the third gives 6, and a negative
    // count never matches and also ends at length + 1.
    const struct {
        const char* name;
        std::string text;
        char c;
        std::int32_t number;
        std::int32_t expected;
    } rows[] = {
        {"inside", "ab{c}", '{', 1, 3},
        {"missing is length + 1", "ab", '{', 1, 3},
        {"last character", "ab{", '{', 1, 3},
        {"only character", "{", '{', 1, 1},
        {"first character", "{x", '{', 1, 1},
        {"second occurrence", "a{b{c", '{', 2, 4},
        {"fewer occurrences", "a{b{c", '{', 3, 6},
        {"second is last", "{a{", '{', 2, 3},
        // The count is compared after each position: with 0 the scan stops at once unless the
        // first byte is the one counted.
        {"zero, first differs", "ab{", '{', 0, 1},
        {"zero, first matches", "{ab", '{', 0, 4},
        {"negative", "a{b", '{', -1, 4},
        {"lowest number", "{{{", '{', kMin, 4},
        {"high byte", "a\x80\xff", '\xff', 1, 3},
    };
    forEachRow(rows, [&](const auto& row) {
        EXPECT_EQ(NthCharPos(row.text, row.c, row.number), row.expected);
    });
}

TEST(Scan, NthCharPosRejectsEmptyText) {
    // Unlike "ab", which gives 3 for a missing brace, an empty text gets no position at all: the
    // call throws ERangeError.
    EXPECT_EQ(messageOf<ERangeError>([] { NthCharPos("", '{', 1); }), "Range check error");
}

TEST(Scan, LeftText) {
    // The count is clamped to the text: below zero gives nothing, and anything from the length up
    // to kMax gives the whole text.
    const struct {
        const char* name;
        std::string text;
        std::int32_t count;
        std::string expected;
    } rows[] = {
        {"shorter", "abcdef", 3, "abc"},
        {"count above length", "ab", 24, "ab"},
        {"count equals length", "abc", 3, "abc"},
        {"zero", "abc", 0, ""},
        {"negative", "abc", -1, ""},
        {"lowest count", "abc", kMin, ""},
        {"highest count", "abc", kMax, "abc"},
        {"empty text", "", 5, ""},
        {"26 letters to 24", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 24, "ABCDEFGHIJKLMNOPQRSTUVWX"},
    };
    forEachRow(rows,
               [&](const auto& row) { EXPECT_EQ(LeftText(row.text, row.count), row.expected); });
}

TEST(Scan, MidText) {
    // Positions are one-based. A position below 1 counts as 1 without taking anything from the
    // count, so -7 with count 2 still gives "ab". Position plus count never wraps: kMin with 9, 2
    // with kMax and kMax with kMax give only the bytes the text really has from there.
    const struct {
        const char* name;
        std::string text;
        std::int32_t position;
        std::int32_t count;
        std::string expected;
    } rows[] = {
        {"to the end", "abc{x}", 4, 1000, "{x}"},
        {"inside", "abcdef", 2, 3, "bcd"},
        {"last byte", "abc", 3, 5, "c"},
        {"past the end", "abc", 4, 1000, ""},
        {"position 0 is 1", "abc", 0, 2, "ab"},
        {"negative position", "abc", -7, 2, "ab"},
        {"lowest position", "abc", kMin, 9, "abc"},
        {"count 0", "abc", 2, 0, ""},
        {"negative count", "abc", 2, -1, ""},
        {"highest count", "abc", 2, kMax, "bc"},
        {"highest position", "abc", kMax, kMax, ""},
        {"empty text", "", 1, 1, ""},
    };
    forEachRow(rows, [&](const auto& row) {
        EXPECT_EQ(MidText(row.text, row.position, row.count), row.expected);
    });
}

TEST(Scan, TextToIntAccepts) {
    // Blanks are skipped only before the number, and a sign is allowed only on decimals. Hex takes
    // $, x, X, 0x or 0X with digits of either case, reads up to 32 bits and keeps the bit pattern,
    // so 0xFFFFFFFF is -1 and $80000000 is kMin. Leading zeros do not count, so the nine digits of
    // $0FFFFFFF0 make 0xFFFFFFF0, that is -16.
    const struct {
        const char* name;
        std::string text;
        std::int32_t expected;
    } rows[] = {
        {"decimal", "12", 12},
        {"leading space", " 12", 12},
        {"leading spaces, hex", "   $1F", 31},
        {"plus", "+12", 12},
        {"minus", "-12", -12},
        {"spaces then minus", "  -5", -5},
        {"zero", "0", 0},
        {"minus zero", "-0", 0},
        {"leading zeros", "007", 7},
        {"dollar", "$1F", 31},
        {"dollar lower case", "$fF", 255},
        {"x", "x1f", 31},
        {"X", "X1f", 31},
        {"0x", "0x1F", 31},
        {"0X", "0X1F", 31},
        {"all bits", "0xFFFFFFFF", -1},
        {"top bit", "$80000000", kMin},
        {"hex highest", "0x7FFFFFFF", kMax},
        {"hex leading zeros", "0x00000000FFFFFFFF", -1},
        {"hex just under check", "$0FFFFFFF0", -16},
        {"highest", "2147483647", kMax},
        {"lowest", "-2147483648", kMin},
        {"plus highest", "+2147483647", kMax},
        {"decimal leading zeros", "-00000000002147483648", kMin},
    };
    forEachRow(rows, [&](const auto& row) { EXPECT_EQ(TextToInt(row.text), row.expected); });
}

// The message carries the whole text as it was passed, blanks included: written out in full
// for the texts that are or end in blanks, and built from the text for the others.
TEST(Scan, TextToIntRejects) {
    const struct {
        // Decimal is held to the signed range while hex may fill 32 bits: 4294967295 is rejected
        // though 0xFFFFFFFF reads as -1, and 0x100000000 would need a 33rd bit. A tab is not a
        // blank, and no byte may follow the digits.
        const char* name;
        std::string text;
    } rows[] = {
        {"inner space", "1 2"},
        {"space after sign", "- 12"},
        {"sign only", "-"},
        {"two signs", "+-1"},
        {"minus hex", "-0x10"},
        {"plus dollar", "+$10"},
        {"0x alone", "0x"},
        {"dollar alone", "$"},
        {"x alone", "x"},
        {"sign after prefix", "$-1"},
        {"space after prefix", "$ 1"},
        {"not a hex digit", "0x1G"},
        {"letter after digits", "1a"},
        {"one above highest", "2147483648"},
        {"one below lowest", "-2147483649"},
        {"caught before digit", "21474836470"},
        {"32 bits unsigned", "4294967295"},
        {"33 bits hex", "0x100000000"},
        {"leading tab", "\t12"},
        {"trailing tab", "12\t"},
        {"high byte", "1\xb2"},
        {"words", "Long Sword"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(messageOf<EConvertError>([&] { TextToInt(row.text); }),
                  "'" + row.text + "' is not a valid integer value");
    }
    const struct {
        const char* name;
        std::string text;
        std::string message;
    } blankRows[] = {
        {"trailing space", "12 ", "'12 ' is not a valid integer value"},
        {"empty", "", "'' is not a valid integer value"},
        {"blank", " ", "' ' is not a valid integer value"},
    };
    forEachRow(blankRows, [&](const auto& row) {
        EXPECT_EQ(messageOf<EConvertError>([&] { TextToInt(row.text); }), row.message);
    });
}

TEST(Scan, IntToText) {
    // Plain decimal with a leading minus and no grouping. Reading each text back must give the
    // value, kMin included, whose magnitude has no positive 32-bit counterpart.
    const struct {
        const char* name;
        std::int32_t value;
        std::string expected;
    } rows[] = {
        {"zero", 0, "0"},
        {"minus one", -1, "-1"},
        {"minus five", -5, "-5"},
        {"round number", 1000000, "1000000"},
        {"highest", kMax, "2147483647"},
        {"lowest", kMin, "-2147483648"},
    };
    forEachRow(rows, [&](const auto& row) {
        EXPECT_EQ(IntToText(row.value), row.expected);
        EXPECT_EQ(TextToInt(IntToText(row.value)), row.value);
    });
}

} // namespace
