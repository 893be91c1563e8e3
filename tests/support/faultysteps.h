#pragma once
// The save's steps of this system, wrapped so that a test can stop a save at a named step: kill
// the process there, change the files there as another program would, or make the step fail as
// a full disk, an I/O error or a file size limit would. The real steps do all the work; the
// wrapper only asks the hook before each named step.

#include "itemdb/savesteps.h"

#include <functional>
#include <memory>
#include <utility>

namespace Tallyforge {

// The steps where a save can be stopped, in the order a save meets them.
enum class SaveStep {
    Decided,        // the target examined, nothing opened yet
    WriteNewText,   // before each piece of the new file's text
    SyncNewText,    // the new file complete, before it is made durable
    PutInPlace,     // before the last look at the target, and the new file taking its name
    WriteBackup,    // before the backup copy is written
    NameBackup,     // the backup complete, before it gets its name
    OverwriteText,  // before each piece of the text written in place
    FinishInPlace,  // the text written in place, before it is cut and made durable
    RestoreOldText, // the write in place failed: before the old text goes back
    // Moments after which nothing can fail, for another program to change the file there:
    Placed,         // the new file under the target's name (renamed, its folder synced)
    WrittenInPlace, // the text written in place, cut and durable
};

// Called before each step; true makes the step fail.
using SaveStepHook = std::function<bool(SaveStep)>;

namespace FaultySteps {

// What the files and the folder of one save share: the hook, and where the save stands.
struct Save {
    const SaveStepHook& hook;
    int& wholeReads;
    bool decided = false;
    bool newTextComplete = false;
    bool putInPlaceAsked = false;
    bool putInPlaceFails = false;

    bool Fails(SaveStep step) const { return hook && hook(step); }
    void Decide() {
        if (!decided) {
            decided = true;
            Fails(SaveStep::Decided); // a moment to change the files, nothing to fail
        }
    }
    // The step before the new file takes the target's name begins with the last look at the
    // target: asked once, at whichever comes first.
    bool PutInPlaceFails() {
        if (newTextComplete && !putInPlaceAsked) {
            putInPlaceAsked = true;
            putInPlaceFails = Fails(SaveStep::PutInPlace);
        }
        return putInPlaceFails;
    }
};

template <class Kind> class File : public Kind {
public:
    File(std::unique_ptr<Kind> inner, Save& save) : inner_(std::move(inner)), save_(save) {}
    bool Write(const char* bytes, std::size_t size) override { return inner_->Write(bytes, size); }
    bool Rewind() override { return inner_->Rewind(); }
    bool Finish() override { return inner_->Finish(); }
    std::optional<FileIdentity> Identity() override { return inner_->Identity(); }

protected:
    std::unique_ptr<Kind> inner_;
    Save& save_;
};

class FaultyNewText final : public File<NewTextFile> {
public:
    using File::File;
    bool Write(const char* bytes, std::size_t size) override {
        return !save_.Fails(SaveStep::WriteNewText) && inner_->Write(bytes, size);
    }
    bool Finish() override {
        if (save_.Fails(SaveStep::SyncNewText) || !inner_->Finish()) {
            return false;
        }
        save_.newTextComplete = true;
        save_.putInPlaceAsked = false;
        return true;
    }
    bool KeepsAll() override { return inner_->KeepsAll(); }
    bool TakeOverStatus() override { return inner_->TakeOverStatus(); }
    Placed PutInPlace() override {
        if (save_.PutInPlaceFails()) {
            return Placed::Refused;
        }
        const Placed placed = inner_->PutInPlace();
        if (placed == Placed::Done) {
            save_.Fails(SaveStep::Placed); // a moment to change the file, nothing to fail
        }
        return placed;
    }
    std::optional<std::int64_t> PlacedStatusChange() override {
        return inner_->PlacedStatusChange();
    }
};

class FaultyTarget final : public File<TargetFile> {
public:
    using File::File;
    bool Write(const char* bytes, std::size_t size) override {
        return (rewound_ || !save_.Fails(SaveStep::OverwriteText)) && inner_->Write(bytes, size);
    }
    bool Rewind() override {
        rewound_ = true;
        return !save_.Fails(SaveStep::RestoreOldText) && inner_->Rewind();
    }
    bool Finish() override {
        if (rewound_) {
            return inner_->Finish();
        }
        if (save_.Fails(SaveStep::FinishInPlace) || !inner_->Finish()) {
            return false;
        }
        save_.Fails(SaveStep::WrittenInPlace); // a moment to change the file, nothing to fail
        return true;
    }
    std::optional<ByteBuffer> ReadAll() override { return inner_->ReadAll(); }
    bool RoomFor(std::uint64_t newSize, std::uint64_t backupSize) override {
        return inner_->RoomFor(newSize, backupSize);
    }

private:
    bool rewound_ = false;
};

class FaultyBackup final : public File<BackupFile> {
public:
    using File::File;
    bool Write(const char* bytes, std::size_t size) override {
        return !save_.Fails(SaveStep::WriteBackup) && inner_->Write(bytes, size);
    }
    std::unique_ptr<NamedBackup> TakeName() override {
        return save_.Fails(SaveStep::NameBackup) ? nullptr : inner_->TakeName();
    }
};

class Folder final : public SaveFolder {
public:
    Folder(std::unique_ptr<SaveFolder> inner, const SaveStepHook& hook, int& wholeReads)
        : inner_(std::move(inner)), save_{hook, wholeReads} {}

