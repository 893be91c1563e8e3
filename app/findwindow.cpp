/*
 * Runs the find window's searches over the list's lines. FindLine reads the typed text as bytes,
 * builds a LineSearch with the case setting and the code page's lead-byte and case-fold tables,
 * and searches from the selected line. A found line goes through the select callback before
 * ShowFound reports the outcome. The buttons trigger the menu's actions, so a click, the menu and
 * F3 all run the same handlers. Editing the text or toggling case clears the old status.
 */
#include "app/findwindow.h"

#include "core/linesearch.h"
#include "toolkit/beep.h"
#include "toolkit/bytes.h"
#include "toolkit/edit.h"
#include "toolkit/listbox.h"
#include "toolkit/note.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <string>

namespace Tallyforge {

using namespace Qt::StringLiterals;

FindWindow::FindWindow(QWidget* parent, const ListBox& list,
                       std::function<void(std::size_t)> select)
    : QDialog(parent), list_(list), select_(std::move(select)) {
    setObjectName("FindWindow");
    setWindowTitle(u"Find"_s);
    setAccessibleName(u"Find"_s);
    setModal(false);

    auto* label = new QLabel(u"Find &what:"_s, this);
    FindText = new Edit(this, u"FindText"_s);
    FindText->setAccessibleName(u"Find what"_s);
    label->setBuddy(FindText);

    FindNext = new QPushButton(u"Find &Next"_s, this);
    FindNext->setObjectName("FindNext");
    FindNext->setDefault(true); // Enter in the edit finds the next line
    FindPrevious = new QPushButton(u"Find &Previous"_s, this);
    FindPrevious->setObjectName("FindPrevious");
    MatchCaseBox = new QCheckBox(u"Match &case"_s, this);
    MatchCaseBox->setObjectName("MatchCase");

    Status = new QLabel(this);
    Status->setObjectName("FindStatus");
    Status->setAccessibleName(u"Find result"_s);
    // The width fits the longest status text plus 4 pixels, so no message is clipped and the
    // layout does not change size when one appears.
    Status->setMinimumWidth(
        Status->fontMetrics().horizontalAdvance(u"Passed the start; continued from the bottom"_s) +
        4);

    auto* layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(FindText, 0, 1);
    layout->addWidget(FindNext, 0, 2);
    layout->addWidget(MatchCaseBox, 1, 1);
    layout->addWidget(FindPrevious, 1, 2);
    layout->addWidget(Status, 2, 1);
    layout->setColumnMinimumWidth(1, 200);

    // With nothing to find the buttons have nothing to do.
    const auto enableButtons = [this] {
        const bool any = !FindText->text().isEmpty();
        FindNext->setEnabled(any);
        FindPrevious->setEnabled(any);
    };
    connect(FindText, &QLineEdit::textChanged, this, [this, enableButtons] {
        enableButtons();
        Status->clear();
    });
    connect(MatchCaseBox, &QCheckBox::toggled, Status, &QLabel::clear);
    enableButtons();
    setTabOrder(FindText, MatchCaseBox);
    setTabOrder(MatchCaseBox, FindNext);
    setTabOrder(FindNext, FindPrevious);
}

void FindWindow::UseActions(QAction* findNext, QAction* findPrevious) {
    addActions({findNext, findPrevious});
    // The buttons fire the actions instead of calling FindLine directly, and adding the actions to
    // this window lets their keys work while it has the focus.
    connect(FindNext, &QPushButton::clicked, findNext, &QAction::trigger);
    connect(FindPrevious, &QPushButton::clicked, findPrevious, &QAction::trigger);
}

void FindWindow::Present() {
    show();
    raise();
    activateWindow();
    FindText->setFocus(Qt::OtherFocusReason);
    FindText->selectAll();
}

void FindWindow::FindNextLine() {
    FindLine(true);
}

void FindWindow::FindPreviousLine() {
    FindLine(false);
}

void FindWindow::FindLine(bool forwards) {
    const std::string text = FindText->Bytes();
    if (text.empty()) {
        Present(); // nothing searched yet: ask what to find
        return;
    }
    const LineSearch search(text, MatchCaseBox->isChecked(), CodePageLeadBytes(),
                            CodePageCaseFold());
    const int selected = list_.ItemIndex();
    // With no selection the start passed is Count(), one past the last line.
    const std::optional<std::size_t> found = search.FindLine(
        list_.Lines(), selected < 0 ? list_.Count() : static_cast<std::size_t>(selected), forwards);
    if (!found) {
        // The status is set before the beep, and the selection is left as it was.
        ShowFound(found, selected, forwards);
        Beep();
        return;
    }
    select_(*found);
    ShowFound(found, selected, forwards); // after the selection: a note goes below the line
}

void FindWindow::ShowFound(std::optional<std::size_t> found, int from, bool forwards) {
    QString said;
    if (!found) {
        said = u"Not found"_s;
    } else {
        // The line searched from comes last, so finding it again wrapped too.
        const auto start = static_cast<std::size_t>(from);
        const bool wrapped = from >= 0 && (forwards ? *found <= start : *found >= start);
        if (wrapped) {
            said = forwards ? u"Passed the end; continued from the top"_s
                            : u"Passed the start; continued from the bottom"_s;
        }
    }
    if (isVisible()) {
        Status->setText(said);
        return;
    }
    // F3 with the window closed says it at the list, where the user is looking; the window
    // keeps only a "Not found" for when it is opened again.
    Status->setText(found ? QString() : said);
    if (!said.isEmpty()) {
        ShowNoteAtCurrentItem(&list_, said);
    }
}

} // namespace Tallyforge
