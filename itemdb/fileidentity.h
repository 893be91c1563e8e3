#pragma once
// Which file a path names, and which version of it: what the load and the save remember of the
// files this run read or wrote, so that a save sees another program's change before it writes.

#include "toolkit/filepath.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace Tallyforge {

// What the file system says a file is: which file, and which version of it.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0; // the last write, in the system's own units
    // The last change of the file's text or status (ctime; ChangeTime on Windows), which no
    // program can set back on Linux.
    std::int64_t statusChanged = 0;
    bool operator==(const FileIdentity&) const = default;
};

// A version of a file as this run last loaded or wrote it: its identity, a digest of its text
// when known, and when it was taken (FileTimeNow).
struct KnownVersion {
    FileIdentity identity;
    std::optional<std::uint64_t> digest;
    std::int64_t taken = 0;
    // Written by this run where the file system keeps times finer than a second: a later change
    // shows in the times, but for one within the kernel's clock tick after the write (a few
    // milliseconds), which the next save does not read the whole text to find.
    bool ownWriteWithFineTimes = false;
};
// Kept for this run, by path and by file (device and inode).
void RememberVersion(const FilePath& path, const KnownVersion& version);
// The version remembered for the path; else, when the file `now` is the file of another path
// (a hard link), the one remembered for that, while that path still names it (`identityOf`
// tells which file a path names now).
std::optional<KnownVersion>
RememberedVersion(const FilePath& path, const std::optional<FileIdentity>& now,
                  const std::function<std::optional<FileIdentity>(const FilePath&)>& identityOf);

// Whether the file `now` still holds the text of `known`: the same file, size and times, where
// the times can tell; else, when a digest is known, the same text (`digestNow` reads it).
bool StillTheVersion(const KnownVersion& known, const FileIdentity& now,
                     const std::function<std::optional<std::uint64_t>()>& digestNow);

} // namespace Tallyforge
