// A selection that stops at a field it cannot convert: the error is reported, the line keeps
// exactly its text, the controls show nothing of the previously shown line, and a field edit
// changes just its own field.

#include "tests/editor/editordriver.h"

#include "flags/flagboxes.h"

using namespace Tallyforge;

using namespace editortest;

namespace {

// The previously selected line: every field differs from the line selected after it, so any
// of its values turning up there is seen. Job 1040 and Place 256 check some boxes.
const QByteArrayList kPrevious = {"111",  "Aname", "Ajname", "6",    "1111", "2222",         "3333",
                                  "4444", "5555",  "6666",   "7777", "1040", "15",           "1",
                                  "256",  "8888",  "9999",   "1",    "4242", "{ a script; }"};
// The line selected second, before one of its fields is made unreadable.
const QByteArrayList kSelected = {
    "222",  "Bname", "Bjname", "3", "1212", "2323", "3434", "4545", "5656", "6767",
    "7878", "2",     "0",      "0", "1",    "8989", "9898", "0",    "2424", "{ b script; }"};

QByteArray join(QByteArrayList fields) {
    const QByteArray script = fields.takeLast();
    return fields.join(',') + ',' + script;
}

// Fields 1 to 19 cut at the commas, then the script from the first brace.
QByteArrayList split(const QByteArray& line) {
    QByteArrayList fields;
    qsizetype from = 0;
    for (int n = 1; n <= 19; ++n) {
        const qsizetype comma = line.indexOf(',', from);
        fields << line.mid(from, comma < 0 ? -1 : comma - from);
        from = comma < 0 ? line.size() : comma + 1;
    }
    const qsizetype brace = line.indexOf('{');
    fields << (brace < 0 ? QByteArray() : line.mid(brace));
    return fields;
}

// The controls in field order (the drop-downs as their selected index).
QByteArrayList shown(const TForm1& form) {
    QByteArrayList values;
    for (const std::string& value : fieldorder::Values(form)) {
        values << QByteArray::fromStdString(value);
    }
    return values;
}

// Fails with the field's name when `line` holds a field of the previously selected line.
void expectNoPreviousValue(const QByteArrayList& fields, const char* when) {
    QCOMPARE(fields.size(), kPrevious.size());
    for (qsizetype n = 0; n < fields.size(); ++n) {
        QVERIFY2(fields[n] != kPrevious[n],
                 qPrintable(QString("%1: field %2 holds the previous line's %3")
                                .arg(when)
                                .arg(n + 1)
                                .arg(QString::fromLatin1(kPrevious[n]))));
    }
}

// One row of the failed selection: the line whose field `field` is unreadable, selected after
// `previous`.
struct FailedCase {
    int field;             // 1-based
    QByteArray report;     // what the failure reports
    int written;           // the controls of fields 1..written took the new line
    QByteArrayList fields; // the selected line's fields
    QByteArray previous;   // the line selected before
    QByteArray line;       // the selected line
};

// One report; the line as it was, not a mix of both lines; the controls reached show the new
// line and none of the others the previous one's.
void expectLineKeptAndOthersCleared(FormFixture& f, const FailedCase& c) {
    QCOMPARE(reportsText(f), c.report + '\n');
    QCOMPARE(f.form->ListBoxI->ItemIndex(), 1);
    QCOMPARE(bytes(f.line(1)), c.line);
    QCOMPARE(bytes(f.form->LEI_ITEM->Bytes()), c.line);
    QCOMPARE(bytes(f.line(0)), c.previous);

    const QByteArrayList controls = shown(*f.form);
    for (int n = 1; n <= c.written; ++n) {
        if (n != 4 && n != 14) { // drop-downs show an index, not the text
            QCOMPARE(controls[n - 1], c.fields[n - 1]);
        }
    }
    expectNoPreviousValue(controls, "controls");
    // A box group whose mask the selection did not finish setting is cleared, instead of
    // showing the previous line's mask.
    if (c.field <= 12) {
        QCOMPARE(ClassMaskFromBoxes(f.form->CBI_Class), 0);
    }
    QCOMPARE(PlaceMaskFromBoxes(f.form->CBI_Place), 0);
}

// A raw edit still stores. Clicking the line again shows it twice, once as the raw edit loses
// the focus and once as the click selects it: the same failure each time, the line kept.
// `edited` receives the edited line.
void expectRawEditStored(FormFixture& f, const FailedCase& c, QByteArray& edited) {
    typeAtEnd(f.form->LEI_ITEM, "!");
    edited = bytes(f.form->LEI_ITEM->Bytes());
    QCOMPARE(edited, c.line + '!');
    QCOMPARE(bytes(f.line(1)), edited);
    f.clickLine(1);
    QCOMPARE(reportsText(f), c.report + '\n' + c.report + '\n' + c.report + '\n');
    QCOMPARE(bytes(f.line(1)), edited);
}

// Field edits, box clicks and a drop-down change each change just their own field: the fields
// the selection read, and the ones edited, come from the controls; every other field keeps the
// line's own text, so nothing of the previous line turns up.
void expectFieldEditsChangeTheirFields(FormFixture& f, const FailedCase& c,
                                       const QByteArray& edited) {
    typeAtEnd(f.form->LEI_WLV, "1");
    typeAtEnd(f.form->LEI_PRICE, "2");
    clickBox(f.form->CBI_Class[3]);
    clickBox(f.form->CBI_Place[1]);
    clickOn(f.form->CBI_SEX);
    QTest::keyClick(f.form->CBI_SEX, Qt::Key_Down);
    const QByteArrayList now = shown(*f.form);
    QByteArrayList expected = split(edited);
    for (int n : {5, 12, 14, 15, 16}) { // Price, Job, Sex, Place, Weapon Level
        expected[n - 1] = now[n - 1];
    }
    for (int n = 1; n <= c.written; ++n) {
        expected[n - 1] = now[n - 1];
    }
    QCOMPARE(bytes(f.line(1)), join(expected));
    QCOMPARE(split(bytes(f.line(1)))[15], QByteArray("1"));
    QVERIFY(split(bytes(f.line(1)))[4].endsWith('2'));
    QCOMPARE(split(bytes(f.line(1)))[14], QByteArray("2")); // only the clicked place box
    QCOMPARE(bytes(f.form->LEI_ITEM->Bytes()), bytes(f.line(1)));
    QCOMPARE(bytes(f.line(0)), c.previous);
}

// Once the raw text is mended, clicking the line reads it whole and edits rebuild it; the line
// selected before is edited as usual.
void expectMendedLineReadWhole(FormFixture& f, const FailedCase& c) {
    QByteArrayList fields = c.fields;
    fields[c.field - 1] = kSelected[c.field - 1];
    const QByteArray mended = join(fields);
    retype(f.form->LEI_ITEM, QString::fromLatin1(mended));
    QCOMPARE(bytes(f.line(1)), mended);
    f.clickLine(1);
    QCOMPARE(f.reports.size(), std::size_t(3));
    QCOMPARE(bytes(f.line(1)), mended);
    QCOMPARE(shown(*f.form)[19], kSelected[19]);
    retype(f.form->LEI_VIEW, "55");
    fields[18] = "55";
    QCOMPARE(bytes(f.line(1)), join(fields));

    f.clickLine(0);
    QCOMPARE(bytes(f.line(0)), c.previous);
    retype(f.form->LEI_VIEW, "66");
    QByteArrayList previousEdited = kPrevious;
    previousEdited[18] = "66";
    QCOMPARE(bytes(f.line(0)), join(previousEdited));
    QCOMPARE(f.reports.size(), std::size_t(3));
}

} // namespace

