/*
 * Gives each ListBox an accessible interface of role List whose children are its lines, one
 * AccessibleLine per row. A line is created the first time a client asks for its row and is
 * registered with Qt, which gives it an id. The parent keeps a map from row to id, so the same row
 * yields the same interface and indexOfChild can find it; it deletes every registered line when it
 * goes. Each line reads its text, place and state from the ListBox at each call, so a line whose
 * row has gone reports itself invalid. InstallAccessibleLines registers the factory the first time
 * it is called.
 */
#include "toolkit/accessiblelines.h"

#include "toolkit/bytes.h"
#include "toolkit/listbox.h"

#include <QAccessibleWidget>
#include <QHeaderView>

#include <algorithm>
#include <unordered_map>

namespace Tallyforge {

namespace {

// A line is read as a screen reader reads a list item; a huge line is cut as the list draws it.
constexpr std::size_t kReadBytes = 4096;

class AccessibleLine : public QAccessibleInterface {
public:
    AccessibleLine(ListBox* list, int row) : list_(list), row_(row) {}

    bool isValid() const override {
        // A row past the end, after the list shrank, makes the line invalid; a negative row turns
        // into a huge size_t and fails the test too.
        return list_ != nullptr && static_cast<std::size_t>(row_) < list_->Count();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_->window()->windowHandle(); }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(list_);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name || !isValid()) {
            return {};
        }
        const std::string_view line = list_->Line(static_cast<std::size_t>(row_));
        // Only the first kReadBytes bytes are decoded: a 10000-byte line is read as its first
        // 4096.
        return ToQt(line.substr(0, std::min(line.size(), kReadBytes)));
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        const QRect shown = list_->visualRect(list_->model()->index(row_, 0));
        // visualRect is in viewport coordinates, while an accessible rect is in screen
        // coordinates, so its top-left is mapped to global.
        return QRect(list_->viewport()->mapToGlobal(shown.topLeft()), shown.size());
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        state.selectable = true;
        state.focusable = true;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selected = list_->ItemIndex() == row_;
        state.focused = state.selected && list_->hasFocus();
        const QRect shown = list_->visualRect(list_->model()->index(row_, 0));
        // A row scrolled out of the viewport is reported invisible.
        state.invisible = !list_->viewport()->rect().intersects(shown);
        return state;
    }

private:
    ListBox* list_;
    int row_;
};

class AccessibleLines : public QAccessibleWidget {
public:
    explicit AccessibleLines(ListBox* list) : QAccessibleWidget(list, QAccessible::List) {}
    ~AccessibleLines() override {
        // Registered lines are deleted through Qt by their id, not with delete.
        for (const auto& [row, id] : rows_) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }
    AccessibleLines(const AccessibleLines&) = delete;
    AccessibleLines& operator=(const AccessibleLines&) = delete;

    int childCount() const override { return static_cast<int>(List()->Count()); }

    // Child i is line i: the index the view itself gives in its focus and selection events
    // when it has no headers.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        const auto cached = rows_.find(index);
        if (cached != rows_.end()) {
            return QAccessible::accessibleInterface(cached->second);
        }
        auto* line = new AccessibleLine(List(), index);
        // The id is kept so that the next request for this row returns this same object from Qt's
        // cache.
        rows_[index] = QAccessible::registerAccessibleInterface(line);
        return line;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        for (const auto& [row, id] : rows_) {
            if (QAccessible::accessibleInterface(id) == child) {
                return row;
            }
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint at = List()->viewport()->mapFromGlobal(QPoint(x, y));
        // rowAt takes a viewport y and gives -1 below the last line, which yields no child.
        const int row = List()->rowAt(at.y());
        return row < 0 ? nullptr : child(row);
    }

private:
    ListBox* List() const { return static_cast<ListBox*>(widget()); }

    mutable std::unordered_map<int, QAccessible::Id> rows_;
};

QAccessibleInterface* LinesFactory(const QString&, QObject* object) {
    if (auto* list = qobject_cast<ListBox*>(object)) {
        return new AccessibleLines(list);
    }
    return nullptr;
}

} // namespace

void InstallAccessibleLines() {
    // The static's initializer runs once, so repeated calls install the factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(LinesFactory);
        return true;
    }();
    (void)installed;
}

} // namespace Tallyforge
