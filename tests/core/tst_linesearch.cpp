// Finding a text in the lines: which bytes fold without case, that a match in a double-byte
// code page starts at a character and never folds a second byte, and the order in which lines
// are searched, wrapping round to the selected line last.

#include "core/linesearch.h"
#include "tests/support/rows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace Tallyforge;

namespace {

LeadBytes singleByte() {
    return {};
}

// An invented double-byte code page shaped like Korean 949: 0x81-0xFE start a character of two
// bytes, whose second byte may be any of 0x41-0xFE, letters included.
LeadBytes koreanLike() {
    LeadBytes lead{};
    for (int b = 0x81; b <= 0xFE; ++b) {
        lead[static_cast<std::size_t>(b)] = true;
    }
    return lead;
}

TEST(LineSearch, FoundIn) {
    const LeadBytes single = singleByte();
    const LeadBytes korean = koreanLike();
    const struct {
        const char* name;
        std::string line;
        std::string text;
        bool matchCase;
        const LeadBytes& lead;
        bool found;
    } rows[] = {
        {"same case", "501,Red Potion,Red Potion", "Potion", true, single, true},
        {"other case, case matched", "501,Red Potion", "potion", true, single, false},
        {"other case, case free", "501,RED POTION", "potion", false, single, true},
        {"mixed case, case free", "501,rEd pOtIoN", "ReD PoTiOn", false, single, true},
        {"whole line", "501", "501", true, single, true},
        {"at the very end", "{ bonus bStr,1; }", "; }", true, single, true},
        {"text longer than the line", "50", "501", false, single, false},
        {"only a prefix is there", "501,Red Potio", "Potion", false, single, false},
        {"first try fails, a later place holds", "PoPoPotion", "potion", false, single, true},
        // Bytes that differ by 0x20 but are no letters A-Z never fold.
        {"brace and bracket", "{ heal; }", "[", false, single, false},
        {"at sign and grave", "a@b", "a`b", false, single, false},
        {"Latin-1 capital and small A grave", "\xC0", "\xE0", false, single, false},
        {"digits exact", "1201", "1201", false, single, true},
        {"in a comment", "// the potions heal", "POTIONS", false, single, true},
        // Single-byte code page: 0x81 starts no character, so the byte after it is a letter.
        {"single byte: a letter after 0x81",
         "\x81"
         "A",
         "a", false, single, true},
        // Double-byte: a character is a lead byte and the byte after it.
        {"double byte: the character itself", "x\xB0\xA1y", "\xB0\xA1", true, korean, true},
        {"double byte: across two characters",
         "\x81\xB0\xA1"
         "A",
         "\xB0\xA1", true, korean, false},
        {"double byte: across two, case free",
         "\x81\xB0\xA1"
         "A",
         "\xB0\xA1", false, korean, false},
        {"double byte: second byte is no letter to start at",
         "\x81"
         "A",
         "a", false, korean, false},
        {"double byte: second byte exact is no start either",
         "\x81"
         "A",
         "A", true, korean, false},
        {"double byte: the letter after the character",
         "\x81"
         "AA",
         "a", false, korean, true},
        {"double byte: second byte of the text not folded",
         "\x81"
         "a",
         "\x81"
         "A",
         false, korean, false},
        {"double byte: second byte of the text exact",
         "\x81"
         "A",
         "\x81"
         "A",
         false, korean, true},
        {"double byte: letter after it still folds",
         "\x81"
         "Ab",
         "\x81"
         "AB",
         false, korean, true},
        {"double byte: a start found after a walk",
         "\x81\x81\x81\x81"
         "k",
         "K", false, korean, true},
        {"double byte: a lead byte seen as second byte", "\x81\x81\xB0\xA1", "\x81\xB0", true,
         korean, false},
    };
    forEachRow(rows, [](const auto& row) {
        EXPECT_EQ(LineSearch(row.text, row.matchCase, row.lead).FoundIn(row.line), row.found);
    });
}

// A long line, so that the scan by sixteen bytes and its tail both meet the text.
TEST(LineSearch, LongLines) {
    const LeadBytes single = singleByte();
    for (std::size_t at = 0; at < 70; ++at) {
        std::string line(70, '.');
        line.replace(at, std::min<std::size_t>(3, 70 - at), std::string("NEW").substr(0, 70 - at));
        const bool whole = at + 3 <= 70;
        SCOPED_TRACE(at);
        EXPECT_EQ(LineSearch("new", false, single).FoundIn(line), whole);
        EXPECT_FALSE(LineSearch("new", true, single).FoundIn(line));
    }
}

LineStore storeOf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    ByteBuffer buffer(text.size());
    if (!text.empty()) {
        std::memcpy(buffer.data(), text.data(), text.size());
    }
    return LineStore::FromFileText(std::move(buffer));
}

