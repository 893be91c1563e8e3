#pragma once
// Finding the memory cgroup a process runs in, from the texts of /proc/self/cgroup and
// /proc/self/mountinfo. Only text in, only text out: the caller reads the files, so the rules
// can be checked on any system against invented texts. Plain C++, no Qt.

#include <optional>
#include <string>
#include <string_view>

namespace Tallyforge {

// The memory controller's group as /proc/self/cgroup names it, relative to the hierarchy's root.
struct CgroupPath {
    bool version2 = false;
    std::string path;

    bool operator==(const CgroupPath&) const = default;
};

// Where that group's files are.
struct MemoryGroup {
    bool version2 = false;
    std::string mountPoint;
    std::string folder; // the process's own group, inside mountPoint

    bool operator==(const MemoryGroup&) const = default;
};

// From the lines "id:controllers:path": the version 1 hierarchy that holds the memory
// controller, which wins over the version 2 tree (line "0::path"), which then does not hold it.
// Empty when neither is listed.
std::optional<CgroupPath> MemoryCgroupPath(std::string_view cgroupText);

// From the lines "id parent major:minor root mount-point options [optional...] - type source
// super-options": the first mount of that hierarchy whose root holds the group, with the
// group's folder under it. Empty when none does.
std::optional<MemoryGroup> MountedMemoryGroup(std::string_view mountInfoText,
                                              const CgroupPath& group);

} // namespace Tallyforge
