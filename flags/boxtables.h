#pragma once
// Where the main window puts the flag check boxes and in which order it touches them. The form
// is built from these tables, so they read like the layout: one row per box, positions relative
// to the client area of the group box that holds it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Tallyforge {

// The size of the two group boxes, GBI_JOBS and GroupBox1: every box of a group lies inside it.
inline constexpr int kJobsGroupWidth = 233, kJobsGroupHeight = 425;
inline constexpr int kPlaceGroupWidth = 185, kPlaceGroupHeight = 145;

// One box: its name and caption, where it sits in its group box and in the group's tab order,
// and the mask bit it stands for.
struct BoxPlacement {
    std::string_view name; // the control's objectName
    std::string_view caption;
    int left;
    int top;
    int width;
    int height;
    bool enabled;
    int tabOrder; // inside the group box
    int bit;      // the mask bit the box stands for; -1 for a box outside every mask
};

// The class boxes of GBI_JOBS in bit order: box k is bit k of the class mask and also takes tab
// position k. CBI_29 and CBI_30 are reserved classes; the program sets them, the user cannot.
inline constexpr std::array<BoxPlacement, 31> kClassBoxes{{
    {"CBI_0", "Novice", 8, 37, 57, 17, true, 0, 0},
    {"CBI_1", "Swordman", 8, 59, 73, 17, true, 1, 1},
    {"CBI_2", "Mage", 8, 98, 57, 17, true, 2, 2},
    {"CBI_3", "Archer", 8, 137, 57, 17, true, 3, 3},
    {"CBI_4", "Acolyte", 8, 176, 65, 17, true, 4, 4},
    {"CBI_5", "Merchant", 8, 213, 73, 17, true, 5, 5},
    {"CBI_6", "Thief", 8, 252, 49, 17, true, 6, 6},
    {"CBI_7", "Knight", 8, 75, 57, 17, true, 7, 7},
    {"CBI_8", "Priest", 8, 192, 57, 17, true, 8, 8},
    {"CBI_9", "Wizard", 8, 114, 57, 17, true, 9, 9},
    {"CBI_10", "Blacksmith", 8, 229, 97, 17, true, 10, 10},
    {"CBI_11", "Hunter", 8, 153, 57, 17, true, 11, 11},
    {"CBI_12", "Assassin", 8, 268, 73, 17, true, 12, 12},
    {"CBI_13", "K2", 64, 75, 41, 17, true, 13, 13},
    {"CBI_14", "Crusader", 104, 75, 65, 17, true, 14, 14},
    {"CBI_15", "Monk", 104, 192, 49, 17, true, 15, 15},
    {"CBI_16", "Sage", 104, 114, 49, 17, true, 16, 16},
    {"CBI_17", "Rogue", 104, 268, 65, 17, true, 17, 17},
    {"CBI_18", "Alchemist", 104, 229, 73, 17, true, 18, 18},
    {"CBI_19", "Bard", 104, 153, 49, 17, true, 19, 19},
    {"CBI_20", "Dancer", 152, 153, 57, 17, true, 20, 20},
    {"CBI_21", "C2", 168, 75, 41, 17, true, 21, 21},
    {"CBI_22", "Wedding", 8, 368, 73, 17, true, 22, 22},
    {"CBI_23", "Super Novice", 104, 37, 89, 17, true, 23, 23},
    {"CBI_24", "Taekwon", 8, 294, 81, 17, true, 24, 24},
    {"CBI_25", "Star Gladiator", 8, 311, 89, 17, true, 25, 25},
    {"CBI_26", "Soul Linker", 107, 311, 81, 17, true, 26, 26},
    {"CBI_27", "Gunslinger", 104, 138, 81, 17, true, 27, 27},
    {"CBI_28", "Ninja", 161, 268, 49, 17, true, 28, 28},
    {"CBI_29", "n/a 29", 105, 369, 54, 17, false, 29, 29},
    {"CBI_30", "n/a 30", 166, 369, 57, 17, false, 30, 30},
}};

