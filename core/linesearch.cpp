// LineSearch: the places where a match may start are found 32 (or 16) bytes at a time by the
// text's first and last byte (each of the bytes that fold as they do), both tested at every
// place without a branch, and only those places are compared whole. Lines that are still where the
// load put them lie in one piece of the loaded text, so a stretch of them is scanned at once and a
// place found is traced back to its line; a place that runs past its line's end (into the break, or
// into a removed line's bytes) is no match. Lines are searched in blocks, so that a search
// backwards reads no further back than it must.

#include "core/linesearch.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace Tallyforge {

namespace {

// Lines per block: large enough that a block's stretch is long, small enough that a search
// backwards for a line near the selected one stays short.
constexpr std::size_t kBlockLines = 4096;

// How many bytes a place is compared against sixteen at a time; a fold seldom joins more
// than four characters (I, i, İ and ı in Turkish), and more take the plain loop.
constexpr std::size_t kVectorChoices = 4;

} // namespace

void LineSearch::ByteChoice::Add(unsigned char byte) {
    if (!is[byte]) {
        is[byte] = true;
        bytes.push_back(byte);
    }
}

LineSearch::LineSearch(std::string_view text, bool matchCase, const LeadBytes& leadBytes,
                       const CaseFold& fold)
    : text_(text), leadBytes_(leadBytes), fold_(fold),
      doubleByte_(std::find(leadBytes.begin(), leadBytes.end(), true) != leadBytes.end()),
      compare_(text.size(), kExact) {
    const auto byteAt = [this](std::size_t i) { return static_cast<unsigned char>(text_[i]); };
    for (std::size_t i = 0; i < text_.size(); ++i) {
        const unsigned char byte = byteAt(i);
        if (leadBytes_[byte] && i + 1 < text_.size()) {
            const unsigned char trail = byteAt(i + 1);
            if (!matchCase && fold_.FoldsPairs()) {
                const std::uint16_t folded = fold_.Pair(byte, trail);
                compare_[i] = kPair;
                compare_[i + 1] = kSecondByte;
                text_[i] = static_cast<char>(folded >> 8);
                text_[i + 1] = static_cast<char>(folded & 0xFF);
            }
            ++i;
            continue;
        }
        if (!matchCase) {
            compare_[i] = kByte;
            text_[i] = static_cast<char>(fold_.Byte(byte));
        }
    }
    if (text_.empty()) {
        return;
    }
    // The bytes the first and the last place of a match may hold: every character that folds
    // as the text's first (last) one gives its first (last) byte.
    const std::size_t n = text_.size();
    const auto original = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto choose = [&](ByteChoice& choice, std::size_t at) {
        switch (compare_[at]) {
        case kExact:
            choice.Add(original(at));
            break;
        case kByte:
            for (const unsigned char like : fold_.BytesLike(original(at))) {
                choice.Add(like);
            }
            break;
        case kPair:
        case kSecondByte: {
            const std::size_t lead = compare_[at] == kPair ? at : at - 1;
            const auto code = static_cast<std::uint16_t>(original(lead) << 8 | original(lead + 1));
            for (const std::uint16_t like : fold_.PairsLike(code)) {
                choice.Add(
                    static_cast<unsigned char>(compare_[at] == kPair ? like >> 8 : like & 0xFF));
            }
            break;
        }
        }
    };
    choose(first_, 0);
    choose(final_, n - 1);
}

namespace {

// One byte of the text, tested at every place at once: where it lies in the text, and the bytes
// it may be there.
struct Probe {
    std::size_t offset;
    const std::vector<unsigned char>* bytes;
};

#if defined(__x86_64__) || defined(__i386__)
#define TF_VECTOR_SCAN 1

// Sixteen places at a time, with the plain SSE2 that every x86-64 has. Returns where the scan
// stopped: at a place whose two probes both hold, or past the last place it covered.
const char* Scan16(const char* p, const char* last, const Probe& one, const Probe& two, bool& hit) {
    __m128i wantOne[kVectorChoices] = {};
    __m128i wantTwo[kVectorChoices] = {};
    const std::size_t ones = one.bytes->size();
    const std::size_t twos = two.bytes->size();
    for (std::size_t k = 0; k < ones; ++k) {
        wantOne[k] = _mm_set1_epi8(static_cast<char>((*one.bytes)[k]));
    }
    for (std::size_t k = 0; k < twos; ++k) {
        wantTwo[k] = _mm_set1_epi8(static_cast<char>((*two.bytes)[k]));
    }
    for (; last - p >= 15; p += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + one.offset));
        __m128i atOne = _mm_cmpeq_epi8(a, wantOne[0]);
        for (std::size_t k = 1; k < ones; ++k) {
            atOne = _mm_or_si128(atOne, _mm_cmpeq_epi8(a, wantOne[k]));
        }
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + two.offset));
        __m128i atTwo = _mm_cmpeq_epi8(b, wantTwo[0]);
        for (std::size_t k = 1; k < twos; ++k) {
            atTwo = _mm_or_si128(atTwo, _mm_cmpeq_epi8(b, wantTwo[k]));
        }
        const int hits = _mm_movemask_epi8(_mm_and_si128(atOne, atTwo));
        if (hits != 0) {
            hit = true;
            return p + __builtin_ctz(static_cast<unsigned>(hits));
        }
    }
    return p;
}

