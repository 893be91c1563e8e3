// The item DB save, the way careful editors save. An existing file is replaced by a new one
// renamed over it only when the new file can carry everything the old one had: its owner and
// group, its mode with the special bits, its ACL and extended attributes, and no other name
// (hard link) that would keep the old text. When any of that cannot be had (another user's
// file, a folder we may not write into, a second link, a bind-mounted file) the new text is
// written over the old file in place, with the old bytes held in memory to be put back if the
// write fails, and a backup copy beside the file while it is being written, so that a crash
// or a kill halfway leaves a way back.
//
// The text goes out in pieces of 1 MiB straight from the line store, never as one copy of the
// whole file: on a virtual machine that hands free memory back to its host, one write of
// 127 MB into the page cache took 80 to 670 ms, pieces of 256 KiB to 2 MiB took 35 to 55 ms
// (most likely the one large write gets large page-cache folios, which come from memory the
// host has to fault in again). Elsewhere the pieces cost a hundred system calls, nothing more.

#include "app/itemdbfile.h"

#include "app/posixfile.h"

#include <QByteArrayList>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kWritePiece = std::size_t{1} << 20;
// As many symbolic links as the kernel follows in one path before it reports a loop.
constexpr int kMaxLinkHops = 40;
constexpr mode_t kAllModeBits = 07777;

// The file a save writes: the path given, or the file its symbolic links lead to.
struct Target {
    QByteArray path;
    QByteArray folder;
    QByteArray name;
    bool exists = false;
    struct stat status {};
};

void splitPath(Target& target) {
    const qsizetype slash = target.path.lastIndexOf('/');
    if (slash < 0) {
        target.folder = ".";
        target.name = target.path;
    } else {
        target.folder = slash == 0 ? QByteArray("/") : target.path.left(slash);
        target.name = target.path.mid(slash + 1);
    }
}

QByteArray readLink(const QByteArray& path) {
    QByteArray link(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t size =
            ::readlink(path.constData(), link.data(), static_cast<std::size_t>(link.size()));
        if (size < 0) {
            return QByteArray();
        }
        if (size < link.size()) {
            link.truncate(size);
            return link;
        }
        link.resize(2 * link.size());
    }
}

// Follows symbolic links to the file they name, which need not exist yet. Empty for a loop, a
// folder that cannot be searched, and the like: the file cannot be created.
std::optional<Target> findTarget(const QByteArray& path) {
    QByteArray current = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        Target target;
        target.path = current;
        splitPath(target);
        if (::lstat(current.constData(), &target.status) != 0) {
            if (errno != ENOENT) {
                return std::nullopt;
            }
            return target;
        }
        if (!S_ISLNK(target.status.st_mode)) {
            target.exists = true;
            return target;
        }
        const QByteArray link = readLink(current);
        if (link.isEmpty()) {
            return std::nullopt;
        }
        current = link.startsWith('/') ? link : target.folder + '/' + link;
    }
    return std::nullopt;
}

QByteArray inFolder(const QByteArray& folder, const QByteArray& name) {
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

long longestName(const QByteArray& folder) {
    const long longest = ::pathconf(folder.constData(), _PC_NAME_MAX);
    return longest > 0 ? longest : 255;
}

// Creates a file of our own beside the target: its name, cut to leave room, then "." and six
// random characters, then `tail`. Cut because a name may already be as long as the folder
// allows. Returns the descriptor and puts the path into `created`; -1 with errno on failure.
int createBeside(const Target& target, const char* tail, mode_t mode, QByteArray& created) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const qsizetype suffix = 7 + static_cast<qsizetype>(std::strlen(tail));
    qsizetype keep =
        std::clamp<qsizetype>(longestName(target.folder) - suffix, 0, target.name.size());
    // Never cut a UTF-8 character in two.
    while (keep > 0 && keep < target.name.size() &&
           (static_cast<unsigned char>(target.name[keep]) & 0xC0) == 0x80) {
        --keep;
    }
    std::random_device seed;
    std::minstd_rand random(seed());
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = target.name.left(keep) + '.';
        for (int i = 0; i < 6; ++i) {
            name += kLetters[pick(random)];
        }
        name += tail;
        const QByteArray path = inFolder(target.folder, name);
        const int fd =
            ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            created = path;
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

// Removes a file of our own when the save leaves without having used it.
class RemovedUnlessKept {
public:
    explicit RemovedUnlessKept(QByteArray path = QByteArray()) : path_(std::move(path)) {}
    RemovedUnlessKept(const RemovedUnlessKept&) = delete;
    RemovedUnlessKept& operator=(const RemovedUnlessKept&) = delete;
    ~RemovedUnlessKept() { remove(); }
    void keep() { path_.clear(); }
    void remove() {
        if (!path_.isEmpty()) {
            ::unlink(path_.constData());
            path_.clear();
        }
    }
    const QByteArray& path() const { return path_; }

private:
    QByteArray path_;
};

// So that a rename or a new name survives a power cut. Some file systems cannot sync a folder;
// the data itself is synced already, so a failure here is not the user's concern.
void syncFolder(const QByteArray& folder) {
    FileDescriptor dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.isOpen()) {
        ::fsync(dir.get());
    }
}

