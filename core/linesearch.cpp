// LineSearch: the places where a match may start are found sixteen bytes at a time by the
// text's first and last byte (either case where they fold), and only those are compared
// whole. Lines that are still where the load put them lie in one piece of the loaded text, so
// a stretch of them is scanned at once and a place found is traced back to its line; a place
// that runs past its line's end (into the break, or into a removed line's bytes) is no match.
// Lines are searched in blocks, so that a search backwards reads no further back than it must.

#include "core/linesearch.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Tallyforge {

namespace {

// Lines per block: large enough that a block's stretch is long, small enough that a search
// backwards for a line near the selected one stays short.
constexpr std::size_t kBlockLines = 4096;

bool IsLetter(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// With the 0x20 bit set, both cases of a letter read as its small letter.
constexpr unsigned char kCaseBit = 0x20;

} // namespace

LineSearch::LineSearch(std::string_view text, bool matchCase, const LeadBytes& leadBytes)
    : text_(text), matchCase_(matchCase), leadBytes_(leadBytes),
      doubleByte_(std::find(leadBytes.begin(), leadBytes.end(), true) != leadBytes.end()),
      folds_(text.size(), 0) {
    for (std::size_t i = 0; i < text_.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text_[i]);
        if (leadBytes_[byte] && i + 1 < text_.size()) {
            ++i; // the second byte of a character: matched exactly
            continue;
        }
        if (!matchCase_ && IsLetter(byte)) {
            folds_[i] = 1;
            text_[i] = static_cast<char>(byte | kCaseBit);
        }
    }
}

// The first place in [p, end) where the text may start and still end before `end`: its first
// and last byte are there. nullptr when there is none.
const char* LineSearch::NextCandidate(const char* p, const char* end) const {
    const std::size_t n = text_.size();
    if (end - p < static_cast<std::ptrdiff_t>(n)) {
        return nullptr;
    }
    const char* const last = end - n; // the last place a match can start
    const auto first = static_cast<unsigned char>(text_.front());
    const auto final = static_cast<unsigned char>(text_.back());
    const unsigned char foldFirst = folds_.front() != 0 ? kCaseBit : 0;
    const unsigned char foldFinal = folds_.back() != 0 ? kCaseBit : 0;
#if defined(__SSE2__)
    const __m128i wantFirst = _mm_set1_epi8(static_cast<char>(first));
    const __m128i wantFinal = _mm_set1_epi8(static_cast<char>(final));
    const __m128i orFirst = _mm_set1_epi8(static_cast<char>(foldFirst));
    const __m128i orFinal = _mm_set1_epi8(static_cast<char>(foldFinal));
    while (last - p >= 15) {
        const __m128i a =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), orFirst);
        const __m128i b =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 1)), orFinal);
        const int hits = _mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(a, wantFirst), _mm_cmpeq_epi8(b, wantFinal)));
        if (hits != 0) {
            return p + __builtin_ctz(static_cast<unsigned>(hits));
        }
        p += 16;
    }
#endif
    for (; p <= last; ++p) {
        if ((static_cast<unsigned char>(p[0]) | foldFirst) == first &&
            (static_cast<unsigned char>(p[n - 1]) | foldFinal) == final) {
            return p;
        }
    }
    return nullptr;
}

bool LineSearch::MatchesAt(const char* at) const {
    for (std::size_t i = 0; i < text_.size(); ++i) {
        const auto fold = static_cast<unsigned char>(folds_[i] != 0 ? kCaseBit : 0);
        if ((static_cast<unsigned char>(at[i]) | fold) != static_cast<unsigned char>(text_[i])) {
            return false;
        }
    }
    return true;
}

// Whether a character starts at `offset`, walking from `known`, a character start at or before
// it, which is moved on so that later places of the same line walk on from there.
bool LineSearch::StartsCharacter(std::string_view line, std::size_t offset,
                                 std::size_t& known) const {
    while (known < offset) {
        known +=
            leadBytes_[static_cast<unsigned char>(line[known])] ? std::size_t{2} : std::size_t{1};
    }
    return known == offset;
}

// Whether the text is in `line` at `offset`, which leaves room for it.
bool LineSearch::FoundAt(std::string_view line, std::size_t offset, std::size_t& known) const {
    return MatchesAt(line.data() + offset) &&
           (!doubleByte_ || StartsCharacter(line, offset, known));
}

