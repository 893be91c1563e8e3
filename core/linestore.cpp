// LineStore: the split follows the file's read rules exactly (a line ends at CR, LF or NUL;
// then one CR and one LF are skipped, and they are the line's break; the first NUL ends the
// text), and the index is sized by a counting pass first so that it is allocated once, at its
// final size.

#include "core/linestore.h"

#include <cstdint>

#include "core/exceptions.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Tallyforge {

namespace {

// The first CR or LF in [p, end), or end. Lines average about a hundred bytes, so sixteen at a
// time pays off even though most lines need only a few steps.
const char* FindBreak(const char* p, const char* end) noexcept {
#if defined(__SSE2__)
    // Each block of sixteen bytes is compared with CR and with LF, and movemask packs one bit per
    // byte, so the lowest set bit is the offset of the first break in the block.
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    // Only whole blocks of sixteen are loaded, so no read goes past end; the tail is left to the
    // byte loop below.
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int hits =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
        if (hits != 0) {
            return p + __builtin_ctz(static_cast<unsigned>(hits));
        }
        p += 16;
    }
#endif
    // Handles the bytes after the last whole block, or all of them when SSE2 is not available.
    while (p < end && *p != '\r' && *p != '\n') {
        ++p;
    }
    return p;
}

// Calls lineFound(first, last, lineBreak) for each line of a text that holds no NUL.
template <typename LineFound>
void SplitLines(const char* begin, const char* end, LineFound lineFound) {
    const char* p = begin;
    // A break as the last bytes leaves p equal to end, so no empty line follows it.
    while (p < end) {
        const char* lineEnd = FindBreak(p, end);
        const char* next = lineEnd;
        // A CR is taken first and then one LF, so CR LF makes one break, while LF CR makes an LF
        // and then an empty line ended by the CR.
        if (next < end && *next == '\r') {
            ++next;
        }
        const bool cr = next != lineEnd;
        if (next < end && *next == '\n') {
            ++next;
        }
        // An LF was skipped when next moved past lineEnd by more than the CR took: 2 bytes with a
        // CR, 1 without. At the text's end nothing is skipped and the line gets None.
        const bool lf = next - lineEnd > (cr ? 1 : 0);
        lineFound(p, lineEnd,
                  cr   ? (lf ? LineBreak::CrLf : LineBreak::Cr)
                  : lf ? LineBreak::Lf
                       : LineBreak::None);
        p = next;
    }
}

} // namespace

