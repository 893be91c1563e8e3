#pragma once
// The error report: every failure that ends a handler is shown as one modal message box with
// the stop icon and a single OK button, captioned with the application title.

#include "core/exceptions.h"

#include <functional>
#include <string>

namespace Tallyforge {

// The title that names the program on the task bar and captions every error report. Kept here
// rather than in QGuiApplication::applicationDisplayName, which Qt would append to every window
// caption.
void SetApplicationTitle(std::string title);
const std::string& ApplicationTitle();

// A non-empty message whose last byte comes after '.' gets a full stop; any other is shown as it
// is.
std::string ErrorReportText(const std::string& message);

// Shows the report for a message (the full-stop rule applied), its bytes read as the encoding
// says. Blocks until the user closes it.
void ShowErrorReport(const std::string& message,
                     MessageEncoding encoding = MessageEncoding::CodePage);
// The same for a failure, with the system's reason for it, when it has one, as the box's second
// line ("No such file or directory", "Permission denied").
void ShowErrorReport(const Exception& failure);

// The system's words for its error code (errno; GetLastError on Windows), in UTF-8; empty for 0.
std::string SystemErrorText(int code);

// What actually displays a report: by default a QMessageBox. Tests swap in a recorder. It gets
// the caption, the text and the system's reason (empty when there is none) as they are shown,
// in UTF-8. A recorder of caption and text alone may be set too.
using ErrorReportDisplay = std::function<void(const std::string& caption, const std::string& text,
                                              const std::string& reason)>;
using ErrorReportTextDisplay =
    std::function<void(const std::string& caption, const std::string& text)>;
ErrorReportDisplay SetErrorReportDisplay(ErrorReportDisplay display);
ErrorReportDisplay SetErrorReportDisplay(ErrorReportTextDisplay display);
// Back to the message box.
ErrorReportDisplay SetErrorReportDisplay(std::nullptr_t);

} // namespace Tallyforge
