#pragma once
// The scenes of the item DB file tests on a POSIX system: a folder of the files a save meets,
// with the owners, modes, links, attributes and mounts of the case; a snapshot of what a save
// must keep there, entry by entry; and item texts of a given length to save.

#include "tests/support/files.h"
#include "tests/support/posixacl.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

namespace Tallyforge {

// Removes a folder and all in it, names that are not UTF-8 included (Qt does not see those).
inline bool removeTree(const QByteArray& folder) {
    chmod(folder.constData(), 0755); // a scene may have made it read-only
    return nftw(
               folder.constData(),
               [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); }, 16,
               FTW_DEPTH | FTW_PHYS) == 0;
}

inline QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// Names as the file system has them: Qt leaves names that are not UTF-8 out of its listings.
inline QByteArrayList nativeEntriesOf(const QByteArray& folder) {
    QByteArrayList names;
    if (DIR* dir = opendir(folder.constData())) {
        while (const dirent* entry = readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..") {
                names.append(name);
            }
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Lines of about 120 bytes, numbered so that no two texts of different counts are alike.
inline QByteArray itemText(int lines, const char* name) {
    QByteArray text;
    for (int i = 0; i < lines; ++i) {
        text += QByteArray::number(1100 + i) + "," + name + "_" + QByteArray::number(i) + "," +
                name + ",4,100,50,10,12,0,1,2,3,0,2,2,1,5,1,3,{ bonus bStr,1; bonus bAgi,2; }\r\n";
    }
    return text;
}

// --- What a save must keep, entry by entry.

struct Entry {
    QByteArray meta;    // kind, owner, group, mode, links, attributes, link target
    QByteArray content; // the bytes of a regular file
    dev_t device = 0;
    ino_t inode = 0;
};
using Snapshot = std::map<QByteArray, Entry>; // by name; "." is the folder itself

inline QByteArray attributesText(const QByteArray& path) {
    QByteArray names(65536, '\0');
    const ssize_t size = llistxattr(path.constData(), names.data(), size_t(names.size()));
    if (size <= 0) {
        return QByteArray();
    }
    names.truncate(size);
    QByteArrayList sorted = names.split('\0');
    sorted.removeAll(QByteArray());
    std::sort(sorted.begin(), sorted.end());
    QByteArray text;
    for (const QByteArray& name : sorted) {
        QByteArray value(65536, '\0');
        const ssize_t got =
            lgetxattr(path.constData(), name.constData(), value.data(), size_t(value.size()));
        value.truncate(std::max<ssize_t>(got, 0));
        text += " " + name + "=" +
                (name == "system.posix_acl_access" ? aclText(value) : value.toPercentEncoding());
    }
    return text;
}

// The file attributes (chattr) that a user may set, where the file system has them.
inline QByteArray fileFlagsText(const QByteArray& path) {
    const int fd = open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
    int flags = 0;
    const bool known = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (fd >= 0) {
        close(fd);
    }
    return known ? " flags=" + QByteArray::number(flags & (FS_FL_USER_MODIFIABLE | FS_NOCOW_FL), 16)
                 : QByteArray();
}

inline Snapshot snapshot(const QByteArray& folder) {
    Snapshot entries;
    QByteArrayList names = nativeEntriesOf(folder);
    names.prepend(".");
    for (const QByteArray& name : names) {
        const QByteArray path = folder + "/" + name;
        struct stat status {};
        if (lstat(path.constData(), &status) != 0) {
            continue;
        }
        Entry entry;
        entry.device = status.st_dev;
        entry.inode = status.st_ino;
        const char* kind = S_ISREG(status.st_mode)   ? "file"
                           : S_ISDIR(status.st_mode) ? "folder"
                           : S_ISLNK(status.st_mode) ? "link"
                                                     : "other";
        entry.meta = QByteArray(kind) + " " + QByteArray::number(status.st_uid) + ":" +
                     QByteArray::number(status.st_gid) + " " +
                     QByteArray::number(status.st_mode & 07777, 8).rightJustified(4, '0') +
                     " links=" + QByteArray::number(status.st_nlink) + attributesText(path);
        if (S_ISLNK(status.st_mode)) {
            QByteArray target(4096, '\0');
            const ssize_t size = readlink(path.constData(), target.data(), size_t(target.size()));
            entry.meta += " -> " + target.left(std::max<ssize_t>(size, 0));
        } else if (S_ISREG(status.st_mode)) {
            entry.content = readFile(QFile::decodeName(path));
            entry.meta += fileFlagsText(path);
        }
        entries[name] = entry;
    }
    // Which names are one file (hard links, a bind mount): by the first name of each.
    for (auto& [name, entry] : entries) {
        for (const auto& [other, candidate] : entries) {
            if (other < name && candidate.device == entry.device &&
                candidate.inode == entry.inode && !entry.meta.startsWith("folder")) {
                entry.meta += " same file as " + other;
                break;
            }
        }
    }
    return entries;
}

inline QByteArrayList metaOf(const Snapshot& entries) {
    QByteArrayList lines;
    for (const auto& [name, entry] : entries) {
        lines.append(name.left(40) + ": " + entry.meta);
    }
    return lines;
}

inline QByteArray digest(const QByteArray& bytes) {
    return QByteArray::number(bytes.size()) + " bytes, " +
           QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(12);
}

// --- The scenes of the save tables.

inline bool isRoot() {
    return geteuid() == 0;
}

// Puts this process into a mount namespace of its own (root only), so that the scenes' mounts
// (a small file system, a bind-mounted file) vanish with it and nothing else sees them. Returns
// why there is none, or nothing when there is.
inline QString enterOwnMountNamespace() {
    if (!isRoot()) {
        return "needs root, to mount file systems in a namespace of its own";
    }
    if (unshare(CLONE_NEWNS) != 0 ||
        mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return QString("no mount namespace here: ") + strerror(errno);
    }
    return QString();
}

// Debian's nobody: a user the saves may run as, owning no files but the scenes give it.
inline constexpr int kNobody = 65534;

// Builds one scene in a folder of its own: the files a save meets, with the owners, modes,
// links, attributes and mounts of the case. A step the machine cannot take sets skip.
class Scene {
public:
    Scene(QByteArray folder, bool mountsAvailable, QString noMounts)
        : folder_(std::move(folder)), mounts_(mountsAvailable), noMounts_(std::move(noMounts)) {}
    // A scene of a test that mounts nothing.
    explicit Scene(QByteArray folder)
        : Scene(std::move(folder), false, "this test mounts no file systems") {}
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene() {
        // Immutable and append-only files could not be removed.
        for (const QByteArray& file : flagged_) {
            const int fd = open(file.constData(), O_RDONLY | O_NONBLOCK);
            int none = 0;
            if (fd >= 0) {
                ioctl(fd, FS_IOC_SETFLAGS, &none);
                close(fd);
            }
        }
        for (auto mount = mounted_.rbegin(); mount != mounted_.rend(); ++mount) {
            umount2(mount->constData(), MNT_DETACH);
        }
    }

    const QByteArray& folder() const { return folder_; }
    QByteArray path(const QByteArray& name) const { return folder_ + "/" + name; }

    QByteArray target = "items.txt"; // the name the save goes to
    QByteArrayList written;          // names that must hold the new text besides it
    QByteArray oldText = itemText(30, "Old");
    QString skip;
    QStringList failures;

    void needRoot(const char* why) {
        if (!isRoot()) {
            skipBecause(QString("needs root, ") + why);
        }
    }
    void needMounts() {
        if (!mounts_) {
            skipBecause(noMounts_);
        }
    }
    bool skipped() const { return !skip.isEmpty(); }
    void skipBecause(const QString& reason) {
        if (skip.isEmpty()) {
            skip = reason;
        }
    }

    void file(const QByteArray& name, mode_t mode = 0644, int uid = -1, int gid = -1) {
        if (skipped()) {
            return;
        }
        const QByteArray at = path(name);
        check(writeFile(QFile::decodeName(at), oldText), "write " + name);
        // The owner first: a change of owner clears the set-id bits.
        if (uid >= 0 || gid >= 0) {
            check(chown(at.constData(), static_cast<uid_t>(uid), static_cast<gid_t>(gid)) == 0,
                  "chown " + name);
        }
        check(chmod(at.constData(), mode) == 0, "chmod " + name);
        struct stat status {};
        check(stat(at.constData(), &status) == 0 && (status.st_mode & 07777) == mode,
              "mode of " + name);
    }
    void hardLink(const QByteArray& existing, const QByteArray& name) {
        if (!skipped()) {
            check(link(path(existing).constData(), path(name).constData()) == 0, "link " + name);
        }
    }
    void symbolicLink(const QByteArray& name, const QByteArray& pointsTo, int uid = -1) {
        if (!skipped()) {
            check(symlink(pointsTo.constData(), path(name).constData()) == 0, "symlink " + name);
            if (uid >= 0) {
                check(lchown(path(name).constData(), static_cast<uid_t>(uid), gid_t(-1)) == 0,
                      "lchown " + name);
            }
        }
    }
    // File attributes, as chattr sets them.
    void flags(const QByteArray& name, int wanted) {
        if (skipped()) {
            return;
        }
        const int fd = open(path(name).constData(), O_RDONLY | O_NONBLOCK);
        int present = 0;
        if (fd < 0 || ioctl(fd, FS_IOC_GETFLAGS, &present) != 0) {
            skipBecause("the file system here has no file attributes (chattr)");
        } else {
            int flags = present | wanted;
            check(ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0, "chattr " + name);
            flagged_.append(path(name));
        }
        if (fd >= 0) {
            close(fd);
        }
    }
    void attribute(const QByteArray& name, const char* key, const QByteArray& value,
                   const char* missing) {
        if (skipped()) {
            return;
        }
        if (setxattr(path(name).constData(), key, value.constData(),
                     static_cast<std::size_t>(value.size()), 0) != 0) {
            if (errno == ENOTSUP) {
                skipBecause(QString("the file system here has no ") + missing);
            } else {
                check(false, QByteArray("set ") + key);
            }
        }
    }
    void folderMode(mode_t mode, int uid = -1, int gid = -1) {
        if (skipped()) {
            return;
        }
        if (uid >= 0 || gid >= 0) {
            check(chown(folder_.constData(), static_cast<uid_t>(uid), static_cast<gid_t>(gid)) == 0,
                  "chown folder");
        }
        check(chmod(folder_.constData(), mode) == 0, "chmod folder");
    }
    // A file system of its own for the folder, this small.
    void smallFileSystem(int kib) {
        needMounts();
        if (skipped()) {
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0755";
        check(mount("tallyforge-test", folder_.constData(), "tmpfs", 0, options.constData()) == 0,
              "mount tmpfs");
        mounted_.append(folder_);
    }
    void bindMount(const QByteArray& source, const QByteArray& onto) {
        needMounts();
        if (skipped()) {
            return;
        }
        check(mount(path(source).constData(), path(onto).constData(), nullptr, MS_BIND, nullptr) ==
                  0,
              "bind mount " + onto);
        mounted_.append(path(onto));
    }

private:
    void check(bool ok, const QByteArray& what) {
        if (!ok) {
            failures << QString::fromLatin1(what) + ": " + QString::fromLocal8Bit(strerror(errno));
        }
    }

    QByteArray folder_;
    bool mounts_;
    QString noMounts_;
    QByteArrayList mounted_;
    QByteArrayList flagged_;
};

// The saving user's own state folder ($XDG_STATE_HOME), where backup copies go when the file's
// folder takes none: one per scene, owned by the user the save runs as.
class UserState {
public:
    UserState(QByteArray folder, int uid, int gid) : folder_(std::move(folder)) {
        mkdir(folder_.constData(), 0700);
        if (uid >= 0 &&
            chown(folder_.constData(), static_cast<uid_t>(uid), static_cast<gid_t>(gid)) != 0) {
            qWarning("cannot give the state folder away");
        }
    }
    UserState(const UserState&) = delete;
    UserState& operator=(const UserState&) = delete;
    ~UserState() { removeTree(folder_); }

    // In the saving process, before the save.
    void use() const { setenv("XDG_STATE_HOME", folder_.constData(), 1); }
    QByteArray backups() const { return folder_ + "/tallyforge/backups"; }
    // The backup copies in it.
    QByteArrayList leftovers() const { return nativeEntriesOf(backups()); }

private:
    QByteArray folder_;
};

} // namespace Tallyforge
