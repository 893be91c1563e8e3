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
// another user made could point root's save at any file, or have root's load read one that the
// next save then writes where that user may read it. The load walks as the save does.

#include "itemdb/savesteps.h"

#include "itemdb/contentdigest.h"
#include "itemdb/fileerrors.h"
#include "itemdb/leftovernames.h"
#include "itemdb/posixattributes.h"
#include "itemdb/posixfile.h"
#include "itemdb/savefileof.h"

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
using LeftoverNames::kMostNumbered;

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

Folder OpenFolderAt(const QByteArray& path) {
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
        if (current->IsOpen()) {
            errno = EISDIR; // a path that names no file in a folder, "/" for one
        }
        return std::nullopt;
    }
    stop = WalkStop::None;
    return Reached{current, QByteArray()};
}

bool RootOnly(uid_t owner) {
    return owner == 0;
}

// Whether the program walks a path itself rather than leave it to the kernel: root, who may
// open anything.
bool WalksPathsItself() {
    return ::geteuid() == 0;
}

// Root's way to what a path names, for the save and the load alike: walked part by part,
// following only root's links (see Walk). Empty where it leads to no name in a folder (errno
// says why), or with `linkOfAnotherUser` set where another user's link is on the way.
std::optional<Reached> RootWalk(const QByteArray& path, bool& linkOfAnotherUser) {
    WalkStop stop = WalkStop::Other;
    std::optional<Reached> reached = Walk(path, RootOnly, nullptr, false, stop);
    linkOfAnotherUser = stop == WalkStop::LinkOfAnotherUser;
    return reached;
}

