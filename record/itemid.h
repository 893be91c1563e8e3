#pragma once
// Item IDs as the editor reads them: the ID field (the bytes before the first comma) read as an
// integer ("0501" and " 501" are 501). Comment lines and lines whose ID is no number have none.
// Finding an item by its ID, and choosing the ID of a new item.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace Tallyforge {

using LineAt = std::function<std::string_view(std::size_t index)>;

// The ID of one line; none for a comment line or a line whose ID field is no integer.
std::optional<std::int32_t> ItemIdOf(std::string_view line);

// The first record line whose ID is `id`.
std::optional<std::size_t> FindItemId(std::size_t count, const LineAt& lineAt, std::int32_t id);

// The largest ID of the lines, at least `largest` (so that a caller can go on from one it
// remembers). A template, so that the call for each of millions of lines is inlined.
template <typename LineAtIndex>
std::int32_t LargestItemId(std::size_t count, const LineAtIndex& lineAt, std::int32_t largest = 0) {
    for (std::size_t i = 0; i < count; ++i) {
        if (const std::optional<std::int32_t> id = ItemIdOf(lineAt(i)); id && *id > largest) {
            largest = *id;
        }
    }
    return largest;
}

// The ID of a new item: one more than `largest` (the largest ID the lines have, or have had);
// when that would pass 2147483647, the smallest ID above 0 that no line has.
std::int32_t NewItemId(std::int32_t largest, std::size_t count, const LineAt& lineAt);

} // namespace Tallyforge
