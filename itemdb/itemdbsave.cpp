// The item DB save, the way careful editors save, written once for every system over the small
// steps of savesystem.h. An existing file is replaced by a complete new file put under its name
// only when the new file can carry everything the old one had: its owner and group, its mode
// with the special bits, its ACL, extended attributes and file attributes, and no other name
// (hard link) that would keep the old text. When any of that cannot be had (another user's
// file, a folder we may not write into, a second link, a bind-mounted file), or the new text
// does not fit beside the old file, the new text is written over the old file in place, and
// before its first old byte is overwritten a complete copy of the old text is on disk: beside
// the file, else in the user's backups folder, else the save is refused. The old bytes are also
// held in memory, to be put back if the write fails.
//
// The text goes out in pieces of 1 MiB straight from the line store, never as one copy of the
// whole file: on a virtual machine that hands free memory back to its host, one write of
// 127 MB into the page cache took 80 to 670 ms, pieces of 256 KiB to 2 MiB took 35 to 55 ms
// (most likely the one large write gets large page-cache folios, which come from memory the
// host has to fault in again). Elsewhere the pieces cost a hundred system calls, nothing more.
//
// Another program's change is never overwritten unasked: the file is checked when the save
// starts and again at the last moment before the new text takes its place (before the rename,
// before the first byte written in place). Every step that fails leaves one line in the log,
// category tallyforge.save, with the step, the path and the system's error: the user's message
// says what failed, the line says why, for whoever looks after the machine.

#include "itemdb/itemdbfile.h"

#include "itemdb/contentdigest.h"
#include "itemdb/fileerrors.h"
#include "itemdb/savesteps.h"

#include <QLoggingCategory>

#include <algorithm>
#include <new>

namespace Tallyforge {

namespace {

Q_LOGGING_CATEGORY(SaveLog, "tallyforge.save")

constexpr std::size_t kWritePiece = std::size_t{1} << 20;
// The part of a save's progress left for syncing the text: one in ten.
constexpr std::uint64_t kSyncShare = 10;

// A change of another program found at the last moment: nothing was written to the file.
struct ChangedMeanwhile {};
// A file took the name while the save wrote a new one, and the save may not replace it unasked.
struct AnotherFileMeanwhile {};

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
    return a.device == b.device && a.inode == b.inode;
}

bool MayReplace(const Replaceable& replaceable, const FileIdentity& target) {
    return (replaceable.loaded && SameFile(*replaceable.loaded, target)) ||
           (replaceable.agreed && *replaceable.agreed == target);
}

// The system's error is read right after the step that failed, and each step whose failure is
// logged begins with none (Fresh): an error an earlier step left, failed or not (a refused
// backup beside the file, an open tried first another way), is never named for a later one.
// A step that failed for a reason of its own (another file under the name, a folder of another
// user's) leaves none, and its line says so.
template <class Step> auto Fresh(Step&& step) {
    ClearSystemError();
    return step();
}

// One line for a failed step: which, where, and the system's word on why. Returns the system's
// code for it, which the user's message carries; the error is then cleared, so that no later
// line names it again.
int LogFailure(const char* step, const FilePath& path, int code) {
    std::string error = SaveErrorText(code);
    if (error.empty()) {
        error = "no error of the system";
    }
    qCWarning(SaveLog, "%s failed for %s: %s", step, ShownPath(path).c_str(), error.c_str());
    ClearSystemError();
    return code;
}
int LogFailure(const char* step, const FilePath& path) {
    return LogFailure(step, path, LastSystemErrorCode());
}

// Sends the text into the file piece by piece, with the progress call told after each.
class TextWriter {
public:
    TextWriter(const LineStore& lines, const SaveOptions& options, std::uint64_t total)
        : lines_(lines), options_(options), total_(total) {}

    // False when a write fails; lets WorkStopped out when the progress call asks to stop.
    bool Write(SaveFile& file) {
        bool stopped = false;
        digest_ = ContentDigest();
        const bool written =
            lines_.WriteFileText(kWritePiece, [&](const char* bytes, std::size_t size) {
                if (!Fresh([&] { return file.Write(bytes, size); })) {
                    return false;
                }
                digest_.Add(bytes, size);
                stopped = !Tell(size);
                return !stopped;
            });
        if (stopped) {
            throw WorkStopped();
        }
        return written;
    }

