#pragma once
// Finding a text in the item DB lines, over their bytes as stored. Without case, the
// characters match as the code page's case fold says (by default the letters A-Z and a-z match
// either case and every other byte only itself). In a double-byte code page a match starts
// only where a character starts, and a character of two bytes folds as a whole: its second
// byte is no letter, whatever its value. Plain C++, no Qt.

#include "core/casefold.h"
#include "core/linestore.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tallyforge {

// Which bytes start a character of two bytes; all false for a single-byte code page.
using LeadBytes = std::array<bool, 256>;

class LineSearch {
public:
    // `leadBytes` and `fold` must outlive the search.
    LineSearch(std::string_view text, bool matchCase, const LeadBytes& leadBytes,
               const CaseFold& fold = CaseFold::Ascii());

    // Whether the line holds the text (an empty text is in every line).
    bool FoundIn(std::string_view line) const;
    // Whether the line begins with the text.
    bool BeginsLine(std::string_view line) const;

    // The first line holding the text, in search order: forwards from the line after `from`
    // to the last, then from the first; backwards from the line before it to the first, then
    // from the last; `from` itself comes last. With `from` at or past the end (no line
    // selected) every line is searched once, from the first (forwards) or the last.
    std::optional<std::size_t> FindLine(const LineStore& lines, std::size_t from,
                                        bool forwards) const;

private:
    const char* NextCandidate(const char* p, const char* end) const;
    bool MatchesAt(const char* at) const;
    bool StartsCharacter(std::string_view line, std::size_t offset, std::size_t& known) const;
    bool FoundAt(std::string_view line, std::size_t offset, std::size_t& known) const;
    std::optional<std::size_t> FindInRange(const LineStore& lines, std::size_t first,
                                           std::size_t last, bool forwards) const;
    std::optional<std::size_t> FindInBlock(const LineStore& lines, std::size_t first,
                                           std::size_t last, bool wantLast) const;

    // How a byte of the text is compared.
    enum Compare : unsigned char {
        kExact,      // as it is
        kByte,       // folded, as a character of one byte
        kPair,       // folded with the next byte, as a character of two
        kSecondByte, // the second byte of a kPair: compared with it
    };
    // The bytes a match may start (or end) with, for finding the places to compare.
    struct ByteChoice {
        std::vector<unsigned char> bytes;
        std::array<bool, 256> is{};
        void Add(unsigned char byte);
    };

    std::string text_; // folded where it is compared folded
    const LeadBytes& leadBytes_;
    const CaseFold& fold_;
    bool doubleByte_; // any lead byte at all: only then does a match need its start checked
    std::vector<Compare> compare_;
    ByteChoice first_;
    ByteChoice final_;
};

} // namespace Tallyforge
