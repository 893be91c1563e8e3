// Names in the user's own code page, driven through real Qt events under a Korean, a Russian
// and an English locale (the code page chosen from the locale variables, as at start): a line
// shows its characters in the list and the edits; a character of the code page typed as a key
// or committed by an input method inserts its bytes, one outside is refused with a beep; the
// name limit counts bytes and never splits a character; and a line with bytes that show as no
// character is selected, another field edited and saved, every other byte as it was.

#include "tests/editor/editordriver.h"
#include "tests/support/files.h"

#include "text/systemcodepage.h"
#include "toolkit/beep.h"
#include "toolkit/bytes.h"

#include <QClipboard>
#include <QInputMethodEvent>

using namespace Tallyforge;

using namespace editortest;

namespace {

// A record in the editor's own form with the two names given: selecting it rewrites nothing.
std::string Record(const std::string& name, const std::string& jname,
                   const std::string& script = "{ a,b; }") {
    return "501," + name + "," + jname + ",4,100,50,60,25,0,1,2,16514,0,2,34,1,10,1,3," + script;
}

// What an input method sends when the user has composed `text` (how Korean arrives).
void CommitText(QWidget* target, const QString& text) {
    QInputMethodEvent composing(text, {});
    QApplication::sendEvent(target, &composing);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(target, &commit);
}

// Returns the number of the code page chosen.
int ChooseLocale(const QString& locale) {
#ifdef _WIN32
    // Windows has its code page from the system, not from the variables.
    const int number = CodePageForLocale(locale.toStdString());
#else
    qputenv("LC_ALL", locale.toUtf8());
    const int number = SystemCodePage();
#endif
    UseCodePage(number);
    return number;
}

struct Counting {
    int beeps = 0;
    BeepSound previous = SetBeepSound([this] { ++beeps; });
    ~Counting() { SetBeepSound(previous); }
};

} // namespace

class TestUsersCodePage : public QObject {
    Q_OBJECT

    // One row per locale: a name and a script in its code page, a character of it, one
    // outside it, and bytes that show as no character.
    static void addLocaleRows() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("nameShown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("typedBytes");
        QTest::addColumn<QString>("outside");
        QTest::addColumn<QByteArray>("undecodable");
        QTest::newRow("Korean") << "ko_KR.UTF-8" << 949
                                << QByteArray("\xbc\xf6\xc7\xe0_\xc1\xf5\xb8\xed\xbc\xad")
                                << QString::fromUtf8("수행_증명서") << QString::fromUtf8("가")
                                << QByteArray("\xb0\xa1") << QString::fromUtf8("ก")
                                << QByteArray("\xbc\xf6\xc7X\xff");
        QTest::newRow("Russian") << "ru_RU.UTF-8" << 1251 << QByteArray("\xcc\xe5\xf7")
                                 << QString::fromUtf8("Меч") << QString::fromUtf8("Ж")
                                 << QByteArray("\xc6") << QString::fromUtf8("가")
                                 << QByteArray("\xcc\x98\xe5");
        QTest::newRow("English") << "en_US.UTF-8" << 1252 << QByteArray("Sword\x92s \x80 \x85")
                                 << QString::fromUtf8("Sword’s € …") << QString::fromUtf8("€")
                                 << QByteArray("\x80") << QString::fromUtf8("Ж")
                                 << QByteArray("a\x81\x8d\x8f\x90\x9d");
    }

private slots:
    void cleanup() {
        qunsetenv("LC_ALL");
        UseCodePage(1252);
    }

    void namesShowTheirCharacters_data() { addLocaleRows(); }
    void namesShowTheirCharacters() {
        QFETCH(QString, locale);
        QFETCH(int, codePage);
        QFETCH(QByteArray, name);
        QFETCH(QString, nameShown);
        QCOMPARE(ChooseLocale(locale), codePage);
        const std::string line = Record(name.toStdString(), name.toStdString());
        FormFixture f;
        f.load({"// items", line});
        QVERIFY(f.show());
        f.clickLine(1);
        QCOMPARE(f.form->LEI_NAME->text(), nameShown);
        QCOMPARE(f.form->LEI_JNAME->text(), nameShown);
        const QAbstractItemModel* model = f.form->ListBoxI->model();
        QCOMPARE(model->data(model->index(1, 0)).toString(),
                 QString("501,%1,%1,4,100,50,60,25,0,1,2,16514,0,2,34,1,10,1,3,{ a,b; }")
                     .arg(nameShown));
        QCOMPARE(bytes(f.line(1)), bytes(line)); // nothing rewritten
    }