    std::optional<FileIdentity> Target() const override { return inner_->Target(); }
    bool TargetWritable() const override {
        save_.Decide();
        return inner_->TargetWritable();
    }
    bool SetIdBitsKeepable() const override { return inner_->SetIdBitsKeepable(); }
    bool CapabilitiesKeepable() const override { return inner_->CapabilitiesKeepable(); }
    std::optional<FileIdentity> TargetNow() override {
        save_.PutInPlaceFails();
        return inner_->TargetNow();
    }
    std::optional<std::uint64_t> TargetDigest() override {
        ++save_.wholeReads;
        return inner_->TargetDigest();
    }
    bool ReadStatusAgain() override { return inner_->ReadStatusAgain(); }
    std::unique_ptr<NewTextFile> CreateNewText(bool replacing) override {
        save_.Decide();
        return Wrapped<FaultyNewText>(inner_->CreateNewText(replacing));
    }
    std::unique_ptr<TargetFile> OpenTarget() override {
        return Wrapped<FaultyTarget>(inner_->OpenTarget());
    }
    bool RoomForNewText(std::uint64_t size) override { return inner_->RoomForNewText(size); }
    std::unique_ptr<BackupFile> CreateBackup(BackupPlace place) override {
        return Wrapped<FaultyBackup>(inner_->CreateBackup(place));
    }
    std::optional<FilePath> ForeignBackupsFolder() const override {
        return inner_->ForeignBackupsFolder();
    }
    void RemoveLeftNewText() override { inner_->RemoveLeftNewText(); }

private:
    template <class Wrapper, class Kind> std::unique_ptr<Kind> Wrapped(std::unique_ptr<Kind> file) {
        if (!file) {
            return nullptr;
        }
        return std::make_unique<Wrapper>(std::move(file), save_);
    }

    std::unique_ptr<SaveFolder> inner_;
    mutable Save save_;
};

class System final : public FileSystem {
public:
    System(std::unique_ptr<FileSystem> inner, SaveStepHook hook)
        : inner_(std::move(inner)), hook_(std::move(hook)) {}

    void SetHook(SaveStepHook hook) { hook_ = std::move(hook); }
    // Runs before a load or a save touches the file, on the thread that does the work: a test
    // holds the work there while it gives input to the busy program.
    void SetHold(std::function<void()> hold) { hold_ = std::move(hold); }
    // How many times a whole text was read for its digest (DigestOfFile, TargetDigest) since
    // the last call: the look that the times could not spare.
    int TakeWholeReads() { return std::exchange(wholeReads_, 0); }

    std::unique_ptr<SaveFolder> OpenFolder(const FilePath& path) override {
        if (hold_) {
            hold_();
        }
        std::unique_ptr<SaveFolder> folder = inner_->OpenFolder(path);
        if (!folder) {
            return nullptr;
        }
        return std::make_unique<Folder>(std::move(folder), hook_, wholeReads_);
    }
    std::optional<WholeFile> ReadWhole(const FilePath& path,
                                       const ReadProgress& progress) override {
        if (hold_) {
            hold_();
        }
        return inner_->ReadWhole(path, progress);
    }
    std::optional<FileIdentity> CurrentIdentity(const FilePath& path) override {
        return inner_->CurrentIdentity(path);
    }
    std::optional<FileOwner> OwnerOf(const FilePath& path) override {
        return inner_->OwnerOf(path);
    }
    std::optional<std::uint64_t> DigestOfFile(const FilePath& path) override {
        ++wholeReads_;
        return inner_->DigestOfFile(path);
    }
    std::optional<FilePath> FindLeftBackup(const FilePath& path,
                                           const FileIdentity& file) override {
        return inner_->FindLeftBackup(path, file);
    }
    std::optional<FilePath> FindLeftNewText(const FilePath& path) override {
        return inner_->FindLeftNewText(path);
    }

private:
    std::unique_ptr<FileSystem> inner_;
    SaveStepHook hook_;
    std::function<void()> hold_;
    int wholeReads_ = 0;
};

} // namespace FaultySteps

// This system's steps as `choice` builds them, with `hook` asked before each named step (and
// SetHook to change it between saves).
inline std::unique_ptr<FaultySteps::System> MakeFaultySteps(SaveStepHook hook = {},
                                                            const SaveStepsChoice& choice = {}) {
    return std::make_unique<FaultySteps::System>(MakeFileSystem(choice), std::move(hook));
}

} // namespace Tallyforge