// Opens the file a path names to be read, for the load: as the kernel resolves the path for an
// ordinary user, along root's walk for root, the file then opened without following a link (one
// put in its place since the walk is not followed). -1, with errno set, where it cannot be;
// another user's link on root's way throws.
int OpenToRead(const FilePath& path) {
    constexpr int kToRead = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (!WalksPathsItself()) {
        return ::open(path.Native().constData(), kToRead);
    }
    bool linkOfAnotherUser = false;
    const std::optional<Reached> reached = RootWalk(path.Native(), linkOfAnotherUser);
    if (linkOfAnotherUser) {
        throw LoadLinkOfAnotherUser(path);
    }
    if (!reached) {
        return -1;
    }
    // A path that ends in "/" names a folder, as the kernel has it.
    const int folderOnly = path.Native().endsWith('/') ? O_DIRECTORY : 0;
    return ::openat(reached->folder->Get(), reached->name.constData(),
                    kToRead | O_NOFOLLOW | folderOnly);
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
        Folder folder = OpenFolderAt(where.folder);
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
        Folder folder = OpenFolderAt(where.folder);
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

// The names of leftovers (see leftovernames.h), over the bytes of a name.
QByteArray Bytes(const std::string& name) {
    return QByteArray::fromStdString(name);
}

QByteArray Numbered(const QByteArray& name, int number) {
    return Bytes(LeftoverNames::Numbered(name.toStdString(), number));
}

QByteArray NewTextName(const QByteArray& name, long longest) {
    return Bytes(LeftoverNames::NewTextName(name.toStdString(), static_cast<std::size_t>(longest)));
}

// Beside the file with no mark; in the user's folder with the file's device and number.
std::string MarkOf(BackupPlace place, const FileIdentity& file) {
    return place == BackupPlace::BesideTheFile
               ? std::string()
               : LeftoverNames::FileMark<char>(file.device, file.inode);
}

QByteArray BackupName(const QByteArray& name, long longest, const std::string& mark) {
    return Bytes(
        LeftoverNames::BackupName(name.toStdString(), static_cast<std::size_t>(longest), mark));
}

QByteArray BackupWritingName(const QByteArray& name, long longest, const std::string& mark) {
    return Bytes(LeftoverNames::BackupWritingName(name.toStdString(),
                                                  static_cast<std::size_t>(longest), mark));
}

// So that a new name survives a power cut. Some file systems cannot sync a folder; the data
// itself is synced already, so a failure here is not the user's concern.
void SyncFolder(int folder) {
    ::fsync(folder);
}

// --- Files.

// A file the save writes, on its descriptor, in the folder it was made in or opened from.
class PosixFile {
public:
    PosixFile(int fd, Folder folder, QByteArray name, const Carried* target)
        : fd_(fd), folder_(std::move(folder)), name_(std::move(name)), target_(target) {}
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;
    ~PosixFile() {
        if (!name_.isEmpty()) {
            const int error = errno; // the failure that ends the file is the one to report
            ::unlinkat(folder_->Get(), name_.constData(), 0);
            errno = error;
        }
    }

    bool Write(const char* bytes, std::size_t size) {
        return WriteAllAt(fd_.Get(), bytes, size, offset_);
    }
    bool Rewind() {
        offset_ = 0;
        return true;
    }
    bool Finish() {
        // Only where the size is wrong: a cut clears the set-id bits as a write does.
        struct stat status {};
        if (::fstat(fd_.Get(), &status) != 0 ||
            (status.st_size != offset_ && ::ftruncate(fd_.Get(), offset_) != 0)) {
            return false;
        }
        if (target_ != nullptr) {
            PutBackWhatWritingTook(fd_.Get(), *target_);
        }
        // The version the save wrote, read on its own descriptor after its last change of the
        // file and before anything else can reach it by the save's doing: before the sync, the
        // rename, the name. The read also makes the kernel give the next change of the file a
        // later change time, where it keeps times of more than one grain (see fileidentity.h).
        finished_.reset();
        struct stat written {};
        if (::fstat(fd_.Get(), &written) == 0) {
            finished_ = written;
        }
        return ::fsync(fd_.Get()) == 0;
    }
    // As Finish read it last; as it stands for a file not finished yet.
    std::optional<FileIdentity> Identity(bool wholeSeconds) {
        struct stat status {};
        if (finished_) {
            status = *finished_;
        } else if (::fstat(fd_.Get(), &status) != 0) {
            return std::nullopt;
        }
        return IdentityOf(status, wholeSeconds);
    }
    // Read at once after the file took its name (see PosixSaveFolder::PutInPlace): the change
    // time the rename or link gave it.
    void NotePlaced(bool wholeSeconds) {
        struct stat status {};
        placed_ = ::fstat(fd_.Get(), &status) == 0
                      ? std::optional<std::int64_t>(IdentityOf(status, wholeSeconds).statusChanged)
                      : std::nullopt;
    }
    std::optional<std::int64_t> PlacedStatusChange() const { return placed_; }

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
    std::optional<struct stat> finished_;
    std::optional<std::int64_t> placed_;
};

// A file of the save's own in the folder: without a name where the file system allows, else
// under the name given, numbered where taken. Empty, errno set, on failure.
std::unique_ptr<PosixFile> CreateOwn(const Folder& folder, const QByteArray& writingName,
                                     mode_t mode, bool unnamed) {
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
        const QByteArray name = Numbered(writingName, number);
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

// The room a file system has for the saving user, in bytes, and its block size; as the tests
// choose it, where they do.
struct Space {
    std::uint64_t free = 0;
    std::uint64_t block = 1;
    std::uint64_t Blocks(std::uint64_t bytes) const { return (bytes + block - 1) / block * block; }
};

std::optional<Space> SpaceOf(int fd, std::uint64_t chosen) {
    struct statvfs space {};
    if (::fstatvfs(fd, &space) != 0 || space.f_frsize == 0) {
        return std::nullopt;
    }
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
    PosixSaveFolder(Resolved where, Folder folder, const SaveStepsChoice& choice)
        : where_(std::move(where)), folder_(std::move(folder)),
          longest_(LongestName(folder_->Get())), choice_(choice) {}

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

    bool ReadStatusAgain() override {
        struct stat now {};
        return ::fstatat(folder_->Get(), where_.name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
               SameFile(now, target_.status) && ReadCarried(now);
    }

    std::optional<FilePath> ForeignBackupsFolder() const override {
        if (!backupsForeign_) {
            return std::nullopt;
        }
        return FilePath::FromNative(userFolderPath_);
    }

    // The backup copies half written go too: the file they were for is whole.
    void RemoveLeftNewText() override {
        for (const QByteArray& name :
             {NewTextName(where_.name, longest_), BackupWritingName(where_.name, longest_, {})}) {
            for (int number = 1; number <= kMostNumbered; ++number) {
                const QByteArray numbered = Numbered(name, number);
                struct stat status {};
                if (::fstatat(folder_->Get(), numbered.constData(), &status, AT_SYMLINK_NOFOLLOW) ==
                        0 &&
                    Trusted(status) && status.st_uid == ::geteuid()) {
                    ::unlinkat(folder_->Get(), numbered.constData(), 0);
                }
            }
        }
    }

    std::unique_ptr<NewTextFile> CreateNewText(bool replacing) override;
    std::unique_ptr<TargetFile> OpenTarget() override;
    std::unique_ptr<BackupFile> CreateBackup(BackupPlace place) override;

    bool RoomForNewText(std::uint64_t size) override {
        const std::optional<Space> space = SpaceOf(folder_->Get(), choice_.freeBytes);
        return !space || space->Blocks(size) <= space->free;
    }

    // --- What the files of the save ask of their folder.

    const SaveStepsChoice& Choice() const { return choice_; }

    // Gives the file all the target carries; false when it cannot carry all of it. Writing
    // clears the set-id bits of a file that is not root's, and drops capabilities: asked again
    // after the write.
    bool TakeOverInto(const PosixFile& file) const { return TakeOver(file.Fd(), target_); }

    Placed PutInPlace(PosixFile& file) {
        if (!exists_) {
            if (file.Link(where_.name)) {
                file.NotePlaced(choice_.wholeSecondTimes);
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
            from = LinkNumbered(file, NewTextName(where_.name, longest_));
            if (from.isEmpty()) {
                return Placed::Refused;
            }
        }
        // A bind-mounted file (EBUSY) or a sticky folder (EPERM) refuses the rename itself.
        if (::renameat(folder_->Get(), from.constData(), folder_->Get(), where_.name.constData()) !=
            0) {
            const int error = errno; // the rename's refusal is the one to report
            ::unlinkat(folder_->Get(), from.constData(), 0);
            errno = error;
            return Placed::Refused;
        }
        file.NotePlaced(choice_.wholeSecondTimes);
        SyncFolder(folder_->Get());
        return Placed::Done;
    }

    std::optional<ByteBuffer> ReadTarget(const PosixFile& file) const {
        return ReadToEnd(file.Fd(), static_cast<std::size_t>(target_.status.st_size));
    }

    // Root's reserved blocks and quotas are not counted: the write's own failure, which puts
    // the old text back, covers those. The backup copy is counted where it will go: beside the
    // file where it fits, else in the user's backups folder, on its own file system perhaps.
    bool RoomFor(const PosixFile& target, std::uint64_t newSize, std::uint64_t backupSize) {
        const std::optional<Space> space = SpaceOf(target.Fd(), choice_.freeBytes);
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
        const std::optional<Space> usersSpace = SpaceOf(users->Get(), choice_.freeBytes);
        return !usersSpace || usersSpace->Blocks(backupSize) <= usersSpace->free;
    }

    std::unique_ptr<NamedBackup> NameBackup(PosixFile& file) {
        const QByteArray folderPath =
            backupPlace_ == BackupPlace::BesideTheFile ? where_.folder : userFolderPath_;
        const QByteArray given =
            LinkNumbered(file, BackupName(where_.name, LongestName(file.Parent()->Get()),
                                          MarkOf(backupPlace_, IdentityOf(target_.status))));
        if (given.isEmpty()) {
            return nullptr;
        }
        const QByteArray writing = file.TakeName();
        if (!writing.isEmpty()) {
            ::unlinkat(file.Parent()->Get(), writing.constData(), 0);
        }
        SyncFolder(file.Parent()->Get());
        return std::make_unique<PosixBackup>(file.Parent(), folderPath, given);
    }

private:
    FileIdentity IdentityOf(const struct stat& status) const {
        return Tallyforge::IdentityOf(status, choice_.wholeSecondTimes);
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

    bool StillTheTarget() const {
        struct stat now {};
        return ::fstatat(folder_->Get(), where_.name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
               SameFile(now, target_.status);
    }

    Resolved where_;
    Folder folder_;
    long longest_;
    SaveStepsChoice choice_;
    bool backupsForeign_ = false;
    bool noRoomBeside_ = false;
    bool exists_ = false;
    bool attributesKnown_ = false;
    bool flagsKnown_ = false;
    Carried target_;
    BackupPlace backupPlace_ = BackupPlace::BesideTheFile;
    QByteArray userFolderPath_;
};

// --- The files of the save, each of its kind, over a PosixFile.

template <class Kind> using PosixFileOf = SaveFileOf<Kind, PosixFile, PosixSaveFolder>;

class PosixNewText final : public PosixFileOf<NewTextFile> {
public:
    using SaveFileOf::SaveFileOf;
    bool KeepsAll() override { return folder_.TakeOverInto(*file_); }
    bool TakeOverStatus() override { return folder_.TakeOverInto(*file_); }
    Placed PutInPlace() override { return folder_.PutInPlace(*file_); }
    std::optional<std::int64_t> PlacedStatusChange() override {
        return file_->PlacedStatusChange();
    }
};

class PosixTarget final : public PosixFileOf<TargetFile> {
public:
    using SaveFileOf::SaveFileOf;
    std::optional<ByteBuffer> ReadAll() override { return folder_.ReadTarget(*file_); }
    bool RoomFor(std::uint64_t newSize, std::uint64_t backupSize) override {
        return folder_.RoomFor(*file_, newSize, backupSize);
    }
};

class PosixBackupFile final : public PosixFileOf<BackupFile> {
public:
    using SaveFileOf::SaveFileOf;
    std::unique_ptr<NamedBackup> TakeName() override { return folder_.NameBackup(*file_); }
};

std::unique_ptr<NewTextFile> PosixSaveFolder::CreateNewText(bool replacing) {
    const QByteArray writing = NewTextName(where_.name, longest_);
    if (!replacing) {
        // Created as any new file is (0666, less the umask or as the folder's default ACL says).
        if (where_.name.isEmpty() || where_.name.size() > longest_) {
            return nullptr;
        }
        std::unique_ptr<PosixFile> file = CreateOwn(folder_, writing, 0666, choice_.unnamedFiles);
        return file ? std::make_unique<PosixNewText>(std::move(file), *this) : nullptr;
    }
    if (target_.status.st_nlink != 1 || !attributesKnown_ || !flagsKnown_) {
        return nullptr; // every other name would keep the old text
    }
    std::unique_ptr<PosixFile> file = CreateOwn(folder_, writing, 0600, choice_.unnamedFiles);
    if (!file || !TakeOverInto(*file)) {
        return nullptr; // a folder we may not write into, for one
    }
    return std::make_unique<PosixNewText>(std::move(file), *this);
}

std::unique_ptr<TargetFile> PosixSaveFolder::OpenTarget() {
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
    return std::make_unique<PosixTarget>(std::move(file), *this);
}

std::unique_ptr<BackupFile> PosixSaveFolder::CreateBackup(BackupPlace place) {
    if (place == BackupPlace::BesideTheFile && noRoomBeside_) {
        errno = ENOSPC;
        return nullptr;
    }
    Folder folder = folder_;
    if (place == BackupPlace::UserFolder) {
        folder = UserBackupsFolder(userFolderPath_, backupsForeign_);
        if (!folder) {
            if (backupsForeign_) {
                errno = 0; // refused for its owner, by no failure of the system's
            }
            return nullptr;
        }
    }
    backupPlace_ = place;
    const QByteArray writing = BackupWritingName(where_.name, LongestName(folder->Get()),
                                                 MarkOf(place, IdentityOf(target_.status)));
    // Readable by the saving user alone, so that a copy root makes widens no access.
    std::unique_ptr<PosixFile> file = CreateOwn(folder, writing, 0600, choice_.unnamedFiles);
    if (!file || ::fchmod(file->Fd(), 0600) != 0) {
        return nullptr;
    }
    return std::make_unique<PosixBackupFile>(std::move(file), *this);
}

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

// The folder of the file the kernel opens for the path, and the file's name in it; for root, of
// the file root's walk reaches, and none past another user's link.
std::optional<std::pair<Resolved, Folder>> FolderOfFile(const FilePath& path) {
    if (WalksPathsItself()) {
        bool linkOfAnotherUser = false;
        const std::optional<Reached> reached = RootWalk(path.Native(), linkOfAnotherUser);
        struct stat status {};
        if (!reached || ::fstatat(reached->folder->Get(), reached->name.constData(), &status,
                                  AT_SYMLINK_NOFOLLOW) != 0) {
            return std::nullopt;
        }
        Folder folder = Reopened(reached->folder);
        Resolved where{KernelPath(folder->Get()), reached->name};
        if (where.folder.isEmpty()) {
            return std::nullopt;
        }
        return std::make_pair(std::move(where), std::move(folder));
    }
    const FileDescriptor file(::open(path.Native().constData(), O_PATH | O_CLOEXEC));
    if (!file.IsOpen()) {
        return std::nullopt;
    }
    Resolved where = Split(KernelPath(file.Get()));
    Folder folder = where.name.isEmpty() ? nullptr : OpenFolderAt(where.folder);
    if (!folder) {
        return std::nullopt;
    }
    return std::make_pair(std::move(where), std::move(folder));
}

// --- The system.

class PosixFileSystem : public FileSystem {
public:
    explicit PosixFileSystem(const SaveStepsChoice& choice) : choice_(choice) {}

    std::unique_ptr<SaveFolder> OpenFolder(const FilePath& path) override {
        if (path.IsEmpty()) {
            return nullptr;
        }
        std::optional<Reached> reached;
        if (WalksPathsItself()) {
            bool linkOfAnotherUser = false;
            reached = RootWalk(path.Native(), linkOfAnotherUser);
            if (linkOfAnotherUser) {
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
                                                        std::move(reached->folder), choice_);
        if (!opened->Examine()) {
            return nullptr;
        }
        return opened;
    }

    // Linux has no share modes, so other programs are not kept from reading or writing the file
    // while it is open; it is open only for the read. O_NONBLOCK: opening a FIFO must not wait
    // for a writer, and a file that blocks on read fails instead. fstat then turns away
    // everything that is not a regular file (FIFOs, devices, sockets, folders) before a byte is
    // read. Root reads only through links root owns, as root's save writes (see OpenToRead).
    std::optional<WholeFile> ReadWhole(const FilePath& path,
                                       const ReadProgress& progress) override {
        const FileDescriptor file(OpenToRead(path));
        if (!file.IsOpen()) {
            throw CannotOpen(path, errno);
        }
        struct stat status {};
        if (::fstat(file.Get(), &status) != 0) {
            throw CannotOpen(path, errno);
        }
        if (!S_ISREG(status.st_mode)) {
            throw CannotOpen(path, S_ISDIR(status.st_mode) ? EISDIR : 0);
        }
        std::optional<ByteBuffer> text =
            ReadToEnd(file.Get(), static_cast<std::size_t>(status.st_size), progress);
        if (!text) {
            return std::nullopt;
        }
        // The identity after the read: a change made while it ran leaves a text unlike the
        // digest.
        if (::fstat(file.Get(), &status) != 0) {
            return std::nullopt;
        }
        return WholeFile{std::move(*text), IdentityOf(status, choice_.wholeSecondTimes)};
    }

    std::optional<FileIdentity> CurrentIdentity(const FilePath& path) override {
        struct stat status {};
        if (::stat(path.Native().constData(), &status) != 0) {
            return std::nullopt;
        }
        return IdentityOf(status, choice_.wholeSecondTimes);
    }

    std::optional<FileOwner> OwnerOf(const FilePath& path) override {
        struct stat status {};
        if (::stat(path.Native().constData(), &status) != 0) {
            return std::nullopt;
        }
        FileOwner owner;
        passwd entry{};
        passwd* found = nullptr;
        std::vector<char> buffer(16384);
        if (::getpwuid_r(status.st_uid, &entry, buffer.data(), buffer.size(), &found) == 0 &&
            found != nullptr) {
            owner.name = found->pw_name;
        } else {
            owner.name = std::to_string(status.st_uid);
        }
        owner.anotherUserWhileElevated = WalksPathsItself() && status.st_uid != 0;
        return owner;
    }

    std::optional<std::uint64_t> DigestOfFile(const FilePath& path) override {
        const FileDescriptor file(
            ::open(path.Native().constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat status {};
        if (!file.IsOpen() || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
            return std::nullopt;
        }
        return DigestOf(file.Get());
    }

    std::optional<FilePath> FindLeftBackup(const FilePath& path,
                                           const FileIdentity& file) override {
        const auto found = FolderOfFile(path);
        if (!found) {
            return std::nullopt;
        }
        const auto& [where, folder] = *found;
        const QByteArray beside = BackupName(where.name, LongestName(folder->Get()), {});
        if (const auto left = FindIn(folder, where.folder, beside)) {
            return FilePath::FromNative(*left);
        }
        const QByteArray users = BackupsFolderPath();
        if (const Folder backups = users.isEmpty() ? nullptr : OpenFolderAt(users)) {
            const QByteArray name = BackupName(where.name, LongestName(backups->Get()),
                                               MarkOf(BackupPlace::UserFolder, file));
            if (const auto kept = FindIn(backups, users, name)) {
                return FilePath::FromNative(*kept);
            }
        }
        return std::nullopt;
    }

    std::optional<FilePath> FindLeftNewText(const FilePath& path) override {
        const auto found = FolderOfFile(path);
        if (!found) {
            return std::nullopt;
        }
        const auto& [where, folder] = *found;
        const QByteArray name = NewTextName(where.name, LongestName(folder->Get()));
        if (const auto left = FindIn(folder, where.folder, name)) {
            return FilePath::FromNative(*left);
        }
        return std::nullopt;
    }

private:
    SaveStepsChoice choice_;
};

} // namespace

std::unique_ptr<FileSystem> MakeFileSystem(const SaveStepsChoice& choice) {
    return std::make_unique<PosixFileSystem>(choice);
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
    return SaveErrorText(errno);
}

std::string SaveErrorText(int code) {
    return code == 0 ? std::string() : std::error_code(code, std::generic_category()).message();
}

void ClearSystemError() {
    errno = 0;
}

int LastSystemErrorCode() {
    return errno;
}

int NoSpaceErrorCode() {
    return ENOSPC;
}

} // namespace Tallyforge
