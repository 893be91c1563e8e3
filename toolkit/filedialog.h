#pragma once
// The open and save dialogs behind a small interface, so tests can script the answers.

#include "toolkit/filepath.h"

#include <deque>
#include <optional>

class QWidget;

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

    // Tests run offscreen with Qt's own dialog, whose widgets they can drive.
    static void UseQtDialogs(bool use);

private:
    Kind kind_;
    FilePath fileName_;
};

// Answers queued by a test: a path is confirmed, std::nullopt is a Cancel. With no answer left
// it cancels, and counts the call as unexpected.
class ScriptedFileDialog : public FileDialog {
public:
    void Next(const FilePath& path) { answers_.emplace_back(path); }
    void NextCancel() { answers_.emplace_back(std::nullopt); }

    bool Execute() override;
    FilePath FileName() const override { return fileName_; }

    int Executions() const { return executions_; }
    int Unexpected() const { return unexpected_; }
    bool Drained() const { return answers_.empty(); }

private:
    std::deque<std::optional<FilePath>> answers_;
    FilePath fileName_;
    int executions_ = 0;
    int unexpected_ = 0;
};
