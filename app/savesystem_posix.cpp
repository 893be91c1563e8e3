// The save's steps on POSIX descriptors. The folder is opened once and every later step works
// from it (openat, linkat, renameat, fstatat), the target is opened without following a link
// and compared by device and inode with the file examined, and files of the save's own are
// made without a name (O_TMPFILE) where the file system allows, so that a kill leaves nothing
// half written: a file gets its name only once it is complete.
//
// Which file a path names is the kernel's to say for an ordinary user: the program reads no
// link itself, and writes nothing that the user's own open(path, O_WRONLY | O_CREAT) would
// refuse, so that the kernel's protections (fs.protected_symlinks, fs.protected_regular) and
// the permissions hold for the save as for any other program. Root may open anything, and so
// walks the path itself, part by part from "/", following only links that root owns: a link
// another user made could point root's save at any file.

#include "app/savesystem.h"

#include "app/contentdigest.h"

#include "app/posixattributes.h"
#include "app/posixfile.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace Tallyforge {

namespace {

// As many symbolic links as the kernel follows in one path before it reports a loop.
constexpr int kMaxLinkHops = 40;
// Leftovers are named for what they are: the file's name, the program's, and what they hold.
constexpr char kNewTail[] = ".tallyforge-new";
constexpr char kBackupTail[] = ".tallyforge-backup";
// Room kept after a leftover's name for "-" and a number, when the name is taken already.
constexpr long kRoomForNumber = 4;
constexpr int kMostNumbered = 999;

using Folder = std::shared_ptr<FileDescriptor>;

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// --- Where the path leads.

struct Resolved {
    QByteArray folder;
    QByteArray name;
};

Resolved Split(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) {
        return {".", path};
    }
    return {slash == 0 ? QByteArray("/") : path.left(slash), path.mid(slash + 1)};
}

