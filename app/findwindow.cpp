#include "app/findwindow.h"

#include "toolkit/edit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace Tallyforge {

using namespace Qt::StringLiterals;

FindWindow::FindWindow(QWidget* parent) : QDialog(parent) {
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

std::string FindWindow::Text() const {
    return FindText->Bytes();
}

bool FindWindow::MatchCase() const {
    return MatchCaseBox->isChecked();
}

void FindWindow::Present() {
    show();
    raise();
    activateWindow();
    FindText->setFocus(Qt::OtherFocusReason);
    FindText->selectAll();
}

void FindWindow::ShowFound(std::optional<std::size_t> found, int from, bool forwards) {
    if (!found) {
        Status->setText(u"Not found"_s);
        return;
    }
    // The line searched from comes last, so finding it again wrapped too.
    const auto start = static_cast<std::size_t>(from);
    const bool wrapped = from >= 0 && (forwards ? *found <= start : *found >= start);
    if (!wrapped || !isVisible()) {
        Status->clear(); // F3 with the window closed wraps without a word
        return;
    }
    Status->setText(forwards ? u"Passed the end; continued from the top"_s
                             : u"Passed the start; continued from the bottom"_s);
}

} // namespace Tallyforge
