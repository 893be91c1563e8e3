// The Edit menu through real key presses and clicks: finding a line by a text (forwards,
// backwards, wrapping, with and without case) or an item by its ID, and inserting, duplicating
// and deleting lines, each followed by an edit and a save compared byte for byte.

#include "app/findwindow.h"
#include "tests/support/bytes.h"
#include "tests/support/children.h"
#include "tests/support/files.h"
#include "tests/support/formfixture.h"
#include "tests/support/listlines.h"
#include "tests/support/notes.h"
#include "tests/support/useractions.h"
#include "toolkit/beep.h"
#include "toolkit/bytes.h"
#include "toolkit/digitsprompt.h"
#include "toolkit/question.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <optional>

using namespace Tallyforge;

namespace {

// Lines in the editor's own form, so that selecting one leaves it as it is.
const std::vector<std::string> kLines = {
    "// potions heal",
    "30001,Moonpetal_Tonic,Moonpetal Tonic,0,40,20,7,,,,,2147483647,7,2,,,,,,{ restore hp,40,55; }",
    "030002,Emberroot_Stew,Emberroot Stew,0,120,60,15,,,,,2147483647,7,2,,,,,,{ restore hp,9,9; }",
    "30003,Frostberry,Frostberry,0,15,7,2,,,,,2147483647,7,2,,,,,,{ restore sp,8,12; }",
    "30001,Moonpetal_Tonic,Moonpetal Tonic,0,45,20,7,,,,,2147483647,7,2,,,,,,{ restore hp,1,2; }",
};

QStringList kLineList() {
    QStringList list;
    for (const std::string& line : kLines) {
        list << QString::fromStdString(line);
    }
    return list;
}

// The file a save of these lines writes: each followed by CR LF.
QByteArray fileOf(const QStringList& lines) {
    QByteArray text;
    for (const QString& line : lines) {
        text += line.toLatin1() + "\r\n";
    }
    return text;
}

// A main window, shown and active, holding kLines; beeps, questions and the ID window answered
// here.
struct Window {
    FormFixture f;
    int beeps = 0;
    QStringList questions;
    bool answer = true;
    std::optional<QString> digits;
    BeepSound oldBeep;

    explicit Window(const std::vector<std::string>& lines = kLines) {
        oldBeep = SetBeepSound([this] { ++beeps; });
        SetQuestionDisplay([this](const std::string&, const std::string& text) {
            questions << QString::fromStdString(text);
            return answer;
        });
        SetDigitsPrompt([this](const QString&) { return digits; });
        f.load(lines);
    }
    ~Window() {
        SetBeepSound(oldBeep);
        SetQuestionDisplay(nullptr);
        SetDigitsPrompt(nullptr);
    }
    TForm1& form() { return *f.form; }
    int selected() { return form().ListBoxI->ItemIndex(); }
    QString item() { return QString::fromStdString(form().LEI_ITEM->Bytes()); }

    // Selects the line by a click, or leaves none selected.
    void select(int row) {
        if (row >= 0) {
            f.clickLine(row);
        }
    }

    // A key pressed in the widget that has the focus, as the keyboard sends it.
    void key(int key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* target = QApplication::focusWidget();
        QVERIFY(target != nullptr);
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    }

    // Loads a file of exactly these bytes through the menu.
    void loadBytes(const std::string& text) {
        f.open->Next(f.writeFile("bytes.txt", text));
        form().ActionLoadDB->trigger();
    }

    // Insert pressed on the list, as the user does it.
    void insertByKey() {
        form().ListBoxI->setFocus(Qt::OtherFocusReason);
        key(Qt::Key_Insert);
    }

    QByteArray save() {
        const QString path = f.dir.filePath("saved.txt");
        f.save->Next(path);
        form().ActionSaveDB->trigger();
        return readFile(path);
    }
};

// Lines in the Korean code page (949): "\xB0\xA1\xB3\xAA" is two syllables whose bytes, across
// the two, read A1 B3, the bytes of a character of its own (U+3015); "\x81\x41" is a syllable
// whose second byte is the byte of 'A'.
const std::vector<std::string> kKoreanLines = {
    "// \xB0\xA1\xB3\xAA potions",
    "30001,\x81\x41_Tonic,\x81\x41 Tonic,0,40,20,7,,,,,2147483647,7,2,,,,,,{ restore hp,40,55; }",
    "30002,\xA1\xB3Stew,\xA1\xB3Stew,0,120,60,15,,,,,2147483647,7,2,,,,,,{ restore hp,9,9; }",
};

// Texts are read in a code page for as long as this lives, and in 1252 again afterwards.
struct CodePageFor {
    explicit CodePageFor(int number) { UseCodePage(number); }
    ~CodePageFor() { UseCodePage(1252); }
    CodePageFor(const CodePageFor&) = delete;
    CodePageFor& operator=(const CodePageFor&) = delete;
};

// The line Insert adds: the ID, nineteen commas, the empty script.
QString newRecord(int id) {
    return QString::number(id) + QString(19, QChar(',')) + "{}";
}

// A new record with a name and a price typed into it.
QString filledRecord(int id, const QString& name, const QString& price) {
    QStringList fields(20);
    fields[0] = QString::number(id);
    fields[1] = name;
    fields[4] = price;
    fields[19] = "{}";
    return fields.join(',');
}

// What a test does to the window: clicks, keys, menu entries.
using Steps = std::function<void(Window&)>;

} // namespace

