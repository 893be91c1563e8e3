#pragma once
// The few file operations the item DB load and save share on Windows: a handle that closes
// itself, paths as Windows takes them, and reads and writes that finish what they start.

#include "core/linestore.h"
#include "core/readtoend.h"
#include "itemdb/fileidentity.h"
#include "toolkit/filepath.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace Tallyforge {

class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { Close(); }

    HANDLE Get() const noexcept { return handle_; }
    bool IsOpen() const noexcept { return handle_ != INVALID_HANDLE_VALUE; }
    void Close() noexcept;

private:
    HANDLE handle_;
};

// The path for the wide Windows calls: backslashes, and the \\?\ form for a long absolute path,
// so that no name is refused for its length alone.
std::wstring WidePath(const FilePath& path);
// The path as the user is shown it.
FilePath FromWide(const std::wstring& wide);

// Reads from the handle's position to the end of the file (see ReadToEnd in core).
std::optional<ByteBuffer> ReadToEnd(HANDLE file, const ReadProgress& progress = {});

// Writes all bytes at the handle's position; false when the write stops short.
bool WriteAll(HANDLE file, const char* bytes, std::size_t size);

// The identity from what GetFileInformationByHandle gives, with the file's ChangeTime, which
// only GetFileInformationByHandleEx does; with `wholeSeconds`, the times cut to whole seconds, as
// a file system with a coarse clock keeps them.
FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info, std::int64_t changed,
                        bool wholeSeconds);
std::int64_t ChangeTimeOf(HANDLE file);
// The identity of the open file as it stands; empty when it cannot be had.
std::optional<FileIdentity> IdentityOf(HANDLE file, bool wholeSeconds);

} // namespace Tallyforge
