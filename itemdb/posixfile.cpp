/*
 * Reads and writes through POSIX file descriptors: a read to the end goes through a generic reader
 * fed with reads that retry on interruption, writes put every byte at an offset that advances with
 * them, an owned descriptor closes without losing errno, and a file's status becomes an identity
 * of device, inode, size and times.
 */
#include "itemdb/posixfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Tallyforge {

namespace {

ssize_t ReadRetrying(int fd, char* into, std::size_t size) {
    for (;;) {
        // A signal during the read gives EINTR and is tried again rather than taken as a failure.
        const ssize_t got = ::read(fd, into, size);
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

} // namespace

// The error of the call that failed stays for the caller to read, whatever closing does.
FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) {
        const int error = errno;
        ::close(fd_);
        errno = error;
    }
}

std::optional<ByteBuffer> ReadToEnd(int fd, std::size_t reported, const ReadProgress& progress) {
    return ReadToEnd(
        reported,
        [fd](char* into, std::size_t size) -> std::ptrdiff_t {
            return ReadRetrying(fd, into, size);
        },
        progress);
}

bool WriteAllAt(int fd, const char* bytes, std::size_t size, off_t& offset) {
    while (size != 0) {
        const ssize_t put = ::pwrite(fd, bytes, size, offset);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            // A pwrite of zero bytes sets no errno, so ENOSPC gives the caller a reason.
            if (put == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        bytes += put;
        size -= static_cast<std::size_t>(put);
        // The offset is the caller's, so after a failure it shows how far the write got.
        offset += put;
    }
    return true;
}

FileIdentity IdentityOf(const struct stat& status, bool wholeSeconds) {
    const auto time = [wholeSeconds](const timespec& at) {
        // Nanoseconds since the epoch: 5 s and 250 ns give 5000000250, or 5000000000 with
        // wholeSeconds.
        return std::int64_t{at.tv_sec} * 1000000000 + (wholeSeconds ? 0 : at.tv_nsec);
    };
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
            static_cast<std::uint64_t>(status.st_size), time(status.st_mtim), time(status.st_ctim)};
}

} // namespace Tallyforge