Q_DECLARE_METATYPE(Steps)

class TestEditMenu : public QObject {
    Q_OBJECT

private slots:
    // The Edit menu after File: its entries, keys and names; the list's context menu.
    void menu() {
        Window w;
        TForm1& form = w.form();
        const QList<QAction*> top = form.menuBar()->actions();
        QCOMPARE(top.size(), 2);
        QCOMPARE(top[1]->menu(), form.Edit1);
        QCOMPARE(top[1]->text(), QString("&Edit"));
        struct Entry {
            QAction* action;
            const char* name;
            const char* caption;
            QKeySequence key;
        };
        const Entry expected[] = {
            {form.ActionUndo, "ActionUndo", "&Undo", QKeySequence("Ctrl+Z")},
            {form.ActionRedo, "ActionRedo", "&Redo", QKeySequence("Ctrl+Y")},
            {nullptr, "", "", {}},
            {form.ActionFind, "ActionFind", "&Find...", QKeySequence("Ctrl+F")},
            {form.ActionFindNext, "ActionFindNext", "Find &Next", QKeySequence("F3")},
            {form.ActionFindPrevious, "ActionFindPrevious", "Find &Previous",
             QKeySequence("Shift+F3")},
            {form.ActionGoToItemId, "ActionGoToItemId", "&Go to Item ID...",
             QKeySequence("Ctrl+G")},
            {nullptr, "", "", {}},
            {form.ActionInsertLine, "ActionInsertLine", "&Insert Line", QKeySequence("Ins")},
            {form.ActionDuplicateLine, "ActionDuplicateLine", "&Duplicate Line",
             QKeySequence("Ctrl+D")},
            {form.ActionDeleteLine, "ActionDeleteLine", "De&lete Line", QKeySequence("Del")},
        };
        const QList<QAction*> entries = form.Edit1->actions();
        QCOMPARE(entries.size(), 11);
        for (int i = 0; i < 11; ++i) {
            if (expected[i].action == nullptr) {
                QVERIFY(entries[i]->isSeparator());
                continue;
            }
            QCOMPARE(entries[i], expected[i].action);
            QCOMPARE(entries[i]->objectName(), QString(expected[i].name));
            QCOMPARE(entries[i]->text(), QString(expected[i].caption));
            QCOMPARE(entries[i]->shortcut(), expected[i].key);
        }
        QCOMPARE(form.ActionRedo->shortcuts(),
                 (QList<QKeySequence>{QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")}));
        QCOMPARE(form.ListBoxI->contextMenuPolicy(), Qt::ActionsContextMenu);
        QCOMPARE(form.ListBoxI->actions(),
                 (QList<QAction*>{form.ActionInsertLine, form.ActionDuplicateLine,
                                  form.ActionDeleteLine}));
    }

    void find_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<QStringList>("steps");   // "next", "previous" (buttons), "F3", "Shift+F3"
        QTest::addColumn<QList<int>>("selected"); // after each step
        QTest::addColumn<QStringList>("said");    // under the text after each step
        QTest::addColumn<int>("beeps");
        QTest::addColumn<QStringList>("noted"); // at the list, with the find window closed

        const QString none;
        const QString end = "Passed the end; continued from the top";
        const QString start = "Passed the start; continued from the bottom";
        const QString notFound = "Not found";
        QTest::newRow("forwards from none, then on, then round")
            << -1 << "moonpetal" << false << QStringList{"next", "next", "next"}
            << QList<int>{1, 4, 1} << QStringList{none, none, end} << 0 << QStringList();
        QTest::newRow("with case: only where the case is the same")
            << -1 << "Moonpetal" << true << QStringList{"next"} << QList<int>{1}
            << QStringList{none} << 0 << QStringList();
        QTest::newRow("with case: the other case is not there")
            << 2 << "moonpetal" << true << QStringList{"next"} << QList<int>{2}
            << QStringList{notFound} << 1 << QStringList();
        QTest::newRow("in a comment, without case")
            << 3 << "POTIONS" << false << QStringList{"next"} << QList<int>{0} << QStringList{end}
            << 0 << QStringList();
        QTest::newRow("in a script") << -1 << "restore sp" << false << QStringList{"next"}
                                     << QList<int>{3} << QStringList{none} << 0 << QStringList();
        QTest::newRow("backwards wraps to the last")
            << 1 << "tonic" << false << QStringList{"previous", "previous"} << QList<int>{4, 1}
            << QStringList{start, none} << 0 << QStringList();
        QTest::newRow("backwards from none: the last")
            << -1 << "restore hp" << false << QStringList{"previous"} << QList<int>{4}
            << QStringList{none} << 0 << QStringList();
        QTest::newRow("the selected line comes last")
            << 3 << "frostberry" << false << QStringList{"next"} << QList<int>{3}
            << QStringList{end} << 0 << QStringList();
        QTest::newRow("backwards, the selected line comes last")
            << 3 << "frostberry" << false << QStringList{"previous"} << QList<int>{3}
            << QStringList{start} << 0 << QStringList();
        QTest::newRow("keys with the find window closed")
            << 0 << "moonpetal" << false << QStringList{"F3", "F3", "Shift+F3"}
            << QList<int>{1, 4, 1} << QStringList{none, none, none} << 0 << QStringList();
        QTest::newRow("keys with the find window closed: a wrap is said at the list")
            << 4 << "moonpetal" << false << QStringList{"F3", "Shift+F3"} << QList<int>{1, 4}
            << QStringList{none, none} << 0 << QStringList{end, start};
        QTest::newRow("not there: nothing selected, a beep")
            << 2 << "elixir" << false << QStringList{"next", "F3"} << QList<int>{2, 2}
            << QStringList{notFound, notFound} << 2 << QStringList{notFound};
        QTest::newRow("not there, none selected")
            << -1 << "elixir" << false << QStringList{"previous"} << QList<int>{-1}
            << QStringList{notFound} << 1 << QStringList();
    }
    void find() {
        QFETCH(int, start);
        QFETCH(QString, text);
        QFETCH(bool, matchCase);
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, selected);
        QFETCH(QStringList, said);
        QFETCH(int, beeps);
        QFETCH(QStringList, noted);
        Window w;
        QVERIFY(w.f.show());
        w.select(start);
        const RecordedNotes notes;
        const QString itemBefore = w.item();

        w.key(Qt::Key_F, Qt::ControlModifier);
        FindWindow* find = w.form().FindWindow1;
        QTRY_VERIFY(find->isActiveWindow());
        QCOMPARE(QApplication::focusWidget(), find->FindText);
        QTest::keyClicks(find->FindText, text);
        if (matchCase) {
            // From the keyboard alone: Tab to the box, Space ticks it.
            QTest::keyClick(find->FindText, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), find->MatchCaseBox);
            QTest::keyClick(find->MatchCaseBox, Qt::Key_Space);
            QVERIFY(find->MatchCaseBox->isChecked());
        }
        for (int i = 0; i < steps.size(); ++i) {
            const QString& step = steps[i];
            if (step == "next" || step == "previous") {
                QTest::mouseClick(step == "next" ? find->FindNext : find->FindPrevious,
                                  Qt::LeftButton);
            } else {
                if (find->isVisible()) {
                    QTest::keyClick(find->FindText, Qt::Key_Escape);
                    QVERIFY(!find->isVisible());
                    w.form().activateWindow();
                    QTRY_VERIFY(w.form().isActiveWindow());
                }
                w.key(Qt::Key_F3, step == "F3" ? Qt::NoModifier : Qt::ShiftModifier);
            }
            QCOMPARE(w.selected(), selected[i]);
            QCOMPARE(find->Status->text(), said[i]);
        }
        QCOMPARE(w.beeps, beeps);
        QCOMPARE(notes.texts, noted);
        QCOMPARE(notes.places, QStringList(noted.size(), "ListBoxI"));
        QCOMPARE(listLines(w.form()), kLineList());
        if (selected.last() == start) {
            QCOMPARE(w.item(), itemBefore); // nothing read again either
        } else {
            QCOMPARE(w.item(), kLineList()[selected.last()]); // read as a click reads it
        }
        QVERIFY(w.f.reports.empty());
    }

