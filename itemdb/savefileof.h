#pragma once
// What a system's file of the save looks like as each kind of SaveFile: the system's own file
// (PosixFile, WindowsFile) does the writing, and its folder answers what the kind asks. Each
// system's steps derive their new text, target and backup files from this, once for all kinds.

#include "itemdb/savesteps.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

namespace Tallyforge {

// `File` writes (Write, Rewind, Finish, Identity(wholeSeconds)); `Folder` is the folder it
// belongs to, which outlives it and says how the steps were built (Choice()).
template <class Kind, class File, class Folder> class SaveFileOf : public Kind {
public:
    SaveFileOf(std::unique_ptr<File> file, Folder& folder)
        : file_(std::move(file)), folder_(folder) {}

    bool Write(const char* bytes, std::size_t size) override { return file_->Write(bytes, size); }
    bool Rewind() override { return file_->Rewind(); }
    bool Finish() override { return file_->Finish(); }
    std::optional<FileIdentity> Identity() override {
        return file_->Identity(folder_.Choice().wholeSecondTimes);
    }

protected:
    std::unique_ptr<File> file_;
    Folder& folder_;
};

} // namespace Tallyforge
