#pragma once
// Loading and saving the item DB file: the whole file read into one buffer; the text written
// from the line store in pieces.

#include "core/exceptions.h"
#include "core/linestore.h"
#include "core/readtoend.h"
#include "core/workprogress.h"
#include "itemdb/fileidentity.h"
#include "toolkit/filepath.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace Tallyforge {

struct LoadedItemDb {
    LineStore lines;
    // Set when a NUL byte ended the text: the lines before it are loaded, as the read rules
    // say, and this report names the file and the line, so that the user knows not to save over
    // the file. It is for the caller to raise once the list shows the lines.
    std::optional<EReadError> cutShort;
    // Set when a save of this file was interrupted and left a backup copy of its old text, or
    // else new text of its own beside it: the report gives the leftover's path. Raised, like
    // cutShort, once the list shows the lines.
    std::optional<EReadError> leftBackup;
    // The file that was read: the item DB a later save may replace without asking.
    FileIdentity identity;
};

// Reads the file into lines, up to its end whatever size it reports (files under /proc report
// none). Refuses anything but a regular file without reading from it: EFOpenError "Cannot open
// file <path>". A file that cannot fit in the memory the system can actually give gives
// EOutOfResources "Unable to insert a line" before any of it is read. On a failure no store is
// returned, so the caller's list is unchanged. `progress` hears how far the whole load is, the
// read and then the cutting into lines, as bytes of the file done of its size, and may throw
// (WorkStopped) to stop it: the exception passes out, and nothing is kept. The file's identity is
// remembered for this run (see ChangedOnDisk).
LoadedItemDb ReadItemDbFile(const FilePath& path, const ReadProgress& progress = {});

// The identity the file at the path has now, when another program changed it since this run
// last loaded it or wrote it; empty when it is as it was, when it is gone (a save loses nothing
// then), or when this run never had it. The file is known by its device and inode, so that
// another name of it (a hard link) counts as the same file. Where the times cannot tell (a
// change within the same tick of a coarse clock, or times another program set back) the text
// is compared with a digest of the text this run loaded or wrote: a file whose text is as it
// was, only its status changed (a chmod), is not changed.
std::optional<FileIdentity> ChangedOnDisk(const FilePath& path);

// The other file that stands at a path chosen for a save: the file there, when it is not
// `loaded` (the item DB this run loaded or last saved, known by device and inode, so that each of
// its names is the same file); empty when no file stands there or it is the loaded one. With
// nothing loaded, any file there is another file.
std::optional<FileIdentity> OtherFileAt(const FilePath& path,
                                        const std::optional<FileIdentity>& loaded);

// The files a save may replace without asking.
struct Replaceable {
    std::optional<FileIdentity> loaded; // the item DB loaded or last saved: any version of it
    std::optional<FileIdentity> agreed; // another file the user agreed to replace, as it was then
};

struct SaveOptions {
    // A changed file (see ChangedOnDisk) that the user agreed to overwrite, as it was when asked.
    std::optional<FileIdentity> overwrite;
    // When set, a file at the path that the save may not replace unasked (see Replaceable) is
    // left as it is, and so is one that takes the name while the save writes a new file:
    // SaveOutcome::AnotherFile. Unset, any file at the path is replaced.
    std::optional<Replaceable> replaceOnly;
    // Told which file now holds the text, once the save is done (on the thread that saves).
    std::function<void(const FileIdentity&)> saved;
    // Told what the file is now when the save finds it changed by another program and returns
    // SaveOutcome::ChangedOnDisk, so that the user can be asked whether to overwrite it (see
    // `overwrite`). Not told for a change found at the last moment: a save run again finds it.
    std::function<void(const FileIdentity&)> changed;
    // Told as the text goes out, with the bytes written so far and all there are to write; it
    // stops the save by throwing WorkStopped. It is heard only until the new text is put in
    // place: then the save completes.
    WorkProgress progress;
};

enum class SaveOutcome {
    Saved,
    // The file changed on disk since it was loaded, and not into the one the user agreed to
    // overwrite, or it changed while the new text was written: nothing was written to it.
    ChangedOnDisk,
    // Stopped through the progress call (WorkStopped): the file is exactly as a failed save
    // leaves it, and there is nothing to report.
    Cancelled,
    // A file the options do not let the save replace stands at the path, or took the name while
    // the new text was written: nothing was written to it.
    AnotherFile,
};

// Writes every line followed by CR LF, and keeps all else the file had: its other names (hard
// links), owner and group, mode with its special bits, ACL, extended attributes and file
// attributes. A symbolic link is followed to the file it names as the system follows it for the
// user, its protections included; while the program runs as root, only links that root owns
// are followed, and another user's link anywhere in the path refuses the save (EFCreateError
// "Cannot save <path>: a part of its path is a link owned by another user"). Only the file
// examined is written: one swapped in meanwhile is refused. A change of another program found
// just before the new text takes the file's place gives SaveOutcome::ChangedOnDisk, with the
// file as it was. A file whose capabilities the user may not set again is not written, nor is
// one whose backup copy could only go to a backups folder of another user (EFCreateError). Before
// any old byte is overwritten, a complete copy of the old text is on disk beside the file or in the
// user's backups folder. A failure leaves an existing file exactly as it was: EFCreateError "Cannot
// create file <path>" when the file cannot be created or written (a read-only file, a file that is
// not a regular file, a symbolic link loop, a missing folder), EWriteError "Stream write error"
// when writing stops short (a full disk, a file size limit).
SaveOutcome WriteItemDbFile(const FilePath& path, const LineStore& lines,
                            const SaveOptions& options = {});

} // namespace Tallyforge
