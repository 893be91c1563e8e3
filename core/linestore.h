#pragma once
// The item DB in memory, shaped for millions of lines: the loaded file stays one byte buffer,
// an index holds where each line starts and how long it is, and lines replaced by editing live
// apart. Every line keeps the break it was read with, so that a save writes back the file's own
// breaks: a line as loaded finds its break in the loaded text right after its bytes, a replaced
// or inserted line carries its break with it. Plain C++, no Qt.

#include "core/bytebuffer.h"
#include "core/linebreak.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Tallyforge {

class LineStore {
public:
    LineStore() = default;

    // Splits file text into lines: CR LF, a lone LF and a lone CR each end one line (LF CR is an
    // LF, then an empty line ended by CR); the text ends at its first NUL byte; a break at the
    // very end adds no empty line, and a last line without one has none. When nulLine is
    // given it receives the number (from 1) of the line in which that NUL byte stood, or 0 when
    // the text held none: the caller tells the user what was left out. `progress`, when given,
    // is told every few MiB how far the cutting is: `done` of `total`, twice the text's size,
    // for the text is gone through twice (counting the lines, then placing them). It may throw
    // to stop: the exception passes out, and the text is freed.
    static LineStore
    FromFileText(ByteBuffer text, std::size_t* nulLine = nullptr,
                 const std::function<void(std::uint64_t done, std::uint64_t total)>& progress = {});

    std::size_t size() const noexcept;
    // The bytes of one line, without its break; valid until that line is replaced or the store
    // is destroyed (moving the store keeps it valid).
    // An index past the end throws ERangeError.
    std::string_view Line(std::size_t index) const;
    // The break that ends one line.
    LineBreak Break(std::size_t index) const;
    // Replaces the bytes of one line, which keeps its break; no other line moves.
    void ReplaceLine(std::size_t index, std::string text);
    // Gives one line another break, its bytes unchanged.
    void SetBreak(std::size_t index, LineBreak lineBreak);
    // Puts a new line ended by `lineBreak` before the line at `index` (at the end when index is
    // size()); the lines from there on move down by one. An index past size() throws ERangeError.
    void InsertLine(std::size_t index, std::string text, LineBreak lineBreak);
    // Removes one line, its break with it; the lines after it move up by one.
    void DeleteLine(std::size_t index);

    // The break that most lines have (CR LF before LF before CR when as many have each; CR LF
    // when no line has one). Kept counted, so it costs nothing however many lines there are.
    LineBreak MostUsedBreak() const noexcept;
    // The breaks for a line the user adds at `index`: the break of the line before it (of the
    // line after it when it comes first; CR LF in an empty list). Two lines never run together:
    // after a last line without a break, that line takes the most used break and the new one
    // none; before an only line without a break, the new line takes the most used break.
    struct AddedBreaks {
        LineBreak line = LineBreak::CrLf;
        std::optional<LineBreak> lineBefore; // the new break of the line before, when it changes
    };
    AddedBreaks BreaksForAddedLine(std::size_t index) const;

    // Calls `visit` with the bytes of every line that is not as loaded (replaced or inserted),
    // in no particular order: together with the loaded text these are all the lines there are.
    void ForEachEditedLine(const std::function<void(std::string_view line)>& visit) const;
    // Makes room in the index for `count` lines, so that inserts up to there allocate no
    // index; a caller that must announce an insert before making it asks for the room first.
    void Reserve(std::size_t count);

    // The length of the file text: every line followed by its break.
    std::uint64_t FileTextSize() const;
    // Hands the file text to `write` in order, in pieces of at most pieceSize bytes gathered in
    // one buffer of that size, so that a save never holds a second copy of the whole document.
    // Stops as soon as write returns false, and then returns false.
    using PieceWriter = std::function<bool(const char* bytes, std::size_t size)>;
    bool WriteFileText(std::size_t pieceSize, const PieceWriter& write) const;

private:
    // The search reads the loaded text in stretches of many lines, not line by line.
    friend class LineSearch;

    // A length with this value marks a replaced line: its start is then its place in replaced_.
    static constexpr std::uint32_t kReplaced = 0xFFFFFFFF;

    // A replaced line is held with one more byte at its end: its LineBreak.
    static std::string WithBreak(std::string text, LineBreak lineBreak);
    static LineBreak BreakOf(const std::string& held) noexcept;
    // The break of a line as loaded, read from the loaded text right after its bytes.
    LineBreak LoadedBreak(std::uint64_t start, std::uint32_t length) const noexcept;
    std::size_t& CountOf(LineBreak lineBreak) noexcept;

    std::uint64_t* Starts() noexcept;
    const std::uint64_t* Starts() const noexcept;
    std::uint32_t* Lengths() noexcept;
    const std::uint32_t* Lengths() const noexcept;
    void CheckIndex(std::size_t index) const;
    void Grow(std::size_t capacity);

    ByteBuffer text_;
    // One allocation for the whole index, mapped like the text: capacity_ starts, then
    // capacity_ lengths, of which the first count_ are in use. A load makes it exactly as
    // large as it needs; inserted lines make it grow by half, so that a run of inserts does not
    // copy the whole index every time.
    ByteBuffer index_;
    std::size_t count_ = 0;
    std::size_t capacity_ = 0;
    // A deque never moves its strings, so views of replaced lines survive later replacements.
    // Inserted lines live here too; a removed one leaves an empty string behind (a held line
    // always has at least its break byte).
    std::deque<std::string> replaced_;
    // How many lines end with each LineBreak, by its value.
    std::array<std::size_t, 4> breakCounts_{};
};

} // namespace Tallyforge