TEST(LineSearch, FindLineOrder) {
    const LeadBytes single = singleByte();
    const LineStore lines = storeOf({"501,Apple", "// fruit", "502,Pineapple", "503,Banana"});
    const std::size_t none = lines.size();
    const struct {
        const char* name;
        std::string text;
        std::size_t from;
        bool forwards;
        std::optional<std::size_t> found;
    } rows[] = {
        {"forwards to the next", "apple", 0, true, 2},
        {"forwards wraps to the first", "apple", 2, true, 0},
        {"forwards reaches the selected line last", "fruit", 1, true, 1},
        {"forwards from the last line", "apple", 3, true, 0},
        {"backwards to the one before", "apple", 2, false, 0},
        {"backwards wraps to the last", "apple", 0, false, 2},
        {"backwards reaches the selected line last", "banana", 3, false, 3},
        {"nothing selected, forwards: the first", "apple", none, true, 0},
        {"nothing selected, backwards: the last", "apple", none, false, 2},
        {"nothing selected, the last line", "banana", none, true, 3},
        {"not there", "cherry", 1, true, std::nullopt},
        {"not there, backwards", "cherry", none, false, std::nullopt},
    };
    forEachRow(rows, [&](const auto& row) {
        EXPECT_EQ(LineSearch(row.text, false, single).FindLine(lines, row.from, row.forwards),
                  row.found);
    });
}

TEST(LineSearch, FindLineAfterEdits) {
    const LeadBytes single = singleByte();
    LineStore lines = storeOf({"501,Apple", "502,Pear", "503,Plum"});
    lines.DeleteLine(1); // the pear's bytes stay in the buffer, but not in a line
    lines.InsertLine(0, "500,Pearl", LineBreak::CrLf); // a new line before the others
    lines.ReplaceLine(2, "503,Prune");                 // the plum's bytes stay in the buffer too
    EXPECT_EQ(LineSearch("pear", false, single).FindLine(lines, 0, true), std::size_t{0});
    EXPECT_EQ(LineSearch("pear,", false, single).FindLine(lines, 0, true), std::nullopt);
    EXPECT_EQ(LineSearch("plum", false, single).FindLine(lines, 0, true), std::nullopt);
    EXPECT_EQ(LineSearch("prune", false, single).FindLine(lines, 0, false), std::size_t{2});
    EXPECT_EQ(LineSearch("x", false, single).FindLine(LineStore(), 0, true), std::nullopt);

    // A removed line between two as loaded: its bytes still lie between theirs.
    LineStore between = storeOf({"501,Apple", "502,Pear", "503,Plum"});
    between.DeleteLine(1);
    EXPECT_EQ(LineSearch("pear", false, single).FindLine(between, 0, true), std::nullopt);
    EXPECT_EQ(LineSearch("pear", false, single).FindLine(between, 1, false), std::nullopt);
    EXPECT_EQ(LineSearch("plum", false, single).FindLine(between, 0, true), std::size_t{1});
    EXPECT_EQ(LineSearch("503", false, single).FindLine(between, 1, false), std::size_t{1});
}

// Many lines: searches cross the blocks a search reads at a time, both ways, and meet lines
// replaced or inserted amid lines as loaded.
TEST(LineSearch, ManyLines) {
    const LeadBytes single = singleByte();
    std::vector<std::string> text;
    for (int i = 0; i < 10000; ++i) {
        text.push_back(std::to_string(40000 + i) + ",Plain_Item,Plain Item,3,10,5,1");
    }
    text[100] = "40100,Silver_Key,Silver Key,3,10,5,1";
    text[9000] = "49000,silver_key,silver key,3,10,5,1";
    LineStore lines = storeOf(text);
    lines.ReplaceLine(5000, "45000,Plain_Item,Plain Item,3,10,5,1,SILVER KEY");
    const struct {
        const char* name;
        std::size_t from;
        bool forwards;
        bool matchCase;
        std::optional<std::size_t> found;
    } rows[] = {
        {"forwards across blocks", 200, true, false, 5000},
        {"forwards past a replaced line", 5000, true, false, 9000},
        {"forwards wraps round", 9500, true, false, 100},
        {"backwards across blocks", 9500, false, false, 9000},
        {"backwards to a replaced line", 8999, false, false, 5000},
        {"backwards wraps round", 50, false, false, 9000},
        {"with case, forwards wraps to the same case", 9500, true, true, 9000},
        {"nothing selected, backwards", 10000, false, false, 9000},
    };
    const std::string key = "silver key";
    forEachRow(rows, [&](const auto& row) {
        const std::string wanted = row.matchCase ? "silver_key" : key;
        EXPECT_EQ(LineSearch(wanted, row.matchCase, single).FindLine(lines, row.from, row.forwards),
                  row.found);
    });
    lines.InsertLine(3, "40003,Inserted,SILVER KEY", LineBreak::Lf);
    EXPECT_EQ(LineSearch(key, false, single).FindLine(lines, 0, true), std::size_t{3});
    EXPECT_EQ(LineSearch(key, false, single).FindLine(lines, 3, true), std::size_t{101});
}

} // namespace
