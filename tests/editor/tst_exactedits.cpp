// A line changes only where the user changes it, driven through real Qt events and checked on
// the bytes saved: selections of every kind leave the file as it was loaded; each kind of user
// change writes its own field's bytes and no other; undo and redo take the item DB back and
// forth step by step; loading another file asks before unsaved changes are dropped.

#include "tests/editor/editordriver.h"
#include "tests/support/files.h"

#include "app/findwindow.h"
#include "toolkit/beep.h"
#include "toolkit/digitsprompt.h"
#include "toolkit/question.h"

#include <QPushButton>

#include <functional>

using namespace Tallyforge;

using namespace editortest;

namespace {

// One line of every kind a selection could damage.
const std::vector<std::string> kLines = {
    "// invented items, every one of them",                                     // 0 comment
    "501,Plain_Cap,Plain Cap,5,100,50,10,,,,,,,,,,,,,{}",                       // 1 no Upper, Sex
    "502,Hex_Cloak,Hex Cloak,5,10,5,1,,,,,0xFFFFFFFF,0,2,4,1,1,1,1,{ bonus; }", // 2 bit 31
    "503,Tail,Tail,3,1,1,1,,,,,,0,2,,,,,7,tail,more",                           // 3 past field 20
    "504,Before,Before,3,1,1,1,,,,,,0,2,,,,,7,junk{ b; }",                      // 4 before "{"
    "505,Br{ace,Brace,3,1,1,1,,,,,,0,2,,,,,,{x}",                               // 5 "{" in NAME
    "506,Short,Short,3",                                                        // 6 short
    "507,Zero,Zero,03,1,1,1,,,,,0,,,0x10,,,,,{}",                               // 7 forms
    "",                                                                         // 8 empty
    "508,Big_Place,Big Place,5,1,1,1,,,,,1,0,2,40000,,,,,{}",                   // 9 place > 32768
};

QByteArray FileOf(const std::vector<std::string>& lines) {
    QByteArray text;
    for (const std::string& line : lines) {
        text += QByteArray::fromStdString(line) + "\r\n";
    }
    return text;
}

QByteArray Saved(FormFixture& f) {
    const QString path = f.dir.filePath("saved.txt");
    f.save->Next(path);
    f.form->ActionSaveDB->trigger();
    return readFile(path);
}

void FindText(FormFixture& f, const QString& text) {
    FindWindow* find = f.form->FindWindow1;
    f.form->ActionFind->trigger();
    find->FindText->SetBytes(text.toLatin1().toStdString());
    QTest::mouseClick(find->FindNext, Qt::LeftButton);
    find->close();
}

void FocusList(FormFixture& f) {
    f.form->ListBoxI->setFocus(Qt::OtherFocusReason);
}

void KeyOnList(FormFixture& f, Qt::Key key, int times = 1) {
    FocusList(f);
    for (int i = 0; i < times; ++i) {
        QTest::keyClick(f.form->ListBoxI, key);
    }
}

// Ctrl+Z, or Ctrl+Y, where the focus is.
void UndoKey(Qt::Key key = Qt::Key_Z, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

struct Beeps {
    int count = 0;
    BeepSound previous = SetBeepSound([this] { ++count; });
    ~Beeps() { SetBeepSound(previous); }
};

using Actions = std::function<void(FormFixture&)>;

} // namespace

Q_DECLARE_METATYPE(Actions)

class TestExactEdits : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { SetDigitsPrompt(nullptr); }

