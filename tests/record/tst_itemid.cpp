// Finding an item by its ID: the number the field reads as, the first of two, and the lines
// passed over. The ID of a new item: one more than the largest, or the smallest unused one.

#include "record/itemid.h"
#include "tests/support/rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Tallyforge;

namespace {

TEST(FindItemId, Rows) {
    const std::vector<std::string> lines = {
        "// 501,a comment that looks like an item",
        "",
        "abc,Not a number",
        "0501,Red Potion,Red Potion,0",
        "502,Orange Potion",
        "$1F7,Hex ID", // 503
        "504",         // a line of the ID alone
        "502,Orange Potion again",
        " 505,Leading blank",
    };
    const struct {
        const char* name;
        std::int32_t id;
        std::optional<std::size_t> found;
    } rows[] = {
        {"leading zeros in the field", 501, 3},
        {"twice there: the first", 502, 4},
        {"hexadecimal field", 503, 5},
        {"no comma", 504, 6},
        {"leading blank", 505, 8},
        {"not there", 1201, std::nullopt},
        {"zero is no empty field", 0, std::nullopt},
    };
    const LineAt lineAt = [&](std::size_t i) { return std::string_view(lines[i]); };
    forEachRow(rows, [&](const auto& row) {
        EXPECT_EQ(FindItemId(lines.size(), lineAt, row.id), row.found);
    });
}

TEST(ItemIdOf, Rows) {
    const struct {
        const char* name;
        std::string line;
        std::optional<std::int32_t> id;
    } rows[] = {
        {"plain", "501,Red Potion", 501},
        {"leading zeros", "0501,Red", 501},
        {"leading blanks", "  501,Red", 501},
        {"hexadecimal", "$1F7,Hex", 503},
        {"hexadecimal after x", "x10,Hex", 16},
        {"negative", "-5,Below", -5},
        {"the ID alone", "504", 504},
        {"nine digits", "999999999,Nine", 999999999},
        {"ten digits", "1234567890,Ten", 1234567890},
        {"zeros before nine digits", "000999999999,Twelve", 999999999},
        {"largest", "2147483647,Last", 2147483647},
        {"too large", "2147483648,Over", std::nullopt},
        {"comment", "//501,Red", std::nullopt},
        {"comment of one slash", "/501", std::nullopt},
        {"empty line", "", std::nullopt},
        {"empty ID field", ",Red", std::nullopt},
        {"letters after digits", "501a,Red", std::nullopt},
        {"a blank after the digits", "501 ,Red", std::nullopt},
    };
    forEachRow(rows, [](const auto& row) { EXPECT_EQ(ItemIdOf(row.line), row.id); });
}

// The new ID follows the largest one, at least the largest remembered; past 2147483647 it is
// the smallest ID above 0 that no line has.
TEST(NewItemId, Rows) {
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::int32_t remembered; // the largest a caller remembers from before
        std::int32_t id;
    } rows[] = {
        {"no lines", {}, 0, 1},
        {"largest + 1", {"5,A", "17,B", "3,C"}, 0, 18},
        {"comments and IDs that are no number have none",
         {"// 900,A", "/900", "900z,B", ",900", "", "12,C"},
         0,
         13},
        {"only negative IDs: 1", {"-5,A", "-1,B"}, 0, 1},
        {"a remembered largest whose line is gone", {"5,A"}, 40, 41},
        {"a line larger than the one remembered", {"50,A"}, 40, 51},
        {"2147483647: the smallest unused above 0", {"1,A", "2147483647,B", "2,C", "4,D"}, 0, 3},
        {"2147483647 remembered, its line gone", {"1,A", "3,B"}, 2147483647, 2},
        {"2147483647, every smaller one used: the next above the count",
         {"2,B", "1,A", "3,C", "2147483647,D"},
         0,
         4},
        {"2147483647, nothing else: 1", {"2147483647,A"}, 0, 1},
        {"2147483647, comments and negatives don't use IDs",
         {"// 1", "-1,A", "0,B", "2147483647,C"},
         0,
         1},
    };
    forEachRow(rows, [](const auto& row) {
        const LineAt lineAt = [&row](std::size_t i) { return std::string_view(row.lines[i]); };
        const std::int32_t largest = LargestItemId(row.lines.size(), lineAt, row.remembered);
        EXPECT_EQ(NewItemId(largest, row.lines.size(), lineAt), row.id);
    });
}

} // namespace
