#include "editor/recordeditor.h"

#include "record/fieldtally.h"
#include "record/inttext.h"
#include "record/itemline.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <iterator>

namespace Tallyforge {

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
        controls.fields.EditOf(step.field).SetText(value);
        break;
    case StepKind::SelectOrNone:
        controls.fields.ListOf(step.field).SetItemIndex(value.empty() ? -1 : TextToInt(value));
        break;
    case StepKind::SelectOrForAll:
        controls.fields.ListOf(step.field).SetItemIndex(value.empty() ? 2 : TextToInt(value));
        break;
    case StepKind::ClassBoxes:
        controls.classMaskToBoxes(ValueOrZero(controls.fields.EditOf(FieldJob).Text()));
        break;
    case StepKind::ZeroWhenEmpty:
        if (controls.fields.EditOf(step.field).Text().empty()) {
            controls.fields.EditOf(step.field).SetText("0");
        }
        break;
    case StepKind::UpperFlagBoxes:
        controls.refreshUpperFlags();
        break;
    case StepKind::PlaceBoxes:
        controls.placeMaskToBoxes(ValueOrZero(controls.fields.EditOf(FieldLoc).Text()));
        break;
    }
}

// The record branch. Every field comes from `copy`, a private copy of the line: the list line
// itself is rebuilt and stored while these writes run. `begun` counts the steps of the table
// begun, so a failure knows which controls still hold another line's values.
void ShowRecordLine(const EditorControls& controls, const std::string& copy, std::size_t& begun) {
    begun = 0;
    controls.item->SetText(copy);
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

void ShowCommentLine(const EditorControls& controls, const std::string& line) {
    controls.item->SetText(line);
    for (const int field : kCommentBlankOrder) {
        controls.fields[field].Blank();
    }
    controls.fields.EditOf(FieldScript).SetText("{}");
    controls.classMaskToBoxes(0); // CBI_0 .. CBI_30 in ascending order
    controls.placeMaskToBoxes(0); // in the order of the figure
}

// After a failed step nothing the selection did not reach may go on showing the previous line:
// the controls it did not write are blanked, and a box group whose mask it did not finish
// setting is cleared (the Job or Place text this line gave stays in its edit). The upper-flag
// boxes keep their states, as after any failed refresh. No rebuild runs meanwhile, so none of
// these writes reaches the line.
void ClearAfterFailure(const EditorControls& controls, std::size_t begun) {
    // Clearing boxes rewrites the Job or Place text, which then gets back what this line gave.
    const auto clearBoxes = [&](StepKind boxes, int field, const auto& toBoxes) {
        if (!Completed(StepOf(boxes), begun)) {
            Edit& edit = controls.fields.EditOf(field);
            const std::string text = edit.Text();
            toBoxes(0);
            edit.SetText(Written(field, begun) ? text : "");
        }
    };
    clearBoxes(StepKind::ClassBoxes, FieldJob, controls.classMaskToBoxes);
    clearBoxes(StepKind::PlaceBoxes, FieldLoc, controls.placeMaskToBoxes);
    for (int field = 1; field <= kFieldCount; ++field) {
        if (!Written(field, begun)) {
            controls.fields[field].Blank();
        }
    }
}

// After a failed selection: the fields from the controls where marked, the kept values elsewhere.
std::string ComposeKeeping(const FieldControls& fields, const FailedSelection& failed) {
    ItemFields values = fields.Values();
    for (std::size_t n = 0; n < values.size(); ++n) {
        if (!failed.fromControls[n]) {
            values[n] = failed.kept[n];
        }
    }
    return ComposeLine(values);
}

} // namespace

void RebuildSelectedLine(const EditorControls& controls, EditorState& state,
                         const QObject* changed) {
    const int index = controls.list->ItemIndex();
    if (index < 0) {
        return;
    }
    const std::string_view line = controls.list->Line(static_cast<std::size_t>(index));
    if (IsCommentLine(line)) {
        return; // only the list line decides, never the controls or the raw edit
    }
    if (state.clearing) {
        return;
    }
    ++state.rebuilds;
    std::string composed;
    if (state.failed) {
        const int field = controls.fields.FieldOf(changed);
        if (field > 0) {
            state.failed->fromControls[static_cast<std::size_t>(field - 1)] = true;
        }
        composed = ComposeKeeping(controls.fields, *state.failed);
    } else {
        composed = ComposeLine(controls.fields.Values());
    }
    const QScopedValueRollback composing(state.composing, true);
    controls.item->SetText(composed);
}

void StoreRawLine(const EditorControls& controls, EditorState& state) {
    const int index = controls.list->ItemIndex();
    if (index < 0) {
        return;
    }
    std::string text = controls.item->Text();
    if (state.failed && !state.composing) {
        state.failed->kept = ReadValues(text); // the user's raw text is the line's own now
    }
    controls.list->ReplaceLine(static_cast<std::size_t>(index), std::move(text));
}

void ShowSelectedLine(const EditorControls& controls, EditorState& state) {
    state.failed.reset();
    const int index = controls.list->ItemIndex();
    if (index < 0) {
        return;
    }
    const std::string copy(controls.list->Line(static_cast<std::size_t>(index)));
    if (IsCommentLine(copy)) {
        ShowCommentLine(controls, copy);
        return;
    }
    const unsigned rebuildsBefore = state.rebuilds;
    std::size_t begun = 0;
    try {
        ShowRecordLine(controls, copy, begun);
    } catch (...) {
        // The rebuilds so far stored a mix of this line and the one shown before. Put the line
        // back as it was; from now on rebuilds take from the controls only what this line put
        // there or the user changes.
        {
            const QScopedValueRollback clearing(state.clearing, true);
            ClearAfterFailure(controls, begun);
            controls.item->SetText(copy);
        }
        FailedSelection failed;
        for (int field = 1; field <= kFieldCount; ++field) {
            failed.fromControls[static_cast<std::size_t>(field - 1)] = Written(field, begun);
        }
        failed.kept = ReadValues(copy);
        state.failed = std::move(failed);
        throw;
    }
    // Setting a drop-down notifies nobody, so the rebuilds may all have run before Type or Sex
    // took the line's value: one more rebuild makes the line carry the final state of every
    // control. When no rebuild ran the line is left exactly as it was.
    if (state.rebuilds != rebuildsBefore) {
        RebuildSelectedLine(controls, state, nullptr);
    }
}

} // namespace Tallyforge
