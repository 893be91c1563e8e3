// Selecting a line shows it and changes nothing: each row selects a previous line first (its
// fields and boxes are what the selection starts from), then the line, both by mouse clicks on
// the list. The line stays byte for byte as it was, the raw edit shows it, and every control
// shows what the line alone gives: the same as after selecting it next to a comment line.

#include "tests/editor/editordriver.h"

using namespace Tallyforge;

using namespace editortest;

namespace {

// Previous lines: no class or place box checked; all of them checked; only bits 0 and 1.
const char* const kNoBoxes = "1,Prev,Prev,3,9,9,9,9,9,9,9,,0,2,,9,9,9,9,{}";
const char* const kAllBoxes = "1,Prev,Prev,3,9,9,9,9,9,9,9,-1,15,2,65535,9,9,9,9,{}";
const char* const kBits01 = "1,Prev,Prev,3,9,9,9,9,9,9,9,3,0,2,,9,9,9,9,{}";

// Everything the controls show, but Check All, which stays as the user left it.
QStringList Shown(const TForm1& form) {
    QStringList shown;
    shown << QString::fromStdString(form.LEI_ITEM->Bytes());
    for (const char* name : fieldorder::kNames) {
        const QObject* control = form.findChild<QObject*>(QLatin1String(name));
        if (const auto* edit = qobject_cast<const Edit*>(control)) {
            shown << QLatin1String(name) + u'=' + QString::fromStdString(edit->Bytes());
        } else if (const auto* list = qobject_cast<const ComboBox*>(control)) {
            shown << QLatin1String(name) + u'=' + QString::number(list->ItemIndex());
        }
    }
    QString boxes;
    for (const CheckBox* box : form.CBI_Class) {
        boxes += box->Checked() ? u'1' : u'0';
    }
    boxes += u' ';
    for (const CheckBox* box : form.CBI_Place) {
        boxes += box->Checked() ? u'1' : u'0';
    }
    boxes += u' ';
    for (const CheckBox* box : {form.CBI_B, form.CBI_U, form.CBI_L21, form.CBI_L22}) {
        boxes += box->Checked() ? u'1' : u'0';
    }
    return shown << boxes;
}

} // namespace

class TestSelection : public QObject {
    Q_OBJECT

private slots:
    void pureShow_data() {
        QTest::addColumn<QByteArray>("previous");
        QTest::addColumn<QByteArray>("line");

        auto row = [](const char* name, const char* previous, const QByteArray& line) {
            QTest::newRow(name) << QByteArray(previous) << line;
        };

        // Type and Sex: the drop-down shows the entry, the field keeps its text.
        row("Type empty", kNoBoxes, "600,Stone,Stone,,10,5,1,,,,,,0,2,,,,,,{}");
        row("Type 03", kNoBoxes, "600,Stone,Stone,03,10,5,1,,,,,,0,2,,,,,,{}");
        row("Type 0x3", kAllBoxes, "600,Stone,Stone,0x3,10,5,1,,,,,,0,2,,,,,,{}");
        row("Type 25 is no entry", kNoBoxes, "600,Stone,Stone,25,10,5,1,,,,,,0,2,,,,,,{}");
        row("Type with a leading blank", kNoBoxes, "600,Stone,Stone, 4,10,5,1,,,,,,0,2,,,,,,{}");
        row("Sex empty", kNoBoxes, "600,Stone,Stone,3,10,5,1,,,,,,0,,,,,,,{}");
        row("Sex 7 is no entry", kAllBoxes, "600,Stone,Stone,3,10,5,1,,,,,,0,7,,,,,,{}");
        row("Upper and Sex empty", kAllBoxes, "600,Stone,Stone,3,10,5,1,,,,,,,,,,,,,{}");

        // Masks keep their text whatever the boxes showed before.
        row("Job 0xFFFFFFFF after no box", kNoBoxes,
            "600,Cloak,Cloak,5,10,5,1,,,,,0xFFFFFFFF,0,2,,,,,,{}");
        row("Job 0xFFFFFFFF after all boxes", kAllBoxes,
            "600,Cloak,Cloak,5,10,5,1,,,,,0xFFFFFFFF,0,2,,,,,,{}");
        row("Job 0 after some box", kBits01, "600,Cloak,Cloak,5,10,5,1,,,,,0,0,2,,,,,,{}");
        row("Job 0x3 after bits 0 and 1", kBits01, "600,Cloak,Cloak,5,10,5,1,,,,,0x3,0,2,,,,,,{}");
        row("Place 40000", kNoBoxes, "600,Cloak,Cloak,5,10,5,1,,,,,,0,2,40000,,,,,{}");
        row("Place 40000 after all boxes", kAllBoxes,
            "600,Cloak,Cloak,5,10,5,1,,,,,,0,2,40000,,,,,{}");
        row("Place 0x10", kBits01, "600,Cloak,Cloak,5,10,5,1,,,,,,0,2,0x10,,,,,{}");

        // Names and script are shown whole, however long.
        for (const int size : {30, 1500, 100000}) {
            const QByteArray name = QByteArray(size - 1, 'N') + "1";
            const QByteArray jname = QByteArray(size - 1, 'j') + "2";
            const QByteArray script = "{" + QByteArray(size - 2, 's') + "}";
            const QByteArray line =
                "6," + name + "," + jname + ",3,10,5,1,,,,,16514,0,2,34,,,,," + script;
            row(qPrintable(QString("NAME, JNAME and script of %1 bytes").arg(size)), kNoBoxes,
                line);
        }
        // What the line holds outside the twenty fields stays.
        row("text between the 19th comma and the brace", kNoBoxes,
            "600,Stone,Stone,3,10,5,1,,,,,,0,2,,,,,7,junk,more{x}");
        row("fewer than 19 commas", kAllBoxes, "700,Short,Short,3");
        row("text after the 20th field", kNoBoxes,
            "600,Stone,Stone,3,10,5,1,,,,,,0,2,,,,,7,tail,more,and more");
        row("brace only at the end", kNoBoxes, "600,Stone,Stone,3,10,5,1,,,,,,0,2,,,,,7,{");
        row("brace inside NAME", kNoBoxes, "600,St{one,Stone,3,10,5,1,,,,,,0,2,,,,,,{x}");
        row("a comment", kAllBoxes, "// 600,Stone,Stone,3");
        row("an empty line", kAllBoxes, "");
        row("same line twice", "900,Twin,Twin,03,1,1,1,,,,,0x3,,,0x10,,,,,{}",
            "900,Twin,Twin,03,1,1,1,,,,,0x3,,,0x10,,,,,{}");
    }

