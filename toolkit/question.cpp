/*
 * Asks the user questions in modal message boxes captioned with the application title, through
 * swappable display functions. Each kind of question has one function-local static display, which
 * starts as its message box. AskYesNo and AskSaveDiscardCancel call whichever display is current.
 * The Set functions replace it and hand back the one they replaced. Caption and text pass to a
 * display as UTF-8 std::string and are turned back into QString inside the box.
 */
#include "toolkit/question.h"

#include "toolkit/bytes.h"
#include "toolkit/errorreport.h"
#include "toolkit/titlebar.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace Tallyforge {

namespace {

// Parented to the active window, so the box comes up over it.
bool ShowQuestionBox(const std::string& caption, const std::string& text) {
    QMessageBox box(QMessageBox::Question, QString::fromStdString(caption),
                    QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::No);
    box.setTextFormat(Qt::PlainText); // a line may hold '<': never read it as markup
    box.setWindowModality(Qt::ApplicationModal);
    UseDialogTitleBar(box);
    // Only a Yes button press gives true; any other way of closing the box counts as No.
    return box.exec() == QMessageBox::Yes;
}

SaveAnswer ShowSaveQuestionBox(const std::string& caption, const std::string& text) {
    using namespace Qt::StringLiterals;
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(caption),
                    QString::fromStdString(text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    // The texts are the program's own, whatever the theme would call these buttons.
    QPushButton* save = box.addButton(u"&Save"_s, QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(u"&Discard"_s, QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(u"Cancel"_s, QMessageBox::RejectRole);
    save->setObjectName("Save");
    discard->setObjectName("Discard");
    cancel->setObjectName("Cancel");
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    UseDialogTitleBar(box);
    box.exec();
    // The custom buttons carry no standard code for exec to return, so the clicked button pointer
    // decides the answer.
    if (box.clickedButton() == save) {
        return SaveAnswer::Save;
    }
    // Anything but Save or Discard, such as Esc, the close button or no click at all, counts as
    // Cancel.
    return box.clickedButton() == discard ? SaveAnswer::Discard : SaveAnswer::Cancel;
}

SaveQuestionDisplay& CurrentSaveDisplay() {
    // Built at the first call, so the default exists before any Set call, whatever order static
    // objects start in.
    static SaveQuestionDisplay display = ShowSaveQuestionBox;
    return display;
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

SaveAnswer AskSaveDiscardCancel(const QString& text) {
    return CurrentSaveDisplay()(ToQt(ApplicationTitle()).toStdString(), text.toStdString());
}

SaveQuestionDisplay SetSaveQuestionDisplay(SaveQuestionDisplay display) {
    // The moved-from slot is overwritten at once. An empty display puts the message box back
    // rather than leaving nothing to call.
    SaveQuestionDisplay previous = std::move(CurrentSaveDisplay());
    CurrentSaveDisplay() = display ? std::move(display) : SaveQuestionDisplay(ShowSaveQuestionBox);
    return previous;
}

QuestionDisplay SetQuestionDisplay(QuestionDisplay display) {
    QuestionDisplay previous = std::move(CurrentDisplay());
    CurrentDisplay() = display ? std::move(display) : QuestionDisplay(ShowQuestionBox);
    return previous;
}

} // namespace Tallyforge
