// The save's steps on Windows handles. The file examined is known by its volume serial number
// and file index, and every later open of it neither follows a link (FILE_FLAG_OPEN_REPARSE_POINT)
// nor goes on with a file that is not that one. An existing file is replaced by ReplaceFileW,
// which keeps the old file's security descriptor, attributes, creation time, streams and
// identity; the new file gets the access list and attributes first, as Wine's ReplaceFileW keeps
// neither. While the save has a file open, no other program may open it.

#include "itemdb/savesteps.h"

#include "itemdb/contentdigest.h"
#include "itemdb/fileerrors.h"
#include "itemdb/leftovernames.h"
#include "itemdb/savefileof.h"
#include "itemdb/windowsfile.h"

#include <QString>

#include <aclapi.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace Tallyforge {

namespace {

// The longest name (one path component) Windows file systems take, in UTF-16 units.
constexpr std::size_t kLongestName = 255;
using LeftoverNames::kMostNumbered;
// The attributes a user sets on a file, which a new file does not have.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The SID of the running user; empty when it cannot be had.
std::vector<unsigned char> UserSid() {
    std::vector<unsigned char> user;
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        user.resize(size);
        if (size == 0 || !GetTokenInformation(token, TokenUser, user.data(), size, &size)) {
            user.clear();
        }
        CloseHandle(token);
    }
    return user;
}

// Whether the owner is the running user, or one of those whom an elevated program is: the
// Administrators (the owner of the files it makes) and the system itself.
bool OwnerOfUser(PSID owner) {
    const std::vector<unsigned char> user = UserSid();
    if (!user.empty() &&
        EqualSid(owner, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid)) {
        return true;
    }
    for (const WELL_KNOWN_SID_TYPE kind : {WinBuiltinAdministratorsSid, WinLocalSystemSid}) {
        unsigned char known[SECURITY_MAX_SID_SIZE];
        DWORD size = sizeof known;
        if (CreateWellKnownSid(kind, nullptr, known, &size) && EqualSid(owner, known)) {
            return true;
        }
    }
    return false;
}

// Whether the program runs elevated, with an administrator's rights.
bool Elevated() {
    HANDLE token = nullptr;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const bool elevated =
        OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) &&
        GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
        elevation.TokenIsElevated != 0;
    if (token != nullptr) {
        CloseHandle(token);
    }
    return elevated;
}

// The owner of what the path names, not following a link (a reparse point itself).
bool OwnedByUserNotFollowing(const std::wstring& path) {
    FileHandle file(CreateFileW(
        path.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!file.IsOpen() ||
        GetSecurityInfo(file.Get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                        nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    const bool mine = OwnerOfUser(owner);
    LocalFree(descriptor);
    return mine;
}

// For an elevated program, whether some part of the path is a reparse point (a link, a
// junction) that another user owns: such a link could point the save at any file, as another
// user's symbolic link could point root's save on POSIX.
bool PathHasLinkOfAnotherUser(const std::wstring& path) {
    if (!Elevated()) {
        return false; // the system's own access checks hold for the user
    }
    // The root is not looked at: "C:\", "\\?\C:\", "\\server\share\" or "\\?\UNC\server\share\".
    const std::wstring unc = L"\\\\?\\UNC\\";
    const std::wstring local = L"\\\\?\\";
    std::size_t start = 0;
    if (path.rfind(unc, 0) == 0 || (path.rfind(L"\\\\", 0) == 0 && path.rfind(local, 0) != 0)) {
        const std::size_t share = path.find(L'\\', path.rfind(unc, 0) == 0 ? unc.size() : 2);
        start = share == std::wstring::npos ? std::wstring::npos : path.find(L'\\', share + 1);
    } else {
        start = path.find(L'\\', path.rfind(local, 0) == 0 ? local.size() : 0);
    }
    while (start != std::wstring::npos && start + 1 < path.size()) {
        const std::size_t end = path.find(L'\\', start + 1);
        const std::wstring part = path.substr(0, end);
        const DWORD attributes = GetFileAttributesW(part.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            return false; // missing from here on: nothing to follow
        }
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && !OwnedByUserNotFollowing(part)) {
            return true;
        }
        start = end;
    }
    return false;
}

// Whether the file is the running user's own, or, for an elevated program, the Administrators'
// (the owner of the files it makes).
bool OwnedByUser(const std::wstring& path) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                              nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    const bool mine = OwnerOfUser(owner);
    LocalFree(descriptor);
    return mine;
}

// A leftover the user may believe to be what its name says: a regular file (no folder, reparse
// point or device) with no other name, the user's own.
bool Trusted(const std::wstring& path) {
    FileHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    return file.IsOpen() && GetFileType(file.Get()) == FILE_TYPE_DISK &&
           GetFileInformationByHandle(file.Get(), &info) &&
           (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ==
               0 &&
           info.nNumberOfLinks == 1 && OwnedByUser(path);
}

// The digest of a file's text from its start (see ContentDigest).
std::optional<std::uint64_t> DigestOf(HANDLE file) {
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
        return std::nullopt;
    }
    std::vector<char> piece(std::size_t{1} << 20);
    ContentDigest digest;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, piece.data(), static_cast<DWORD>(piece.size()), &got, nullptr)) {
            return std::nullopt;
        }
        if (got == 0) {
            return digest.Value();
        }
        digest.Add(piece.data(), got);
    }
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

