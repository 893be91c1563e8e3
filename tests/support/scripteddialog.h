#pragma once
// A file dialog whose answers a test queues: a path is confirmed, std::nullopt is a Cancel.
// With no answer left it cancels, and counts the call as unexpected.

#include "toolkit/filedialog.h"

#include <deque>
#include <optional>

namespace Tallyforge {

class ScriptedFileDialog : public FileDialog {
public:
    void Next(const FilePath& path) { answers_.emplace_back(path); }
    void NextCancel() { answers_.emplace_back(std::nullopt); }

    bool Execute() override {
        ++executions_;
        if (answers_.empty()) {
            ++unexpected_;
            return false;
        }
        const std::optional<FilePath> answer = answers_.front();
        answers_.pop_front();
        if (!answer) {
            return false;
        }
        fileName_ = *answer;
        return true;
    }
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

} // namespace Tallyforge
