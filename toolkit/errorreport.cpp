#include "toolkit/errorreport.h"

#include "toolkit/bytes.h"

#include <QApplication>
#include <QMessageBox>

namespace {

std::string& Title() {
    static std::string title;
    return title;
}

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void ShowMessageBox(const std::string& caption, const std::string& text) {
    QMessageBox box(QMessageBox::Critical, fromUtf8(caption), fromUtf8(text), QMessageBox::Ok);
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

void ShowErrorReport(const std::string& message, MessageEncoding encoding) {
    const std::string text = ErrorReportText(message);
    // The title is the program's own text, bytes like the rest.
    const std::string caption = ToQt(ApplicationTitle()).toStdString();
    CurrentDisplay()(caption, encoding == MessageEncoding::Utf8 ? text : ToQt(text).toStdString());
}

ErrorReportDisplay SetErrorReportDisplay(ErrorReportDisplay display) {
    ErrorReportDisplay previous = std::move(CurrentDisplay());
    CurrentDisplay() = display ? std::move(display) : ErrorReportDisplay(ShowMessageBox);
    return previous;
}
