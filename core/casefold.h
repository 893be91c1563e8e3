#pragma once
// Which characters of a code page match one another when case does not matter. A character is
// one byte, or two in a double-byte code page (then written as one number, the first byte in
// the high eight bits). Each character folds to one member of its group, the same for the whole
// group: two characters match without case when they fold to the same one. Built once with the
// code page (by whoever knows its characters) and read by the searches. Plain C++, no Qt.

#include <array>
#include <cstdint>
#include <vector>

namespace Tallyforge {

class CaseFold {
public:
    // Folds nothing: every character matches only itself.
    CaseFold();
    // The ASCII letters A-Z and a-z, in every code page.
    static const CaseFold& Ascii();

    // Makes the two characters, and every one that already matches either, match one another.
    // A byte and a pair never match: a fold keeps the length of a text.
    void JoinBytes(unsigned char a, unsigned char b);
    void JoinPairs(std::uint16_t a, std::uint16_t b);

    unsigned char Byte(unsigned char byte) const { return bytes_[byte]; }
    std::uint16_t Pair(unsigned char lead, unsigned char trail) const {
        const auto code = static_cast<std::uint16_t>(lead << 8 | trail);
        return pairs_.empty() ? code : pairs_[code];
    }
    bool FoldsPairs() const { return !pairs_.empty(); }

    // Every byte that folds as `byte` does, itself included.
    std::vector<unsigned char> BytesLike(unsigned char byte) const;
    // Every pair that folds as the pair `code` does, itself included.
    std::vector<std::uint16_t> PairsLike(std::uint16_t code) const;

private:
    std::array<unsigned char, 256> bytes_;
    std::vector<std::uint16_t> pairs_; // 65536 entries once a pair is joined
};

} // namespace Tallyforge
