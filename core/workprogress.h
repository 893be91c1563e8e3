#pragma once
// How long work (a load, a save) tells how far it has come, and how it is stopped: one way for
// every kind of work. Plain C++, no Qt.

#include <cstdint>
#include <functional>

namespace Tallyforge {

// Thrown by a progress call to stop the work. The work lets it pass, after undoing what it
// must; a save instead ends with its outcome Cancelled, the file as a failed save leaves it.
struct WorkStopped {};

// Told how far the work is: `done` of `total` (bytes of a file, say). It stops the work by
// throwing WorkStopped.
using WorkProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

} // namespace Tallyforge
