#include "editor/recordeditor.h"

#include "record/fieldtally.h"
#include "record/inttext.h"
#include "record/itemline.h"

#include <QScopedValueRollback>

#include <iterator>

namespace Tallyforge {

using namespace Qt::StringLiterals;

namespace {

// ---- the record branch of a selection, as a table of steps run in order

enum class StepKind {
    WriteText,      // the field's text into its edit
    SelectOrNone,   // the drop-down entry the field names; none when empty or out of range
    SelectOrForAll, // the same, but an empty field selects entry 2
    ClassBoxes,     // the class boxes from the Job edit's text ("" counts as 0)
    ZeroWhenEmpty,  // "0" into the Upper edit when it is empty
    UpperFlagBoxes, // the four upper-flag boxes from the Upper edit
    PlaceBoxes,     // the place boxes from the Place edit's text ("" counts as 0)
};

struct Step {
    int field;
    StepKind kind;
};

// The order is the behaviour: each write that changes an edit rebuilds and stores the line.
constexpr std::array kRecordSteps = {
    Step{FieldId, StepKind::WriteText},
    Step{FieldName, StepKind::WriteText}, // whole: a cut name would be written back by the rebuilds
    Step{FieldJName, StepKind::WriteText},
    Step{FieldType, StepKind::SelectOrNone},
    Step{FieldPrice, StepKind::WriteText},
    Step{FieldSell, StepKind::WriteText},
    Step{FieldWeight, StepKind::WriteText},
    Step{FieldAtk, StepKind::WriteText},
    Step{FieldDef, StepKind::WriteText},
    Step{FieldRange, StepKind::WriteText},
    Step{FieldSlot, StepKind::WriteText},
    Step{FieldJob, StepKind::WriteText},
    Step{FieldJob, StepKind::ClassBoxes},
    Step{FieldUpper, StepKind::WriteText},
    Step{FieldUpper, StepKind::ZeroWhenEmpty},
    Step{FieldUpper, StepKind::UpperFlagBoxes},
    Step{FieldSex, StepKind::SelectOrForAll},
    Step{FieldLoc, StepKind::WriteText},
    Step{FieldLoc, StepKind::PlaceBoxes},
    Step{FieldWlv, StepKind::WriteText},
    Step{FieldElv, StepKind::WriteText},
    Step{FieldRefineable, StepKind::WriteText},
    Step{FieldView, StepKind::WriteText},
    Step{FieldScript, StepKind::WriteText}, // the script whole, from its first "{"
};

constexpr bool WritesControl(StepKind kind) {
    return kind == StepKind::WriteText || kind == StepKind::SelectOrNone ||
           kind == StepKind::SelectOrForAll;
}

// The first field whose control the steps do not write exactly once; 0 when each is written once.
constexpr int FieldNotWrittenOnce() {
    FieldTally tally;
    for (const Step& step : kRecordSteps) {
        if (WritesControl(step.kind)) {
            tally.Add(step.field);
        }
    }
    return tally.FieldNotOnce();
}
static_assert(FieldNotWrittenOnce() == 0, "a selection writes each field's control exactly once");

// The index of the step of kind `kind`.
constexpr std::size_t StepOf(StepKind kind) {
    for (std::size_t i = 0; i < kRecordSteps.size(); ++i) {
        if (kRecordSteps[i].kind == kind) {
            return i;
        }
    }
    return kRecordSteps.size();
}

// Whether step `step` ran to its end in a selection that had begun `begun` steps.
constexpr bool Completed(std::size_t step, std::size_t begun) {
    return begun > step + 1;
}

// Whether a selection that had begun `begun` steps had written field `field`'s control.
constexpr bool Written(int field, std::size_t begun) {
    for (std::size_t i = 0; i < kRecordSteps.size(); ++i) {
        if (kRecordSteps[i].field == field && WritesControl(kRecordSteps[i].kind)) {
            return Completed(i, begun);
        }
    }
    return false;
}

std::int32_t ValueOrZero(const std::string& text) {
    return text.empty() ? 0 : TextToInt(text);
}

void RunStep(const EditorControls& controls, const Step& step, const std::string& value) {
    switch (step.kind) {
    case StepKind::WriteText:
        controls.fields.EditOf(step.field).SetBytes(value);
        break;
    case StepKind::SelectOrNone:
        controls.fields.ListOf(step.field).SetItemIndex(value.empty() ? -1 : TextToInt(value));
        break;
    case StepKind::SelectOrForAll:
        controls.fields.ListOf(step.field).SetItemIndex(value.empty() ? 2 : TextToInt(value));
        break;
    case StepKind::ClassBoxes:
        controls.classMaskToBoxes(ValueOrZero(controls.fields.EditOf(FieldJob).Bytes()));
        break;
    case StepKind::ZeroWhenEmpty:
        if (controls.fields.EditOf(step.field).Bytes().empty()) {
            controls.fields.EditOf(step.field).SetBytes("0");
        }
        break;
    case StepKind::UpperFlagBoxes:
        controls.refreshUpperFlags();
        break;
    case StepKind::PlaceBoxes:
        controls.placeMaskToBoxes(ValueOrZero(controls.fields.EditOf(FieldLoc).Bytes()));
        break;
    }
}

// The record branch. Every field comes from `copy`, a private copy of the line: the list line
// itself is rebuilt and stored while these writes run. `begun` counts the steps of the table
// begun, so a failure knows which controls still hold another line's values.
void ShowRecordLine(const EditorControls& controls, const std::string& copy, std::size_t& begun) {
    begun = 0;
    controls.item->SetBytes(copy);
    const ItemFields values = ReadValues(copy);
    for (const Step& step : kRecordSteps) {
        ++begun;
        RunStep(controls, step, values[static_cast<std::size_t>(step.field - 1)]);
    }
    ++begun; // every step completed
}

// A comment line or an empty line: every field control is blanked, the script shows "{}" and
// the class and place boxes are cleared; the upper-flag boxes keep what they showed. View is
// blanked before "Can refine this item" here, unlike the order of a record line.
constexpr std::array kCommentBlankOrder = {
    FieldId,  FieldName, FieldJName, FieldType, FieldPrice,     FieldSell,  FieldWeight,
    FieldAtk, FieldDef,  FieldRange, FieldSlot, FieldJob,       FieldUpper, FieldSex,
    FieldLoc, FieldWlv,  FieldElv,   FieldView, FieldRefineable};

// The first field a comment line does not blank exactly once (the script counted, as it shows
// "{}"); 0 when each is blanked once.
constexpr int FieldNotBlankedOnce() {
    FieldTally tally;
    for (const int field : kCommentBlankOrder) {
        tally.Add(field);
    }
    tally.Add(FieldScript);
    return tally.FieldNotOnce();
}
static_assert(FieldNotBlankedOnce() == 0, "a comment line blanks each field exactly once");

// The class and place boxes cleared, as a line with no class and no place shows them.
void ClearMaskBoxes(const EditorControls& controls) {
    controls.classMaskToBoxes(0); // CBI_0 .. CBI_30 in ascending order
    controls.placeMaskToBoxes(0); // in the order of the figure
}

void ShowCommentLine(const EditorControls& controls, const std::string& line) {
    controls.item->SetBytes(line);
    for (const int field : kCommentBlankOrder) {
        controls.fields[field].Blank();
    }
    controls.fields.EditOf(FieldScript).SetBytes("{}");
    ClearMaskBoxes(controls);
}

// After a failed step nothing the selection did not reach may go on showing the previous line:
// the controls it did not write are blanked, and a box group whose mask it did not finish
// setting is cleared. Nothing reaches the line meanwhile: the selection is still showing.
void ClearAfterFailure(const EditorControls& controls, std::size_t begun) {
    if (!Completed(StepOf(StepKind::ClassBoxes), begun)) {
        controls.classMaskToBoxes(0);
    }
    if (!Completed(StepOf(StepKind::UpperFlagBoxes), begun)) {
        controls.clearUpperFlags();
    }
    if (!Completed(StepOf(StepKind::PlaceBoxes), begun)) {
        controls.placeMaskToBoxes(0);
    }
    for (int field = 1; field <= kFieldCount; ++field) {
        if (!Written(field, begun)) {
            controls.fields[field].Blank();
        }
    }
}

} // namespace

QString WhyFieldChangeRefused(const EditorControls& controls) {
    const int index = controls.list->ItemIndex();
    if (index < 0) {
        return u"Select an item line to edit its fields"_s;
    }
    if (IsCommentLine(controls.list->Line(static_cast<std::size_t>(index)))) {
        return u"A comment line is edited in the Item edit"_s;
    }
    return {};
}

QString WhyRawChangeRefused(const EditorControls& controls) {
    return controls.list->ItemIndex() < 0 ? u"Select a line to edit it"_s : QString();
}

void RefuseChangesNoLineWouldKeep(const EditorControls& controls,
                                  std::span<CheckBox* const> boxes) {
    const ChangeGate fieldGate = [&controls] { return WhyFieldChangeRefused(controls); };
    for (const FieldControl& field : controls.fields) {
        field.SetUserGate(fieldGate);
    }
    for (CheckBox* box : boxes) {
        box->SetUserGate(fieldGate);
    }
    controls.item->SetUserGate([&controls] { return WhyRawChangeRefused(controls); });
}

void RebuildSelectedLine(const EditorControls& controls, EditorState& state,
                         const QObject* changed) {
    if (state.showing) {
        return;
    }
    const int index = controls.list->ItemIndex();
    const int field = controls.fields.FieldOf(changed);
    if (index < 0 || field == 0) {
        return;
    }
    const std::string_view line = controls.list->Line(static_cast<std::size_t>(index));
    if (IsCommentLine(line)) {
        return; // a program write: the user's own changes were refused (WhyFieldChangeRefused)
    }
    const std::string replaced = ReplaceField(line, field, controls.fields[field].Value());
    const QScopedValueRollback composing(state.composingField, field);
    controls.item->SetBytes(replaced);
}

void StoreRawLine(const EditorControls& controls, EditorState& state) {
    if (state.showing) {
        return;
    }
    const int index = controls.list->ItemIndex();
    if (index < 0) {
        return;
    }
    const auto at = static_cast<std::size_t>(index);
    std::string text = controls.item->Bytes();
    const int source = state.composingField;
    if (source == kRawLineSource) {
        state.rawEdited = true;
    }
    std::string before(controls.list->Line(at));
    if (before == text) {
        return;
    }
    state.history.RecordReplace(at, std::move(before), text, source);
    controls.list->ReplaceLine(at, std::move(text));
}

void ShowSelectedLine(const EditorControls& controls, EditorState& state) {
    state.history.Seal();
    state.rawEdited = false;
    const int index = controls.list->ItemIndex();
    if (index < 0) {
        return;
    }
    const QScopedValueRollback showing(state.showing, true);
    const std::string copy(controls.list->Line(static_cast<std::size_t>(index)));
    if (IsCommentLine(copy)) {
        ShowCommentLine(controls, copy);
        controls.clearUpperFlags();
        return;
    }
    std::size_t begun = 0;
    try {
        ShowRecordLine(controls, copy, begun);
    } catch (...) {
        ClearAfterFailure(controls, begun);
        throw;
    }
}

void SelectLine(const EditorControls& controls, EditorState& state, std::size_t index) {
    controls.list->SetItemIndex(static_cast<int>(index));
    ShowSelectedLine(controls, state);
}

void ShowNoLine(const EditorControls& controls) {
    controls.list->SetItemIndex(-1);
    controls.item->SetBytes("");
    for (const FieldControl& field : controls.fields) {
        field.Blank();
    }
    controls.checkAll->SetChecked(false);
    ClearMaskBoxes(controls);
    controls.clearUpperFlags();
}

void RawLineLeft(const EditorControls& controls, EditorState& state) {
    if (state.rawEdited) {
        ShowSelectedLine(controls, state);
    }
}

} // namespace Tallyforge