LineStore LineStore::FromFileText(
    ByteBuffer text, std::size_t* nulLine,
    const std::function<void(std::uint64_t done, std::uint64_t total)>& progress) {
    bool cutAtNul = false;
    // Everything from the first NUL onwards is dropped before splitting, so SplitLines never meets
    // a NUL.
    if (text.size() != 0) {
        if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
            text.Shrink(static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
            cutAtNul = true;
        }
    }
    const char* begin = text.data();
    const char* end = begin + text.size();

    // The progress is told at the first line past each step: one comparison a line.
    constexpr std::ptrdiff_t kProgressStep = std::ptrdiff_t{8} << 20;
    const auto size = static_cast<std::uint64_t>(end - begin);
    // Without progress, nextTell is the largest ptrdiff_t, so the check made for each line never
    // fires.
    std::ptrdiff_t nextTell = progress ? 0 : PTRDIFF_MAX;
    // done counts both passes against 2 * size: with a 100 MiB text, the second pass at offset 40
    // MiB reports 140 MiB of 200 MiB, and the next report waits until 8 MiB further on.
    const auto tell = [&](std::uint64_t pass, const char* at) {
        progress(pass * size + static_cast<std::uint64_t>(at - begin), 2 * size);
        nextTell = at - begin + kProgressStep;
    };

    std::size_t count = 0;
    SplitLines(begin, end, [&](const char* first, const char* last, LineBreak) {
        // A length this large would be cut or mistaken for the replaced mark.
        if (static_cast<std::size_t>(last - first) >= kReplaced) {
            throw EOutOfResources(kUnableToInsertLine);
        }
        ++count;
        if (first - begin >= nextTell) {
            tell(0, first);
        }
    });
    if (nulLine != nullptr) {
        // A NUL right after a break (or at the very start) begins a line of its own; otherwise
        // it stood inside the last line loaded.
        const bool startsLine = begin == end || end[-1] == '\r' || end[-1] == '\n';
        *nulLine = !cutAtNul ? 0 : startsLine ? count + 1 : count;
    }

    LineStore store;
    // Holds count 8-byte starts followed by count 4-byte lengths; since capacity equals count,
    // Lengths() begins right after the last start.
    store.index_ = ByteBuffer(count * (sizeof(std::uint64_t) + sizeof(std::uint32_t)));
    store.count_ = count;
    store.capacity_ = count;
    std::uint64_t* starts = store.Starts();
    std::uint32_t* lengths = store.Lengths();
    std::size_t i = 0;
    // The second pass resets nextTell, so its reports begin again at offset 0.
    nextTell = progress ? 0 : PTRDIFF_MAX;
    // Breaks are counted while the lines are placed, so MostUsedBreak and FileTextSize never scan
    // the lines for them.
    std::array<std::size_t, 4>& breakCounts = store.breakCounts_;
    SplitLines(begin, end, [&](const char* first, const char* last, LineBreak lineBreak) {
        starts[i] = static_cast<std::uint64_t>(first - begin);
        lengths[i] = static_cast<std::uint32_t>(last - first);
        ++breakCounts[static_cast<std::size_t>(lineBreak)];
        ++i;
        if (first - begin >= nextTell) {
            tell(1, first);
        }
    });
    // Reports completion exactly, whatever the last step reported.
    if (progress) {
        progress(2 * size, 2 * size);
    }
    // Starts are offsets from the text's first byte, not pointers, so they stay right wherever the
    // buffer is held.
    store.text_ = std::move(text);
    return store;
}

std::size_t LineStore::size() const noexcept {
    return count_;
}

std::string_view LineStore::Line(std::size_t index) const {
    CheckIndex(index);
    const std::uint32_t length = Lengths()[index];
    // A held line ends with its break byte, so the view leaves that byte out.
    if (length == kReplaced) {
        const std::string& held = replaced_[Starts()[index]];
        return {held.data(), held.size() - 1};
    }
    return {text_.data() + Starts()[index], length};
}

LineBreak LineStore::Break(std::size_t index) const {
    CheckIndex(index);
    const std::uint32_t length = Lengths()[index];
    if (length == kReplaced) {
        return BreakOf(replaced_[Starts()[index]]);
    }
    return LoadedBreak(Starts()[index], length);
}

std::string LineStore::WithBreak(std::string text, LineBreak lineBreak) {
    text.push_back(static_cast<char>(lineBreak));
    return text;
}

LineBreak LineStore::BreakOf(const std::string& held) noexcept {
    return static_cast<LineBreak>(held.back());
}

LineBreak LineStore::LoadedBreak(std::uint64_t start, std::uint32_t length) const noexcept {
    const std::uint64_t at = start + length;
    if (at >= text_.size()) {
        return LineBreak::None;
    }
    if (text_.data()[at] == '\n') {
        return LineBreak::Lf;
    }
    return at + 1 < text_.size() && text_.data()[at + 1] == '\n' ? LineBreak::CrLf : LineBreak::Cr;
}

std::size_t& LineStore::CountOf(LineBreak lineBreak) noexcept {
    return breakCounts_[static_cast<std::size_t>(lineBreak)];
}

void LineStore::ReplaceLine(std::size_t index, std::string text) {
    // Read before the slot changes, because a loaded line's break lives in the text right after
    // it; the break counts stay the same since the break does not change.
    const LineBreak lineBreak = Break(index);
    std::uint64_t& start = Starts()[index];
    std::uint32_t& length = Lengths()[index];
    // A line that is already held reuses its slot; otherwise a new slot is appended and the index
    // entry points to it.
    if (length == kReplaced) {
        replaced_[start] = WithBreak(std::move(text), lineBreak);
        return;
    }
    replaced_.push_back(WithBreak(std::move(text), lineBreak));
    start = replaced_.size() - 1;
    length = kReplaced;
}

