#include "core/edithistory.h"

namespace Tallyforge {

namespace {

// A source that merges with nothing: insertions and deletions are steps of their own.
constexpr int kAlone = -1;

} // namespace

void EditHistory::RecordReplace(std::size_t index, std::string before, std::string after,
                                int source) {
    if (!sealed_ && position_ > 0 && position_ == steps_.size() && source != kAlone) {
        Step& top = steps_.back();
        if (top.change.kind == Change::Kind::Replace && top.change.index == index &&
            top.source == source) {
            top.change.after = std::move(after);
            if (top.change.after == top.change.before) {
                // Back to where the step began: nothing of it is left.
                steps_.pop_back();
                --position_;
                sealed_ = true;
            }
            return;
        }
    }
    if (before == after) {
        return;
    }
    Push({Change::Kind::Replace, index, std::move(before), std::move(after), LineBreak::None,
          std::nullopt},
         source);
}

void EditHistory::RecordInsert(std::size_t index, std::string text, LineBreak lineBreak,
                               std::optional<BreakChange> lineBefore) {
    Push({Change::Kind::Insert, index, std::string(), std::move(text), lineBreak, lineBefore},
         kAlone);
    sealed_ = true;
}

void EditHistory::RecordDelete(std::size_t index, std::string text, LineBreak lineBreak) {
    Push({Change::Kind::Delete, index, std::move(text), std::string(), lineBreak, std::nullopt},
         kAlone);
    sealed_ = true;
}

void EditHistory::Push(Change change, int source) {
    // A change after an undo drops what could have been redone, and with it a saved state that
    // lay there.
    steps_.resize(position_);
    if (saved_ && *saved_ > position_) {
        saved_.reset();
    }
    steps_.push_back({std::move(change), source});
    ++position_;
    sealed_ = false;
}

std::optional<EditHistory::Change> EditHistory::Undo() {
    sealed_ = true;
    if (position_ == 0) {
        return std::nullopt;
    }
    --position_;
    return steps_[position_].change;
}

std::optional<EditHistory::Change> EditHistory::Redo() {
    sealed_ = true;
    if (position_ == steps_.size()) {
        return std::nullopt;
    }
    return steps_[position_++].change;
}

void EditHistory::Clear() {
    steps_.clear();
    steps_.shrink_to_fit();
    position_ = 0;
    saved_ = 0;
    sealed_ = true;
}

void EditHistory::MarkSaved() noexcept {
    saved_ = position_;
    sealed_ = true;
}

} // namespace Tallyforge