bool writeText(int fd, const LineStore& lines) {
    off_t offset = 0;
    return lines.WriteFileText(kWritePiece, [fd, &offset](const char* bytes, std::size_t size) {
        return WriteAllAt(fd, bytes, size, offset);
    });
}

// Extended attributes by name, with their values. ACL entries are among them
// (system.posix_acl_access), so copying these copies the ACL as the kernel holds it.
using Attributes = std::vector<std::pair<QByteArray, QByteArray>>;

// Reads every attribute the caller may see, through list and get calls on a path or a
// descriptor. Empty on a failure; no attributes at all where the file system has none.
template <typename List, typename Get>
std::optional<Attributes> readAttributes(List list, Get get) {
    QByteArray names;
    for (;;) {
        const ssize_t size = list(nullptr, 0);
        if (size < 0) {
            return errno == ENOTSUP ? std::optional<Attributes>(Attributes())
                                    : std::optional<Attributes>();
        }
        names.resize(size);
        const ssize_t got = list(names.data(), static_cast<std::size_t>(names.size()));
        if (got >= 0) {
            names.truncate(got);
            break;
        }
        if (errno != ERANGE) {
            return std::nullopt; // ERANGE: the list grew meanwhile; ask again
        }
    }
    Attributes attributes;
    for (const QByteArray& name : names.split('\0')) {
        if (name.isEmpty()) {
            continue;
        }
        QByteArray value;
        ssize_t size;
        for (;;) {
            size = get(name.constData(), nullptr, 0);
            if (size < 0) {
                break;
            }
            value.resize(size);
            size = get(name.constData(), value.data(), static_cast<std::size_t>(value.size()));
            if (size >= 0 || errno != ERANGE) {
                break;
            }
        }
        if (size < 0) {
            if (errno == ENODATA) {
                continue; // removed meanwhile
            }
            return std::nullopt;
        }
        value.truncate(size);
        attributes.emplace_back(name, value);
    }
    return attributes;
}

std::optional<Attributes> attributesOfPath(const QByteArray& path) {
    const char* p = path.constData();
    return readAttributes([p](char* list, std::size_t size) { return ::listxattr(p, list, size); },
                          [p](const char* name, void* value, std::size_t size) {
                              return ::getxattr(p, name, value, size);
                          });
}

std::optional<Attributes> attributesOf(int fd) {
    return readAttributes(
        [fd](char* list, std::size_t size) { return ::flistxattr(fd, list, size); },
        [fd](const char* name, void* value, std::size_t size) {
            return ::fgetxattr(fd, name, value, size);
        });
}

bool hasName(const Attributes& attributes, const QByteArray& name) {
    return std::any_of(attributes.begin(), attributes.end(),
                       [&name](const auto& attribute) { return attribute.first == name; });
}

// Gives the file exactly these attributes: those it got on its own (an ACL inherited from the
// folder's default ACL, for one) go.
bool setAttributes(int fd, const Attributes& wanted) {
    const std::optional<Attributes> present = attributesOf(fd);
    if (!present) {
        return false;
    }
    for (const auto& [name, value] : *present) {
        if (!hasName(wanted, name) && ::fremovexattr(fd, name.constData()) != 0) {
            return false;
        }
    }
    for (const auto& [name, value] : wanted) {
        if (::fsetxattr(fd, name.constData(), value.constData(),
                        static_cast<std::size_t>(value.size()), 0) != 0) {
            return false;
        }
    }
    return true;
}

