// What reaches a line through the edits, driven through real Qt events on the main window: text
// the program writes stays whole however long, a paste or a drop never brings a line break into
// a line, a name edit takes what fits, a character without a byte is refused, and an edit set by
// the program shows the beginning of its text. Last, selecting every line of an item DB written
// in the editor's own form changes no byte of it.

#include "tests/editor/editordriver.h"

#include "record/scan.h"

#include <QClipboard>
#include <QMimeData>

#include <random>

using namespace Tallyforge;

using namespace editortest;

namespace {

// A record in the editor's own form: selecting it rewrites nothing.
const std::string kBase = "501,Name,Jn,4,100,50,60,25,0,1,2,16514,0,2,34,1,10,1,3,{ a,b; }";

// Every edit with the field it shows (0 for the raw line).
std::vector<std::pair<const char*, int>> EditsWithFields() {
    std::vector<std::pair<const char*, int>> edits;
    for (const char* name : fieldorder::kNames) {
        if (QString(name).startsWith("LEI_")) {
            edits.emplace_back(name, fieldorder::FieldNumber(name));
        }
    }
    edits.emplace_back("LEI_ITEM", 0);
    return edits;
}
const std::vector<std::pair<const char*, int>> kEdits = EditsWithFields();

// Field `number` of a record line as the line holds it (the script from its first brace).
std::string FieldOfLine(const std::string& line, int number) {
    if (number == 0) {
        return line;
    }
    if (number == 20) {
        const std::size_t brace = line.find('{');
        return brace == std::string::npos ? std::string() : line.substr(brace);
    }
    return FieldAt(line, ',', number);
}

// `line` with field `number` replaced by `value`.
std::string WithField(const std::string& line, int number, const std::string& value) {
    if (number == 0) {
        return value;
    }
    if (number == 20) {
        return line.substr(0, line.find('{')) + value;
    }
    std::size_t start = 0;
    for (int n = 1; n < number; ++n) {
        start = line.find(',', start) + 1;
    }
    const std::size_t end = line.find(',', start);
    return line.substr(0, start) + value + line.substr(end);
}

// A script of `size` bytes: braces around 's'.
std::string Braced(std::size_t size) {
    std::string script(size, 's');
    script.front() = '{';
    script.back() = '}';
    return script;
}

bool HoldsLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

// Loads `lines`, shows the window and selects the first line by a click.
bool FirstLineSelected(FormFixture& f, const std::vector<std::string>& lines) {
    f.load(lines);
    if (!f.show()) {
        return false;
    }
    f.clickLine(0);
    return f.form->ListBoxI->ItemIndex() == 0;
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

void PasteAtEnd(QLineEdit* edit, const QString& text) {
    QApplication::clipboard()->setText(text);
    clickOn(edit);
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

// Sends a key press that types `text` (for characters no key of the test keyboard has).
void TypeCharacter(QWidget* target, QChar c) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &press);
}

// A record line of the editor's own form, drawn from `random`: every field in the shape a
// selection writes back unchanged, names and scripts of many lengths, commas in the script.
std::string OwnFormRecord(std::mt19937& random, int id) {
    const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    const auto text = [&](std::size_t size, char first) {
        std::string value;
        for (std::size_t i = 0; i < size; ++i) {
            value += static_cast<char>(first + below(26)); // no comma, brace or slash
        }
        return value;
    };
    const std::size_t sizes[] = {0, 1, 5, 24, 25, 30, 1500};
    const char* const jobs[] = {"", "1", "6", "16514", "1021", "4194303", "2147483647"};
    const char* const places[] = {"", "1", "2", "34", "256", "32768", "65535"};
    const char* const uppers[] = {"0", "1", "7", "15"};
    const std::string script =
        below(4) == 0 ? "{}" : "{ bonus " + text(sizes[below(7)], 'a') + ",1; }";
    return std::to_string(id) + "," + text(sizes[below(7)], 'A') + "," +
           text(sizes[below(7)], 'a') + "," + std::to_string(below(22)) + "," +
           std::to_string(below(100000)) + "," + std::to_string(below(50000)) + "," +
           std::to_string(below(500)) + ",,7,1," + std::to_string(below(5)) + "," + jobs[below(7)] +
           "," + uppers[below(4)] + "," + std::to_string(below(3)) + "," + places[below(7)] + "," +
           std::to_string(below(5)) + "," + std::to_string(below(99)) + ",1," +
           std::to_string(below(30)) + "," + script;
}

} // namespace

class TestUserInput : public QObject {
    Q_OBJECT

    static void addEditRows() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("field");
        for (const auto& [name, field] : kEdits) {
            QTest::newRow(name) << QString(name) << field;
        }
    }

