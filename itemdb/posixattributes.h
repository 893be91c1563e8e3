#pragma once
// What a file carries beside its text on POSIX systems, and how a new file is given it: owner,
// group, mode with its special bits, extended attributes (the ACL among them) and the file
// attributes that chattr sets.

#include <QByteArray>

#include <sys/stat.h>

#include <optional>
#include <utility>
#include <vector>

namespace Tallyforge {

// Extended attributes by name, with their values. ACL entries are among them
// (system.posix_acl_access), so copying these copies the ACL as the kernel holds it.
using Attributes = std::vector<std::pair<QByteArray, QByteArray>>;

// Every attribute the caller may see, of the file at the path (not following a link) or of an
// open file. Empty on a failure; none at all where the file system has none.
std::optional<Attributes> AttributesOfPath(const QByteArray& path);
std::optional<Attributes> AttributesOf(int fd);

// The file attributes that chattr sets; none on a file system without them (tmpfs). Empty when
// they cannot be read.
std::optional<int> FileFlagsOf(int fd);

// Everything of a file that a new file replacing it must carry.
struct Carried {
    struct stat status {};
    Attributes attributes;
    int flags = 0;
};

// Gives the new file all the target carries. False when any of it cannot be had: then only a
// write in place keeps it.
bool TakeOver(int fd, const Carried& target);

// Puts back the mode and the attributes that a write into the file took, where the rights allow.
void PutBackWhatWritingTook(int fd, const Carried& target);

} // namespace Tallyforge
