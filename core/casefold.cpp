#include "core/casefold.h"

#include <algorithm>
#include <numeric>

namespace Tallyforge {

CaseFold::CaseFold() {
    std::iota(bytes_.begin(), bytes_.end(), static_cast<unsigned char>(0));
}

const CaseFold& CaseFold::Ascii() {
    static const CaseFold ascii = [] {
        CaseFold fold;
        for (unsigned char c = 'A'; c <= 'Z'; ++c) {
            fold.JoinBytes(c, static_cast<unsigned char>(c + ('a' - 'A')));
        }
        return fold;
    }();
    return ascii;
}

// Every member of the two groups takes the smaller of their two folds. Joins are few and made
// once with the code page, so a pass over the table each is cheap enough.
void CaseFold::JoinBytes(unsigned char a, unsigned char b) {
    const unsigned char from = std::max(bytes_[a], bytes_[b]);
    const unsigned char to = std::min(bytes_[a], bytes_[b]);
    std::replace(bytes_.begin(), bytes_.end(), from, to);
}

void CaseFold::JoinPairs(std::uint16_t a, std::uint16_t b) {
    if (pairs_.empty()) {
        pairs_.resize(0x10000);
        std::iota(pairs_.begin(), pairs_.end(), static_cast<std::uint16_t>(0));
    }
    const std::uint16_t from = std::max(pairs_[a], pairs_[b]);
    const std::uint16_t to = std::min(pairs_[a], pairs_[b]);
    std::replace(pairs_.begin(), pairs_.end(), from, to);
}

std::vector<unsigned char> CaseFold::BytesLike(unsigned char byte) const {
    std::vector<unsigned char> like;
    for (std::size_t b = 0; b < bytes_.size(); ++b) {
        if (bytes_[b] == bytes_[byte]) {
            like.push_back(static_cast<unsigned char>(b));
        }
    }
    return like;
}

std::vector<std::uint16_t> CaseFold::PairsLike(std::uint16_t code) const {
    if (pairs_.empty()) {
        return {code};
    }
    std::vector<std::uint16_t> like;
    for (std::size_t p = 0; p < pairs_.size(); ++p) {
        if (pairs_[p] == pairs_[code]) {
            like.push_back(static_cast<std::uint16_t>(p));
        }
    }
    return like;
}

} // namespace Tallyforge
