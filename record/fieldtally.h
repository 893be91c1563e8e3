#pragma once
// Counting, at compile time, how often a table names each field, so that a table which must
// name every field once refuses to compile when a field is listed twice or left out.

#include "record/itemline.h"

#include <array>
#include <cstddef>

namespace Tallyforge {

class FieldTally {
public:
    // Field 1 to 20, or 0 for a row that shows no field; any other number does not compile.
    constexpr void Add(int field) { ++counts_.at(static_cast<std::size_t>(field)); }

    // The first field not counted exactly once; 0 when each was counted once.
    constexpr int FieldNotOnce() const {
        for (int field = FieldId; field <= kFieldCount; ++field) {
            if (counts_[static_cast<std::size_t>(field)] != 1) {
                return field;
            }
        }
        return 0;
    }

private:
    std::array<int, kFieldCount + 1> counts_{};
};

} // namespace Tallyforge