struct Where {
    std::wstring folder; // with its closing backslash
    std::wstring name;
};

Where Split(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        return {std::wstring(), path};
    }
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The full path of the file behind an open handle, links followed.
std::wstring FinalPath(HANDLE file, const std::wstring& given) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size =
            GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), 0);
        if (size == 0) {
            return given;
        }
        if (size < path.size()) {
            path.resize(size);
            return path;
        }
        path.resize(size);
    }
}

// The names of leftovers (see leftovernames.h), over UTF-16 names.
std::wstring Numbered(const std::wstring& name, int number) {
    return LeftoverNames::Numbered(name, number);
}

std::wstring NewTextName(const std::wstring& name) {
    return LeftoverNames::NewTextName(name, kLongestName);
}

// Beside the file with no mark; in the user's folder with the file's volume and index.
std::wstring MarkOf(BackupPlace place, const FileIdentity& file) {
    return place == BackupPlace::BesideTheFile
               ? std::wstring()
               : LeftoverNames::FileMark<wchar_t>(file.device, file.inode);
}

std::wstring BackupName(const std::wstring& name, const std::wstring& mark) {
    return LeftoverNames::BackupName(name, kLongestName, mark);
}

std::wstring BackupWritingName(const std::wstring& name, const std::wstring& mark) {
    return LeftoverNames::BackupWritingName(name, kLongestName, mark);
}

// %LOCALAPPDATA%\Tallyforge\backups, made where missing: under the user's own profile, so only
// the user (and administrators) may read it. Empty when it cannot be had; `foreign` is then the
// folder's path when it is a link, or, for an elevated program, a part of its path is a link of
// another user.
std::wstring UserBackupsFolder(bool make, std::wstring& foreign) {
    foreign.clear();
    wchar_t base[MAX_PATH];
    const DWORD size = GetEnvironmentVariableW(L"LOCALAPPDATA", base, MAX_PATH);
    if (size == 0 || size >= MAX_PATH) {
        return std::wstring();
    }
    const std::wstring program = std::wstring(base) + L"\\Tallyforge";
    const std::wstring backups = program + L"\\backups";
    if (PathHasLinkOfAnotherUser(backups)) {
        foreign = backups;
        return std::wstring();
    }
    if (make) {
        CreateDirectoryW(program.c_str(), nullptr);
        CreateDirectoryW(backups.c_str(), nullptr);
    }
    const DWORD attributes = GetFileAttributesW(backups.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            foreign = backups;
        }
        return std::wstring();
    }
    return backups + L'\\';
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES ||
           GetLastError() != ERROR_FILE_NOT_FOUND;
}

// A file the save writes, on its handle, by the path it was made or opened by.
class WindowsFile {
public:
    WindowsFile(HANDLE handle, std::wstring path, bool own)
        : handle_(handle), path_(std::move(path)), own_(own) {}
    WindowsFile(const WindowsFile&) = delete;
    WindowsFile& operator=(const WindowsFile&) = delete;
    ~WindowsFile() {
        handle_.Close();
        if (own_) {
            DeleteFileW(path_.c_str());
        }
    }