private slots:
    // Longer than Qt's default limit of 32,767 characters, which would cut it.
    void programTextStaysWhole_data() { addEditRows(); }
    void programTextStaysWhole() {
        QFETCH(QString, edit);
        QFETCH(int, field);
        FormFixture f;
        QVERIFY(FirstLineSelected(f, {kBase}));
        Edit* target = childNamed<Edit>(*f.form, edit);

        std::string text(100000, '7');
        if (field == 20) {
            text = Braced(100000);
        } else if (field == 0) {
            text = WithField(kBase, 2, std::string(100000, 'N'));
        }
        target->SetBytes(text);
        QCOMPARE(target->Bytes().size(), text.size());
        QVERIFY(target->Bytes() == text);
        QVERIFY(FieldOfLine(f.line(0), field) == text); // the rebuild carries it whole
        QCOMPARE(reportsText(f), QByteArray());
    }

    // The free-text fields arrive whole from a selection too, and the line stays as it was.
    void selectedLongFieldStaysWhole_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("field");
        for (const auto& [name, field] : kEdits) {
            if (field != 0 && field != 12 && field != 13 && field != 15) { // not the masks
                QTest::newRow(name) << QString(name) << field;
            }
        }
    }
    void selectedLongFieldStaysWhole() {
        QFETCH(QString, edit);
        QFETCH(int, field);
        const std::string value = field == 20 ? Braced(100000) : std::string(100000, 'v');
        const std::string line = WithField(kBase, field, value);
        FormFixture f;
        f.load({"// before", line});
        QVERIFY(f.show());
        f.clickLine(0);
        f.clickLine(1);
        QVERIFY(childNamed<Edit>(*f.form, edit)->Bytes() == value);
        QVERIFY(f.form->LEI_ITEM->Bytes() == line);
        QVERIFY(f.line(1) == line);
    }

    // Whatever the way in, a line break and everything after it stay out of the line.
    void pasteOrDropKeepsTheTextBeforeTheFirstBreak_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("text");
        for (const auto& [name, field] : kEdits) {
            for (const char* way : {"paste", "drop"}) {
                for (const auto& [breakName, text] :
                     {std::pair{"LF", "AA\nBB\r\nCC"}, std::pair{"CR LF", "AA\r\nBB\nCC"},
                      std::pair{"CR", "AA\rBB\rCC"}}) {
                    QTest::newRow(qPrintable(QString("%1 %2 %3").arg(name, way, breakName)))
                        << QString(name) << field << QString(way) << QString(text);
                }
            }
        }
    }
    void pasteOrDropKeepsTheTextBeforeTheFirstBreak() {
        QFETCH(QString, edit);
        QFETCH(int, field);
        QFETCH(QString, way);
        QFETCH(QString, text);
        FormFixture f;
        QVERIFY(FirstLineSelected(f, {kBase, "// next"}));
        Edit* target = childNamed<Edit>(*f.form, edit);
        const std::string before = target->Bytes();

        if (way == "paste") {
            PasteAtEnd(target, text);
        } else {
            DropAtEnd(target, text);
        }
        QCOMPARE(bytes(target->Bytes()), bytes(before + "AA"));
        QCOMPARE(bytes(FieldOfLine(f.line(0), field)), bytes(before + "AA"));
        QCOMPARE(f.form->ListBoxI->Count(), std::size_t(2));
        QVERIFY(!HoldsLineBreak(f.line(0)));

        // Saved and loaded again, the list is the same two lines.
        const std::vector<std::string> lines = allLines(f);
        const QString path = f.dir.filePath("saved.txt");
        f.save->Next(path);
        f.form->ActionSaveDB->trigger();
        f.open->Next(path);
        f.form->ActionLoadDB->trigger();
        QVERIFY(allLines(f) == lines);
    }

    // A name edit takes the part of a paste that fits in 24 characters, and nothing when
    // nothing fits; a refused paste changes nothing and notifies nobody.
    void pasteIntoNameInsertsWhatFits_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<QString>("paste");
        QTest::addColumn<QString>("expected");
        const QString p30(30, 'p');
        for (const char* edit : {"LEI_NAME", "LEI_JNAME"}) {
            const auto row = [edit](const char* name) {
                return &(QTest::newRow(qPrintable(QString("%1 %2").arg(edit, name)))
                         << QString(edit));
            };
            *row("30 into empty") << "" << false << p30 << QString(24, 'p');
            *row("30 after 2") << "ab" << false << p30 << "ab" + QString(22, 'p');
            *row("30 over a selection") << "ab" << true << p30 << QString(24, 'p');
            *row("into a full name") << QString(24, 'n') << false << "x" << QString(24, 'n');
            *row("with a break") << QString(22, 'n') << false << "abc\ndef"
                                 << QString(22, 'n') + "ab";
        }
    }
    void pasteIntoNameInsertsWhatFits() {
        QFETCH(QString, edit);
        QFETCH(QString, before);
        QFETCH(bool, selectAll);
        QFETCH(QString, paste);
        QFETCH(QString, expected);
        FormFixture f;
        QVERIFY(FirstLineSelected(f, {kBase}));
        Edit* target = childNamed<Edit>(*f.form, edit);
        retype(target, before);
        const std::string lineBefore = f.line(0);
        QApplication::clipboard()->setText(paste);
        QTest::keyClick(target, selectAll ? Qt::Key_A : Qt::Key_End,
                        selectAll ? Qt::ControlModifier : Qt::NoModifier);
        QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(target->text(), expected);
        QCOMPARE(bytes(FieldOfLine(f.line(0), edit == "LEI_NAME" ? 2 : 3)),
                 bytes(expected.toStdString()));
        if (expected == before) {
            QCOMPARE(bytes(f.line(0)), bytes(lineBefore));
        }
    }

    // A character that has no byte is refused whole, typed or within a paste: it never turns
    // into another character.
    void characterWithoutByteInsertsNothing_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("way");
        for (const auto& [name, field] : kEdits) {
            for (const char* way : {"typed", "pasted"}) {
                QTest::newRow(qPrintable(QString("%1 %2").arg(name, way)))
                    << QString(name) << field << QString(way);
            }
        }
    }
    void characterWithoutByteInsertsNothing() {
        QFETCH(QString, edit);
        QFETCH(int, field);
        QFETCH(QString, way);
        FormFixture f;
        QVERIFY(FirstLineSelected(f, {kBase}));
        Edit* target = childNamed<Edit>(*f.form, edit);
        const std::string before = target->Bytes();
        int changes = 0;
        const Notify bound = target->OnChange;
        target->OnChange = [&](QObject* sender) {
            ++changes;
            bound(sender);
        };
        const QChar cyrillic(0x0416); // none in 1252, the code page when none is chosen
        if (way == "typed") {
            clickOn(target);
            QTest::keyClick(target, Qt::Key_End);
            TypeCharacter(target, cyrillic);
        } else {
            PasteAtEnd(target, QString("x") + cyrillic + "y");
        }
        QCOMPARE(bytes(target->Bytes()), bytes(before));
        QCOMPARE(bytes(f.line(0)), bytes(kBase));
        QCOMPARE(changes, 0);
        QCOMPARE(bytes(FieldOfLine(f.line(0), field)), bytes(before));
    }

    // After a selection every edit and drop-down shows the beginning of its text; what the
    // user types keeps the cursor where the user put it.
    void programTextShowsItsBeginning() {
        const std::string line = "4990690," + std::string(40, 'N') + "," + std::string(40, 'J') +
                                 ",1,99999999,99999999,99999,999,999,999,999,2147483647,"
                                 "15,2,65535,99,99,99,99,{ " +
                                 std::string(200, 's') + " }";
        FormFixture f;
        f.load({"// first", line});
        QVERIFY(f.show());
        f.clickLine(0);
        f.clickLine(1);
        QCOMPARE(reportsText(f), QByteArray());
        for (const auto& [name, field] : kEdits) {
            const Edit* edit = childNamed<Edit>(*f.form, name);
            QVERIFY2(!edit->Bytes().empty(), name);
            QVERIFY2(edit->cursorPosition() == 0, name);
        }
        for (const ComboBox* combo : {f.form->CBI_TYPE, f.form->CBI_SEX}) {
            QVERIFY(combo->ItemIndex() >= 0);
            QCOMPARE(combo->lineEdit()->cursorPosition(), 0);
        }
        clickOn(f.form->LEI_ID);
        QTest::keyClick(f.form->LEI_ID, Qt::Key_End);
        QTest::keyClicks(f.form->LEI_ID, "5");
        QCOMPARE(f.form->LEI_ID->Bytes(), std::string("49906905"));
        QCOMPARE(f.form->LEI_ID->cursorPosition(), 8);
    }

    // Every line of an item DB written in the editor's own form, selected one after another
    // with the keyboard, comes back byte for byte: nothing is cut, nothing rewritten.
    void selectingEveryLineOfOwnFormChangesNoByte() {
        std::mt19937 random(20261213);
        std::vector<std::string> lines = {"// invented items in the editor's own form", ""};
        for (int id = 1; id <= 300; ++id) {
            lines.push_back(OwnFormRecord(random, 40000 + id));
            if (id % 50 == 0) {
                lines.push_back("// a comment between the items");
            }
        }
        // And fields longer than any limit of the edits.
        lines.push_back("50001," + std::string(40000, 'N') +
                        ",Jn,5,1,1,1,,7,1,0,16514,0,2,34,1,"
                        "1,1,0,{ " +
                        std::string(40000, 's') + " }");
        lines.push_back("50002,Nm," + std::string(40000, 'J') + ",5,1,1,1,,7,1,0,,0,2,,1,1,1,0,{}");
        FormFixture f;
        f.load(lines);
        QVERIFY(f.show());
        f.form->ListBoxI->setFocus();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            QTest::keyClick(f.form->ListBoxI, Qt::Key_Down);
            QCOMPARE(f.form->ListBoxI->ItemIndex(), int(i)); // the first Down selects line 1
        }
        QCOMPARE(reportsText(f), QByteArray());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            QCOMPARE(bytes(f.line(int(i))), bytes(lines[i]));
        }
    }
};

QTEST_MAIN(TestUserInput)
#include "tst_userinput.moc"