// Gives the new file the old one's owner, group, attributes and mode, in the order that keeps
// each: a change of owner clears the set-id bits and file capabilities, and the mode comes last
// so that it is the old file's own st_mode, special bits included (with an ACL, the group bits
// are its mask, which the ACL just copied carries the same). False when any of it cannot be
// had: then only a write in place keeps them.
bool takeOver(int fd, const struct stat& old, const Attributes& attributes) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 || !setAttributes(fd, attributes) ||
        ::fchmod(fd, old.st_mode & kAllModeBits) != 0) {
        return false;
    }
    // Without the right to set them, the kernel drops the set-id bits without a word.
    struct stat now {};
    return ::fstat(fd, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
           (now.st_mode & kAllModeBits) == (old.st_mode & kAllModeBits);
}

// Root may write into any file, but a file with no write permission at all is meant to be
// read-only, as it would be on a system with a read-only attribute.
bool isReadOnly(const Target& target) {
    return ::faccessat(AT_FDCWD, target.path.constData(), W_OK, AT_EACCESS) != 0 ||
           (target.status.st_mode & 0222) == 0;
}

void createNew(const FilePath& path, const Target& target, const LineStore& lines) {
    if (target.name.isEmpty() || target.name.size() > longestName(target.folder)) {
        throw CannotCreate(path);
    }
    // Created as any new file is (0666, less the umask or as the folder's default ACL says), and
    // renamed to its name once it is complete, so that the name never shows half a file.
    QByteArray created;
    FileDescriptor file(createBeside(target, "", 0666, created));
    if (!file.isOpen()) {
        throw CannotCreate(path);
    }
    RemovedUnlessKept temporary(created);
    if (!writeText(file.get(), lines) || ::fsync(file.get()) != 0) {
        throw StreamWriteError();
    }
    if (::rename(created.constData(), target.path.constData()) != 0) {
        throw CannotCreate(path);
    }
    temporary.keep();
    syncFolder(target.folder);
}

// The new text in a new file renamed over the old one. False, with the old file untouched,
// when that would lose something the old file had; throws when the write itself fails.
bool replaceByRename(const Target& target, const LineStore& lines) {
    if (target.status.st_nlink != 1) {
        return false; // every other name would keep the old text
    }
    const std::optional<Attributes> attributes = attributesOfPath(target.path);
    if (!attributes) {
        return false;
    }
    QByteArray created;
    FileDescriptor file(createBeside(target, "", 0600, created));
    if (!file.isOpen()) {
        return false; // a folder we may not write into, for one
    }
    RemovedUnlessKept temporary(created);
    if (!takeOver(file.get(), target.status, *attributes)) {
        return false;
    }
    if (!writeText(file.get(), lines)) {
        throw StreamWriteError();
    }
    // Writing clears the set-id bits of a file that is not root's, and drops file capabilities.
    if (!takeOver(file.get(), target.status, *attributes)) {
        return false;
    }
    if (::fsync(file.get()) != 0) {
        throw StreamWriteError();
    }
    // A bind-mounted file (EBUSY) or a sticky folder (EPERM) refuses the rename itself.
    if (::rename(created.constData(), target.path.constData()) != 0) {
        return false;
    }
    temporary.keep();
    syncFolder(target.folder);
    return true;
}

// Whether the file system has room for the new text beyond the blocks the file holds already,
// and for a backup copy, so that a full disk fails before the file is touched. Root's reserved
// blocks and quotas are not counted: the write's own failure, which puts the old text back,
// covers those.
bool roomFor(int fd, const struct stat& status, std::uint64_t newSize, std::uint64_t backupSize) {
    struct statvfs space {};
    if (::fstatvfs(fd, &space) != 0 || space.f_frsize == 0) {
        return true; // not known: the write will tell
    }
    const std::uint64_t block = space.f_frsize;
    const std::uint64_t free = std::uint64_t{space.f_bavail} * block;
    const std::uint64_t held = static_cast<std::uint64_t>(status.st_blocks) * 512;
    const std::uint64_t grown = newSize > held ? newSize - held : 0;
    const std::uint64_t backup = (backupSize + block - 1) / block * block;
    return grown + backup <= free;
}

