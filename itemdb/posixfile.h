#pragma once
// The few file operations the item DB load and save share, on POSIX descriptors: a descriptor
// that closes itself, a read to the end of a file, and writes that finish what they start.

#include "core/linestore.h"
#include "core/readtoend.h"
#include "itemdb/fileidentity.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <optional>

namespace Tallyforge {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int Get() const noexcept { return fd_; }
    bool IsOpen() const noexcept { return fd_ >= 0; }

private:
    int fd_;
};

// Reads from the descriptor's offset to the end of the file into one buffer. `reported` is the
// size the file reports; a file that reports none (those under /proc) or grows meanwhile is read
// on into a larger buffer, one that shrank leaves the buffer shorter. Empty on a read error.
// Throws std::bad_alloc when a buffer cannot be had (the memory check of ByteBuffer included).
std::optional<ByteBuffer> ReadToEnd(int fd, std::size_t reported,
                                    const ReadProgress& progress = {});

// Writes all bytes at the offset, and advances it; false (errno set) when the write stops short.
bool WriteAllAt(int fd, const char* bytes, std::size_t size, off_t& offset);

// The identity of a file from its status; with `wholeSeconds`, its times cut to whole seconds,
// as a file system with a coarse clock keeps them.
FileIdentity IdentityOf(const struct stat& status, bool wholeSeconds);

} // namespace Tallyforge
