// Finding an item by its ID: the number the field reads as, the first of two, and the lines
// passed over.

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

} // namespace
