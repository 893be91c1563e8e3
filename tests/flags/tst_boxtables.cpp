// The layout tables the form is built from, beside what their static_asserts hold: the names,
// captions and orders as the form shows them, and the boxes the user must not click are
// exactly the disabled ones.

#include "flags/boxtables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

using namespace Tallyforge;

namespace {

using Names = std::vector<std::string>;

Names NamesOf(std::span<const BoxPlacement> boxes) {
    Names names;
    for (const BoxPlacement& box : boxes) {
        names.emplace_back(box.name);
    }
    return names;
}

const BoxPlacement* Find(std::span<const BoxPlacement> boxes, std::string_view name) {
    const auto box = std::find_if(boxes.begin(), boxes.end(),
                                  [&](const BoxPlacement& row) { return row.name == name; });
    return box == boxes.end() ? nullptr : &*box;
}

TEST(BoxTables, UpperFlagBoxes) {
    EXPECT_EQ(NamesOf(kUpperFlagBoxes), (Names{"CBI_B", "CBI_U", "CBI_L21", "CBI_L22"}));
    const struct {
        const char* name;
        int tabOrder;
    } tabOrders[] = {{"CBI_L21", 31}, {"CBI_L22", 32}, {"CBI_U", 33}, {"CBI_B", 34}};
    for (const auto& [name, tabOrder] : tabOrders) {
        SCOPED_TRACE(name);
        const BoxPlacement* box = Find(kUpperFlagBoxes, name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->tabOrder, tabOrder);
    }
}

// The refresh sets 2-1, 2-2, Upper, then Baby.
TEST(BoxTables, UpperFlagRefreshOrder) {
    Names names;
    for (const int bit : kUpperFlagRefreshBits) {
        names.emplace_back(kUpperFlagBoxes[std::size_t(bit)].name);
    }
    EXPECT_EQ(names, (Names{"CBI_L21", "CBI_L22", "CBI_U", "CBI_B"}));
}

TEST(BoxTables, ClassBoxesAreCaptioned) {
    for (const BoxPlacement& box : kClassBoxes) {
        EXPECT_FALSE(box.caption.empty()) << box.name;
    }
}

// The place boxes show no caption; CBI_E10 keeps one that its width hides.
TEST(BoxTables, PlaceBoxCaptions) {
    for (const BoxPlacement& box : kPlaceBoxes) {
        EXPECT_EQ(box.caption, box.name == "CBI_E10" ? "Load the whole DB" : "") << box.name;
    }
}

// The boxes in the order they are set, by name: a swapped row in the table shows up here.
TEST(BoxTables, PlaceBoxSetOrder) {
    Names names;
    for (const int bit : kPlaceBoxSetOrder) {
        names.emplace_back(kPlaceBoxes[std::size_t(bit)].name);
    }
    EXPECT_EQ(names, (Names{"CBI_E3", "CBI_E2", "CBI_E0", "CBI_E9", "CBI_E8", "CBI_E4", "CBI_E6",
                            "CBI_E1", "CBI_E5", "CBI_E7", "CBI_E10", "CBI_E11", "CBI_E12",
                            "CBI_E13", "CBI_E14", "CBI_E15"}));
}

TEST(BoxTables, DisabledBoxes) {
    Names disabled;
    for (std::span<const BoxPlacement> table : {std::span<const BoxPlacement>(kClassBoxes),
                                                std::span<const BoxPlacement>(kUpperFlagBoxes),
                                                std::span<const BoxPlacement>(&kCheckAllBox, 1),
                                                std::span<const BoxPlacement>(kPlaceBoxes)}) {
        for (const BoxPlacement& box : table) {
            if (!box.enabled) {
                disabled.emplace_back(box.name);
            }
        }
    }
    std::sort(disabled.begin(), disabled.end());
    Names expected{"CBI_29",  "CBI_30",  "CBI_E10", "CBI_E11", "CBI_E12", "CBI_E13",
                   "CBI_E14", "CBI_L21", "CBI_L22", "CBI_U",   "CBI_B"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(disabled, expected);
}

} // namespace
