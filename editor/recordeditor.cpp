#include "editor/recordeditor.h"

#include "record/itemline.h"
#include "record/scan.h"

namespace {

std::string IndexText(const ComboBox& combo) {
    return IntToText(combo.ItemIndex());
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
    f.name->SetText(LeftText(ReadField(copy, FieldName), kNameCut));
    reached = 4;
    f.jname->SetText(LeftText(ReadField(copy, FieldJName), kNameCut));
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
// upper-flag boxes keep their states, as after any failed refresh. Rebuilds are held meanwhile,
// so none of these writes reaches the line.
void ClearAfterFailure(const SelectionTargets& t, int reached) {
    const FieldControls& f = t.fields;
    auto blank = [reached](int step, Edit* edit) {
        if (step > reached) {
            edit->SetText("");
        }
    };
    if (reached <= 14) {
        const std::string job = f.job->Text();
        t.classMaskToBoxes(0);
        f.job->SetText(reached > 13 ? job : "");
    }
    if (reached <= 23) {
        const std::string place = f.place->Text();
        t.placeMaskToBoxes(0);
        f.place->SetText(reached > 22 ? place : "");
    }
    if (5 >= reached) {
        f.type->SetItemIndex(-1);
    }
    blank(6, f.price);
    blank(7, f.sell);
    blank(8, f.weight);
    blank(9, f.atk);
    blank(10, f.def);
    blank(11, f.range);
    blank(12, f.slot);
    blank(15, f.upper);
    if (21 >= reached) {
        f.sex->SetItemIndex(-1);
    }
    blank(24, f.wlv);
    blank(25, f.elv);
    blank(26, f.refineable);
    blank(27, f.view);
    blank(28, f.script);
}

} // namespace

std::string ComposeFromControls(const FieldControls& f) {
    return ComposeLine({f.id->Text(),    f.name->Text(),       f.jname->Text(),  IndexText(*f.type),
                        f.price->Text(), f.sell->Text(),       f.weight->Text(), f.atk->Text(),
                        f.def->Text(),   f.range->Text(),      f.slot->Text(),   f.job->Text(),
                        f.upper->Text(), IndexText(*f.sex),    f.place->Text(),  f.wlv->Text(),
                        f.elv->Text(),   f.refineable->Text(), f.view->Text(),   f.script->Text()});
}

void RebuildSelectedLine(const ListBox& list, const FieldControls& fields, Edit& item,
                         EditorState& state) {
    const int index = list.ItemIndex();
    if (index < 0) {
        return;
    }
    if (IsCommentLine(list.Line(static_cast<std::size_t>(index)))) {
        return; // only the list line decides, never the controls or the raw edit
    }
    if (state.rebuildsHeld) {
        return;
    }
    ++state.rebuilds;
    item.SetText(ComposeFromControls(fields));
}

void StoreRawLine(ListBox& list, const Edit& item) {
    const int index = list.ItemIndex();
    if (index < 0) {
        return;
    }
    list.ReplaceLine(static_cast<std::size_t>(index), item.Text());
}

void ShowSelectedLine(const SelectionTargets& t, EditorState& state) {
    state.rebuildsHeld = false;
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
        // back as it was and keep rebuilds from reaching it until it is selected again.
        state.rebuildsHeld = true;
        ClearAfterFailure(t, reached);
        t.item->SetText(copy);
        throw;
    }
    // Setting a drop-down notifies nobody, so the rebuilds may all have run before Type or Sex
    // took the line's value: one more rebuild makes the line carry the final state of every
    // control. When no rebuild ran the line is left exactly as it was.
    if (state.rebuilds != rebuildsBefore) {
        RebuildSelectedLine(*t.list, t.fields, *t.item, state);
    }
}
