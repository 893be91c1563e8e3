#include "toolkit/question.h"

#include "toolkit/bytes.h"
#include "toolkit/errorreport.h"

#include <QMessageBox>

namespace {

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool ShowQuestionBox(const std::string& caption, const std::string& text) {
    QMessageBox box(QMessageBox::Question, fromUtf8(caption), fromUtf8(text),
                    QMessageBox::Yes | QMessageBox::No);
    box.setTextFormat(Qt::PlainText); // a path may hold '<': never read it as markup
    box.setDefaultButton(QMessageBox::No);
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec() == QMessageBox::Yes;
}

QuestionDisplay& CurrentDisplay() {
    static QuestionDisplay display = ShowQuestionBox;
    return display;
}

} // namespace

bool AskYesNo(const std::string& question) {
    // The title is the program's own text, bytes like the rest.
    return CurrentDisplay()(ToQt(ApplicationTitle()).toStdString(), question);
}

QuestionDisplay SetQuestionDisplay(QuestionDisplay display) {
    QuestionDisplay previous = std::move(CurrentDisplay());
    CurrentDisplay() = display ? std::move(display) : QuestionDisplay(ShowQuestionBox);
    return previous;
}
