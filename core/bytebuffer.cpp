// ByteBuffer: anonymous mappings instead of the heap, aligned so that a large buffer can sit on
// 2 MiB pages where the system puts anonymous memory on huge pages anyway. Faulting in fresh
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

#include "core/linestore.h"
#include "core/memoryavailable.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>
#include <optional>
#include <utility>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Blocks from this size up are checked against the memory available; below it the check would
// cost more than the block, and no such block decides whether a load fits.
constexpr std::size_t kCheckedSize = std::size_t{1} << 20;

std::size_t pageSize() noexcept {
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t roundUp(std::size_t value, std::size_t unit) noexcept {
    return (value + unit - 1) / unit * unit;
}

void* mapAnonymous(std::size_t length, ByteBuffer::Pages pages) {
    const int populate = pages == ByteBuffer::Pages::MappedNow ? MAP_POPULATE : 0;
    void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | populate,
                   -1, 0);
    if (p == MAP_FAILED) {
        throw std::bad_alloc();
    }
    return p;
}

} // namespace

ByteBuffer::ByteBuffer(std::size_t size, Pages pages) {
    if (size == 0) {
        return;
    }
    // Keeps the rounding below from wrapping; no machine maps this much anyway.
    if (size > SIZE_MAX / 4) {
        throw std::bad_alloc();
    }
    if (size >= kCheckedSize) {
        const std::optional<std::uint64_t> available = AvailableMemoryBytes();
        if (available && size > *available) {
            throw std::bad_alloc();
        }
    }
    if (size < kHugePage) {
        mapped_ = roundUp(size, pageSize());
        data_ = static_cast<char*>(mapAnonymous(mapped_, pages));
        size_ = size;
        return;
    }
    // The kernel backs only 2 MiB-aligned ranges with huge pages: map one huge page more than
    // needed and hand back the unaligned head and tail.
    const std::size_t length = roundUp(size, kHugePage);
    const std::size_t reserved = length + kHugePage;
    char* raw = static_cast<char*>(mapAnonymous(reserved, pages));
    const auto base = reinterpret_cast<std::uintptr_t>(raw);
    const std::size_t head = roundUp(base, kHugePage) - base;
    const std::size_t tail = reserved - head - length;
    if (head != 0) {
        munmap(raw, head);
    }
    if (tail != 0) {
        munmap(raw + head + length, tail);
    }
    data_ = raw + head;
    mapped_ = length;
    size_ = size;
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
    if (this != &other) {
        ByteBuffer old(std::move(*this));
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

ByteBuffer::~ByteBuffer() {
    if (data_ != nullptr) {
        munmap(data_, mapped_);
    }
}

void ByteBuffer::shrink(std::size_t newSize) noexcept {
    if (newSize >= size_) {
        return;
    }
    size_ = newSize;
    // Whole pages past the new end go back to the system; a text cut short by a NUL near its
    // start should not keep the rest of the file in memory.
    const std::size_t keep = roundUp(newSize, pageSize());
    if (keep < mapped_ && munmap(data_ + keep, mapped_ - keep) == 0) {
        mapped_ = keep;
        if (keep == 0) {
            data_ = nullptr;
        }
    }
}
