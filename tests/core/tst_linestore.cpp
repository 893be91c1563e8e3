// The line store: how file bytes become lines and lines become file bytes, and that editing one
// line leaves every other line alone.

#include "core/exceptions.h"
#include "core/linestore.h"
#include "tests/support/messageof.h"
#include "tests/support/rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace Tallyforge;

namespace {

using namespace std::string_literals; // "\0"s keeps the NUL bytes in the texts below

using Lines = std::vector<std::string>;

ByteBuffer bufferOf(const std::string& bytes) {
    ByteBuffer buffer(bytes.size());
    if (!bytes.empty()) {
        std::memcpy(buffer.data(), bytes.data(), buffer.size());
    }
    return buffer;
}

// The file text as a save hands it out, pieces joined.
std::string fileTextOf(const LineStore& store, std::size_t pieceSize = 4096) {
    std::string text;
    store.WriteFileText(pieceSize, [&text](const char* bytes, std::size_t size) {
        text.append(bytes, size);
        return true;
    });
    return text;
}

Lines linesOf(const LineStore& store) {
    Lines lines;
    for (std::size_t i = 0; i < store.size(); ++i) {
        lines.emplace_back(store.Line(i));
    }
    return lines;
}

std::string allBytesExceptBreaksAndNul() {
    std::string bytes;
    for (int b = 1; b < 256; ++b) {
        if (b != '\r' && b != '\n') {
            bytes += static_cast<char>(b);
        }
    }
    return bytes;
}

// The breaks of the lines as the store holds them, one letter a line: W for CR LF, L for LF, C
// for CR, - for none.
std::string breaksOf(const LineStore& store) {
    std::string letters;
    for (std::size_t i = 0; i < store.size(); ++i) {
        letters += "-WLC"[static_cast<int>(store.Break(i))];
    }
    return letters;
}

// A save writes what was loaded, byte for byte, up to a NUL byte: every line with the break it
// was read with, and a last line without one as it was.
TEST(LineStore, ReadAndWriteRules) {
    const std::string any = allBytesExceptBreaksAndNul();
    const struct {
        const char* name;
        std::string text;
        Lines lines;
        std::string breaks;
        std::size_t nulLine; // the line in which a NUL byte ended the text; 0: none
        std::string saved;   // what a save writes: the text up to its NUL byte
    } rows[] = {
        {"CR LF", "a\r\nb\r\n", {"a", "b"}, "WW", 0, "a\r\nb\r\n"},
        {"lone LF", "a\nb\n", {"a", "b"}, "LL", 0, "a\nb\n"},
        {"lone CR", "a\rb\r", {"a", "b"}, "CC", 0, "a\rb\r"},
        {"mixed breaks count one each",
         "a\r\nb\nc\rd",
         {"a", "b", "c", "d"},
         "WLC-",
         0,
         "a\r\nb\nc\rd"},
        {"LF CR is a break then an empty line", "a\n\rb", {"a", "", "b"}, "LC-", 0, "a\n\rb"},
        {"LF CR LF", "a\n\r\nb\n", {"a", "", "b"}, "LWL", 0, "a\n\r\nb\n"},
        {"CR LF CR LF", "a\r\n\r\nb", {"a", "", "b"}, "WW-", 0, "a\r\n\r\nb"},
        {"CR CR is two breaks", "a\r\rb", {"a", "", "b"}, "CC-", 0, "a\r\rb"},
        {"no final break", "a\r\nb", {"a", "b"}, "W-", 0, "a\r\nb"},
        {"LF file without a final break", "a\nb", {"a", "b"}, "L-", 0, "a\nb"},
        {"one final break adds no line", "a\r\n", {"a"}, "W", 0, "a\r\n"},
        {"two final breaks add one empty line", "a\r\n\r\n", {"a", ""}, "WW", 0, "a\r\n\r\n"},
        {"two final lone LF", "a\n\n", {"a", ""}, "LL", 0, "a\n\n"},
        {"final CR", "a\nb\r", {"a", "b"}, "LC", 0, "a\nb\r"},
        {"empty file", "", {}, "", 0, ""},
        {"only CR LF", "\r\n", {""}, "W", 0, "\r\n"},
        {"only LF", "\n", {""}, "L", 0, "\n"},
        {"only CR", "\r", {""}, "C", 0, "\r"},
        {"only LF CR", "\n\r", {"", ""}, "LC", 0, "\n\r"},
        {"NUL in the middle ends the text", "a\r\nb\0c\r\nd\r\n"s, {"a", "b"}, "W-", 2, "a\r\nb"},
        {"NUL first gives nothing", "\0a\r\n"s, {}, "", 1, ""},
        {"NUL right after a break", "a\n\0b\n"s, {"a"}, "L", 2, "a\n"},
        {"NUL between CR and LF", "a\r\0\nb"s, {"a"}, "C", 2, "a\r"},
        {"bytes 0x80 to 0xFF",
         "\x80\xA0\xFF\r\n\xE9t\xE9",
         {"\x80\xA0\xFF", "\xE9t\xE9"},
         "W-",
         0,
         "\x80\xA0\xFF\r\n\xE9t\xE9"},
        {"tabs and control bytes stay",
         "\ta,\x01\x1F\x7F\t\r\n",
         {"\ta,\x01\x1F\x7F\t"},
         "W",
         0,
         "\ta,\x01\x1F\x7F\t\r\n"},
        {"byte-order mark kept",
         "\xEF\xBB\xBF// x\r\n1,A",
         {"\xEF\xBB\xBF// x", "1,A"},
         "W-",
         0,
         "\xEF\xBB\xBF// x\r\n1,A"},
        {"every other byte value", any + "\n" + any, {any, any}, "L-", 0, any + "\n" + any},
    };
    forEachRow(rows, [&](const auto& row) {
        std::size_t foundNul = 99;
        const LineStore store = LineStore::FromFileText(bufferOf(row.text), &foundNul);
        EXPECT_EQ(linesOf(store), row.lines);
        EXPECT_EQ(breaksOf(store), row.breaks);
        EXPECT_EQ(foundNul, row.nulLine);
        EXPECT_EQ(fileTextOf(store), row.saved);
        EXPECT_EQ(fileTextOf(store, 1), row.saved);
        EXPECT_EQ(store.FileTextSize(), row.saved.size());
    });
}

// A save takes the text piece by piece; the pieces must join to exactly the file text, each no
// larger than asked, replaced and empty lines included.
TEST(LineStore, FileTextInPieces) {
    const struct {
        const char* name;
        std::size_t pieceSize;
    } rows[] = {
        {"one byte", 1},
        {"CR LF split across pieces", 3},
        {"shorter than the long line", 7},
        {"exactly one line and its break", 12},
        {"larger than the text", 4096},
    };
    forEachRow(rows, [&](const auto& row) {
        LineStore store = LineStore::FromFileText(
            bufferOf("1101,Sword\r\n\r\n// a comment that runs long\n502\r\n"));
        store.ReplaceLine(3, "502,Orange Potion");
        store.ReplaceLine(1, "");
        std::string text;
        bool oversized = false;
        const bool whole =
            store.WriteFileText(row.pieceSize, [&](const char* bytes, std::size_t size) {
                oversized = oversized || size == 0 || size > row.pieceSize;
                text.append(bytes, size);
                return true;
            });
        EXPECT_TRUE(whole);
        EXPECT_FALSE(oversized);
        EXPECT_EQ(text, "1101,Sword\r\n\r\n// a comment that runs long\n502,Orange Potion\r\n");
        EXPECT_EQ(store.FileTextSize(), text.size());
    });
}

// A write that fails (a full disk) ends the text there: no piece is handed out after it.
TEST(LineStore, WriterStopsTheText) {
    const LineStore store = LineStore::FromFileText(bufferOf("aaaa\nbbbb\ncccc\n"));
    int calls = 0;
    const bool whole = store.WriteFileText(4, [&calls](const char*, std::size_t) {
        ++calls;
        return calls < 2;
    });
    EXPECT_FALSE(whole);
    EXPECT_EQ(calls, 2);
}

// The break search looks at blocks of bytes; a break must be found wherever it falls in one.
TEST(LineStore, BreakFoundAtEveryOffset) {
    const struct {
        const char* name;
        const char* bytes;
    } breaks[] = {{"CR", "\r"}, {"LF", "\n"}, {"CR LF", "\r\n"}};
    for (std::size_t length = 0; length < 70; ++length) {
        for (const auto& [name, brk] : breaks) {
            SCOPED_TRACE(std::string(name) + " after " + std::to_string(length) + " bytes");
            const std::string first(length, 'x');
            const std::string second(70 - length, 'y');
            const LineStore store =
                LineStore::FromFileText(bufferOf(first + brk + second + brk + "z"));
            EXPECT_EQ(linesOf(store), (Lines{first, second, "z"}));
        }
    }
}

// Large enough that text and index both sit in the huge-page mappings.
TEST(LineStore, ManyLinesKeepOrder) {
    const char* breaks[] = {"\r\n", "\n", "\r"};
    std::string text;
    const std::size_t count = 200000;
    for (std::size_t i = 0; i < count; ++i) {
        text += "1" + std::to_string(i) + ",Item" + breaks[i % 3];
    }
    const LineStore store = LineStore::FromFileText(bufferOf(text));
    ASSERT_EQ(store.size(), count);
    for (std::size_t i :
         {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{99999}, count - 1}) {
        EXPECT_EQ(store.Line(i), "1" + std::to_string(i) + ",Item");
    }
}

TEST(LineStore, ReplaceKeepsOthers) {
    LineStore store = LineStore::FromFileText(bufferOf("501,Red Potion\n// heal\r502,Orange"));
    store.ReplaceLine(1, "// healing items");
    const std::string_view replaced = store.Line(1);
    store.ReplaceLine(0, "");
    store.ReplaceLine(2, "502,Orange Potion");
    store.ReplaceLine(2, "502,Yellow Potion");

    EXPECT_EQ(linesOf(store), (Lines{"", "// healing items", "502,Yellow Potion"}));
    // Views of a replaced line survive replacements of other lines.
    EXPECT_EQ(replaced, "// healing items");
    // Each replaced line keeps its break, the last its lack of one.
    EXPECT_EQ(fileTextOf(store), "\n// healing items\r502,Yellow Potion");
    EXPECT_EQ(store.FileTextSize(), fileTextOf(store).size());
}

// Inserting and removing lines at either end and between: the other lines keep their bytes
// and order, replaced and inserted lines included, and the file text follows.
TEST(LineStore, InsertAndErase) {
    const struct {
        const char* name;
        std::function<void(LineStore&)> edit;
        Lines expected;
    } rows[] = {
        {"insert before the first",
         [](LineStore& s) { s.InsertLine(0, "500,New", LineBreak::CrLf); },
         {"500,New", "501,Red", "// heal", "502,Orange"}},
        {"insert in the middle",
         [](LineStore& s) { s.InsertLine(2, "", LineBreak::CrLf); },
         {"501,Red", "// heal", "", "502,Orange"}},
        {"insert at the end",
         [](LineStore& s) { s.InsertLine(3, "503,Yellow", LineBreak::CrLf); },
         {"501,Red", "// heal", "502,Orange", "503,Yellow"}},
        {"erase the first", [](LineStore& s) { s.DeleteLine(0); }, {"// heal", "502,Orange"}},
        {"erase the middle", [](LineStore& s) { s.DeleteLine(1); }, {"501,Red", "502,Orange"}},
        {"erase the last", [](LineStore& s) { s.DeleteLine(2); }, {"501,Red", "// heal"}},
        {"erase every line",
         [](LineStore& s) { s.DeleteLine(0), s.DeleteLine(0), s.DeleteLine(0); },
         {}},
        {"erase an inserted line",
         [](LineStore& s) {
             s.InsertLine(1, "x", LineBreak::CrLf), s.InsertLine(2, "y", LineBreak::CrLf),
                 s.DeleteLine(1);
         },
         {"501,Red", "y", "// heal", "502,Orange"}},
        {"erase a replaced line, then replace the next",
         [](LineStore& s) {
             s.ReplaceLine(1, "// healing"), s.DeleteLine(1), s.ReplaceLine(1, "502,Pink");
         },
         {"501,Red", "502,Pink"}},
        {"replace an inserted line",
         [](LineStore& s) {
             s.InsertLine(0, "a", LineBreak::CrLf), s.ReplaceLine(0, "b"),
                 s.ReplaceLine(1, "501,Blue");
         },
         {"b", "501,Blue", "// heal", "502,Orange"}},
        {"many inserts, so the index grows more than once",
         [](LineStore& s) {
             for (int i = 0; i < 100; ++i) {
                 s.InsertLine(s.size(), std::to_string(i), LineBreak::CrLf);
             }
             for (int i = 0; i < 99; ++i) {
                 s.DeleteLine(3);
             }
             s.InsertLine(1, "first in", LineBreak::CrLf);
         },
         {"501,Red", "first in", "// heal", "502,Orange", "99"}},
    };
    forEachRow(rows, [](const auto& row) {
        LineStore store = LineStore::FromFileText(bufferOf("501,Red\r\n// heal\r\n502,Orange\r\n"));
        row.edit(store);
        EXPECT_EQ(linesOf(store), row.expected);
        std::string text;
        for (const std::string& line : row.expected) {
            text += line + "\r\n";
        }
        EXPECT_EQ(fileTextOf(store, 5), text);
        EXPECT_EQ(store.FileTextSize(), text.size());
    });
}

TEST(LineStore, InsertIntoEmpty) {
    LineStore store;
    store.InsertLine(0, "501,Red", LineBreak::Lf);
    store.InsertLine(0, "", LineBreak::Cr);
    EXPECT_EQ(linesOf(store), (Lines{"", "501,Red"}));
    EXPECT_EQ(fileTextOf(store), "\r501,Red\n");
}

// A line the user adds, as the editor adds it: with the breaks the store gives for that place.
void addLine(LineStore& store, std::size_t index, const std::string& text) {
    const LineStore::AddedBreaks breaks = store.BreaksForAddedLine(index);
    if (breaks.lineBefore) {
        store.SetBreak(index - 1, *breaks.lineBefore);
    }
    store.InsertLine(index, text, breaks.line);
}

// Lines the user adds take the break of their neighbour; after a last line without a break,
// that line takes the file's most used break and the new last line none; two lines never run
// together. Duplicates (the original's bytes after it) follow the same rule; a removed line
// takes its own break along.
TEST(LineStore, BreaksOfAddedAndRemovedLines) {
    const struct {
        const char* name;
        std::string text;
        std::function<void(LineStore&)> edit;
        std::string saved;
        LineBreak mostUsed;
    } rows[] = {
        {"LF file, in the middle", "1\n2\n3\n", [](LineStore& s) { addLine(s, 1, "new"); },
         "1\nnew\n2\n3\n", LineBreak::Lf},
        {"LF file, first line takes the next one's", "1\n2\n",
         [](LineStore& s) { addLine(s, 0, "new"); }, "new\n1\n2\n", LineBreak::Lf},
        {"CR file, at the end", "1\r2\r", [](LineStore& s) { addLine(s, 2, "new"); }, "1\r2\rnew\r",
         LineBreak::Cr},
        {"mixed: the line before decides, not the most used", "1\n2\n3\r\n4\n",
         [](LineStore& s) { addLine(s, 3, "new"); }, "1\n2\n3\r\nnew\r\n4\n", LineBreak::Lf},
        {"after a breakless last line: it takes the most used, the new one none", "1\r\n2\n3\n4",
         [](LineStore& s) { addLine(s, 4, "new"); }, "1\r\n2\n3\n4\nnew", LineBreak::Lf},
        {"after a breakless last line of a CR file", "1\r2",
         [](LineStore& s) { addLine(s, 2, "new"); }, "1\r2\rnew", LineBreak::Cr},
        {"after a breakless only line: CR LF", "1", [](LineStore& s) { addLine(s, 1, "new"); },
         "1\r\nnew", LineBreak::CrLf},
        {"before a breakless only line: the new one takes CR LF", "1",
         [](LineStore& s) { addLine(s, 0, "new"); }, "new\r\n1", LineBreak::CrLf},
        {"before the first of a breakless end", "1\n2", [](LineStore& s) { addLine(s, 0, "new"); },
         "new\n1\n2", LineBreak::Lf},
        {"as many CR LF as LF: CR LF", "1\n2\r\n3", [](LineStore& s) { addLine(s, 3, "new"); },
         "1\n2\r\n3\r\nnew", LineBreak::CrLf},
        {"as many LF as CR: LF", "1\r2\n3", [](LineStore& s) { addLine(s, 3, "new"); },
         "1\r2\n3\nnew", LineBreak::Lf},
        {"into an empty store: CR LF", "", [](LineStore& s) { addLine(s, 0, "new"); }, "new\r\n",
         LineBreak::CrLf},
        {"twice at a breakless end", "1\n2",
         [](LineStore& s) { addLine(s, 2, "x"), addLine(s, 3, "y"); }, "1\n2\nx\ny", LineBreak::Lf},
        {"duplicate keeps the original's break", "1\r\n2\n3\r",
         [](LineStore& s) { addLine(s, 2, std::string(s.Line(1))); }, "1\r\n2\n2\n3\r",
         LineBreak::Lf},
        {"duplicate of a breakless last line", "1\r2\r3",
         [](LineStore& s) { addLine(s, 3, std::string(s.Line(2))); }, "1\r2\r3\r3", LineBreak::Cr},
        {"delete takes the line's break along", "1\r\n2\n3\r",
         [](LineStore& s) { s.DeleteLine(1); }, "1\r\n3\r", LineBreak::CrLf},
        {"delete of a breakless last line leaves the one before with its break", "1\r\n2",
         [](LineStore& s) { s.DeleteLine(1); }, "1\r\n", LineBreak::CrLf},
        {"delete of a replaced line", "1\n2\r3\r",
         [](LineStore& s) { s.ReplaceLine(0, "one"), s.DeleteLine(0); }, "2\r3\r", LineBreak::Cr},
        {"the break of a loaded line changed, then changed back", "1\n2\n3\r",
         [](LineStore& s) { s.SetBreak(1, LineBreak::Cr), s.SetBreak(1, LineBreak::Lf); },
         "1\n2\n3\r", LineBreak::Lf},
        {"a replaced line keeps a changed break", "1\n2\n3\r",
         [](LineStore& s) { s.SetBreak(0, LineBreak::Cr), s.ReplaceLine(0, "one"); }, "one\r2\n3\r",
         LineBreak::Cr},
    };
    forEachRow(rows, [](const auto& row) {
        LineStore store = LineStore::FromFileText(bufferOf(row.text));
        row.edit(store);
        EXPECT_EQ(fileTextOf(store), row.saved);
        EXPECT_EQ(fileTextOf(store, 1), row.saved);
        EXPECT_EQ(store.FileTextSize(), row.saved.size());
        EXPECT_EQ(store.MostUsedBreak(), row.mostUsed);
    });
}

// The most used break follows every change, counted and not searched.
TEST(LineStore, MostUsedBreakFollowsEdits) {
    LineStore store = LineStore::FromFileText(bufferOf("1\r\n2\n3\n4\r\n5\r\n6\r"));
    EXPECT_EQ(store.MostUsedBreak(), LineBreak::CrLf); // three CR LF, two LF, one CR
    store.DeleteLine(0);
    EXPECT_EQ(store.MostUsedBreak(), LineBreak::CrLf); // two each: CR LF first
    store.SetBreak(3, LineBreak::Lf);
    EXPECT_EQ(store.MostUsedBreak(), LineBreak::Lf);
    store.InsertLine(0, "x", LineBreak::Cr);
    store.InsertLine(0, "y", LineBreak::Cr);
    EXPECT_EQ(store.MostUsedBreak(), LineBreak::Lf); // three LF, three CR: LF first
    store.InsertLine(5, "w", LineBreak::Cr);
    EXPECT_EQ(store.MostUsedBreak(), LineBreak::Cr);
    store.ReplaceLine(0, "z");
    EXPECT_EQ(store.MostUsedBreak(), LineBreak::Cr);
    store.DeleteLine(0);
    EXPECT_EQ(store.MostUsedBreak(), LineBreak::Lf);
}

// Every line that is not as loaded is visited once, replaced and inserted alike; a removed one
// is not, nor is a line as loaded.
TEST(LineStore, EditedLines) {
    LineStore store = LineStore::FromFileText(bufferOf("1\n2\n3\n"));
    store.ReplaceLine(0, "one");
    store.ReplaceLine(0, "uno");
    store.InsertLine(1, "", LineBreak::Lf);
    store.InsertLine(1, "gone", LineBreak::Lf);
    store.DeleteLine(1);
    store.SetBreak(3, LineBreak::Cr);
    Lines visited;
    store.ForEachEditedLine([&visited](std::string_view line) { visited.emplace_back(line); });
    std::sort(visited.begin(), visited.end());
    EXPECT_EQ(visited, (Lines{"", "3", "uno"}));
}

TEST(LineStore, IndexOutOfRange) {
    LineStore store = LineStore::FromFileText(bufferOf("a\r\nb\r\n"));
    EXPECT_EQ(messageOf<ERangeError>([&] { store.Line(2); }), "List index out of bounds (2)");
    EXPECT_THROW(store.ReplaceLine(2, "c"), ERangeError);
    EXPECT_THROW(store.DeleteLine(2), ERangeError);
    EXPECT_THROW(store.Break(2), ERangeError);
    EXPECT_THROW(store.SetBreak(2, LineBreak::Lf), ERangeError);
    EXPECT_THROW(store.BreaksForAddedLine(3), ERangeError);
    EXPECT_EQ(messageOf<ERangeError>([&] { store.InsertLine(3, "c", LineBreak::CrLf); }),
              "List index out of bounds (3)");
    EXPECT_EQ(linesOf(store), (Lines{"a", "b"}));
    EXPECT_THROW(LineStore().Line(0), ERangeError);
}

// Every byte of the asked size is usable, and shrinking keeps the bytes before the new end.
TEST(ByteBuffer, Sizes) {
    const std::size_t huge = std::size_t{2} << 20;
    const struct {
        const char* name;
        std::size_t size;
        ByteBuffer::Pages pages;
    } rows[] = {
        {"one byte", 1, ByteBuffer::Pages::OnFirstTouch},
        {"one small page", 4096, ByteBuffer::Pages::OnFirstTouch},
        {"just under a huge page", huge - 1, ByteBuffer::Pages::OnFirstTouch},
        {"one huge page", huge, ByteBuffer::Pages::OnFirstTouch},
        {"just over a huge page", huge + 1, ByteBuffer::Pages::OnFirstTouch},
        {"several huge pages", 5 * huge + 3, ByteBuffer::Pages::OnFirstTouch},
        {"one small page, mapped at once", 4096, ByteBuffer::Pages::MappedNow},
        {"several huge pages, mapped at once", 5 * huge + 3, ByteBuffer::Pages::MappedNow},
    };
    forEachRow(rows, [&](const auto& row) {
        ByteBuffer buffer(row.size, row.pages);
        ASSERT_EQ(buffer.size(), row.size);
        for (std::size_t i = 0; i < row.size; ++i) {
            buffer.data()[i] = static_cast<char>(i * 7);
        }
        const std::size_t half = buffer.size() / 2;
        buffer.Shrink(half);
        ASSERT_EQ(buffer.size(), half);
        std::size_t firstWrong = half;
        for (std::size_t i = 0; i < half && firstWrong == half; ++i) {
            if (buffer.data()[i] != static_cast<char>(i * 7)) {
                firstWrong = i;
            }
        }
        EXPECT_EQ(firstWrong, half) << "the first byte that changed";
        buffer.Shrink(half + 1);
        EXPECT_EQ(buffer.size(), half);
        buffer.Shrink(0);
        EXPECT_EQ(buffer.size(), std::size_t{0});
    });
}

TEST(ByteBuffer, Move) {
    ByteBuffer a(10);
    std::memcpy(a.data(), "0123456789", 10);
    ByteBuffer b(std::move(a));
    EXPECT_EQ(a.size(), std::size_t{0});
    EXPECT_EQ(a.data(), nullptr);
    ByteBuffer c(3);
    c = std::move(b);
    EXPECT_EQ(std::string(c.data(), c.size()), "0123456789");
    EXPECT_EQ(b.size(), std::size_t{0});
}

} // namespace

