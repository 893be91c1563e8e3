#pragma once
// The item list: one column of lines that looks like a list box. A table view with a fixed row
// height is used because a list view lays out every row again whenever one line changes.
// Rules: only a selection made by the user (mouse or keyboard) notifies OnClick, after the
// selection moved, and so does a click on the line already selected; SetItemIndex and
// ReplaceLine notify nothing and keep the selection; so do InsertLine and DeleteLine, which
// keep the selected line selected where it moves. A right click selects as a left click does,
// before any context menu opens.

#include "toolkit/dispatch.h"
#include "toolkit/linemodel.h"

#include <QElapsedTimer>
#include <QTableView>
#include <string>
#include <string_view>

namespace Tallyforge {

class ListBox : public QTableView {
    Q_OBJECT
public:
    ListBox(QWidget* parent, const QString& name);

    // The selected line, -1 when none is.
    int ItemIndex() const;
    void SetItemIndex(int index);

    std::size_t Count() const { return model_->Lines().size(); }
    std::string_view Line(std::size_t index) const { return model_->Lines().Line(index); }
    const LineStore& Lines() const { return model_->Lines(); }
    void ReplaceLine(std::size_t index, std::string text);
    // A new line at `index` (Count() appends) ended by `lineBreak`; the line removed at `index`.
    // Neither selects.
    void InsertLine(std::size_t index, std::string text, LineBreak lineBreak);
    void DeleteLine(std::size_t index);
    // The break that ends a line, which the list does not show.
    LineBreak Break(std::size_t index) const { return model_->Lines().Break(index); }
    void SetBreak(std::size_t index, LineBreak lineBreak);
    // Replaces every line; afterwards no line is selected and the list shows its top.
    void SetLines(LineStore lines);

    void SetItemHeight(int height);

    // Typing selects the next line that begins with what was typed, letters without regard to
    // case, read from the stored bytes (not from the display text, which would be made row by
    // row for millions of rows).
    void keyboardSearch(const QString& typed) override;

    Notify OnClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Qt's own selection setter: out of reach, so that the program selects through
    // SetItemIndex, which notifies nothing.
    using QAbstractItemView::setCurrentIndex;

    template <typename Action> void NotifyIfUserMoved(Action action);
    void SelectByUser(int row);

    LineModel* model_;
    bool pressedOnSelected_ = false;
    QString typed_; // the keyboard search so far
    QElapsedTimer typedAt_;
};

} // namespace Tallyforge
