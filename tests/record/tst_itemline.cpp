// Item lines: which are comments, the fields and the script read from a line, and the line
// composed from twenty values. The cutting and the integer text underneath are checked in
// tst_scan.

#include "record/itemline.h"
#include "tests/support/rows.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

using namespace Tallyforge;

namespace {

// Turns an expected row written as one text into its parts between bars, in order. Starting from
// one empty part makes an empty text one empty part, and keeps a doubled or trailing bar as an
// empty part, so "a||b" gives three parts and n bars give n+1 parts.
std::vector<std::string> splitAtBars(const std::string& text) {
    std::vector<std::string> parts{""};
    for (const char c : text) {
        if (c == '|') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

// Nineteen fields and a script that holds a comma and blanks: the reads must keep "{ a,b; }"
// whole, and composing must give back the very same line.
const std::string kWorkedExample =
    "777,Test_Blade,Test Blade,4,100,50,60,25,0,1,2,6,0,2,2,1,10,1,3,{ a,b; }";
// Empty fields sit between adjacent commas: field 4 and fields 8 to 19 read as empty texts.
const std::string kPlain = "778,Plain,Plain,,10,5,1,,,,,,,,,,,,,{}";
// The comma inside the name cuts the line one field early. Field 3 reads " Long", each later field
// takes its left neighbour's value, and the 5 that stood twentieth falls between field 19 and the
// brace, where no field reads it.
const std::string kCommaInName =
    "779,Sword, Long,Long Sword,4,300,150,100,40,0,1,3,2,0,2,2,1,20,1,5,{}";
// Only four commas: field 5 runs to the end of the line and so reads "{ x; }", fields 6 to 19 read
// empty, and the script reads "{ x; }" again from the brace.
const std::string kShort = "780,Short,Short,3,{ x; }";
// The text "lost" stands between the nineteenth comma and the brace, so it belongs to no field and
// not to the script, which begins at the brace.
const std::string kJunkBeforeScript = "782,Junk,Junk,0,1,1,1,0,0,1,0,0,0,2,0,0,1,0,0,lost{ z; }";

TEST(ItemLine, IsCommentLine) {
    // A line is a comment exactly when it is empty or its first byte is a slash. A blank before
    // the slash makes it a record, and a line of blanks is not empty.
    const struct {
        const char* name;
        std::string line;
        bool comment;
    } rows[] = {
        {"empty", "", true},
        {"lone slash", "/", true},
        {"double slash", "// weapons", true},
        {"commented record", "/ 777,Test_Blade,Test Blade,4", true},
        {"blank before slash", " /777,Lead,Lead,0", false},
        {"only blanks", "   ", false},
        {"no comma", "abc", false},
        {"slash later", "a/b", false},
        {"record", kWorkedExample, false},
    };
    forEachRow(rows, [&](const auto& row) { EXPECT_EQ(IsCommentLine(row.line), row.comment); });
}

TEST(ItemLine, ReadFields) {
    // Fields are cut at commas and the script at the first brace, each from the whole line. So a
    // brace in the name starts the script there while the fields are still cut at commas, and a
    // line without a brace has an empty script.
    const struct {
        const char* name;
        std::string line;
        std::string fields; // fields 1..19 joined by '|'
        std::string script;
    } rows[] = {
        {"worked example", kWorkedExample,
         "777|Test_Blade|Test Blade|4|100|50|60|25|0|1|2|6|0|2|2|1|10|1|3", "{ a,b; }"},
        {"empty fields", kPlain, "778|Plain|Plain||10|5|1||||||||||||", "{}"},
        {"comma in name shifts later fields", kCommaInName,
         "779|Sword| Long|Long Sword|4|300|150|100|40|0|1|3|2|0|2|2|1|20|1", "{}"},
        {"names longer than 24 bytes are read whole",
         "791,ABCDEFGHIJKLMNOPQRSTUVWXYZ,\xe9p\xe9"
         "e_\xe0_deux_mains_tr\xe8s_lourde,"
         "3,1,1,1,0,0,1,0,0,0,2,0,0,1,0,0,{}",
         "791|ABCDEFGHIJKLMNOPQRSTUVWXYZ|\xe9p\xe9"
         "e_\xe0_deux_mains_tr\xe8s_lourde|"
         "3|1|1|1|0|0|1|0|0|0|2|0|0|1|0|0",
         "{}"},
        {"few commas run into the script", kShort, "780|Short|Short|3|{ x; }||||||||||||||",
         "{ x; }"},
        {"blank before slash is a record", " /777,Lead,Lead,0,1,1,1,0,0,1,0,0,0,2,0,0,1,0,0,{}",
         " /777|Lead|Lead|0|1|1|1|0|0|1|0|0|0|2|0|0|1|0|0", "{}"},
        {"brace in name starts the script",
         "781,Cur{ly,Curly,0,1,1,1,0,0,1,0,0,0,2,0,0,1,0,0,{ y; }",
         "781|Cur{ly|Curly|0|1|1|1|0|0|1|0|0|0|2|0|0|1|0|0",
         "{ly,Curly,0,1,1,1,0,0,1,0,0,0,2,0,0,1,0,0,{ y; }"},
        {"text before the brace belongs nowhere", kJunkBeforeScript,
         "782|Junk|Junk|0|1|1|1|0|0|1|0|0|0|2|0|0|1|0|0", "{ z; }"},
        {"no brace, no script", "783,Bare,Bare,0,1,1,1,0,0,1,0,0,0,2,0,0,1,0,0,plain",
         "783|Bare|Bare|0|1|1|1|0|0|1|0|0|0|2|0|0|1|0|0", ""},
        {"only brace is last", "784,Open,Open,0,1,1,1,0,0,1,0,0,0,2,0,0,1,0,0,{",
         "784|Open|Open|0|1|1|1|0|0|1|0|0|0|2|0|0|1|0|0", "{"},
        {"only blanks", "  ", "  ||||||||||||||||||", ""},
    };
    forEachRow(rows, [&](const auto& row) {
        const std::vector<std::string> expected = splitAtBars(row.fields);
        // Checks the row itself: a miscounted list of expected fields stops here instead of
        // indexing past the vector below.
        ASSERT_EQ(expected.size(), std::size_t{kFieldCount - 1});
        // Fields are numbered from one, so field `number` is compared with the part at number - 1.
        for (int number = FieldId; number < kScriptField; ++number) {
            SCOPED_TRACE("field " + std::to_string(number));
            EXPECT_EQ(ReadField(row.line, number), expected[static_cast<std::size_t>(number - 1)]);
        }
        EXPECT_EQ(ReadScript(row.line), row.script);
    });
}

TEST(ItemLine, ReadScript) {
    // Nineteen fields, each followed by its comma, so the script begins right after the last
    // comma.
    const std::string head = "790,Long,Long,0,1,1,1,0,0,1,0,0,0,2,0,0,1,0,0,";
    // Each script counts its two braces: 1 + 998 + 1 is 1000 bytes.
    const std::string script1000 = "{" + std::string(998, 's') + "}";
    const std::string script1500 = "{" + std::string(1498, 't') + "}";
    const std::string script100k = "{" + std::string(99998, 'u') + "}";
    // The script runs from the first brace to the end of the line. An inner closing brace does not
    // end it, and a line of just "{" is all script.
    const struct {
        const char* name;
        std::string line;
        std::string script;
    } rows[] = {
        {"1000 bytes kept whole", head + script1000, script1000},
        // A longer script is read whole: a cut one would lose its closing brace on the next
        // rebuild.
        {"1500 bytes kept whole", head + script1500, script1500},
        {"100000 bytes kept whole", head + script100k, script100k},
        {"lone brace line", "{", "{"},
        {"script with commas and braces", head + "{ if (a,b) { c; } }", "{ if (a,b) { c; } }"},
    };
    forEachRow(rows, [&](const auto& row) { EXPECT_EQ(ReadScript(row.line), row.script); });
}

TEST(ItemLine, ComposeLine) {
    // Each value is its own field number, "1" to "20", so the composed line shows where each field
    // lands.
    ItemFields numbered;
    for (std::size_t i = 0; i < numbered.size(); ++i) {
        numbered[i] = std::to_string(i + 1);
    }
    ItemFields withCommas;
    withCommas.fill("0");
    // Fields are numbered from one, so the name, which lands second in the line, sits at index
    // FieldName - 1. Values are joined as they stand, so the comma in "Sword, Long" is written as
    // a bare comma.
    withCommas[FieldName - 1] = "Sword, Long";
    withCommas[FieldType - 1] = "-1";
    withCommas[FieldScript - 1] = "{ a,b; }";
    // A script without braces is written as given: composing neither checks nor adds them.
    ItemFields noBraces;
    noBraces.fill("1");
    noBraces[FieldScript - 1] = "no braces";
    // Twenty empty values give just the nineteen commas between them.
    const struct {
        const char* name;
        ItemFields values;
        std::string line;
    } rows[] = {
        {"all empty", ItemFields{}, std::string(kFieldCount - 1, ',')},
        {"field order", numbered, "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20"},
        {"commas in values kept", withCommas,
         "0,Sword, Long,0,-1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,{ a,b; }"},
        {"script unchanged", noBraces, "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,no braces"},
    };
    forEachRow(rows, [&](const auto& row) { EXPECT_EQ(ComposeLine(row.values), row.line); });
}

TEST(ItemLine, ReadThenCompose) {
    // High bytes in the name and the script, a brace pair inside the script, and the text
    // "0xFFFFFFFF" in field 12. Values are kept as text, so each comes back byte for byte as
    // written.
    const std::string highBytes = "792,\xe9p\xe9"
                                  "e_\xe0_deux_mains_tr\xe8s_lourde,Blade,4,1,1,1,"
                                  "0,0,1,0,0xFFFFFFFF,0,2,2,0,1,0,0,{ \xab a,{b} \xbb }";
    // A script of 1 + 1400 = 1401 bytes with no closing brace: it reads to the end of the line and
    // comes back whole.
    const std::string longScript =
        "793,Long,Long,0,1,1,1,0,0,1,0,0,0,2,0,0,1,0,0,{" + std::string(1400, 'u');
    const struct {
        const char* name;
        std::string line;
        std::string composed;
    } rows[] = {
        // Well-formed lines come back unchanged.
        {"worked example", kWorkedExample, kWorkedExample},
        {"empty fields", kPlain, kPlain},
        {"long name, high bytes", highBytes, highBytes},
        // Lines that are not well formed come back in the editor's form.
        {"text before the brace is dropped", kJunkBeforeScript,
         "782,Junk,Junk,0,1,1,1,0,0,1,0,0,0,2,0,0,1,0,0,{ z; }"},
        {"comma in name drops field 20", kCommaInName,
         "779,Sword, Long,Long Sword,4,300,150,100,40,0,1,3,2,0,2,2,1,20,1,{}"},
        {"script read twice", kShort, "780,Short,Short,3,{ x; },,,,,,,,,,,,,,,{ x; }"},
        {"long script kept whole", longScript, longScript},
        {"empty line reads as twenty empty values", "", std::string(kFieldCount - 1, ',')},
    };
    // Each composed line is what ReadField and ReadScript give for that line, joined by commas.
    // kShort's field 5 and its script both read "{ x; }", so that text appears twice, and
    // kJunkBeforeScript's "lost" is in no value, so it is dropped.
    forEachRow(
        rows, [&](const auto& row) { EXPECT_EQ(ComposeLine(ReadValues(row.line)), row.composed); });
}

} // namespace

// A field takes its new value and no other byte of the line changes; a line too short for the
// field gets the commas it lacks, up to nineteen, before its script.
TEST(ItemLine, ReplaceField) {
    // Worked positions in this line: FieldPrice is field 5 (100 becomes 12345), FieldJob is field
    // 12 (0xFFFFFFFF emptied), FieldSex is the empty field 14, and FieldView is field 19. In each
    // case the bytes around the field stay as they were.
    const std::string well = "501,Cap,Cap,5,100,50,10,,,,,0xFFFFFFFF,,,4,1,1,1,1,{ a,b; }";
    // A field the line already has is replaced where it stands, with no commas added. A missing
    // field gets commas up to nineteen, put before the first brace, or at the end when there is
    // none. In "16,Br{ace,Brace" that brace lies in the name, so the commas split it and
    // "{ace,Brace" becomes the script.
    const struct {
        const char* name;
        std::string line;
        int field;
        std::string value;
        std::string replaced;
    } rows[] = {
        {"first field", well, FieldId, "9",
         "9,Cap,Cap,5,100,50,10,,,,,0xFFFFFFFF,,,4,1,1,1,1,{ a,b; }"},
        {"a middle field grows", well, FieldPrice, "12345",
         "501,Cap,Cap,5,12345,50,10,,,,,0xFFFFFFFF,,,4,1,1,1,1,{ a,b; }"},
        {"an empty field", well, FieldSex, "1",
         "501,Cap,Cap,5,100,50,10,,,,,0xFFFFFFFF,,1,4,1,1,1,1,{ a,b; }"},
        {"a field emptied", well, FieldJob, "",
         "501,Cap,Cap,5,100,50,10,,,,,,,,4,1,1,1,1,{ a,b; }"},
        {"the nineteenth field", well, FieldView, "77",
         "501,Cap,Cap,5,100,50,10,,,,,0xFFFFFFFF,,,4,1,1,1,77,{ a,b; }"},
        {"the script", well, FieldScript, "{}",
         "501,Cap,Cap,5,100,50,10,,,,,0xFFFFFFFF,,,4,1,1,1,1,{}"},
        {"text before the brace stays", "1,a,a,3,1,1,1,,,,,,0,2,,,,,7,junk{ b; }", FieldView, "9",
         "1,a,a,3,1,1,1,,,,,,0,2,,,,,9,junk{ b; }"},
        {"script after text before it", "1,a,a,3,1,1,1,,,,,,0,2,,,,,7,junk{ b; }", FieldScript,
         "{ c; }", "1,a,a,3,1,1,1,,,,,,0,2,,,,,7,junk{ c; }"},
        {"text after the twentieth field stays", "1,a,a,3,1,1,1,,,,,,0,2,,,,,7,tail,more",
         FieldPrice, "2", "1,a,a,3,2,1,1,,,,,,0,2,,,,,7,tail,more"},
        {"a script where there was none", "1,a,a,3,1,1,1,,,,,,0,2,,,,,7,tail", FieldScript, "{x}",
         "1,a,a,3,1,1,1,,,,,,0,2,,,,,7,tail{x}"},
        {"a brace in NAME", "1,B{r,a,3,1,1,1,,,,,,0,2,,,,,,{x}", FieldName, "B{rr",
         "1,B{rr,a,3,1,1,1,,,,,,0,2,,,,,,{x}"},
        {"a field after a brace in NAME", "1,B{r,a,3,1,1,1,,,,,,0,2,,,,,,{x}", FieldType, "5",
         "1,B{r,a,5,1,1,1,,,,,,0,2,,,,,,{x}"},
        {"short line: commas at the end", "506,Short,Short,3", FieldSell, "5",
         "506,Short,Short,3,,5,,,,,,,,,,,,,,"},
        {"short line: its script at the end", "506,Short,Short,3", FieldScript, "{x}",
         "506,Short,Short,3,,,,,,,,,,,,,,,,{x}"},
        {"short line: commas before its script", "780,Short,Short,3,{ x; }", FieldSell, "5",
         "780,Short,Short,3,,5,,,,,,,,,,,,,,{ x; }"},
        // Field 5 of this line is read as the whole script; typing over it types over that.
        {"short line: its last field is read as the script", "780,Short,Short,3,{ x; }", FieldPrice,
         "7", "780,Short,Short,3,7"},
        {"short line: a field read from inside its script", "780,Short,Short,3,{ x,y; }", FieldSell,
         "5", "780,Short,Short,3,{ x,5"},
        {"short line: a script of its own", "780,Short,Short,3,{ x; }", FieldScript, "{ y; }",
         "780,Short,Short,3,{ y; }"},
        {"short line, a brace inside NAME: a field", "16,Br{ace,Brace,2,1,1,1,,,,,,0,2,3", FieldLoc,
         "4", "16,Br{ace,Brace,2,1,1,1,,,,,,0,2,4"},
        {"short line, a brace inside NAME: the commas before it", "16,Br{ace,Brace", FieldPrice,
         "9", "16,Br,,,9,,,,,,,,,,,,,,,{ace,Brace"},
    };
    forEachRow(rows, [&](const auto& row) {
        EXPECT_EQ(ReplaceField(row.line, row.field, row.value), row.replaced);
        // The read-back cuts by commas, so it is checked only for the fields before the script. It
        // holds even where the field came from inside the script: "{ x,5" gives field 6 as "5".
        if (row.field != FieldScript) {
            EXPECT_EQ(ReadField(ReplaceField(row.line, row.field, row.value), row.field),
                      row.value);
        }
    });
}
