// The chains from a user's action to the list line, driven through real Qt events: clicks on
// the list, on edits and boxes, key presses in edits and drop-downs, and focus moves.

#include "tests/editor/editordriver.h"

#include <QApplication>
#include <QComboBox>

using namespace Tallyforge;

using namespace editortest;

namespace {

// Already in the editor's own form when selected first: its selection rebuilds nothing new.
// Job 3 is Novice and Swordman, Upper 15 all four upper flags, Place 256 the hair box.
const char* const kCap = "20,Cap,Cap,5,100,50,10,,1,,0,3,15,2,256,,1,1,4,{ raise def,1; }";
const char* const kHood = "21,Hood,Hood,5,200,100,20,,2,,1,,0,1,,,5,1,7,{}";

// kCap's line after Price or Job is given another text.
QByteArray capWithPrice(const char* price) {
    return QByteArray("20,Cap,Cap,5,") + price + ",50,10,,1,,0,3,15,2,256,,1,1,4,{ raise def,1; }";
}
QByteArray capWithJob(const char* job) {
    return QByteArray("20,Cap,Cap,5,100,50,10,,1,,0,") + job + ",15,2,256,,1,1,4,{ raise def,1; }";
}

// Key presses go where the keyboard focus is, as a user's keys do. '\b' is Backspace,
// '\t' Tab, '\x01' Ctrl+A (select all), and the arrows U+2191/U+2193 the Up and Down keys.
void pressKeys(const QString& keys) {
    for (const QChar key : keys) {
        QWidget* target = QApplication::focusWidget();
        QVERIFY(target != nullptr);
        switch (key.unicode()) {
        case '\b':
            QTest::keyClick(target, Qt::Key_Backspace);
            break;
        case '\t':
            QTest::keyClick(target, Qt::Key_Tab);
            break;
        case '\x01':
            QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
            break;
        case 0x2191:
            QTest::keyClick(target, Qt::Key_Up);
            break;
        case 0x2193:
            QTest::keyClick(target, Qt::Key_Down);
            break;
        default:
            QTest::keyClicks(target, QString(key));
        }
    }
}

std::vector<bool> states(const auto& boxes) {
    std::vector<bool> checked;
    for (const CheckBox* box : boxes) {
        checked.push_back(box->Checked());
    }
    return checked;
}

} // namespace

class TestChains : public QObject {
    Q_OBJECT

    // A window with `lines` loaded and shown, and line `selected` clicked.
    static void start(FormFixture& f, const std::vector<std::string>& lines, int selected) {
        f.load(lines);
        QVERIFY(f.show());
        f.clickLine(selected);
        QCOMPARE(f.form->ListBoxI->ItemIndex(), selected);
    }

private slots:
    // B differs from A only in ID and one drop-down field: the only edit that changes during
    // B's selection is the ID, before the drop-down is set, yet B keeps its own index.
    void ownDropDownValue_data() {
        QTest::addColumn<QByteArray>("lineA");
        QTest::addColumn<QByteArray>("lineB");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("sex");
        QTest::addColumn<QString>("typeText");
        QTest::newRow("Type") << QByteArray("10,Axe,Axe,4,100,50,80,30,,1,2,,0,2,,2,10,1,3,{}")
                              << QByteArray("11,Axe,Axe,5,100,50,80,30,,1,2,,0,2,,2,10,1,3,{}") << 5
                              << 2 << "5 - Equipment";
        QTest::newRow("Sex") << QByteArray("10,Axe,Axe,4,100,50,80,30,,1,2,,0,2,,2,10,1,3,{}")
                             << QByteArray("11,Axe,Axe,4,100,50,80,30,,1,2,,0,0,,2,10,1,3,{}") << 4
                             << 0 << "4 - Weapon";
    }
    void ownDropDownValue() {
        QFETCH(QByteArray, lineA);
        QFETCH(QByteArray, lineB);
        QFETCH(int, type);
        QFETCH(int, sex);
        QFETCH(QString, typeText);
        FormFixture f;
        start(f, {lineA.toStdString(), lineB.toStdString()}, 0);
        f.clickLine(1);
        QCOMPARE(bytes(f.line(1)), lineB);
        QCOMPARE(bytes(f.line(0)), lineA);
        QCOMPARE(f.form->CBI_TYPE->ItemIndex(), type);
        QCOMPARE(f.form->CBI_TYPE->currentText(), typeText);
        QCOMPARE(f.form->CBI_SEX->ItemIndex(), sex);
    }

