/*
 * Computes a 64-bit digest of a byte stream fed in any number of pieces. Add runs each complete
 * 32-byte stripe through four lanes, each lane taking one 8-byte little-endian word per stripe,
 * and keeps a shorter tail in pending_ until later bytes complete it. Value mixes the lanes, the
 * total byte count and that tail into the result without changing any state, so Add may go on
 * after it. The overload of Of with progress cuts the bytes into kReportEvery pieces for Add,
 * reporting after each one.
 */
#include "itemdb/contentdigest.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Tallyforge {

namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ULL;
constexpr std::uint64_t kPrime4 = 0x85EBCA77C2B2AE63ULL;
constexpr std::uint64_t kPrime5 = 0x27D4EB2F165667C5ULL;

// The bytes taken between two reports of a digest with progress: a few milliseconds of work.
constexpr std::size_t kReportEvery = std::size_t{4} << 20;

// `by` must be 1 to 63, since a shift by 64 is undefined; every caller passes a constant from 1 to
// 31.
constexpr std::uint64_t RotateLeft(std::uint64_t value, int by) {
    return (value << by) | (value >> (64 - by));
}

// Little-endian whatever the machine, so that a digest means the same everywhere.
std::uint64_t Load64(const unsigned char* bytes) {
    std::uint64_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    if constexpr (std::endian::native == std::endian::big) {
        // A byte swap in three steps: the 32-bit halves, then the 16-bit quarters, then the bytes
        // within each pair.
        value = ((value & 0x00000000FFFFFFFFULL) << 32) | (value >> 32);
        value = ((value & 0x0000FFFF0000FFFFULL) << 16) | ((value >> 16) & 0x0000FFFF0000FFFFULL);
        value = ((value & 0x00FF00FF00FF00FFULL) << 8) | ((value >> 8) & 0x00FF00FF00FF00FFULL);
    }
    return value;
}

std::uint64_t Round(std::uint64_t lane, std::uint64_t input) {
    return RotateLeft(lane + input * kPrime2, 31) * kPrime1;
}

std::uint64_t Merge(std::uint64_t value, std::uint64_t lane) {
    return (value ^ Round(0, lane)) * kPrime1 + kPrime4;
}

} // namespace

// 0 - kPrime1 wraps modulo 2^64. Lane values at the start are part of the digest: changing one
// changes the digest of every text.
ContentDigest::ContentDigest() : lanes_{kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1}, pending_{} {}

void ContentDigest::Stripe(const unsigned char* bytes) {
    for (int lane = 0; lane < 4; ++lane) {
        lanes_[lane] = Round(lanes_[lane], Load64(bytes + 8 * lane));
    }
}

// With 20 bytes pending and 50 added, 12 complete the pending stripe, one stripe of 32 goes
// straight through the lanes, and the last 6 bytes wait in pending_. With 20 pending and 5 added,
// the bytes only join pending_ and return early; total_ has already counted them.
void ContentDigest::Add(const char* text, std::size_t size) {
    if (size == 0) {
        return; // an empty text may come without a buffer at all
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    total_ += size;
    if (pendingSize_ != 0) {
        const std::size_t take = std::min(kStripe - pendingSize_, size);
        std::memcpy(pending_ + pendingSize_, bytes, take);
        pendingSize_ += take;
        bytes += take;
        size -= take;
        if (pendingSize_ < kStripe) {
            return;
        }
        Stripe(pending_);
        pendingSize_ = 0;
    }
    // The lanes in locals: stored through the object, they would be written back after every
    // stripe, as the bytes read might be the lanes themselves.
    std::uint64_t a = lanes_[0], b = lanes_[1], c = lanes_[2], d = lanes_[3];
    for (; size >= kStripe; bytes += kStripe, size -= kStripe) {
        a = Round(a, Load64(bytes));
        b = Round(b, Load64(bytes + 8));
        c = Round(c, Load64(bytes + 16));
        d = Round(d, Load64(bytes + 24));
    }
    lanes_[0] = a;
    lanes_[1] = b;
    lanes_[2] = c;
    lanes_[3] = d;
    // size is below kStripe here, so the tail always fits in pending_.
    std::memcpy(pending_, bytes, size);
    pendingSize_ = size;
}

// For 10 MiB the pieces are 4, 4 and 2 MiB, and progress hears 4, 8 and 10 MiB done; for size 0 it
// is never called.
std::uint64_t ContentDigest::Of(const char* bytes, std::size_t size, const WorkProgress& progress) {
    if (!progress) {
        return Of(bytes, size);
    }
    ContentDigest digest;
    for (std::size_t done = 0; done < size;) {
        const std::size_t piece = std::min(kReportEvery, size - done);
        digest.Add(bytes + done, piece);
        done += piece;
        progress(done, size);
    }
    return digest.Value();
}

// The lanes are merged even when fewer than 32 bytes came in. The tail is then taken 8 bytes at a
// time and its last bytes one at a time, so bytes in pending_ beyond pendingSize_ never count.
std::uint64_t ContentDigest::Value() const {
    std::uint64_t value = RotateLeft(lanes_[0], 1) + RotateLeft(lanes_[1], 7) +
                          RotateLeft(lanes_[2], 12) + RotateLeft(lanes_[3], 18);
    for (const std::uint64_t lane : lanes_) {
        value = Merge(value, lane);
    }
    value += total_;
    std::size_t at = 0;
    for (; at + 8 <= pendingSize_; at += 8) {
        value = RotateLeft(value ^ Round(0, Load64(pending_ + at)), 27) * kPrime1 + kPrime4;
    }
    for (; at < pendingSize_; ++at) {
        value = RotateLeft(value ^ (pending_[at] * kPrime5), 11) * kPrime1;
    }
    value ^= value >> 33;
    value *= kPrime2;
    value ^= value >> 29;
    value *= kPrime3;
    value ^= value >> 32;
    return value;
}

} // namespace Tallyforge