// The old bytes in a file beside the target, complete on disk before the target is touched.
// No backup (an empty path) when the folder does not take one after all; a backup that cannot
// be written whole fails the save.
QByteArray writeBackup(const Target& target, const ByteBuffer& old) {
    QByteArray created;
    FileDescriptor file(createBeside(target, "~", 0600, created));
    if (!file.isOpen()) {
        return QByteArray();
    }
    RemovedUnlessKept backup(created);
    off_t offset = 0;
    if (!WriteAllAt(file.get(), old.data(), old.size(), offset) || ::fsync(file.get()) != 0) {
        throw StreamWriteError();
    }
    syncFolder(target.folder);
    backup.keep();
    return created;
}

// Puts back the mode and the attributes that a write took, where the rights allow.
void putBackWhatWritingTook(int fd, const struct stat& old, const Attributes& attributes) {
    struct stat now {};
    if (::fstat(fd, &now) == 0 && (now.st_mode & kAllModeBits) != (old.st_mode & kAllModeBits)) {
        ::fchmod(fd, old.st_mode & kAllModeBits);
    }
    const std::optional<Attributes> present = attributesOf(fd);
    for (const auto& [name, value] : attributes) {
        if (present && !hasName(*present, name)) {
            ::fsetxattr(fd, name.constData(), value.constData(),
                        static_cast<std::size_t>(value.size()), 0);
        }
    }
}

void writeInPlace(const FilePath& path, const Target& target, const LineStore& lines) {
    // Read and write: the old bytes are read first, to be put back should the write fail. A file
    // that cannot be read could not be put back, so it is not written either.
    FileDescriptor file(::open(target.path.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (!file.isOpen() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        throw CannotCreate(path);
    }
    std::optional<ByteBuffer> old;
    try {
        old = ReadToEnd(file.get(), static_cast<std::size_t>(status.st_size));
    } catch (const std::bad_alloc&) {
        throw EOutOfResources("Out of memory");
    }
    if (!old) {
        throw CannotCreate(path);
    }
    const Attributes attributes = attributesOf(file.get()).value_or(Attributes());

    const std::uint64_t newSize = lines.FileTextSize();
    const bool backupWanted =
        ::faccessat(AT_FDCWD, target.folder.constData(), W_OK | X_OK, AT_EACCESS) == 0;
    if (!roomFor(file.get(), status, newSize, backupWanted ? old->size() : 0)) {
        throw StreamWriteError();
    }
    RemovedUnlessKept backup(backupWanted ? writeBackup(target, *old) : QByteArray());

    // Writing as a user other than root clears the set-id bits, and any write drops file
    // capabilities: they are put back before the sync.
    const bool written =
        writeText(file.get(), lines) && ::ftruncate(file.get(), static_cast<off_t>(newSize)) == 0;
    if (written) {
        putBackWhatWritingTook(file.get(), status, attributes);
    }
    if (written && ::fsync(file.get()) == 0) {
        return; // the backup goes
    }
    // A full disk or quota halfway: the old bytes go back where they were. They fit in the
    // blocks the file still holds, except on a file system that copies on write; there the
    // backup copy stays.
    off_t offset = 0;
    if (WriteAllAt(file.get(), old->data(), old->size(), offset) &&
        ::ftruncate(file.get(), static_cast<off_t>(old->size())) == 0) {
        putBackWhatWritingTook(file.get(), status, attributes);
        if (::fsync(file.get()) == 0) {
            throw StreamWriteError();
        }
    }
    if (backup.path().isEmpty()) {
        throw StreamWriteError();
    }
    const FilePath kept = FilePath::fromNative(backup.path());
    backup.keep();
    throw OldTextKeptIn(kept);
}

} // namespace

void WriteItemDbFile(const FilePath& given, const LineStore& lines) {
    FilePath path = given;
    if (FindChangedName(path) == NameLookup::Ambiguous) {
        throw EFCreateError(CannotCreate(path).message() + AmbiguousNameNote(),
                            MessageEncoding::Utf8);
    }
    if (path.isEmpty()) {
        throw CannotCreate(path);
    }
    const std::optional<Target> target = findTarget(path.native());
    if (!target) {
        throw CannotCreate(path);
    }
    if (!target->exists) {
        createNew(path, *target, lines);
        return;
    }
    if (!S_ISREG(target->status.st_mode) || isReadOnly(*target)) {
        throw CannotCreate(path);
    }
    if (!replaceByRename(*target, lines)) {
        writeInPlace(path, *target, lines);
    }
}
