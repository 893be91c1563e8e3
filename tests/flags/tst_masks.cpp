// Masks read from the boxes, the text written for them, and the place value limit.

#include "core/exceptions.h"
#include "flags/boxtables.h"
#include "flags/masks.h"
#include "tests/support/rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Tallyforge;

namespace {

using Names = std::vector<std::string>;

// Builds a flag array indexed by each named box's bit, not by its row in the table. A name that no
// row has throws invalid_argument, so a mistyped row fails instead of quietly testing a smaller
// mask. A name given twice only sets the same bit again.
template <std::size_t N>
std::array<bool, N> CheckedByBit(const std::array<BoxPlacement, N>& table, const Names& names) {
    std::array<bool, N> checked{};
    for (const std::string& name : names) {
        const auto box = std::find_if(table.begin(), table.end(),
                                      [&](const BoxPlacement& row) { return row.name == name; });
        if (box == table.end()) {
            throw std::invalid_argument("no box named " + name);
        }
        checked[static_cast<std::size_t>(box->bit)] = true;
    }
    return checked;
}

// Counts inclusively at both ends: ("CBI_", 0, 30) gives the 31 names CBI_0 through CBI_30. When
// first is greater than last, the list is empty.
Names NumberedNames(const std::string& prefix, int first, int last) {
    Names names;
    for (int i = first; i <= last; ++i) {
        names.push_back(prefix + std::to_string(i));
    }
    return names;
}

// The boxes checked, by name, and the text of the mask they make.
struct MaskRow {
    // Row label that forEachRow reports when the row fails; checked lists box names, and text is
    // the expected MaskText.
    const char* name;
    Names checked;
    std::string text;
};

// Each checked class box adds 2^bit. CBI_7 gives 128, and all 31 boxes CBI_0..CBI_30 give 2^31 - 1
// = 2147483647. No boxes give an empty text, not "0".
TEST(Masks, ClassMask) {
    const MaskRow rows[] = {
        {"none", {}, ""},
        {"Novice", {"CBI_0"}, "1"},
        {"Novice and Swordman", {"CBI_0", "CBI_1"}, "3"},
        {"Knight", {"CBI_7"}, "128"},
        {"n/a 30", {"CBI_30"}, "1073741824"},
        {"all 31", NumberedNames("CBI_", 0, 30), "2147483647"},
    };
    forEachRow(rows, [&](const auto& row) {
        EXPECT_EQ(MaskText(ClassMaskOfBits(CheckedByBit(kClassBoxes, row.checked))), row.text);
    });
}

// Place box names are not their bits: CBI_E9 is bit 0, CBI_E3 bit 1, CBI_E0 bit 8 and CBI_E8 bit
// 9. The eleven enabled boxes are E0..E9, which hold bits 0..9 (1023), plus E15 at bit 15 (32768),
// making 33791.
TEST(Masks, PlaceMask) {
    Names allElevenEnabled = NumberedNames("CBI_E", 0, 9);
    allElevenEnabled.push_back("CBI_E15");
    const MaskRow rows[] = {
        {"none", {}, ""},
        {"mouth", {"CBI_E9"}, "1"},
        {"sword", {"CBI_E3"}, "2"},
        {"hair", {"CBI_E0"}, "256"},
        {"band across the eyes", {"CBI_E8"}, "512"},
        {"first margin box", {"CBI_E10"}, "1024"},
        {"arrow", {"CBI_E15"}, "32768"},
        {"all eleven enabled", allElevenEnabled, "33791"},
        {"all 16", NumberedNames("CBI_E", 0, 15), "65535"},
    };
    forEachRow(rows, [&](const auto& row) {
        EXPECT_EQ(MaskText(PlaceMaskOfBits(CheckedByBit(kPlaceBoxes, row.checked))), row.text);
    });
}

// The text comes from the text order, not from a comparison with 0: a negative mask, which
// the boxes never give, sorts before "0" as well.
TEST(Masks, MaskText) {
    // Both 0 and -1 give an empty text, while every positive mask is written in plain decimal.
    const struct {
        std::int32_t mask;
        std::string text;
    } rows[] = {
        {0, ""}, {1, "1"}, {10, "10"}, {2147483647, "2147483647"}, {-1, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mask);
        EXPECT_EQ(MaskText(row.mask), row.text);
    }
}

// Values from 0 through 32768 come back unchanged. Anything above 32768, and any negative value
// including -1 and INT32_MIN, becomes 65535.
TEST(Masks, LimitPlaceValue) {
    const struct {
        const char* name;
        std::int32_t value;
        std::int32_t limited;
    } rows[] = {
        {"0", 0, 0},
        {"1", 1, 1},
        {"32767", 32767, 32767},
        {"32768 is the last kept", 32768, 32768},
        {"32769", 32769, 65535},
        {"33000", 33000, 65535},
        {"40000", 40000, 65535},
        {"65535", 65535, 65535},
        {"65536", 65536, 65535},
        {"largest", 2147483647, 65535},
        {"-1, also 0xFFFFFFFF", -1, 65535},
        {"smallest", -2147483647 - 1, 65535},
    };
    forEachRow(rows, [&](const auto& row) { EXPECT_EQ(LimitPlaceValue(row.value), row.limited); });
}

} // namespace

// One bit of a mask text set or cleared, every other bit and the text's form kept.
TEST(Masks, WithMaskBit) {
    // Worked rows: "$8" with bit 8 set is 0x108, kept in its "$" form as "$108". "-1" with bit 30
    // cleared is -1 - 2^30 = -1073741825. Setting bit 31 of 2147483647 fills all 32 bits, giving
    // -1. "007" reads as decimal 7, and adding 8 gives "15" without the zeros.
    const struct {
        const char* name;
        std::string text;
        int bit;
        bool set;
        std::string result;
    } rows[] = {
        {"empty is 0", "", 3, true, "8"},
        {"decimal", "5", 1, true, "7"},
        {"already set", "5", 0, true, "5"},
        {"cleared to 0 is empty", "4", 2, false, ""},
        {"hex with bit 31", "0xFFFFFFFF", 0, false, "0xFFFFFFFE"},
        {"hex keeps its digits", "0x0010", 0, true, "0x0011"},
        {"hex grows its digits", "$8", 8, true, "$108"},
        {"hex keeps lower case", "x1f", 5, true, "x3f"},
        {"hex keeps its blanks", "  0X10", 1, true, "  0X12"},
        {"hex to 0 is empty", "0x1", 0, false, ""},
        {"negative decimal", "-1", 30, false, "-1073741825"},
        {"bit 31 of a decimal", "2147483647", 31, true, "-1"},
        {"leading zeros", "007", 3, true, "15"},
    };
    forEachRow(rows, [&](const auto& row) {
        EXPECT_EQ(WithMaskBit(row.text, row.bit, row.set), row.result);
    });
    // Text that is no integer form at all throws EConvertError rather than counting as 0.
    EXPECT_THROW(WithMaskBit("abc", 0, true), EConvertError);
}