    // The bytes written before the text (the backup copy) have reached `done`; a copy begun
    // again in another place tells nothing until it is further. The stop is heard after it.
    void Reached(std::uint64_t done) {
        if (done > done_) {
            Tell(done - done_);
        }
    }
    // Counts bytes written. False once the progress call asked to stop.
    bool Tell(std::uint64_t bytes) {
        done_ += bytes;
        // The writing is told as nine tenths of the work: the sync that follows it takes a
        // while of its own on a large file, and the progress should not stand full meanwhile.
        if (options_.progress && !stopAsked_) {
            try {
                options_.progress(done_ - done_ / kSyncShare, total_);
            } catch (const WorkStopped&) {
                stopAsked_ = true;
            }
        }
        return !stopAsked_;
    }
    // The text is on the disk: the whole work is done. Too late to stop, so a stop asked for
    // now is not heard.
    void Synced() const {
        if (options_.progress) {
            try {
                options_.progress(total_, total_);
            } catch (const WorkStopped&) {
            }
        }
    }
    bool StopAsked() const { return stopAsked_; }
    // The digest of the text the last Write sent.
    std::uint64_t TextDigest() const { return digest_.Value(); }

private:
    const LineStore& lines_;
    const SaveOptions& options_;
    std::uint64_t total_;
    std::uint64_t done_ = 0;
    bool stopAsked_ = false;
    ContentDigest digest_;
};

// The version the save wrote, as its own handle read it before the file could be reached by
// its name, with the change time that putting it there gave it (`placed`; for a file written
// in place, none beyond its own): see KnownVersion for how the next look at it trusts that.
std::optional<FileIdentity> Remember(const FilePath& path, SaveFile& file, std::uint64_t digest,
                                     std::optional<std::int64_t> placed) {
    const std::optional<FileIdentity> identity = file.Identity();
    if (identity) {
        const std::int64_t second = FileTimeTicksPerSecond();
        const bool fineTimes =
            identity->modified % second != 0 || identity->statusChanged % second != 0;
        RememberVersion(path, {*identity, digest, FileTimeNow(), fineTimes,
                               placed.value_or(identity->statusChanged)});
    }
    return identity;
}

// The save is done: the file is remembered, and the caller told which it is.
void RememberSaved(const FilePath& path, SaveFile& file, std::uint64_t digest,
                   std::optional<std::int64_t> placed, const SaveOptions& options) {
    const std::optional<FileIdentity> identity = Remember(path, file, digest, placed);
    if (identity && options.saved) {
        options.saved(*identity);
    }
}

enum class LastCheck { Go, NotTheFileExamined, StatusNotCarried };

// The last look at the target before the new text takes its place: a change of its text since
// `base` stops the save (ChangedMeanwhile); a change of its status alone (a chmod) is read again,
// so that the save keeps it, and given to the new text where there is one.
LastCheck CheckAgain(const FilePath& path, SaveFolder& folder, const KnownVersion& base,
                     NewTextFile* newText) {
    const std::optional<FileIdentity> now = Fresh([&folder] { return folder.TargetNow(); });
    if (!now || now->device != base.identity.device || now->inode != base.identity.inode) {
        LogFailure("the last check of the file", path);
        return LastCheck::NotTheFileExamined;
    }
    if (!StillTheVersion(base, *now, [&folder] { return folder.TargetDigest(); })) {
        throw ChangedMeanwhile();
    }
    if (*now != base.identity && !Fresh([&] {
            return folder.ReadStatusAgain() && (newText == nullptr || newText->TakeOverStatus());
        })) {
        LogFailure("reading the file's status again", path);
        return LastCheck::StatusNotCarried;
    }
    return LastCheck::Go;
}

// Removes what an interrupted save left, once this one is through.
void Saved(SaveFolder& folder) {
    folder.RemoveLeftNewText();
}

// A name that did not exist: the text is written whole under no name, or one of its own, and
// takes the name once complete, so that the name never shows half a file.
void CreateNew(const FilePath& path, SaveFolder& folder, const LineStore& lines,
               const SaveOptions& options) {
    std::unique_ptr<NewTextFile> file = Fresh([&folder] { return folder.CreateNewText(false); });
    if (!file) {
        const int why = LogFailure("creating the new file", path);
        throw CannotCreate(path, why);
    }
    TextWriter writer(lines, options, lines.FileTextSize());
    if (!writer.Write(*file)) {
        const int why = LogFailure("writing the new file", path);
        throw StreamWriteError(why);
    }
    if (!Fresh([&file] { return file->Finish(); })) {
        const int why = LogFailure("syncing the new file", path);
        throw StreamWriteError(why);
    }
    writer.Synced();
    switch (Fresh([&file] { return file->PutInPlace(); })) {
    case Placed::Done:
        RememberSaved(path, *file, writer.TextDigest(), file->PlacedStatusChange(), options);
        return;
    case Placed::NotTheFileExamined:
        if (options.replaceOnly) {
            throw AnotherFileMeanwhile(); // the user is asked about the file that came
        }
        break;
    case Placed::Refused:
        break;
    }
    const int why = LogFailure("giving the new file its name", path);
    throw CannotCreate(path, why);
}

// The new text in a new file put under the target's name. False, with the target untouched,
// when that would lose something the target has; throws when the write itself fails.
bool ReplaceWhole(const FilePath& path, SaveFolder& folder, const LineStore& lines,
                  const SaveOptions& options, const KnownVersion& base) {
    std::unique_ptr<NewTextFile> file = folder.CreateNewText(true);
    if (!file) {
        return false; // a second link, for one: written in place
    }
    TextWriter writer(lines, options, lines.FileTextSize());
    if (!writer.Write(*file)) {
        const int why = LogFailure("writing the new file", path);
        throw StreamWriteError(why);
    }
    if (!file->KeepsAll()) {
        return false;
    }
    if (!Fresh([&file] { return file->Finish(); })) {
        const int why = LogFailure("syncing the new file", path);
        throw StreamWriteError(why);
    }
    writer.Synced();
    switch (CheckAgain(path, folder, base, file.get())) {
    case LastCheck::Go:
        break;
    case LastCheck::StatusNotCarried:
        return false; // it has now what the new file cannot carry: written in place
    case LastCheck::NotTheFileExamined:
        throw CannotCreate(path);
    }
    switch (Fresh([&file] { return file->PutInPlace(); })) {
    case Placed::Done:
        RememberSaved(path, *file, writer.TextDigest(), file->PlacedStatusChange(), options);
        return true;
    case Placed::Refused:
        LogFailure("putting the new file in place", path);
        return false;
    case Placed::NotTheFileExamined:
        break;
    }
    LogFailure("putting the new file in place", path);
    throw CannotCreate(path); // another file took the name: no failure of the system's
}

// A complete, durable copy of the old text, beside the file or else in the user's backups
// folder, which may be on another disk. Empty when neither place takes a whole one (no right
// to create a file there, no room, a file size limit): the file is then not touched.
std::unique_ptr<NamedBackup> WriteBackup(const FilePath& path, SaveFolder& folder,
                                         const ByteBuffer& old, TextWriter& writer) {
    for (const BackupPlace place : {BackupPlace::BesideTheFile, BackupPlace::UserFolder}) {
        std::unique_ptr<BackupFile> backup = Fresh([&] { return folder.CreateBackup(place); });
        if (!backup) {
            LogFailure("creating a backup copy", path);
            continue;
        }
        // In pieces, with the progress told after each: the copy of a large file takes a while.
        bool written = true;
        for (std::size_t done = 0; written && done < old.size();) {
            const std::size_t piece = std::min(kWritePiece, old.size() - done);
            written = Fresh([&] { return backup->Write(old.data() + done, piece); });
            done += piece;
            writer.Reached(done);
        }
        if (!written || !Fresh([&backup] { return backup->Finish(); })) {
            LogFailure("writing a backup copy", path);
            continue; // no room there: perhaps in the other place
        }
        if (std::unique_ptr<NamedBackup> named = Fresh([&backup] { return backup->TakeName(); })) {
            return named;
        }
        LogFailure("naming the backup copy", path);
    }
    return nullptr;
}

// Whether the file's size after the text written in place is other than the writes made it:
// another program wrote or cut the file meanwhile. (A byte another program wrote into the
// region the save then wrote over cannot be told from the save's own; a change before the
// first byte written is seen by the last check.)
bool SizeChangedMeanwhile(SaveFile& file, std::uint64_t oldSize, std::uint64_t newSize) {
    const std::optional<FileIdentity> now = file.Identity();
    return now && now->size != std::max(oldSize, newSize);
}

SaveOutcome WriteInPlace(const FilePath& path, SaveFolder& folder, const LineStore& lines,
                         const SaveOptions& options, const KnownVersion& base) {
    // Read and write: the old bytes are read first, to be put back should the write fail. A file
    // that cannot be read could not be put back, so it is not written either.
    std::unique_ptr<TargetFile> file = Fresh([&folder] { return folder.OpenTarget(); });
    if (!file) {
        const int why = LogFailure("opening the file to write it in place", path);
        throw CannotCreate(path, why);
    }
    std::optional<ByteBuffer> old;
    try {
        old = Fresh([&file] { return file->ReadAll(); });
    } catch (const std::bad_alloc&) {
        LogFailure("holding the old text in memory", path);
        throw EOutOfResources(kOutOfMemory);
    }
    if (!old) {
        const int why = LogFailure("reading the old text", path);
        throw CannotCreate(path, why);
    }
    const std::uint64_t newSize = lines.FileTextSize();
    if (!file->RoomFor(newSize, old->size())) {
        // The step's own finding: no room, which the user's message names too.
        LogFailure("finding room for the new text and a backup copy", path, NoSpaceErrorCode());
        throw StreamWriteError(NoSpaceErrorCode());
    }
    TextWriter writer(lines, options, newSize + old->size());
    const std::unique_ptr<NamedBackup> backup = WriteBackup(path, folder, *old, writer);
    if (!backup) {
        if (const std::optional<FilePath> foreign = folder.ForeignBackupsFolder()) {
            throw BackupFolderOfAnotherUser(path, *foreign);
        }
        throw NoRoomForBackup(path);
    }
    if (writer.StopAsked()) {
        backup->Remove();
        return SaveOutcome::Cancelled;
    }
    try {
        if (CheckAgain(path, folder, base, nullptr) != LastCheck::Go) {
            backup->Remove();
            throw CannotCreate(path);
        }
    } catch (const ChangedMeanwhile&) {
        backup->Remove();
        throw;
    }

    bool cancelled = false;
    int why = 0;
    try {
        const bool written = writer.Write(*file);
        if (written && SizeChangedMeanwhile(*file, old->size(), newSize)) {
            // Their bytes and ours are mixed now: neither the cut nor the old text put back
            // would keep theirs. The file stays as it is, the backup with it, and the version
            // this run knew stays the one remembered, so that the next save asks.
            LogFailure("writing the new text in place (another program changed the file's size "
                       "meanwhile)",
                       path, 0);
            throw OldTextKeptIn(backup->Path());
        }
        if (written && Fresh([&file] { return file->Finish(); })) {
            writer.Synced();
            RememberSaved(path, *file, writer.TextDigest(), std::nullopt, options);
            backup->Remove();
            Saved(folder);
            return SaveOutcome::Saved;
        }
        why = LogFailure("writing the new text in place", path);
    } catch (const WorkStopped&) {
        cancelled = true;
    }
    // A full disk or quota halfway, or a stop: the old bytes go back where they were. They fit
    // in the blocks the file still holds, except on a file system that copies on write; there
    // the backup copy stays, and the report says where.
    if (Fresh([&] {
            return file->Rewind() && file->Write(old->data(), old->size()) && file->Finish();
        })) {
        Remember(path, *file, ContentDigest::Of(old->data(), old->size()), std::nullopt);
        backup->Remove();
        if (cancelled) {
            return SaveOutcome::Cancelled;
        }
        throw StreamWriteError(why);
    }
    LogFailure("putting the old text back", path);
    throw OldTextKeptIn(backup->Path(), why);
}

// What the target must still be when the new text takes its place; empty when another
// program changed it since this run loaded or wrote it, and the user did not agree to
// overwrite that.
std::optional<KnownVersion> Base(FileSystem& system, const FilePath& path, SaveFolder& folder,
                                 const FileIdentity& target, const SaveOptions& options) {
    const KnownVersion asExamined{target, std::nullopt, FileTimeNow()};
    if (options.overwrite && *options.overwrite == target) {
        return asExamined;
    }
    const std::optional<KnownVersion> known = RememberedVersion(
        path, target, [&system](const FilePath& other) { return system.CurrentIdentity(other); });
    if (!known) {
        return asExamined;
    }
    // Times that tell are looked at once more at the last moment, text and all where they
    // cannot; times unlike ask for the text now, as a change of status alone asks nothing.
    if (known->identity == target && !known->Placed()) {
        return known;
    }
    if (!StillTheVersion(*known, target, [&folder] { return folder.TargetDigest(); })) {
        return std::nullopt;
    }
    // A version of this run's own, its text known to be the target's now: the last check asks
    // for these very times (the examination read them, so a change since moves them), or the
    // text.
    if (known->Placed()) {
        return KnownVersion{target, known->digest, FileTimeNow(), known->ownWriteWithFineTimes,
                            target.statusChanged};
    }
    return KnownVersion{target, known->digest, FileTimeNow()};
}

SaveOutcome Save(FileSystem& system, const FilePath& given, const LineStore& lines,
                 const SaveOptions& options) {
    ClearSystemError(); // so that the record tells a failure of the system's from the save's own
    FilePath path = given;
    if (FindChangedName(path) == NameLookup::Ambiguous) {
        throw EFCreateError(CannotCreate(path).Message() + AmbiguousNameNote(),
                            MessageEncoding::Utf8);
    }
    std::unique_ptr<SaveFolder> folder;
    try {
        folder = Fresh([&] { return system.OpenFolder(path); });
    } catch (const EFCreateError&) {
        LogFailure("following the links of the path", path);
        throw;
    }
    if (!folder) {
        const int why = LogFailure("finding the file and its folder", path);
        throw CannotCreate(path, why);
    }
    // Another program's change is not overwritten unasked. A file gone meanwhile has nothing
    // that a save could lose.
    const std::optional<FileIdentity> target = folder->Target();
    if (target && options.replaceOnly && !MayReplace(*options.replaceOnly, *target)) {
        return SaveOutcome::AnotherFile;
    }
    std::optional<KnownVersion> base;
    if (target) {
        base = Base(system, path, *folder, *target, options);
        if (!base) {
            if (options.changed) {
                options.changed(*target);
            }
            return SaveOutcome::ChangedOnDisk;
        }
    }
    if (!target) {
        try {
            CreateNew(path, *folder, lines, options);
        } catch (const AnotherFileMeanwhile&) {
            return SaveOutcome::AnotherFile;
        }
        Saved(*folder);
        return SaveOutcome::Saved;
    }
    if (!Fresh([&folder] { return folder->TargetWritable(); })) {
        const int why = LogFailure("checking that the file may be written", path);
        throw CannotCreate(path, why);
    }
    if (!folder->SetIdBitsKeepable()) {
        throw SetIdBitsWouldGo(path);
    }
    if (!folder->CapabilitiesKeepable()) {
        throw CapabilitiesWouldGo(path);
    }
    try {
        // A new text that does not fit beside the old file may still fit in its place.
        if (folder->RoomForNewText(lines.FileTextSize()) &&
            ReplaceWhole(path, *folder, lines, options, *base)) {
            Saved(*folder);
            return SaveOutcome::Saved;
        }
        return WriteInPlace(path, *folder, lines, options, *base);
    } catch (const ChangedMeanwhile&) {
        return SaveOutcome::ChangedOnDisk;
    }
}

} // namespace

