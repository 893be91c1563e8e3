#pragma once
// Reading a file whole into one buffer, whatever size it reports. Plain C++, no Qt: each system
// hands in its own read call.

#include "core/bytebuffer.h"
#include "core/workprogress.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace Tallyforge {

// Reads up to `size` bytes into `into`: the count read, 0 at the end of the file, below 0 on
// an error.
using ReadSome = std::function<std::ptrdiff_t(char* into, std::size_t size)>;

// Told after every piece how far the read is: the bytes read so far, of those expected (the size
// the file reports, or what has been read when that is more). It may throw (WorkStopped, for
// one) to stop the read: the exception passes out, and the buffer is freed.
using ReadProgress = WorkProgress;

// Reads on to the end of the file into one buffer, in pieces of a few MiB so that the progress
// can be told and the read stopped. `reported` is the size the file reports; a
// file that reports none (those under /proc) or grows meanwhile is read on into a larger
// buffer, one that shrank leaves the buffer shorter. Empty on a read error. Throws
// std::bad_alloc when a buffer cannot be had (the memory check of ByteBuffer included).
std::optional<ByteBuffer> ReadToEnd(std::size_t reported, const ReadSome& readSome,
                                    const ReadProgress& progress = {});

} // namespace Tallyforge
