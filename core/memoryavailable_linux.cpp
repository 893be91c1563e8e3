// AvailableMemoryBytes: the kernel's figure from /proc/meminfo, and the memory cgroup the
// process runs in, found through /proc/self/cgroup and the cgroup mounts in
// /proc/self/mountinfo (read here, understood by memorygroup.h). Both cgroup versions are read:
// systems still mount the memory controller on version 1 beside a version 2 tree. Everything is
// read afresh on each call, as a process can be moved into another group; the files are small.

#include "core/memoryavailable.h"

#include "core/memorygroup.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <sstream>
#include <string>
#include <string_view>

namespace Tallyforge {

namespace {

std::optional<std::string> ReadSmallFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            ::close(fd);
            return got == 0 ? std::optional<std::string>(std::move(text)) : std::nullopt;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
}

std::optional<std::uint64_t> ParseNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) {
        return std::nullopt;
    }
    return value;
}

// The number after "key" at the start of a line of a "key value" file.
std::optional<std::uint64_t> Field(const std::string& text, std::string_view key) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 &&
            (line[key.size()] == ' ' || line[key.size()] == ':')) {
            return ParseNumber(std::string_view(line).substr(key.size() + 1));
        }
    }
    return std::nullopt;
}

std::optional<MemoryGroup> FindMemoryGroup() {
    const std::optional<std::string> groups = ReadSmallFile("/proc/self/cgroup");
    const std::optional<std::string> mounts = ReadSmallFile("/proc/self/mountinfo");
    if (!groups || !mounts) {
        return std::nullopt;
    }
    const std::optional<CgroupPath> path = MemoryCgroupPath(*groups);
    if (!path) {
        return std::nullopt;
    }
    return MountedMemoryGroup(*mounts, *path);
}

// What one group's limit still leaves, or nothing when the group has no limit.
std::optional<std::uint64_t> LeftUnderLimit(const MemoryGroup& group, const std::string& folder) {
    const char* limitFile = group.version2 ? "/memory.max" : "/memory.limit_in_bytes";
    const char* usageFile = group.version2 ? "/memory.current" : "/memory.usage_in_bytes";
    const std::optional<std::string> limitText = ReadSmallFile(folder + limitFile);
    const std::optional<std::string> usageText = ReadSmallFile(folder + usageFile);
    if (!limitText || !usageText) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> limit = ParseNumber(*limitText); // "max": none
    const std::optional<std::uint64_t> usage = ParseNumber(*usageText);
    // Version 1 writes "no limit" as the largest page count it can hold.
    if (!limit || !usage || *limit >= (std::uint64_t{1} << 62)) {
        return std::nullopt;
    }
    // The charge includes file cache, which the group drops before it runs out.
    std::uint64_t cache = 0;
    if (const std::optional<std::string> stat = ReadSmallFile(folder + "/memory.stat")) {
        const char* inactive = group.version2 ? "inactive_file" : "total_inactive_file";
        const char* active = group.version2 ? "active_file" : "total_active_file";
        cache = Field(*stat, inactive).value_or(0) + Field(*stat, active).value_or(0);
    }
    const std::uint64_t used = *usage - std::min(*usage, cache);
    return *limit > used ? *limit - used : 0;
}

} // namespace

std::optional<std::uint64_t> AvailableMemoryBytes() {
    std::optional<std::uint64_t> available;
    const auto consider = [&available](std::optional<std::uint64_t> bytes) {
        if (bytes) {
            available = std::min(available.value_or(*bytes), *bytes);
        }
    };
    if (const std::optional<std::string> meminfo = ReadSmallFile("/proc/meminfo")) {
        if (const std::optional<std::uint64_t> kib = Field(*meminfo, "MemAvailable")) {
            consider(*kib * 1024);
        }
    }
    if (const std::optional<MemoryGroup> group = FindMemoryGroup()) {
        // The group's own limit, then every group above it up to the top of the mount.
        std::string folder = group->folder;
        for (;;) {
            consider(LeftUnderLimit(*group, folder));
            const std::size_t slash = folder.rfind('/');
            if (folder.size() <= group->mountPoint.size() || slash == std::string::npos) {
                break;
            }
            folder.erase(slash);
        }
    }
    return available;
}

} // namespace Tallyforge
