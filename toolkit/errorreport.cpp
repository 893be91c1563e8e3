#include "toolkit/errorreport.h"

#include "toolkit/bytes.h"

#include <QApplication>
#include <QMessageBox>

namespace {

std::string& Title() {
    static std::string title;
    return title;
}

void ShowMessageBox(const std::string& caption, const std::string& text) {
    QMessageBox box(QMessageBox::Critical, ToQt(caption), ToQt(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText); // a line may hold '<': never read it as markup
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

ErrorReportDisplay& CurrentDisplay() {
    static ErrorReportDisplay display = ShowMessageBox;
    return display;
}

} // namespace

void SetApplicationTitle(std::string title) {
    Title() = std::move(title);
}

const std::string& ApplicationTitle() {
    return Title();
}

std::string ErrorReportText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        return message + '.';
    }
    return message;
}

void ShowErrorReport(const std::string& message) {
    CurrentDisplay()(ApplicationTitle(), ErrorReportText(message));
}

ErrorReportDisplay SetErrorReportDisplay(ErrorReportDisplay display) {
    ErrorReportDisplay previous = std::move(CurrentDisplay());
    CurrentDisplay() = display ? std::move(display) : ErrorReportDisplay(ShowMessageBox);
    return previous;
}
