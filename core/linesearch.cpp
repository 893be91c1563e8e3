// LineSearch: each line is scanned for the text's first byte (in either case when it folds),
// sixteen bytes at a time where the processor allows, and only those places are compared
// whole. Lines go by in order; none is copied.

#include "core/linesearch.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool isLetter(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

unsigned char lower(unsigned char byte) {
    return static_cast<unsigned char>(byte | 0x20);
}

// The first byte in [p, end) equal to a or to b, or end.
const char* findEither(const char* p, const char* end, unsigned char a, unsigned char b) {
    if (a == b) {
        const void* hit = std::memchr(p, a, static_cast<std::size_t>(end - p));
        return hit != nullptr ? static_cast<const char*>(hit) : end;
    }
#if defined(__SSE2__)
    const __m128i wantA = _mm_set1_epi8(static_cast<char>(a));
    const __m128i wantB = _mm_set1_epi8(static_cast<char>(b));
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int hits = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, wantA), _mm_cmpeq_epi8(bytes, wantB)));
        if (hits != 0) {
            return p + __builtin_ctz(static_cast<unsigned>(hits));
        }
        p += 16;
    }
#endif
    while (p < end && static_cast<unsigned char>(*p) != a && static_cast<unsigned char>(*p) != b) {
        ++p;
    }
    return p;
}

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
        folds_[i] = !matchCase_ && isLetter(byte) ? 1 : 0;
    }
}

bool LineSearch::matchesAt(const char* at) const {
    for (std::size_t i = 1; i < text_.size(); ++i) {
        const auto want = static_cast<unsigned char>(text_[i]);
        const auto have = static_cast<unsigned char>(at[i]);
        if (have != want && !(folds_[i] != 0 && lower(have) == lower(want))) {
            return false;
        }
    }
    return true;
}

// Whether a character starts at `offset`, walking from `known`, a character start at or before
// it, which is moved on so that later places of the same line walk on from there.
bool LineSearch::startsCharacter(std::string_view line, std::size_t offset,
                                 std::size_t& known) const {
    while (known < offset) {
        known +=
            leadBytes_[static_cast<unsigned char>(line[known])] ? std::size_t{2} : std::size_t{1};
    }
    return known == offset;
}

bool LineSearch::foundIn(std::string_view line) const {
    if (text_.empty()) {
        return true;
    }
    if (line.size() < text_.size()) {
        return false;
    }
    const auto first = static_cast<unsigned char>(text_[0]);
    const unsigned char other = folds_[0] != 0 ? static_cast<unsigned char>(first ^ 0x20) : first;
    const char* begin = line.data();
    const char* last = begin + (line.size() - text_.size()); // the last place a match can start
    std::size_t known = 0;
    for (const char* p = begin; p <= last; ++p) {
        p = findEither(p, last + 1, first, other);
        if (p > last) {
            return false;
        }
        if (matchesAt(p) &&
            (!doubleByte_ || startsCharacter(line, static_cast<std::size_t>(p - begin), known))) {
            return true;
        }
    }
    return false;
}

std::optional<std::size_t> LineSearch::findLine(const LineStore& lines, std::size_t from,
                                                bool forwards) const {
    const std::size_t count = lines.size();
    if (count == 0) {
        return std::nullopt;
    }
    // With no line selected, the search starts as if the selected line were just outside the
    // list, so that it meets every line once.
    std::size_t at = from < count ? from : (forwards ? count - 1 : 0);
    for (std::size_t step = 0; step < count; ++step) {
        at = forwards ? (at + 1 == count ? 0 : at + 1) : (at == 0 ? count - 1 : at - 1);
        if (foundIn(lines.line(at))) {
            return at;
        }
    }
    return std::nullopt;
}
