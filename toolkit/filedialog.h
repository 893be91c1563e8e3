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
// would block the dialog for good.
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

} // namespace Tallyforge
