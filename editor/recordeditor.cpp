#include "editor/recordeditor.h"

#include "record/itemline.h"
#include "record/scan.h"

#include <algorithm>
#include <climits>

namespace {

std::string IndexText(const ComboBox& combo) {
    return IntToText(combo.ItemIndex());
}

ItemFields ControlValues(const FieldControls& f) {
    return {f.id->Text(),    f.name->Text(),       f.jname->Text(),  IndexText(*f.type),
            f.price->Text(), f.sell->Text(),       f.weight->Text(), f.atk->Text(),
            f.def->Text(),   f.range->Text(),      f.slot->Text(),   f.job->Text(),
            f.upper->Text(), IndexText(*f.sex),    f.place->Text(),  f.wlv->Text(),
            f.elv->Text(),   f.refineable->Text(), f.view->Text(),   f.script->Text()};
}

// The field (0-based) a control stands for, -1 for none.
int FieldOf(const FieldControls& f, const QObject* control) {
    const std::array<const QObject*, kFieldCount> order = {
        f.id,   f.name, f.jname, f.type, f.price, f.sell, f.weight, f.atk,        f.def,  f.range,
        f.slot, f.job,  f.upper, f.sex,  f.place, f.wlv,  f.elv,    f.refineable, f.view, f.script};
    const auto found = std::find(order.begin(), order.end(), control);
    return found == order.end() ? -1 : static_cast<int>(found - order.begin());
}

// The step of the record branch that writes each field's control.
constexpr std::array<int, kFieldCount> kStepWriting = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                       12, 13, 15, 21, 22, 24, 25, 26, 27, 28};

// The values a line holds, as a failed selection keeps them: fields 1 to 19, and the script
// whole from its first "{".
ItemFields KeptValues(std::string_view line) {
    ItemFields kept;
    for (int n = 1; n < kScriptField; ++n) {
        kept[static_cast<std::size_t>(n - 1)] = ReadField(line, n);
    }
    if (!line.empty()) {
        kept[kScriptField - 1] = ReadScript(line);
    }
    return kept;
}

// After a failed selection: the fields from the controls where marked, the kept values elsewhere.
std::string ComposeKeeping(const FieldControls& f, const FailedSelection& failed) {
    ItemFields values = ControlValues(f);
    for (std::size_t n = 0; n < values.size(); ++n) {
        if (!failed.fromControls[n]) {
            values[n] = failed.kept[n];
        }
    }
    return ComposeLine(values);
}

// A comment line or an empty line: every field control is blanked, the script shows "{}" and
// the class and place boxes are cleared; the upper-flag boxes keep what they showed.
void ShowCommentLine(const SelectionTargets& t, const std::string& line) {
    const FieldControls& f = t.fields;
    t.item->SetText(line);
    f.id->SetText("");
    f.name->SetText("");
    f.jname->SetText("");
    f.type->SetItemIndex(-1);
    f.price->SetText("");
    f.sell->SetText("");
    f.weight->SetText("");
    f.atk->SetText("");
    f.def->SetText("");
    f.range->SetText("");
    f.slot->SetText("");
    f.job->SetText("");
    f.upper->SetText("");
    f.sex->SetItemIndex(-1);
    f.place->SetText("");
    f.wlv->SetText("");
    f.elv->SetText("");
    f.view->SetText(""); // View before "Can refine this item" here, unlike a record line
    f.refineable->SetText("");
    f.script->SetText("{}");
    t.classMaskToBoxes(0); // CBI_0 .. CBI_30 in ascending order
    t.placeMaskToBoxes(0); // in the order of the figure
}

std::int32_t ValueOrZero(const std::string& text) {
    return text.empty() ? 0 : TextToInt(text);
}

// The record branch. Every field is cut from `copy`, a private copy of the line: the list line
// itself is rebuilt and stored while these writes run. `reached` counts the steps begun, so a
// failure knows which controls still hold another line's values.
void ShowRecordLine(const SelectionTargets& t, const std::string& copy, int& reached) {
    const FieldControls& f = t.fields;
    reached = 1;
    t.item->SetText(copy);
    reached = 2;
    f.id->SetText(ReadField(copy, FieldId));
    reached = 3;
    f.name->SetText(ReadField(copy, FieldName)); // whole: cutting it here would cut the line
    reached = 4;
    f.jname->SetText(ReadField(copy, FieldJName));
    reached = 5;
    f.type->SetItemIndex(
        ReadField(copy, FieldType).empty() ? -1 : TextToInt(ReadField(copy, FieldType)));
    reached = 6;
    f.price->SetText(ReadField(copy, FieldPrice));
    reached = 7;
    f.sell->SetText(ReadField(copy, FieldSell));
    reached = 8;
    f.weight->SetText(ReadField(copy, FieldWeight));
    reached = 9;
    f.atk->SetText(ReadField(copy, FieldAtk));
    reached = 10;
    f.def->SetText(ReadField(copy, FieldDef));
    reached = 11;
    f.range->SetText(ReadField(copy, FieldRange));
    reached = 12;
    f.slot->SetText(ReadField(copy, FieldSlot));
    reached = 13;
    f.job->SetText(ReadField(copy, FieldJob));
    reached = 14;
    t.classMaskToBoxes(ValueOrZero(f.job->Text()));
    reached = 15;
    f.upper->SetText(ReadField(copy, FieldUpper));
    reached = 16;
    if (f.upper->Text().empty()) {
        f.upper->SetText("0");
    }
    reached = 17;
    t.refreshUpperFlags(); // steps 17 to 20
    reached = 21;
    f.sex->SetItemIndex(ReadField(copy, FieldSex).empty() ? 2
                                                          : TextToInt(ReadField(copy, FieldSex)));
    reached = 22;
    f.place->SetText(ReadField(copy, FieldLoc));
    reached = 23;
    t.placeMaskToBoxes(ValueOrZero(f.place->Text()));
    reached = 24;
    f.wlv->SetText(ReadField(copy, FieldWlv));
    reached = 25;
    f.elv->SetText(ReadField(copy, FieldElv));
    reached = 26;
    f.refineable->SetText(ReadField(copy, FieldRefineable));
    reached = 27;
    f.view->SetText(ReadField(copy, FieldView));
    reached = 28;
    f.script->SetText(ReadScript(copy));
    reached = 29;
}