    void pureShow() {
        QFETCH(QByteArray, previous);
        QFETCH(QByteArray, line);

        FormFixture f;
        f.load({"// a comment", previous.toStdString(), line.toStdString()});
        QVERIFY(f.show());
        f.clickLine(0);
        f.clickLine(2);
        const QStringList afterComment = Shown(*f.form);

        f.clickLine(1);
        f.clickLine(2);
        QCOMPARE(f.form->ListBoxI->ItemIndex(), 2);
        QCOMPARE(bytes(f.line(1)), previous);
        QCOMPARE(bytes(f.line(2)), line);
        QCOMPARE(bytes(f.form->LEI_ITEM->Bytes()), line);
        QCOMPARE(Shown(*f.form), afterComment);

        f.clickLine(2); // a click on the selected line shows it again
        QCOMPARE(bytes(f.line(2)), line);
        QCOMPARE(Shown(*f.form), afterComment);
        QCOMPARE(reportsText(f), QByteArray());
        QVERIFY(!f.form->ItemDbChanged());
    }

    // The masks show in their edits as the line writes them; the boxes show their bits.
    void masksShowTheirText() {
        FormFixture f;
        f.load({kAllBoxes, "600,Cloak,Cloak,5,10,5,1,,,,,0xFFFFFFFF,,2,40000,,,,,{}"});
        QVERIFY(f.show());
        f.clickLine(0);
        f.clickLine(1);
        QCOMPARE(f.form->LEI_JOB->Bytes(), std::string("0xFFFFFFFF"));
        QCOMPARE(f.form->LEI_LOC->Bytes(), std::string("40000"));
        QCOMPARE(f.form->LEI_UPPER->Bytes(), std::string("0"));
        QCOMPARE(f.form->CBI_SEX->ItemIndex(), 2);
        for (const CheckBox* box : f.form->CBI_Class) {
            QVERIFY(box->Checked());
        }
        for (const CheckBox* box :
             {f.form->CBI_B, f.form->CBI_U, f.form->CBI_L21, f.form->CBI_L22}) {
            QVERIFY(!box->Checked()); // "15" before, nothing now
        }
    }
};

QTEST_MAIN(TestSelection)
#include "tst_selection.moc"
