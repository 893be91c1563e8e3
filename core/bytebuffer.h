#pragma once
// One block of bytes straight from the system's pages, for the loaded file and the line index.
// Plain C++, no Qt.

#include <cstddef>

namespace Tallyforge {

// A block of bytes allocated so that huge pages can back it where the system offers them:
// the first touch of each fresh page dominates the cost of reading a large file. A large block
// that the system cannot actually give (AvailableMemoryBytes) is refused up front with
// std::bad_alloc, rather than mapped and then paid for by the kernel killing the program.
class ByteBuffer {
public:
    // When the pages get mapped: each on its first touch, or all at once when the buffer is made,
    // which the kernel does much faster for a buffer that is about to be filled whole.
    enum class Pages { OnFirstTouch, MappedNow };

    ByteBuffer() = default;
    explicit ByteBuffer(std::size_t size, Pages pages = Pages::OnFirstTouch); // throws bad_alloc
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ~ByteBuffer();

    char* data() noexcept { return data_; }
    const char* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    // Forgets the bytes past newSize (never grows).
    void Shrink(std::size_t newSize) noexcept;

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;
};

} // namespace Tallyforge