// After a failed step nothing the selection did not reach may go on showing the previous line:
// the text edits and drop-downs it did not reach are blanked, and a box group whose mask it did
// not finish setting is cleared (the Job or Place text this line gave stays in its edit). The
// upper-flag boxes keep their states, as after any failed refresh. No rebuild runs meanwhile,
// so none of these writes reaches the line.
void ClearAfterFailure(const SelectionTargets& t, int reached) {
    const FieldControls& f = t.fields;
    const auto written = [reached](int field) {
        return kStepWriting[static_cast<std::size_t>(field - 1)] < reached;
    };
    // Clearing boxes rewrites the Job or Place text, which then gets back what this line gave.
    if (reached <= 14) {
        const std::string job = f.job->Text();
        t.classMaskToBoxes(0);
        f.job->SetText(written(FieldJob) ? job : "");
    }
    if (reached <= 23) {
        const std::string place = f.place->Text();
        t.placeMaskToBoxes(0);
        f.place->SetText(written(FieldLoc) ? place : "");
    }
    const std::array<Edit*, kFieldCount> edits = {
        f.id,    f.name, f.jname, nullptr,      f.price, f.sell,  f.weight,
        f.atk,   f.def,  f.range, f.slot,       f.job,   f.upper, nullptr,
        f.place, f.wlv,  f.elv,   f.refineable, f.view,  f.script};
    for (int field = 1; field <= kFieldCount; ++field) {
        Edit* edit = edits[static_cast<std::size_t>(field - 1)];
        if (edit != nullptr && !written(field)) {
            edit->SetText("");
        }
    }
    if (!written(FieldType)) {
        f.type->SetItemIndex(-1);
    }
    if (!written(FieldSex)) {
        f.sex->SetItemIndex(-1);
    }
}

} // namespace

std::string ComposeFromControls(const FieldControls& f) {
    return ComposeLine(ControlValues(f));
}

void RebuildSelectedLine(const ListBox& list, const FieldControls& fields, Edit& item,
                         EditorState& state, const QObject* changed) {
    const int index = list.ItemIndex();
    if (index < 0) {
        return;
    }
    const std::string_view line = list.Line(static_cast<std::size_t>(index));
    if (IsCommentLine(line)) {
        return; // only the list line decides, never the controls or the raw edit
    }
    if (state.clearing) {
        return;
    }
    ++state.rebuilds;
    std::string composed;
    if (state.failed) {
        const int field = FieldOf(fields, changed);
        if (field >= 0) {
            state.failed->fromControls[static_cast<std::size_t>(field)] = true;
        }
        composed = ComposeKeeping(fields, *state.failed);
    } else {
        composed = ComposeFromControls(fields);
    }
    state.composing = true;
    item.SetText(composed);
    state.composing = false;
}

void StoreRawLine(ListBox& list, const Edit& item, EditorState& state) {
    const int index = list.ItemIndex();
    if (index < 0) {
        return;
    }
    std::string text = item.Text();
    if (state.failed && !state.composing) {
        state.failed->kept = KeptValues(text); // the user's raw text is the line's own now
    }
    list.ReplaceLine(static_cast<std::size_t>(index), std::move(text));
}

void ShowSelectedLine(const SelectionTargets& t, EditorState& state) {
    state.failed.reset();
    const int index = t.list->ItemIndex();
    if (index < 0) {
        return;
    }
    const std::string copy(t.list->Line(static_cast<std::size_t>(index)));
    if (IsCommentLine(copy)) {
        ShowCommentLine(t, copy);
        return;
    }
    const unsigned rebuildsBefore = state.rebuilds;
    int reached = 0;
    try {
        ShowRecordLine(t, copy, reached);
    } catch (...) {
        // The rebuilds so far stored a mix of this line and the one shown before. Put the line
        // back as it was; from now on rebuilds take from the controls only what this line put
        // there or the user changes.
        state.clearing = true;
        ClearAfterFailure(t, reached);
        t.item->SetText(copy);
        state.clearing = false;
        FailedSelection failed;
        for (std::size_t n = 0; n < failed.fromControls.size(); ++n) {
            failed.fromControls[n] = kStepWriting[n] < reached;
        }
        failed.kept = KeptValues(copy);
        state.failed = std::move(failed);
        throw;
    }
    // Setting a drop-down notifies nobody, so the rebuilds may all have run before Type or Sex
    // took the line's value: one more rebuild makes the line carry the final state of every
    // control. When no rebuild ran the line is left exactly as it was.
    if (state.rebuilds != rebuildsBefore) {
        RebuildSelectedLine(*t.list, t.fields, *t.item, state, nullptr);
    }
}
