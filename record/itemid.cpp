#include "record/itemid.h"

#include "core/exceptions.h"
#include "record/inttext.h"
#include "record/itemline.h"
#include "record/scan.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace Tallyforge {

std::optional<std::int32_t> ItemIdOf(std::string_view line) {
    if (IsCommentLine(line)) {
        return std::nullopt;
    }
    // Most IDs are a few decimal digits before the first comma: read here at once, as
    // TextToInt reads them (nine digits cannot overflow). This runs over every line of a file.
    std::size_t digits = 0;
    std::int32_t value = 0;
    while (digits < line.size() && digits < 9 && line[digits] >= '0' && line[digits] <= '9') {
        value = value * 10 + (line[digits] - '0');
        ++digits;
    }
    if (digits > 0 && (digits == line.size() || line[digits] == ',')) {
        return value;
    }
    // The ID field as the editor shows it (ReadField's first field), without a copy.
    const std::string_view field = line.substr(0, line.find(','));
    if (field.empty()) {
        return std::nullopt;
    }
    try {
        return TextToInt(field);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

std::optional<std::size_t> FindItemId(std::size_t count, const LineAt& lineAt, std::int32_t id) {
    for (std::size_t i = 0; i < count; ++i) {
        if (ItemIdOf(lineAt(i)) == id) {
            return i;
        }
    }
    return std::nullopt;
}

std::int32_t NewItemId(std::int32_t largest, std::size_t count, const LineAt& lineAt) {
    if (largest < std::numeric_limits<std::int32_t>::max()) {
        return std::max(largest, 0) + 1;
    }
    // Among count lines one of the IDs 1 to count + 1 is free.
    std::vector<bool> used(count + 2, false);
    for (std::size_t i = 0; i < count; ++i) {
        if (const std::optional<std::int32_t> id = ItemIdOf(lineAt(i));
            id && *id > 0 && static_cast<std::size_t>(*id) < used.size()) {
            used[static_cast<std::size_t>(*id)] = true;
        }
    }
    std::size_t free = 1;
    while (used[free]) {
        ++free;
    }
    return static_cast<std::int32_t>(free);
}

} // namespace Tallyforge
