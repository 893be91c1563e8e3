#include "record/scan.h"

#include "core/exceptions.h"

#include <algorithm>
#include <cstddef>

namespace Tallyforge {

namespace {

std::int32_t LengthOf(std::string_view text) {
    // Positions are 32-bit. No item DB line comes near 2 GiB; were one to, only the part that
    // positions can reach is looked at, so that length + 1 still fits.
    return static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX - 1));
}

} // namespace

std::string FieldAt(std::string_view text, char separator, std::int32_t number) {
    if (text.empty() || number < 1) {
        return {};
    }
    // Skip number - 1 separators; the field runs from there to the next separator or the end.
    std::size_t start = 0;
    for (std::int32_t passed = 0; passed < number - 1; ++passed) {
        const std::size_t found = text.find(separator, start);
        if (found == std::string_view::npos) {
            return {};
        }
        start = found + 1;
    }
    const std::size_t end = text.find(separator, start);
    return std::string(text.substr(start, end == std::string_view::npos ? end : end - start));
}

std::int32_t NthCharPos(std::string_view text, char c, std::int32_t number) {
    if (text.empty()) {
        throw ERangeError("Range check error");
    }
    const std::int32_t length = LengthOf(text);
    // The scan checks the count after every position, so a number of 0 already matches after
    // the first byte unless that byte is c; a negative number never matches.
    std::int32_t count = 0;
    for (std::int32_t position = 1; position <= length; ++position) {
        if (text[static_cast<std::size_t>(position - 1)] == c) {
            ++count;
        }
        if (count == number) {
            return position;
        }
    }
    return length + 1;
}

std::string LeftText(std::string_view text, std::int32_t count) {
    if (count <= 0) {
        return {};
    }
    return std::string(text.substr(0, static_cast<std::size_t>(count)));
}

std::string MidText(std::string_view text, std::int32_t position, std::int32_t count) {
    if (position > LengthOf(text) || count < 1) {
        return {};
    }
    if (position < 1) {
        position = 1;
    }
    return std::string(
        text.substr(static_cast<std::size_t>(position - 1), static_cast<std::size_t>(count)));
}

} // namespace Tallyforge
