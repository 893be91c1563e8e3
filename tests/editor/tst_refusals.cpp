// A change that cannot act is refused, and every refusal says why, driven through real Qt
// events on the main window: while a comment line, an empty line or no line is selected, no
// field control, class or place box or Check All takes a user's change (nothing would keep
// it), and the raw edit takes none with no line selected. The refusals of what a field cannot
// hold, and a paste cut to fit, say why in a note beside the control besides the beep.

#include "tests/editor/editordriver.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QMimeData>
#include <QWheelEvent>

#include <functional>

using namespace Tallyforge;

using namespace editortest;

namespace {

// Lines in the editor's own form, so that selecting one changes nothing.
const std::vector<std::string> kLines = {
    "// invented tonics",
    "",
    "601,Ember_Tonic,Ember Tonic,0,50,25,10,,,,,6,0,2,34,1,1,1,0,{ heal 40,2; }",
};
constexpr int kRecord = 2;

using Change = std::function<void(TForm1&)>;

void PasteAtEnd(QLineEdit* edit, const QString& text) {
    QApplication::clipboard()->setText(text);
    clickOn(edit);
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

// Drops `text` at the end of the edit, as a drag from another program would.
void DropAtEnd(QLineEdit* edit, const QString& text) {
    QMimeData data;
    data.setText(text);
    const QPoint at(edit->width() - 2, edit->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter); // an edit takes only a drop whose drag entered it
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &drop);
}

// Opens the drop-down's list by a click on its arrow and clicks entry `entry` in it.
void PickByMouse(ComboBox* combo, int entry) {
    QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(combo->width() - 6, combo->height() / 2));
    QAbstractItemView* list = combo->view();
    QTRY_VERIFY(list->isVisible());
    const QPoint at = list->visualRect(list->model()->index(entry, 0)).center();
    // A release that comes as quickly as a double click after the list opened is the release
    // of the click that opened it: the drop-down takes none.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseMove(list->viewport(), at);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTRY_VERIFY(!list->isVisible());
}

// The wheel turned one notch down over the drop-down that has the focus.
void TurnWheel(ComboBox* combo) {
    clickOn(combo);
    const QPointF at(20, 10);
    QWheelEvent down(at, combo->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(combo, &down);
}

// Sends a key press that types `c` (for characters no key of the test keyboard has).
void TypeCharacter(QWidget* target, QChar c) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &release);
}

// Everything the editor's controls show, one entry per control, so that a failing comparison
// names what changed.
QStringList Shown(const TForm1& form) {
    QStringList shown;
    for (const Edit* edit : form.findChildren<Edit*>()) {
        shown << edit->objectName() + "=" + edit->text();
    }
    for (const ComboBox* combo : form.findChildren<ComboBox*>()) {
        shown << QString("%1=%2:%3")
                     .arg(combo->objectName())
                     .arg(combo->ItemIndex())
                     .arg(combo->lineEdit()->text());
    }
    for (const CheckBox* box : form.findChildren<CheckBox*>()) {
        shown << box->objectName() + (box->Checked() ? "=on" : "=off");
    }
    shown.sort();
    return shown;
}

// Shows the window with kLines and selects as `selection` says: "comment", "empty" or "none".
// A comment or empty line is selected after the record line, so that it blanked what that one
// showed.
bool Selected(FormFixture& f, const QString& selection) {
    f.load(kLines);
    if (!f.show()) {
        return false;
    }
    if (selection == "none") {
        return f.form->ListBoxI->ItemIndex() == -1;
    }
    f.clickLine(kRecord);
    const int row = selection == "comment" ? 0 : 1;
    f.clickLine(row);
    return f.form->ListBoxI->ItemIndex() == row;
}

} // namespace

Q_DECLARE_METATYPE(Change)

