/*
 * Finds the first line, from `from` onwards and then wrapping to the top, whose bytes begin with
 * `prefix`, using a LineSearch that ignores case.
 */
#include "core/linestart.h"

namespace Tallyforge {

std::optional<std::size_t> FindLineStartingWith(const LineStore& lines, std::string_view prefix,
                                                std::size_t from, const LeadBytes& leadBytes,
                                                const CaseFold& fold) {
    const std::size_t count = lines.size();
    if (prefix.empty() || count == 0) {
        return std::nullopt;
    }
    if (from >= count) {
        from = 0;
    }
    const LineSearch search(prefix, false, leadBytes, fold);
    for (std::size_t step = 0; step < count; ++step) {
        // With from = 3 and count = 5, the rows tried are 3, 4, 0, 1 and 2, each exactly once.
        const std::size_t row = (from + step) % count;
        if (search.BeginsLine(lines.Line(row))) {
            return row;
        }
    }
    return std::nullopt;
}

} // namespace Tallyforge
