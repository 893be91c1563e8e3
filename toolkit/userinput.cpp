#include "toolkit/userinput.h"

#include <QLineEdit>

#include <algorithm>
#include <limits>

namespace {

bool HasCharacterWithoutByte(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; });
}

qsizetype FirstLineBreak(const QString& text) {
    const auto found =
        std::find_if(text.begin(), text.end(), [](QChar c) { return c == u'\r' || c == u'\n'; });
    return found == text.end() ? -1 : found - text.begin();
}

qsizetype CommonPrefix(const QString& a, const QString& b) {
    const auto limit = std::min(a.size(), b.size());
    qsizetype n = 0;
    while (n < limit && a[n] == b[n]) {
        ++n;
    }
    return n;
}

} // namespace

UserInput::UserInput(QLineEdit* edit, const QString* before)
    : QValidator(edit), edit_(edit), before_(before) {}

QValidator::State UserInput::validate(QString& input, int& cursor) const {
    if (!edit_->isModified()) {
        return Acceptable; // the program's own text
    }
    if (HasCharacterWithoutByte(input)) {
        return Invalid;
    }
    // The text before the change holds no break, so every break lies in what was just
    // inserted, which ends at the cursor: drop the inserted text from its first break on.
    for (qsizetype brk = FirstLineBreak(input); brk >= 0; brk = FirstLineBreak(input)) {
        const qsizetype end = cursor > brk ? cursor : brk + 1;
        input.remove(brk, end - brk);
        cursor = static_cast<int>(std::min<qsizetype>(cursor, brk));
    }
    if (limit_ < 0 || before_ == nullptr || input.size() <= limit_ ||
        input.size() < before_->size()) {
        return Acceptable;
    }
    // Keep what fits of the inserted text: it runs from where the text first differs from the
    // text before up to the cursor.
    const qsizetype excess = input.size() - limit_;
    const qsizetype after = input.size() - cursor;
    const qsizetype start =
        std::clamp(std::min(CommonPrefix(input, *before_), before_->size() - after), qsizetype{0},
                   qsizetype{cursor});
    if (excess >= cursor - start) {
        return Invalid; // nothing of it fits
    }
    input.remove(cursor - excess, excess);
    cursor -= static_cast<int>(excess);
    return Acceptable;
}

void LiftLengthLimit(QLineEdit* edit) {
    edit->setMaxLength(std::numeric_limits<int>::max());
}
