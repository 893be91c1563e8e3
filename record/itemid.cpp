#include "record/itemid.h"

#include "core/exceptions.h"
#include "record/inttext.h"
#include "record/itemline.h"
#include "record/scan.h"

#include <string>

namespace Tallyforge {

namespace {

// The ID field as the editor shows it, read as a number; none when it is no number.
std::optional<std::int32_t> IdOf(std::string_view line) {
    const std::string field = ReadField(line, 1);
    if (field.empty()) {
        return std::nullopt;
    }
    try {
        return TextToInt(field);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<std::size_t> FindItemId(std::size_t count, const LineAt& lineAt, std::int32_t id) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view line = lineAt(i);
        if (IsCommentLine(line)) {
            continue;
        }
        if (IdOf(line) == id) {
            return i;
        }
    }
    return std::nullopt;
}

} // namespace Tallyforge
