#pragma once
// The per-system steps of the item DB load and save: small steps on the folder of the file, the
// file itself, a new file for the text and a backup copy, and reading a file whole. What to do,
// and in which order, is decided once for every system by the load (itemdbload.cpp) and the
// save policy (itemdbsave.cpp); the steps here only do. Each system has one implementation:
// POSIX descriptors (savesteps_posix.cpp) or Windows handles (savesteps_windows.cpp).

#include "core/linestore.h"
#include "core/readtoend.h"
#include "itemdb/fileidentity.h"
#include "itemdb/itemdbfile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Tallyforge {

// Who owns a file: the owner's account name (its number where the system knows no name), and
// whether another user owns it while the program runs as root (elevated, on Windows).
struct FileOwner {
    std::string name;
    bool anotherUserWhileElevated = false;
};

// A file the save writes: a new file for the text, a backup copy, or the target in place. It
// is written from its start on; a file of the save's own that never got its name, or whose name
// was not kept, is gone when this goes.
class SaveFile {
public:
    SaveFile() = default;
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;
    virtual ~SaveFile() = default;

    // Writes the bytes after those written so far; false when the write stops short.
    virtual bool Write(const char* bytes, std::size_t size) = 0;
    // The next write goes to the start of the file again.
    virtual bool Rewind() = 0;
    // Cuts the file after the bytes written, puts back what writing took from the target (the
    // set-id bits, file capabilities), and makes it all durable.
    virtual bool Finish() = 0;
    // Which file this is, and the version of it the save wrote: read on the save's own handle
    // when Finish had made its last change of the file, before the text is made durable and
    // before a new file takes a name (so that no other program's change can be in it); as it
    // stands for a file not finished yet.
    virtual std::optional<FileIdentity> Identity() = 0;
};

// A backup copy that got its name: where it is, and a way to take it away again.
class NamedBackup {
public:
    NamedBackup() = default;
    NamedBackup(const NamedBackup&) = delete;
    NamedBackup& operator=(const NamedBackup&) = delete;
    virtual ~NamedBackup() = default;
    virtual FilePath Path() const = 0;
    virtual void Remove() = 0;
};

// How putting the new file under the target's name went.
enum class Placed {
    Done,
    // The name would not take it (a bind-mounted file, a sticky folder): the target is as it
    // was, and can still be written in place.
    Refused,
    // Another file now has the name: nothing was changed.
    NotTheFileExamined,
};

// Where a backup copy goes.
enum class BackupPlace { BesideTheFile, UserFolder };

// A new file for the text, until it takes the target's name.
class NewTextFile : public SaveFile {
public:
    // After the write: whether the file still carries all the target has, once what writing
    // took is given back. False when a rename would lose something.
    virtual bool KeepsAll() = 0;
    // Gives the file the target's status and attributes as the folder read them last (see
    // SaveFolder::ReadStatusAgain); false when it cannot carry them.
    virtual bool TakeOverStatus() = 0;
    // Puts the complete file under the target's name: over the target examined, or as a new
    // name where there was none (never over a file created meanwhile).
    virtual Placed PutInPlace() = 0;
    // The change time (ctime) the file had at once after PutInPlace gave it the name, read on
    // the save's own handle: the latest change of its status the save itself explains (see
    // KnownVersion::placedStatusChange). Empty when it could not be read.
    virtual std::optional<std::int64_t> PlacedStatusChange() = 0;
};

// The target itself, open to be read and written in place.
class TargetFile : public SaveFile {
public:
    // The target's bytes, from its start. Empty on a read error; std::bad_alloc when memory
    // cannot hold them.
    virtual std::optional<ByteBuffer> ReadAll() = 0;
    // Whether the file system seems to have room for the new text written in place and for a
    // backup copy of this size where it will go: beside the file, else in the user's backups
    // folder. A guess the write can still prove wrong.
    virtual bool RoomFor(std::uint64_t newSize, std::uint64_t backupSize) = 0;
};

// A backup copy of the target's old text while it is written.
class BackupFile : public SaveFile {
public:
    // Gives the complete copy a name of its own, one that no earlier save left; empty when it
    // cannot have one.
    virtual std::unique_ptr<NamedBackup> TakeName() = 0;
};

// The folder of the file a save writes, opened once, and that file as it was examined. Every
// later step works from this folder, so a folder or link renamed meanwhile changes nothing.
class SaveFolder {
public:
    SaveFolder() = default;
    SaveFolder(const SaveFolder&) = delete;
    SaveFolder& operator=(const SaveFolder&) = delete;
    virtual ~SaveFolder() = default;

    // The target as examined: empty when no file has the name yet.
    virtual std::optional<FileIdentity> Target() const = 0;
    // Whether the target may be written: a regular file, not read-only, nor immutable or
    // append-only.
    virtual bool TargetWritable() const = 0;
    // Whether the saving user can write the target and still keep its set-user-ID and
    // set-group-ID bits: a write by an ordinary user clears them, and only the owner may set them
    // again (the set-group-ID bit only as a member of the file's group).
    virtual bool SetIdBitsKeepable() const = 0;
    // Whether the saving user can write the target and still keep its file capabilities: every
    // write drops them, and only a user who may set them (CAP_SETFCAP) sets them again.
    virtual bool CapabilitiesKeepable() const = 0;

    // The file under the target's name now, not following a link; empty when there is none or
    // it is no regular file.
    virtual std::optional<FileIdentity> TargetNow() = 0;
    // A digest of the target's text as it is now (see ContentDigest); empty when it cannot be
    // read or the file under the name is no longer the one examined.
    virtual std::optional<std::uint64_t> TargetDigest() = 0;
    // Reads the target's status and attributes again, so that a change of them meanwhile (a
    // chmod) is what the save keeps (see NewTextFile::TakeOverStatus). False when the file under
    // the name is no longer the one examined.
    virtual bool ReadStatusAgain() = 0;

