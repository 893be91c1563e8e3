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
// Class box `clicked` changed: its bit in the Job text takes its state, every other bit and the
// text's form kept (an empty text is 0, and 0 is written empty). A Job text that is no integer
// becomes the mask of all boxes.
void ClassBoxClicked(const ClassBoxes& boxes, const QObject* clicked, Edit& job);
// Check All was clicked: every class box takes its state, in bit order.
void CheckAllClicked(const CheckBox& checkAll, const ClassBoxes& boxes);

std::int32_t PlaceMaskFromBoxes(const PlaceBoxes& boxes);
// Values above 32768 (taken unsigned) check all sixteen boxes; boxes are set in the order
// of the figure, not in bit order.
void PlaceMaskToBoxes(const PlaceBoxes& boxes, std::int32_t value);
// Place box `clicked` changed: the same for the Place text.
void PlaceBoxClicked(const PlaceBoxes& boxes, const QObject* clicked, Edit& place);
// The focus left the Place edit: a non-empty text sets the boxes (EConvertError when it is not
// an integer, and then no box changes). When a box changed, the text's sixteen box bits then
// read as the boxes show them, its other bits and its form kept.
void PlaceEditLeft(Edit& place, const PlaceBoxes& boxes);

// All four upper-flag boxes cleared.
void ClearUpperFlags(const UpperFlagBoxes& boxes);

// Shows the low four bits of the Upper text; each box reads the text afresh. A text that cannot
// be read fails at the first box, so none changes.
void RefreshUpperFlags(const Edit& upper, const UpperFlagBoxes& boxes,
                       const LocaleDescription& locale);

} // namespace Tallyforge