// The same, thirty-two places at a time, where the processor has AVX2.
__attribute__((target("avx2"))) const char* Scan32(const char* p, const char* last,
                                                   const Probe& one, const Probe& two, bool& hit) {
    __m256i wantOne[kVectorChoices] = {};
    __m256i wantTwo[kVectorChoices] = {};
    const std::size_t ones = one.bytes->size();
    const std::size_t twos = two.bytes->size();
    for (std::size_t k = 0; k < ones; ++k) {
        wantOne[k] = _mm256_set1_epi8(static_cast<char>((*one.bytes)[k]));
    }
    for (std::size_t k = 0; k < twos; ++k) {
        wantTwo[k] = _mm256_set1_epi8(static_cast<char>((*two.bytes)[k]));
    }
    for (; last - p >= 31; p += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + one.offset));
        __m256i atOne = _mm256_cmpeq_epi8(a, wantOne[0]);
        for (std::size_t k = 1; k < ones; ++k) {
            atOne = _mm256_or_si256(atOne, _mm256_cmpeq_epi8(a, wantOne[k]));
        }
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + two.offset));
        __m256i atTwo = _mm256_cmpeq_epi8(b, wantTwo[0]);
        for (std::size_t k = 1; k < twos; ++k) {
            atTwo = _mm256_or_si256(atTwo, _mm256_cmpeq_epi8(b, wantTwo[k]));
        }
        const auto hits =
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(atOne, atTwo)));
        if (hits != 0) {
            hit = true;
            return p + __builtin_ctz(hits);
        }
    }
    return p;
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2") != 0;
    return has;
}
#endif

} // namespace

// The first place in [p, end) where the text may start and still end before `end`: its first
// and last byte are there. nullptr when there is none.
const char* LineSearch::NextCandidate(const char* p, const char* end) const {
    const std::size_t n = text_.size();
    if (end - p < static_cast<std::ptrdiff_t>(n)) {
        return nullptr;
    }
    const char* const last = end - n; // the last place a match can start
#if defined(TF_VECTOR_SCAN)
    if (first_.bytes.size() <= kVectorChoices && final_.bytes.size() <= kVectorChoices) {
        const Probe one{0, &first_.bytes};
        const Probe two{n - 1, &final_.bytes};
        bool hit = false;
        if (HasAvx2()) {
            p = Scan32(p, last, one, two, hit);
        }
        if (!hit) {
            p = Scan16(p, last, one, two, hit);
        }
        if (hit) {
            return p;
        }
    }
#endif
    for (; p <= last; ++p) {
        if (first_.is[static_cast<unsigned char>(p[0])] &&
            final_.is[static_cast<unsigned char>(p[n - 1])]) {
            return p;
        }
    }
    return nullptr;
}

bool LineSearch::MatchesAt(const char* at) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(at);
    const auto* want = reinterpret_cast<const unsigned char*>(text_.data());
    for (std::size_t i = 0; i < text_.size(); ++i) {
        switch (compare_[i]) {
        case kExact:
            if (bytes[i] != want[i]) {
                return false;
            }
            break;
        case kByte:
            if (fold_.Byte(bytes[i]) != want[i]) {
                return false;
            }
            break;
        case kPair:
            if (fold_.Pair(bytes[i], bytes[i + 1]) != (want[i] << 8 | want[i + 1])) {
                return false;
            }
            ++i;
            break;
        case kSecondByte:
            break; // compared with its first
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

bool LineSearch::BeginsLine(std::string_view line) const {
    return line.size() >= text_.size() && MatchesAt(line.data());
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