bool LineSearch::FoundIn(std::string_view line) const {
    if (text_.empty()) {
        return true;
    }
    const char* const end = line.data() + line.size();
    std::size_t known = 0;
    for (const char* p = NextCandidate(line.data(), end); p != nullptr;
         p = NextCandidate(p + 1, end)) {
        if (FoundAt(line, static_cast<std::size_t>(p - line.data()), known)) {
            return true;
        }
    }
    return false;
}

// The first (or with wantLast the last) line of [first, last) holding the text.
std::optional<std::size_t> LineSearch::FindInBlock(const LineStore& lines, std::size_t first,
                                                   std::size_t last, bool wantLast) const {
    const std::uint64_t* starts = lines.Starts();
    const std::uint32_t* lengths = lines.Lengths();
    const char* const base = lines.text_.data();
    std::optional<std::size_t> found;
    std::size_t i = first;
    while (i < last) {
        if (lengths[i] == LineStore::kReplaced) {
            if (FoundIn(lines.Line(i))) {
                if (!wantLast) {
                    return i;
                }
                found = i;
            }
            ++i;
            continue;
        }
        // A stretch of lines as loaded: [i, k), one piece of the loaded text.
        std::size_t k = i + 1;
        while (k < last && lengths[k] != LineStore::kReplaced) {
            ++k;
        }
        const char* const end = base + starts[k - 1] + lengths[k - 1];
        std::size_t m = i;     // the line the last place found lies in
        std::size_t known = 0; // a character start in line m, for the double-byte rule
        const char* p = base + starts[i];
        while ((p = NextCandidate(p, end)) != nullptr) {
            const auto offset = static_cast<std::uint64_t>(p - base);
            while (m + 1 < k && starts[m + 1] <= offset) {
                ++m;
                known = 0;
            }
            const std::string_view line(base + starts[m], lengths[m]);
            const std::uint64_t inLine = offset - starts[m];
            if (inLine + text_.size() <= line.size() &&
                FoundAt(line, static_cast<std::size_t>(inLine), known)) {
                if (!wantLast) {
                    return m;
                }
                found = m;
                if (m + 1 == k) {
                    break;
                }
                ++m;
                known = 0;
                p = base + starts[m];
                continue;
            }
            ++p;
        }
        i = k;
    }
    return found;
}

// The first line of [first, last) holding the text, forwards; the last, backwards.
std::optional<std::size_t> LineSearch::FindInRange(const LineStore& lines, std::size_t first,
                                                   std::size_t last, bool forwards) const {
    if (forwards) {
        for (std::size_t block = first; block < last; block += kBlockLines) {
            if (auto found =
                    FindInBlock(lines, block, std::min(block + kBlockLines, last), false)) {
                return found;
            }
        }
        return std::nullopt;
    }
    for (std::size_t blockEnd = last; blockEnd > first;) {
        const std::size_t block = blockEnd - std::min(blockEnd - first, kBlockLines);
        if (auto found = FindInBlock(lines, block, blockEnd, true)) {
            return found;
        }
        blockEnd = block;
    }
    return std::nullopt;
}

std::optional<std::size_t> LineSearch::FindLine(const LineStore& lines, std::size_t from,
                                                bool forwards) const {
    const std::size_t count = lines.size();
    if (count == 0) {
        return std::nullopt;
    }
    if (text_.empty()) {
        // Every line holds the empty text: the next one in search order.
        if (from >= count) {
            return forwards ? 0 : count - 1;
        }
        return forwards ? (from + 1) % count : (from + count - 1) % count;
    }
    if (from >= count) {
        return FindInRange(lines, 0, count, forwards);
    }
    // Forwards: after the selected line, then from the first up to it, itself last.
    // Backwards: before it, then from the last down to it, itself last.
    if (forwards) {
        if (auto found = FindInRange(lines, from + 1, count, true)) {
            return found;
        }
        return FindInRange(lines, 0, from + 1, true);
    }
    if (auto found = FindInRange(lines, 0, from, false)) {
        return found;
    }
    return FindInRange(lines, from, count, false);
}

} // namespace Tallyforge
