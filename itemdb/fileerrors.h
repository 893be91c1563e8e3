#pragma once
// The failures of the item DB load and save, as the user reads them, on every system.

#include "core/exceptions.h"
#include "toolkit/filepath.h"

#include <QDir>

#include <string>

namespace Tallyforge {

// The path as a message shows it: decoded, in UTF-8, with the system's own separators.
inline std::string ShownPath(const FilePath& path) {
    return QDir::toNativeSeparators(path.Shown()).toUtf8().toStdString();
}

// The ending of the message for a path that lost bytes on the way through Qt and now fits more
// than one file (see FindChangedName).
inline const char* AmbiguousNameNote() {
    return ": the name is not valid UTF-8, and more than one file matches it as shown";
}

// `systemError` is the system's code for why (see Exception::SystemError); 0 when it gave none.
inline EFOpenError CannotOpen(const FilePath& path, int systemError = 0) {
    return EFOpenError("Cannot open file " + ShownPath(path), MessageEncoding::Utf8, systemError);
}

inline EFCreateError CannotCreate(const FilePath& path, int systemError = 0) {
    return EFCreateError("Cannot create file " + ShownPath(path), MessageEncoding::Utf8,
                         systemError);
}

inline EWriteError StreamWriteError(int systemError = 0) {
    return EWriteError("Stream write error", MessageEncoding::CodePage, systemError);
}

// A load that stopped at a NUL byte: the lines before it are in the list.
inline EReadError CutShortAtNul(const FilePath& path, std::size_t line) {
    return EReadError("File " + ShownPath(path) + " holds a NUL byte in line " +
                          std::to_string(line) + ": the text after it was not loaded",
                      MessageEncoding::Utf8);
}

// The save failed and the old text could not be put back: it waits in the backup copy.
inline EWriteError OldTextKeptIn(const FilePath& backup, int systemError = 0) {
    return EWriteError("Stream write error: the file could not be put back; its old text is in " +
                           ShownPath(backup),
                       MessageEncoding::Utf8, systemError);
}

// The file would be written in place, and no complete copy of its old text can be made first,
// beside it or in the user's backups folder: nothing is written.
inline EFCreateError NoRoomForBackup(const FilePath& path) {
    return EFCreateError("Cannot save " + ShownPath(path) +
                             ": there is no room for a backup copy of the old text",
                         MessageEncoding::Utf8);
}

// Writing the file would clear its set-user-ID or set-group-ID bit, and the saving user may not
// set it again: nothing is written.
inline EFCreateError SetIdBitsWouldGo(const FilePath& path) {
    return EFCreateError("Cannot save " + ShownPath(path) +
                             ": writing it would clear its set-ID bits, which this user may not "
                             "set again",
                         MessageEncoding::Utf8);
}

// Writing the file would drop its file capabilities (security.capability), and the saving user
// may not set them again: nothing is written.
inline EFCreateError CapabilitiesWouldGo(const FilePath& path) {
    return EFCreateError("Cannot save " + ShownPath(path) +
                             ": writing it would clear its file capabilities, which this user may "
                             "not set again",
                         MessageEncoding::Utf8);
}

// Root follows only links of its own: a link another user made could point the save anywhere.
inline EFCreateError LinkOfAnotherUser(const FilePath& path) {
    return EFCreateError("Cannot save " + ShownPath(path) +
                             ": a part of its path is a link owned by another user",
                         MessageEncoding::Utf8);
}

// Root's load as its save: a link another user made could have root read any file, and save
// it later where that user may read it.
inline EFOpenError LoadLinkOfAnotherUser(const FilePath& path) {
    return EFOpenError("Cannot open " + ShownPath(path) +
                           ": a part of its path is a link owned by another user",
                       MessageEncoding::Utf8);
}

// The user's backups folder, or a part of its path, is a link or another user's: no backup
// copy goes there.
inline EFCreateError BackupFolderOfAnotherUser(const FilePath& path, const FilePath& folder) {
    return EFCreateError("Cannot save " + ShownPath(path) + ": the backup folder " +
                             ShownPath(folder) + " belongs to another user",
                         MessageEncoding::Utf8);
}

// A save of the file was cut off (a crash, a kill, a power cut) and left its backup copy.
inline EReadError LeftBackupReport(const FilePath& path, const FilePath& backup) {
    return EReadError("An interrupted save of " + ShownPath(path) +
                          " left a backup copy of its old text in " + ShownPath(backup) +
                          "; deleting that copy dismisses this report",
                      MessageEncoding::Utf8);
}

// A save of the file was cut off where the file system has no files without a name, and left
// the new text it was writing under a name of its own; the file itself was not touched.
inline EReadError LeftNewTextReport(const FilePath& path, const FilePath& leftover) {
    return EReadError("An interrupted save of " + ShownPath(path) + " left " + ShownPath(leftover) +
                          ", possibly incomplete new text; the file itself is whole",
                      MessageEncoding::Utf8);
}

// The question before a save over a file that another program changed since it was loaded.
inline std::string ChangedOnDiskQuestion(const FilePath& path) {
    return ShownPath(path) + " has changed on disk since it was loaded. Overwrite it?";
}

// The question before a save to the name the item DB was loaded from or last saved to, where
// another file (another device and inode) now stands.
inline std::string NowAnotherFileQuestion(const FilePath& path, const std::string& owner) {
    return ShownPath(path) + " is now another file than the one loaded (owner " + owner +
           "). Overwrite it?";
}

// Root (elevated, on Windows) does not write into another user's file that took the item DB's
// name: that is how another user would have root's text written into a file of theirs.
inline EFCreateError AnotherUsersFileAtTheName(const FilePath& path, const std::string& owner) {
    return EFCreateError("Cannot save " + ShownPath(path) + ": another file, owned by " + owner +
                             ", now stands at that name; load it again to edit it",
                         MessageEncoding::Utf8);
}

// The question before a save over a file that stands at the name chosen and is not the item DB
// this run loaded or last saved (any file, when none was loaded).
inline std::string OtherFileQuestion(const FilePath& path) {
    return ShownPath(path) +
           " already exists and is not the item DB that was loaded. Overwrite it?";
}

} // namespace Tallyforge
