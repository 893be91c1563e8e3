#pragma once
// Table tests for GoogleTest: one check run on every row of a table, each failure naming its
// row (the row's `name`).

#include <gtest/gtest.h>

namespace Tallyforge {

template <typename Rows, typename Check> void forEachRow(const Rows& rows, Check check) {
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        check(row);
    }
}

} // namespace Tallyforge
