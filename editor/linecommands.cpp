#include "editor/linecommands.h"

#include "core/exceptions.h"
#include "record/inttext.h"
#include "record/itemid.h"
#include "toolkit/beep.h"
#include "toolkit/bytes.h"
#include "toolkit/digitsprompt.h"
#include "toolkit/question.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace Tallyforge {

using namespace Qt::StringLiterals;

namespace {

// How many characters of a line the question before its removal quotes.
constexpr int kQuotedCharacters = 60;

// The first characters of a line, for a question about it; "..." ends a quote that was cut.
QString QuotedLine(std::string_view line) {
    // Enough bytes for one character more than is quoted, even where each takes two.
    const QString shown =
        ToQt(line.substr(0, std::min<std::size_t>(line.size(), 2 * (kQuotedCharacters + 1))));
    if (shown.size() <= kQuotedCharacters) {
        return shown;
    }
    return shown.left(kQuotedCharacters) + u"..."_s;
}

// The selected line; none when no line is selected.
std::optional<std::size_t> Selected(const ListBox& list) {
    const int index = list.ItemIndex();
    if (index < 0) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(index);
}

// Removes line `index`. The line to select then: the one that took its place (the last, when it
// was the last), or with `selectBefore` the one before it; none when no line is left.
std::optional<std::size_t> RemoveLine(ListBox& list, std::size_t index, bool selectBefore) {
    list.DeleteLine(index);
    if (list.Count() == 0) {
        return std::nullopt;
    }
    const std::size_t wanted = selectBefore && index > 0 ? index - 1 : index;
    return std::min(wanted, list.Count() - 1);
}

// What a step of the history did to the list: whether there was one (`acted`), and the line to
// select then; none when no line is left.
struct HistoryMove {
    bool acted = false;
    std::optional<std::size_t> select;
};

// A step of the history applied to the list, taken back (`undo`) or done again: the line it
// changed is the one to select; an insertion taken back selects the line before it.
HistoryMove Applied(ListBox& list, const std::optional<EditHistory::Change>& change, bool undo) {
    using Kind = EditHistory::Change::Kind;
    if (!change) {
        return {};
    }
    const std::size_t index = change->index;
    if (change->kind == Kind::Replace) {
        list.ReplaceLine(index, undo ? change->before : change->after);
        return {true, index};
    }
    // Only an insert changes the break of the line before it: when done again, and undone.
    if ((change->kind == Kind::Insert) != undo) {
        if (change->lineBefore) {
            list.SetBreak(index - 1, change->lineBefore->after);
        }
        list.InsertLine(index, undo ? change->before : change->after, change->lineBreak);
        return {true, index};
    }
    const std::optional<std::size_t> select = RemoveLine(list, index, undo);
    if (change->lineBefore) {
        list.SetBreak(index - 1, change->lineBefore->before);
    }
    return {true, select};
}

// The line a change left to select is selected and shown; with none left the editor is blank.
void ShowAfterChange(const EditorControls& controls, EditorState& state,
                     std::optional<std::size_t> select) {
    if (select) {
        SelectLine(controls, state, *select);
        return;
    }
    ShowNoLine(controls);
}

void ShowHistoryMove(const EditorControls& controls, EditorState& state, const HistoryMove& move) {
    if (!move.acted) {
        Beep(); // nothing to take back, or to do again
        return;
    }
    ShowAfterChange(controls, state, move.select);
}

// A line the user adds: with the break of its neighbour, and when it follows a last line
// without a break, that line gains one in the same step.
std::size_t InsertLineAt(const EditorControls& controls, EditorState& state, std::size_t index,
                         std::string text) {
    ListBox& list = *controls.list;
    const LineStore::AddedBreaks breaks = list.Lines().BreaksForAddedLine(index);
    std::optional<EditHistory::BreakChange> lineBefore;
    if (breaks.lineBefore) {
        lineBefore = EditHistory::BreakChange{list.Break(index - 1), *breaks.lineBefore};
    }
    state.history.RecordInsert(index, text, breaks.line, lineBefore);
    if (lineBefore) {
        list.SetBreak(index - 1, lineBefore->after);
    }
    list.InsertLine(index, std::move(text), breaks.line);
    return index;
}

std::optional<std::size_t> DeleteLineAt(const EditorControls& controls, EditorState& state,
                                        std::size_t index) {
    state.history.RecordDelete(index, std::string(controls.list->Line(index)),
                               controls.list->Break(index));
    return RemoveLine(*controls.list, index, false);
}

// The largest item ID the lines have had since the load. The lines are read whole once (by the
// load, or else at the first insert); after that only the lines not as loaded can hold a larger
// ID, and they are few.
std::int32_t LargestItemIdSoFar(const ListBox& list, EditorState& state) {
    const LineStore& lines = list.Lines();
    if (!state.largestItemId) {
        state.largestItemId = LargestItemIdOf(lines);
        return *state.largestItemId;
    }
    std::int32_t& largest = *state.largestItemId;
    lines.ForEachEditedLine([&largest](std::string_view line) {
        if (const std::optional<std::int32_t> id = ItemIdOf(line); id && *id > largest) {
            largest = *id;
        }
    });
    return largest;
}

// A record with only its ID and the empty script: the fields are there to be filled.
std::string NewRecordLine(std::int32_t id) {
    ItemFields values;
    values[FieldId - 1] = IntToText(id);
    values[FieldScript - 1] = "{}";
    return ComposeLine(values);
}

} // namespace

