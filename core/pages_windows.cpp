// ByteBuffer's pages on Windows: VirtualAlloc, reserved and committed at once. Windows charges
// committed memory against its commit limit when it is allocated, so a block the system cannot
// back is refused here, never paid for later.

#include "core/pages.h"

#include <windows.h>

#include <new>

namespace Tallyforge {

namespace {

std::size_t PageSize() noexcept {
    static const std::size_t size = [] {
        SYSTEM_INFO info{};
        GetSystemInfo(&info);
        return static_cast<std::size_t>(info.dwPageSize);
    }();
    return size;
}

std::size_t RoundUp(std::size_t value, std::size_t unit) noexcept {
    return (value + unit - 1) / unit * unit;
}

} // namespace

// Pages::MappedNow has no cheaper counterpart here: committed pages are zero-filled on their
// first touch either way.
PageBlock AllocatePages(std::size_t size, ByteBuffer::Pages) {
    const std::size_t held = RoundUp(size, PageSize());
    void* p = VirtualAlloc(nullptr, held, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return {static_cast<char*>(p), held};
}

// Windows releases an allocation only whole: the pages past the end are decommitted, which
// gives their memory back, and the address range stays reserved until the buffer goes.
std::size_t TrimPages(char* data, std::size_t held, std::size_t keep) noexcept {
    keep = RoundUp(keep, PageSize());
    if (keep >= held) {
        return held;
    }
    if (keep == 0) {
        return VirtualFree(data, 0, MEM_RELEASE) ? 0 : held;
    }
    return VirtualFree(data + keep, held - keep, MEM_DECOMMIT) ? keep : held;
}

void FreePages(char* data, std::size_t) noexcept {
    VirtualFree(data, 0, MEM_RELEASE);
}

} // namespace Tallyforge
