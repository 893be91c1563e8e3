#include "toolkit/listbox.h"

#include "core/linestart.h"
#include "toolkit/accessiblelines.h"
#include "toolkit/bytes.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace Tallyforge {

ListBox::ListBox(QWidget* parent, const QString& name)
    : QTableView(parent), model_(new LineModel(this)) {
    setObjectName(name);
    InstallAccessibleLines(); // read as a list of lines, not as a table
    setModel(model_);
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabKeyNavigation(false); // Tab moves on to the next control, as in a list box
}

void ListBox::SetItemHeight(int height) {
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(height);
}

int ListBox::ItemIndex() const {
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !selectionModel()->isSelected(current)) {
        return -1;
    }
    return current.row();
}

void ListBox::SetItemIndex(int index) {
    const QSignalBlocker blocker(selectionModel());
    if (index < 0 || static_cast<std::size_t>(index) >= Count()) {
        selectionModel()->clear();
        viewport()->update();
        return;
    }
    const QModelIndex row = model_->index(index);
    selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect |
                                               QItemSelectionModel::Rows);
    scrollTo(row);
    viewport()->update();
}

void ListBox::ReplaceLine(std::size_t index, std::string text) {
    model_->ReplaceLine(index, std::move(text));
}

void ListBox::InsertLine(std::size_t index, std::string text, LineBreak lineBreak) {
    const QSignalBlocker blocker(selectionModel());
    model_->InsertLine(index, std::move(text), lineBreak);
    // The view widens its scroll range only when it next lays itself out; a line selected and
    // scrolled to before then would stay below the visible rows.
    updateGeometries();
}

void ListBox::DeleteLine(std::size_t index) {
    const QSignalBlocker blocker(selectionModel());
    model_->DeleteLine(index);
}

void ListBox::SetBreak(std::size_t index, LineBreak lineBreak) {
    model_->SetBreak(index, lineBreak);
}

void ListBox::SetLines(LineStore lines) {
    model_->SetLines(std::move(lines));
    selectionModel()->clear();
    scrollToTop(); // a new file is shown from its beginning
}

template <typename Action> void ListBox::NotifyIfUserMoved(Action action) {
    const int before = ItemIndex();
    action();
    if (ItemIndex() != before) {
        DispatchNotify(OnClick, this);
    }
}

void ListBox::mousePressEvent(QMouseEvent* event) {
    const int before = ItemIndex();
    if (event->button() == Qt::RightButton) {
        // The line under a right click is the one its context menu acts on: select it as a
        // click would, and read it again when it already was.
        const QModelIndex at = indexAt(event->position().toPoint());
        if (at.isValid()) {
            if (at.row() == before) {
                DispatchNotify(OnClick, this);
            } else {
                NotifyIfUserMoved([&] {
                    selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
                });
            }
        }
        pressedOnSelected_ = false;
        return;
    }
    NotifyIfUserMoved([&] { QTableView::mousePressEvent(event); });
    pressedOnSelected_ = before >= 0 && ItemIndex() == before &&
                         indexAt(event->position().toPoint()).row() == before;
}

void ListBox::mouseMoveEvent(QMouseEvent* event) {
    NotifyIfUserMoved([&] { QTableView::mouseMoveEvent(event); });
}

void ListBox::mouseReleaseEvent(QMouseEvent* event) {
    const bool clickOnSelected = pressedOnSelected_ && event->button() == Qt::LeftButton &&
                                 indexAt(event->position().toPoint()).row() == ItemIndex();
    pressedOnSelected_ = false;
    if (clickOnSelected) {
        // A click on the line that is already selected reads it again, as a list box does:
        // the way to bring the editor back in line with a line edited as raw text.
        QTableView::mouseReleaseEvent(event);
        DispatchNotify(OnClick, this);
        return;
    }
    NotifyIfUserMoved([&] { QTableView::mouseReleaseEvent(event); });
}

void ListBox::SelectByUser(int row) {
    NotifyIfUserMoved([&] {
        const QModelIndex line = model_->index(row);
        selectionModel()->setCurrentIndex(line, QItemSelectionModel::ClearAndSelect |
                                                    QItemSelectionModel::Rows);
        scrollTo(line);
    });
}

void ListBox::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const int count = static_cast<int>(Count());
    if (count > 0 && (key == Qt::Key_Home || key == Qt::Key_End) &&
        event->modifiers() == Qt::NoModifier) {
        // In a one-column table Home and End would move within the row; and with no line
        // selected the view's current row is already the first one, unselected, so a move to it
        // would select nothing. Go to the first or last line, as in a list box.
        SelectByUser(key == Qt::Key_Home ? 0 : count - 1);
        return;
    }
    if (ItemIndex() < 0 && count > 0 &&
        (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
         key == Qt::Key_PageDown)) {
        // With no line selected these keys start from the first line, as in a list box; the
        // view would step from its current row, which it sets to the first one unselected.
        SelectByUser(0);
        return;
    }
    NotifyIfUserMoved([&] { QTableView::keyPressEvent(event); });
}

void ListBox::keyboardSearch(const QString& typed) {
    if (typed.isEmpty() || Count() == 0) {
        return;
    }
    // Keys typed in quick succession make one prefix, as in a list box.
    const bool goesOn =
        typedAt_.isValid() && typedAt_.elapsed() <= QApplication::keyboardInputInterval();
    typed_ = goesOn ? typed_ + typed : typed;
    typedAt_.start();
    const std::string prefix = FromQt(typed_);
    // A longer prefix may still fit the selected line; a new one looks from the next line on.
    const std::size_t from =
        ItemIndex() < 0 ? 0 : static_cast<std::size_t>(ItemIndex()) + (goesOn ? 0 : 1);
    const std::optional<std::size_t> found =
        FindLineStartingWith(Lines(), prefix, from, CodePageLeadBytes(), CodePageCaseFold());
    if (found) {
        const QModelIndex line = model_->index(static_cast<int>(*found));
        selectionModel()->setCurrentIndex(line, QItemSelectionModel::ClearAndSelect |
                                                    QItemSelectionModel::Rows);
        scrollTo(line);
    }
}

} // namespace Tallyforge
