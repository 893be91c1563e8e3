#pragma once
// Finding a text in the item DB lines, over their bytes as stored. Without case, the letters
// A-Z and a-z match either case and every other byte only itself. In a double-byte code page a
// match starts only where a character starts, and the second byte of a character is never
// folded: it is no letter, whatever its value. Plain C++, no Qt.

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
    LineSearch(std::string_view text, bool matchCase, const LeadBytes& leadBytes);

    // Whether the line holds the text (an empty text is in every line).
    bool FoundIn(std::string_view line) const;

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

    std::string text_;
    bool matchCase_;
    const LeadBytes& leadBytes_;
    bool doubleByte_; // any lead byte at all: only then does a match need its start checked
    // Per byte of the text: whether it may match the other case (a letter, not a second byte).
    std::vector<unsigned char> folds_;
};

} // namespace Tallyforge