    // Typed as a key and committed by an input method alike.
    void typingInsertsTheCodePagesBytes_data() { addLocaleRows(); }
    void typingInsertsTheCodePagesBytes() {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(QByteArray, typedBytes);
        QFETCH(QString, outside);
        ChooseLocale(locale);
        FormFixture f;
        f.load({Record("Nm", "Jn")});
        QVERIFY(f.show());
        f.clickLine(0);
        Counting counting;
        for (Edit* edit : {f.form->LEI_NAME, f.form->LEI_JNAME}) {
            clickOn(edit);
            QTest::keyClick(edit, Qt::Key_End);
            typeKey(edit, typed);
            CommitText(edit, typed);
            typeKey(edit, outside);
            CommitText(edit, outside);
        }
        const std::string added = typedBytes.toStdString() + typedBytes.toStdString();
        QCOMPARE(bytes(f.line(0)), bytes(Record("Nm" + added, "Jn" + added)));
        QCOMPARE(counting.beeps, 4); // each refused character once
    }

    // 24 bytes: the whole characters that fit, typed or pasted, never half of one.
    void nameLimitCountsBytes_data() { addLocaleRows(); }
    void nameLimitCountsBytes() {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(QByteArray, typedBytes);
        ChooseLocale(locale);
        FormFixture f;
        f.load({Record("Nm", "Jn")});
        QVERIFY(f.show());
        f.clickLine(0);
        const int size = int(typedBytes.size());
        const int fit = 24 / size;

        retype(f.form->LEI_NAME, QString());
        Counting counting;
        for (int i = 0; i <= fit; ++i) {
            typeKey(f.form->LEI_NAME, typed);
        }
        QCOMPARE(f.form->LEI_NAME->text(), typed.repeated(fit));
        QCOMPARE(counting.beeps, 1);

        // A character that would end past the limit is refused whole, by key or input method.
        retype(f.form->LEI_JNAME, QString(23, 'j'));
        typeKey(f.form->LEI_JNAME, typed);
        CommitText(f.form->LEI_JNAME, typed);
        const QString jname = size == 1 ? QString(23, 'j') + typed : QString(23, 'j');
        QCOMPARE(f.form->LEI_JNAME->text(), jname);

        // A paste inserts the whole characters that fit after what is there.
        retype(f.form->LEI_NAME, "a");
        QApplication::clipboard()->setText(typed.repeated(30));
        QTest::keyClick(f.form->LEI_NAME, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f.form->LEI_NAME->text(), "a" + typed.repeated(23 / size));
        QCOMPARE(bytes(f.line(0)),
                 bytes(Record("a" + typedBytes.repeated(23 / size).toStdString(), FromQt(jname))));
    }

    // Selecting a line with bytes that show as no character and editing another field keeps
    // every other byte: the file saved is the file loaded but for that field.
    void undecodableBytesComeBackWhole_data() { addLocaleRows(); }
    void undecodableBytesComeBackWhole() {
        QFETCH(QString, locale);
        QFETCH(QByteArray, undecodable);
        ChooseLocale(locale);
        const std::string odd = undecodable.toStdString();
        const std::string line = Record(odd, odd, "{ " + odd + ", " + odd + "; }");
        FormFixture f;
        f.load({"// " + odd, line});
        QVERIFY(f.show());
        f.clickLine(0);
        f.clickLine(1);
        QVERIFY(f.form->LEI_NAME->text().contains(QChar(0xF700 + uchar(undecodable.back()))) ||
                f.form->LEI_NAME->text().contains(QChar(0xF700 + uchar(undecodable[1]))));
        retype(f.form->LEI_PRICE, "777");
        const QString path = f.dir.filePath("saved.txt");
        f.save->Next(path);
        f.form->ActionSaveDB->trigger();
        QCOMPARE(reportsText(f), QByteArray());
        std::string expected = line;
        expected.replace(expected.find(",100,"), 5, ",777,");
        QCOMPARE(readFile(path), bytes("// " + odd + "\r\n" + expected + "\r\n"));
    }

