// The versions this run remembers, by path and by file: set by every load and by every write of
// the program's own, and forgotten when the program ends.

#include "itemdb/fileidentity.h"

#include "itemdb/savesteps.h"

#include <QHash>

#include <algorithm>
#include <mutex>

namespace Tallyforge {

namespace {

std::mutex& Lock() {
    static std::mutex mutex;
    return mutex;
}

// By file, with the path it was known by: a file removed since may have left its number to
// another one, so a version by file counts only while that path still names the file.
struct Versions {
    QHash<QByteArray, KnownVersion> byPath;
    QHash<QPair<quint64, quint64>, std::pair<FilePath, KnownVersion>> byFile;
};

// Loads and saves run on a helper thread, one at a time; the question is asked on the
// user-interface thread: hence the lock.
Versions& Remembered() {
    static Versions versions;
    return versions;
}

QPair<quint64, quint64> FileKey(const FileIdentity& identity) {
    return {identity.device, identity.inode};
}

} // namespace

void RememberVersion(const FilePath& path, const KnownVersion& version) {
    const std::lock_guard<std::mutex> locked(Lock());
    const auto earlier = Remembered().byPath.constFind(path.Native());
    if (earlier != Remembered().byPath.constEnd()) {
        Remembered().byFile.remove(FileKey(earlier->identity));
    }
    Remembered().byPath.insert(path.Native(), version);
    Remembered().byFile.insert(FileKey(version.identity), {path, version});
}

std::optional<KnownVersion>
RememberedVersion(const FilePath& path, const std::optional<FileIdentity>& now,
                  const std::function<std::optional<FileIdentity>(const FilePath&)>& identityOf) {
    std::optional<std::pair<FilePath, KnownVersion>> byFile;
    {
        const std::lock_guard<std::mutex> locked(Lock());
        const auto found = Remembered().byPath.constFind(path.Native());
        if (found != Remembered().byPath.constEnd()) {
            return *found;
        }
        if (now) {
            const auto file = Remembered().byFile.constFind(FileKey(*now));
            if (file != Remembered().byFile.constEnd()) {
                byFile = *file;
            }
        }
    }
    if (!byFile) {
        return std::nullopt;
    }
    const std::optional<FileIdentity> there = identityOf(byFile->first);
    if (!there || FileKey(*there) != FileKey(*now)) {
        return std::nullopt;
    }
    return byFile->second;
}

// A change of the text within two seconds of the moment a loaded version was taken may have left
// the times as they were: a coarse clock (a file system with whole seconds, the kernel's tick)
// gives both the same value.
bool TimesTell(const KnownVersion& known, const FileIdentity& now) {
    const FileIdentity& then = known.identity;
    if (FileTimesCanBeSetBack() || now.device != then.device || now.inode != then.inode ||
        now.size != then.size || now.modified != then.modified) {
        return false;
    }
    if (known.Placed()) {
        return known.ownWriteWithFineTimes && now.statusChanged >= then.statusChanged &&
               now.statusChanged <= std::max(then.statusChanged, known.placedStatusChange);
    }
    const std::int64_t lastChange = std::max(then.modified, then.statusChanged);
    return now.statusChanged == then.statusChanged &&
           (known.ownWriteWithFineTimes || lastChange < known.taken - 2 * FileTimeTicksPerSecond());
}

bool StillTheVersion(const KnownVersion& known, const FileIdentity& now,
                     const std::function<std::optional<std::uint64_t>()>& digestNow) {
    const FileIdentity& then = known.identity;
    if (now.device != then.device || now.inode != then.inode || now.size != then.size) {
        return false;
    }
    if (TimesTell(known, now)) {
        return true;
    }
    if (!known.digest) {
        return now.modified == then.modified && now.statusChanged == then.statusChanged;
    }
    const std::optional<std::uint64_t> digest = digestNow();
    return digest && *digest == *known.digest;
}

} // namespace Tallyforge