// The upper-flag boxes of GBI_JOBS in bit order. They only display the Upper value, so all are
// disabled; their tab positions follow the row from left to right after the class boxes.
inline constexpr std::array<BoxPlacement, 4> kUpperFlagBoxes{{
    {"CBI_B", "Baby", 175, 13, 50, 17, false, 34, 0},
    {"CBI_U", "Upper", 111, 13, 58, 17, false, 33, 1},
    {"CBI_L21", "2-1", 8, 13, 44, 17, false, 31, 2},
    {"CBI_L22", "2-2", 46, 13, 44, 17, false, 32, 3},
}};

// Check All sits below the class boxes in GBI_JOBS and belongs to no mask.
inline constexpr BoxPlacement kCheckAllBox{"CBI_CHECKALL", "Check All", 8, 400, 68, 17,
                                           true,           35,          -1};

// The place boxes of GroupBox1 in bit order, laid over the figure so that only the check square
// shows. The five in the left margin are places the figure has no spot for: the program sets
// them, the user cannot. CBI_E10's caption is kept although its width hides it.
inline constexpr std::array<BoxPlacement, 16> kPlaceBoxes{{
    {"CBI_E9", "", 72, 52, 12, 15, true, 2, 0},
    {"CBI_E3", "", 32, 57, 12, 15, true, 7, 1},
    {"CBI_E4", "", 116, 104, 12, 15, true, 6, 2},
    {"CBI_E6", "", 16, 121, 12, 15, true, 3, 3},
    {"CBI_E1", "", 82, 77, 12, 15, true, 9, 4},
    {"CBI_E2", "", 136, 57, 12, 15, true, 5, 5},
    {"CBI_E5", "", 67, 127, 12, 15, true, 8, 6},
    {"CBI_E7", "", 152, 121, 12, 15, true, 4, 7},
    {"CBI_E0", "", 80, 17, 12, 15, true, 0, 8},
    {"CBI_E8", "", 66, 36, 12, 15, true, 1, 9},
    {"CBI_E10", "Load the whole DB", 8, 17, 12, 15, false, 11, 10},
    {"CBI_E11", "", 8, 33, 12, 15, false, 13, 11},
    {"CBI_E12", "", 8, 49, 12, 15, false, 12, 12},
    {"CBI_E13", "", 8, 65, 12, 15, false, 14, 13},
    {"CBI_E14", "", 8, 81, 12, 15, false, 15, 14},
    {"CBI_E15", "", 160, 39, 12, 15, true, 10, 15},
}};

// The bits in the order PlaceMaskToBoxes (and clearing for a comment line) sets the place boxes.
// Each changed box rewrites the Place text at once, so the order shows in the intermediate texts
// and must stay as it is.
inline constexpr std::array<int, 16> kPlaceBoxSetOrder{1, 5, 8,  0,  9,  2,  3,  4,
                                                       6, 7, 10, 11, 12, 13, 14, 15};

// The refresh of the upper-flag boxes on a record load: each step tests the Upper text against
// the weight of one bit (1 << bit), in this order (2-1, 2-2, Upper, Baby), so a text that cannot
// be read fails at the first step and leaves all four boxes as they were.
inline constexpr std::array<int, 4> kUpperFlagRefreshBits{2, 3, 1, 0};

// ---- What the tables above must hold, checked when they compile.

// Row i stands for bit i.
template <std::size_t N> constexpr bool InBitOrder(const std::array<BoxPlacement, N>& boxes) {
    for (std::size_t i = 0; i < N; ++i) {
        if (boxes[i].bit != static_cast<int>(i)) {
            return false;
        }
    }
    return true;
}

