#include "app/posixfile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// A file that reports no size is read into a buffer of this size first, then twice as large
// each time it fills.
constexpr std::size_t kUnknownSizeStart = std::size_t{64} << 10;

ssize_t readSome(int fd, char* into, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, into, size);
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

std::optional<ByteBuffer> ReadToEnd(int fd, std::size_t reported) {
    // The file is read into every page of the buffer: mapping them all at once is faster.
    ByteBuffer buffer(reported != 0 ? reported : kUnknownSizeStart, ByteBuffer::Pages::MappedNow);
    std::size_t done = 0;
    for (;;) {
        if (done == buffer.size()) {
            // Full: one more read tells whether the file goes on.
            char probe[4096];
            const ssize_t got = readSome(fd, probe, sizeof probe);
            if (got < 0) {
                return std::nullopt;
            }
            if (got == 0) {
                break;
            }
            ByteBuffer larger(std::max(2 * buffer.size(), kUnknownSizeStart),
                              ByteBuffer::Pages::MappedNow);
            if (done != 0) {
                std::memcpy(larger.data(), buffer.data(), done);
            }
            std::memcpy(larger.data() + done, probe, static_cast<std::size_t>(got));
            done += static_cast<std::size_t>(got);
            buffer = std::move(larger);
            continue;
        }
        const ssize_t got = readSome(fd, buffer.data() + done, buffer.size() - done);
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    buffer.shrink(done);
    return buffer;
}

bool WriteAllAt(int fd, const char* bytes, std::size_t size, off_t& offset) {
    while (size != 0) {
        const ssize_t put = ::pwrite(fd, bytes, size, offset);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            if (put == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        bytes += put;
        size -= static_cast<std::size_t>(put);
        offset += put;
    }
    return true;
}

std::string ShownPath(const FilePath& path) {
    return path.shown().toUtf8().toStdString();
}
