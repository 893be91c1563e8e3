#pragma once
// The list's model over the item DB lines. Rows become QString only when the view draws them.

#include "core/linestore.h"

#include <QAbstractListModel>

namespace Tallyforge {

class LineModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const LineStore& Lines() const { return lines_; }
    // Replaces every line at once: views see one reset, so the list is redrawn once.
    void SetLines(LineStore lines);
    void ReplaceLine(std::size_t index, std::string text);
    // A new line at `index` (size() appends), or one line fewer: views move their rows along.
    void InsertLine(std::size_t index, std::string text, LineBreak lineBreak);
    void DeleteLine(std::size_t index);
    // Another break for one line: nothing shown changes.
    void SetBreak(std::size_t index, LineBreak lineBreak);

private:
    LineStore lines_;
};

} // namespace Tallyforge