void LineStore::SetBreak(std::size_t index, LineBreak lineBreak) {
    const LineBreak old = Break(index);
    if (old == lineBreak) {
        return;
    }
    // A held line's last byte is its break, so it is overwritten in place.
    if (Lengths()[index] == kReplaced) {
        replaced_[Starts()[index]].back() = static_cast<char>(lineBreak);
    } else {
        // The loaded text keeps the old break: the line is held apart with its new one.
        replaced_.push_back(WithBreak(std::string(Line(index)), lineBreak));
        Starts()[index] = replaced_.size() - 1;
        Lengths()[index] = kReplaced;
    }
    // Keeps MostUsedBreak and FileTextSize in step with the lines.
    --CountOf(old);
    ++CountOf(lineBreak);
}

void LineStore::InsertLine(std::size_t index, std::string text, LineBreak lineBreak) {
    if (index > count_) {
        throw ERangeError("List index out of bounds (" + std::to_string(index) + ")");
    }
    if (count_ == capacity_) {
        // Grows by half, to at least 16: capacity 0 becomes 16, then 24, then 36.
        Grow(std::max<std::size_t>(16, capacity_ + capacity_ / 2));
    }
    replaced_.push_back(WithBreak(std::move(text), lineBreak));
    ++CountOf(lineBreak);
    std::uint64_t* start = Starts();
    std::uint32_t* length = Lengths();
    // Starts and lengths are separate arrays inside index_, so each is shifted on its own; at
    // index == count_ nothing moves.
    const std::size_t moved = count_ - index;
    std::memmove(start + index + 1, start + index, moved * sizeof(std::uint64_t));
    std::memmove(length + index + 1, length + index, moved * sizeof(std::uint32_t));
    start[index] = replaced_.size() - 1;
    length[index] = kReplaced;
    ++count_;
}

void LineStore::DeleteLine(std::size_t index) {
    // Break checks the index, so an index out of range throws before anything changes.
    --CountOf(Break(index));
    std::uint64_t* start = Starts();
    std::uint32_t* length = Lengths();
    if (length[index] == kReplaced) {
        // The slot stays, so that the places of the other replaced lines hold; its bytes go.
        std::string().swap(replaced_[start[index]]);
    }
    const std::size_t moved = count_ - index - 1;
    std::memmove(start + index, start + index + 1, moved * sizeof(std::uint64_t));
    std::memmove(length + index, length + index + 1, moved * sizeof(std::uint32_t));
    --count_;
}

LineBreak LineStore::MostUsedBreak() const noexcept {
    // Only a strictly larger count replaces the current choice, so ties keep CR LF, then LF. With
    // counts CrLf 3, Lf 3 and Cr 5 the result is Cr. Lines with None are never considered.
    LineBreak most = LineBreak::CrLf;
    for (const LineBreak other : {LineBreak::Lf, LineBreak::Cr}) {
        if (breakCounts_[static_cast<std::size_t>(other)] >
            breakCounts_[static_cast<std::size_t>(most)]) {
            most = other;
        }
    }
    return most;
}

LineStore::AddedBreaks LineStore::BreaksForAddedLine(std::size_t index) const {
    if (index > count_) {
        throw ERangeError("List index out of bounds (" + std::to_string(index) + ")");
    }
    // Returns the defaults: CR LF, and no change to the line before.
    if (count_ == 0) {
        return {};
    }
    // At index 0 the new line takes the break of the line that will follow it, unless that line
    // has none.
    if (index == 0) {
        const LineBreak next = Break(0);
        return {next == LineBreak::None ? MostUsedBreak() : next, std::nullopt};
    }
    const LineBreak before = Break(index - 1);
    // The last line had no break: it now takes the most used break, and the new line becomes the
    // last one, with none.
    if (before == LineBreak::None) {
        return {LineBreak::None, MostUsedBreak()};
    }
    return {before, std::nullopt};
}

void LineStore::ForEachEditedLine(const std::function<void(std::string_view line)>& visit) const {
    for (const std::string& held : replaced_) {
        // Empty strings are the slots left behind by deleted lines.
        if (!held.empty()) {
            visit(std::string_view(held.data(), held.size() - 1));
        }
    }
}

