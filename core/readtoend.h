#pragma once
// Reading a file whole into one buffer, whatever size it reports. Plain C++, no Qt: each system
// hands in its own read call.

#include "core/bytebuffer.h"

#include <cstddef>
#include <functional>
#include <optional>

// Reads up to `size` bytes into `into`: the count read, 0 at the end of the file, below 0 on
// an error.
using ReadSome = std::function<std::ptrdiff_t(char* into, std::size_t size)>;

// Reads on to the end of the file into one buffer. `reported` is the size the file reports; a
// file that reports none (those under /proc) or grows meanwhile is read on into a larger
// buffer, one that shrank leaves the buffer shorter. Empty on a read error. Throws
// std::bad_alloc when a buffer cannot be had (the memory check of ByteBuffer included).
std::optional<ByteBuffer> ReadToEnd(std::size_t reported, const ReadSome& readSome);
