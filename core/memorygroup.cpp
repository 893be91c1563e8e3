/*
 * Turns the texts of /proc/self/cgroup and /proc/self/mountinfo into the folder of the process's
 * memory group. MemoryCgroupPath takes the group's path from the cgroup lines, and
 * MountedMemoryGroup then finds a mount of that hierarchy and joins its mount point with the part
 * of the path below the mount's root.
 */
#include "core/memorygroup.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace Tallyforge {

namespace {

// getline drops a trailing empty part but keeps inner ones: "a,,b," gives "a", "", "b", and empty
// text gives no parts.
std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in{std::string(text)};
    while (std::getline(in, part, separator)) {
        parts.push_back(part);
    }
    return parts;
}

bool Contains(const std::vector<std::string>& words, const std::string& word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// mountinfo writes space, tab, newline and backslash in paths as octal escapes.
std::string UnescapeMountPath(const std::string& text) {
    std::string path;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            const std::string digits = text.substr(i + 1, 3);
            if (digits.size() == 3 && std::all_of(digits.begin(), digits.end(),
                                                  [](char c) { return c >= '0' && c <= '7'; })) {
                // "\040" gives the character of octal 040, a space, and the three digits are
                // skipped.
                path += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        path += text[i];
    }
    return path;
}

} // namespace

std::optional<CgroupPath> MemoryCgroupPath(std::string_view cgroupText) {
    std::optional<std::string> v1Path;
    std::optional<std::string> v2Path;
    for (const std::string& line : Split(cgroupText, '\n')) {
        const std::size_t first = line.find(':');
        // Only the first two colons split the line, so a path that holds colons is kept whole in
        // the rest.
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            continue;
        }
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        // When more than one line names the memory controller, the last one wins.
        if (Contains(Split(controllers, ','), "memory")) {
            v1Path = path;
        } else if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            v2Path = path;
        }
    }
    if (v1Path) {
        return CgroupPath{false, *v1Path};
    }
    if (v2Path) {
        return CgroupPath{true, *v2Path};
    }
    return std::nullopt;
}

std::optional<MemoryGroup> MountedMemoryGroup(std::string_view mountInfoText,
                                              const CgroupPath& group) {
    for (const std::string& line : Split(mountInfoText, '\n')) {
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos) {
            continue;
        }
        std::vector<std::string> left;
        // Runs of spaces would leave empty words, which are dropped so that the root stays at
        // index 3 and the mount point at index 4.
        for (const std::string& word : Split(std::string_view(line).substr(0, dash), ' ')) {
            if (!word.empty()) {
                left.push_back(word);
            }
        }
        const std::vector<std::string> right = Split(std::string_view(line).substr(dash + 3), ' ');
        if (left.size() < 5 || right.size() < 3) {
            continue;
        }
        const bool match = group.version2
                               ? right[0] == "cgroup2"
                               : right[0] == "cgroup" && Contains(Split(right[2], ','), "memory");
        if (!match) {
            continue;
        }
        const std::string root = UnescapeMountPath(left[3]);
        const std::string mountPoint = UnescapeMountPath(left[4]);
        std::string inside = group.path;
        if (root != "/") {
            if (inside.compare(0, root.size(), root) != 0) {
                continue; // another part of the tree is mounted here
            }
            // With root "/a" and group "/a/b", inside becomes "/b" and the folder is the mount
            // point plus "/b".
            inside.erase(0, root.size());
        }
        if (inside == "/") {
            // Leaves the folder equal to the mount point with no trailing slash, which is where
            // the caller's walk up the groups stops.
            inside.clear();
        }
        return MemoryGroup{group.version2, mountPoint, mountPoint + inside};
    }
    return std::nullopt;
}

} // namespace Tallyforge