void LineStore::Reserve(std::size_t count) {
    if (count > capacity_) {
        Grow(std::max(count, capacity_ + capacity_ / 2));
    }
}

void LineStore::Grow(std::size_t capacity) {
    // The old entries are copied while index_ and capacity_ still describe the old layout. Lengths
    // go to offset capacity * 8 of the new buffer, which is where Lengths() will look once
    // capacity_ is updated.
    ByteBuffer index(capacity * (sizeof(std::uint64_t) + sizeof(std::uint32_t)),
                     ByteBuffer::Pages::MappedNow);
    if (count_ != 0) {
        std::memcpy(index.data(), Starts(), count_ * sizeof(std::uint64_t));
        std::memcpy(index.data() + capacity * sizeof(std::uint64_t), Lengths(),
                    count_ * sizeof(std::uint32_t));
    }
    index_ = std::move(index);
    capacity_ = capacity;
}

std::uint64_t LineStore::FileTextSize() const {
    std::uint64_t total = 0;
    // Lines ending with None add no break bytes.
    for (const LineBreak lineBreak : {LineBreak::CrLf, LineBreak::Lf, LineBreak::Cr}) {
        total += BreakBytes(lineBreak).size() * breakCounts_[static_cast<std::size_t>(lineBreak)];
    }
    for (std::size_t i = 0; i < count_; ++i) {
        total += Line(i).size();
    }
    return total;
}

bool LineStore::WriteFileText(std::size_t pieceSize, const PieceWriter& write) const {
    // A pieceSize of 0 becomes 1, so append always makes progress.
    pieceSize = std::max<std::size_t>(pieceSize, 1);
    const std::unique_ptr<char[]> piece(new char[pieceSize]);
    std::size_t used = 0;
    const auto append = [&](const char* bytes, std::size_t size) {
        while (size != 0) {
            // A full piece is written only when more bytes must follow, so the last, possibly
            // partial, piece is left for the final write.
            if (used == pieceSize) {
                if (!write(piece.get(), used)) {
                    return false;
                }
                used = 0;
            }
            const std::size_t take = std::min(size, pieceSize - used);
            std::memcpy(piece.get() + used, bytes, take);
            used += take;
            bytes += take;
            size -= take;
        }
        return true;
    };
    const std::uint64_t* starts = Starts();
    const std::uint32_t* lengths = Lengths();
    for (std::size_t i = 0; i < count_; ++i) {
        if (lengths[i] == kReplaced) {
            const std::string& held = replaced_[starts[i]];
            const std::string_view lineBreak = BreakBytes(BreakOf(held));
            if (!append(held.data(), held.size() - 1) ||
                !append(lineBreak.data(), lineBreak.size())) {
                return false;
            }
            continue;
        }
        // A line as loaded is followed by its own break in the loaded text.
        const std::size_t size = lengths[i] + BreakBytes(LoadedBreak(starts[i], lengths[i])).size();
        if (!append(text_.data() + starts[i], size)) {
            return false;
        }
    }
    // An empty document makes no call to write at all.
    return used == 0 || write(piece.get(), used);
}

std::uint64_t* LineStore::Starts() noexcept {
    return reinterpret_cast<std::uint64_t*>(index_.data());
}

const std::uint64_t* LineStore::Starts() const noexcept {
    return reinterpret_cast<const std::uint64_t*>(index_.data());
}

std::uint32_t* LineStore::Lengths() noexcept {
    // The lengths begin after capacity_ starts, not count_, so they move only when Grow changes
    // capacity_.
    return reinterpret_cast<std::uint32_t*>(index_.data() + capacity_ * sizeof(std::uint64_t));
}

const std::uint32_t* LineStore::Lengths() const noexcept {
    return reinterpret_cast<const std::uint32_t*>(index_.data() +
                                                  capacity_ * sizeof(std::uint64_t));
}

void LineStore::CheckIndex(std::size_t index) const {
    if (index >= count_) {
        throw ERangeError("List index out of bounds (" + std::to_string(index) + ")");
    }
}

} // namespace Tallyforge
