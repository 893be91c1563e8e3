#include "toolkit/linemodel.h"

#include "core/exceptions.h"
#include "toolkit/bytes.h"

#include <algorithm>
#include <string>

namespace Tallyforge {

namespace {
// A line is drawn in a narrow list: converting more than this of a huge line on every paint
// would only cost time.
constexpr std::size_t kShownBytes = 4096;
} // namespace

int LineModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant LineModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() ||
        static_cast<std::size_t>(index.row()) >= lines_.size()) {
        return {};
    }
    const std::string_view line = lines_.Line(static_cast<std::size_t>(index.row()));
    return ToQt(line.substr(0, std::min(line.size(), kShownBytes)));
}

void LineModel::SetLines(LineStore lines) {
    beginResetModel();
    lines_ = std::move(lines);
    endResetModel();
}

void LineModel::ReplaceLine(std::size_t index, std::string text) {
    lines_.ReplaceLine(index, std::move(text));
    const QModelIndex changed = this->index(static_cast<int>(index));
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void LineModel::InsertLine(std::size_t index, std::string text, LineBreak lineBreak) {
    if (index > lines_.size()) {
        throw ERangeError("List index out of bounds (" + std::to_string(index) + ")");
    }
    // What can fail comes before the views are told: once told, the row must come.
    lines_.Reserve(lines_.size() + 1);
    const int row = static_cast<int>(index);
    beginInsertRows({}, row, row);
    lines_.InsertLine(index, std::move(text), lineBreak);
    endInsertRows();
}

void LineModel::SetBreak(std::size_t index, LineBreak lineBreak) {
    lines_.SetBreak(index, lineBreak);
}

void LineModel::DeleteLine(std::size_t index) {
    if (index >= lines_.size()) {
        throw ERangeError("List index out of bounds (" + std::to_string(index) + ")");
    }
    const int row = static_cast<int>(index);
    beginRemoveRows({}, row, row);
    lines_.DeleteLine(index);
    endRemoveRows();
}

} // namespace Tallyforge