    // Each write goes after the bytes written so far, as on POSIX: reading the file in between
    // (the old text, for its backup) moves the file pointer, not where the text goes.
    bool Write(const char* bytes, std::size_t size) {
        if (!PointAt(written_) || !WriteAll(handle_.Get(), bytes, size)) {
            return false;
        }
        written_ += static_cast<LONGLONG>(size);
        return true;
    }
    bool Rewind() {
        written_ = 0;
        return true;
    }
    bool Finish() {
        return PointAt(written_) && SetEndOfFile(handle_.Get()) && FlushFileBuffers(handle_.Get());
    }
    std::optional<FileIdentity> Identity(bool wholeSeconds) {
        if (handle_.IsOpen()) {
            if (const std::optional<FileIdentity> now = IdentityOf(handle_.Get(), wholeSeconds)) {
                identity_ = now;
            }
        }
        return identity_;
    }

    HANDLE Handle() const { return handle_.Get(); }
    const std::wstring& Path() const { return path_; }
    // Closed, so that it can be moved; its identity stays known.
    void Close(bool wholeSeconds) {
        Identity(wholeSeconds);
        handle_.Close();
    }
    // The file went under another name, which is not ours to remove.
    void Moved() { own_ = false; }

private:
    bool PointAt(LONGLONG offset) {
        LARGE_INTEGER at{};
        at.QuadPart = offset;
        return SetFilePointerEx(handle_.Get(), at, nullptr, FILE_BEGIN) != 0;
    }

    FileHandle handle_;
    std::wstring path_;
    bool own_;
    LONGLONG written_ = 0;
    std::optional<FileIdentity> identity_;
};

// A file of the save's own in the folder, under the name given (numbered where taken), open for
// writing and for no one else.
std::unique_ptr<WindowsFile> CreateOwn(const std::wstring& folder, const std::wstring& name) {
    for (int number = 1; number <= kMostNumbered; ++number) {
        const std::wstring path = folder + Numbered(name, number);
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            return std::make_unique<WindowsFile>(file, path, true);
        }
        if (GetLastError() != ERROR_FILE_EXISTS) {
            return nullptr;
        }
    }
    return nullptr;
}

