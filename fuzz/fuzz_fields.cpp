// FieldAt, NthCharPos, MidText and LeftText against what their results must satisfy: the fields
// put back together give the line, a position points at the counted character, and a cut is
// the substring at the right place.
#include "core/exceptions.h"
#include "record/scan.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace Tallyforge;

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The reference split: n separators give n+1 parts, and "a,,b" gives "a", "", "b". An empty line
// gives one empty part.
std::vector<std::string_view> SplitAll(std::string_view line, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == separator) {
            parts.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

void CheckFields(std::string_view line, char separator, std::int32_t number) {
    const std::vector<std::string_view> parts = SplitAll(line, separator);
    const auto fieldCount = static_cast<std::int32_t>(parts.size());

    std::string joined;
    // Fields are numbered from 1. Each must match the reference part, and joining them with the
    // separator must rebuild the line exactly.
    for (std::int32_t n = 1; n <= fieldCount; ++n) {
        if (n > 1) {
            joined += separator;
        }
        const std::string field = FieldAt(line, separator, n);
        Check(field == parts[static_cast<std::size_t>(n - 1)]);
        joined += field;
    }
    Check(joined == line);
    // One past the last field must be empty, not an error.
    Check(FieldAt(line, separator, fieldCount + 1).empty());

    const std::string field = FieldAt(line, separator, number);
    // A number of 0, a negative number or one past the count must also give an empty field.
    if (number >= 1 && number <= fieldCount) {
        Check(field == parts[static_cast<std::size_t>(number - 1)]);
    } else {
        Check(field.empty());
    }
}

void CheckNthCharPos(std::string_view line, char c, std::int32_t number) {
    // On an empty line NthCharPos must throw ERangeError with this message for any number; falling
    // through to Check(false) means it returned instead.
    if (line.empty()) {
        try {
            NthCharPos(line, c, number);
        } catch (const ERangeError& error) {
            Check(error.Message() == "Range check error");
            return;
        }
        Check(false);
    }
    const auto length = static_cast<std::int32_t>(line.size());
    const std::int32_t position = NthCharPos(line, c, number);
    // Positions are 1-based, and length + 1 means the character was not found.
    Check(position >= 1 && position <= length + 1);
    // For a number below 1 only the range is checked.
    if (number < 1) {
        return;
    }
    if (position <= length) {
        // The prefix runs up to and including the found character, so counting exactly number
        // occurrences proves it is the number-th one.
        const std::string_view before = line.substr(0, static_cast<std::size_t>(position));
        Check(line[static_cast<std::size_t>(position - 1)] == c);
        Check(std::count(before.begin(), before.end(), c) == number);
    } else {
        // Not found must mean the line holds fewer occurrences than asked for.
        Check(std::count(line.begin(), line.end(), c) < number);
    }
}

void CheckCuts(std::string_view line, std::int32_t position, std::int32_t count) {
    // Working in 64 bits keeps length - from + 1 and the comparisons from overflowing with any
    // 32-bit position or count.
    const auto length = static_cast<std::int64_t>(line.size());
    const std::string mid = MidText(line, position, count);
    // A position below 1 is treated as 1 without shortening the count: for "abc", position -2 and
    // count 2 must give "ab".
    if (count < 1 || position > length) {
        Check(mid.empty());
    } else {
        const std::int64_t from = std::max<std::int64_t>(position, 1);
        const std::int64_t size = std::min<std::int64_t>(count, length - from + 1);
        Check(static_cast<std::int64_t>(mid.size()) == size);
        Check(line.compare(static_cast<std::size_t>(from - 1), mid.size(), mid) == 0);
    }
    const std::string left = LeftText(line, count);
    // LeftText must equal MidText from position 1 for the same count.
    Check(left == (count < 1 ? std::string() : MidText(line, 1, count)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // Small numbers matter most; a byte each keeps them reachable, the sign included.
    const char separator = input.ConsumeBool() ? ',' : input.ConsumeIntegral<char>();
    const char wanted = input.ConsumeBool() ? '{' : input.ConsumeIntegral<char>();
    const auto number = input.ConsumeBool() ? input.ConsumeIntegral<std::int8_t>()
                                            : input.ConsumeIntegral<std::int32_t>();
    const auto position = input.ConsumeBool() ? input.ConsumeIntegral<std::int16_t>()
                                              : input.ConsumeIntegral<std::int32_t>();
    const auto count = input.ConsumeBool() ? input.ConsumeIntegral<std::int16_t>()
                                           : input.ConsumeIntegral<std::int32_t>();
    // The line takes all remaining bytes, after the numbers above have consumed theirs.
    const std::string line = input.ConsumeRemainingBytesAsString();

    CheckFields(line, separator, number);
    CheckNthCharPos(line, wanted, number);
    CheckCuts(line, position, count);
    return 0;
}
