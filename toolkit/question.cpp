#include "toolkit/question.h"

#include "toolkit/bytes.h"
#include "toolkit/errorreport.h"
#include "toolkit/titlebar.h"

#include <QApplication>
#include <QMessageBox>

#include <utility>

namespace Tallyforge {

namespace {

bool ShowQuestionBox(const std::string& caption, const std::string& text) {
    QMessageBox box(QMessageBox::Question, QString::fromStdString(caption),
                    QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::No);
    box.setTextFormat(Qt::PlainText); // a line may hold '<': never read it as markup
    box.setWindowModality(Qt::ApplicationModal);
    UseDialogTitleBar(box);
    return box.exec() == QMessageBox::Yes;
}

QuestionDisplay& CurrentDisplay() {
    static QuestionDisplay display = ShowQuestionBox;
    return display;
}

} // namespace

bool AskYesNo(const QString& text) {
    // The title is the program's own text, bytes like the rest.
    return CurrentDisplay()(ToQt(ApplicationTitle()).toStdString(), text.toStdString());
}

QuestionDisplay SetQuestionDisplay(QuestionDisplay display) {
    QuestionDisplay previous = std::move(CurrentDisplay());
    CurrentDisplay() = display ? std::move(display) : QuestionDisplay(ShowQuestionBox);
    return previous;
}

} // namespace Tallyforge