class TestRefusals : public QObject {
    Q_OBJECT

private slots:
    // Every kind of user change of a field control or a box, with each selection that no
    // field would keep it for: the lines and every control stay as they were, and one note
    // says why.
    void changeWithoutItemLineRefused_data() {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("control"); // where the note is shown
        const std::vector<std::tuple<const char*, const char*, Change>> kinds = {
            {"typing", "LEI_PRICE", [](TForm1& w) { typeAtEnd(w.LEI_PRICE, "7"); }},
            {"paste", "LEI_NAME", [](TForm1& w) { PasteAtEnd(w.LEI_NAME, "Frost"); }},
            {"drop", "LEI_VIEW", [](TForm1& w) { DropAtEnd(w.LEI_VIEW, "9"); }},
            {"drop-down pick by mouse", "CBI_TYPE", [](TForm1& w) { PickByMouse(w.CBI_TYPE, 3); }},
            {"drop-down pick by key", "CBI_SEX",
             [](TForm1& w) {
                 clickOn(w.CBI_SEX);
                 QTest::keyClick(w.CBI_SEX, Qt::Key_Down);
             }},
            {"drop-down pick by wheel", "CBI_SEX", [](TForm1& w) { TurnWheel(w.CBI_SEX); }},
            {"drop-down typing", "CBI_TYPE",
             [](TForm1& w) {
                 clickOn(w.CBI_TYPE);
                 QTest::keyClicks(w.CBI_TYPE, "5");
             }},
            {"drop-down Backspace", "CBI_SEX",
             [](TForm1& w) {
                 clickOn(w.CBI_SEX);
                 QTest::keyClick(w.CBI_SEX, Qt::Key_Backspace);
             }},
            {"class box", "CBI_2", [](TForm1& w) { clickBox(w.CBI_Class[2]); }},
            {"class box by Space", "CBI_3",
             [](TForm1& w) {
                 w.CBI_Class[3]->setFocus(Qt::TabFocusReason);
                 QTest::keyClick(w.CBI_Class[3], Qt::Key_Space);
             }},
            {"place box", "CBI_E9", [](TForm1& w) { clickBox(w.CBI_Place[0]); }},
            {"Check All", "CBI_CHECKALL", [](TForm1& w) { clickBox(w.CBI_CHECKALL); }},
        };
        for (const char* selection : {"comment", "empty", "none"}) {
            for (const auto& [kind, control, change] : kinds) {
                QTest::newRow(qPrintable(QString("%1, %2 line").arg(kind, selection)))
                    << QString(selection) << change << QString(control);
            }
        }
    }
    void changeWithoutItemLineRefused() {
        QFETCH(QString, selection);
        QFETCH(Change, change);
        QFETCH(QString, control);
        FormFixture f;
        QVERIFY(Selected(f, selection));
        const std::vector<std::string> lines = allLines(f);
        const QStringList shown = Shown(*f.form);
        const RecordedNotes notes;
        const CountedBeeps beeps;

        change(*f.form);

        QCOMPARE(Shown(*f.form), shown);
        QVERIFY(allLines(f) == lines);
        const QString why = selection == "none" ? "Select an item line to edit its fields"
                                                : "A comment line is edited in the Item edit";
        QCOMPARE(notes.texts, QStringList{why});
        QCOMPARE(notes.places, QStringList{control});
        QCOMPARE(beeps.count, 1);
        QCOMPARE(reportsText(f), QByteArray());
    }

