#pragma once
// The class, place and upper-flag boxes as the form holds them, and the handler logic that
// moves masks between them and the Job and Place edits. Every box whose state changes notifies
// its own click handler at that moment, so the order in which boxes are set is behaviour.

#include "flags/masks.h"
#include "flags/upperflags.h"
#include "toolkit/checkbox.h"
#include "toolkit/edit.h"

#include <array>
#include <cstdint>

namespace Tallyforge {

using ClassBoxes = std::array<CheckBox*, kClassBoxCount>; // index = bit of the class mask
using PlaceBoxes = std::array<CheckBox*, kPlaceBoxCount>; // index = bit of the place mask

using UpperFlagBoxes = std::array<CheckBox*, 4>; // index = bit: Baby, Upper, 2-1, 2-2

std::int32_t ClassMaskFromBoxes(const ClassBoxes& boxes);
// Bits 0 to 30 in ascending order; bit 31 has no box.
void ClassMaskToBoxes(const ClassBoxes& boxes, std::int32_t mask);
// A class box was clicked: the Job text becomes the mask of all boxes (empty for none).
void ClassBoxClicked(const ClassBoxes& boxes, Edit& job);
// Check All was clicked: every class box takes its state, in bit order.
void CheckAllClicked(const CheckBox& checkAll, const ClassBoxes& boxes);

std::int32_t PlaceMaskFromBoxes(const PlaceBoxes& boxes);
// Values above 32768 (taken unsigned) check all sixteen boxes; boxes are set in the order
// of the figure, not in bit order.
void PlaceMaskToBoxes(const PlaceBoxes& boxes, std::int32_t value);
// A place box was clicked: the Place text becomes the mask of all boxes (empty for none).
void PlaceBoxClicked(const PlaceBoxes& boxes, Edit& place);
// The focus left the Place edit: a non-empty text sets the boxes (EConvertError when it is not
// an integer, and then no box changes).
void PlaceEditLeft(const Edit& place, const PlaceBoxes& boxes);

// Shows the low four bits of the Upper text; each box reads the text afresh. A text that cannot
// be read fails at the first box, so none changes.
void RefreshUpperFlags(const Edit& upper, const UpperFlagBoxes& boxes,
                       const LocaleDescription& locale);

} // namespace Tallyforge
