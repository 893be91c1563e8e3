// The identities this run remembers, by path: set by every load and by every write of the
// program's own, and forgotten when the program ends.

#include "app/savesystem.h"

#include <QHash>

#include <mutex>

namespace Tallyforge {

namespace {

std::mutex& Lock() {
    static std::mutex mutex;
    return mutex;
}

// Loads and saves run on a helper thread, one at a time; the question is asked on the
// user-interface thread: hence the lock.
QHash<QByteArray, FileIdentity>& Remembered() {
    static QHash<QByteArray, FileIdentity> identities;
    return identities;
}

} // namespace

void RememberIdentity(const FilePath& path, const FileIdentity& identity) {
    const std::lock_guard<std::mutex> locked(Lock());
    Remembered().insert(path.Native(), identity);
}

std::optional<FileIdentity> RememberedIdentity(const FilePath& path) {
    const std::lock_guard<std::mutex> locked(Lock());
    const auto found = Remembered().constFind(path.Native());
    if (found == Remembered().constEnd()) {
        return std::nullopt;
    }
    return *found;
}

} // namespace Tallyforge
