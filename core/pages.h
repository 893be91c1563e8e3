#pragma once
// Memory for ByteBuffer straight from the system's page allocator: one implementation for
// POSIX systems, one for Windows. Plain C++, no Qt.

#include "core/bytebuffer.h"

#include <cstddef>

namespace Tallyforge {

struct PageBlock {
    char* data = nullptr;
    std::size_t held = 0; // the bytes the block holds from data on: size rounded up to pages
};

// A zero-filled block of at least `size` (> 0) bytes. Throws std::bad_alloc when the system
// refuses it.
PageBlock AllocatePages(std::size_t size, ByteBuffer::Pages pages);
// Gives the pages of a block past its first `keep` bytes back to the system, where it can, and
// returns how many bytes the block still holds; 0 when none, and then the block is gone.
std::size_t TrimPages(char* data, std::size_t held, std::size_t keep) noexcept;
void FreePages(char* data, std::size_t held) noexcept;

} // namespace Tallyforge
