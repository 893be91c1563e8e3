// The Edit menu of the main window, its actions and keys, and its handlers: undo and redo,
// finding a line by a text (the find window) or an item by its ID, and adding, copying and
// removing lines (editor/linecommands.h). A line these select is selected as a click selects it:
// the selection handler runs, with what it does to the line.

#include "app/findwindow.h"
#include "app/form1.h"

#include "editor/linecommands.h"
#include "toolkit/editkeys.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace Tallyforge {

using namespace Qt::StringLiterals;

namespace {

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

    FindWindow1 = new FindWindow(
        this, *ListBoxI, [this](std::size_t index) { SelectLine(editor_, editorState_, index); });
    FindWindow1->UseActions(ActionFindNext, ActionFindPrevious);
}

void TForm1::ActionUndoExecute(QObject*) {
    UndoChange(editor_, editorState_);
}

void TForm1::ActionRedoExecute(QObject*) {
    RedoChange(editor_, editorState_);
}

void TForm1::ActionFindExecute(QObject*) {
    FindWindow1->Present();
}

void TForm1::ActionFindNextExecute(QObject*) {
    FindWindow1->FindNextLine();
}

void TForm1::ActionFindPreviousExecute(QObject*) {
    FindWindow1->FindPreviousLine();
}

void TForm1::ActionGoToItemIdExecute(QObject*) {
    GoToItemId(editor_, editorState_);
}

void TForm1::ActionInsertLineExecute(QObject*) {
    InsertNewLine(editor_, editorState_);
}

void TForm1::ActionDuplicateLineExecute(QObject*) {
    DuplicateSelectedLine(editor_, editorState_);
}

void TForm1::ActionDeleteLineExecute(QObject*) {
    DeleteSelectedLine(editor_, editorState_);
}

} // namespace Tallyforge
