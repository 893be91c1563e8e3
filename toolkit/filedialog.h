#pragma once
// The open and save dialogs behind a small interface, so tests can script the answers
// (tests/support/scripteddialog.h).

#include "toolkit/filepath.h"

class QWidget;

namespace Tallyforge {

class FileDialog {
public:
    virtual ~FileDialog() = default;
    // True when the user confirmed a file name; false on Cancel, on closing and on failure.
    virtual bool Execute() = 0;
    // The full path confirmed by the last successful Execute, with its bytes as the dialog had
    // them.
    virtual FilePath FileName() const = 0;
};

// The system's dialog: every file listed, no default extension, no overwrite question, the
// name need not exist, modal to the whole program. It proposes the path it last confirmed. It
// never looks inside a file to pick an icon or a type: reading a file such as /proc/kmsg
// would block the dialog for good. What it remembers (that path, and the folder history all
// these dialogs share) lives in memory for the run only; see KeepNoDialogSettings for Qt's own
// settings of the dialog.
class SystemFileDialog : public FileDialog {
public:
    enum class Kind { Open, Save };
    explicit SystemFileDialog(Kind kind) : kind_(kind) {}

    bool Execute() override;
    FilePath FileName() const override { return fileName_; }

private:
    Kind kind_;
    FilePath fileName_;
};

// Qt's file dialog reads its settings (last folder, history, side bar, view) from the user's
// settings when it is made and writes them back when it goes. Called once at start, before the
// first dialog, this keeps them nowhere: outside Windows, QSettings' paths lead to a folder that
// cannot exist. (On Windows each SystemFileDialog puts the registry key they are in back as it
// was.)
void KeepNoDialogSettings();

} // namespace Tallyforge
