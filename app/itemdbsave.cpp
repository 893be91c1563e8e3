// The item DB save, the way careful editors save, written once for every system over the small
// steps of savesystem.h. An existing file is replaced by a complete new file put under its name
// only when the new file can carry everything the old one had: its owner and group, its mode
// with the special bits, its ACL, extended attributes and file attributes, and no other name
// (hard link) that would keep the old text. When any of that cannot be had (another user's
// file, a folder we may not write into, a second link, a bind-mounted file) the new text is
// written over the old file in place, and before its first old byte is overwritten a complete
// copy of the old text is on disk: beside the file, else in the user's backups folder, else the
// save is refused. The old bytes are also held in memory, to be put back if the write fails.
//
// The text goes out in pieces of 1 MiB straight from the line store, never as one copy of the
// whole file: on a virtual machine that hands free memory back to its host, one write of
// 127 MB into the page cache took 80 to 670 ms, pieces of 256 KiB to 2 MiB took 35 to 55 ms
// (most likely the one large write gets large page-cache folios, which come from memory the
// host has to fault in again). Elsewhere the pieces cost a hundred system calls, nothing more.

#include "app/itemdbfile.h"

#include "app/fileerrors.h"
#include "app/savesystem.h"

#include <mutex>
#include <new>

namespace Tallyforge {

namespace {

constexpr std::size_t kWritePiece = std::size_t{1} << 20;
// The part of a save's progress left for syncing the text: one in ten.
constexpr std::uint64_t kSyncShare = 10;

// Stopping through the progress call, while the text goes out.
struct Cancelled {};

// Sends the text into the file piece by piece, with the progress call told after each.
class TextWriter {
public:
    TextWriter(const LineStore& lines, const SaveOptions& options, std::uint64_t total)
        : lines_(lines), options_(options), total_(total) {}

    // False when a write fails; throws Cancelled when the progress call asks to stop and
    // `mayStop`.
    bool Write(SaveFile& file, SaveStep step, bool mayStop) {
        bool stopped = false;
        const bool written =
            lines_.WriteFileText(kWritePiece, [&](const char* bytes, std::size_t size) {
                if (SaveStepFails(step) || !file.Write(bytes, size)) {
                    return false;
                }
                if (!Tell(size) && mayStop) {
                    stopped = true;
                    return false;
                }
                return true;
            });
        if (stopped) {
            throw Cancelled();
        }
        return written;
    }

