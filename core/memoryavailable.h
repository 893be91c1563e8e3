#pragma once
// How much more memory the system can actually give this process. On Linux a mapping of any
// size succeeds, and memory that is not there shows up only later, as the kernel killing the
// program with the user's unsaved list; so a large buffer is checked against this first.
// Plain C++, no Qt.

#include <cstdint>
#include <optional>

namespace Tallyforge {

// The least of: the kernel's estimate of memory available without swapping (MemAvailable),
// and for each memory cgroup limit over this process (its own and every one above), that limit
// less what the group has charged, plus the file cache the group can drop. Empty when none of
// these can be read, and always on Windows, which refuses at allocation what it cannot back.
std::optional<std::uint64_t> AvailableMemoryBytes();

} // namespace Tallyforge