class TestSelectionFailure : public QObject {
    Q_OBJECT

private slots:
    void failedSelection_data() {
        QTest::addColumn<int>("field"); // the unreadable field, 1-based
        QTest::addColumn<QByteArray>("bad");
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<int>("written"); // the controls of fields 1..written took the new line
        QTest::newRow("Type") << 4 << QByteArray("abc")
                              << QByteArray("'abc' is not a valid integer value.") << 3;
        QTest::newRow("Job") << 12 << QByteArray("zz")
                             << QByteArray("'zz' is not a valid integer value.") << 12;
        QTest::newRow("Upper") << 13 << QByteArray("abc")
                               << QByteArray("Could not convert variant of type (String) into type "
                                             "(Boolean)")
                               << 13;
        QTest::newRow("Sex") << 14 << QByteArray(" x")
                             << QByteArray("' x' is not a valid integer value.") << 13;
        QTest::newRow("Place") << 15 << QByteArray("p")
                               << QByteArray("'p' is not a valid integer value.") << 15;
    }

    void failedSelection() {
        QFETCH(int, field);
        QFETCH(QByteArray, bad);
        QFETCH(QByteArray, report);
        QFETCH(int, written);
        FailedCase c{field, report, written, kSelected, join(kPrevious), {}};
        c.fields[field - 1] = bad;
        c.line = join(c.fields);

        FormFixture f;
        f.load({c.previous.toStdString(), c.line.toStdString()});
        QVERIFY(f.show());
        f.clickLine(0);
        QCOMPARE(bytes(f.line(0)), c.previous);
        f.clickLine(1);

        expectLineKeptAndOthersCleared(f, c);
        QVERIFY(!QTest::currentTestFailed());
        QByteArray edited;
        expectRawEditStored(f, c, edited);
        QVERIFY(!QTest::currentTestFailed());
        expectFieldEditsChangeTheirFields(f, c, edited);
        QVERIFY(!QTest::currentTestFailed());
        expectMendedLineReadWhole(f, c);
    }

    // After a failed selection a field edit writes its own field: a "{" inside a field makes
    // the script start there, but editing field after field does not make the line grow. Once a
    // raw edit has mended the line, leaving the raw edit shows it, and field edits go on from
    // there.
    void fieldEditsKeepTheLinesOwnValues() {
        const std::string line = "300,Brace{Name,J,abc,5,6,7,8,9,10,11,,0,2,,,,,,{s}";
        FormFixture f;
        f.load({line});
        QVERIFY(f.show());
        f.clickLine(0);
        QCOMPARE(reportsText(f), QByteArray("'abc' is not a valid integer value.\n"));
        QCOMPARE(f.line(0), line);

        typeAtEnd(f.form->LEI_PRICE, "x");
        QCOMPARE(f.line(0), "300,Brace{Name,J,abc,x,6,7,8,9,10,11,,0,2,,,,,,{s}");
        typeAtEnd(f.form->LEI_PRICE, "y");
        typeAtEnd(f.form->LEI_WLV, "3");
        QCOMPARE(f.line(0), "300,Brace{Name,J,abc,xy,6,7,8,9,10,11,,0,2,,3,,,,{s}");

        retype(f.form->LEI_ITEM, "300,Plain,J,4,5,6,7,8,9,10,11,,0,2,,,,,,{t}");
        typeAtEnd(f.form->LEI_ELV, "9");
        QCOMPARE(QByteArray::fromStdString(f.line(0)),
                 QByteArray("300,Plain,J,4,5,6,7,8,9,10,11,,0,2,,,9,,,{t}"));
        QCOMPARE(f.form->LEI_PRICE->Bytes(), std::string("5"));
        QCOMPARE(f.reports.size(), std::size_t(1));
    }
};

QTEST_MAIN(TestSelectionFailure)
#include "tst_selectionfailure.moc"