    // Only looking: the file saved is the file loaded, byte for byte, and nothing is changed.
    void selectionsOnly_data() {
        QTest::addColumn<Actions>("look");
        const int count = static_cast<int>(kLines.size());
        QTest::newRow("clicks on every line, after every neighbour") << Actions([count](auto& f) {
            for (int i = 0; i < count; ++i) {
                for (int j = 0; j < count; ++j) {
                    f.clickLine(i);
                    f.clickLine(j);
                }
            }
        });
        QTest::newRow("Down and Up through the list") << Actions([count](auto& f) {
            f.clickLine(0);
            KeyOnList(f, Qt::Key_Down, count);
            KeyOnList(f, Qt::Key_Up, count);
            KeyOnList(f, Qt::Key_End);
            KeyOnList(f, Qt::Key_Home);
        });
        QTest::newRow("Find") << Actions([](auto& f) {
            for (const char* text :
                 {"Cap", "Cloak", "tail", "junk", "Br{ace", "Short", "Zero", "Place", "invented"}) {
                FindText(f, QLatin1String(text));
            }
        });
        QTest::newRow("Go to Item ID") << Actions([](auto& f) {
            for (int id = 501; id <= 508; ++id) {
                SetDigitsPrompt([id](const QString&) { return QString::number(id); });
                f.form->ActionGoToItemId->trigger();
                QCOMPARE(f.form->ListBoxI->ItemIndex(), id == 508 ? 9 : id - 500);
            }
        });
        QTest::newRow("in and out of the raw edit and the Place edit") << Actions([](auto& f) {
            for (int i = 1; i < 10; ++i) {
                f.clickLine(i);
                clickOn(f.form->LEI_ITEM);
                clickOn(f.form->LEI_LOC);
                clickOn(f.form->LEI_PRICE);
            }
        });
    }
    void selectionsOnly() {
        QFETCH(Actions, look);
        FormFixture f;
        f.load(kLines);
        QVERIFY(f.show());
        look(f);
        QVERIFY(!f.form->ItemDbChanged());
        QCOMPARE(Saved(f), FileOf(kLines));
        QCOMPARE(f.questionList(), QStringList());
    }

