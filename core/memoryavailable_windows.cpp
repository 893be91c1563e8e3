// AvailableMemoryBytes on Windows: nothing to ask. Windows refuses a commit it cannot back
// when the memory is allocated (VirtualAlloc fails), so a block that does not fit is refused
// there already, and no check beforehand is needed.

#include "core/memoryavailable.h"

namespace Tallyforge {

std::optional<std::uint64_t> AvailableMemoryBytes() {
    return std::nullopt;
}

} // namespace Tallyforge