    // A new file for the text. For a replace it carries, while still empty, all the target has
    // (owner, group, mode, attributes), and is empty (no file) when it cannot carry all of it
    // or the target has another name that would keep the old text. For a new file, empty when
    // the folder takes none.
    virtual std::unique_ptr<NewTextFile> CreateNewText(bool replacing) = 0;

    // The target, open to be read and written; empty when it cannot be opened so, or the file
    // under the name is no longer the one examined.
    virtual std::unique_ptr<TargetFile> OpenTarget() = 0;
    // Whether the file system seems to have room for a new file of this size beside the
    // target, as a replace needs while the old file still holds its blocks.
    virtual bool RoomForNewText(std::uint64_t size) = 0;
    // A new file for a backup copy of the target in the place given, readable by the saving
    // user alone; empty when that place takes none.
    virtual std::unique_ptr<BackupFile> CreateBackup(BackupPlace place) = 0;
    // The user's backups folder, when CreateBackup refused it for being a link or another
    // user's.
    virtual std::optional<FilePath> ForeignBackupsFolder() const = 0;

    // After a successful save: removes the new text that an interrupted save left beside the
    // file, where the saving user owns it.
    virtual void RemoveLeftNewText() = 0;
};

// A file read whole by the load, with its identity as the text read has it.
struct WholeFile {
    ByteBuffer text;
    FileIdentity identity;
};

// The steps of one system, from which the load and the save start.
class FileSystem {
public:
    FileSystem() = default;
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;
    virtual ~FileSystem() = default;

    // Finds the file the path names and opens its folder: an ordinary user's path is resolved
    // by the system as the user's own open would resolve it; root follows only links of its own
    // and throws EFCreateError (LinkOfAnotherUser) at another user's. Empty when the file
    // cannot be created or written there at all.
    virtual std::unique_ptr<SaveFolder> OpenFolder(const FilePath& path) = 0;
    // Reads the regular file the path names to its end (EFOpenError "Cannot open file" for
    // anything else, before a byte is read; empty text on a read error: std::nullopt).
    virtual std::optional<WholeFile> ReadWhole(const FilePath& path,
                                               const ReadProgress& progress) = 0;
    // The identity of the file the path names now (links followed); empty when there is none.
    virtual std::optional<FileIdentity> CurrentIdentity(const FilePath& path) = 0;
    // Who owns the file the path names now (links followed); empty when there is none.
    virtual std::optional<FileOwner> OwnerOf(const FilePath& path) = 0;
    // A digest of the text of the file the path names now (links followed); empty when it
    // cannot be read.
    virtual std::optional<std::uint64_t> DigestOfFile(const FilePath& path) = 0;
    // A backup copy of this file that an interrupted save left, beside it or in the user's
    // backups folder; empty when there is none. Only a copy the user may trust is reported: a
    // regular file with one name, the user's own or root's, that no one else may write.
    virtual std::optional<FilePath> FindLeftBackup(const FilePath& path,
                                                   const FileIdentity& file) = 0;
    // New text that an interrupted save left beside the file under a name of its own, where
    // the file system has no files without a name; trusted as a backup copy is.
    virtual std::optional<FilePath> FindLeftNewText(const FilePath& path) = 0;
};

// How the steps of this system are built: with files without a name where the file system has
// them, or always with named ones, as on a file system without them (FUSE); with the times the
// file system gives, or cut to whole seconds, as a file system with a coarse clock has them
// (ext2); with the free space the file systems say, or this many bytes free on each, as a nearly
// full disk has it (0: as they say). The program takes them as they are; the tests choose.
struct SaveStepsChoice {
    bool unnamedFiles = true;
    bool wholeSecondTimes = false;
    std::uint64_t freeBytes = 0;
};
std::unique_ptr<FileSystem> MakeFileSystem(const SaveStepsChoice& choice = {});
// The steps the program uses, made once.
FileSystem& ProgramFileSystem();

// The load, the save and the question before it, over the steps given (see itemdbfile.h).
LoadedItemDb ReadItemDbFile(FileSystem& system, const FilePath& path,
                            const ReadProgress& progress = {});
SaveOutcome WriteItemDbFile(FileSystem& system, const FilePath& path, const LineStore& lines,
                            const SaveOptions& options = {});
std::optional<FileIdentity> ChangedOnDisk(FileSystem& system, const FilePath& path);
std::optional<FileIdentity> OtherFileAt(FileSystem& system, const FilePath& path,
                                        const std::optional<FileIdentity>& loaded);

// The clock of the file system's times, in the units of FileIdentity::modified.
std::int64_t FileTimeNow();
std::int64_t FileTimeTicksPerSecond();
// Whether any program may set all of a file's times back (Windows lets it set ChangeTime):
// then only the text itself tells whether it changed.
bool FileTimesCanBeSetBack();

// The system's text for the error of the last failed call, for the record of a failed save;
// empty when there was none since ClearSystemError.
std::string LastSystemError();
// The system's text for an error code of its own (errno; GetLastError on Windows); empty for 0.
std::string SaveErrorText(int code);
void ClearSystemError();
// The code of that error (errno; GetLastError on Windows), carried by the exception the user
// is shown; 0 when there was none.
int LastSystemErrorCode();
// The system's code for a disk without room, for a save refused before it writes.
int NoSpaceErrorCode();

} // namespace Tallyforge