    // Each kind of change writes its field's bytes in the selected line, and nothing else.
    void userChanges_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<Actions>("change");
        QTest::addColumn<QByteArray>("expected"); // the selected line afterwards
        QTest::addColumn<int>("beeps");
        auto row = [](const char* name, int line, Actions change, const char* expected,
                      int beeps = 0) {
            QTest::newRow(name) << line << change << QByteArray(expected) << beeps;
        };
        row(
            "typed Price", 1, [](auto& f) { retype(f.form->LEI_PRICE, "99"); },
            "501,Plain_Cap,Plain Cap,5,99,50,10,,,,,,,,,,,,,{}");
        row(
            "Type entry", 1,
            [](auto& f) {
                clickOn(f.form->CBI_TYPE);
                QTest::keyClick(f.form->CBI_TYPE, Qt::Key_Down);
            },
            "501,Plain_Cap,Plain Cap,6,100,50,10,,,,,,,,,,,,,{}");
        row(
            "Sex entry", 1,
            [](auto& f) {
                clickOn(f.form->CBI_SEX);
                QTest::keyClick(f.form->CBI_SEX, Qt::Key_Up);
            },
            "501,Plain_Cap,Plain Cap,5,100,50,10,,,,,,,1,,,,,,{}");
        row(
            "class box on 0xFFFFFFFF", 2, [](auto& f) { clickBox(f.form->CBI_Class[0]); },
            "502,Hex_Cloak,Hex Cloak,5,10,5,1,,,,,0xFFFFFFFE,0,2,4,1,1,1,1,{ bonus; }");
        row(
            "Check All on and off over 0xFFFFFFFF", 2,
            [](auto& f) {
                clickBox(f.form->CBI_CHECKALL);
                clickBox(f.form->CBI_CHECKALL);
            },
            "502,Hex_Cloak,Hex Cloak,5,10,5,1,,,,,0x80000000,0,2,4,1,1,1,1,{ bonus; }");
        row(
            "place box", 1, [](auto& f) { clickBox(f.form->CBI_Place[2]); },
            "501,Plain_Cap,Plain Cap,5,100,50,10,,,,,,,,4,,,,,{}");
        row(
            "Place leave rewrite", 1,
            [](auto& f) {
                retype(f.form->LEI_LOC, "40000");
                QTest::keyClick(f.form->LEI_LOC, Qt::Key_Tab);
            },
            "501,Plain_Cap,Plain Cap,5,100,50,10,,,,,,,,65535,,,,,{}");
        row(
            "place box over a hex Place", 7, [](auto& f) { clickBox(f.form->CBI_Place[0]); },
            "507,Zero,Zero,03,1,1,1,,,,,0,,,0x11,,,,,{}");
        row(
            "raw edit, then a field edit", 3,
            [](auto& f) {
                typeAtEnd(f.form->LEI_ITEM, "!");
                retype(f.form->LEI_PRICE, "8");
            },
            "503,Tail,Tail,3,8,1,1,,,,,,0,2,,,,,7,tail,more!");
        row(
            "a field of a short line", 6, [](auto& f) { retype(f.form->LEI_SELL, "5"); },
            "506,Short,Short,3,,5,,,,,,,,,,,,,,");
        row(
            "the script of a short line", 6, [](auto& f) { typeAtEnd(f.form->LEI_SCRIPT, "{x}"); },
            "506,Short,Short,3,,,,,,,,,,,,,,,,{x}");
        row(
            "text before the brace stays", 4, [](auto& f) { retype(f.form->LEI_VIEW, "9"); },
            "504,Before,Before,3,1,1,1,,,,,,0,2,,,,,9,junk{ b; }");
        row(
            "NAME holding a brace", 5, [](auto& f) { typeAtEnd(f.form->LEI_NAME, "s"); },
            "505,Br{aces,Brace,3,1,1,1,,,,,,0,2,,,,,,{x}");
        row(
            "typed comma and brace refused", 1, [](auto& f) { typeAtEnd(f.form->LEI_NAME, ",{"); },
            "501,Plain_Cap,Plain Cap,5,100,50,10,,,,,,,,,,,,,{}", 2);
        row(
            "a script without its brace refused", 2,
            [](auto& f) { retype(f.form->LEI_SCRIPT, "x"); },
            "502,Hex_Cloak,Hex Cloak,5,10,5,1,,,,,0xFFFFFFFF,0,2,4,1,1,1,1,{ bonus; }", 1);
        row(
            "a comment is never changed by a field", 0,
            [](auto& f) { retype(f.form->LEI_PRICE, "5"); }, "// invented items, every one of them",
            1);
    }
    void userChanges() {
        QFETCH(int, row);
        QFETCH(Actions, change);
        QFETCH(QByteArray, expected);
        QFETCH(int, beeps);
        FormFixture f;
        f.load(kLines);
        QVERIFY(f.show());
        f.clickLine(row);
        Beeps counted;
        change(f);
        QCOMPARE(counted.count, beeps);
        QCOMPARE(bytes(f.line(row)), expected);
        std::vector<std::string> lines = kLines;
        lines[std::size_t(row)] = expected.toStdString();
        QCOMPARE(Saved(f), FileOf(lines));
        QCOMPARE(reportsText(f), QByteArray());
    }

    // Undo and redo, by the keys on the list: one step per user action, typing into one field
    // of one line one step until a selection, an undo or a save seals it.
    void undoRedo_data() {
        QTest::addColumn<Actions>("change");
        QTest::addColumn<int>("undos");
        QTest::addColumn<QByteArrayList>("afterUndo"); // lines 1 to 3 after the undos
        QTest::addColumn<int>("selected");             // the line selected after the undos
        auto lines = [](const char* one, const char* two, const char* three) {
            return QByteArrayList{one, two, three};
        };
        const char* l1 = "501,Plain_Cap,Plain Cap,5,100,50,10,,,,,,,,,,,,,{}";
        const char* l2 = "502,Hex_Cloak,Hex Cloak,5,10,5,1,,,,,0xFFFFFFFF,0,2,4,1,1,1,1,{ bonus; }";
        const char* l3 = "503,Tail,Tail,3,1,1,1,,,,,,0,2,,,,,7,tail,more";
        QTest::newRow("typing into a field is one step")
            << Actions([](auto& f) { retype(f.form->LEI_PRICE, "1234"); }) << 1 << lines(l1, l2, l3)
            << 1;
        QTest::newRow("two fields are two steps") << Actions([](auto& f) {
            retype(f.form->LEI_PRICE, "1");
            retype(f.form->LEI_SELL, "2");
        }) << 1 << lines("501,Plain_Cap,Plain Cap,5,1,50,10,,,,,,,,,,,,,{}", l2, l3)
                                                  << 1;
        QTest::newRow("a selection seals the step") << Actions([](auto& f) {
            retype(f.form->LEI_PRICE, "1");
            f.clickLine(2);
            f.clickLine(1);
            typeAtEnd(f.form->LEI_PRICE, "2");
        }) << 1 << lines("501,Plain_Cap,Plain Cap,5,1,50,10,,,,,,,,,,,,,{}", l2, l3)
                                                    << 1;
        QTest::newRow("class boxes and Check All are one Job step") << Actions([](auto& f) {
            f.clickLine(2);
            clickBox(f.form->CBI_Class[0]);
            clickBox(f.form->CBI_CHECKALL);
            clickBox(f.form->CBI_CHECKALL);
        }) << 1 << lines(l1, l2, l3) << 2;
        QTest::newRow("a raw edit, then a field: two steps") << Actions([](auto& f) {
            typeAtEnd(f.form->LEI_ITEM, "xy");
            retype(f.form->LEI_PRICE, "7");
        }) << 1 << lines("501,Plain_Cap,Plain Cap,5,100,50,10,,,,,,,,,,,,,{}xy", l2, l3)
                                                             << 1;
        QTest::newRow("insert, undone, selects the line before")
            << Actions([](auto& f) { f.form->ActionInsertLine->trigger(); }) << 1
            << lines(l1, l2, l3) << 1;
        QTest::newRow("duplicate and an edit of the copy") << Actions([](auto& f) {
            f.form->ActionDuplicateLine->trigger();
            retype(f.form->LEI_ID, "601");
        }) << 2 << lines(l1, l2, l3) << 1;
        QTest::newRow("delete") << Actions([](auto& f) {
            f.answers.push_back(true);
            f.form->ActionDeleteLine->trigger();
        }) << 1 << lines(l1, l2, l3)
                                << 1;
        QTest::newRow("the edit's own undo is a field edit") << Actions([](auto& f) {
            typeAtEnd(f.form->LEI_PRICE, "7");
            UndoKey(); // in the edit: its own typing
            QCOMPARE(f.form->LEI_PRICE->Bytes(), std::string("100"));
            QVERIFY(!f.form->ItemDbChanged()); // the step is gone
            UndoKey(Qt::Key_Y);                // and its own redo
            QCOMPARE(f.form->LEI_PRICE->Bytes(), std::string("1007"));
        }) << 1 << lines(l1, l2, l3) << 1;
    }
    void undoRedo() {
        QFETCH(Actions, change);
        QFETCH(int, undos);
        QFETCH(QByteArrayList, afterUndo);
        QFETCH(int, selected);
        FormFixture f;
        f.load(kLines);
        QVERIFY(f.show());
        f.clickLine(1);
        change(f);
        const std::vector<std::string> changed = allLines(f);
        QVERIFY(f.form->ItemDbChanged());

        FocusList(f);
        for (int i = 0; i < undos; ++i) {
            UndoKey();
        }
        const std::vector<std::string> undone = allLines(f);
        QCOMPARE(undone.size(), kLines.size());
        QCOMPARE((QByteArrayList{bytes(undone[1]), bytes(undone[2]), bytes(undone[3])}), afterUndo);
        QCOMPARE(f.form->ListBoxI->ItemIndex(), selected);
        QCOMPARE(f.form->LEI_ITEM->Bytes(), undone[std::size_t(selected)]); // shown
        QCOMPARE(f.form->ItemDbChanged(), FileOf(undone) != FileOf(kLines));

        for (int i = 0; i < undos; ++i) {
            if (i % 2 == 0) {
                UndoKey(Qt::Key_Y);
            } else {
                UndoKey(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            }
        }
        QVERIFY(allLines(f) == changed);
        for (int i = 0; i < 20; ++i) {
            f.form->ActionUndo->trigger();
        }
        QVERIFY(allLines(f) == kLines); // back to the load, whatever the steps
        QVERIFY(!f.form->ItemDbChanged());
        QCOMPARE(Saved(f), FileOf(kLines));
    }

    // In a text edit Ctrl+Y and Ctrl+Shift+Z belong to the edit, never to the item DB.
    void editKeysStayInTheEdit() {
        FormFixture f;
        f.load(kLines);
        QVERIFY(f.show());
        f.clickLine(1);
        retype(f.form->LEI_PRICE, "5");
        f.form->ActionUndo->trigger();
        QCOMPARE(f.line(1), kLines[1]);
        clickOn(f.form->LEI_SELL);
        UndoKey(Qt::Key_Y);
        UndoKey(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(f.line(1), kLines[1]); // not redone
        FocusList(f);
        UndoKey(Qt::Key_Y);
        QCOMPARE(f.line(1), "501,Plain_Cap,Plain Cap,5,5,50,10,,,,,,,,,,,,,{}");
    }

    // Undo back to the state saved: nothing is unsaved; a save seals the step before it.
    void savedPoint() {
        FormFixture f;
        f.load(kLines);
        QVERIFY(f.show());
        f.clickLine(1);
        typeAtEnd(f.form->LEI_PRICE, "1");
        Saved(f);
        QVERIFY(!f.form->ItemDbChanged());
        typeAtEnd(f.form->LEI_PRICE, "2");
        QVERIFY(f.form->ItemDbChanged());
        f.form->ActionUndo->trigger();
        QCOMPARE(f.line(1), "501,Plain_Cap,Plain Cap,5,1001,50,10,,,,,,,,,,,,,{}");
        QVERIFY(!f.form->ItemDbChanged());
        f.form->ActionUndo->trigger();
        QVERIFY(f.form->ItemDbChanged());
        f.form->ActionRedo->trigger();
        QVERIFY(!f.form->ItemDbChanged());
    }

    // Load Item DB with unsaved changes asks before its open dialog: Save saves as the menu
    // does and then loads, Discard loads, Cancel does nothing; a cancelled save loads nothing.
    void loadAsksAboutChanges_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saveCancelled");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("saved");
        QTest::newRow("Save") << int(SaveAnswer::Save) << false << true << true;
        QTest::newRow("Save, its dialog cancelled")
            << int(SaveAnswer::Save) << true << false << false;
        QTest::newRow("Discard") << int(SaveAnswer::Discard) << false << true << false;
        QTest::newRow("Cancel") << int(SaveAnswer::Cancel) << false << false << false;
    }
    void loadAsksAboutChanges() {
        QFETCH(int, answer);
        QFETCH(bool, saveCancelled);
        QFETCH(bool, loaded);
        QFETCH(bool, saved);
        FormFixture f;
        f.load(kLines);
        QVERIFY(f.show());
        f.clickLine(1);
        retype(f.form->LEI_PRICE, "7");
        const std::vector<std::string> edited = allLines(f);
        f.saveAnswers.push_back(static_cast<SaveAnswer>(answer));
        const QString savedAs = f.dir.filePath("saved.txt");
        if (saveCancelled) {
            f.save->NextCancel();
        } else {
            f.save->Next(savedAs);
        }
        f.open->Next(f.writeFile("other.txt", "// another file\r\n"));
        f.form->ActionLoadDB->trigger();

        QCOMPARE(f.questionList(),
                 QStringList{"Save changes to the item DB before loading another file?"});
        // The start-up's and the first load's, then this one.
        QCOMPARE(f.open->Executions(), 2 + (loaded ? 1 : 0));
        QCOMPARE(allLines(f) == std::vector<std::string>{"// another file"}, loaded);
        QCOMPARE(allLines(f) == edited, !loaded);
        QCOMPARE(readFile(savedAs), saved ? FileOf(edited) : QByteArray("<missing>"));
        QCOMPARE(f.form->ItemDbChanged(), !loaded);
    }

    // A DB of 20,000 lines of every kind, each selected in turn by Down, saved: not a byte
    // differs.
    void everyLineSelectedByDown() {
        std::vector<std::string> lines;
        for (int i = 0; lines.size() < 20000; ++i) {
            for (const std::string& line : kLines) {
                lines.push_back(line.empty() || line[0] == '/'
                                    ? line
                                    : std::to_string(10000 + i) + line.substr(line.find(',')));
            }
        }
        lines.resize(20000);
        FormFixture f;
        f.load(lines);
        QVERIFY(f.show());
        f.clickLine(0);
        KeyOnList(f, Qt::Key_Down, static_cast<int>(lines.size()) - 1);
        QCOMPARE(f.form->ListBoxI->ItemIndex(), 19999);
        QCOMPARE(Saved(f), FileOf(lines));
        QCOMPARE(reportsText(f), QByteArray());
    }
};

QTEST_MAIN(TestExactEdits)
#include "tst_exactedits.moc"
