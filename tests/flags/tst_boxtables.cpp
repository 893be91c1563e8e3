// The layout tables the form is built from: each mask bit has exactly one box, the names say the
// bits, and the boxes the user must not click are exactly the disabled ones.

#include "flags/boxtables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

Names NamesOf(std::span<const BoxSpec> boxes) {
    Names names;
    for (const BoxSpec& box : boxes) {
        names.emplace_back(box.name);
    }
    return names;
}

const BoxSpec* Find(std::span<const BoxSpec> boxes, std::string_view name) {
    const auto box = std::find_if(boxes.begin(), boxes.end(),
                                  [&](const BoxSpec& row) { return row.name == name; });
    return box == boxes.end() ? nullptr : &*box;
}

bool Inside(const BoxSpec& box, int width, int height) {
    return box.left >= 0 && box.top >= 0 && box.width > 0 && box.left + box.width <= width &&
           box.top + box.height <= height;
}

// Client area of GBI_JOBS and of GroupBox1.
constexpr int kJobsWidth = 233, kJobsHeight = 425;
constexpr int kPlacesWidth = 185, kPlacesHeight = 145;

TEST(BoxTables, ClassBoxesAreInBitOrder) {
    for (int bit = 0; bit < int(kClassBoxes.size()); ++bit) {
        const BoxSpec& box = kClassBoxes[std::size_t(bit)];
        SCOPED_TRACE(box.name);
        EXPECT_EQ(box.name, "CBI_" + std::to_string(bit));
        EXPECT_EQ(box.bit, bit);
        EXPECT_EQ(box.tabOrder, bit);
        EXPECT_EQ(box.height, 17);
        EXPECT_TRUE(Inside(box, kJobsWidth, kJobsHeight));
        EXPECT_FALSE(box.caption.empty());
    }
}

TEST(BoxTables, UpperFlagBoxes) {
    EXPECT_EQ(NamesOf(kUpperFlagBoxes), (Names{"CBI_B", "CBI_U", "CBI_L21", "CBI_L22"}));
    for (int bit = 0; bit < int(kUpperFlagBoxes.size()); ++bit) {
        const BoxSpec& box = kUpperFlagBoxes[std::size_t(bit)];
        SCOPED_TRACE(box.name);
        EXPECT_EQ(box.bit, bit);
        EXPECT_EQ(box.height, 17);
        EXPECT_TRUE(Inside(box, kJobsWidth, kJobsHeight));
    }
    const struct {
        const char* name;
        int tabOrder;
    } tabOrders[] = {{"CBI_L21", 31}, {"CBI_L22", 32}, {"CBI_U", 33}, {"CBI_B", 34}};
    for (const auto& [name, tabOrder] : tabOrders) {
        SCOPED_TRACE(name);
        const BoxSpec* box = Find(kUpperFlagBoxes, name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->tabOrder, tabOrder);
    }
}

TEST(BoxTables, JobsGroupTabOrderIsOneToThirtyFive) {
    std::vector<int> order;
    for (const BoxSpec& box : kClassBoxes) {
        order.push_back(box.tabOrder);
    }
    for (const BoxSpec& box : kUpperFlagBoxes) {
        order.push_back(box.tabOrder);
    }
    order.push_back(kCheckAllBox.tabOrder);
    std::sort(order.begin(), order.end());
    std::vector<int> expected(36);
    for (int i = 0; i < int(expected.size()); ++i) {
        expected[std::size_t(i)] = i;
    }
    EXPECT_EQ(order, expected);
    EXPECT_EQ(kCheckAllBox.tabOrder, 35);
    EXPECT_TRUE(Inside(kCheckAllBox, kJobsWidth, kJobsHeight));
}

// The refresh sets 2-1, 2-2, Upper, then Baby.
TEST(BoxTables, UpperFlagRefreshOrder) {
    Names names;
    for (const int bit : kUpperFlagRefreshBits) {
        names.emplace_back(kUpperFlagBoxes[std::size_t(bit)].name);
    }
    EXPECT_EQ(names, (Names{"CBI_L21", "CBI_L22", "CBI_U", "CBI_B"}));
}

TEST(BoxTables, PlaceBoxesHaveOneBoxPerBit) {
    std::vector<int> tabOrders;
    for (int bit = 0; bit < int(kPlaceBoxes.size()); ++bit) {
        const BoxSpec& box = kPlaceBoxes[std::size_t(bit)];
        SCOPED_TRACE(box.name);
        EXPECT_EQ(box.bit, bit);
        EXPECT_EQ(box.width, 12);
        EXPECT_EQ(box.height, 15);
        EXPECT_TRUE(Inside(box, kPlacesWidth, kPlacesHeight));
        EXPECT_EQ(box.caption, box.name == "CBI_E10" ? "Load the whole DB" : "");
        tabOrders.push_back(box.tabOrder);
    }
    Names names = NamesOf(kPlaceBoxes);
    std::sort(names.begin(), names.end());
    Names expectedNames;
    std::vector<int> expectedTabOrders;
    for (int i = 0; i < 16; ++i) {
        expectedNames.push_back("CBI_E" + std::to_string(i));
        expectedTabOrders.push_back(i);
    }
    std::sort(expectedNames.begin(), expectedNames.end());
    EXPECT_EQ(names, expectedNames);
    std::sort(tabOrders.begin(), tabOrders.end());
    EXPECT_EQ(tabOrders, expectedTabOrders);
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
    for (std::span<const BoxSpec> table :
         {std::span<const BoxSpec>(kClassBoxes), std::span<const BoxSpec>(kUpperFlagBoxes),
          std::span<const BoxSpec>(&kCheckAllBox, 1), std::span<const BoxSpec>(kPlaceBoxes)}) {
        for (const BoxSpec& box : table) {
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
