#pragma once
// The names of what a save leaves beside the file, or in the user's backups folder: the new text
// while it is written under a name of its own, and a backup copy of the old text, while it is
// written and once complete. Written once for every system, over the system's own names: bytes
// (UTF-8, mostly) on POSIX, UTF-16 on Windows. No Qt.
//
// A name is the file's name, cut where the whole would be too long for the file system, then
// what the leftover holds: "items.txt.tallyforge-new", "items.txt.tallyforge-backup", and in the
// user's folder, where files of the same name from many folders meet, the file's device and
// number too: "items.txt.2049-1183.tallyforge-backup". A name taken already is numbered:
// "items.txt.tallyforge-backup-2", up to kMostNumbered.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Tallyforge::LeftoverNames {

// How many numbered names of one kind a save tries, and a load looks for.
constexpr int kMostNumbered = 999;
// Room kept after a leftover's name for "-" and a number, when the name is taken already.
constexpr std::size_t kRoomForNumber = 4;

template <class Char> using Name = std::basic_string<Char>;

// A plain ASCII text as a name of the system's own characters.
template <class Char> Name<Char> Ascii(const char* text) {
    Name<Char> name;
    for (; *text != '\0'; ++text) {
        name.push_back(static_cast<Char>(*text));
    }
    return name;
}

template <class Char> Name<Char> NewTail() {
    return Ascii<Char>(".tallyforge-new");
}

template <class Char> Name<Char> BackupTail() {
    return Ascii<Char>(".tallyforge-backup");
}

// Whether a cut before this unit would split a character: a UTF-8 continuation byte, or the
// second half of a UTF-16 surrogate pair.
template <class Char> bool InsideCharacter(Char unit) {
    if constexpr (sizeof(Char) == 1) {
        return (static_cast<unsigned char>(unit) & 0xC0) == 0x80;
    } else {
        const auto value = static_cast<std::uint32_t>(unit);
        return value >= 0xDC00 && value <= 0xDFFF;
    }
}

// The start of a leftover's name: the file's name, cut where the name would be longer than
// `longest` units with `extra` units and a number after it, never inside a character.
template <class Char>
Name<Char> Stem(const Name<Char>& name, std::size_t longest, std::size_t extra) {
    const std::size_t room =
        longest > extra + kRoomForNumber ? longest - extra - kRoomForNumber : std::size_t{0};
    std::size_t keep = std::min(name.size(), room);
    while (keep > 0 && keep < name.size() && InsideCharacter(name[keep])) {
        --keep;
    }
    return name.substr(0, keep);
}

// The name itself for the first, with "-<number>" after it for the others.
template <class Char> Name<Char> Numbered(const Name<Char>& name, int number) {
    if (number == 1) {
        return name;
    }
    return name + static_cast<Char>('-') + Ascii<Char>(std::to_string(number).c_str());
}

// What tells the copies of files of the same name apart in the user's backups folder: the
// file's device and number.
template <class Char> Name<Char> FileMark(std::uint64_t device, std::uint64_t inode) {
    return Ascii<Char>(("." + std::to_string(device) + "-" + std::to_string(inode)).c_str());
}

// The new text, while it is written where files cannot be without a name.
template <class Char> Name<Char> NewTextName(const Name<Char>& name, std::size_t longest) {
    return Stem(name, longest, NewTail<Char>().size()) + NewTail<Char>();
}

// A complete backup copy: beside the file with no mark, in the user's folder with the file's.
template <class Char>
Name<Char> BackupName(const Name<Char>& name, std::size_t longest, const Name<Char>& mark = {}) {
    const Name<Char> tail = mark + BackupTail<Char>();
    return Stem(name, longest, tail.size()) + tail;
}

// A backup copy while it is written under a name: never the name of new text, which the next
// load would report as such, nor that of a complete copy.
template <class Char>
Name<Char> BackupWritingName(const Name<Char>& name, std::size_t longest,
                             const Name<Char>& mark = {}) {
    const Name<Char> tail = mark + BackupTail<Char>() + NewTail<Char>();
    return Stem(name, longest, tail.size()) + tail;
}

} // namespace Tallyforge::LeftoverNames