    // The same changes with an item line selected are taken: the refusal above is the
    // selection's, not the way in.
    void changeWithItemLineTaken_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("drop-down pick by mouse")
            << Change([](TForm1& w) { PickByMouse(w.CBI_TYPE, 3); })
            << QByteArray(
                   "601,Ember_Tonic,Ember Tonic,3,50,25,10,,,,,6,0,2,34,1,1,1,0,{ heal 40,2; }");
        QTest::newRow("drop-down pick by wheel")
            << Change([](TForm1& w) { TurnWheel(w.CBI_TYPE); })
            << QByteArray(
                   "601,Ember_Tonic,Ember Tonic,1,50,25,10,,,,,6,0,2,34,1,1,1,0,{ heal 40,2; }");
        QTest::newRow("Check All")
            << Change([](TForm1& w) { clickBox(w.CBI_CHECKALL); })
            << QByteArray("601,Ember_Tonic,Ember Tonic,0,50,25,10,,,,,2147483647,0,2,34,1,1,1,0,{ "
                          "heal 40,2; }");
    }
    void changeWithItemLineTaken() {
        QFETCH(Change, change);
        QFETCH(QByteArray, expected);
        FormFixture f;
        f.load(kLines);
        QVERIFY(f.show());
        f.clickLine(kRecord);
        const RecordedNotes notes;
        change(*f.form);
        QCOMPARE(bytes(f.line(kRecord)), expected);
        QCOMPARE(notes.texts, QStringList());
    }

    // The raw edit is where a comment or an empty line is edited; with no line selected
    // nothing would keep what is typed into it.
    void rawEditUnderEachSelection_data() {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QByteArrayList>("expected"); // the lines afterwards
        QTest::addColumn<QStringList>("said");
        QTest::newRow("comment line")
            << "comment" << QByteArrayList{"// invented tonics!", "", kLines[2].c_str()}
            << QStringList();
        QTest::newRow("empty line")
            << "empty" << QByteArrayList{kLines[0].c_str(), "!", kLines[2].c_str()}
            << QStringList();
        QTest::newRow("no line") << "none"
                                 << QByteArrayList{kLines[0].c_str(), "", kLines[2].c_str()}
                                 << QStringList{"Select a line to edit it"};
    }
    void rawEditUnderEachSelection() {
        QFETCH(QString, selection);
        QFETCH(QByteArrayList, expected);
        QFETCH(QStringList, said);
        FormFixture f;
        QVERIFY(Selected(f, selection));
        const QString before = f.form->LEI_ITEM->text();
        const RecordedNotes notes;
        typeAtEnd(f.form->LEI_ITEM, "!");
        QByteArrayList lines;
        for (const std::string& line : allLines(f)) {
            lines << bytes(line);
        }
        QCOMPARE(lines, expected);
        QCOMPARE(f.form->LEI_ITEM->text(), said.isEmpty() ? before + "!" : before);
        QCOMPARE(notes.texts, said);
    }

    // The edit's own undo (Ctrl+Z in it) brings back no text while no field would keep it:
    // a text typed and taken back on the record line is not typed again on the comment line.
    void editUndoRefusedWithoutItemLine() {
        FormFixture f;
        f.load({"602,Dusk_Tonic,Dusk Tonic,0,,25,10,,,,,6,0,2,34,1,1,1,0,{}", "// after"});
        QVERIFY(f.show());
        f.clickLine(0);
        typeAtEnd(f.form->LEI_PRICE, "5");
        QTest::keyClick(f.form->LEI_PRICE, Qt::Key_Backspace); // Price as the next line shows it
        f.clickLine(1);
        const RecordedNotes notes;
        const CountedBeeps beeps;
        clickOn(f.form->LEI_PRICE);
        QTest::keyClick(f.form->LEI_PRICE, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.form->LEI_PRICE->text(), QString());
        QCOMPARE(bytes(f.line(1)), QByteArray("// after"));
        QCOMPARE(notes.texts, QStringList{"A comment line is edited in the Item edit"});
        QCOMPARE(beeps.count, 1);
    }

    // What a field cannot hold is refused, and a paste that was cut to fit is taken in part:
    // each says why beside the edit. The record line is selected throughout.
    void whatAFieldCannotHoldSaysWhy_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("first"); // typed at the end before, taken
        QTest::addColumn<QString>("way");   // "type", "retype", "paste" (at the end) or "typeChar"
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // the edit's text afterwards
        QTest::addColumn<QString>("said");
        QTest::addColumn<int>("beeps");
        const QString comma = "A comma or \"{\" would move every later field";
        const QString none;
        QTest::newRow("a comma typed") << "LEI_PRICE" << none << "type"
                                       << ","
                                       << "50" << comma << 1;
        QTest::newRow("a brace typed") << "LEI_DEF" << none << "type"
                                       << "{"
                                       << "" << comma << 1;
        QTest::newRow("a comma pasted") << "LEI_NAME" << none << "paste"
                                        << "a,b"
                                        << "Ember_Tonic" << comma << 1;
        QTest::newRow("the 25th byte typed into NAME") << "LEI_NAME" << none << "type"
                                                       << "_of_the_North!"
                                                       << "Ember_Tonic_of_the_North"
                                                       << "NAME holds at most 24 bytes" << 1;
        QTest::newRow("the 25th byte typed into JNAME")
            << "LEI_JNAME" << none << "retype" << QString(25, 'j') << QString(24, 'j')
            << "JNAME holds at most 24 bytes" << 1;
        QTest::newRow("a paste into a full NAME")
            << "LEI_NAME" << QString(13, 'n') << "paste"
            << "x"
            << "Ember_Tonic" + QString(13, 'n') << "NAME holds at most 24 bytes" << 1;
        QTest::newRow("a character not in the code page")
            << "LEI_SCRIPT" << none << "typeChar" << QString(QChar(0x0416)) << "{ heal 40,2; }"
            << "This character is not in code page 1252" << 1;
        QTest::newRow("a script without its brace") << "LEI_SCRIPT" << none << "retype"
                                                    << "h"
                                                    << "{ heal 40,2; }"
                                                    << "A script starts with \"{\"" << 1;
        QTest::newRow("a paste cut to fit NAME")
            << "LEI_NAME" << none << "paste"
            << "_of_the_Northern_Sea"
            << "Ember_Tonic_of_the_North"
            << "NAME holds at most 24 bytes: the rest was left out" << 0;
        QTest::newRow("a paste cut to fit JNAME")
            << "LEI_JNAME" << none << "paste"
            << " of the Northern Sea"
            << "Ember Tonic of the North"
            << "JNAME holds at most 24 bytes: the rest was left out" << 0;
        QTest::newRow("a paste cut at a line break")
            << "LEI_VIEW" << none << "paste"
            << "7\n8"
            << "07"
            << "Only the text before the line break was taken" << 0;
    }
    void whatAFieldCannotHoldSaysWhy() {
        QFETCH(QString, edit);
        QFETCH(QString, first);
        QFETCH(QString, way);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(QString, said);
        QFETCH(int, beeps);
        FormFixture f;
        f.load(kLines);
        QVERIFY(f.show());
        f.clickLine(kRecord);
        Edit* target = childNamed<Edit>(*f.form, edit);
        if (!first.isEmpty()) {
            typeAtEnd(target, first);
        }
        const RecordedNotes notes;
        const CountedBeeps counted;
        if (way == "type") {
            typeAtEnd(target, text);
        } else if (way == "retype") {
            retype(target, text);
        } else if (way == "typeChar") {
            clickOn(target);
            TypeCharacter(target, text[0]);
        } else {
            PasteAtEnd(target, text);
        }
        QCOMPARE(target->text(), expected);
        const int field = fieldorder::FieldNumber(edit);
        const QString line = QString::fromStdString(f.line(kRecord));
        QCOMPARE(field == 20 ? line.mid(line.indexOf('{'))
                             : line.section(',', field - 1, field - 1),
                 expected); // the line keeps what the edit shows
        QCOMPARE(notes.texts, QStringList{said});
        QCOMPARE(notes.places, QStringList{edit});
        QCOMPARE(counted.count, beeps);
    }
};

QTEST_MAIN(TestRefusals)
#include "tst_refusals.moc"
