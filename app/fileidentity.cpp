// The identities this run remembers, by path: set by every load and by every write of the
// program's own, and forgotten when the program ends.

#include "app/savesystem.h"

#include <QHash>

#include <mutex>

namespace Tallyforge {

namespace {

std::mutex& lock() {
    static std::mutex mutex;
    return mutex;
}

// Loads and saves run on a helper thread, one at a time; the question is asked on the
// user-interface thread: hence the lock.
QHash<QByteArray, FileIdentity>& remembered() {
    static QHash<QByteArray, FileIdentity> identities;
    return identities;
}

} // namespace

void RememberIdentity(const FilePath& path, const FileIdentity& identity) {
    const std::lock_guard<std::mutex> locked(lock());
    remembered().insert(path.native(), identity);
}

std::optional<FileIdentity> RememberedIdentity(const FilePath& path) {
    const std::lock_guard<std::mutex> locked(lock());
    const auto found = remembered().constFind(path.native());
    if (found == remembered().constEnd()) {
        return std::nullopt;
    }
    return *found;
}

} // namespace Tallyforge
