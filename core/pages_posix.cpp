// ByteBuffer's pages on POSIX systems: anonymous mappings, aligned so that a large buffer can
// sit on 2 MiB pages where the system puts anonymous memory on huge pages anyway. Faulting in fresh
// memory outweighs reading and splitting a file of a hundred megabytes, so the buffer is mapped
// once, at its final size.
//
// Huge pages are not asked for (no MADV_HUGEPAGE). In a virtual machine that hands free memory
// back to its host (free page reporting), a huge page comes from returned memory nearly every
// time and costs the host faults for all of it: touching fresh memory measured 12 to 17 us per
// 4 KiB on huge pages against 2 to 3 us on small ones, and loading a million lines took 430 ms
// instead of 200 ms. On a machine without that, huge pages save only some 25 ms per 100 MB.
//
// A buffer that is about to be filled whole (a file read into it) can have all its pages mapped
// at once (MAP_POPULATE), which the kernel does in one go rather than fault by fault: a million
// lines (121 MiB) loaded in 680 ms against 905 ms, the medians of runs taken in turn on a busy
// two-core machine. Mapping the index of line offsets the same way gained nothing measurable.

#include "core/pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>

namespace Tallyforge {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t PageSize() noexcept {
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t RoundUp(std::size_t value, std::size_t unit) noexcept {
    return (value + unit - 1) / unit * unit;
}

void* MapAnonymous(std::size_t length, ByteBuffer::Pages pages) {
    const int populate = pages == ByteBuffer::Pages::MappedNow ? MAP_POPULATE : 0;
    void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | populate,
                   -1, 0);
    if (p == MAP_FAILED) {
        throw std::bad_alloc();
    }
    return p;
}

} // namespace

PageBlock AllocatePages(std::size_t size, ByteBuffer::Pages pages) {
    if (size < kHugePage) {
        const std::size_t held = RoundUp(size, PageSize());
        return {static_cast<char*>(MapAnonymous(held, pages)), held};
    }
    // The kernel backs only 2 MiB-aligned ranges with huge pages: map one huge page more than
    // needed and hand back the unaligned head and tail.
    const std::size_t length = RoundUp(size, kHugePage);
    const std::size_t reserved = length + kHugePage;
    char* raw = static_cast<char*>(MapAnonymous(reserved, pages));
    const auto base = reinterpret_cast<std::uintptr_t>(raw);
    const std::size_t head = RoundUp(base, kHugePage) - base;
    const std::size_t tail = reserved - head - length;
    if (head != 0) {
        munmap(raw, head);
    }
    if (tail != 0) {
        munmap(raw + head + length, tail);
    }
    return {raw + head, length};
}

std::size_t TrimPages(char* data, std::size_t held, std::size_t keep) noexcept {
    keep = RoundUp(keep, PageSize());
    if (keep < held && munmap(data + keep, held - keep) == 0) {
        return keep;
    }
    return held;
}

void FreePages(char* data, std::size_t held) noexcept {
    munmap(data, held);
}

} // namespace Tallyforge
