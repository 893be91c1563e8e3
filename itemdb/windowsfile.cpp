/*
 * Wraps the Win32 file calls that the item DB needs. Paths are converted between the form the user
 * sees and the wide form the Windows calls take. A file is read to its end through the core
 * ReadToEnd, using a size hint and a ReadFile callback that reads in chunks. Writes repeat until
 * every byte is out, and a FileIdentity is built from the handle's information. FileHandle owns
 * one handle and closes it at most once.
 */
#include "itemdb/windowsfile.h"

#include <QDir>
#include <QString>

#include <algorithm>

namespace Tallyforge {

namespace {

// The most ReadFile and WriteFile take in one call.
constexpr std::size_t kMostInOneCall = std::size_t{1} << 30;

} // namespace

void FileHandle::Close() noexcept {
    if (handle_ != INVALID_HANDLE_VALUE) {
        CloseHandle(handle_);
        // Resetting the handle makes a second Close, or the destructor after an explicit Close, do
        // nothing.
        handle_ = INVALID_HANDLE_VALUE;
    }
}

std::wstring WidePath(const FilePath& path) {
    const QString native = QDir::toNativeSeparators(path.Shown());
    std::wstring wide = native.toStdWString();
    // Only a path of MAX_PATH characters or more that lacks the prefix is changed; a path with
    // neither a UNC nor a drive form is left as it is.
    if (wide.size() >= MAX_PATH && wide.rfind(L"\\\\?\\", 0) != 0) {
        if (wide.rfind(L"\\\\", 0) == 0) {
            // For example, \\server\share\x becomes \\?\UNC\server\share\x.
            wide = L"\\\\?\\UNC\\" + wide.substr(2); // \\server\share\...
        } else if (wide.size() > 2 && wide[1] == L':' && wide[2] == L'\\') {
            wide = L"\\\\?\\" + wide;
        }
    }
    return wide;
}

FilePath FromWide(const std::wstring& wide) {
    std::wstring shown = wide;
    if (shown.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        shown = L"\\\\" + shown.substr(8);
    } else if (shown.rfind(L"\\\\?\\", 0) == 0) {
        shown = shown.substr(4);
    }
    return FilePath(QDir::fromNativeSeparators(QString::fromStdWString(shown)));
}

std::optional<ByteBuffer> ReadToEnd(HANDLE file, const ReadProgress& progress) {
    LARGE_INTEGER size{};
    // The hint is 0 when the size query fails or the size is not positive.
    const std::size_t reported = GetFileSizeEx(file, &size) && size.QuadPart > 0
                                     ? static_cast<std::size_t>(size.QuadPart)
                                     : 0;
    return ReadToEnd(
        reported,
        [file](char* into, std::size_t wanted) -> std::ptrdiff_t {
            DWORD got = 0;
            // Each call asks for at most 1 GiB so that the count fits a DWORD; -1 signals a failed
            // read.
            if (!ReadFile(file, into, static_cast<DWORD>(std::min(wanted, kMostInOneCall)), &got,
                          nullptr)) {
                return -1;
            }
            return static_cast<std::ptrdiff_t>(got);
        },
        progress);
}

bool WriteAll(HANDLE file, const char* bytes, std::size_t size) {
    while (size != 0) {
        DWORD put = 0;
        if (!WriteFile(file, bytes, static_cast<DWORD>(std::min(size, kMostInOneCall)), &put,
                       nullptr) ||
            put == 0) {
            return false;
        }
        bytes += put;
        size -= put;
    }
    return true;
}

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info, std::int64_t changed,
                        bool wholeSeconds) {
    // FILETIME counts 100 ns.
    constexpr std::int64_t kSecond = 10000000;
    const auto time = [wholeSeconds](std::int64_t at) {
        // For example, 123456789 (12.3456789 s) becomes 120000000 (12 s).
        return wholeSeconds ? at - at % kSecond : at;
    };
    return {
        info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
        (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
        time(static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                       info.ftLastWriteTime.dwLowDateTime)),
        time(changed)};
}

std::int64_t ChangeTimeOf(HANDLE file) {
    FILE_BASIC_INFO basic{};
    // A failed query gives 0, which the identity then carries as its change time.
    return GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)
               ? static_cast<std::int64_t>(basic.ChangeTime.QuadPart)
               : 0;
}

std::optional<FileIdentity> IdentityOf(HANDLE file, bool wholeSeconds) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) {
        return std::nullopt;
    }
    return IdentityOf(info, ChangeTimeOf(file), wholeSeconds);
}

} // namespace Tallyforge
