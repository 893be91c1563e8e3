// The item DB save on Windows, the way careful Windows editors save. An existing file is
// replaced by ReplaceFileW with a complete new file written beside it: the result keeps the
// old file's security descriptor, attributes, creation time, streams and identity. Where that
// cannot be had (a second hard link, which would keep the old text; a folder we may not create
// a file in; a security descriptor we may not set) the new text is written over the old file
// in place, with the old bytes held in memory to be put back if the write fails and a backup
// copy beside the file while it is written. While the save has the file open, no other program
// may open it.

#include "app/itemdbfile.h"

#include "app/windowsfile.h"

#include <QString>

#include <algorithm>
#include <functional>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kWritePiece = std::size_t{1} << 20;
// The longest name (one path component) Windows file systems take, in UTF-16 units.
constexpr std::size_t kLongestName = 255;

// The file a save writes: the path given, or the file its links lead to.
struct Target {
    std::wstring path;
    std::wstring folder; // with its closing backslash
    std::wstring name;
    bool exists = false;
    DWORD attributes = 0;
    DWORD links = 0;
};

void splitPath(Target& target) {
    const std::size_t slash = target.path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        target.name = target.path;
    } else {
        target.folder = target.path.substr(0, slash + 1);
        target.name = target.path.substr(slash + 1);
    }
}

// The full path of the file behind an open handle, links followed.
std::wstring finalPath(HANDLE file, const std::wstring& given) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = GetFinalPathNameByHandleW(file, path.data(),
                                                     static_cast<DWORD>(path.size()), 0);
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

// Finds what the path names. Empty when the file cannot be created or written at all: a
// folder, a device, a read-only file, a missing folder, no access.
std::optional<Target> findTarget(const std::wstring& path) {
    Target target;
    target.path = path;
    FileHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    if (!file.isOpen()) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND) {
            return std::nullopt;
        }
        splitPath(target);
        return target;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file.get()) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
        return std::nullopt;
    }
    target.path = finalPath(file.get(), path);
    target.exists = true;
    target.attributes = info.dwFileAttributes;
    target.links = info.nNumberOfLinks;
    splitPath(target);
    return target;
}

// A free name beside the target: its name, cut to leave room, then "." and six random
// characters, then `tail`.
std::wstring nameBeside(const Target& target, const wchar_t* tail) {
    static const wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::size_t suffix = 7 + std::wcslen(tail);
    std::size_t keep = std::min(target.name.size(), kLongestName - suffix);
    // Never cut a character in two.
    if (keep > 0 && keep < target.name.size() && IS_LOW_SURROGATE(target.name[keep])) {
        --keep;
    }
    std::random_device seed;
    std::minstd_rand random(seed());
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kLetters) - 2);
    std::wstring name = target.name.substr(0, keep) + L'.';
    for (int i = 0; i < 6; ++i) {
        name += kLetters[pick(random)];
    }
    return target.folder + name + tail;
}

// Creates a file of our own beside the target, open for writing and for no one else.
HANDLE createBeside(const Target& target, const wchar_t* tail, std::wstring& created) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring path = nameBeside(target, tail);
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            created = path;
            return file;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) {
            return INVALID_HANDLE_VALUE;
        }
    }
    return INVALID_HANDLE_VALUE;
}

// Removes a file of our own when the save leaves without having used it.
class RemovedUnlessKept {
public:
    explicit RemovedUnlessKept(std::wstring path = {}) : path_(std::move(path)) {}
    RemovedUnlessKept(const RemovedUnlessKept&) = delete;
    RemovedUnlessKept& operator=(const RemovedUnlessKept&) = delete;
    ~RemovedUnlessKept() { remove(); }
    void keep() { path_.clear(); }
    void remove() {
        if (!path_.empty()) {
            DeleteFileW(path_.c_str());
            path_.clear();
        }
    }
    const std::wstring& path() const { return path_; }

private:
    std::wstring path_;
};

bool writeText(HANDLE file, const LineStore& lines) {
    return lines.WriteFileText(kWritePiece, [file](const char* bytes, std::size_t size) {
        return WriteAll(file, bytes, size);
    });
}

// Writes a complete new file beside the target holding the text, and closes it; its path goes
// into `written`. `prepare`, when given, runs on the new file while it is still empty, so that
// the text is never in a file with other rights than the ones it ends with. False, with no
// file left, when the file cannot be created or prepared.
bool writeNewBeside(const Target& target, const LineStore& lines,
                       const std::function<bool(const std::wstring&)>& prepare,
                       std::wstring& written) {
    std::wstring path;
    FileHandle file(createBeside(target, L"", path));
    if (!file.isOpen()) {
        return false;
    }
    RemovedUnlessKept temporary(path);
    if (prepare && !prepare(path)) {
        return false;
    }
    if (!writeText(file.get(), lines) || !FlushFileBuffers(file.get())) {
        throw StreamWriteError();
    }
    temporary.keep();
    written = path;
    return true;
}

void createNew(const FilePath& path, const Target& target, const LineStore& lines) {
    if (target.name.empty() || target.name.size() > kLongestName) {
        throw CannotCreate(path);
    }
    // Written whole under a name of its own and renamed once complete, so that the name never
    // shows half a file.
    std::wstring written;
    if (!writeNewBeside(target, lines, nullptr, written)) {
        throw CannotCreate(path);
    }
    RemovedUnlessKept temporary(written);
    if (!MoveFileExW(written.c_str(), target.path.c_str(), MOVEFILE_WRITE_THROUGH)) {
        throw CannotCreate(path);
    }
    temporary.keep();
}

