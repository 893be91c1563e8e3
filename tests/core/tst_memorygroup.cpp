// Finding the memory cgroup from invented texts of /proc/self/cgroup and /proc/self/mountinfo:
// which hierarchy holds the memory controller, and where the process's own group is mounted.

#include "core/memorygroup.h"
#include "tests/support/rows.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace Tallyforge;

namespace {

// The mount of a version 2 tree at /sys/fs/cgroup, as a desktop system lists it.
const std::string kUnifiedMount =
    "35 24 0:30 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:9 - cgroup2 cgroup2 "
    "rw,nsdelegate,memory_recursiveprot\n";

// Version 1 hierarchies: the CPU one first, so that only the memory one may match.
const std::string kLegacyMounts =
    "30 25 0:26 / /sys/fs/cgroup/cpu,cpuacct rw,nosuid shared:12 - cgroup cgroup rw,cpu,cpuacct\n"
    "31 25 0:27 / /sys/fs/cgroup/memory rw,nosuid shared:13 - cgroup cgroup rw,memory\n";

// Each row feeds an invented /proc/self/cgroup text to MemoryCgroupPath and expects a CgroupPath
// of a version 2 flag and a path, or nullopt. A line whose comma-separated controller list holds
// exactly "memory" beats the "0::" line even when that line comes first. Only whole controller
// names count, so "memory_extra" does not match. Everything after the second colon is the path,
// colons and all.
TEST(MemoryGroup, CgroupPath) {
    // Each row holds a label, the input text and the expected result; nullopt means no memory
    // group can be named from that text.
    const struct {
        const char* name;
        std::string text;
        std::optional<CgroupPath> path;
    } rows[] = {
        {"version 2 alone", "0::/user.slice/user-1000.slice/session-3.scope\n",
         CgroupPath{true, "/user.slice/user-1000.slice/session-3.scope"}},
        {"version 1 memory wins over the version 2 line",
         "0::/\n5:memory:/lab/editor\n4:cpu,cpuacct:/lab\n", CgroupPath{false, "/lab/editor"}},
        {"memory among other controllers", "7:cpu,memory,pids:/shared\n",
         CgroupPath{false, "/shared"}},
        {"a named hierarchy is not the version 2 tree", "1:name=systemd:/init.scope\n",
         std::nullopt},
        {"no memory controller, no version 2 line", "4:cpu,cpuacct:/lab\n3:pids:/lab\n",
         std::nullopt},
        {"a controller named like memory is not it", "6:memory_extra:/x\n", std::nullopt},
        {"path with colons kept whole", "0::/odd:name\n", CgroupPath{true, "/odd:name"}},
        {"lines without two colons passed over", "garbage\n0:/half\n0::/kept\n",
         CgroupPath{true, "/kept"}},
        {"no final line break", "0::/last", CgroupPath{true, "/last"}},
        {"empty text", "", std::nullopt},
    };
    // The optionals must agree whole: both the version flag and the path, or both empty.
    forEachRow(rows, [](const auto& row) { EXPECT_EQ(MemoryCgroupPath(row.text), row.path); });
}

// Each row feeds mountinfo text and the process's group to MountedMemoryGroup, and expects a
// MemoryGroup of version flag, mount point and group directory. A version 2 group needs a cgroup2
// mount, and a version 1 group needs a cgroup mount carrying the memory option. The mount root is
// stripped from the group before the rest is joined to the mount point. For example, root "/lab"
// and group "/lab/editor" leave "/editor", giving "/sys/fs/cgroup/editor".
TEST(MemoryGroup, MountedGroup) {
    // One group of each version, so the same mount texts are tried against both kinds and must
    // match only their own.
    const CgroupPath session{true, "/user.slice/session-3.scope"};
    const CgroupPath legacy{false, "/lab/editor"};
    // found is nullopt where no mount of the right kind holds the group.
    const struct {
        const char* name;
        std::string mounts;
        CgroupPath group;
        std::optional<MemoryGroup> found;
    } rows[] = {
        {"version 2 tree at its root", kUnifiedMount, session,
         MemoryGroup{true, "/sys/fs/cgroup", "/sys/fs/cgroup/user.slice/session-3.scope"}},
        {"version 1 memory hierarchy, not the CPU one", kLegacyMounts, legacy,
         MemoryGroup{false, "/sys/fs/cgroup/memory", "/sys/fs/cgroup/memory/lab/editor"}},
        {"version 1 group with no version 1 memory mount", kUnifiedMount, legacy, std::nullopt},
        {"version 2 group with only version 1 mounts", kLegacyMounts, session, std::nullopt},
        {"the group is the mounted root (a container)",
         "40 30 0:35 /lab/editor /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
         CgroupPath{true, "/lab/editor"}, MemoryGroup{true, "/sys/fs/cgroup", "/sys/fs/cgroup"}},
        {"a group below the mounted root",
         "40 30 0:35 /lab /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
         CgroupPath{true, "/lab/editor"},
         MemoryGroup{true, "/sys/fs/cgroup", "/sys/fs/cgroup/editor"}},
        {"another part of the tree mounted first",
         "40 30 0:35 /other /mnt/other rw - cgroup2 cgroup2 rw\n" + kUnifiedMount, session,
         MemoryGroup{true, "/sys/fs/cgroup", "/sys/fs/cgroup/user.slice/session-3.scope"}},
        {"the group at the top", kUnifiedMount, CgroupPath{true, "/"},
         MemoryGroup{true, "/sys/fs/cgroup", "/sys/fs/cgroup"}},
        {"escaped blank in the mount point",
         "41 30 0:36 / /mnt/cg\\040two rw shared:1 master:2 - cgroup2 none rw\n", session,
         MemoryGroup{true, "/mnt/cg two", "/mnt/cg two/user.slice/session-3.scope"}},
        {"lines without the separator or too short passed over",
         "no separator here\n42 30 0:37 / - cgroup2 x rw\n" + kUnifiedMount, session,
         MemoryGroup{true, "/sys/fs/cgroup", "/sys/fs/cgroup/user.slice/session-3.scope"}},
        {"empty text", "", session, std::nullopt},
    };
    // Mount texts with a mount root of "/other" do not hold the group and are passed over. A mount
    // point escaped as "\040" comes back with a real blank.
    forEachRow(rows, [](const auto& row) {
        EXPECT_EQ(MountedMemoryGroup(row.mounts, row.group), row.found);
    });
}

} // namespace
