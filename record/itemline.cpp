#include "record/itemline.h"

#include "record/scan.h"

#include <cstddef>
#include <cstdint>

namespace Tallyforge {

bool IsCommentLine(std::string_view line) {
    return line.empty() || line[0] == '/';
}

std::string ReadField(std::string_view line, int number) {
    return FieldAt(line, ',', number);
}

std::string ReadScript(std::string_view line) {
    return MidText(line, NthCharPos(line, '{', 1), INT32_MAX);
}

ItemFields ReadValues(std::string_view line) {
    ItemFields values;
    for (int number = FieldId; number < kScriptField; ++number) {
        values[static_cast<std::size_t>(number - 1)] = ReadField(line, number);
    }
    if (!line.empty()) {
        values[kScriptField - 1] = ReadScript(line);
    }
    return values;
}

std::string ComposeLine(const ItemFields& values) {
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

} // namespace Tallyforge