    // Counts bytes written that are not the text (the backup copy).
    bool Tell(std::uint64_t bytes) {
        done_ += bytes;
        // The writing is told as nine tenths of the work: the sync that follows it takes a
        // while of its own on a large file, and the progress should not stand full meanwhile.
        if (options_.progress && !options_.progress(done_ - done_ / kSyncShare, total_)) {
            stopAsked_ = true;
        }
        return !stopAsked_;
    }
    // The text is on the disk: the whole work is done. Too late to stop, so the answer is not
    // asked for.
    void Synced() const {
        if (options_.progress) {
            options_.progress(total_, total_);
        }
    }
    bool StopAsked() const { return stopAsked_; }

private:
    const LineStore& lines_;
    const SaveOptions& options_;
    std::uint64_t total_;
    std::uint64_t done_ = 0;
    bool stopAsked_ = false;
};

void Remember(const FilePath& path, SaveFile& file) {
    if (const std::optional<FileIdentity> identity = file.Identity()) {
        RememberIdentity(path, *identity);
    }
}

// A name that did not exist: the text is written whole under no name, or one of its own, and
// takes the name once complete, so that the name never shows half a file.
void CreateNew(const FilePath& path, SaveFolder& folder, const LineStore& lines,
               const SaveOptions& options) {
    std::unique_ptr<SaveFile> file = folder.CreateNewText(false);
    if (!file) {
        throw CannotCreate(path);
    }
    TextWriter writer(lines, options, lines.FileTextSize());
    if (!writer.Write(*file, SaveStep::WriteNewText, true) ||
        SaveStepFails(SaveStep::SyncNewText) || !file->Finish()) {
        throw StreamWriteError();
    }
    writer.Synced();
    if (SaveStepFails(SaveStep::PutInPlace) || folder.PutInPlace(*file) != Placed::Done) {
        throw CannotCreate(path);
    }
    Remember(path, *file);
}

// The new text in a new file put under the target's name. False, with the target untouched,
// when that would lose something the target has; throws when the write itself fails.
bool ReplaceWhole(const FilePath& path, SaveFolder& folder, const LineStore& lines,
                  const SaveOptions& options) {
    std::unique_ptr<SaveFile> file = folder.CreateNewText(true);
    if (!file) {
        return false;
    }
    TextWriter writer(lines, options, lines.FileTextSize());
    if (!writer.Write(*file, SaveStep::WriteNewText, true)) {
        throw StreamWriteError();
    }
    if (!folder.KeepsAll(*file)) {
        return false;
    }
    if (SaveStepFails(SaveStep::SyncNewText) || !file->Finish()) {
        throw StreamWriteError();
    }
    writer.Synced();
    if (SaveStepFails(SaveStep::PutInPlace)) {
        return false;
    }
    switch (folder.PutInPlace(*file)) {
    case Placed::Done:
        Remember(path, *file);
        return true;
    case Placed::Refused:
        return false;
    case Placed::NotTheFileExamined:
        break;
    }
    throw CannotCreate(path);
}

// A complete, durable copy of the old text, beside the file or else in the user's backups
// folder, which may be on another disk. Empty when neither place takes a whole one (no right
// to create a file there, no room, a file size limit): the file is then not touched.
std::unique_ptr<NamedBackup> WriteBackup(SaveFolder& folder, const ByteBuffer& old,
                                         TextWriter& writer) {
    for (const BackupPlace place : {BackupPlace::BesideTheFile, BackupPlace::UserFolder}) {
        std::unique_ptr<SaveFile> backup = folder.CreateBackup(place);
        if (!backup) {
            continue;
        }
        if (SaveStepFails(SaveStep::WriteBackup) || !backup->Write(old.data(), old.size()) ||
            !backup->Finish()) {
            continue; // no room there: perhaps in the other place
        }
        writer.Tell(old.size());
        if (SaveStepFails(SaveStep::NameBackup)) {
            continue;
        }
        if (std::unique_ptr<NamedBackup> named = folder.NameBackup(*backup)) {
            return named;
        }
    }
    return nullptr;
}

SaveOutcome WriteInPlace(const FilePath& path, SaveFolder& folder, const LineStore& lines,
                         const SaveOptions& options) {
    // Read and write: the old bytes are read first, to be put back should the write fail. A file
    // that cannot be read could not be put back, so it is not written either.
    std::unique_ptr<SaveFile> file = folder.OpenTarget();
    if (!file) {
        throw CannotCreate(path);
    }
    std::optional<ByteBuffer> old;
    try {
        old = folder.ReadTarget(*file);
    } catch (const std::bad_alloc&) {
        throw EOutOfResources(kOutOfMemory);
    }
    if (!old) {
        throw CannotCreate(path);
    }
    const std::uint64_t newSize = lines.FileTextSize();
    if (!folder.RoomFor(*file, newSize, old->size())) {
        throw StreamWriteError();
    }
    TextWriter writer(lines, options, newSize + old->size());
    const std::unique_ptr<NamedBackup> backup = WriteBackup(folder, *old, writer);
    if (!backup) {
        throw NoRoomForBackup(path);
    }
    if (writer.StopAsked()) {
        backup->Remove();
        return SaveOutcome::Cancelled;
    }

    bool cancelled = false;
    try {
        if (writer.Write(*file, SaveStep::OverwriteText, true) &&
            !SaveStepFails(SaveStep::FinishInPlace) && file->Finish()) {
            writer.Synced();
            Remember(path, *file);
            backup->Remove();
            return SaveOutcome::Saved;
        }
    } catch (const Cancelled&) {
        cancelled = true;
    }
    // A full disk or quota halfway, or a stop: the old bytes go back where they were. They fit
    // in the blocks the file still holds, except on a file system that copies on write; there
    // the backup copy stays, and the report says where.
    if (!SaveStepFails(SaveStep::RestoreOldText) && file->Rewind() &&
        file->Write(old->data(), old->size()) && file->Finish()) {
        Remember(path, *file);
        backup->Remove();
        if (cancelled) {
            return SaveOutcome::Cancelled;
        }
        throw StreamWriteError();
    }
    throw OldTextKeptIn(backup->Path());
}

SaveOutcome Save(const FilePath& given, const LineStore& lines, const SaveOptions& options) {
    FilePath path = given;
    if (FindChangedName(path) == NameLookup::Ambiguous) {
        throw EFCreateError(CannotCreate(path).Message() + AmbiguousNameNote(),
                            MessageEncoding::Utf8);
    }
    const std::unique_ptr<SaveFolder> folder = SaveFolder::Open(path);
    if (!folder) {
        throw CannotCreate(path);
    }
    // Another program's change is not overwritten unasked. A file gone meanwhile has nothing
    // that a save could lose.
    const std::optional<FileIdentity> target = folder->Target();
    const std::optional<FileIdentity> remembered = RememberedIdentity(path);
    if (target && remembered && target != remembered && target != options.overwrite) {
        return SaveOutcome::ChangedOnDisk;
    }
    // A test may swap the file for another here: nothing below may write that one.
    SaveStepFails(SaveStep::Decided);
    if (!target) {
        CreateNew(path, *folder, lines, options);
        return SaveOutcome::Saved;
    }
    if (!folder->TargetWritable()) {
        throw CannotCreate(path);
    }
    if (!folder->SetIdBitsKeepable()) {
        throw SetIdBitsWouldGo(path);
    }
    if (ReplaceWhole(path, *folder, lines, options)) {
        return SaveOutcome::Saved;
    }
    return WriteInPlace(path, *folder, lines, options);
}

std::mutex& HookLock() {
    static std::mutex lock;
    return lock;
}

SaveStepHook& Hook() {
    static SaveStepHook current;
    return current;
}

} // namespace

SaveOutcome WriteItemDbFile(const FilePath& path, const LineStore& lines,
                            const SaveOptions& options) {
    try {
        return Save(path, lines, options);
    } catch (const Cancelled&) {
        return SaveOutcome::Cancelled;
    }
}

std::optional<FileIdentity> ChangedOnDisk(const FilePath& given) {
    FilePath path = given;
    FindChangedName(path);
    const std::optional<FileIdentity> remembered = RememberedIdentity(path);
    if (!remembered) {
        return std::nullopt;
    }
    const std::optional<FileIdentity> now = CurrentIdentity(path);
    if (!now || now == remembered) {
        return std::nullopt;
    }
    return now;
}

void SetSaveStepHook(SaveStepHook step) {
    const std::lock_guard<std::mutex> locked(HookLock());
    Hook() = std::move(step);
}

bool SaveStepFails(SaveStep step) {
    SaveStepHook current;
    {
        const std::lock_guard<std::mutex> locked(HookLock());
        current = Hook();
    }
    return current && current(step);
}

} // namespace Tallyforge
