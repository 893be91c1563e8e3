/*
 * Reads, builds and edits item DB record lines. Fields 1 to 19 are cut at commas with FieldAt, and
 * the script is found at its first "{". ReadValues collects all twenty values, and ComposeLine
 * joins them with nineteen commas. ReplaceField edits one field in place, working on 0-based byte
 * offsets, while ReadScript uses scan's 1-based positions. When a line is short, ReplaceField pads
 * commas before the script.
 */
#include "record/itemline.h"

#include "record/scan.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace Tallyforge {

bool IsCommentLine(std::string_view line) {
    return line.empty() || line[0] == '/';
}

std::string ReadField(std::string_view line, int number) {
    return FieldAt(line, ',', number);
}

std::string ReadScript(std::string_view line) {
    // NthCharPos gives the 1-based position of the first "{", or length + 1 without one, where
    // MidText yields empty; with INT32_MAX as the count, MidText takes the rest. For example,
    // "1,A,{x}" gives position 5 and "{x}".
    return MidText(line, NthCharPos(line, '{', 1), INT32_MAX);
}

ItemFields ReadValues(std::string_view line) {
    ItemFields values;
    for (int number = FieldId; number < kScriptField; ++number) {
        values[static_cast<std::size_t>(number - 1)] = ReadField(line, number);
    }
    // ReadScript throws on an empty line, so the script stays empty here.
    if (!line.empty()) {
        values[kScriptField - 1] = ReadScript(line);
    }
    return values;
}

std::string ComposeLine(const ItemFields& values) {
    // Nineteen commas plus every value's size give the exact length, so the line is allocated
    // once.
    std::size_t size = kFieldCount - 1;
    for (const std::string& value : values) {
        size += value.size();
    }
    std::string line;
    line.reserve(size);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0) {
            line += ',';
        }
        line += values[i];
    }
    return line;
}

namespace {

constexpr std::size_t kSeparators = kFieldCount - 1;

// Where the script begins: its first "{", or the end of the line.
std::size_t ScriptStart(std::string_view line) {
    const std::size_t brace = line.find('{');
    return brace == std::string_view::npos ? line.size() : brace;
}

// The line with the commas it lacks before its script, up to nineteen, put directly before it.
std::string WithAllSeparators(std::string_view line) {
    const std::size_t start = ScriptStart(line);
    // Only commas before the script count, since the script may hold its own; for example,
    // "5,Knife" has one and gets eighteen more.
    const auto before = static_cast<std::size_t>(
        std::count(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(start), ','));
    std::string padded(line.substr(0, start));
    if (before < kSeparators) {
        // A line that already has nineteen or more commas is left unpadded.
        padded.append(kSeparators - before, ',');
    }
    padded.append(line.substr(start));
    return padded;
}

struct Span {
    std::size_t begin;
    std::size_t end;
};

// Field `number` (1 to 19) as ReadField reads it; none when the line has too few commas.
std::optional<Span> FieldSpan(std::string_view line, int number) {
    std::size_t begin = 0;
    for (int n = 1; n < number; ++n) {
        const std::size_t comma = line.find(',', begin);
        if (comma == std::string_view::npos) {
            return std::nullopt;
        }
        begin = comma + 1;
    }
    const std::size_t comma = line.find(',', begin);
    // The field ends at the next comma, or at the line's end.
    return Span{begin, comma == std::string_view::npos ? line.size() : comma};
}

std::string Spliced(std::string_view line, Span span, std::string_view value) {
    std::string result;
    result.reserve(line.size() - (span.end - span.begin) + value.size());
    result.append(line.substr(0, span.begin));
    result.append(value);
    result.append(line.substr(span.end));
    return result;
}

} // namespace

std::string ReplaceField(std::string_view line, int number, std::string_view value) {
    if (number == kScriptField) {
        const std::size_t start = ScriptStart(line);
        if (start == line.size()) {
            // No script yet: it goes after the nineteenth comma.
            std::string padded = WithAllSeparators(line);
            padded.append(value);
            return padded;
        }
        // The old script, from "{" to the end, is replaced whole.
        return Spliced(line, {start, line.size()}, value);
    }
    if (const std::optional<Span> span = FieldSpan(line, number)) {
        return Spliced(line, *span, value);
    }
    const std::string padded = WithAllSeparators(line);
    // After padding, nineteen commas precede the script, so the span exists; for example, field 4
    // of "5,Knife" becomes the empty span between the third and fourth commas.
    return Spliced(padded, *FieldSpan(padded, number), value);
}

} // namespace Tallyforge
