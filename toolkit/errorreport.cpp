#include "toolkit/errorreport.h"

#include "toolkit/bytes.h"
#include "toolkit/titlebar.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace Tallyforge {

namespace {

// The box is at least as wide as its caption needs in the title bar.
void ReserveCaptionWidth(QMessageBox& box) {
    // QMessageBox fixes its own size from its layout's minimum, so a minimum width set on the box
    // is lost; a spacer in the layout is what it takes into account.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) {
        return;
    }
    grid->addItem(new QSpacerItem(TitleBarWidth(box), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

std::string& Title() {
    static std::string title;
    return title;
}

QString Utf8ToQt(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void ShowMessageBox(const std::string& caption, const std::string& text,
                    const std::string& reason) {
    QMessageBox box(QMessageBox::Critical, Utf8ToQt(caption), Utf8ToQt(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText); // a line may hold '<': never read it as markup
    if (!reason.empty()) {
        box.setInformativeText(Utf8ToQt(reason)); // the system's words: no markup
    }
    box.setWindowModality(Qt::ApplicationModal);
    UseDialogTitleBar(box); // also before the main window exists, when it has no owner
    ReserveCaptionWidth(box);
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

namespace {

void ShowReport(const std::string& message, MessageEncoding encoding, const std::string& reason) {
    const std::string text = ErrorReportText(message);
    // The title is the program's own text, bytes like the rest.
    const std::string caption = ToQt(ApplicationTitle()).toStdString();
    CurrentDisplay()(caption, encoding == MessageEncoding::Utf8 ? text : ToQt(text).toStdString(),
                     reason);
}

} // namespace

void ShowErrorReport(const std::string& message, MessageEncoding encoding) {
    ShowReport(message, encoding, std::string());
}

void ShowErrorReport(const Exception& failure) {
    ShowReport(failure.Message(), failure.Encoding(), SystemErrorText(failure.SystemError()));
}

// The system's own text for its codes: Qt asks the system in its own encoding (strerror under
// the locale; FormatMessageW on Windows).
std::string SystemErrorText(int code) {
    if (code == 0) {
        return std::string();
    }
    return qt_error_string(code).toUtf8().toStdString();
}

ErrorReportDisplay SetErrorReportDisplay(ErrorReportDisplay display) {
    ErrorReportDisplay previous = std::move(CurrentDisplay());
    CurrentDisplay() = display ? std::move(display) : ErrorReportDisplay(ShowMessageBox);
    return previous;
}

ErrorReportDisplay SetErrorReportDisplay(ErrorReportTextDisplay display) {
    if (!display) {
        return SetErrorReportDisplay(nullptr);
    }
    return SetErrorReportDisplay(ErrorReportDisplay(
        [display = std::move(display)](const std::string& caption, const std::string& text,
                                       const std::string&) { display(caption, text); }));
}

ErrorReportDisplay SetErrorReportDisplay(std::nullptr_t) {
    return SetErrorReportDisplay(ErrorReportDisplay());
}

} // namespace Tallyforge
