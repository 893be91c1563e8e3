#include "toolkit/digitsprompt.h"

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

std::optional<QString> ShowDigitsWindow(const QString& caption, const QString& label) {
    QDialog window(QApplication::activeWindow());
    window.setObjectName("DigitsPrompt");
    window.setWindowTitle(caption);
    window.setAccessibleName(caption);
    auto* text = new QLabel(label, &window);
    auto* edit = new QLineEdit(&window);
    edit->setObjectName("Digits");
    text->setBuddy(edit);
    edit->setAccessibleName(QString(label).remove(u'&').remove(u':'));
    // Only the ASCII digits: \d would take the digits of every script.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,10}"_s), edit));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setEnabled(false);
    QObject::connect(edit, &QLineEdit::textChanged, ok,
                     [ok](const QString& digits) { ok->setEnabled(!digits.isEmpty()); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(text);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    window.setWindowModality(Qt::ApplicationModal);
    if (window.exec() != QDialog::Accepted || edit->text().isEmpty()) {
        return std::nullopt;
    }
    return edit->text();
}

DigitsPrompt& CurrentPrompt() {
    static DigitsPrompt prompt;
    return prompt;
}

} // namespace

std::optional<QString> AskDigits(const QString& caption, const QString& label) {
    if (CurrentPrompt()) {
        return CurrentPrompt()(caption);
    }
    return ShowDigitsWindow(caption, label);
}

DigitsPrompt SetDigitsPrompt(DigitsPrompt prompt) {
    return std::exchange(CurrentPrompt(), std::move(prompt));
}

} // namespace Tallyforge
