// The conversion between bytes and text for the code pages most item DBs are written in: every
// byte string comes back byte for byte, known characters give their known bytes, characters
// outside are refused, and what would not come back shows as substitutes, one per byte.

#include "tests/support/rows.h"
#include "text/codepage.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace Tallyforge;

namespace {

// Each code page is built only the first time it is asked for, then kept in a function-local map
// for the rest of the process. The returned reference stays valid because inserting into a
// std::map does not move its existing nodes.
const CodePage& Page(int number) {
    static std::map<int, CodePage> built;
    auto found = built.find(number);
    if (found == built.end()) {
        found = built.emplace(number, CodePage::Build(number)).first;
    }
    return found->second;
}

#ifdef _WIN32
// The pair that, together with another pair, decodes to U+2550 but is not the one the platform's
// converter encodes back. The row that uses it expects these bytes to show as substitutes.
constexpr const char* kOtherPairOf2550 = "\xa2\xa4";
#else
constexpr const char* kOtherPairOf2550 = "\xf9\xf9";
#endif

// The first two tests walk every one of these pages; the table tests below use only some of them.
constexpr int kTested[] = {1252, 1251, 1250, 949, 932, 950, 936, 874, 1258, CodePage::kUtf8};

// Each byte is read as unsigned, so bytes from 0x80 up map to values 128 to 255 rather than
// negative ones, and each byte gives exactly one unit. For example, "\x81\x8d" gives two
// substitutes.
std::u16string Substitutes(std::string_view bytes) {
    std::u16string text;
    for (const char byte : bytes) {
        text.push_back(CodePage::Substitute(static_cast<unsigned char>(byte)));
    }
    return text;
}

TEST(CodePage, TheSystemHasEveryTestedCodePage) {
    for (const int number : kTested) {
        EXPECT_EQ(Page(number).Number(), number);
    }
}

// Zero is skipped in both positions because Encode refuses NUL (see the "NUL" row below). That
// leaves 255 single bytes and 255 × 255 pairs per page, and ASSERT stops at the first failure
// instead of reporting thousands.
TEST(CodePage, EveryByteAndEveryPairComesBack) {
    for (const int number : kTested) {
        SCOPED_TRACE(number);
        const CodePage& page = Page(number);
        // The first byte stays in place while the second is overwritten on each inner pass; `one`
        // is the first byte on its own.
        std::string bytes(2, '\0');
        for (unsigned first = 1; first < 256; ++first) {
            bytes[0] = static_cast<char>(first);
            const std::string one = bytes.substr(0, 1);
            ASSERT_EQ(page.Encode(page.Decode(one)), one) << first;
            for (unsigned second = 1; second < 256; ++second) {
                bytes[1] = static_cast<char>(second);
                const std::u16string text = page.Decode(bytes);
                ASSERT_EQ(page.Encode(text), bytes) << first << ' ' << second;
                // A character is shown only when it gives back its own bytes.
                for (const char16_t unit : text) {
                    // Substitutes stand for raw bytes and are skipped. Any other unit must encode
                    // to bytes found inside the pair: in 949, "\xbc\xf6" decodes to 수, which
                    // encodes back to "\xbc\xf6".
                    if (!CodePage::IsSubstitute(unit)) {
                        const std::optional<std::string> back =
                            page.Encode(std::u16string_view(&unit, 1));
                        ASSERT_TRUE(back && bytes.find(*back) != std::string::npos);
                    }
                }
            }
        }
    }
}

TEST(CodePage, KnownCharactersGiveTheirBytes) {
    const struct {
        const char* name;
        int number;
        std::u16string text;
        std::string bytes;
    } rows[] = {
        {"1252 punctuation", 1252, u"€’…", "\x80\x92\x85"},
        {"1252 letters", 1252, u"Café ÿ", "Caf\xe9 \xff"},
        {"1251 Cyrillic", 1251, u"Меч", "\xcc\xe5\xf7"},
        {"1251 capital and yo", 1251, u"ЖЁё", "\xc6\xa8\xb8"},
        {"1250 Polish", 1250, u"Łódź Ś", "\xa3\xf3\x64\x9f \x8c"},
        {"949 Hangul", 949, u"수행_증명서", "\xbc\xf6\xc7\xe0_\xc1\xf5\xb8\xed\xbc\xad"},
        {"949 extended Hangul", 949, u"똠", "\x8c\x63"},
        {"932 second byte is a brace", 932, u"日本", "\x93\xfa\x96\x7b"},
        {"932 half-width kana", 932, u"ｱ", "\xb1"},
        {"950 Chinese", 950, u"中文", "\xa4\xa4\xa4\xe5"},
        {"950 second byte is a backslash", 950, u"許", "\xb3\x5c"},
        {"UTF-8 beyond the BMP", CodePage::kUtf8, u"a😀", "a\xf0\x9f\x98\x80"},
    };
    // forEachRow traces each row's name, so a failure says which row it was. Each row is checked
    // in both directions.
    forEachRow(rows, [](const auto& row) {
        const CodePage& page = Page(row.number);
        EXPECT_EQ(page.Encode(row.text), row.bytes);
        EXPECT_EQ(page.Decode(row.bytes), row.text);
    });
}

// One character outside the page refuses the whole text: "abcЖ" gives std::nullopt, not the bytes
// of "abc".
TEST(CodePage, CharactersOutsideAreRefused) {
    const struct {
        const char* name;
        int number;
        std::u16string text;
    } rows[] = {
        {"Cyrillic in 1252", 1252, u"Меч"},
        {"one outside among known", 1252, u"abcЖ"},
        {"Polish in 1251", 1251, u"ł"},
        {"Cyrillic in 1250", 1250, u"Ж"},
        {"Thai in 949", 949, u"ก"},
        {"Hangul in 932", 932, u"수"},
        {"Hangul in 950", 950, u"수"},
        {"no look-alike: full-width A in 1252", 1252, u"Ａ"},
        {"no look-alike: yen in 949", 949, u"¥"},
        {"NUL", 1252, std::u16string(1, u'\0')},
        {"NUL's substitute", 949, std::u16string(1, CodePage::Substitute(0))},
        {"half a surrogate pair", CodePage::kUtf8, std::u16string(1, char16_t{0xD83D})},
    };
    forEachRow(rows,
               [](const auto& row) { EXPECT_EQ(Page(row.number).Encode(row.text), std::nullopt); });
}

// Decoding and then encoding gives back the original bytes even where the page has no character
// for them, because a substitute encodes to its own byte. In 949, "\xbc\xf6\xc7" shows as 수
// followed by one substitute for the lead byte that has nothing after it.
TEST(CodePage, BytesThatDoNotComeBackShowAsSubstitutes) {
    const struct {
        const char* name;
        int number;
        std::string bytes;
        std::u16string shown;
    } rows[] = {
        {"1252 leaves out five bytes", 1252, "\x81\x8d\x8f\x90\x9d",
         Substitutes("\x81\x8d\x8f\x90\x9d")},
        {"1251 leaves out 0x98", 1251, "a\x98", u"a" + Substitutes("\x98")},
        {"949 lone lead byte at the end", 949, "\xbc\xf6\xc7", u"수" + Substitutes("\xc7")},
        {"949 lead byte before a comma", 949, "\xbc,x", Substitutes("\xbc") + u",x"},
        {"932 NEC-selected pair converts back to another", 932, "\xed\x40",
         Substitutes("\xed\x40")},
        {"932 NEC special converts back to JIS", 932, "\x87\x90", Substitutes("\x87\x90")},
        // Two pairs give U+2550; glibc gives it back as A2A4, Windows as F9F9.
        {"950 duplicate box drawing", 950, kOtherPairOf2550, Substitutes(kOtherPairOf2550)},
        {"UTF-8 cut character", CodePage::kUtf8, "\xe2\x82", Substitutes("\xe2\x82")},
        {"UTF-8 of a substitute", CodePage::kUtf8, "\xef\x9d\x81", Substitutes("\xef\x9d\x81")},
        {"Latin-1 shows every byte", CodePage::kLatin1, "\x81\xff", u"\u0081\u00ff"},
    };
    forEachRow(rows, [](const auto& row) {
        // Latin-1 does not come from Page; it maps each byte to the character with the same
        // number, so it shows no substitutes.
        const CodePage& page =
            row.number == CodePage::kLatin1 ? CodePage::Latin1() : Page(row.number);
        EXPECT_EQ(page.Decode(row.bytes), row.shown);
        EXPECT_EQ(page.Encode(row.shown), row.bytes);
    });
}

TEST(CodePage, PairsAreMadeOnlyOfTheCodePagesLeadBytes) {
    const struct {
        const char* name;
        int number;
        std::string leads;
        std::string notLeads;
    } rows[] = {
        {"1252 has none", 1252, "", "\x81\xbc\xff"},
        {"949", 949, "\x81\xbc\xfd", "a{,\xff\x80"},
        {"932", 932, "\x81\x9f\xe0\xfc", "\xa1\xdf\x80\xfd"},
        {"950", 950, "\xa4\xf9", "\x80\xff"},
    };
    forEachRow(rows, [](const auto& row) {
        const auto& leads = Page(row.number).LeadBytes();
        for (const char byte : row.leads) {
            // Indexing through unsigned char puts bytes above 0x7F at 128 to 255, and int() makes
            // the message print a number instead of a raw byte. For 1252 the leads string is
            // empty, so only the notLeads loop checks anything.
            EXPECT_TRUE(leads[static_cast<unsigned char>(byte)])
                << int(static_cast<unsigned char>(byte));
        }
        for (const char byte : row.notLeads) {
            EXPECT_FALSE(leads[static_cast<unsigned char>(byte)])
                << int(static_cast<unsigned char>(byte));
        }
    });
}

} // namespace
