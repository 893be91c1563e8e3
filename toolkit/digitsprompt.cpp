/*
 * AskDigits asks through a swapped-in prompt when one is set, and otherwise through a modal window
 * built by ShowDigitsWindow. In the window, OK is enabled only while the edit holds digits, and
 * the check runs when OK is pressed: a refusal keeps the window open with the reason shown under
 * the edit, and that reason clears at the user's next edit. With a swapped-in prompt the check
 * runs on the returned answer, and a refused answer comes back as nothing. SetDigitsPrompt
 * exchanges the stored prompt and returns the old one.
 */
#include "toolkit/digitsprompt.h"

#include "toolkit/beep.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <utility>

namespace Tallyforge {

using namespace Qt::StringLiterals;

namespace {

std::optional<QString> ShowDigitsWindow(const QString& caption, const QString& label,
                                        const DigitsCheck& check) {
    QDialog window(QApplication::activeWindow());
    window.setObjectName("DigitsPrompt");
    window.setWindowTitle(caption);
    window.setAccessibleName(caption);
    auto* text = new QLabel(label, &window);
    auto* edit = new QLineEdit(&window);
    edit->setObjectName("Digits");
    text->setBuddy(edit);
    // The accessible name drops the mnemonic marker and the colon, so that a label "&Count:" is
    // read as "Count".
    edit->setAccessibleName(QString(label).remove(u'&').remove(u':'));
    // Only the ASCII digits: \d would take the digits of every script.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,10}"_s), edit));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setEnabled(false);
    QObject::connect(edit, &QLineEdit::textChanged, ok,
                     [ok](const QString& digits) { ok->setEnabled(!digits.isEmpty()); });
    // Why the digits were not taken, said in the window itself so that the next try is one
    // retype away.
    auto* complaint = new QLabel(&window);
    complaint->setObjectName("DigitsComplaint");
    complaint->setAccessibleName(u"Problem"_s);
    QObject::connect(edit, &QLineEdit::textEdited, complaint, &QLabel::clear);
    // Captures the locals by reference, which holds because exec below runs the window to its end
    // inside this function. Returning without accept is what keeps the window open after a
    // refusal.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, [&] {
        if (check) {
            if (const std::optional<QString> wrong = check(edit->text())) {
                complaint->setText(*wrong);
                complaint->setAccessibleDescription(*wrong);
                Beep();
                edit->setFocus(Qt::OtherFocusReason);
                edit->selectAll();
                return;
            }
        }
        window.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(text);
    layout->addWidget(edit);
    layout->addWidget(complaint);
    layout->addWidget(buttons);
    window.setWindowModality(Qt::ApplicationModal);
    // An accepted window with an empty edit also yields nothing, matching the rule that OK needs
    // digits.
    if (window.exec() != QDialog::Accepted || edit->text().isEmpty()) {
        return std::nullopt;
    }
    return edit->text();
}

// A function-local static, made on first use; it starts empty, which means the window asks.
DigitsPrompt& CurrentPrompt() {
    static DigitsPrompt prompt;
    return prompt;
}

} // namespace

std::optional<QString> AskDigits(const QString& caption, const QString& label,
                                 const DigitsCheck& check) {
    if (CurrentPrompt()) {
        std::optional<QString> digits = CurrentPrompt()(caption);
        // The check gives a reason when the digits are wrong, and a wrong answer is treated as
        // Cancel. Unlike in the window, nothing is shown and no retry follows.
        if (digits && check && check(*digits)) {
            return std::nullopt;
        }
        return digits;
    }
    return ShowDigitsWindow(caption, label, check);
}

DigitsPrompt SetDigitsPrompt(DigitsPrompt prompt) {
    return std::exchange(CurrentPrompt(), std::move(prompt));
}

} // namespace Tallyforge
