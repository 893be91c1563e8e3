// The save's steps on Windows handles. The file examined is known by its volume serial number
// and file index, and every later open of it neither follows a link (FILE_FLAG_OPEN_REPARSE_POINT)
// nor goes on with a file that is not that one. An existing file is replaced by ReplaceFileW,
// which keeps the old file's security descriptor, attributes, creation time, streams and
// identity; the new file gets the access list and attributes first, as Wine's ReplaceFileW keeps
// neither. While the save has a file open, no other program may open it.

#include "app/savesystem.h"

#include "app/contentdigest.h"
#include "app/windowsfile.h"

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
// Leftovers are named for what they are: the file's name, the program's, and what they hold.
constexpr wchar_t kNewTail[] = L".tallyforge-new";
constexpr wchar_t kBackupTail[] = L".tallyforge-backup";
constexpr std::size_t kRoomForNumber = 4;
constexpr int kMostNumbered = 999;
// The attributes a user sets on a file, which a new file does not have.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The identity from what GetFileInformationByHandle gives, with the file's ChangeTime, which
// only GetFileInformationByHandleEx does.
FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info, std::int64_t changed) {
    return {info.dwVolumeSerialNumber,
            (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
            (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
            static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                      info.ftLastWriteTime.dwLowDateTime),
            changed};
}

std::int64_t ChangeTimeOf(HANDLE file) {
    FILE_BASIC_INFO basic{};
    return GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)
               ? static_cast<std::int64_t>(basic.ChangeTime.QuadPart)
               : 0;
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
    bool mine = false;
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::vector<unsigned char> user(size);
        if (size != 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size)) {
            mine = EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid) != 0;
        }
        CloseHandle(token);
    }
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (!mine &&
        AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                                 0, 0, 0, 0, &administrators)) {
        mine = EqualSid(owner, administrators) != 0;
        FreeSid(administrators);
    }
    LocalFree(descriptor);
    return mine;
}

