/*
 * Small POSIX helpers: a read that retries after signal interruptions, a descriptor owner that
 * closes on destruction, whole-file reading that feeds that read to the generic ReadToEnd, and a
 * positional write that loops until every byte is out.
 */
#include "app/posixfile.h"

#include <unistd.h>

#include <cerrno>

namespace {

ssize_t readSome(int fd, char* into, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, into, size);
        // Only EINTR retries; end of file (0) and other errors return at once.
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

} // namespace

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::optional<ByteBuffer> ReadToEnd(int fd, std::size_t reported, const ReadProgress& progress) {
    return ReadToEnd(
        reported,
        [fd](char* into, std::size_t size) -> std::ptrdiff_t { return readSome(fd, into, size); },
        progress);
}

bool WriteAllAt(int fd, const char* bytes, std::size_t size, off_t& offset) {
    while (size != 0) {
        const ssize_t put = ::pwrite(fd, bytes, size, offset);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            // A write of zero bytes with no error is reported as a full disk, so errno isn't
            // stale.
            if (put == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        // After a partial write, the caller's offset still advances by the bytes already written,
        // even if a later write fails.
        bytes += put;
        size -= static_cast<std::size_t>(put);
        offset += put;
    }
    return true;
}