    // Substitutes copied from one edit paste into another as the same bytes; typed or pasted
    // from outside the program they are refused.
    void substitutesPasteOnlyFromInside() {
        ChooseLocale("ko_KR.UTF-8");
        const std::string odd = "\xbc\xf6\xc7X\xff";
        FormFixture f;
        f.load({Record(odd, "Jn")});
        QVERIFY(f.show());
        f.clickLine(0);
        Counting counting;

        clickOn(f.form->LEI_NAME);
        QTest::keyClick(f.form->LEI_NAME, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(f.form->LEI_NAME, Qt::Key_C, Qt::ControlModifier);
        retype(f.form->LEI_JNAME, QString());
        QTest::keyClick(f.form->LEI_JNAME, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(bytes(f.line(0)), bytes(Record(odd, odd)));
        QCOMPARE(counting.beeps, 0);

        const QString fromOutside = QString("z") + QChar(0xF7C7);
        QApplication::clipboard()->setText(fromOutside);
        QTest::keyClick(f.form->LEI_JNAME, Qt::Key_V, Qt::ControlModifier);
        typeKey(f.form->LEI_JNAME, QString(QChar(0xF7FF)));
        QCOMPARE(bytes(f.line(0)), bytes(Record(odd, odd)));
        QCOMPARE(counting.beeps, 2);
    }

    // After a lone lead byte (a name cut by another tool) a typed character, or a deletion
    // that brings the next byte to it, would pair with it: the bytes would read back as other
    // characters than the ones shown, so the change is refused and no byte changes.
    void loneLeadByteTakesNothingThatWouldPair_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("keys"); // typed at the end; '\b' is Backspace, '<' Left
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("beeps");
        const QString ga = QString::fromUtf8("가");
        QTest::newRow("Hangul typed after it")
            << QByteArray("\xbc\xf6\xb0") << ga << QByteArray("\xbc\xf6\xb0") << 1;
        QTest::newRow("a letter typed after it is no trail byte")
            << QByteArray("\xbc\xf6\xb0") << "!" << QByteArray("\xbc\xf6\xb0!") << 0;
        QTest::newRow("deleting what stands between it and a trail byte")
            << QByteArray("\xb0 \xa1") << "<\b" << QByteArray("\xb0 \xa1") << 1;
        QTest::newRow("deleting the lone lead byte itself")
            << QByteArray("\xbc\xf6\xb0") << "\b" << QByteArray("\xbc\xf6") << 0;
    }
    void loneLeadByteTakesNothingThatWouldPair() {
        QFETCH(QByteArray, name);
        QFETCH(QString, keys);
        QFETCH(QByteArray, expected);
        QFETCH(int, beeps);
        ChooseLocale("ko_KR.UTF-8");
        FormFixture f;
        f.load({Record(name.toStdString(), "Jn")});
        QVERIFY(f.show());
        f.clickLine(0);
        clickOn(f.form->LEI_NAME);
        QTest::keyClick(f.form->LEI_NAME, Qt::Key_End);
        Counting counting;
        for (const QChar key : keys) {
            if (key == u'\b') {
                QTest::keyClick(f.form->LEI_NAME, Qt::Key_Backspace);
            } else if (key == u'<') {
                QTest::keyClick(f.form->LEI_NAME, Qt::Key_Left);
            } else {
                typeKey(f.form->LEI_NAME, QString(key));
            }
        }
        QCOMPARE(bytes(f.line(0)), bytes(Record(expected.toStdString(), "Jn")));
        QCOMPARE(counting.beeps, beeps);
        QCOMPARE(f.form->LEI_NAME->text(), ToQt(expected.toStdString()));
    }

    // A message that quotes a line shows the line's characters.
    void errorReportShowsTheCodePagesCharacters() {
        ChooseLocale("ko_KR.UTF-8");
        FormFixture f;
        f.load({"501,Nm,Jn,\xb0\xa1,100"});
        QVERIFY(f.show());
        f.clickLine(0);
        QCOMPARE(f.reportList(),
                 QStringList{QString::fromUtf8("'가' is not a valid integer value.")});
    }
};

QTEST_MAIN(TestUsersCodePage)
#include "tst_userscodepage.moc"