// A leftover the user may believe to be what its name says: a file (no folder, no reparse
// point) with no other name, the user's own.
bool Trusted(const std::wstring& path) {
    FileHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    return file.IsOpen() && GetFileInformationByHandle(file.Get(), &info) &&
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

// The start of a leftover's name: the file's name, cut where the name would be too long with
// `extra` units after it, never between the two halves of a character.
std::wstring LeftoverStem(const std::wstring& name, std::size_t extra) {
    const std::size_t room = kLongestName > extra + kRoomForNumber
                                 ? kLongestName - extra - kRoomForNumber
                                 : std::size_t{0};
    std::size_t keep = std::min(name.size(), room);
    if (keep > 0 && keep < name.size() && IS_LOW_SURROGATE(name[keep])) {
        --keep;
    }
    return name.substr(0, keep);
}

std::wstring Numbered(const std::wstring& name, int number) {
    return number == 1 ? name : name + L'-' + std::to_wstring(number);
}

std::wstring NewTextName(const std::wstring& name) {
    return LeftoverStem(name, std::size(kNewTail) - 1) + kNewTail;
}

std::wstring BesideBackupName(const std::wstring& name) {
    return LeftoverStem(name, std::size(kBackupTail) - 1) + kBackupTail;
}

// Files of the same name from many folders meet in the user's folder: the name there holds the
// file's volume and index too.
std::wstring UserBackupName(const std::wstring& name, const FileIdentity& file) {
    const std::wstring tail =
        L'.' + std::to_wstring(file.device) + L'-' + std::to_wstring(file.inode) + kBackupTail;
    return LeftoverStem(name, tail.size()) + tail;
}

// %LOCALAPPDATA%\Tallyforge\backups, made where missing: under the user's own profile, so only
// the user (and administrators) may read it.
std::wstring UserBackupsFolder(bool make) {
    wchar_t base[MAX_PATH];
    const DWORD size = GetEnvironmentVariableW(L"LOCALAPPDATA", base, MAX_PATH);
    if (size == 0 || size >= MAX_PATH) {
        return std::wstring();
    }
    const std::wstring program = std::wstring(base) + L"\\Tallyforge";
    const std::wstring backups = program + L"\\backups";
    if (make) {
        CreateDirectoryW(program.c_str(), nullptr);
        CreateDirectoryW(backups.c_str(), nullptr);
    }
    const DWORD attributes = GetFileAttributesW(backups.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return std::wstring();
    }
    return backups + L'\\';
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES ||
           GetLastError() != ERROR_FILE_NOT_FOUND;
}

class WindowsFile : public SaveFile {
public:
    WindowsFile(HANDLE handle, std::wstring path, bool own)
        : handle_(handle), path_(std::move(path)), own_(own) {}
    ~WindowsFile() override {
        handle_.Close();
        if (own_) {
            DeleteFileW(path_.c_str());
        }
    }

    // Each write goes after the bytes written so far, as on POSIX: reading the file in between
    // (the old text, for its backup) moves the file pointer, not where the text goes.
    bool Write(const char* bytes, std::size_t size) override {
        if (!PointAt(written_) || !WriteAll(handle_.Get(), bytes, size)) {
            return false;
        }
        written_ += static_cast<LONGLONG>(size);
        return true;
    }
    bool Rewind() override {
        written_ = 0;
        return true;
    }
    bool Finish() override {
        return PointAt(written_) && SetEndOfFile(handle_.Get()) && FlushFileBuffers(handle_.Get());
    }
    std::optional<FileIdentity> Identity() override {
        BY_HANDLE_FILE_INFORMATION info{};
        if (handle_.IsOpen() && GetFileInformationByHandle(handle_.Get(), &info)) {
            identity_ = IdentityOf(info, ChangeTimeOf(handle_.Get()));
        }
        return identity_;
    }

    HANDLE Handle() const { return handle_.Get(); }
    const std::wstring& Path() const { return path_; }
    // Closed, so that it can be moved; its identity stays known.
    void Close() {
        Identity();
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

// A file of the save's own in the folder, named for what it is, open for writing and for no one
// else.
std::unique_ptr<WindowsFile> CreateOwn(const std::wstring& folder, const std::wstring& stem) {
    for (int number = 1; number <= kMostNumbered; ++number) {
        const std::wstring path = folder + Numbered(stem + kNewTail, number);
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
std::wstring MoveNumbered(WindowsFile& file, const std::wstring& folder, const std::wstring& name) {
    file.Close();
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
    explicit WindowsSaveFolder(std::wstring path) : path_(std::move(path)) {}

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
        return exists_ ? std::optional<FileIdentity>(IdentityOf(info_, changed_)) : std::nullopt;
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
        return IdentityOf(now, ChangeTimeOf(file.Get()));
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

    bool ReadStatusAgain(SaveFile* newText) override {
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
        return newText == nullptr || TakeOver(static_cast<WindowsFile*>(newText)->Path());
    }

    // The user's folder is under the user's own profile: no other user's to refuse.
    std::optional<FilePath> ForeignBackupsFolder() const override { return std::nullopt; }

    void RemoveLeftNewText() override {
        for (const std::wstring& stem : {NewStem() + kNewTail, BackupStem() + kNewTail}) {
            for (int number = 1; number <= kMostNumbered; ++number) {
                const std::wstring path = where_.folder + Numbered(stem, number);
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

    std::unique_ptr<SaveFile> CreateNewText(bool replacing) override {
        if (!replacing) {
            if (where_.name.empty() || where_.name.size() > kLongestName) {
                return nullptr;
            }
            return CreateOwn(where_.folder, NewStem());
        }
        if (info_.nNumberOfLinks != 1) {
            return nullptr; // every other name would keep the old text
        }
        std::unique_ptr<WindowsFile> file = CreateOwn(where_.folder, NewStem());
        // ReplaceFileW carries the access list and attributes over itself; given to the new
        // file first, they are kept also where it does not (Wine's keeps neither).
        if (!file || !TakeOver(file->Path())) {
            return nullptr; // a folder we may not create files in, or rights we may not give
        }
        return file;
    }

    bool KeepsAll(SaveFile&) override { return true; }

    Placed PutInPlace(SaveFile& newText) override {
        auto& file = static_cast<WindowsFile&>(newText);
        file.Close();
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
                where_.folder + Numbered(BesideBackupName(where_.name), number);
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

    std::unique_ptr<SaveFile> OpenTarget() override {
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
        return file;
    }

    std::optional<ByteBuffer> ReadTarget(SaveFile& target) override {
        return ReadToEnd(static_cast<WindowsFile&>(target).Handle());
    }

    bool RoomForNewText(std::uint64_t size) override {
        ULARGE_INTEGER free{};
        const std::wstring folder = where_.folder.empty() ? L"." : where_.folder;
        return !GetDiskFreeSpaceExW(folder.c_str(), &free, nullptr, nullptr) ||
               size <= free.QuadPart;
    }

    bool RoomFor(SaveFile& target, std::uint64_t newSize, std::uint64_t besideBackup) override {
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(static_cast<WindowsFile&>(target).Handle(), &size)) {
            return true;
        }
        ULARGE_INTEGER free{};
        const std::wstring folder = where_.folder.empty() ? L"." : where_.folder;
        if (!GetDiskFreeSpaceExW(folder.c_str(), &free, nullptr, nullptr)) {
            return true; // not known: the write will tell
        }
        const auto oldSize = static_cast<std::uint64_t>(size.QuadPart);
        const std::uint64_t grown = newSize > oldSize ? newSize - oldSize : 0;
        return grown + besideBackup <= free.QuadPart;
    }

    std::unique_ptr<SaveFile> CreateBackup(BackupPlace place) override {
        backupPlace_ = place;
        if (place == BackupPlace::BesideTheFile) {
            return CreateOwn(where_.folder, BackupStem());
        }
        userFolder_ = UserBackupsFolder(true);
        if (userFolder_.empty()) {
            return nullptr;
        }
        return CreateOwn(userFolder_, BackupStem());
    }

    std::unique_ptr<NamedBackup> NameBackup(SaveFile& backup) override {
        auto& file = static_cast<WindowsFile&>(backup);
        const bool beside = backupPlace_ == BackupPlace::BesideTheFile;
        const std::wstring path =
            beside ? MoveNumbered(file, where_.folder, BesideBackupName(where_.name))
                   : MoveNumbered(file, userFolder_,
                                  UserBackupName(where_.name, IdentityOf(info_, changed_)));
        if (path.empty()) {
            return nullptr;
        }
        return std::make_unique<WindowsBackup>(path);
    }

private:
    std::wstring NewStem() const { return LeftoverStem(where_.name, std::size(kNewTail) - 1); }
    // A backup copy while it is written: never the name of new text, which the next load would
    // report as such.
    std::wstring BackupStem() const {
        return LeftoverStem(where_.name, std::size(kBackupTail) + std::size(kNewTail) - 2) +
               kBackupTail;
    }

    bool StillTheTarget() const {
        FileHandle file(CreateFileW(path_.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        BY_HANDLE_FILE_INFORMATION now{};
        return file.IsOpen() && GetFileInformationByHandle(file.Get(), &now) &&
               SameFile(now, info_);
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

    std::wstring path_;
    Where where_;
    bool exists_ = false;
    bool disk_ = false;
    BY_HANDLE_FILE_INFORMATION info_{};
    std::int64_t changed_ = 0;
    HANDLE inPlace_ = INVALID_HANDLE_VALUE; // the target, open to be written in place
    BackupPlace backupPlace_ = BackupPlace::BesideTheFile;
    std::wstring userFolder_;
};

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

} // namespace

std::unique_ptr<SaveFolder> SaveFolder::Open(const FilePath& path) {
    if (path.IsEmpty()) {
        return nullptr;
    }
    auto folder = std::make_unique<WindowsSaveFolder>(WidePath(path));
    if (!folder->Examine()) {
        return nullptr;
    }
    return folder;
}

std::optional<FileIdentity> CurrentIdentity(const FilePath& path) {
    FileHandle file(CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file.IsOpen() || !GetFileInformationByHandle(file.Get(), &info)) {
        return std::nullopt;
    }
    return IdentityOf(info, ChangeTimeOf(file.Get()));
}

std::optional<std::uint64_t> DigestOfFile(const FilePath& path) {
    FileHandle file(CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.IsOpen() || GetFileType(file.Get()) != FILE_TYPE_DISK) {
        return std::nullopt;
    }
    return DigestOf(file.Get());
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
    const DWORD error = GetLastError();
    return error == 0 ? std::string()
                      : std::error_code(static_cast<int>(error), std::system_category()).message();
}

void ClearSystemError() {
    SetLastError(0);
}

FileIdentity IdentityOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(file, &info) ? IdentityOf(info, ChangeTimeOf(file))
                                                   : FileIdentity{};
}

std::optional<FilePath> FindLeftNewText(const FilePath& path) {
    const Where where = WhereIs(path);
    if (const auto left = FindNumbered(where.folder, NewTextName(where.name))) {
        return FromWide(*left);
    }
    return std::nullopt;
}

std::optional<FilePath> FindLeftBackup(const FilePath& path, const FileIdentity& file) {
    const Where where = WhereIs(path);
    if (const auto beside = FindNumbered(where.folder, BesideBackupName(where.name))) {
        return FromWide(*beside);
    }
    const std::wstring users = UserBackupsFolder(false);
    if (!users.empty()) {
        if (const auto kept = FindNumbered(users, UserBackupName(where.name, file))) {
            return FromWide(*kept);
        }
    }
    return std::nullopt;
}

} // namespace Tallyforge