    // A comment or empty line is shown with blank fields and cleared class, place and
    // upper-flag boxes, and nothing in the list changes; Check All keeps its state. A user's
    // change of a field control or a box is then refused and leaves the control as it was.
    void commentOrEmptyLine_data() {
        QTest::addColumn<QByteArray>("comment");
        QTest::newRow("comment") << QByteArray("// remark, with commas, {and a brace}");
        QTest::newRow("lone slash") << QByteArray("/");
        QTest::newRow("empty line") << QByteArray();
    }
    void commentOrEmptyLine() {
        QFETCH(QByteArray, comment);
        FormFixture f;
        start(f, {kCap, comment.toStdString(), kHood}, 0);
        clickBox(f.form->CBI_CHECKALL); // every class box, so the Job text is the full mask
        QCOMPARE(f.form->LEI_JOB->Bytes(), "2147483647");
        const std::vector<std::string> before = allLines(f);

        f.clickLine(1);
        QCOMPARE(f.form->ListBoxI->ItemIndex(), 1);
        QVERIFY(allLines(f) == before);
        QCOMPARE(bytes(f.form->LEI_ITEM->Bytes()), comment);
        for (const Edit* edit : fieldorder::Edits(*f.form)) {
            if (edit != f.form->LEI_SCRIPT) {
                QVERIFY2(edit->Bytes().empty(), qPrintable(edit->objectName()));
            }
        }
        QCOMPARE(f.form->LEI_SCRIPT->Bytes(), "{}");
        QCOMPARE(f.form->CBI_TYPE->ItemIndex(), -1);
        QCOMPARE(f.form->CBI_SEX->ItemIndex(), -1);
        QVERIFY(states(f.form->CBI_Class) == std::vector<bool>(31, false));
        QVERIFY(states(f.form->CBI_Place) == std::vector<bool>(16, false));
        QVERIFY(f.form->CBI_CHECKALL->Checked());
        const std::array<CheckBox*, 4> upper{f.form->CBI_L21, f.form->CBI_L22, f.form->CBI_U,
                                             f.form->CBI_B};
        QVERIFY(states(upper) == std::vector<bool>(4, false));

        // Field edits, box clicks and drop-down picks are refused: no field would keep them.
        const RecordedNotes notes;
        const CountedBeeps beeps;
        retype(f.form->LEI_PRICE, "77");
        clickBox(f.form->CBI_Class[2]);
        clickOn(f.form->CBI_SEX);
        pressKeys(QString(QChar(0x2193)));
        QCOMPARE(f.form->LEI_PRICE->Bytes(), "");
        QCOMPARE(f.form->LEI_JOB->Bytes(), "");
        QVERIFY(!f.form->CBI_Class[2]->Checked());
        QCOMPARE(f.form->CBI_SEX->ItemIndex(), -1);
        QVERIFY(allLines(f) == before);
        QCOMPARE(bytes(f.form->LEI_ITEM->Bytes()), comment);
        const QString why = "A comment line is edited in the Item edit";
        QCOMPARE(notes.texts, QStringList({why, why, why, why}));
        QCOMPARE(beeps.count, 4);
    }