QByteArray ReadLinkAt(int folder, const QByteArray& name) {
    QByteArray link(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t size = ::readlinkat(folder, name.constData(), link.data(),
                                          static_cast<std::size_t>(link.size()));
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

QByteArray ProcPath(int fd) {
    return "/proc/self/fd/" + QByteArray::number(fd);
}

// The kernel's own name for an open file or folder: the path it reached, with no link in it.
QByteArray KernelPath(int fd) {
    const QByteArray path = ReadLinkAt(AT_FDCWD, ProcPath(fd));
    return path.startsWith('/') ? path : QByteArray();
}

// Opens a folder the kernel reached (an O_PATH descriptor) again to be listed and synced, where
// the user may read it; else keeps it as it is, enough to work in.
Folder Reopened(Folder reached) {
    auto folder = std::make_shared<FileDescriptor>(
        ::open(ProcPath(reached->Get()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folder->IsOpen() ? folder : reached;
}

Folder OpenFolder(const QByteArray& path) {
    auto folder = std::make_shared<FileDescriptor>(
        ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder->IsOpen() && errno == EACCES) {
        // A folder we may search but not list: enough to work in, not to sync.
        folder = std::make_shared<FileDescriptor>(
            ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    return folder->IsOpen() ? folder : nullptr;
}

// The folder a path ends in, with the name in it, and why a walk stopped short.
struct Reached {
    Folder folder;
    QByteArray name;
};
enum class WalkStop { None, LinkOfAnotherUser, FolderOfAnotherUser, Other };

// Who may own a link or a folder that a walk passes.
bool OwnedByUserOrRoot(uid_t owner) {
    return owner == 0 || owner == ::geteuid();
}

// Walks the path part by part from "/" (or the working folder) with O_PATH | O_NOFOLLOW, and
// follows a link only when `trusted` says its owner may be believed; `folders` checks the owner
// of every folder passed. `create` makes the missing folders on the way, 0700. Returns the
// folder of the last part, with that part's name; for `create`, the last part opened as a
// folder too (the name is then empty).
std::optional<Reached> Walk(const QByteArray& path, bool (*trusted)(uid_t), bool (*folders)(uid_t),
                            bool create, WalkStop& stop) {
    stop = WalkStop::Other;
    const auto openRoot = [](const char* where) {
        return std::make_shared<FileDescriptor>(::open(where, O_PATH | O_DIRECTORY | O_CLOEXEC));
    };
    Folder current = openRoot(path.startsWith('/') ? "/" : ".");
    std::deque<QByteArray> rest;
    for (const QByteArray& part : path.split('/')) {
        if (!part.isEmpty() && part != ".") {
            rest.push_back(part);
        }
    }
    int hops = 0;
    while (current->IsOpen() && !rest.empty()) {
        const QByteArray part = rest.front();
        rest.pop_front();
        const bool last = rest.empty();
        struct stat status {};
        if (::fstatat(current->Get(), part.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                return std::nullopt;
            }
            if (last && !create) {
                stop = WalkStop::None;
                return Reached{current, part};
            }
            if (!create ||
                (::mkdirat(current->Get(), part.constData(), 0700) != 0 && errno != EEXIST)) {
                return std::nullopt;
            }
            rest.push_front(part); // made: looked at again, as any other folder
            continue;
        }
        if (S_ISLNK(status.st_mode)) {
            if (!trusted(status.st_uid)) {
                stop = WalkStop::LinkOfAnotherUser;
                return std::nullopt;
            }
            const QByteArray link = ReadLinkAt(current->Get(), part);
            if (link.isEmpty() || ++hops > kMaxLinkHops) {
                errno = link.isEmpty() ? errno : ELOOP;
                return std::nullopt;
            }
            const QByteArrayList parts = link.split('/');
            for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
                if (!it->isEmpty() && *it != ".") {
                    rest.push_front(*it);
                }
            }
            if (link.startsWith('/')) {
                current = openRoot("/");
            }
            continue;
        }
        if (last && !create) {
            stop = WalkStop::None;
            return Reached{current, part};
        }
        if (!S_ISDIR(status.st_mode)) {
            errno = ENOTDIR;
            return std::nullopt;
        }
        if (folders != nullptr && part != ".." && !folders(status.st_uid)) {
            stop = WalkStop::FolderOfAnotherUser;
            return std::nullopt;
        }
        current = std::make_shared<FileDescriptor>(::openat(
            current->Get(), part.constData(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
    }
    if (!current->IsOpen() || !create) {
        return std::nullopt; // a path that names no file in a folder, "/" for one
    }
    stop = WalkStop::None;
    return Reached{current, QByteArray()};
}

bool RootOnly(uid_t owner) {
    return owner == 0;
}

// Where an ordinary user's save goes: the file the kernel opens for the path (links followed by
// the kernel, with its protections), in the folder it reached; for a name without a file, its
// folder as the kernel reaches it. Empty when the user's own open would be refused.
std::optional<Reached> KernelReached(const QByteArray& path) {
    const FileDescriptor file(::open(path.constData(), O_PATH | O_CLOEXEC));
    struct stat status {};
    if (file.IsOpen()) {
        if (::fstat(file.Get(), &status) != 0) {
            return std::nullopt;
        }
        if (S_ISREG(status.st_mode)) {
            // The open a user's own program would make: refused, for one, by
            // fs.protected_regular for another user's file in a sticky folder.
            const FileDescriptor probe(::open(
                path.constData(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
            struct stat probed {};
            if (!probe.IsOpen() || ::fstat(probe.Get(), &probed) != 0 ||
                !SameFile(probed, status)) {
                return std::nullopt;
            }
        }
        const Resolved where = Split(KernelPath(file.Get()));
        Folder folder = OpenFolder(where.folder);
        struct stat named {};
        if (!folder || where.name.isEmpty() ||
            ::fstatat(folder->Get(), where.name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !SameFile(named, status)) {
            return std::nullopt; // a folder renamed meanwhile, or a file with no name left
        }
        return Reached{folder, where.name};
    }
    if (errno != ENOENT) {
        return std::nullopt;
    }
    if (::lstat(path.constData(), &status) == 0) {
        // A link to no file: the kernel creates the file it names, where the user may; the
        // save then makes it again, whole, in the folder that creation reached.
        const FileDescriptor created(
            ::open(path.constData(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
        struct stat createdStatus {};
        if (!created.IsOpen() || ::fstat(created.Get(), &createdStatus) != 0 ||
            !S_ISREG(createdStatus.st_mode) || createdStatus.st_size != 0 ||
            createdStatus.st_nlink != 1 || createdStatus.st_uid != ::geteuid()) {
            return std::nullopt;
        }
        const Resolved where = Split(KernelPath(created.Get()));
        Folder folder = OpenFolder(where.folder);
        struct stat named {};
        if (!folder || where.name.isEmpty() ||
            ::fstatat(folder->Get(), where.name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !SameFile(named, createdStatus) ||
            ::unlinkat(folder->Get(), where.name.constData(), 0) != 0) {
            return std::nullopt;
        }
        return Reached{folder, where.name};
    }
    const Resolved where = Split(path);
    auto folder = std::make_shared<FileDescriptor>(
        ::open(where.folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder->IsOpen()) {
        return std::nullopt;
    }
    return Reached{Reopened(folder), where.name};
}

QByteArray InFolder(const QByteArray& folder, const QByteArray& name) {
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

long LongestName(int folder) {
    const long longest = ::fpathconf(folder, _PC_NAME_MAX);
    return longest > 0 ? longest : 255;
}

// The start of a leftover's name: the file's name, cut where the name would be too long with
// `extra` bytes after it, never in the middle of a UTF-8 character.
QByteArray LeftoverStem(const QByteArray& name, long longest, qsizetype extra) {
    qsizetype keep = std::clamp<qsizetype>(longest - extra - kRoomForNumber, 0, name.size());
    while (keep > 0 && keep < name.size() &&
           (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) {
        --keep;
    }
    return name.left(keep);
}

QByteArray Numbered(const QByteArray& name, int number) {
    return number == 1 ? name : name + '-' + QByteArray::number(number);
}

// So that a new name survives a power cut. Some file systems cannot sync a folder; the data
// itself is synced already, so a failure here is not the user's concern.
void SyncFolder(int folder) {
    ::fsync(folder);
}

// --- Files.

class PosixFile : public SaveFile {
public:
    PosixFile(int fd, Folder folder, QByteArray name, const Carried* target)
        : fd_(fd), folder_(std::move(folder)), name_(std::move(name)), target_(target) {}
    ~PosixFile() override {
        if (!name_.isEmpty()) {
            const int error = errno; // the failure that ends the file is the one to report
            ::unlinkat(folder_->Get(), name_.constData(), 0);
            errno = error;
        }
    }

    bool Write(const char* bytes, std::size_t size) override {
        return WriteAllAt(fd_.Get(), bytes, size, offset_);
    }
    bool Rewind() override {
        offset_ = 0;
        return true;
    }
    bool Finish() override {
        // Only where the size is wrong: a cut clears the set-id bits as a write does.
        struct stat status {};
        if (::fstat(fd_.Get(), &status) != 0 ||
            (status.st_size != offset_ && ::ftruncate(fd_.Get(), offset_) != 0)) {
            return false;
        }
        if (target_ != nullptr) {
            PutBackWhatWritingTook(fd_.Get(), *target_);
        }
        return ::fsync(fd_.Get()) == 0;
    }
    std::optional<FileIdentity> Identity() override {
        struct stat status {};
        if (::fstat(fd_.Get(), &status) != 0) {
            return std::nullopt;
        }
        return IdentityOf(status);
    }

    int Fd() const { return fd_.Get(); }
    const Folder& Parent() const { return folder_; }

    // Gives the file the name in its folder, never over one that exists; false (errno EEXIST
    // when the name is taken) when it cannot have it. A file with a name keeps it beside.
    bool Link(const QByteArray& name) {
        if (name_.isEmpty()) {
            // Linking an unnamed file by descriptor needs a capability that /proc does not.
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_.Get());
            return ::linkat(AT_FDCWD, self.constData(), folder_->Get(), name.constData(),
                            AT_SYMLINK_FOLLOW) == 0 ||
                   (errno != EEXIST &&
                    ::linkat(fd_.Get(), "", folder_->Get(), name.constData(), AT_EMPTY_PATH) == 0);
        }
        return ::linkat(folder_->Get(), name_.constData(), folder_->Get(), name.constData(), 0) ==
               0;
    }
    // The name the file has while it is written, if any: it goes once the file has its own.
    QByteArray TakeName() { return std::exchange(name_, QByteArray()); }

private:
    FileDescriptor fd_;
    Folder folder_;
    QByteArray name_; // the file's own, removed with it; empty for a file without a name
    const Carried* target_;
    off_t offset_ = 0;
};

// A file of the save's own in the folder: without a name where the file system allows, else
// under a leftover's name (the stem, then ".tallyforge-new"). Empty, errno set, on failure.
std::unique_ptr<PosixFile> CreateOwn(const Folder& folder, const QByteArray& stem, mode_t mode,
                                     bool unnamed) {
    if (unnamed) {
        const int fd = ::openat(folder->Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (fd >= 0) {
            return std::make_unique<PosixFile>(fd, folder, QByteArray(), nullptr);
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return nullptr;
        }
    }
    for (int number = 1; number <= kMostNumbered; ++number) {
        const QByteArray name = Numbered(stem + kNewTail, number);
        const int named = ::openat(folder->Get(), name.constData(),
                                   O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (named >= 0) {
            return std::make_unique<PosixFile>(named, folder, name, nullptr);
        }
        if (errno != EEXIST) {
            return nullptr;
        }
    }
    return nullptr;
}

// Gives the file the first free name of the numbered ones; the name, or empty.
QByteArray LinkNumbered(PosixFile& file, const QByteArray& name) {
    for (int number = 1; number <= kMostNumbered; ++number) {
        const QByteArray candidate = Numbered(name, number);
        if (file.Link(candidate)) {
            return candidate;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    return QByteArray();
}

class PosixBackup : public NamedBackup {
public:
    PosixBackup(Folder folder, QByteArray folderPath, QByteArray name)
        : folder_(std::move(folder)), folderPath_(std::move(folderPath)), name_(std::move(name)) {}
    FilePath Path() const override { return FilePath::FromNative(InFolder(folderPath_, name_)); }
    void Remove() override {
        if (::unlinkat(folder_->Get(), name_.constData(), 0) == 0) {
            SyncFolder(folder_->Get());
        }
    }

private:
    Folder folder_;
    QByteArray folderPath_;
    QByteArray name_;
};

// --- The user's own folder for backup copies.

bool InGroup(gid_t group) {
    if (::getegid() == group) {
        return true;
    }
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(static_cast<std::size_t>(
        std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// The saving user's home: $HOME, else the password database's. Root with the HOME of another
// user (sudo -E) uses its own from the password database: nothing of root's goes into another
// user's home.
QByteArray HomeFolder() {
    const char* home = std::getenv("HOME");
    struct stat status {};
    if (home != nullptr && home[0] == '/' &&
        (::geteuid() != 0 || (::stat(home, &status) == 0 && status.st_uid == 0))) {
        return home;
    }
    const passwd* user = ::getpwuid(::geteuid());
    return user != nullptr && user->pw_dir != nullptr ? QByteArray(user->pw_dir) : QByteArray();
}

QByteArray BackupsFolderPath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    QByteArray base = state != nullptr && state[0] == '/' ? QByteArray(state) : QByteArray();
    if (base.isEmpty()) {
        const QByteArray home = HomeFolder();
        if (home.isEmpty()) {
            return QByteArray();
        }
        base = InFolder(home, ".local/state");
    }
    return InFolder(base, "tallyforge/backups");
}

// The folder, made where missing, readable by the saving user alone; empty when it cannot be
// had, and `foreign` set when it, or a part of its path, is a link or a folder of another user
// (links and folders of root's, and an ordinary user's own, are believed).
Folder UserBackupsFolder(QByteArray& path, bool& foreign) {
    foreign = false;
    path = BackupsFolderPath();
    if (path.isEmpty()) {
        return nullptr;
    }
    WalkStop stop = WalkStop::Other;
    const std::optional<Reached> reached =
        Walk(path, ::geteuid() == 0 ? RootOnly : OwnedByUserOrRoot, OwnedByUserOrRoot, true, stop);
    if (!reached) {
        foreign = stop == WalkStop::LinkOfAnotherUser || stop == WalkStop::FolderOfAnotherUser;
        return nullptr;
    }
    Folder folder = Reopened(reached->folder);
    struct stat status {};
    if (::fstat(folder->Get(), &status) != 0) {
        return nullptr;
    }
    if (status.st_uid != ::geteuid()) {
        foreign = true;
        return nullptr;
    }
    if ((status.st_mode & 0777) != 0700 && ::fchmod(folder->Get(), 0700) != 0) {
        return nullptr;
    }
    const QByteArray real = KernelPath(folder->Get());
    if (!real.isEmpty()) {
        path = real;
    }
    return folder;
}

// The name of a backup in the user's folder names the file's device and inode too, as files of
// the same name from many folders meet there.
QByteArray UserBackupName(const QByteArray& name, long longest, const FileIdentity& file) {
    const QByteArray id = '.' + QByteArray::number(qulonglong(file.device)) + '-' +
                          QByteArray::number(qulonglong(file.inode));
    const QByteArray tail = id + kBackupTail;
    return LeftoverStem(name, longest, tail.size()) + tail;
}

QByteArray BesideBackupName(const QByteArray& name, long longest) {
    return LeftoverStem(name, longest, sizeof kBackupTail - 1) + kBackupTail;
}

// The room a file system has for the saving user, in bytes, and its block size; as the tests
// choose it, where they do.
struct Space {
    std::uint64_t free = 0;
    std::uint64_t block = 1;
    std::uint64_t Blocks(std::uint64_t bytes) const { return (bytes + block - 1) / block * block; }
};

std::optional<Space> SpaceOf(int fd) {
    struct statvfs space {};
    if (::fstatvfs(fd, &space) != 0 || space.f_frsize == 0) {
        return std::nullopt;
    }
    const std::uint64_t chosen = ChosenSaveSteps().freeBytes;
    return Space{chosen != 0 ? chosen : std::uint64_t{space.f_bavail} * space.f_frsize,
                 space.f_frsize};
}

// A leftover the user may believe to be what its name says: a regular file with no other
// name, the user's own or root's, that no one else may write.
bool Trusted(const struct stat& status) {
    return S_ISREG(status.st_mode) && status.st_nlink == 1 && OwnedByUserOrRoot(status.st_uid) &&
           (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Whether this process may set file capabilities (CAP_SETFCAP in its effective set).
bool MaySetCapabilities() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return ::geteuid() == 0;
    }
    return (data[CAP_TO_INDEX(CAP_SETFCAP)].effective & CAP_TO_MASK(CAP_SETFCAP)) != 0;
}

bool HasName(const Attributes& attributes, const char* name) {
    return std::any_of(attributes.begin(), attributes.end(),
                       [name](const auto& attribute) { return attribute.first == name; });
}

// The digest of a file's text from its start, read in pieces.
std::optional<std::uint64_t> DigestOf(int fd) {
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    std::vector<char> piece(kPiece);
    ContentDigest digest;
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, piece.data(), kPiece, at);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            return digest.Value();
        }
        digest.Add(piece.data(), static_cast<std::size_t>(got));
        at += got;
    }
}

// --- The folder.

class PosixSaveFolder : public SaveFolder {
public:
    PosixSaveFolder(Resolved where, Folder folder, SaveStepsChoice choice)
        : where_(std::move(where)), folder_(std::move(folder)),
          longest_(LongestName(folder_->Get())), unnamed_(choice.unnamedFiles) {}

    // Examines the target as the folder has it now.
    bool Examine() {
        if (::fstatat(folder_->Get(), where_.name.constData(), &target_.status,
                      AT_SYMLINK_NOFOLLOW) != 0) {
            exists_ = false;
            return errno == ENOENT;
        }
        exists_ = true;
        if (!S_ISREG(target_.status.st_mode)) {
            return true; // not writable; a link swapped in meanwhile among them
        }
        ReadCarried(target_.status);
        return true;
    }

    // Reads what the target carries beside its text, where the file under the name is still
    // the one of `status`. Opened to read what it has, where we may read it; a file we may not
    // read has its attributes read by name, and no flags that could be read.
    bool ReadCarried(const struct stat& status) {
        FileDescriptor file(::openat(folder_->Get(), where_.name.constData(),
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        std::optional<Attributes> attributes;
        if (file.IsOpen() && ::fstat(file.Get(), &opened) == 0) {
            if (!SameFile(opened, status)) {
                return false;
            }
            attributes = AttributesOf(file.Get());
            const std::optional<int> flags = FileFlagsOf(file.Get());
            flagsKnown_ = flags.has_value();
            target_.flags = flags.value_or(0);
            target_.status = opened;
        } else {
            // By name, through the folder opened: no path to the folder is looked up again.
            attributes = AttributesOfPath(ProcPath(folder_->Get()) + '/' + where_.name);
            target_.status = status;
        }
        attributesKnown_ = attributes.has_value();
        target_.attributes = attributes.value_or(Attributes());
        return true;
    }

    std::optional<FileIdentity> Target() const override {
        return exists_ ? std::optional<FileIdentity>(IdentityOf(target_.status)) : std::nullopt;
    }

    // Root may write into any file, but a file with no write permission at all is meant to be
    // read-only, as it would be on a system with a read-only attribute. Immutable and
    // append-only files take no new text at all.
    bool TargetWritable() const override {
        return exists_ && S_ISREG(target_.status.st_mode) && (target_.status.st_mode & 0222) != 0 &&
               (target_.flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) == 0 &&
               ::faccessat(folder_->Get(), where_.name.constData(), W_OK,
                           AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
    }

    bool SetIdBitsKeepable() const override {
        const mode_t mode = target_.status.st_mode;
        const bool userBit = (mode & S_ISUID) != 0;
        // Current kernels clear the set-group-ID bit on a non-member's write even without group
        // execute, where it once marked mandatory locking.
        const bool groupBit = (mode & S_ISGID) != 0;
        if ((!userBit && !groupBit) || ::geteuid() == 0) {
            return true;
        }
        return target_.status.st_uid == ::geteuid() &&
               (!groupBit || InGroup(target_.status.st_gid));
    }

    bool CapabilitiesKeepable() const override {
        if (!HasName(target_.attributes, "security.capability") &&
            (attributesKnown_ ||
             ::getxattr((ProcPath(folder_->Get()) + '/' + where_.name).constData(),
                        "security.capability", nullptr, 0) < 0)) {
            return true;
        }
        return MaySetCapabilities();
    }

    std::optional<FileIdentity> TargetNow() override {
        struct stat now {};
        if (::fstatat(folder_->Get(), where_.name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(now.st_mode)) {
            return std::nullopt;
        }
        return IdentityOf(now);
    }

    std::optional<std::uint64_t> TargetDigest() override {
        const FileDescriptor file(
            ::openat(folder_->Get(), where_.name.constData(),
                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat status {};
        if (!file.IsOpen() || ::fstat(file.Get(), &status) != 0 ||
            !SameFile(status, target_.status)) {
            return std::nullopt;
        }
        return DigestOf(file.Get());
    }

    bool ReadStatusAgain(SaveFile* newText) override {
        struct stat now {};
        if (::fstatat(folder_->Get(), where_.name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
            !SameFile(now, target_.status) || !ReadCarried(now)) {
            return false;
        }
        return newText == nullptr || TakeOver(static_cast<PosixFile*>(newText)->Fd(), target_);
    }

    std::optional<FilePath> ForeignBackupsFolder() const override {
        if (!backupsForeign_) {
            return std::nullopt;
        }
        return FilePath::FromNative(userFolderPath_);
    }

    // The backup copies half written go too: the file they were for is whole.
    void RemoveLeftNewText() override {
        for (const QByteArray& stem : {NewStem() + kNewTail, BackupWritingStem() + kNewTail}) {
            for (int number = 1; number <= kMostNumbered; ++number) {
                const QByteArray name = Numbered(stem, number);
                struct stat status {};
                if (::fstatat(folder_->Get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) ==
                        0 &&
                    Trusted(status) && status.st_uid == ::geteuid()) {
                    ::unlinkat(folder_->Get(), name.constData(), 0);
                }
            }
        }
    }

    std::unique_ptr<SaveFile> CreateNewText(bool replacing) override {
        if (!replacing) {
            // Created as any new file is (0666, less the umask or as the folder's default ACL
            // says).
            if (where_.name.isEmpty() || where_.name.size() > longest_) {
                return nullptr;
            }
            return CreateOwn(folder_, NewStem(), 0666, unnamed_);
        }
        if (target_.status.st_nlink != 1 || !attributesKnown_ || !flagsKnown_) {
            return nullptr; // every other name would keep the old text
        }
        std::unique_ptr<PosixFile> file = CreateOwn(folder_, NewStem(), 0600, unnamed_);
        if (!file || !TakeOver(file->Fd(), target_)) {
            return nullptr; // a folder we may not write into, for one
        }
        return file;
    }

    bool KeepsAll(SaveFile& newText) override {
        // Writing clears the set-id bits of a file that is not root's, and drops capabilities.
        return TakeOver(static_cast<PosixFile&>(newText).Fd(), target_);
    }

    Placed PutInPlace(SaveFile& newText) override {
        auto& file = static_cast<PosixFile&>(newText);
        if (!exists_) {
            if (file.Link(where_.name)) {
                const QByteArray writing = file.TakeName();
                if (!writing.isEmpty()) {
                    ::unlinkat(folder_->Get(), writing.constData(), 0);
                }
                SyncFolder(folder_->Get());
                return Placed::Done;
            }
            return errno == EEXIST ? Placed::NotTheFileExamined : Placed::Refused;
        }
        if (!StillTheTarget()) {
            return Placed::NotTheFileExamined;
        }
        // A file without a name gets one beside the target first: rename is what replaces a
        // name in one step.
        QByteArray from = file.TakeName();
        if (from.isEmpty()) {
            from = LinkNumbered(file, NewStem() + kNewTail);
            if (from.isEmpty()) {
                return Placed::Refused;
            }
        }
        // A bind-mounted file (EBUSY) or a sticky folder (EPERM) refuses the rename itself.
        if (::renameat(folder_->Get(), from.constData(), folder_->Get(), where_.name.constData()) !=
            0) {
            ::unlinkat(folder_->Get(), from.constData(), 0);
            return Placed::Refused;
        }
        SyncFolder(folder_->Get());
        return Placed::Done;
    }

    std::unique_ptr<SaveFile> OpenTarget() override {
        const int fd = ::openat(folder_->Get(), where_.name.constData(),
                                O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            return nullptr;
        }
        auto file = std::make_unique<PosixFile>(fd, folder_, QByteArray(), &target_);
        struct stat status {};
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
            !SameFile(status, target_.status)) {
            return nullptr;
        }
        // What it has now is what a write must not take.
        target_.status = status;
        if (const std::optional<Attributes> attributes = AttributesOf(fd)) {
            target_.attributes = *attributes;
        }
        return file;
    }

    std::optional<ByteBuffer> ReadTarget(SaveFile& target) override {
        auto& file = static_cast<PosixFile&>(target);
        return ReadToEnd(file.Fd(), static_cast<std::size_t>(target_.status.st_size));
    }

    bool RoomForNewText(std::uint64_t size) override {
        const std::optional<Space> space = SpaceOf(folder_->Get());
        return !space || space->Blocks(size) <= space->free;
    }

    // Root's reserved blocks and quotas are not counted: the write's own failure, which puts
    // the old text back, covers those. The backup copy is counted where it will go: beside the
    // file where it fits, else in the user's backups folder, on its own file system perhaps.
    bool RoomFor(SaveFile& target, std::uint64_t newSize, std::uint64_t backupSize) override {
        const std::optional<Space> space = SpaceOf(static_cast<PosixFile&>(target).Fd());
        if (!space) {
            return true; // not known: the write will tell
        }
        const std::uint64_t held = static_cast<std::uint64_t>(target_.status.st_blocks) * 512;
        const std::uint64_t grown = newSize > held ? newSize - held : 0;
        if (grown > space->free) {
            return false;
        }
        const bool backupHere = ::faccessat(folder_->Get(), ".", W_OK | X_OK, AT_EACCESS) == 0;
        if (backupHere && grown + space->Blocks(backupSize) <= space->free) {
            return true;
        }
        // A backup beside would take the room the new text needs.
        noRoomBeside_ = backupHere;
        bool foreign = false;
        QByteArray path;
        const Folder users = UserBackupsFolder(path, foreign);
        struct stat usersStatus {};
        if (!users || ::fstat(users->Get(), &usersStatus) != 0) {
            return true; // no backup goes there: the save says so, in its own words
        }
        if (usersStatus.st_dev == target_.status.st_dev) {
            return grown + space->Blocks(backupSize) <= space->free;
        }
        const std::optional<Space> usersSpace = SpaceOf(users->Get());
        return !usersSpace || usersSpace->Blocks(backupSize) <= usersSpace->free;
    }

    std::unique_ptr<SaveFile> CreateBackup(BackupPlace place) override {
        if (place == BackupPlace::BesideTheFile && noRoomBeside_) {
            errno = ENOSPC;
            return nullptr;
        }
        Folder folder = folder_;
        QByteArray stem = BackupWritingStem();
        if (place == BackupPlace::UserFolder) {
            folder = UserBackupsFolder(userFolderPath_, backupsForeign_);
            if (!folder) {
                return nullptr;
            }
            stem =
                UserBackupName(where_.name, LongestName(folder->Get()), IdentityOf(target_.status));
            stem.chop(sizeof kBackupTail - 1);
        }
        backupPlace_ = place;
        // Readable by the saving user alone, so that a copy root makes widens no access.
        std::unique_ptr<PosixFile> file = CreateOwn(folder, stem, 0600, unnamed_);
        if (file && ::fchmod(file->Fd(), 0600) != 0) {
            return nullptr;
        }
        return file;
    }

    std::unique_ptr<NamedBackup> NameBackup(SaveFile& backup) override {
        auto& file = static_cast<PosixFile&>(backup);
        const bool beside = backupPlace_ == BackupPlace::BesideTheFile;
        const QByteArray name = beside
                                    ? BesideBackupName(where_.name, longest_)
                                    : UserBackupName(where_.name, LongestName(file.Parent()->Get()),
                                                     IdentityOf(target_.status));
        const QByteArray given = LinkNumbered(file, name);
        if (given.isEmpty()) {
            return nullptr;
        }
        const QByteArray writing = file.TakeName();
        if (!writing.isEmpty()) {
            ::unlinkat(file.Parent()->Get(), writing.constData(), 0);
        }
        SyncFolder(file.Parent()->Get());
        return std::make_unique<PosixBackup>(file.Parent(),
                                             beside ? where_.folder : userFolderPath_, given);
    }

private:
    QByteArray NewStem() const { return LeftoverStem(where_.name, longest_, sizeof kNewTail - 1); }
    // A backup copy beside the file, while it is written under a name: never the name of new
    // text, which the next load would report as such.
    QByteArray BackupWritingStem() const {
        return LeftoverStem(where_.name, longest_, sizeof kBackupTail + sizeof kNewTail - 2) +
               kBackupTail;
    }

    bool StillTheTarget() const {
        struct stat now {};
        return ::fstatat(folder_->Get(), where_.name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
               SameFile(now, target_.status);
    }

    Resolved where_;
    Folder folder_;
    long longest_;
    bool unnamed_;
    bool backupsForeign_ = false;
    bool noRoomBeside_ = false;
    bool exists_ = false;
    bool attributesKnown_ = false;
    bool flagsKnown_ = false;
    Carried target_;
    BackupPlace backupPlace_ = BackupPlace::BesideTheFile;
    QByteArray userFolderPath_;
};

// The first numbered leftover of this name in the folder that the user may trust. Every number
// is probed, rather than a listing read (a folder of the server's may hold a great many files),
// and a missing one does not end the search.
std::optional<QByteArray> FindIn(const Folder& folder, const QByteArray& folderPath,
                                 const QByteArray& name) {
    for (int number = 1; number <= kMostNumbered; ++number) {
        const QByteArray candidate = Numbered(name, number);
        struct stat status {};
        if (::fstatat(folder->Get(), candidate.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            Trusted(status)) {
            return InFolder(folderPath, candidate);
        }
    }
    return std::nullopt;
}

// The folder of the file the kernel opens for the path, and the file's name in it.
std::optional<std::pair<Resolved, Folder>> FolderOfFile(const FilePath& path) {
    const FileDescriptor file(::open(path.Native().constData(), O_PATH | O_CLOEXEC));
    if (!file.IsOpen()) {
        return std::nullopt;
    }
    Resolved where = Split(KernelPath(file.Get()));
    Folder folder = where.name.isEmpty() ? nullptr : OpenFolder(where.folder);
    if (!folder) {
        return std::nullopt;
    }
    return std::make_pair(std::move(where), std::move(folder));
}

} // namespace

std::unique_ptr<SaveFolder> SaveFolder::Open(const FilePath& path) {
    // A write past the file size limit must fail as a full disk does, not end the program with
    // the unsaved list.
    ::signal(SIGXFSZ, SIG_IGN);
    if (path.IsEmpty()) {
        return nullptr;
    }
    std::optional<Reached> reached;
    if (::geteuid() == 0) {
        WalkStop stop = WalkStop::Other;
        reached = Walk(path.Native(), RootOnly, nullptr, false, stop);
        if (stop == WalkStop::LinkOfAnotherUser) {
            throw LinkOfAnotherUser(path);
        }
        if (reached) {
            reached->folder = Reopened(reached->folder);
        }
    } else {
        reached = KernelReached(path.Native());
    }
    if (!reached) {
        return nullptr;
    }
    const QByteArray folderPath = KernelPath(reached->folder->Get());
    if (folderPath.isEmpty()) {
        return nullptr;
    }
    auto opened = std::make_unique<PosixSaveFolder>(Resolved{folderPath, reached->name},
                                                    std::move(reached->folder), ChosenSaveSteps());
    if (!opened->Examine()) {
        return nullptr;
    }
    return opened;
}

std::optional<FileIdentity> CurrentIdentity(const FilePath& path) {
    struct stat status {};
    if (::stat(path.Native().constData(), &status) != 0) {
        return std::nullopt;
    }
    return IdentityOf(status);
}

std::optional<std::uint64_t> DigestOfFile(const FilePath& path) {
    const FileDescriptor file(
        ::open(path.Native().constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (!file.IsOpen() || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return DigestOf(file.Get());
}

std::int64_t FileTimeNow() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

std::int64_t FileTimeTicksPerSecond() {
    return 1000000000;
}

// The status change time is the kernel's to set: no program can put it back.
bool FileTimesCanBeSetBack() {
    return false;
}

std::string LastSystemError() {
    return errno == 0 ? std::string() : std::error_code(errno, std::generic_category()).message();
}

void ClearSystemError() {
    errno = 0;
}

std::optional<FilePath> FindLeftBackup(const FilePath& path, const FileIdentity& file) {
    const auto found = FolderOfFile(path);
    if (!found) {
        return std::nullopt;
    }
    const auto& [where, folder] = *found;
    const long longest = LongestName(folder->Get());
    if (const auto beside = FindIn(folder, where.folder, BesideBackupName(where.name, longest))) {
        return FilePath::FromNative(*beside);
    }
    const QByteArray users = BackupsFolderPath();
    if (const Folder backups = users.isEmpty() ? nullptr : OpenFolder(users)) {
        const QByteArray name = UserBackupName(where.name, LongestName(backups->Get()), file);
        if (const auto kept = FindIn(backups, users, name)) {
            return FilePath::FromNative(*kept);
        }
    }
    return std::nullopt;
}

std::optional<FilePath> FindLeftNewText(const FilePath& path) {
    const auto found = FolderOfFile(path);
    if (!found) {
        return std::nullopt;
    }
    const auto& [where, folder] = *found;
    const QByteArray name =
        LeftoverStem(where.name, LongestName(folder->Get()), sizeof kNewTail - 1) + kNewTail;
    if (const auto left = FindIn(folder, where.folder, name)) {
        return FilePath::FromNative(*left);
    }
    return std::nullopt;
}

} // namespace Tallyforge
