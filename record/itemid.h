#pragma once
// Finding an item by its ID: the first record line whose ID field reads as the number asked
// for, as the editor reads integers ("0501" and " 501" are 501). Comment lines and lines whose
// ID is no number are passed over.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace Tallyforge {

using LineAt = std::function<std::string_view(std::size_t index)>;

std::optional<std::size_t> FindItemId(std::size_t count, const LineAt& lineAt, std::int32_t id);

} // namespace Tallyforge
