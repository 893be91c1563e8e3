#include "flags/flagboxes.h"

#include "core/exceptions.h"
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

// The text of a mask edit once box `clicked` of `boxes` has changed: its bit set to the box's
// state in the edit's value; the mask of all boxes when the edit holds no integer.
template <std::size_t N, typename MaskOfBoxes>
std::string MaskTextAfterClick(const std::array<CheckBox*, N>& boxes, const QObject* clicked,
                               const std::string& text, MaskOfBoxes maskOfBoxes) {
    for (std::size_t bit = 0; bit < N; ++bit) {
        if (boxes[bit] == clicked) {
            try {
                return WithMaskBit(text, static_cast<int>(bit), boxes[bit]->Checked());
            } catch (const EConvertError&) {
                break; // the user's click decides what the unreadable text becomes
            }
        }
    }
    return MaskText(maskOfBoxes(boxes));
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

void ClassBoxClicked(const ClassBoxes& boxes, const QObject* clicked, Edit& job) {
    job.SetBytes(MaskTextAfterClick(boxes, clicked, job.Bytes(), ClassMaskFromBoxes));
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

void PlaceBoxClicked(const PlaceBoxes& boxes, const QObject* clicked, Edit& place) {
    place.SetBytes(MaskTextAfterClick(boxes, clicked, place.Bytes(), PlaceMaskFromBoxes));
}

void PlaceEditLeft(Edit& place, const PlaceBoxes& boxes) {
    const std::string text = place.Bytes();
    if (text.empty()) {
        return;
    }
    const std::array<bool, kPlaceBoxCount> before = CheckedStates(boxes);
    PlaceMaskToBoxes(boxes, TextToInt(text));
    const std::array<bool, kPlaceBoxCount> after = CheckedStates(boxes);
    if (after == before) {
        return; // the text stays as typed
    }
    // Each changed box set its own bit; a value the boxes cannot show (above 32768) leaves the
    // others, which now all show set, to be set too, so that the text reads as the boxes do.
    std::string agreed = place.Bytes();
    for (std::size_t bit = 0; bit < after.size(); ++bit) {
        agreed = WithMaskBit(agreed, static_cast<int>(bit), after[bit]);
    }
    place.SetBytes(agreed);
}

void ClearUpperFlags(const UpperFlagBoxes& boxes) {
    for (CheckBox* box : boxes) {
        box->SetChecked(false);
    }
}

void RefreshUpperFlags(const Edit& upper, const UpperFlagBoxes& boxes,
                       const LocaleDescription& locale) {
    for (const int bit : kUpperFlagRefreshBits) {
        boxes[static_cast<std::size_t>(bit)]->SetChecked(
            TextAndMask(upper.Bytes(), std::int32_t{1} << bit, locale) != 0);
    }
}

} // namespace Tallyforge
