/*
 * aclValue and aclText are inverses for whole entries: aclText reads the layout that aclValue
 * writes, skipping the 4-byte header without checking the version. For example,
 * aclValue({{kUserObj, 6}, {kUser, 4, 65534}}) is 4 + 2 × 8 = 20 bytes, and aclText turns it back
 * into "u::rw-,u:65534:r--".
 */
#pragma once
// POSIX access ACLs in the kernel's own form, the value of system.posix_acl_access: a version,
// then (tag, permissions, id) for each entry, little-endian. Made from entries, and shown as
// getfacl would show them.

#include <QByteArray>
#include <QByteArrayList>
#include <QtEndian>

#include <initializer_list>
#include <map>

namespace Tallyforge {

enum AclTag : quint16 {
    kUserObj = 0x01,
    kUser = 0x02,
    kGroupObj = 0x04,
    kGroup = 0x08,
    kMask = 0x10,
    kOther = 0x20
};
struct AclEntry {
    AclTag tag;
    quint16 permissions;
    // Entries built without an id keep this default; aclText prints the id only for kUser and
    // kGroup, so the default never shows.
    quint32 id = 0xFFFFFFFF;
};

inline QByteArray aclValue(std::initializer_list<AclEntry> entries) {
    QByteArray value(4, '\0');
    // The header is a 32-bit version word, here 2, followed by the entries.
    qToLittleEndian<quint32>(2, value.data());
    for (const AclEntry& entry : entries) {
        char bytes[8];
        qToLittleEndian<quint16>(entry.tag, bytes);
        qToLittleEndian<quint16>(entry.permissions, bytes + 2);
        qToLittleEndian<quint32>(entry.id, bytes + 4);
        value.append(bytes, 8);
    }
    return value;
}

// "u::rw-,u:65534:r--,g::---,m::r--,o::---", as getfacl would show it.
inline QByteArray aclText(const QByteArray& value) {
    QByteArrayList parts;
    // The loop stops when fewer than 8 bytes remain, so any trailing bytes that do not make a
    // whole entry are ignored.
    for (qsizetype at = 4; at + 8 <= value.size(); at += 8) {
        const auto tag = qFromLittleEndian<quint16>(value.constData() + at);
        const auto permissions = qFromLittleEndian<quint16>(value.constData() + at + 2);
        const auto id = qFromLittleEndian<quint32>(value.constData() + at + 4);
        const std::map<quint16, const char*> names = {{kUserObj, "u:"},  {kUser, "u:"},
                                                      {kGroupObj, "g:"}, {kGroup, "g:"},
                                                      {kMask, "m:"},     {kOther, "o:"}};
        const auto name = names.find(tag);
        // An unknown tag shows as its number, so tag 64 with no permissions reads "?64::---".
        QByteArray part =
            name == names.end() ? "?" + QByteArray::number(tag) + ":" : QByteArray(name->second);
        if (tag == kUser || tag == kGroup) {
            part += QByteArray::number(id);
        }
        part += ':';
        // Only the low three bits count, 4 for r, 2 for w and 1 for x, so 6 gives "rw-". Any
        // higher bits are dropped.
        part += permissions & 4 ? 'r' : '-';
        part += permissions & 2 ? 'w' : '-';
        part += permissions & 1 ? 'x' : '-';
        parts.append(part);
    }
    return parts.join(',');
}

} // namespace Tallyforge