SaveOutcome WriteItemDbFile(FileSystem& system, const FilePath& path, const LineStore& lines,
                            const SaveOptions& options) {
    try {
        return Save(system, path, lines, options);
    } catch (const WorkStopped&) {
        return SaveOutcome::Cancelled;
    }
}

SaveOutcome WriteItemDbFile(const FilePath& path, const LineStore& lines,
                            const SaveOptions& options) {
    return WriteItemDbFile(ProgramFileSystem(), path, lines, options);
}

std::optional<FileIdentity> ChangedOnDisk(FileSystem& system, const FilePath& given) {
    FilePath path = given;
    FindChangedName(path);
    const std::optional<FileIdentity> now = system.CurrentIdentity(path);
    if (!now) {
        return std::nullopt;
    }
    const auto identityOf = [&system](const FilePath& other) {
        return system.CurrentIdentity(other);
    };
    const std::optional<KnownVersion> known = RememberedVersion(path, now, identityOf);
    if (!known || StillTheVersion(*known, *now, [&] { return system.DigestOfFile(path); })) {
        return std::nullopt;
    }
    return now;
}

std::optional<FileIdentity> ChangedOnDisk(const FilePath& path) {
    return ChangedOnDisk(ProgramFileSystem(), path);
}

std::optional<FileIdentity> OtherFileAt(FileSystem& system, const FilePath& given,
                                        const std::optional<FileIdentity>& loaded) {
    FilePath path = given;
    FindChangedName(path);
    const std::optional<FileIdentity> now = system.CurrentIdentity(path);
    if (!now || (loaded && SameFile(*loaded, *now))) {
        return std::nullopt;
    }
    return now;
}

std::optional<FileIdentity> OtherFileAt(const FilePath& path,
                                        const std::optional<FileIdentity>& loaded) {
    return OtherFileAt(ProgramFileSystem(), path, loaded);
}

FileSystem& ProgramFileSystem() {
    static const std::unique_ptr<FileSystem> system = MakeFileSystem();
    return *system;
}

} // namespace Tallyforge
