#include "itemdb/posixattributes.h"

#include <QByteArrayList>

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>

namespace Tallyforge {

namespace {

constexpr mode_t kAllModeBits = 07777;
// The file attributes (chattr) that a user may set, and the one that only takes on an empty
// file; the others (extents, inline data) are the file system's own.
constexpr int kKeptFlags = FS_FL_USER_MODIFIABLE | FS_NOCOW_FL;

template <typename List, typename Get>
std::optional<Attributes> ReadAttributes(List list, Get get) {
    QByteArray names;
    for (;;) {
        const ssize_t size = list(nullptr, 0);
        if (size < 0) {
            return errno == ENOTSUP ? std::optional<Attributes>(Attributes())
                                    : std::optional<Attributes>();
        }
        names.resize(size);
        const ssize_t got = list(names.data(), static_cast<std::size_t>(names.size()));
        if (got >= 0) {
            names.truncate(got);
            break;
        }
        if (errno != ERANGE) {
            return std::nullopt; // ERANGE: the list grew meanwhile; ask again
        }
    }
    Attributes attributes;
    for (const QByteArray& name : names.split('\0')) {
        if (name.isEmpty()) {
            continue;
        }
        QByteArray value;
        ssize_t size;
        for (;;) {
            size = get(name.constData(), nullptr, 0);
            if (size < 0) {
                break;
            }
            value.resize(size);
            size = get(name.constData(), value.data(), static_cast<std::size_t>(value.size()));
            if (size >= 0 || errno != ERANGE) {
                break;
            }
        }
        if (size < 0) {
            if (errno == ENODATA) {
                continue; // removed meanwhile
            }
            return std::nullopt;
        }
        value.truncate(size);
        attributes.emplace_back(name, value);
    }
    return attributes;
}

bool HasName(const Attributes& attributes, const QByteArray& name) {
    return std::any_of(attributes.begin(), attributes.end(),
                       [&name](const auto& attribute) { return attribute.first == name; });
}

// Gives the file exactly these attributes: those it got on its own (an ACL inherited from the
// folder's default ACL, for one) go.
bool SetAttributes(int fd, const Attributes& wanted) {
    const std::optional<Attributes> present = AttributesOf(fd);
    if (!present) {
        return false;
    }
    for (const auto& [name, value] : *present) {
        if (!HasName(wanted, name) && ::fremovexattr(fd, name.constData()) != 0) {
            return false;
        }
    }
    for (const auto& [name, value] : wanted) {
        if (::fsetxattr(fd, name.constData(), value.constData(),
                        static_cast<std::size_t>(value.size()), 0) != 0) {
            return false;
        }
    }
    return true;
}

bool SetFlags(int fd, int wanted) {
    const std::optional<int> present = FileFlagsOf(fd);
    if (!present) {
        return false;
    }
    if ((*present & kKeptFlags) == (wanted & kKeptFlags)) {
        return true;
    }
    int flags = (*present & ~kKeptFlags) | (wanted & kKeptFlags);
    return ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0 &&
           (FileFlagsOf(fd).value_or(~wanted) & kKeptFlags) == (wanted & kKeptFlags);
}

} // namespace

// Without following a link: the name is the target's, which is no link.
std::optional<Attributes> AttributesOfPath(const QByteArray& path) {
    const char* p = path.constData();
    return ReadAttributes([p](char* list, std::size_t size) { return ::llistxattr(p, list, size); },
                          [p](const char* name, void* value, std::size_t size) {
                              return ::lgetxattr(p, name, value, size);
                          });
}

std::optional<Attributes> AttributesOf(int fd) {
    return ReadAttributes(
        [fd](char* list, std::size_t size) { return ::flistxattr(fd, list, size); },
        [fd](const char* name, void* value, std::size_t size) {
            return ::fgetxattr(fd, name, value, size);
        });
}

// The file attributes that chattr sets; none on a file system without them (tmpfs). Empty when
// they cannot be read.
std::optional<int> FileFlagsOf(int fd) {
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        return flags;
    }
    if (errno == ENOTTY || errno == ENOTSUP || errno == EINVAL || errno == ENOSYS) {
        return 0;
    }
    return std::nullopt;
}

// Gives the new file the target's owner, group, attributes, mode and file attributes, in the
// order that keeps each: a change of owner clears the set-id bits and file capabilities, and
// the mode comes after the attributes so that it is the target's own st_mode, special bits
// included (with an ACL, the group bits are its mask, which the ACL just copied carries the
// same). False when any of it cannot be had: then only a write in place keeps them.
bool TakeOver(int fd, const Carried& target) {
    const struct stat& old = target.status;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 || !SetAttributes(fd, target.attributes) ||
        ::fchmod(fd, old.st_mode & kAllModeBits) != 0 || !SetFlags(fd, target.flags)) {
        return false;
    }
    // Without the right to set them, the kernel drops the set-id bits without a word.
    struct stat now {};
    return ::fstat(fd, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
           (now.st_mode & kAllModeBits) == (old.st_mode & kAllModeBits);
}

// Puts back the mode and the attributes that a write took, where the rights allow.
void PutBackWhatWritingTook(int fd, const Carried& target) {
    struct stat now {};
    const mode_t mode = target.status.st_mode & kAllModeBits;
    if (::fstat(fd, &now) == 0 && (now.st_mode & kAllModeBits) != mode) {
        ::fchmod(fd, mode);
    }
    const std::optional<Attributes> present = AttributesOf(fd);
    for (const auto& [name, value] : target.attributes) {
        if (present && !HasName(*present, name)) {
            ::fsetxattr(fd, name.constData(), value.constData(),
                        static_cast<std::size_t>(value.size()), 0);
        }
    }
}

} // namespace Tallyforge