// The attributes a user sets on a file, which a new file does not have.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Gives the new file the old one's access list (with its protection from inheritance) and
// attributes. False when that cannot be had: then only a write in place keeps them.
bool takeOver(const Target& target, const std::wstring& fresh) {
    const SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION;
    DWORD needed = 0;
    GetFileSecurityW(target.path.c_str(), what, nullptr, 0, &needed);
    std::vector<unsigned char> descriptor(needed);
    if (needed == 0 || !GetFileSecurityW(target.path.c_str(), what, descriptor.data(), needed,
                                         &needed)) {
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
    const DWORD attributes = target.attributes & kKeptAttributes;
    return SetFileSecurityW(fresh.c_str(), what | protection, descriptor.data()) &&
           SetFileAttributesW(fresh.c_str(),
                              attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL);
}

// The new text through ReplaceFileW. False, with the old file as it was, when the replace
// would lose something or is refused; throws when the write itself fails.
bool replaceWhole(const Target& target, const LineStore& lines) {
    if (target.links != 1) {
        return false; // every other name would keep the old text
    }
    // ReplaceFileW carries the access list and attributes over itself; given to the new file
    // first, they are kept also where it does not (Wine's keeps neither).
    std::wstring written;
    if (!writeNewBeside(target, lines,
                        [&target](const std::wstring& path) { return takeOver(target, path); },
                        written)) {
        return false; // a folder we may not create files in, or rights we may not give
    }
    RemovedUnlessKept temporary(written);
    // With a backup name, a replace that fails halfway leaves the old file under one of the two
    // names, never under none.
    const std::wstring backup = nameBeside(target, L"~");
    if (ReplaceFileW(target.path.c_str(), written.c_str(), backup.c_str(),
                     REPLACEFILE_WRITE_THROUGH, nullptr, nullptr)) {
        DeleteFileW(backup.c_str());
        temporary.keep();
        return true;
    }
    if (GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
        // The old file was moved to the backup name, and the new one did not take its place.
        if (!MoveFileExW(backup.c_str(), target.path.c_str(), MOVEFILE_WRITE_THROUGH)) {
            throw OldTextKeptIn(FromWide(backup));
        }
    }
    return false;
}

// Whether the disk has room for the new text beyond the file's old size, and for a backup
// copy, so that a full disk fails before the file is touched.
bool roomFor(const Target& target, std::uint64_t oldSize, std::uint64_t newSize,
             std::uint64_t backupSize) {
    ULARGE_INTEGER free{};
    const std::wstring folder = target.folder.empty() ? L"." : target.folder;
    if (!GetDiskFreeSpaceExW(folder.c_str(), &free, nullptr, nullptr)) {
        return true; // not known: the write will tell
    }
    const std::uint64_t grown = newSize > oldSize ? newSize - oldSize : 0;
    return grown + backupSize <= free.QuadPart;
}

// The old bytes in a file beside the target, complete on disk before the target is touched.
// No backup (an empty path) when the folder does not take one; a backup that cannot be
// written whole fails the save.
std::wstring writeBackup(const Target& target, const ByteBuffer& old) {
    std::wstring path;
    FileHandle file(createBeside(target, L"~", path));
    if (!file.isOpen()) {
        return {};
    }
    RemovedUnlessKept backup(path);
    if (!WriteAll(file.get(), old.data(), old.size()) || !FlushFileBuffers(file.get())) {
        throw StreamWriteError();
    }
    backup.keep();
    return path;
}

// Writes the file anew from its start through `write`, cut to what was written, on disk.
bool rewrite(HANDLE file, const std::function<bool()>& write) {
    LARGE_INTEGER start{};
    return SetFilePointerEx(file, start, nullptr, FILE_BEGIN) && write() && SetEndOfFile(file) &&
           FlushFileBuffers(file);
}

void writeInPlace(const FilePath& path, const Target& target, const LineStore& lines) {
    // Read and write, shared with no one: the old bytes are read first, to be put back should
    // the write fail.
    FileHandle file(CreateFileW(target.path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    if (!file.isOpen() || GetFileType(file.get()) != FILE_TYPE_DISK) {
        throw CannotCreate(path);
    }
    std::optional<ByteBuffer> old;
    try {
        old = ReadToEnd(file.get());
    } catch (const std::bad_alloc&) {
        throw EOutOfResources("Out of memory");
    }
    if (!old) {
        throw CannotCreate(path);
    }
    const std::uint64_t newSize = lines.FileTextSize();
    if (!roomFor(target, old->size(), newSize, old->size())) {
        throw StreamWriteError();
    }
    RemovedUnlessKept backup(writeBackup(target, *old));

    if (rewrite(file.get(), [&] { return writeText(file.get(), lines); })) {
        return; // the backup goes
    }
    // A full disk or quota halfway: the old bytes go back where they were.
    if (rewrite(file.get(), [&] { return WriteAll(file.get(), old->data(), old->size()); })) {
        throw StreamWriteError();
    }
    if (backup.path().empty()) {
        throw StreamWriteError();
    }
    const FilePath kept = FromWide(backup.path());
    backup.keep();
    throw OldTextKeptIn(kept);
}

} // namespace

void WriteItemDbFile(const FilePath& path, const LineStore& lines) {
    if (path.isEmpty()) {
        throw CannotCreate(path);
    }
    const std::optional<Target> target = findTarget(WidePath(path));
    if (!target) {
        throw CannotCreate(path);
    }
    if (!target->exists) {
        createNew(path, *target, lines);
        return;
    }
    if (!replaceWhole(*target, lines)) {
        writeInPlace(path, *target, lines);
    }
}
