#include "core/linestart.h"

namespace Tallyforge {

namespace {

unsigned char FoldLetter(char byte) {
    const auto value = static_cast<unsigned char>(byte);
    // Only the ASCII letters: what the other bytes mean depends on the code page.
    return value >= 'A' && value <= 'Z' ? static_cast<unsigned char>(value + ('a' - 'A')) : value;
}

bool StartsWith(std::string_view line, std::string_view prefix) {
    if (line.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (FoldLetter(line[i]) != FoldLetter(prefix[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<std::size_t> FindLineStartingWith(const LineStore& lines, std::string_view prefix,
                                                std::size_t from) {
    const std::size_t count = lines.size();
    if (prefix.empty() || count == 0) {
        return std::nullopt;
    }
    if (from >= count) {
        from = 0;
    }
    for (std::size_t step = 0; step < count; ++step) {
        const std::size_t row = (from + step) % count;
        if (StartsWith(lines.Line(row), prefix)) {
            return row;
        }
    }
    return std::nullopt;
}

} // namespace Tallyforge
