#pragma once
// A digest of a file's bytes, to tell whether another program changed its text where the file
// system's times cannot tell: 64 bits in four independent lanes of multiply and rotate, fast
// enough to take over every byte of a load at memory speed. It is no protection against
// someone who crafts a collision: whoever may write the file can change it anyway.

#include "core/workprogress.h"

#include <cstddef>
#include <cstdint>

namespace Tallyforge {

class ContentDigest {
public:
    ContentDigest();
    // The bytes after those added so far; any split of the same bytes gives the same digest.
    void Add(const char* bytes, std::size_t size);
    std::uint64_t Value() const;

    static std::uint64_t Of(const char* bytes, std::size_t size) {
        ContentDigest digest;
        digest.Add(bytes, size);
        return digest.Value();
    }
    // The same, telling `progress` the bytes done of `size` after every few MiB, the last time
    // at the end, so that a long text does not leave it silent; it may throw to stop.
    static std::uint64_t Of(const char* bytes, std::size_t size, const WorkProgress& progress);

private:
    static constexpr std::size_t kStripe = 32;
    void Stripe(const unsigned char* bytes);

    std::uint64_t lanes_[4];
    unsigned char pending_[kStripe];
    std::size_t pendingSize_ = 0;
    std::uint64_t total_ = 0;
};

} // namespace Tallyforge