    // Every key press in a field edit writes its field, and every key press in the raw edit
    // stores the line; a "," typed into a field is refused, as it would move every later field.
    void everyKeyStores_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QByteArrayList>("expected"); // the line after each key
        QTest::newRow("Price") << "LEI_PRICE"
                               << "7,\b\b"
                               << QByteArrayList{capWithPrice("1007"), capWithPrice("1007"),
                                                 capWithPrice("100"), capWithPrice("10")};
        QTest::newRow("raw line") << "LEI_ITEM"
                                  << "ab\b"
                                  << QByteArrayList{QByteArray(kCap) + "a", QByteArray(kCap) + "ab",
                                                    QByteArray(kCap) + "a"};
    }
    void everyKeyStores() {
        QFETCH(QString, control);
        QFETCH(QString, keys);
        QFETCH(QByteArrayList, expected);
        FormFixture f;
        start(f, {kHood, kCap, "// end"}, 1);
        QCOMPARE(bytes(f.line(1)), QByteArray(kCap));
        auto* edit = childNamed<Edit>(*f.form, control);
        clickOn(edit);
        QTest::keyClick(edit, Qt::Key_End);
        for (qsizetype i = 0; i < keys.size(); ++i) {
            pressKeys(keys.mid(i, 1));
            QCOMPARE(bytes(f.line(1)), expected[i]);
            QCOMPARE(bytes(f.form->LEI_ITEM->Bytes()), expected[i]);
        }
        QCOMPARE(bytes(f.line(0)), QByteArray(kHood));
        QCOMPARE(bytes(f.line(2)), QByteArray("// end"));
        QCOMPARE(f.form->ListBoxI->ItemIndex(), 1);
    }

    // A "/" typed at the start of the raw text makes the line a comment, which the controls
    // show once the raw edit loses the focus: field edits, box clicks and drop-down changes
    // are then refused, while raw edits still store.
    void slashMakesComment() {
        FormFixture f;
        start(f, {kCap, kHood}, 0);
        clickOn(f.form->LEI_ITEM);
        QTest::keyClick(f.form->LEI_ITEM, Qt::Key_Home);
        pressKeys("/");
        const QByteArray comment = QByteArray("/") + kCap;
        QCOMPARE(bytes(f.line(0)), comment);

        retype(f.form->LEI_ID, "99");
        clickBox(f.form->CBI_Class[5]);
        clickOn(f.form->CBI_TYPE);
        pressKeys(QString("\b"));
        QCOMPARE(f.form->LEI_ID->Bytes(), ""); // refused: the comment blanked the fields
        QCOMPARE(f.form->LEI_JOB->Bytes(), "");
        QVERIFY(!f.form->CBI_Class[5]->Checked());
        QCOMPARE(f.form->CBI_TYPE->ItemIndex(), -1);
        QCOMPARE(bytes(f.line(0)), comment);
        QCOMPARE(bytes(f.form->LEI_ITEM->Bytes()), comment);

        typeAtEnd(f.form->LEI_ITEM, "!");
        QCOMPARE(bytes(f.line(0)), comment + "!");
        QCOMPARE(bytes(f.line(1)), QByteArray(kHood));
    }

    // Typing into the Job edit changes the line but no box; a class box click then sets its
    // own bit in the typed value, and no other.
    void classBoxAfterTypedJob() {
        FormFixture f;
        start(f, {kCap}, 0);
        retype(f.form->LEI_JOB, "8");
        QCOMPARE(bytes(f.line(0)), capWithJob("8"));
        QVERIFY(f.form->CBI_Class[0]->Checked() && f.form->CBI_Class[1]->Checked());
        QVERIFY(!f.form->CBI_Class[2]->Checked());

        clickBox(f.form->CBI_Class[2]); // "Mage"
        QCOMPARE(f.form->LEI_JOB->Bytes(), "12");
        QCOMPARE(bytes(f.line(0)), capWithJob("12"));
    }

    // The drop-downs put the selected index into the line, never their text.
    void dropDown_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QByteArray>("expected");
        // kCap's line with the Type and Sex fields given.
        const auto row = [](const char* name, const char* control, const QString& keys,
                            const QByteArray& type, const QByteArray& sex) {
            QTest::newRow(name) << QString(control) << keys
                                << "20,Cap,Cap," + type + ",100,50,10,,1,,0,3,15," + sex +
                                       ",256,,1,1,4,{ raise def,1; }";
        };
        const QString down(QChar(0x2193));
        const QString up(QChar(0x2191));
        const auto over = [](const char* typed) { return QChar(0x01) + QString(typed); }; // Ctrl+A
        row("Type: Down key", "CBI_TYPE", down, "6", "2");
        row("Type: Up key", "CBI_TYPE", up, "4", "2");
        row("Type: typing completes", "CBI_TYPE", over("7"), "7", "2");
        row("Type: typing 1 then 0", "CBI_TYPE", over("10"), "10", "2");
        row("Type: text of no entry", "CBI_TYPE", over("q"), "-1", "2");
        row("Type: Backspace", "CBI_TYPE", "\b", "-1", "2");
        row("Sex: typing m", "CBI_SEX", over("m"), "5", "1");
        row("Sex: typing F, any case", "CBI_SEX", over("F"), "5", "0");
        row("Sex: Backspace", "CBI_SEX", "\b", "5", "-1");
    }
    void dropDown() {
        QFETCH(QString, control);
        QFETCH(QString, keys);
        QFETCH(QByteArray, expected);
        FormFixture f;
        start(f, {kCap}, 0);
        clickOn(childNamed<ComboBox>(*f.form, control));
        pressKeys(keys);
        QCOMPARE(bytes(f.line(0)), expected);
        QCOMPARE(reportsText(f), QByteArray());
    }

    // Picking an entry in the open list with the mouse.
    void dropDownMousePick() {
        FormFixture f;
        start(f, {kCap}, 0);
        ComboBox* type = f.form->CBI_TYPE;
        type->showPopup();
        QAbstractItemView* view = type->view();
        QVERIFY(QTest::qWaitForWindowExposed(view->window()));
        const QModelIndex entry = view->model()->index(11, 0);
        view->scrollTo(entry);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(entry).center());
        QTRY_VERIFY(!view->window()->isVisible());
        QCOMPARE(type->ItemIndex(), 11);
        QCOMPARE(bytes(f.line(0)),
                 QByteArray("20,Cap,Cap,11,100,50,10,,1,,0,3,15,2,256,,1,1,4,{ raise def,1; }"));
    }

    // With no line selected (after a load) every change is refused: nothing would keep it.
    void noLineSelected() {
        FormFixture f;
        f.load({kCap, kHood});
        QVERIFY(f.show());
        QCOMPARE(f.form->ListBoxI->ItemIndex(), -1);
        const std::vector<std::string> before = allLines(f);
        const RecordedNotes notes;

        retype(f.form->LEI_NAME, "Zed");
        clickBox(f.form->CBI_Class[0]);
        clickBox(f.form->CBI_Place[4]); // CBI_E1, bit 4
        clickOn(f.form->CBI_TYPE);
        pressKeys("7");
        retype(f.form->LEI_LOC, "0x3");
        pressKeys("\t");
        retype(f.form->LEI_ITEM, "raw text");

        QCOMPARE(f.form->LEI_NAME->Bytes(), "");
        QCOMPARE(f.form->LEI_JOB->Bytes(), "");
        QVERIFY(!f.form->CBI_Class[0]->Checked() && !f.form->CBI_Place[4]->Checked());
        QCOMPARE(f.form->LEI_LOC->Bytes(), "");
        QCOMPARE(f.form->CBI_TYPE->ItemIndex(), -1);
        QCOMPARE(f.form->LEI_ITEM->Bytes(), "");
        QVERIFY(allLines(f) == before);
        QCOMPARE(f.form->ListBoxI->ItemIndex(), -1);
        QCOMPARE(reportsText(f), QByteArray());
        // Every key is refused on its own: nine of the fields', eight of the raw edit's.
        QCOMPARE(notes.texts, QStringList(9, "Select an item line to edit its fields") +
                                  QStringList(8, "Select a line to edit it"));
    }
};

QTEST_MAIN(TestChains)
#include "tst_chains.moc"
