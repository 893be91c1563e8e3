// The names of a save's leftovers, for the bytes of a POSIX name and the UTF-16 of a Windows one
// alike: what each is called, where a long name is cut (never inside a character), and how a
// taken name is numbered.

#include "itemdb/leftovernames.h"

#include <gtest/gtest.h>

#include <string>

using namespace Tallyforge;
using namespace Tallyforge::LeftoverNames;

namespace {

enum class Kind { NewText, Backup, BackupWriting };

struct Row {
    const char* what;
    Kind kind;
    std::size_t longest;
    std::u16string name;     // the file's name, as UTF-16
    std::u16string mark;     // the file's mark in the user's folder, or none
    std::u16string expected; // the leftover's name, as UTF-16
};

template <class Char> Name<Char> Of(const std::u16string& text);

template <> Name<char16_t> Of(const std::u16string& text) {
    return text;
}

// UTF-8, as a POSIX name holds it.
template <> Name<char> Of(const std::u16string& text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        if (c < 0x80) {
            bytes += static_cast<char>(c);
        } else if (c < 0x800) {
            bytes += static_cast<char>(0xC0 | (c >> 6));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes += static_cast<char>(0xE0 | (c >> 12));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            bytes += static_cast<char>(0xF0 | (c >> 18));
            bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return bytes;
}

template <class Char> Name<Char> NameOf(const Row& row, std::size_t longest) {
    const Name<Char> name = Of<Char>(row.name);
    const Name<Char> mark = Of<Char>(row.mark);
    switch (row.kind) {
    case Kind::NewText:
        return NewTextName(name, longest);
    case Kind::Backup:
        return BackupName(name, longest, mark);
    case Kind::BackupWriting:
        return BackupWritingName(name, longest, mark);
    }
    return {};
}

const std::u16string k200a(200, u'a');

// `longest` counts the units of the system's names: bytes on POSIX, UTF-16 units on Windows.
// The rows whose cut falls on a character give it as it is in UTF-16, and as the same text in
// UTF-8 with its own longest.
const Row kRows[] = {
    {"new text", Kind::NewText, 255, u"items.txt", u"", u"items.txt.tallyforge-new"},
    {"backup beside", Kind::Backup, 255, u"items.txt", u"", u"items.txt.tallyforge-backup"},
    {"backup in the user's folder", Kind::Backup, 255, u"items.txt", u".2049-1183",
     u"items.txt.2049-1183.tallyforge-backup"},
    {"backup while written beside", Kind::BackupWriting, 255, u"items.txt", u"",
     u"items.txt.tallyforge-backup.tallyforge-new"},
    {"backup while written in the user's folder", Kind::BackupWriting, 255, u"items.txt",
     u".2049-1183", u"items.txt.2049-1183.tallyforge-backup.tallyforge-new"},
    // 255 - 15 (".tallyforge-new") - 4 (room for "-999") leaves 236 of the name.
    {"a long name is cut, with room for a number", Kind::NewText, 255,
     k200a + std::u16string(100, u'b'), u"", k200a + std::u16string(36, u'b') + u".tallyforge-new"},
    {"a name that fits exactly is not cut", Kind::Backup, 255, std::u16string(233, u'c'), u"",
     std::u16string(233, u'c') + u".tallyforge-backup"},
    {"a file system of short names leaves no room for the name", Kind::NewText, 16, u"items.txt",
     u"", u".tallyforge-new"},
};

template <class Char> void CheckRows() {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(NameOf<Char>(row, row.longest), Of<Char>(row.expected));
    }
}

} // namespace

TEST(LeftoverNames, NamedForWhatTheyHoldOnBothSystems) {
    CheckRows<char>();
    CheckRows<char16_t>();
}

// The cut never splits a character: a UTF-8 sequence on POSIX, a surrogate pair on Windows.
TEST(LeftoverNames, CutNeverInsideACharacter) {
    // 236 units of the name are kept (see above): "a" * 235 and then a character that needs more
    // than the one unit left.
    const std::u16string start(235, u'a');
    // U+1F4E6 (a package) is two UTF-16 units and four UTF-8 bytes; U+00E9 is two UTF-8 bytes.
    const std::u16string wide = start + u"\U0001F4E6" + u"tail";
    EXPECT_EQ(NewTextName(wide, 255), start + u".tallyforge-new");
    const std::string bytes = Of<char>(start + u"\u00E9" + u"tail");
    EXPECT_EQ(NewTextName(bytes, 255), Of<char>(start) + ".tallyforge-new");
    const std::string four = Of<char>(std::u16string(233, u'a') + u"\U0001F4E6" + u"tail");
    EXPECT_EQ(NewTextName(four, 255), Of<char>(std::u16string(233, u'a')) + ".tallyforge-new");
}

TEST(LeftoverNames, TakenNamesAreNumbered) {
    const std::string name = "items.txt.tallyforge-backup";
    EXPECT_EQ(Numbered(name, 1), name);
    EXPECT_EQ(Numbered(name, 2), name + "-2");
    EXPECT_EQ(Numbered(std::u16string(u"x"), kMostNumbered), u"x-999");
    EXPECT_EQ(FileMark<char>(2049, 1183), ".2049-1183");
}
