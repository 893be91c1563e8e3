#include "core/readtoend.h"

#include <algorithm>
#include <cstring>

namespace Tallyforge {

namespace {

// A file that reports no size is read into a buffer of this size first, then twice as large
// each time it fills.
constexpr std::size_t kUnknownSizeStart = std::size_t{64} << 10;
// The most one read call asks for: small enough that the progress moves and a stop is heard
// within a few milliseconds, large enough that the calls cost nothing beside the copying.
constexpr std::size_t kPiece = std::size_t{8} << 20;

} // namespace

std::optional<ByteBuffer> ReadToEnd(std::size_t reported, const ReadSome& readSome,
                                    const ReadProgress& progress) {
    // The file is read into every page of the buffer: mapping them all at once is faster.
    ByteBuffer buffer(reported != 0 ? reported : kUnknownSizeStart, ByteBuffer::Pages::MappedNow);
    std::size_t done = 0;
    for (;;) {
        if (done == buffer.size()) {
            // Full: one more read tells whether the file goes on.
            char probe[4096];
            const std::ptrdiff_t got = readSome(probe, sizeof probe);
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
        const std::ptrdiff_t got =
            readSome(buffer.data() + done, std::min(buffer.size() - done, kPiece));
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
        if (progress) {
            progress(done, std::max(done, reported));
        }
    }
    buffer.Shrink(done);
    return buffer;
}

} // namespace Tallyforge
