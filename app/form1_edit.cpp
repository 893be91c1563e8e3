// The Edit menu of the main window: finding a line by a text or an item by its ID, and adding,
// copying and removing lines. A line these select is selected as a click selects it: the
// selection handler runs, with what it does to the line.

#include "app/findwindow.h"
#include "app/form1.h"
#include "record/inttext.h"

#include "core/linesearch.h"
#include "flags/flagboxes.h"
#include "record/itemid.h"
#include "record/scan.h"
#include "toolkit/beep.h"
#include "toolkit/bytes.h"
#include "toolkit/digitsprompt.h"
#include "toolkit/dispatch.h"
#include "toolkit/editkeys.h"
#include "toolkit/errorreport.h"
#include "toolkit/question.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <algorithm>

namespace Tallyforge {

using namespace Qt::StringLiterals;

namespace {

// How many characters of a line the question before its removal quotes.
constexpr int kQuotedCharacters = 60;

QAction* MakeAction(QObject* parent, const char* name, const char* text, const QKeySequence& key) {
    auto* action = new QAction(QLatin1String(text), parent);
    action->setObjectName(name);
    action->setShortcut(key);
    return action;
}

} // namespace

void TForm1::BuildEditMenu() {
    Edit1 = menuBar()->addMenu(u"&Edit"_s);
    Edit1->setObjectName("Edit1");
    ActionUndo = MakeAction(this, "ActionUndo", "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z));
    ActionRedo = MakeAction(this, "ActionRedo", "&Redo", QKeySequence(Qt::CTRL | Qt::Key_Y));
    ActionRedo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    // In a text edit these keys undo and redo its own typing.
    KeepUndoKeysInEdits(this);
    Edit1->addActions({ActionUndo, ActionRedo});
    Edit1->addSeparator();
    ActionFind = MakeAction(this, "ActionFind", "&Find...", QKeySequence(Qt::CTRL | Qt::Key_F));
    ActionFindNext = MakeAction(this, "ActionFindNext", "Find &Next", QKeySequence(Qt::Key_F3));
    ActionFindPrevious = MakeAction(this, "ActionFindPrevious", "Find &Previous",
                                    QKeySequence(Qt::SHIFT | Qt::Key_F3));
    ActionGoToItemId = MakeAction(this, "ActionGoToItemId", "&Go to Item ID...",
                                  QKeySequence(Qt::CTRL | Qt::Key_G));
    ActionInsertLine =
        MakeAction(this, "ActionInsertLine", "&Insert Line", QKeySequence(Qt::Key_Insert));
    ActionDuplicateLine = MakeAction(this, "ActionDuplicateLine", "&Duplicate Line",
                                     QKeySequence(Qt::CTRL | Qt::Key_D));
    ActionDeleteLine =
        MakeAction(this, "ActionDeleteLine", "De&lete Line", QKeySequence(Qt::Key_Delete));
    Edit1->addActions({ActionFind, ActionFindNext, ActionFindPrevious, ActionGoToItemId});
    Edit1->addSeparator();
    const QList<QAction*> lineActions = {ActionInsertLine, ActionDuplicateLine, ActionDeleteLine};
    Edit1->addActions(lineActions);

    // In an edit every key keeps its editing meaning (Del deletes a character, Ctrl+D too):
    // the line keys belong to the list alone, which also offers them as its context menu.
    for (QAction* action : lineActions) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    ListBoxI->addActions(lineActions);
    ListBoxI->setContextMenuPolicy(Qt::ActionsContextMenu);

    FindWindow1 = new FindWindow(this);
    // Find Next and Find Previous keep their keys in the find window too.
    FindWindow1->addActions({ActionFindNext, ActionFindPrevious});

    const auto run = [this](QAction* action, void (TForm1::*handler)(QObject*)) {
        connect(action, &QAction::triggered, this,
                [this, action, handler] { Dispatch([&] { (this->*handler)(action); }); });
    };
    run(ActionUndo, &TForm1::ActionUndoExecute);
    run(ActionRedo, &TForm1::ActionRedoExecute);
    run(ActionFind, &TForm1::ActionFindExecute);
    run(ActionFindNext, &TForm1::ActionFindNextExecute);
    run(ActionFindPrevious, &TForm1::ActionFindPreviousExecute);
    run(ActionGoToItemId, &TForm1::ActionGoToItemIdExecute);
    run(ActionInsertLine, &TForm1::ActionInsertLineExecute);
    run(ActionDuplicateLine, &TForm1::ActionDuplicateLineExecute);
    run(ActionDeleteLine, &TForm1::ActionDeleteLineExecute);
    connect(FindWindow1->FindNext, &QPushButton::clicked, ActionFindNext, &QAction::trigger);
    connect(FindWindow1->FindPrevious, &QPushButton::clicked, ActionFindPrevious,
            &QAction::trigger);
}

void TForm1::SelectLine(std::size_t index) {
    ListBoxI->SetItemIndex(static_cast<int>(index));
    ListBoxIClick(this);
}

// The editor as at start: every edit empty, no drop-down entry, no box checked. No line is
// selected, so none of these writes reaches a line.
void TForm1::BlankEditor() {
    LEI_ITEM->SetBytes("");
    for (const FieldControl& field : editor_.fields) {
        field.Blank();
    }
    CBI_CHECKALL->SetChecked(false);
    ClassMaskToBoxes(CBI_Class, 0);
    PlaceMaskToBoxes(CBI_Place, 0);
    for (CheckBox* box : MakeUpperFlagBoxes()) {
        box->SetChecked(false);
    }
}

void TForm1::ActionUndoExecute(QObject*) {
    ApplyHistoryMove(UndoChange(editor_, editorState_));
}

void TForm1::ActionRedoExecute(QObject*) {
    ApplyHistoryMove(RedoChange(editor_, editorState_));
}

// The line an undo or redo changed is selected and shown, as a click shows it.
void TForm1::ApplyHistoryMove(const HistoryMove& move) {
    if (!move.acted) {
        Beep(); // nothing to take back, or to do again
        return;
    }
    if (move.select) {
        SelectLine(*move.select);
        return;
    }
    ListBoxI->SetItemIndex(-1);
    BlankEditor();
}

void TForm1::ActionFindExecute(QObject*) {
    FindWindow1->Present();
}

void TForm1::ActionFindNextExecute(QObject*) {
    FindLine(true);
}

void TForm1::ActionFindPreviousExecute(QObject*) {
    FindLine(false);
}

void TForm1::FindLine(bool forwards) {
    const std::string text = FindWindow1->Text();
    if (text.empty()) {
        FindWindow1->Present(); // nothing searched yet: ask what to find
        return;
    }
    const LineSearch search(text, FindWindow1->MatchCase(), CodePageLeadBytes(),
                            CodePageCaseFold());
    const int selected = ListBoxI->ItemIndex();
    const std::optional<std::size_t> found = search.FindLine(
        ListBoxI->Lines(), selected < 0 ? ListBoxI->Count() : static_cast<std::size_t>(selected),
        forwards);
    FindWindow1->ShowFound(found, selected, forwards);
    if (!found) {
        Beep();
        return;
    }
    SelectLine(*found);
}

void TForm1::ActionGoToItemIdExecute(QObject*) {
    // An ID that no item has is said in the ID window, which stays open for the next try.
    std::optional<std::size_t> found;
    const auto check = [this, &found](const QString& digits) -> std::optional<QString> {
        found.reset();
        try {
            const std::int32_t id = TextToInt(FromQt(digits));
            found = FindItemId(
                ListBoxI->Count(), [this](std::size_t i) { return ListBoxI->Line(i); }, id);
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
    SelectLine(*found);
}

void TForm1::ActionInsertLineExecute(QObject*) {
    const int selected = ListBoxI->ItemIndex();
    const std::size_t at =
        selected < 0 ? ListBoxI->Count() : static_cast<std::size_t>(selected) + 1;
    SelectLine(InsertLineAt(editor_, editorState_, at, std::string()));
}

void TForm1::ActionDuplicateLineExecute(QObject*) {
    const int selected = ListBoxI->ItemIndex();
    if (selected < 0) {
        return;
    }
    const auto index = static_cast<std::size_t>(selected);
    SelectLine(InsertLineAt(editor_, editorState_, index + 1, std::string(ListBoxI->Line(index))));
}

void TForm1::ActionDeleteLineExecute(QObject*) {
    const int selected = ListBoxI->ItemIndex();
    if (selected < 0) {
        return;
    }
    const auto index = static_cast<std::size_t>(selected);
    // Enough bytes for the quoted characters even where each takes two.
    const std::string_view line = ListBoxI->Line(index);
    const QString quoted =
        ToQt(line.substr(0, std::min<std::size_t>(line.size(), 2 * kQuotedCharacters)))
            .left(kQuotedCharacters);
    if (!AskYesNo(u"Delete line %1: %2?"_s.arg(QString::number(selected + 1), quoted))) {
        return;
    }
    ApplyHistoryMove({true, DeleteLineAt(editor_, editorState_, index)});
}

} // namespace Tallyforge
