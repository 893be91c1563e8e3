#include "flags/flagboxes.h"

#include "flags/boxtables.h"
#include "record/inttext.h"

namespace Tallyforge {

namespace {

bool BitSet(std::int32_t value, int bit) {
    return ((static_cast<std::uint32_t>(value) >> bit) & 1U) != 0;
}

// The state of each box of a group, indexed like the group (by bit).
template <std::size_t N> std::array<bool, N> CheckedStates(const std::array<CheckBox*, N>& boxes) {
    std::array<bool, N> checked{};
    for (std::size_t bit = 0; bit < N; ++bit) {
        checked[bit] = boxes[bit]->Checked();
    }
    return checked;
}

} // namespace

std::int32_t ClassMaskFromBoxes(const ClassBoxes& boxes) {
    return ClassMaskOfBits(CheckedStates(boxes));
}

void ClassMaskToBoxes(const ClassBoxes& boxes, std::int32_t mask) {
    for (int k = 0; k < kClassBoxCount; ++k) {
        boxes[static_cast<std::size_t>(k)]->SetChecked(BitSet(mask, k));
    }
}

void ClassBoxClicked(const ClassBoxes& boxes, Edit& job) {
    job.SetText(MaskText(ClassMaskFromBoxes(boxes)));
}

void CheckAllClicked(const CheckBox& checkAll, const ClassBoxes& boxes) {
    const bool state = checkAll.Checked();
    for (CheckBox* box : boxes) {
        box->SetChecked(state);
    }
}

std::int32_t PlaceMaskFromBoxes(const PlaceBoxes& boxes) {
    return PlaceMaskOfBits(CheckedStates(boxes));
}

void PlaceMaskToBoxes(const PlaceBoxes& boxes, std::int32_t value) {
    const std::int32_t limited = LimitPlaceValue(value);
    for (int bit : kPlaceBoxSetOrder) {
        boxes[static_cast<std::size_t>(bit)]->SetChecked(BitSet(limited, bit));
    }
}

void PlaceBoxClicked(const PlaceBoxes& boxes, Edit& place) {
    place.SetText(MaskText(PlaceMaskFromBoxes(boxes)));
}

void PlaceEditLeft(const Edit& place, const PlaceBoxes& boxes) {
    const std::string text = place.Text();
    if (text.empty()) {
        return;
    }
    PlaceMaskToBoxes(boxes, TextToInt(text));
}

void RefreshUpperFlags(const Edit& upper, const UpperFlagBoxes& boxes,
                       const LocaleDescription& locale) {
    for (const int bit : kUpperFlagRefreshBits) {
        boxes[static_cast<std::size_t>(bit)]->SetChecked(
            TextAndMask(upper.Text(), std::int32_t{1} << bit, locale) != 0);
    }
}

} // namespace Tallyforge