std::int32_t LargestItemIdOf(const LineStore& lines) {
    return LargestItemId(lines.size(), [&lines](std::size_t i) { return lines.Line(i); });
}

void InsertNewLine(const EditorControls& controls, EditorState& state) {
    const ListBox& list = *controls.list;
    const std::optional<std::size_t> selected = Selected(list);
    const std::size_t at = selected ? *selected + 1 : list.Count();
    const std::int32_t id = NewItemId(LargestItemIdSoFar(list, state), list.Count(),
                                      [&list](std::size_t i) { return list.Line(i); });
    state.largestItemId = std::max(*state.largestItemId, id);
    SelectLine(controls, state, InsertLineAt(controls, state, at, NewRecordLine(id)));
    controls.fields[FieldName].Widget()->setFocus(Qt::OtherFocusReason);
}

void DuplicateSelectedLine(const EditorControls& controls, EditorState& state) {
    const std::optional<std::size_t> selected = Selected(*controls.list);
    if (!selected) {
        return;
    }
    SelectLine(
        controls, state,
        InsertLineAt(controls, state, *selected + 1, std::string(controls.list->Line(*selected))));
}

void DeleteSelectedLine(const EditorControls& controls, EditorState& state) {
    const std::optional<std::size_t> selected = Selected(*controls.list);
    if (!selected) {
        return;
    }
    if (!AskYesNo(u"Delete line %1: %2?"_s.arg(QString::number(*selected + 1),
                                               QuotedLine(controls.list->Line(*selected))))) {
        return;
    }
    ShowAfterChange(controls, state, DeleteLineAt(controls, state, *selected));
}

void GoToItemId(const EditorControls& controls, EditorState& state) {
    const ListBox& list = *controls.list;
    std::optional<std::size_t> found;
    const auto check = [&list, &found](const QString& digits) -> std::optional<QString> {
        found.reset();
        try {
            const std::int32_t id = TextToInt(FromQt(digits));
            found = FindItemId(
                list.Count(), [&list](std::size_t i) { return list.Line(i); }, id);
        } catch (const EConvertError&) {
            // More than any ID can hold: no item has it.
        }
        if (!found) {
            return u"No item has ID %1"_s.arg(digits);
        }
        return std::nullopt;
    };
    if (!AskDigits(u"Go to Item ID"_s, u"&Item ID:"_s, check) || !found) {
        return;
    }
    SelectLine(controls, state, *found);
}

void UndoChange(const EditorControls& controls, EditorState& state) {
    ShowHistoryMove(controls, state, Applied(*controls.list, state.history.Undo(), true));
}

void RedoChange(const EditorControls& controls, EditorState& state) {
    ShowHistoryMove(controls, state, Applied(*controls.list, state.history.Redo(), false));
}

} // namespace Tallyforge
