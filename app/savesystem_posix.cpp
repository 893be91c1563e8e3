// The save's steps on POSIX descriptors. The folder is opened once and every later step works
// from it (openat, linkat, renameat, fstatat), the target is opened without following a link
// and compared by device and inode with the file examined, and files of the save's own are
// made without a name (O_TMPFILE) where the file system allows, so that a kill leaves nothing
// half written: a file gets its name only once it is complete.

#include "app/savesystem.h"

#include "app/posixattributes.h"
#include "app/posixfile.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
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

QByteArray ReadLink(const QByteArray& path) {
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

// Follows symbolic links to the file they name, which need not exist yet. Root follows only
// links of its own: a link another user made could point root's save at any file. Empty for a
// loop, such a link, a folder that cannot be searched, and the like.
std::optional<Resolved> Resolve(const QByteArray& path) {
    QByteArray current = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        Resolved resolved = Split(current);
        struct stat status {};
        if (::lstat(current.constData(), &status) != 0) {
            return errno == ENOENT ? std::optional<Resolved>(resolved) : std::nullopt;
        }
        if (!S_ISLNK(status.st_mode)) {
            return resolved;
        }
        if (::geteuid() == 0 && status.st_uid != 0) {
            return std::nullopt;
        }
        const QByteArray link = ReadLink(current);
        if (link.isEmpty()) {
            return std::nullopt;
        }
        current = link.startsWith('/') ? link : resolved.folder + '/' + link;
    }
    return std::nullopt;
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
            ::unlinkat(folder_->Get(), name_.constData(), 0);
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
std::unique_ptr<PosixFile> CreateOwn(const Folder& folder, const QByteArray& stem, mode_t mode) {
    const int fd = ::openat(folder->Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd >= 0) {
        return std::make_unique<PosixFile>(fd, folder, QByteArray(), nullptr);
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return nullptr;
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

QByteArray HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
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

// The folder, made where missing, readable by the saving user alone; empty when it is not the
// user's own.
Folder UserBackupsFolder(QByteArray& path) {
    path = BackupsFolderPath();
    if (path.isEmpty()) {
        return nullptr;
    }
    for (qsizetype slash = path.indexOf('/', 1); slash != -1;
         slash = path.indexOf('/', slash + 1)) {
        ::mkdir(path.left(slash).constData(), 0700);
    }
    ::mkdir(path.constData(), 0700);
    auto folder = std::make_shared<FileDescriptor>(
        ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!folder->IsOpen() || ::fstat(folder->Get(), &status) != 0 || status.st_uid != ::geteuid()) {
        return nullptr;
    }
    if ((status.st_mode & 0777) != 0700 && ::fchmod(folder->Get(), 0700) != 0) {
        return nullptr;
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

// --- The folder.

class PosixSaveFolder : public SaveFolder {
public:
    PosixSaveFolder(Resolved where, Folder folder)
        : where_(std::move(where)), folder_(std::move(folder)),
          longest_(LongestName(folder_->Get())) {}

    // Examines the target as the folder has it now.
    bool Examine() {
        Carried& t = target_;
        if (::fstatat(folder_->Get(), where_.name.constData(), &t.status, AT_SYMLINK_NOFOLLOW) !=
            0) {
            exists_ = false;
            return errno == ENOENT;
        }
        exists_ = true;
        if (!S_ISREG(t.status.st_mode)) {
            return true; // not writable; a link swapped in meanwhile among them
        }
        // Opened to read what it has, where we may read it; a file we may not read has its
        // attributes read by name, and no flags that could be read.
        FileDescriptor file(::openat(folder_->Get(), where_.name.constData(),
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        std::optional<Attributes> attributes;
        if (file.IsOpen() && ::fstat(file.Get(), &opened) == 0 && SameFile(opened, t.status)) {
            attributes = AttributesOf(file.Get());
            const std::optional<int> flags = FileFlagsOf(file.Get());
            flagsKnown_ = flags.has_value();
            t.flags = flags.value_or(0);
        } else {
            attributes = AttributesOfPath(InFolder(where_.folder, where_.name));
        }
        attributesKnown_ = attributes.has_value();
        t.attributes = attributes.value_or(Attributes());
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

    std::unique_ptr<SaveFile> CreateNewText(bool replacing) override {
        if (!replacing) {
            // Created as any new file is (0666, less the umask or as the folder's default ACL
            // says).
            if (where_.name.isEmpty() || where_.name.size() > longest_) {
                return nullptr;
            }
            return CreateOwn(folder_, NewStem(), 0666);
        }
        if (target_.status.st_nlink != 1 || !attributesKnown_ || !flagsKnown_) {
            return nullptr; // every other name would keep the old text
        }
        std::unique_ptr<PosixFile> file = CreateOwn(folder_, NewStem(), 0600);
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

    // Root's reserved blocks and quotas are not counted: the write's own failure, which puts
    // the old text back, covers those.
    bool RoomFor(SaveFile& target, std::uint64_t newSize, std::uint64_t besideBackup) override {
        struct statvfs space {};
        if (::fstatvfs(static_cast<PosixFile&>(target).Fd(), &space) != 0 || space.f_frsize == 0) {
            return true; // not known: the write will tell
        }
        const std::uint64_t block = space.f_frsize;
        const std::uint64_t free = std::uint64_t{space.f_bavail} * block;
        const std::uint64_t held = static_cast<std::uint64_t>(target_.status.st_blocks) * 512;
        const std::uint64_t grown = newSize > held ? newSize - held : 0;
        const bool backupHere = ::faccessat(folder_->Get(), ".", W_OK | X_OK, AT_EACCESS) == 0;
        const std::uint64_t backup =
            backupHere ? (besideBackup + block - 1) / block * block : std::uint64_t{0};
        return grown + backup <= free;
    }

    std::unique_ptr<SaveFile> CreateBackup(BackupPlace place) override {
        Folder folder = folder_;
        QByteArray stem = LeftoverStem(where_.name, longest_, sizeof kBackupTail - 1);
        if (place == BackupPlace::UserFolder) {
            folder = UserBackupsFolder(userFolderPath_);
            if (!folder) {
                return nullptr;
            }
            stem =
                UserBackupName(where_.name, LongestName(folder->Get()), IdentityOf(target_.status));
            stem.chop(sizeof kBackupTail - 1);
        }
        backupPlace_ = place;
        // Readable by the saving user alone, so that a copy root makes widens no access.
        std::unique_ptr<PosixFile> file = CreateOwn(folder, stem, 0600);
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

    bool StillTheTarget() const {
        struct stat now {};
        return ::fstatat(folder_->Get(), where_.name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
               SameFile(now, target_.status);
    }

    Resolved where_;
    Folder folder_;
    long longest_;
    bool exists_ = false;
    bool attributesKnown_ = false;
    bool flagsKnown_ = false;
    Carried target_;
    BackupPlace backupPlace_ = BackupPlace::BesideTheFile;
    QByteArray userFolderPath_;
};

std::optional<QByteArray> FindIn(const QByteArray& folderPath, const QByteArray& name) {
    const Folder folder = OpenFolder(folderPath);
    if (!folder) {
        return std::nullopt;
    }
    // Probed one number after the other, up to the first one missing, rather than read from a
    // listing: a folder of the server's may hold a great many files.
    for (int number = 1; number <= kMostNumbered; ++number) {
        const QByteArray candidate = Numbered(name, number);
        struct stat status {};
        if (::fstatat(folder->Get(), candidate.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (number > 1) {
                break;
            }
            continue;
        }
        if (S_ISREG(status.st_mode)) {
            return InFolder(folderPath, candidate);
        }
    }
    return std::nullopt;
}

} // namespace

std::unique_ptr<SaveFolder> SaveFolder::Open(const FilePath& path) {
    // A write past the file size limit must fail as a full disk does, not end the program with
    // the unsaved list.
    ::signal(SIGXFSZ, SIG_IGN);
    if (path.IsEmpty()) {
        return nullptr;
    }
    std::optional<Resolved> where = Resolve(path.Native());
    if (!where) {
        return nullptr;
    }
    Folder folder = OpenFolder(where->folder);
    if (!folder) {
        return nullptr;
    }
    auto opened = std::make_unique<PosixSaveFolder>(std::move(*where), std::move(folder));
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

std::optional<FilePath> FindLeftBackup(const FilePath& path, const FileIdentity& file) {
    const std::optional<Resolved> where = Resolve(path.Native());
    if (!where) {
        return std::nullopt;
    }
    const Folder folder = OpenFolder(where->folder);
    if (folder) {
        const long longest = LongestName(folder->Get());
        if (const auto beside = FindIn(where->folder, BesideBackupName(where->name, longest))) {
            return FilePath::FromNative(*beside);
        }
    }
    const QByteArray users = BackupsFolderPath();
    if (const Folder backups = users.isEmpty() ? nullptr : OpenFolder(users)) {
        const QByteArray name = UserBackupName(where->name, LongestName(backups->Get()), file);
        if (const auto kept = FindIn(users, name)) {
            return FilePath::FromNative(*kept);
        }
    }
    return std::nullopt;
}

} // namespace Tallyforge
