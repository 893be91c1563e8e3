#pragma once
// Which file a path names, and which version of it: what the load and the save remember of the
// files this run read or wrote, so that a save sees another program's change before it writes.

#include "toolkit/filepath.h"

#include <cstdint>
#include <functional>
#include <limits>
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
//
// A version this run wrote is taken on the save's own handle after its last change of the file
// and before the file can be reached by its name (before the rename or link; in place, before
// the sync): device, inode, size, modification time and change time, with the digest of the
// text written. Putting the file in place then moves its change time (the rename, the link),
// so the save reads the change time once more at once after, on its own handle, as
// `placedStatusChange`. The next look at the file (the question, the next save) trusts the times
// alone only where all of these hold:
// - device, inode, size and modification time are the ones taken before the name;
// - the change time lies between the one taken before the name and `placedStatusChange`: a
//   later one is a change of another program's (a write with its modification time put back,
//   a chmod, a link);
// - the file system keeps times finer than a second (`fineTimes`), and no program can set the
//   change time back (FileTimesCanBeSetBack).
// Otherwise the digest decides: a change of times alone (a touch, a chmod) asks nothing, a
// change of text asks. So a save with nothing changed since reads no text, and any change that
// lands after the save's last write shows: a write moves the modification time, and a
// modification time put back (utimensat) moves the change time. That holds because each read of
// the status above (fstat) makes the kernel give the next change of the file a later change
// time even within one tick of its clock (Linux 6.13 and later, on ext4, xfs, btrfs and tmpfs:
// times of more than one grain). Where a file system gives the change time only by the tick,
// a change within the few microseconds between the rename and the read after it, with the
// modification time put back, cannot be told from the rename. Loads keep the rule of
// `ownWriteWithFineTimes` unset and no `placedStatusChange`: the times decide when they are the
// same and older than two seconds at the load, the digest otherwise.
struct KnownVersion {
    FileIdentity identity;
    std::optional<std::uint64_t> digest;
    std::int64_t taken = 0;
    // Written by this run where the file system keeps times finer than a second.
    bool ownWriteWithFineTimes = false;
    // For a version this run wrote: the latest change time the save itself explains (see
    // above); empty for a version loaded.
    // (A plain number with a mark for none: a std::optional here makes GCC 12 at -O3 warn that
    // the copies of a version may read it uninitialized.)
    static constexpr std::int64_t kNotPlaced = std::numeric_limits<std::int64_t>::min();
    std::int64_t placedStatusChange = kNotPlaced;
    bool Placed() const noexcept { return placedStatusChange != kNotPlaced; }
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
// the times can tell (see KnownVersion); else, when a digest is known, the same text (`digestNow`
// reads it).
bool StillTheVersion(const KnownVersion& known, const FileIdentity& now,
                     const std::function<std::optional<std::uint64_t>()>& digestNow);
// Whether the times alone tell that `now` holds the text of `known` (see KnownVersion).
bool TimesTell(const KnownVersion& known, const FileIdentity& now);

} // namespace Tallyforge
