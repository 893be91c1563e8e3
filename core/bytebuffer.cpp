// ByteBuffer: pages straight from the system instead of the heap (pages.h), one allocation at
// the final size. A large block is checked against the memory the system can give first.

#include "core/bytebuffer.h"

#include "core/memoryavailable.h"
#include "core/pages.h"

#include <cstdint>
#include <new>
#include <optional>
#include <utility>

namespace Tallyforge {

namespace {

// Blocks from this size up are checked against the memory available; below it the check would
// cost more than the block, and no such block decides whether a load fits.
constexpr std::size_t kCheckedSize = std::size_t{1} << 20;

} // namespace

ByteBuffer::ByteBuffer(std::size_t size, Pages pages) {
    if (size == 0) {
        return;
    }
    // Keeps the rounding to pages from wrapping; no machine maps this much anyway.
    if (size > SIZE_MAX / 4) {
        throw std::bad_alloc();
    }
    if (size >= kCheckedSize) {
        const std::optional<std::uint64_t> available = AvailableMemoryBytes();
        if (available && size > *available) {
            throw std::bad_alloc();
        }
    }
    const PageBlock block = AllocatePages(size, pages);
    data_ = block.data;
    mapped_ = block.held;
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
        FreePages(data_, mapped_);
    }
}

void ByteBuffer::Shrink(std::size_t newSize) noexcept {
    if (newSize >= size_) {
        return;
    }
    size_ = newSize;
    // Whole pages past the new end go back to the system; a text cut short by a NUL near its
    // start should not keep the rest of the file in memory.
    if (data_ != nullptr) {
        mapped_ = TrimPages(data_, mapped_, newSize);
        if (mapped_ == 0) {
            data_ = nullptr;
        }
    }
}

} // namespace Tallyforge