    // In a double-byte code page a match starts where a character starts: the second byte of
    // one character and the first of the next are no character, and a second byte is no letter.
    void findInKorean_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("found"); // -1: not found
        QTest::newRow("a character, not the same bytes across two") << QString(QChar(0x3015)) << 2;
        QTest::newRow("a syllable, with a letter as its second byte")
            << QString(QChar(0xAC02)) << 1;
        QTest::newRow("a letter is never a second byte") << QString("a") << -1;
        QTest::newRow("letters after a syllable, without case") << QString("_TONIC") << 1;
    }
    void findInKorean() {
        QFETCH(QString, text);
        QFETCH(int, found);
        const CodePageFor korean(949);
        Window w(kKoreanLines);
        QVERIFY(w.f.show());
        w.key(Qt::Key_F, Qt::ControlModifier);
        FindWindow* find = w.form().FindWindow1;
        QTRY_VERIFY(find->isActiveWindow());
        for (const QChar c : text) {
            typeKey(find->FindText, QString(c));
        }
        QCOMPARE(find->FindText->text(), text);
        QTest::mouseClick(find->FindNext, Qt::LeftButton);
        QCOMPARE(w.selected(), found);
        QCOMPARE(w.beeps, found < 0 ? 1 : 0);
        QVERIFY(w.f.reports.empty());
    }

    // Enter in the find edit is Find Next; F3 works from within the find window too.
    void findKeysInTheFindWindow() {
        Window w;
        QVERIFY(w.f.show());
        w.key(Qt::Key_F, Qt::ControlModifier);
        FindWindow* find = w.form().FindWindow1;
        QTRY_VERIFY(find->isActiveWindow());
        QTest::keyClicks(find->FindText, "tonic");
        QTest::keyClick(find->FindText, Qt::Key_Return);
        QCOMPARE(w.selected(), 1);
        QTest::keyClick(find->FindText, Qt::Key_F3);
        QCOMPARE(w.selected(), 4);
        QTest::keyClick(find->FindText, Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(w.selected(), 1);
        QVERIFY(find->isVisible()); // it stays open
    }

    void goToId_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("selected");
        QTest::newRow("there") << "30003" << 3;
        QTest::newRow("twice there: the first") << "30001" << 1;
        QTest::newRow("leading zeros in the field") << "30002" << 2;
        QTest::newRow("leading zeros typed") << "0030003" << 3;
    }
    void goToId() {
        QFETCH(QString, typed);
        QFETCH(int, selected);
        Window w;
        QVERIFY(w.f.show());
        w.select(0);
        clickOn(w.form().LEI_NAME); // Ctrl+G works from an edit as well
        w.digits = typed;
        w.key(Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(w.selected(), selected);
        QCOMPARE(w.item(), kLineList()[selected]);
        QVERIFY(w.f.reports.empty());
    }

    // The real ID window takes digits only, and Enter confirms it.
    void goToIdWindow() {
        Window w;
        QVERIFY(w.f.show());
        SetDigitsPrompt(nullptr);
        QString seen;
        QTimer::singleShot(0, [&] {
            QWidget* window = QApplication::activeModalWidget();
            QVERIFY(window != nullptr);
            QCOMPARE(window->windowTitle(), QString("Go to Item ID"));
            auto* edit = childNamed<QLineEdit>(*window, "Digits");
            QCOMPARE(labelOf(edit)->text(), QString("&Item ID:"));
            QTest::keyClicks(edit, "3a0-0 03x");
            seen = edit->text();
            QTest::keyClick(edit, Qt::Key_Return);
        });
        w.form().ActionGoToItemId->trigger();
        QCOMPARE(seen, QString("30003"));
        QCOMPARE(w.selected(), 3);
    }

    // An ID that no item has is said in the ID window, with a beep; the window stays open with
    // the digits selected, so that the next ID is simply typed over them.
    void goToIdNotThere_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("retyped"); // after the complaint; empty: Esc instead
        QTest::addColumn<int>("selected");
        QTest::newRow("not there, then there") << "1201"
                                               << "30002" << 2;
        QTest::newRow("beyond any ID, then there") << "9999999999"
                                                   << "30003" << 3;
        QTest::newRow("not there, then Esc") << "1201"
                                             << "" << 0;
    }
    void goToIdNotThere() {
        QFETCH(QString, typed);
        QFETCH(QString, retyped);
        QFETCH(int, selected);
        Window w;
        QVERIFY(w.f.show());
        w.select(0);
        SetDigitsPrompt(nullptr);
        QString said;
        QString accessible;
        QString selectedText;
        bool stayedOpen = false;
        int beepsThen = -1;
        QString saidAfterTyping = "?";
        QTimer::singleShot(0, [&] {
            QWidget* window = QApplication::activeModalWidget();
            QVERIFY(window != nullptr);
            auto* edit = childNamed<QLineEdit>(*window, "Digits");
            auto* complaint = childNamed<QLabel>(*window, "DigitsComplaint");
            QTest::keyClicks(edit, typed);
            QTest::keyClick(edit, Qt::Key_Return);
            stayedOpen = window->isVisible() && QApplication::activeModalWidget() == window;
            said = complaint->text();
            accessible = complaint->accessibleDescription();
            selectedText = edit->selectedText();
            beepsThen = w.beeps;
            if (retyped.isEmpty()) {
                QTest::keyClick(edit, Qt::Key_Escape);
                return;
            }
            QTest::keyClicks(edit, retyped); // over the selected digits
            saidAfterTyping = complaint->text();
            QTest::keyClick(edit, Qt::Key_Return);
        });
        w.form().ActionGoToItemId->trigger();
        QVERIFY(stayedOpen);
        QCOMPARE(said, "No item has ID " + typed);
        QCOMPARE(accessible, said);
        QCOMPARE(selectedText, typed);
        QCOMPARE(beepsThen, 1);
        if (!retyped.isEmpty()) {
            QCOMPARE(saidAfterTyping, QString()); // typing again takes the complaint away
        }
        QCOMPARE(w.beeps, 1);
        QCOMPARE(w.selected(), selected);
        QCOMPARE(w.item(), kLineList()[selected]);
        QVERIFY(w.f.reports.empty()); // no error box
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    // Insert, duplicate and delete at the first, a middle and the last line and with nothing
    // selected, then an edit, then a save: the file holds the lines as they then are.
    void lines_data() {
        QTest::addColumn<QString>("action"); // insert, duplicate, delete
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("selected");         // afterwards
        QTest::addColumn<QStringList>("expected"); // the saved lines, after the edit

        const QStringList l = kLineList();
        // The edit after each: a new record gets a name and a price, typed where the focus is
        // and in the Price edit, a copy a new ID, a line left selected after a delete a new
        // price. The new record's ID follows the largest, 30003.
        const QString typed = filledRecord(30004, "Typed", "77");
        const auto newId = [](QString line) { return line.replace(0, 5, "30100"); };
        const QString l3Price = QString(l[3]).replace(",15,7,", ",77,7,");
        const QString l4Price = QString(l[4]).replace(",45,20,", ",77,20,");
        const QString l1Price = QString(l[1]).replace(",40,20,", ",77,20,");

        QTest::newRow("insert after the first")
            << "insert" << 0 << 1 << QStringList{l[0], typed, l[1], l[2], l[3], l[4]};
        QTest::newRow("insert after a middle one")
            << "insert" << 2 << 3 << QStringList{l[0], l[1], l[2], typed, l[3], l[4]};
        QTest::newRow("insert after the last")
            << "insert" << 4 << 5 << QStringList{l[0], l[1], l[2], l[3], l[4], typed};
        QTest::newRow("insert with none selected: at the end")
            << "insert" << -1 << 5 << QStringList{l[0], l[1], l[2], l[3], l[4], typed};
        QTest::newRow("duplicate the first (a comment)")
            << "duplicate" << 0 << 1 << QStringList{l[0], l[0], l[1], l[2], l[3], l[4]};
        QTest::newRow("duplicate a middle one")
            << "duplicate" << 1 << 2 << QStringList{l[0], l[1], newId(l[1]), l[2], l[3], l[4]};
        QTest::newRow("duplicate the last")
            << "duplicate" << 4 << 5 << QStringList{l[0], l[1], l[2], l[3], l[4], newId(l[4])};
        QTest::newRow("duplicate with none selected: nothing") << "duplicate" << -1 << -1 << l;
        QTest::newRow("delete the first: the next takes its place")
            << "delete" << 0 << 0 << QStringList{l1Price, l[2], l[3], l[4]};
        QTest::newRow("delete a middle one")
            << "delete" << 2 << 2 << QStringList{l[0], l[1], l3Price, l[4]};
        QTest::newRow("delete the last: the one before")
            << "delete" << 4 << 3 << QStringList{l[0], l[1], l[2], l3Price};
        QTest::newRow("delete with none selected: nothing") << "delete" << -1 << -1 << l;
    }
    void lines() {
        QFETCH(QString, action);
        QFETCH(int, start);
        QFETCH(int, selected);
        QFETCH(QStringList, expected);
        Window w;
        QVERIFY(w.f.show());
        TForm1& form = w.form();
        w.select(start);
        form.ListBoxI->setFocus(Qt::OtherFocusReason);
        if (action == "insert") {
            w.key(Qt::Key_Insert);
        } else if (action == "duplicate") {
            w.key(Qt::Key_D, Qt::ControlModifier);
        } else {
            w.key(Qt::Key_Delete);
        }
        QCOMPARE(w.selected(), selected);
        if (selected >= 0) {
            QCOMPARE(w.item(), latin1(form.ListBoxI->Line(static_cast<std::size_t>(selected))));
        }
        QCOMPARE(w.questions.size(), action == "delete" && start >= 0 ? 1 : 0);

        // The edit of one field, as a user makes it.
        if (selected >= 0) {
            if (action == "insert") {
                QCOMPARE(QApplication::focusWidget(), form.LEI_NAME);
                QTest::keyClicks(QApplication::focusWidget(), "Typed");
                retype(form.LEI_PRICE, "77");
            } else if (action == "duplicate") {
                retype(form.LEI_ID, "30100");
            } else {
                retype(form.LEI_PRICE, "77");
            }
        }
        QCOMPARE(w.save(), fileOf(expected));
        QVERIFY(w.f.reports.empty());
    }

    void deleteQuestion_data() {
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << true;
        QTest::newRow("no: nothing changes") << false;
    }
    void deleteQuestion() {
        QFETCH(bool, answer);
        Window w;
        QVERIFY(w.f.show());
        w.answer = answer;
        w.select(2);
        w.f.form->ActionDeleteLine->trigger();
        // The line number counts from 1; the quote is the line's first 60 characters, and
        // "..." says that the line goes on.
        QCOMPARE(w.questions, QStringList{"Delete line 3: " + kLineList()[2].left(60) + "...?"});
        QVERIFY(kLineList()[2].size() > 60);
        QStringList expected = kLineList();
        if (answer) {
            expected.removeAt(2);
        }
        QCOMPARE(listLines(w.form()), expected);
        QCOMPARE(w.selected(), 2);
    }

    // The quote of the line: whole up to 60 characters, else its first 60 and "...", also
    // where characters take two bytes each.
    void deleteQuestionQuote_data() {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("question");
        const QByteArray sixty = "1," + QByteArray(58, 'x');
        const QString shownSixty = QString::fromLatin1(sixty);
        QTest::newRow("short") << 1252 << QByteArray("// x") << QString("Delete line 1: // x?");
        QTest::newRow("empty") << 1252 << QByteArray() << QString("Delete line 1: ?");
        QTest::newRow("exactly 60: not cut")
            << 1252 << sixty << "Delete line 1: " + shownSixty + "?";
        QTest::newRow("61: cut") << 1252 << sixty + "y"
                                 << "Delete line 1: " + shownSixty + "...?";
        // 60 syllables of two bytes each, then one more: 122 bytes.
        const QByteArray syllables = QByteArray("\xB0\xA1").repeated(60);
        const QString shown = QString(QChar(0xAC00)).repeated(60);
        QTest::newRow("60 double-byte characters: not cut")
            << 949 << syllables << "Delete line 1: " + shown + "?";
        QTest::newRow("61 double-byte characters: cut") << 949 << syllables + "\xB0\xA1"
                                                        << "Delete line 1: " + shown + "...?";
    }
    void deleteQuestionQuote() {
        QFETCH(int, codePage);
        QFETCH(QByteArray, line);
        QFETCH(QString, question);
        const CodePageFor page(codePage);
        Window w({line.toStdString(), "2,B"});
        QVERIFY(w.f.show());
        w.answer = false;
        w.select(0);
        w.form().ActionDeleteLine->trigger();
        QCOMPARE(w.questions, QStringList{question});
    }

    // Insert adds a record the fields can fill: its ID one more than the largest the lines
    // have had, selected and shown, the focus on NAME; a name and a price typed then land in
    // the saved line.
    void insertedRecord_data() {
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<Steps>("before"); // what the user did before the insert
        QTest::addColumn<int>("at");       // where the new record goes
        QTest::addColumn<int>("id");
        const Steps nothing = [](Window&) {};
        QTest::newRow("largest + 1, at the end with none selected")
            << QStringList{"5,A", "17,B", "3,C"} << nothing << 3 << 18;
        QTest::newRow("after the selected line")
            << QStringList{"5,A", "17,B", "3,C"} << Steps([](Window& w) { w.select(0); }) << 1
            << 18;
        QTest::newRow("comments and IDs that are no integer have none")
            << QStringList{"// 9000,Comment", "/9000", "9000z,Bad", ",9000", "", "12,Plain"}
            << nothing << 6 << 13;
        QTest::newRow("IDs read as the editor reads them: hex")
            << QStringList{"0x40,Hex", "  63,Spaced", "-900,Negative"} << nothing << 3 << 65;
        QTest::newRow("IDs read as the editor reads them: spaces, zeros")
            << QStringList{"  63,Spaced", "0062,Zeros", "9z,Bad"} << nothing << 3 << 64;
        QTest::newRow("no record at all: 1")
            << QStringList{"// only a comment"} << nothing << 1 << 1;
        QTest::newRow("largest 2147483647: the smallest unused above 0")
            << QStringList{"1,A", "2147483647,Last", "2,B", "4,D"} << nothing << 4 << 3;
        QTest::newRow("a larger ID typed into a field counts")
            << QStringList{"5,A", "6,B"} << Steps([](Window& w) {
                   w.select(0);
                   retype(w.form().LEI_ID, "700");
                   w.select(1);
               })
            << 2 << 701;
        QTest::newRow("the largest deleted still counts")
            << QStringList{"5,A", "9,B"} << Steps([](Window& w) {
                   w.insertByKey(); // 10
                   w.select(1);
                   w.form().ActionDeleteLine->trigger();
                   w.form().ActionDeleteLine->trigger();
                   w.select(0);
               })
            << 1 << 11;
        QTest::newRow("an undone insert's ID still counts")
            << QStringList{"5,A"} << Steps([](Window& w) {
                   w.insertByKey(); // 6
                   w.form().ActionUndo->trigger();
               })
            << 1 << 7;
        QStringList many;
        for (int i = 1; i <= 400; ++i) {
            many << QString::number(i) + ",Item";
        }
        QTest::newRow("at the end of a long list: shown") << many << nothing << 400 << 401;
    }
    void insertedRecord() {
        QFETCH(QStringList, loaded);
        QFETCH(Steps, before);
        QFETCH(int, at);
        QFETCH(int, id);
        std::vector<std::string> lines;
        for (const QString& line : loaded) {
            lines.push_back(line.toStdString());
        }
        Window w(lines);
        QVERIFY(w.f.show());
        before(w);
        w.insertByKey();
        TForm1& form = w.form();
        QCOMPARE(w.selected(), at);
        QCOMPARE(latin1(form.ListBoxI->Line(static_cast<std::size_t>(at))), newRecord(id));
        QCOMPARE(w.item(), newRecord(id));
        QCOMPARE(QString::fromStdString(form.LEI_ID->Bytes()), QString::number(id));
        const QRect row = form.ListBoxI->visualRect(form.ListBoxI->model()->index(at, 0));
        QVERIFY2(form.ListBoxI->viewport()->rect().contains(row),
                 qPrintable(QString("row %1,%2 %3x%4 in %5x%6")
                                .arg(row.x())
                                .arg(row.y())
                                .arg(row.width())
                                .arg(row.height())
                                .arg(form.ListBoxI->viewport()->width())
                                .arg(form.ListBoxI->viewport()->height())));
        QCOMPARE(QApplication::focusWidget(), form.LEI_NAME);

        QTest::keyClicks(QApplication::focusWidget(), "Kite");
        retype(form.LEI_PRICE, "250");
        QCOMPARE(latin1(form.ListBoxI->Line(static_cast<std::size_t>(at))),
                 filledRecord(id, "Kite", "250"));
        QVERIFY(w.f.reports.empty());
    }

    // With no file loaded, Insert gives the first item; saved, it is one line with CR LF.
    void insertIntoEmptyList() {
        FormFixture f; // the start-up load cancelled
        QVERIFY(f.show());
        TForm1& form = *f.form;
        QCOMPARE(form.ListBoxI->Count(), std::size_t{0});
        form.ListBoxI->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(form.ListBoxI, Qt::Key_Insert);
        QCOMPARE(QApplication::focusWidget(), form.LEI_NAME);
        QTest::keyClicks(QApplication::focusWidget(), "Seed");
        const QString path = f.dir.filePath("saved.txt");
        f.save->Next(path);
        form.ActionSaveDB->trigger();
        QCOMPARE(readFile(path), (filledRecord(1, "Seed", "") + "\r\n").toLatin1());
        QVERIFY(f.reports.empty());
    }

    // Every line keeps the break it was read with through an edit, insert, duplicate, delete,
    // undo and redo; a save writes the file as it was but for the lines changed.
    void breaksKept_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<QByteArray>("saved");
        const QByteArray c = QByteArray::fromStdString(kLines[0]);
        const QByteArray a = QByteArray::fromStdString(kLines[1]);
        const QByteArray b = QByteArray::fromStdString(kLines[2]);
        const QByteArray d = QByteArray::fromStdString(kLines[3]);
        const QByteArray a77 = QByteArray(a).replace(",40,20,", ",77,20,");
        const QByteArray d77 = QByteArray(d).replace(",15,7,", ",77,7,");
        const QByteArray added = newRecord(30004).toLatin1();
        const auto price = [](int row) {
            return Steps([row](Window& w) {
                w.select(row);
                retype(w.form().LEI_PRICE, "77");
            });
        };
        const auto insertAfter = [](int row) {
            return Steps([row](Window& w) {
                w.select(row);
                w.insertByKey();
            });
        };
        const auto deleteLine = [](int row) {
            return Steps([row](Window& w) {
                w.select(row);
                w.form().ListBoxI->setFocus(Qt::OtherFocusReason);
                w.key(Qt::Key_Delete);
            });
        };
        const auto undo = [](Steps steps, int undos, int redos = 0) {
            return Steps([steps, undos, redos](Window& w) {
                steps(w);
                w.form().ListBoxI->setFocus(Qt::OtherFocusReason);
                for (int i = 0; i < undos; ++i) {
                    w.key(Qt::Key_Z, Qt::ControlModifier);
                }
                for (int i = 0; i < redos; ++i) {
                    w.key(Qt::Key_Y, Qt::ControlModifier);
                }
            });
        };
        const QByteArray lf = c + "\n" + a + "\n" + b + "\n" + d + "\n";
        const QByteArray cr = c + "\r" + a + "\r" + b + "\r" + d + "\r";
        const QByteArray mixed = c + "\r\n" + a + "\r" + b + "\n" + d + "\r\n";
        const QByteArray open = c + "\n" + a + "\n" + b + "\n" + d; // no final break
        const QByteArray openCr = c + "\r" + a + "\r" + b + "\r" + d;

        QTest::newRow("LF file: a price")
            << lf << price(1) << c + "\n" + a77 + "\n" + b + "\n" + d + "\n";
        QTest::newRow("CR file: a price")
            << cr << price(1) << c + "\r" + a77 + "\r" + b + "\r" + d + "\r";
        QTest::newRow("mixed file: the price of the CR line")
            << mixed << price(1) << c + "\r\n" + a77 + "\r" + b + "\n" + d + "\r\n";
        QTest::newRow("no final break: the last line's price")
            << open << price(3) << c + "\n" + a + "\n" + b + "\n" + d77;
        QTest::newRow("nothing changed: the same bytes")
            << mixed << Steps([](Window& w) { w.select(2); }) << mixed;
        QTest::newRow("LF file: insert after the first")
            << lf << insertAfter(0) << c + "\n" + added + "\n" + a + "\n" + b + "\n" + d + "\n";
        QTest::newRow("mixed file: insert after the CR line")
            << mixed << insertAfter(1)
            << c + "\r\n" + a + "\r" + added + "\r" + b + "\n" + d + "\r\n";
        QTest::newRow("no final break: insert at the end")
            << open << insertAfter(3) << open + "\n" + added;
        QTest::newRow("CR file, no final break: insert with none selected")
            << openCr << insertAfter(-1) << openCr + "\r" + added;
        QTest::newRow("no final break: duplicate the last") << open << Steps([](Window& w) {
            w.select(3);
            w.form().ListBoxI->setFocus(Qt::OtherFocusReason);
            w.key(Qt::Key_D, Qt::ControlModifier);
        }) << open + "\n" + d;
        QTest::newRow("mixed file: duplicate the CR line") << mixed << Steps([](Window& w) {
            w.select(1);
            w.form().ActionDuplicateLine->trigger();
        }) << c + "\r\n" + a + "\r" + a + "\r" + b + "\n" + d + "\r\n";
        QTest::newRow("mixed file: delete the CR line")
            << mixed << deleteLine(1) << c + "\r\n" + b + "\n" + d + "\r\n";
        QTest::newRow("no final break: delete the last")
            << open << deleteLine(3) << c + "\n" + a + "\n" + b + "\n";
        QTest::newRow("no final break: insert at the end, undone")
            << open << undo(insertAfter(3), 1) << open;
        QTest::newRow("no final break: insert at the end, undone, redone")
            << open << undo(insertAfter(3), 1, 1) << open + "\n" + added;
        QTest::newRow("no final break: insert, a name typed, both undone")
            << open
            << undo(Steps([](Window& w) {
                        w.select(3);
                        w.insertByKey();
                        QTest::keyClicks(QApplication::focusWidget(), "Kite");
                    }),
                    2)
            << open;
        QTest::newRow("mixed file: delete the CR line, undone")
            << mixed << undo(deleteLine(1), 1) << mixed;
        QTest::newRow("no final break: delete the last, undone")
            << open << undo(deleteLine(3), 1) << open;
        QTest::newRow("CR file: a price, undone") << cr << undo(price(1), 1) << cr;
    }
    void breaksKept() {
        QFETCH(QByteArray, text);
        QFETCH(Steps, steps);
        QFETCH(QByteArray, saved);
        Window w;
        QVERIFY(w.f.show());
        w.loadBytes(text.toStdString());
        steps(w);
        QCOMPARE(w.save(), saved);
        QVERIFY(w.f.reports.empty());
    }

    // Removing the only line leaves an empty list and the editor blank, as at start.
    void deleteTheOnlyLine() {
        Window w;
        QVERIFY(w.f.show());
        w.f.load({kLines[1]});
        w.select(0);
        QVERIFY(w.form().CBI_Class[0]->isChecked());
        w.form().ActionDeleteLine->trigger();
        TForm1& form = w.form();
        QCOMPARE(form.ListBoxI->Count(), std::size_t{0});
        QCOMPARE(w.selected(), -1);
        QCOMPARE(w.item(), QString());
        for (Edit* edit : {static_cast<Edit*>(form.LEI_ID), static_cast<Edit*>(form.LEI_NAME),
                           static_cast<Edit*>(form.LEI_SCRIPT), static_cast<Edit*>(form.LEI_UPPER),
                           static_cast<Edit*>(form.LEI_JOB)}) {
            QCOMPARE(QString::fromStdString(edit->Bytes()), QString());
        }
        QCOMPARE(form.CBI_TYPE->ItemIndex(), -1);
        QCOMPARE(form.CBI_SEX->ItemIndex(), -1);
        for (QCheckBox* box : form.findChildren<QCheckBox*>()) {
            QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
        }
        QCOMPARE(w.save(), QByteArray());
    }

    // In an edit the line keys keep their editing meaning, and act on no line.
    void lineKeysOnlyOnTheList_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text"); // of LEI_NAME afterwards, the cursor at its start
        QTest::newRow("Del") << int(Qt::Key_Delete) << int(Qt::NoModifier) << "oonpetal_Tonic";
        QTest::newRow("Ctrl+D") << int(Qt::Key_D) << int(Qt::ControlModifier) << "Moonpetal_Tonic";
        QTest::newRow("Ins") << int(Qt::Key_Insert) << int(Qt::NoModifier) << "Moonpetal_Tonic";
    }
    void lineKeysOnlyOnTheList() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        Window w;
        QVERIFY(w.f.show());
        w.select(1);
        clickOn(w.form().LEI_NAME);
        QTest::keyClick(w.form().LEI_NAME, Qt::Key_Home);
        w.key(key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(QString::fromStdString(w.form().LEI_NAME->Bytes()), text);
        QCOMPARE(w.form().ListBoxI->Count(), kLines.size());
        QVERIFY(w.questions.isEmpty());
    }

    // A right click selects the line under it as a click does, so the context menu acts on it.
    void rightClickSelects() {
        Window w;
        QVERIFY(w.f.show());
        w.select(1);
        ListBox* list = w.form().ListBoxI;
        QTest::mouseClick(list->viewport(), Qt::RightButton, {},
                          list->visualRect(list->model()->index(3, 0)).center());
        QCOMPARE(w.selected(), 3);
        QCOMPARE(w.item(), kLineList()[3]);
        w.form().ActionDuplicateLine->trigger();
        QCOMPARE(latin1(list->Line(4)), kLineList()[3]);
    }

    // Every new window and entry has a name for screen readers.
    void accessibleNames() {
        Window w;
        FindWindow* find = w.form().FindWindow1;
        QCOMPARE(find->accessibleName(), QString("Find"));
        QCOMPARE(find->FindText->accessibleName(), QString("Find what"));
        QCOMPARE(labelOf(find->FindText)->text(), QString("Find &what:"));
        QCOMPARE(find->FindNext->text(), QString("Find &Next"));
        QCOMPARE(find->FindPrevious->text(), QString("Find &Previous"));
        QCOMPARE(find->MatchCaseBox->text(), QString("Match &case"));
        QCOMPARE(find->Status->accessibleName(), QString("Find result"));
    }
};

QTEST_MAIN(TestEditMenu)
#include "tst_editmenu.moc"
