// What selecting a record line leaves in it, field by field. Each row selects a previous line
// first (its fields and boxes are what the selection starts from), then the line, both by
// mouse clicks on the list, and compares the final line with the expected text written out.

#include "tests/editor/editordriver.h"

using namespace Tallyforge;

using namespace editortest;

namespace {

// Previous lines: no class or place box checked; all of them checked; only bits 0 and 1.
const char* const kNoBoxes = "1,Prev,Prev,3,9,9,9,9,9,9,9,,0,2,,9,9,9,9,{}";
const char* const kAllBoxes = "1,Prev,Prev,3,9,9,9,9,9,9,9,-1,0,2,65535,9,9,9,9,{}";
const char* const kBits01 = "1,Prev,Prev,3,9,9,9,9,9,9,9,3,0,2,,9,9,9,9,{}";

} // namespace

class TestSelection : public QObject {
    Q_OBJECT

private slots:
    void netEffect_data() {
        QTest::addColumn<QByteArray>("previous");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("stable"); // selecting the result again changes nothing

        auto row = [](const char* name, const char* previous, const QByteArray& line,
                      const QByteArray& expected, bool stable = true) {
            QTest::newRow(name) << QByteArray(previous) << line << expected << stable;
        };

        // Type: the drop-down's index goes back into the line.
        row("Type empty", kNoBoxes, "600,Stone,Stone,,10,5,1,,,,,,0,2,,,,,,{}",
            "600,Stone,Stone,-1,10,5,1,,,,,,0,2,,,,,,{}");
        row("Type 03", kNoBoxes, "600,Stone,Stone,03,10,5,1,,,,,,0,2,,,,,,{}",
            "600,Stone,Stone,3,10,5,1,,,,,,0,2,,,,,,{}");
        row("Type 0x3", kNoBoxes, "600,Stone,Stone,0x3,10,5,1,,,,,,0,2,,,,,,{}",
            "600,Stone,Stone,3,10,5,1,,,,,,0,2,,,,,,{}");
        row("Type 25 is no entry", kNoBoxes, "600,Stone,Stone,25,10,5,1,,,,,,0,2,,,,,,{}",
            "600,Stone,Stone,-1,10,5,1,,,,,,0,2,,,,,,{}");
        row("Type with a leading blank", kNoBoxes, "600,Stone,Stone, 4,10,5,1,,,,,,0,2,,,,,,{}",
            "600,Stone,Stone,4,10,5,1,,,,,,0,2,,,,,,{}");

        // Sex and Upper: their defaults for an empty field.
        row("Sex empty is For All", kNoBoxes, "600,Stone,Stone,3,10,5,1,,,,,,0,,,,,,,{}",
            "600,Stone,Stone,3,10,5,1,,,,,,0,2,,,,,,{}");
        row("Sex 7 is no entry", kNoBoxes, "600,Stone,Stone,3,10,5,1,,,,,,0,7,,,,,,{}",
            "600,Stone,Stone,3,10,5,1,,,,,,0,-1,,,,,,{}");
        row("Upper empty reads 0", kNoBoxes, "600,Stone,Stone,3,10,5,1,,,,,,,2,,,,,,{}",
            "600,Stone,Stone,3,10,5,1,,,,,,0,2,,,,,,{}");

        // Job: rewritten from the boxes only when a box changed during the selection.
        row("Job 0xFFFFFFFF after no box", kNoBoxes,
            "600,Cloak,Cloak,5,10,5,1,,,,,0xFFFFFFFF,0,2,,,,,,{}",
            "600,Cloak,Cloak,5,10,5,1,,,,,2147483647,0,2,,,,,,{}");
        row("Job 0xFFFFFFFF after all boxes", kAllBoxes,
            "600,Cloak,Cloak,5,10,5,1,,,,,0xFFFFFFFF,0,2,,,,,,{}",
            "600,Cloak,Cloak,5,10,5,1,,,,,0xFFFFFFFF,0,2,,,,,,{}");
        row("Job 0x3 when the boxes match", kBits01, "600,Cloak,Cloak,5,10,5,1,,,,,0x3,0,2,,,,,,{}",
            "600,Cloak,Cloak,5,10,5,1,,,,,0x3,0,2,,,,,,{}");
        row("Job 0 after some box", kBits01, "600,Cloak,Cloak,5,10,5,1,,,,,0,0,2,,,,,,{}",
            "600,Cloak,Cloak,5,10,5,1,,,,,,0,2,,,,,,{}");
        row("Job 0 after no box", kNoBoxes, "600,Cloak,Cloak,5,10,5,1,,,,,0,0,2,,,,,,{}",
            "600,Cloak,Cloak,5,10,5,1,,,,,0,0,2,,,,,,{}");

        // Place: above 32768 every box is checked.
        row("Place 40000", kNoBoxes, "600,Cloak,Cloak,5,10,5,1,,,,,,0,2,40000,,,,,{}",
            "600,Cloak,Cloak,5,10,5,1,,,,,,0,2,65535,,,,,{}");
        row("Place 33000", kNoBoxes, "600,Cloak,Cloak,5,10,5,1,,,,,,0,2,33000,,,,,{}",
            "600,Cloak,Cloak,5,10,5,1,,,,,,0,2,65535,,,,,{}");
        row("Place 40000 after all boxes", kAllBoxes,
            "600,Cloak,Cloak,5,10,5,1,,,,,,0,2,40000,,,,,{}",
            "600,Cloak,Cloak,5,10,5,1,,,,,,0,2,40000,,,,,{}");

        // Names and script are read whole, however long: a selection that cut them would cut
        // the line. What the line holds outside the twenty fields is lost.
        for (const int size : {30, 1500, 100000}) {
            const QByteArray name = QByteArray(size - 1, 'N') + "1";
            const QByteArray jname = QByteArray(size - 1, 'j') + "2";
            const QByteArray script = "{" + QByteArray(size - 2, 's') + "}";
            const QByteArray line =
                "6," + name + "," + jname + ",3,10,5,1,,,,,16514,0,2,34,,,,," + script;
            row(qPrintable(QString("NAME, JNAME and script of %1 bytes").arg(size)), kNoBoxes, line,
                line);
        }
        row("text between the 19th comma and the brace", kNoBoxes,
            "600,Stone,Stone,3,10,5,1,,,,,,0,2,,,,,7,junk,more{x}",
            "600,Stone,Stone,3,10,5,1,,,,,,0,2,,,,,7,{x}");
        row("fewer than 19 commas", kNoBoxes, "700,Short,Short,3",
            "700,Short,Short,3,,,,,,,,,0,2,,,,,,");
        row("no brace", kNoBoxes, "600,Stone,Stone,3,10,5,1,,,,,,0,2,,,,,7,tail",
            "600,Stone,Stone,3,10,5,1,,,,,,0,2,,,,,7,");
        row("brace only at the end", kNoBoxes, "600,Stone,Stone,3,10,5,1,,,,,,0,2,,,,,7,{",
            "600,Stone,Stone,3,10,5,1,,,,,,0,2,,,,,7,{");
        // The script starts at the first brace of the line, even one inside NAME: the result
        // holds a brace before its 19th comma again, so a second selection grows it further.
        row("brace inside NAME", kNoBoxes, "600,St{one,Stone,3,10,5,1,,,,,,0,2,,,,,,{x}",
            "600,St{one,Stone,3,10,5,1,,,,,,0,2,,,,,,{one,Stone,3,10,5,1,,,,,,0,2,,,,,,{x}", false);

        // Whether anything is rebuilt at all depends on what the controls held before.
        row("after a comment line", "// note", "800,Herb,Herb,03,1,1,1,,,,,,0,2,,,,,,{}",
            "800,Herb,Herb,3,1,1,1,,,,,,0,2,,,,,,{}");
        row("same line twice: no edit changes", "900,Twin,Twin,03,1,1,1,,,,,,0,2,,,,,,{}",
            "900,Twin,Twin,03,1,1,1,,,,,,0,2,,,,,,{}", "900,Twin,Twin,03,1,1,1,,,,,,0,2,,,,,,{}");
        // The first selection rewrote Job and Place from the boxes ("3", "16"); the second
        // writes "0x3" and "0x10" again, which rebuilds, while the boxes already match.
        row("same line twice with hex masks", "900,Twin,Twin,03,1,1,1,,,,,0x3,0,2,0x10,,,,,{}",
            "900,Twin,Twin,03,1,1,1,,,,,0x3,0,2,0x10,,,,,{}",
            "900,Twin,Twin,3,1,1,1,,,,,0x3,0,2,0x10,,,,,{}");
    }

    void netEffect() {
        QFETCH(QByteArray, previous);
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, expected);
        QFETCH(bool, stable);

        FormFixture f;
        f.load({previous.toStdString(), line.toStdString()});
        QVERIFY(f.show());
        f.clickLine(0);
        f.clickLine(1);

        QCOMPARE(f.form->ListBoxI->ItemIndex(), 1);
        QCOMPARE(reportsText(f), QByteArray());
        QCOMPARE(bytes(f.line(1)), expected);
        QCOMPARE(bytes(f.form->LEI_ITEM->Text()), expected);

        f.clickLine(1); // a click on the selected line reads it again
        QCOMPARE(reportsText(f), QByteArray());
        if (stable) {
            QCOMPARE(bytes(f.line(1)), expected);
        } else {
            QVERIFY(bytes(f.line(1)) != expected);
        }
        QCOMPARE(bytes(f.form->LEI_ITEM->Text()), bytes(f.line(1)));
    }
};

QTEST_MAIN(TestSelection)
#include "tst_selection.moc"
