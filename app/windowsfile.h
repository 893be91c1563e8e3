#pragma once
// The few file operations the item DB load and save share on Windows: a handle that closes
// itself, paths as Windows takes them, and reads and writes that finish what they start.

#include "app/fileerrors.h"
#include "app/itemdbfile.h"
#include "core/linestore.h"
#include "core/readtoend.h"

#include <windows.h>

#include <cstddef>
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

// The identity of the open file as it stands (see FileIdentity); an empty one when it cannot
// be had.
FileIdentity IdentityOf(HANDLE file);

} // namespace Tallyforge