// Moves the file to the first free name of the numbered ones, never over one that exists; the
// path, or empty.
std::wstring MoveNumbered(WindowsFile& file, const std::wstring& folder, const std::wstring& name,
                          bool wholeSeconds) {
    file.Close(wholeSeconds);
    for (int number = 1; number <= kMostNumbered; ++number) {
        const std::wstring path = folder + Numbered(name, number);
        if (MoveFileExW(file.Path().c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
            file.Moved();
            return path;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
            break;
        }
    }
    return std::wstring();
}

class WindowsBackup : public NamedBackup {
public:
    explicit WindowsBackup(std::wstring path) : path_(std::move(path)) {}
    FilePath Path() const override { return FromWide(path_); }
    void Remove() override { DeleteFileW(path_.c_str()); }

private:
    std::wstring path_;
};

class WindowsSaveFolder : public SaveFolder {
public:
    WindowsSaveFolder(std::wstring path, const SaveStepsChoice& choice)
        : path_(std::move(path)), choice_(choice) {}

    // Finds what the path names, links followed. False when it cannot be written at all and
    // is not missing either: a device, no access.
    bool Examine() {
        FileHandle file(CreateFileW(path_.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!file.IsOpen()) {
            const DWORD error = GetLastError();
            where_ = Split(path_);
            return error == ERROR_FILE_NOT_FOUND;
        }
        exists_ = true;
        disk_ = GetFileType(file.Get()) == FILE_TYPE_DISK;
        if (!GetFileInformationByHandle(file.Get(), &info_)) {
            return false;
        }
        changed_ = ChangeTimeOf(file.Get());
        path_ = FinalPath(file.Get(), path_);
        where_ = Split(path_);
        return true;
    }

    std::optional<FileIdentity> Target() const override {
        return exists_ ? std::optional<FileIdentity>(Examined()) : std::nullopt;
    }

    bool SetIdBitsKeepable() const override { return true; }    // Windows has no such bits
    bool CapabilitiesKeepable() const override { return true; } // nor file capabilities

    std::optional<FileIdentity> TargetNow() override {
        FileHandle file(CreateFileW(path_.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        BY_HANDLE_FILE_INFORMATION now{};
        if (!file.IsOpen() || !GetFileInformationByHandle(file.Get(), &now) ||
            (now.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
                0) {
            return std::nullopt;
        }
        return IdentityOf(now, ChangeTimeOf(file.Get()), choice_.wholeSecondTimes);
    }

    std::optional<std::uint64_t> TargetDigest() override {
        if (inPlace_ != INVALID_HANDLE_VALUE) {
            return DigestOf(inPlace_); // shared with no one: read through the save's own handle
        }
        FileHandle file(CreateFileW(
            path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN,
            nullptr));
        BY_HANDLE_FILE_INFORMATION now{};
        if (!file.IsOpen() || !GetFileInformationByHandle(file.Get(), &now) ||
            !SameFile(now, info_)) {
            return std::nullopt;
        }
        return DigestOf(file.Get());
    }

    bool ReadStatusAgain() override {
        FileHandle file(CreateFileW(path_.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        BY_HANDLE_FILE_INFORMATION now{};
        if (!file.IsOpen() || !GetFileInformationByHandle(file.Get(), &now) ||
            !SameFile(now, info_)) {
            return false;
        }
        info_ = now;
        changed_ = ChangeTimeOf(file.Get());
        return true;
    }

    std::optional<FilePath> ForeignBackupsFolder() const override {
        if (foreignBackups_.empty()) {
            return std::nullopt;
        }
        return FromWide(foreignBackups_);
    }

    void RemoveLeftNewText() override {
        for (const std::wstring& name :
             {NewTextName(where_.name), BackupWritingName(where_.name, {})}) {
            for (int number = 1; number <= kMostNumbered; ++number) {
                const std::wstring path = where_.folder + Numbered(name, number);
                if (Trusted(path)) {
                    DeleteFileW(path.c_str());
                }
            }
        }
    }

    bool TargetWritable() const override {
        return exists_ && disk_ &&
               (info_.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
    }

    std::unique_ptr<NewTextFile> CreateNewText(bool replacing) override;
    std::unique_ptr<TargetFile> OpenTarget() override;
    std::unique_ptr<BackupFile> CreateBackup(BackupPlace place) override;

    bool RoomForNewText(std::uint64_t size) override {
        const std::optional<std::uint64_t> free = FreeBytes();
        return !free || size <= *free;
    }

    // --- What the files of the save ask of their folder.

    const SaveStepsChoice& Choice() const { return choice_; }

    Placed PutInPlace(WindowsFile& file) {
        file.Close(choice_.wholeSecondTimes);
        if (!exists_) {
            if (MoveFileExW(file.Path().c_str(), path_.c_str(), MOVEFILE_WRITE_THROUGH)) {
                file.Moved();
                return Placed::Done;
            }
            const DWORD error = GetLastError();
            return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS
                       ? Placed::NotTheFileExamined
                       : Placed::Refused;
        }
        if (!StillTheTarget()) {
            return Placed::NotTheFileExamined;
        }
        // With a backup name, a replace that fails halfway leaves the old file under one of the
        // two names, never under none: under a backup's name, which the next load reports.
        std::wstring backup;
        for (int number = 1; number <= kMostNumbered && backup.empty(); ++number) {
            const std::wstring candidate =
                where_.folder + Numbered(BackupName(where_.name, {}), number);
            if (!Exists(candidate)) {
                backup = candidate;
            }
        }
        if (backup.empty()) {
            return Placed::Refused;
        }
        if (ReplaceFileW(path_.c_str(), file.Path().c_str(), backup.c_str(),
                         REPLACEFILE_WRITE_THROUGH, nullptr, nullptr)) {
            DeleteFileW(backup.c_str());
            file.Moved();
            return Placed::Done;
        }
        if (GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
            // The old file was moved to the backup name, and the new one did not take its
            // place: the old one goes back, or stays under the backup's name.
            MoveFileExW(backup.c_str(), path_.c_str(), MOVEFILE_WRITE_THROUGH);
        }
        return Placed::Refused;
    }

    bool RoomFor(const WindowsFile& target, std::uint64_t newSize, std::uint64_t besideBackup) {
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(target.Handle(), &size)) {
            return true;
        }
        const std::optional<std::uint64_t> free = FreeBytes();
        if (!free) {
            return true; // not known: the write will tell
        }
        const auto oldSize = static_cast<std::uint64_t>(size.QuadPart);
        const std::uint64_t grown = newSize > oldSize ? newSize - oldSize : 0;
        return grown + besideBackup <= *free;
    }

    std::unique_ptr<NamedBackup> NameBackup(WindowsFile& file) {
        const bool beside = backupPlace_ == BackupPlace::BesideTheFile;
        const std::wstring name = BackupName(where_.name, MarkOf(backupPlace_, Examined()));
        const std::wstring path = MoveNumbered(file, beside ? where_.folder : userFolder_, name,
                                               choice_.wholeSecondTimes);
        if (path.empty()) {
            return nullptr;
        }
        return std::make_unique<WindowsBackup>(path);
    }

    // Gives the new file the old one's access list (with its protection from inheritance) and
    // attributes. False when that cannot be had: then only a write in place keeps them.
    bool TakeOver(const std::wstring& fresh) const {
        const SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION;
        DWORD needed = 0;
        GetFileSecurityW(path_.c_str(), what, nullptr, 0, &needed);
        std::vector<unsigned char> descriptor(needed);
        if (needed == 0 ||
            !GetFileSecurityW(path_.c_str(), what, descriptor.data(), needed, &needed)) {
            return false;
        }
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        if (!GetSecurityDescriptorControl(descriptor.data(), &control, &revision)) {
            return false;
        }
        const SECURITY_INFORMATION protection = (control & SE_DACL_PROTECTED) != 0
                                                    ? PROTECTED_DACL_SECURITY_INFORMATION
                                                    : UNPROTECTED_DACL_SECURITY_INFORMATION;
        const DWORD attributes = info_.dwFileAttributes & kKeptAttributes;
        return SetFileSecurityW(fresh.c_str(), what | protection, descriptor.data()) &&
               SetFileAttributesW(fresh.c_str(),
                                  attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL);
    }

private:
    FileIdentity Examined() const { return IdentityOf(info_, changed_, choice_.wholeSecondTimes); }

    // The free space where the file is, as the tests choose it where they do.
    std::optional<std::uint64_t> FreeBytes() const {
        if (choice_.freeBytes != 0) {
            return choice_.freeBytes;
        }
        ULARGE_INTEGER free{};
        const std::wstring folder = where_.folder.empty() ? L"." : where_.folder;
        if (!GetDiskFreeSpaceExW(folder.c_str(), &free, nullptr, nullptr)) {
            return std::nullopt;
        }
        return free.QuadPart;
    }

    bool StillTheTarget() const {
        FileHandle file(CreateFileW(path_.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        BY_HANDLE_FILE_INFORMATION now{};
        return file.IsOpen() && GetFileInformationByHandle(file.Get(), &now) &&
               SameFile(now, info_);
    }

    std::wstring path_;
    SaveStepsChoice choice_;
    Where where_;
    bool exists_ = false;
    bool disk_ = false;
    BY_HANDLE_FILE_INFORMATION info_{};
    std::int64_t changed_ = 0;
    HANDLE inPlace_ = INVALID_HANDLE_VALUE; // the target, open to be written in place
    BackupPlace backupPlace_ = BackupPlace::BesideTheFile;
    std::wstring userFolder_;
    std::wstring foreignBackups_; // the user's backups folder, when refused as another user's
};

// --- The files of the save, each of its kind, over a WindowsFile.

template <class Kind> using WindowsFileOf = SaveFileOf<Kind, WindowsFile, WindowsSaveFolder>;

class WindowsNewText final : public WindowsFileOf<NewTextFile> {
public:
    using SaveFileOf::SaveFileOf;
    // ReplaceFileW carries the access list and attributes over itself, and they were given to
    // the file when it was made (see CreateNewText).
    bool KeepsAll() override { return true; }
    bool TakeOverStatus() override { return folder_.TakeOver(file_->Path()); }
    Placed PutInPlace() override { return folder_.PutInPlace(*file_); }
    // Any program may set ChangeTime (see FileTimesCanBeSetBack): the next look at the file
    // reads its text whatever the times, and the time the move gave it tells nothing more.
    std::optional<std::int64_t> PlacedStatusChange() override { return std::nullopt; }
};

class WindowsTarget final : public WindowsFileOf<TargetFile> {
public:
    using SaveFileOf::SaveFileOf;
    std::optional<ByteBuffer> ReadAll() override { return ReadToEnd(file_->Handle()); }
    bool RoomFor(std::uint64_t newSize, std::uint64_t backupSize) override {
        return folder_.RoomFor(*file_, newSize, backupSize);
    }
};

class WindowsBackupFile final : public WindowsFileOf<BackupFile> {
public:
    using SaveFileOf::SaveFileOf;
    std::unique_ptr<NamedBackup> TakeName() override { return folder_.NameBackup(*file_); }
};

std::unique_ptr<NewTextFile> WindowsSaveFolder::CreateNewText(bool replacing) {
    if (!replacing) {
        if (where_.name.empty() || where_.name.size() > kLongestName) {
            return nullptr;
        }
        std::unique_ptr<WindowsFile> file = CreateOwn(where_.folder, NewTextName(where_.name));
        return file ? std::make_unique<WindowsNewText>(std::move(file), *this) : nullptr;
    }
    if (info_.nNumberOfLinks != 1) {
        return nullptr; // every other name would keep the old text
    }
    std::unique_ptr<WindowsFile> file = CreateOwn(where_.folder, NewTextName(where_.name));
    // ReplaceFileW carries the access list and attributes over itself; given to the new file
    // first, they are kept also where it does not (Wine's keeps neither).
    if (!file || !TakeOver(file->Path())) {
        return nullptr; // a folder we may not create files in, or rights we may not give
    }
    return std::make_unique<WindowsNewText>(std::move(file), *this);
}

std::unique_ptr<TargetFile> WindowsSaveFolder::OpenTarget() {
    // Read and write, shared with no one, and not through a link put there meanwhile.
    const HANDLE handle = CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    auto file = std::make_unique<WindowsFile>(handle, path_, false);
    BY_HANDLE_FILE_INFORMATION now{};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &now) ||
        (now.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || !SameFile(now, info_)) {
        return nullptr;
    }
    inPlace_ = handle;
    return std::make_unique<WindowsTarget>(std::move(file), *this);
}

std::unique_ptr<BackupFile> WindowsSaveFolder::CreateBackup(BackupPlace place) {
    backupPlace_ = place;
    std::wstring folder = where_.folder;
    if (place == BackupPlace::UserFolder) {
        userFolder_ = UserBackupsFolder(true, foreignBackups_);
        if (userFolder_.empty()) {
            return nullptr;
        }
        folder = userFolder_;
    }
    std::unique_ptr<WindowsFile> file =
        CreateOwn(folder, BackupWritingName(where_.name, MarkOf(place, Examined())));
    return file ? std::make_unique<WindowsBackupFile>(std::move(file), *this) : nullptr;
}

// The first numbered leftover of this name that the user may trust; a missing number does not
// end the search.
std::optional<std::wstring> FindNumbered(const std::wstring& folder, const std::wstring& name) {
    for (int number = 1; number <= kMostNumbered; ++number) {
        const std::wstring path = folder + Numbered(name, number);
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES && Trusted(path)) {
            return path;
        }
    }
    return std::nullopt;
}

// The folder and name of the file the path names, links followed.
Where WhereIs(const FilePath& path) {
    std::wstring wide = WidePath(path);
    FileHandle opened(CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    if (opened.IsOpen()) {
        wide = FinalPath(opened.Get(), wide);
    }
    return Split(wide);
}

// --- The system.

class WindowsFileSystem : public FileSystem {
public:
    explicit WindowsFileSystem(const SaveStepsChoice& choice) : choice_(choice) {}

    std::unique_ptr<SaveFolder> OpenFolder(const FilePath& path) override {
        if (path.IsEmpty()) {
            return nullptr;
        }
        const std::wstring wide = WidePath(path);
        if (PathHasLinkOfAnotherUser(wide)) {
            throw LinkOfAnotherUser(path);
        }
        auto folder = std::make_unique<WindowsSaveFolder>(wide, choice_);
        if (!folder->Examine()) {
            return nullptr;
        }
        return folder;
    }

    // The file is open only for the read, and while it is open other programs may read it but
    // not write it: a program that holds it open for writing makes the load fail, and none can
    // start writing it halfway through the read. A folder fails to open here (it needs backup
    // semantics); devices (CON, NUL, COM1) and pipes open, and are turned away by their type
    // before a byte is read. An elevated load follows no link of another user's, as the
    // elevated save does not.
    std::optional<WholeFile> ReadWhole(const FilePath& path,
                                       const ReadProgress& progress) override {
        const std::wstring wide = WidePath(path);
        if (PathHasLinkOfAnotherUser(wide)) {
            throw LoadLinkOfAnotherUser(path);
        }
        FileHandle file(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!file.IsOpen()) {
            throw CannotOpen(path, static_cast<int>(GetLastError()));
        }
        if (GetFileType(file.Get()) != FILE_TYPE_DISK) {
            throw CannotOpen(path);
        }
        // No program writes the file while it is open here: the identity before the read is
        // the one the text read has.
        const std::optional<FileIdentity> identity =
            IdentityOf(file.Get(), choice_.wholeSecondTimes);
        std::optional<ByteBuffer> text = ReadToEnd(file.Get(), progress);
        if (!identity || !text) {
            return std::nullopt;
        }
        return WholeFile{std::move(*text), *identity};
    }

    // The owner's account name, as the system's account lookup gives it.
    std::optional<FileOwner> OwnerOf(const FilePath& path) override {
        PSID owner = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (GetNamedSecurityInfoW(WidePath(path).c_str(), SE_FILE_OBJECT,
                                  OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                                  &descriptor) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        FileOwner result;
        wchar_t name[256];
        DWORD nameSize = 256;
        wchar_t domain[256];
        DWORD domainSize = 256;
        SID_NAME_USE use{};
        if (LookupAccountSidW(nullptr, owner, name, &nameSize, domain, &domainSize, &use)) {
            result.name =
                QString::fromWCharArray(name, static_cast<qsizetype>(nameSize)).toStdString();
        } else {
            result.name = "an account this system cannot name";
        }
        result.anotherUserWhileElevated = Elevated() && !OwnerOfUser(owner);
        LocalFree(descriptor);
        return result;
    }

    std::optional<FileIdentity> CurrentIdentity(const FilePath& path) override {
        FileHandle file(CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
        if (!file.IsOpen()) {
            return std::nullopt;
        }
        return IdentityOf(file.Get(), choice_.wholeSecondTimes);
    }

    std::optional<std::uint64_t> DigestOfFile(const FilePath& path) override {
        FileHandle file(CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!file.IsOpen() || GetFileType(file.Get()) != FILE_TYPE_DISK) {
            return std::nullopt;
        }
        return DigestOf(file.Get());
    }

    std::optional<FilePath> FindLeftBackup(const FilePath& path,
                                           const FileIdentity& file) override {
        const Where where = WhereIs(path);
        if (const auto beside = FindNumbered(where.folder, BackupName(where.name, {}))) {
            return FromWide(*beside);
        }
        std::wstring foreign;
        const std::wstring users = UserBackupsFolder(false, foreign);
        if (!users.empty()) {
            const std::wstring name = BackupName(where.name, MarkOf(BackupPlace::UserFolder, file));
            if (const auto kept = FindNumbered(users, name)) {
                return FromWide(*kept);
            }
        }
        return std::nullopt;
    }

    std::optional<FilePath> FindLeftNewText(const FilePath& path) override {
        const Where where = WhereIs(path);
        if (const auto left = FindNumbered(where.folder, NewTextName(where.name))) {
            return FromWide(*left);
        }
        return std::nullopt;
    }

private:
    SaveStepsChoice choice_;
};

} // namespace

std::unique_ptr<FileSystem> MakeFileSystem(const SaveStepsChoice& choice) {
    return std::make_unique<WindowsFileSystem>(choice);
}

std::int64_t FileTimeNow() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return static_cast<std::int64_t>((std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime);
}

std::int64_t FileTimeTicksPerSecond() {
    return 10000000; // FILETIME counts 100 ns
}

// SetFileInformationByHandle sets ChangeTime as any other time: only the text can tell.
bool FileTimesCanBeSetBack() {
    return true;
}

std::string LastSystemError() {
    return SaveErrorText(static_cast<int>(GetLastError()));
}

std::string SaveErrorText(int code) {
    return code == 0 ? std::string() : std::error_code(code, std::system_category()).message();
}

void ClearSystemError() {
    SetLastError(0);
}

int LastSystemErrorCode() {
    return static_cast<int>(GetLastError());
}

int NoSpaceErrorCode() {
    return ERROR_DISK_FULL;
}

} // namespace Tallyforge