// The rows take the tab positions first, first + 1, ... each once.
template <std::size_t N>
constexpr bool TakesTabPositionsFrom(const std::array<BoxPlacement, N>& boxes, int first) {
    for (int position = first; position < first + static_cast<int>(N); ++position) {
        int taken = 0;
        for (const BoxPlacement& box : boxes) {
            taken += box.tabOrder == position ? 1 : 0;
        }
        if (taken != 1) {
            return false;
        }
    }
    return true;
}

// Every box of the rows is `width` x `height` (a width of 0: any) and lies inside its group.
template <std::size_t N>
constexpr bool SizedInside(const std::array<BoxPlacement, N>& boxes, int width, int height,
                           int groupWidth, int groupHeight) {
    for (const BoxPlacement& box : boxes) {
        if ((width != 0 && box.width != width) || box.height != height || box.left < 0 ||
            box.top < 0 || box.width <= 0 || box.left + box.width > groupWidth ||
            box.top + box.height > groupHeight) {
            return false;
        }
    }
    return true;
}

// Whether `name` is `prefix` followed by `number` in decimal.
constexpr bool NumberedName(std::string_view name, std::string_view prefix, int number) {
    if (name.substr(0, prefix.size()) != prefix) {
        return false;
    }
    std::string_view digits = name.substr(prefix.size());
    if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) {
        return false;
    }
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    return value == number;
}

// The rows are named prefix0, prefix1, ... each once, in any order; with `byBit`, each by its bit.
template <std::size_t N>
constexpr bool NumberedNames(const std::array<BoxPlacement, N>& boxes, std::string_view prefix,
                             bool byBit) {
    for (int number = 0; number < static_cast<int>(N); ++number) {
        int named = 0;
        for (const BoxPlacement& box : boxes) {
            if (NumberedName(box.name, prefix, number)) {
                ++named;
                if (byBit && box.bit != number) {
                    return false;
                }
            }
        }
        if (named != 1) {
            return false;
        }
    }
    return true;
}

// The order names each of the bits 0 to N - 1 once.
template <std::size_t N> constexpr bool EachBitOnce(const std::array<int, N>& order) {
    for (int bit = 0; bit < static_cast<int>(N); ++bit) {
        int named = 0;
        for (const int entry : order) {
            named += entry == bit ? 1 : 0;
        }
        if (named != 1) {
            return false;
        }
    }
    return true;
}

// Box k of the class boxes is bit k, tab position k and named CBI_k.
static_assert(InBitOrder(kClassBoxes) && NumberedNames(kClassBoxes, "CBI_", true));
static_assert(TakesTabPositionsFrom(kClassBoxes, 0));
static_assert(SizedInside(kClassBoxes, 0, 17, kJobsGroupWidth, kJobsGroupHeight));
// The upper-flag boxes and Check All follow the class boxes in GBI_JOBS's tab order: 0 to 35.
static_assert(InBitOrder(kUpperFlagBoxes) && TakesTabPositionsFrom(kUpperFlagBoxes, 31));
static_assert(SizedInside(kUpperFlagBoxes, 0, 17, kJobsGroupWidth, kJobsGroupHeight));
static_assert(kCheckAllBox.tabOrder == 35 && kCheckAllBox.bit == -1);
static_assert(SizedInside(std::array{kCheckAllBox}, 0, 17, kJobsGroupWidth, kJobsGroupHeight));
// One place box per bit, CBI_E0 to CBI_E15 (not by bit), tab positions 0 to 15.
static_assert(InBitOrder(kPlaceBoxes) && NumberedNames(kPlaceBoxes, "CBI_E", false));
static_assert(TakesTabPositionsFrom(kPlaceBoxes, 0));
static_assert(SizedInside(kPlaceBoxes, 12, 15, kPlaceGroupWidth, kPlaceGroupHeight));
// The orders touch every box of their group once.
static_assert(EachBitOnce(kPlaceBoxSetOrder) && EachBitOnce(kUpperFlagRefreshBits));

} // namespace Tallyforge
