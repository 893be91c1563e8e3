#include "toolkit/userinput.h"

#include "toolkit/bytes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>

#include <algorithm>
#include <limits>

namespace Tallyforge {

using namespace Qt::StringLiterals;

namespace {

bool dropFromInside = false;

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

qsizetype ByteCount(const QString& text) {
    const std::optional<std::string> bytes = BytesOf(text);
    return bytes ? static_cast<qsizetype>(bytes->size()) : 0;
}

// What the program itself put on the clipboard (and on the X11 selection): text copied from
// one of its edits, whose substitutes stand for bytes of its own lines. The clipboard tells
// who changed it only on some platforms, so a change counts as the program's when the text
// is what the focused edit has selected, which is how a copy or a selection happens.
class OwnClipboard {
public:
    static OwnClipboard& Instance() {
        static OwnClipboard own;
        return own;
    }

    bool Holds(const QString& inserted) const {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        for (const QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
            const QString& own = mode == QClipboard::Clipboard ? clipboard_ : selection_;
            if (!own.isEmpty() && own == clipboard->text(mode) && own.contains(inserted)) {
                return true;
            }
        }
        return false;
    }

private:
    OwnClipboard() {
        QObject::connect(
            QGuiApplication::clipboard(), &QClipboard::changed, [this](QClipboard::Mode mode) {
                const auto* edit = qobject_cast<const QLineEdit*>(QGuiApplication::focusObject());
                const QString text = QGuiApplication::clipboard()->text(mode);
                const bool own =
                    edit != nullptr && edit->hasSelectedText() && edit->selectedText() == text;
                (mode == QClipboard::Selection ? selection_ : clipboard_) = own ? text : QString();
            });
    }

    QString clipboard_;
    QString selection_;
};

bool HoldsSubstitute(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return IsSubstitute(c); });
}

} // namespace

UserInput::UserInput(QLineEdit* edit, const QString* before)
    : QValidator(edit), edit_(edit), before_(before) {
    OwnClipboard::Instance(); // from the first edit on, so that no copy goes unseen
}

void UserInput::SetLimit(int bytes, const QString& subject) {
    limit_ = bytes;
    limitSubject_ = subject;
}

void UserInput::SetRefused(const QString& characters, const QString& why) {
    refused_ = characters;
    refusedWhy_ = why;
}

void UserInput::SetRequiredStart(QChar first, const QString& why) {
    requiredStart_ = first;
    requiredWhy_ = why;
}

QValidator::State UserInput::Refuse(const QString& why) const {
    RefuseInput(edit_, why);
    return Invalid;
}

QValidator::State UserInput::validate(QString& input, int& cursor) const {
    if (!edit_->isModified()) {
        return Acceptable; // the program's own text
    }
    if (before_ != nullptr && input == *before_) {
        return Acceptable; // no change: asked as the focus leaves, or at Enter
    }
    if (const QString why = GateRefusal(); !why.isEmpty()) {
        return Refuse(why);
    }
    const QString notInCodePage = u"This character is not in code page %1"_s.arg(CodePageInUse());
    if (!BytesOf(input)) {
        return Refuse(notInCodePage);
    }
    // The text before the change holds no break, so every break lies in what was just
    // inserted, which ends at the cursor: drop the inserted text from its first break on.
    bool cutAtBreak = false;
    for (qsizetype brk = FirstLineBreak(input); brk >= 0; brk = FirstLineBreak(input)) {
        const qsizetype end = cursor > brk ? cursor : brk + 1;
        input.remove(brk, end - brk);
        cursor = static_cast<int>(std::min<qsizetype>(cursor, brk));
        cutAtBreak = true;
    }
    // What was inserted runs from where the text first differs from the text before up to the
    // cursor.
    const QString before = before_ != nullptr ? *before_ : QString();
    const qsizetype after = input.size() - cursor;
    const qsizetype start = std::clamp(std::min(CommonPrefix(input, before), before.size() - after),
                                       qsizetype{0}, qsizetype{cursor});
    const QString inserted = input.mid(start, cursor - start);
    if (HoldsSubstitute(inserted) && !dropFromInside && !OwnClipboard::Instance().Holds(inserted)) {
        return Refuse(
            notInCodePage); // a substitute from outside: it would stand for a byte nobody had
    }
    if (std::any_of(inserted.begin(), inserted.end(),
                    [this](QChar c) { return refused_.contains(c); })) {
        return Refuse(refusedWhy_);
    }
    if (!requiredStart_.isNull() && !input.isEmpty() && input[0] != requiredStart_) {
        return Refuse(requiredWhy_);
    }
    if (const std::optional<std::string> bytes = BytesOf(input); !bytes || ToQt(*bytes) != input) {
        // After a lone lead byte of a double-byte code page the two would read as one character.
        return Refuse(u"This character would join the byte before it"_s);
    }
    if (cutAtBreak) {
        ShowNote(edit_, u"Only the text before the line break was taken"_s);
    }
    return LimitInserted(input, cursor, start); // its note, if any, says more
}

QValidator::State UserInput::LimitInserted(QString& input, int& cursor, qsizetype start) const {
    if (limit_ < 0 || before_ == nullptr) {
        return Acceptable;
    }
    if (ByteCount(input) <= limit_ || ByteCount(input) < ByteCount(*before_)) {
        return Acceptable;
    }
    const QString full = u"%1 holds at most %2 bytes"_s.arg(limitSubject_).arg(limit_);
    // Keep the whole characters of the inserted text that fit.
    qsizetype room = limit_ - ByteCount(input.left(start)) - ByteCount(input.mid(cursor));
    qsizetype fit = start;
    while (fit < cursor) {
        const qsizetype length =
            input[fit].isHighSurrogate() && fit + 1 < cursor && input[fit + 1].isLowSurrogate() ? 2
                                                                                                : 1;
        const qsizetype size = ByteCount(input.mid(fit, length));
        if (size > room) {
            break;
        }
        room -= size;
        fit += length;
    }
    if (fit == start) {
        return Refuse(full); // nothing of it fits
    }
    input.remove(fit, cursor - fit);
    cursor = static_cast<int>(fit);
    ShowNote(edit_, full + u": the rest was left out"_s);
    return Acceptable;
}

void LiftLengthLimit(QLineEdit* edit) {
    edit->setMaxLength(std::numeric_limits<int>::max());
}

bool& DroppingFromInside() {
    return dropFromInside;
}

} // namespace Tallyforge
