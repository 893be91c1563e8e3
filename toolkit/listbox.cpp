#include "toolkit/listbox.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

ListBox::ListBox(QWidget* parent, const QString& name)
    : QTableView(parent), model_(new LineModel(this)) {
    setObjectName(name);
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

void ListBox::InsertLine(std::size_t index, std::string text) {
    const QSignalBlocker blocker(selectionModel());
    model_->InsertLine(index, std::move(text));
}

void ListBox::DeleteLine(std::size_t index) {
    const QSignalBlocker blocker(selectionModel());
    model_->DeleteLine(index);
}

void ListBox::SetLines(LineStore lines) {
    model_->SetLines(std::move(lines));
    selectionModel()->clear();
}

template <typename Action> void ListBox::notifyIfUserMoved(Action action) {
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
                notifyIfUserMoved([&] {
                    selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
                });
            }
        }
        pressedOnSelected_ = false;
        return;
    }
    notifyIfUserMoved([&] { QTableView::mousePressEvent(event); });
    pressedOnSelected_ = before >= 0 && ItemIndex() == before &&
                         indexAt(event->position().toPoint()).row() == before;
}

void ListBox::mouseMoveEvent(QMouseEvent* event) {
    notifyIfUserMoved([&] { QTableView::mouseMoveEvent(event); });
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
    notifyIfUserMoved([&] { QTableView::mouseReleaseEvent(event); });
}

void ListBox::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (ItemIndex() < 0 && Count() > 0 &&
        (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
         key == Qt::Key_PageDown)) {
        // With no line selected these keys start from the first line, as in a list box; the
        // view would step from its current row, which it sets to the first one unselected.
        notifyIfUserMoved([&] {
            const QModelIndex first = model_->index(0);
            selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
            scrollTo(first);
        });
        return;
    }
    if ((key == Qt::Key_Home || key == Qt::Key_End) && event->modifiers() == Qt::NoModifier) {
        // In a one-column table Home and End would move within the row: go to the first or
        // last line, as in a list box.
        QKeyEvent toLine(event->type(), event->key(), Qt::ControlModifier, event->text(),
                         event->isAutoRepeat(), static_cast<quint16>(event->count()));
        notifyIfUserMoved([&] { QTableView::keyPressEvent(&toLine); });
        return;
    }
    notifyIfUserMoved([&] { QTableView::keyPressEvent(event); });
}