// Cutting a large text into lines tells how far it is, over both passes, never going back and
// ending at the whole; a progress call that throws stops the cutting with its exception.
TEST(LineStore, CuttingTellsHowFarItIs) {
    std::string text;
    for (int i = 0; text.size() < (std::size_t{20} << 20); ++i) {
        text += std::to_string(i) + ",Ember_Blade,Ember Blade,4,1200,600,80,,,,,,,,,,,,,{}\r\n";
    }
    std::vector<std::pair<std::uint64_t, std::uint64_t>> told;
    const LineStore store = LineStore::FromFileText(
        bufferOf(text), nullptr,
        [&told](std::uint64_t done, std::uint64_t total) { told.emplace_back(done, total); });
    ASSERT_GE(told.size(), 4u); // a few times in each pass of some 20 MiB
    for (std::size_t i = 0; i < told.size(); ++i) {
        EXPECT_EQ(told[i].second, 2 * text.size());
        if (i > 0) {
            EXPECT_GE(told[i].first, told[i - 1].first);
        }
    }
    EXPECT_EQ(told.back().first, 2 * text.size());
    EXPECT_LT(told[told.size() / 2].first, 2 * text.size()); // not all at the end
    EXPECT_EQ(store.Line(1).substr(0, 2), "1,");

    struct Stop {};
    EXPECT_THROW(LineStore::FromFileText(bufferOf(text), nullptr,
                                         [](std::uint64_t done, std::uint64_t total) {
                                             if (done * 2 >= total) {
                                                 throw Stop();
                                             }
                                         }),
                 Stop);
}
