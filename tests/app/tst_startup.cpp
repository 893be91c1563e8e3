// The window's life: the start-up load that comes before the window, loading and saving from
// the menu with a line selected, cancelled and failing dialogs, and the exit that asks nothing.

#include "app/startup.h"
#include "itemdb/savesteps.h"
#include "tests/support/files.h"
#include "tests/support/formfixture.h"
#include "tests/support/listlines.h"

#include <QDir>
#include <QFile>
#include <functional>

#include <QSignalSpy>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Tallyforge;

namespace {

// Whether the main window exists and shows, looked up the way a user would see it.
QString mainWindowState() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == "Form1") {
            return widget->isVisible() ? "visible" : "hidden";
        }
    }
    return "absent";
}

// A scripted dialog that notes, each time it is shown, how the main window stood.
class WatchingDialog : public ScriptedFileDialog {
public:
    QStringList windowAtExecute;
    bool Execute() override {
        windowAtExecute << mainWindowState();
        return ScriptedFileDialog::Execute();
    }
};

// What the editor shows: every edit's text, both drop-downs and every box, one entry each.
QStringList editorState(const TForm1& form) {
    QStringList state;
    for (const Edit* edit : form.findChildren<Edit*>()) {
        state << edit->objectName() + "=" + QString::fromLatin1(edit->Bytes());
    }
    for (const ComboBox* combo : form.findChildren<ComboBox*>()) {
        state << QString("%1=%2:%3")
                     .arg(combo->objectName())
                     .arg(combo->ItemIndex())
                     .arg(combo->currentText());
    }
    for (const CheckBox* box : form.findChildren<CheckBox*>()) {
        state << box->objectName() + (box->Checked() ? "=on" : "=off");
    }
    return state;
}

// The state of an editor that has shown nothing yet.
QStringList emptyEditorState(const TForm1& form) {
    QStringList state;
    for (const Edit* edit : form.findChildren<Edit*>()) {
        state << edit->objectName() + "=";
    }
    for (const ComboBox* combo : form.findChildren<ComboBox*>()) {
        state << combo->objectName() + "=-1:";
    }
    for (const CheckBox* box : form.findChildren<CheckBox*>()) {
        state << box->objectName() + "=off";
    }
    return state;
}

const char* const kFirst = "501,Ember_Pick,Ember Pick,4,100,50,10,12,0,1,2,3,0,2,2,1,5,1,3,{}";
const char* const kSecond = "502,Frost_Axe,Frost Axe,4,300,150,20,40,0,1,3,7,2,1,34,2,10,1,4,{a}";

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    // The open dialog comes while the window is still hidden, and so does the report of a
    // failed start-up load; then the window shows an untouched editor.
    void startup_data() {
        QTest::addColumn<QString>("answer"); // "cancel", "missing" or "file"
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("reportsMissing");
        QTest::newRow("cancelled") << "cancel" << QStringList() << false;
        QTest::newRow("missing file") << "missing" << QStringList() << true;
        QTest::newRow("file loaded")
            << "file" << QStringList{"// start", kFirst, "", kSecond} << false;
    }
    void startup() {
        QFETCH(QString, answer);
        QFETCH(QStringList, lines);
        QFETCH(bool, reportsMissing);
        const QString missing = dir_.filePath("no-such-items.txt");
        const QString file = dir_.filePath("startup.txt");
        QVERIFY(
            writeFile(file, "// start\r\n" + QByteArray(kFirst) + "\n\r" + QByteArray(kSecond)));

        QStringList reports; // each with how the main window stood when it was shown
        SetErrorReportDisplay([&reports](const std::string&, const std::string& text) {
            reports << QString::fromStdString(text) + " @" + mainWindowState();
        });
        auto open = std::make_unique<WatchingDialog>();
        WatchingDialog* watching = open.get();
        if (answer == "cancel") {
            open->NextCancel();
        } else {
            open->Next(answer == "missing" ? missing : file);
        }
        std::unique_ptr<TForm1> form =
            CreateForm1(std::move(open), std::make_unique<ScriptedFileDialog>());
        SetErrorReportDisplay(nullptr);

        QCOMPARE(watching->windowAtExecute, QStringList{"hidden"});
        const QString shownMissing = QDir::toNativeSeparators(missing);
        QCOMPARE(reports, reportsMissing
                              ? QStringList{"Cannot open file " + shownMissing + ". @hidden"}
                              : QStringList());
        QVERIFY(!form->isVisible());

        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(listLines(*form), lines);
        QCOMPARE(form->ListBoxI->ItemIndex(), -1);
        QCOMPARE(editorState(*form), emptyEditorState(*form));
    }

    // A load replaces the list and leaves nothing selected; the editor keeps showing the line
    // selected before, and no line of the new list is touched.
    void loadWhileSelected() {
        FormFixture f;
        f.load({"// old", kFirst});
        QVERIFY(f.show());
        f.clickLine(1);
        QCOMPARE(f.form->ListBoxI->ItemIndex(), 1);
        QCOMPARE(f.form->LEI_ID->Bytes(), std::string("501"));
        const QStringList shown = editorState(*f.form);

        f.load({kSecond, "// new"});
        QCOMPARE(listLines(*f.form), (QStringList{kSecond, "// new"}));
        QCOMPARE(f.form->ListBoxI->ItemIndex(), -1);
        QCOMPARE(editorState(*f.form), shown);
        QVERIFY(f.reports.empty());
    }

    // A dialog that is cancelled, or a file that cannot be read or written, changes nothing
    // in the window: list, selection and editor stay as they were.
    void nothingChanges_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("answer"); // a path inside the test folder, or "" for Cancel
        QTest::addColumn<QString>("report"); // its start; the path and a full stop follow
        const auto row = [](const char* name, const char* action, const QString& answer,
                            const char* report) {
            QTest::newRow(name) << QString(action) << answer << QString(report);
        };
        row("load cancelled", "load", "", "");
        row("save cancelled", "save", "", "");
        row("load of a missing file", "load", "gone.txt", "Cannot open file ");
        row("save into a missing folder", "save", "gone/out.txt", "Cannot create file ");
        // The path as the file system names it, in any script.
        row("load of a missing file named in Cyrillic", "load", QString::fromUtf8("Предметы.txt"),
            "Cannot open file ");
    }
    void nothingChanges() {
        QFETCH(QString, action);
        QFETCH(QString, answer);
        QFETCH(QString, report);
        FormFixture f;
        f.load({kFirst, "// between", kSecond});
        QVERIFY(f.show());
        f.clickLine(2);
        QCOMPARE(f.form->ListBoxI->ItemIndex(), 2);
        const QStringList lines = listLines(*f.form);
        const QStringList shown = editorState(*f.form);
        const QStringList files =
            QDir(f.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        ScriptedFileDialog* dialog = action == "load" ? f.open : f.save;
        const QString path = answer.isEmpty() ? QString() : f.dir.filePath(answer);
        if (path.isEmpty()) {
            dialog->NextCancel();
        } else {
            dialog->Next(path);
        }
        (action == "load" ? f.form->ActionLoadDB : f.form->ActionSaveDB)->trigger();

        QVERIFY(dialog->Drained());
        QCOMPARE(f.reportList(), report.isEmpty()
                                     ? QStringList()
                                     : QStringList{report + QDir::toNativeSeparators(path) + "."});
        QCOMPARE(listLines(*f.form), lines);
        QCOMPARE(f.form->ListBoxI->ItemIndex(), 2);
        QCOMPARE(editorState(*f.form), shown);
        QCOMPARE(QDir(f.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), files);
    }

    // Root's load through a folder link of another user's (here nobody's, the user made by no
    // test) is refused before a byte is read: the list, the selection and the editor stay.
    void rootRefusesAnotherUsersLink() {
        if (geteuid() != 0) {
            QSKIP("needs root, to load as root and give a link to another user");
        }
        FormFixture f;
        f.load({kFirst, "// between", kSecond});
        QVERIFY(f.show());
        f.clickLine(2);
        const QStringList lines = listLines(*f.form);
        const QStringList shown = editorState(*f.form);
        const QByteArray secret = QFile::encodeName(f.dir.filePath("root-only"));
        const QByteArray link = QFile::encodeName(f.dir.filePath("db"));
        QCOMPARE(mkdir(secret.constData(), 0700), 0);
        QVERIFY(writeFile(f.dir.filePath("root-only/items.txt"), "1,Secret\r\n"));
        QCOMPARE(symlink(secret.constData(), link.constData()), 0);
        constexpr uid_t kNobody = 65534;
        QCOMPARE(lchown(link.constData(), kNobody, gid_t(-1)), 0);

        const QString path = f.dir.filePath("db/items.txt");
        f.open->Next(path);
        f.form->ActionLoadDB->trigger();

        QCOMPARE(f.reportList(), QStringList{"Cannot open " + QDir::toNativeSeparators(path) +
                                             ": a part of its path is a link owned by another "
                                             "user."});
        QCOMPARE(listLines(*f.form), lines);
        QCOMPARE(f.form->ListBoxI->ItemIndex(), 2);
        QCOMPARE(editorState(*f.form), shown);
    }

    // Saving writes the list as it stands, edits included, with CR LF after every line, and
    // asks only the save dialog. The window is left as it was.
    void saveWritesTheList() {
        FormFixture f;
        f.load({"// items", kFirst, ""});
        QVERIFY(f.show());
        f.clickLine(1);
        QTest::mouseClick(f.form->LEI_NAME, Qt::LeftButton);
        QTest::keyClick(f.form->LEI_NAME, Qt::Key_End);
        QTest::keyClicks(f.form->LEI_NAME, "2");
        const QByteArray edited =
            "501,Ember_Pick2,Ember Pick,4,100,50,10,12,0,1,2,3,0,2,2,1,5,1,3,{}";
        QCOMPARE(f.line(1), edited.toStdString());
        const QStringList shown = editorState(*f.form);
        const int opened = f.open->Executions();

        const QString path = f.writeFile("saved.txt", "old content that is replaced");
        f.save->Next(path);
        f.answers = {true}; // another file than the one loaded: replacing it is asked
        f.form->ActionSaveDB->trigger();

        QCOMPARE(
            f.questionList(),
            QStringList{QDir::toNativeSeparators(path) +
                        " already exists and is not the item DB that was loaded. Overwrite it?"});
        QCOMPARE(readFile(path), "// items\r\n" + edited + "\r\n\r\n");
        QCOMPARE(f.save->Executions(), 1);
        QCOMPARE(f.open->Executions(), opened); // the open dialog is not asked
        QCOMPARE(listLines(*f.form), (QStringList{"// items", edited, ""}));
        QCOMPARE(f.form->ListBoxI->ItemIndex(), 1);
        QCOMPARE(editorState(*f.form), shown);
        QVERIFY(f.reports.empty());
    }

    // A NUL byte ends the text: the lines before it fill the list, as the read rules say, and
    // then the report names the file and the line, so that the user knows not to save over it.
    void nulByteIsReported() {
        FormFixture f;
        const QString path =
            f.writeFile("cut-short.txt", std::string("// weapons\r\n") + kFirst +
                                             std::string("\r\n502,Fro\0st\r\n", 14));
        f.open->Next(path);
        f.form->ActionLoadDB->trigger();
        QCOMPARE(listLines(*f.form), (QStringList{"// weapons", kFirst, "502,Fro"}));
        QCOMPARE(f.form->ListBoxI->ItemIndex(), -1);
        QCOMPARE(f.reportList(), QStringList{"File " + QDir::toNativeSeparators(path) +
                                             " holds a NUL byte in line 3: the text after it was "
                                             "not loaded."});
    }

    // Another program changed the file after the load: the save asks first. Yes writes the
    // list; No leaves the file and the list as they are, and reports nothing.
    void changedOnDiskIsAsked_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }
    void changedOnDiskIsAsked() {
        QFETCH(bool, yes);
        FormFixture f;
        f.load({"// items", kFirst});
        const QString path = f.dir.filePath("load.txt");
        const QByteArray theirs = "// another program's text, longer than ours\r\n";
        QVERIFY(writeFile(path, theirs));

        f.answers.push_back(yes);
        f.save->Next(path);
        f.form->ActionSaveDB->trigger();
        QCOMPARE(f.questionList(),
                 QStringList{QDir::toNativeSeparators(path) +
                             " has changed on disk since it was loaded. Overwrite it?"});
        QCOMPARE(readFile(path), yes ? "// items\r\n" + QByteArray(kFirst) + "\r\n" : theirs);
        QCOMPARE(listLines(*f.form), (QStringList{"// items", kFirst}));
        QVERIFY(f.reports.empty());
    }

    // The save dialog proposes the name last saved, which may be another file than the one
    // loaded: a file at the chosen name that is not the item DB loaded (any file, when nothing
    // was loaded) is replaced only after a question. No leaves both files as they were and shows
    // the dialog again; Yes writes.
    void anotherFileIsAsked_data() {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("yes");
        QTest::newRow("loaded, Yes") << true << true;
        QTest::newRow("loaded, No") << true << false;
        QTest::newRow("nothing loaded, Yes") << false << true;
        QTest::newRow("nothing loaded, No") << false << false;
    }
    void anotherFileIsAsked() {
        QFETCH(bool, loaded);
        QFETCH(bool, yes);
        FormFixture f;
        const QByteArray theirs = "// another item DB\r\n1,Other\r\n";
        const QString other = f.writeFile("other.txt", theirs.toStdString());
        QByteArray ours;
        if (loaded) {
            f.load({"// items", kFirst});
            ours = "// items\r\n" + QByteArray(kFirst) + "\r\n";
        }
        const QString loadedPath = f.dir.filePath("load.txt");
        const QByteArray loadedBefore = loaded ? readFile(loadedPath) : QByteArray();

        f.answers.push_back(yes);
        f.save->Next(other);
        f.save->NextCancel(); // after No, the dialog again: the user gives up
        f.form->ActionSaveDB->trigger();

        QCOMPARE(
            f.questionList(),
            QStringList{QDir::toNativeSeparators(other) +
                        " already exists and is not the item DB that was loaded. Overwrite it?"});
        QCOMPARE(readFile(other), yes ? ours : theirs);
        QCOMPARE(f.save->Executions(), yes ? 1 : 2);
        if (loaded) {
            QCOMPARE(readFile(loadedPath), loadedBefore);
        }
        QCOMPARE(f.form->ItemDbChanged(), false);
        QVERIFY(f.reports.empty());
    }

    // The loaded file is saved over without a new question under any of its names; once the
    // item DB is saved to another file, that file is the one the next save may replace unasked,
    // and the one loaded first is another file.
    void theLoadedFileAsksNothing() {
        FormFixture f;
        f.load({"// items", kFirst});
        const QString path = f.dir.filePath("load.txt");
        const QString link = f.dir.filePath("second-name.txt");
        QVERIFY(QFile::link(path, f.dir.filePath("symbolic-name.txt")));
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()),
                 0);
        for (const QString& name : {path, link, f.dir.filePath("symbolic-name.txt")}) {
            f.save->Next(name);
            f.form->ActionSaveDB->trigger();
        }
        QCOMPARE(f.questionList(), QStringList());

        const QString other = f.writeFile("other.txt", "// another item DB\r\n");
        f.answers = {true};
        f.save->Next(other);
        f.form->ActionSaveDB->trigger();
        f.save->Next(other);
        f.form->ActionSaveDB->trigger(); // now the file last saved
        f.save->Next(path);
        f.save->NextCancel();
        f.form->ActionSaveDB->trigger(); // no longer the item DB: asked, and No
        const QString asked =
            " already exists and is not the item DB that was loaded. Overwrite it?";
        QCOMPARE(f.questionList(), (QStringList{QDir::toNativeSeparators(other) + asked,
                                                QDir::toNativeSeparators(path) + asked}));
        QVERIFY(f.reports.empty());
        QCOMPARE(f.save->Unexpected(), 0);
    }

    // Another file took the loaded item DB's own name since the load (a new file renamed over
    // it): the question says so, and whose it is. Root does not write into another user's file
    // there: the save is refused, and both files stay as they are.
    void anotherFileAtTheLoadedName_data() {
        QTest::addColumn<bool>("anotherUser");
        QTest::newRow("the user's own") << false;
        QTest::newRow("another user's, saved by root") << true;
    }
    void anotherFileAtTheLoadedName() {
        QFETCH(bool, anotherUser);
        if (anotherUser && ::geteuid() != 0) {
            QSKIP("only root can give a file to another user");
        }
        FormFixture f;
        f.load({"// items", kFirst});
        const QString path = f.dir.filePath("load.txt");
        const QByteArray theirs = "// put in its place by another program\r\n";
        const QString swapped = f.writeFile("swapped.txt", theirs.toStdString());
        const uid_t owner = anotherUser ? 65534 : ::geteuid();
        QCOMPARE(::chown(QFile::encodeName(swapped).constData(), owner, static_cast<gid_t>(-1)), 0);
        QCOMPARE(
            ::rename(QFile::encodeName(swapped).constData(), QFile::encodeName(path).constData()),
            0);
        const passwd* entry = ::getpwuid(owner);
        const QString name =
            entry != nullptr ? QString::fromLocal8Bit(entry->pw_name) : QString::number(owner);

        f.save->Next(path);
        f.save->NextCancel(); // after No, the dialog again
        f.form->ActionSaveDB->trigger();

        if (anotherUser) {
            QCOMPARE(f.questionList(), QStringList());
            QCOMPARE(f.reportList(),
                     QStringList{"Cannot save " + QDir::toNativeSeparators(path) +
                                 ": another file, owned by " + name +
                                 ", now stands at that name; load it again to edit it."});
        } else {
            QCOMPARE(f.questionList(),
                     QStringList{QDir::toNativeSeparators(path) +
                                 " is now another file than the one loaded (owner " + name +
                                 "). Overwrite it?"});
            QVERIFY(f.reports.empty());
        }
        QCOMPARE(readFile(path), theirs);
        QVERIFY(f.form->ItemDbChanged() == false);
    }

    // No file stood at the name, so nothing was asked; one that takes the name while the save
    // writes is not replaced unasked either: the save asks then.
    void aFileThatAppearsIsAsked_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }
    void aFileThatAppearsIsAsked() {
        QFETCH(bool, yes);
        FormFixture f;
        f.load({"// items", kFirst});
        const QString path = f.dir.filePath("new.txt");
        const QByteArray theirs = "// another program's new file\r\n";
        bool planted = false;
        f.files->SetHook([&](SaveStep step) {
            if (step == SaveStep::Decided && !planted) {
                planted = writeFile(path, theirs);
            }
            return false;
        });
        f.answers.push_back(yes);
        f.save->Next(path);
        f.save->NextCancel();
        f.form->ActionSaveDB->trigger();
        f.files->SetHook(nullptr);

        QVERIFY(planted);
        QCOMPARE(
            f.questionList(),
            QStringList{QDir::toNativeSeparators(path) +
                        " already exists and is not the item DB that was loaded. Overwrite it?"});
        QCOMPARE(readFile(path), yes ? "// items\r\n" + QByteArray(kFirst) + "\r\n" : theirs);
        QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"load.txt", "new.txt"}));
        QVERIFY(f.reports.empty());
    }

    // A failure says what failed as before, and the system's reason for it on a line of its own.
    void errorReportsGiveTheReason() {
        FormFixture f;
        const QString missing = f.dir.filePath("no-such-file.txt");
        f.open->Next(missing);
        f.form->ActionLoadDB->trigger();
        f.save->Next(f.dir.filePath("no-such-folder/items.txt"));
        f.form->ActionSaveDB->trigger();
        QCOMPARE(
            f.reportList(),
            (QStringList{"Cannot open file " + QDir::toNativeSeparators(missing) + ".",
                         "Cannot create file " +
                             QDir::toNativeSeparators(f.dir.filePath("no-such-folder/items.txt")) +
                             "."}));
        QCOMPARE(FormFixture::listOf(f.reasons),
                 (QStringList{"No such file or directory", "No such file or directory"}));
    }

    // The program's own writes are no change: neither a save nor the old text it put back after
    // a failed one leads to the question.
    void ownWritesAskNothing() {
        FormFixture f;
        f.load({"// items", kFirst});
        const QString path = f.dir.filePath("load.txt");
        f.save->Next(path);
        f.form->ActionSaveDB->trigger();
        QVERIFY(f.reports.empty());

        // Written in place, and failing there: the old text goes back.
        f.files->SetHook([](SaveStep step) {
            return step == SaveStep::PutInPlace || step == SaveStep::OverwriteText;
        });
        f.save->Next(path);
        f.form->ActionSaveDB->trigger();
        f.files->SetHook(nullptr);
        QCOMPARE(f.reportList(), QStringList{"Stream write error."});

        f.save->Next(path);
        f.form->ActionSaveDB->trigger();
        QCOMPARE(f.questionList(), QStringList());
        QCOMPARE(f.reportList(), QStringList{"Stream write error."});
        QCOMPARE(readFile(path), "// items\r\n" + QByteArray(kFirst) + "\r\n");
    }

    // A backup copy left by an interrupted save is reported after the lines fill the list: where
    // it is, and how to be rid of the report.
    void leftBackupIsReported() {
        FormFixture f;
        const QString path = f.writeFile("items.txt", std::string("// weapons\r\n") + kFirst);
        const QString backup = f.writeFile("items.txt.tallyforge-backup", "// the old text\r\n");
        f.open->Next(path);
        f.form->ActionLoadDB->trigger();
        QCOMPARE(listLines(*f.form), (QStringList{"// weapons", kFirst}));
        QCOMPARE(f.reportList(),
                 QStringList{"An interrupted save of " + QDir::toNativeSeparators(path) +
                             " left a backup copy of its old text in " +
                             QDir::toNativeSeparators(backup) +
                             "; deleting that copy dismisses this report."});
    }

    // A name that is not UTF-8 reaches the handlers with its bytes: the load reads that file,
    // and a save under the same answer writes it, not a second file under the name as shown.
    void nameThatIsNotUtf8() {
#ifdef Q_OS_WIN
        QSKIP("Windows names files in UTF-16: no name holds bytes that are not a text");
#endif
        FormFixture f;
        const QByteArray folder = QFile::encodeName(f.dir.path());
        const FilePath path = FilePath::FromNative(folder + "/it\xE9ms.txt");
        QFile file;
        {
            QFile out;
            const int fd = ::open(path.Native().constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            QVERIFY(out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
            out.write("// old\n" + QByteArray(kFirst) + "\n");
        }
        f.open->Next(path);
        f.form->ActionLoadDB->trigger();
        QCOMPARE(listLines(*f.form), (QStringList{"// old", kFirst}));
        f.save->Next(path);
        f.form->ActionSaveDB->trigger();
        QVERIFY(f.reports.empty());
        QVERIFY(file.open(::open(path.Native().constData(), O_RDONLY), QIODevice::ReadOnly,
                          QFileDevice::AutoCloseHandle));
        QCOMPARE(file.readAll(), "// old\n" + QByteArray(kFirst) + "\n");
        // No second file under the name as shown.
        QCOMPARE(::access(QFile::encodeName(path.Shown()).constData(), F_OK), -1);
        ::unlink(path.Native().constData()); // Qt's clean-up of the folder does not see it
    }

    // "E&xit" and the window's close button: with unsaved changes they ask first, once per
    // attempt. Save saves as the menu does and ends, Discard ends without saving, Cancel keeps
    // the window (the test then asks again, answered by the next answer). Without changes, or
    // once the changes are undone, nothing is asked.
    void exitAsksAboutChanges_data() {
        QTest::addColumn<bool>("byCloseButton");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<bool>("undone");
        QTest::addColumn<QList<int>>("answers"); // SaveAnswer, one per attempt
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("saved");
        const QList<int> save{int(SaveAnswer::Save)};
        const QList<int> discard{int(SaveAnswer::Discard)};
        const QList<int> cancelThenDiscard{int(SaveAnswer::Cancel), int(SaveAnswer::Discard)};
        for (const bool button : {false, true}) {
            const char* by = button ? "close button" : "Exit";
            auto row = [by, button](const char* name) {
                return &(QTest::newRow(qPrintable(QString("%1: %2").arg(by, name))) << button);
            };
            *row("unchanged") << false << false << QList<int>{} << 0 << false;
            *row("undone to the load") << true << true << QList<int>{} << 0 << false;
            *row("Save") << true << false << save << 1 << true;
            *row("Discard") << true << false << discard << 1 << false;
            *row("Cancel, then Discard") << true << false << cancelThenDiscard << 2 << false;
        }
    }
    void exitAsksAboutChanges() {
        QFETCH(bool, byCloseButton);
        QFETCH(bool, edited);
        QFETCH(bool, undone);
        QFETCH(QList<int>, answers);
        QFETCH(int, questions);
        QFETCH(bool, saved);
        FormFixture f;
        f.load({kFirst});
        const QString loaded = f.dir.filePath("load.txt");
        const QByteArray onDisk = readFile(loaded);
        QVERIFY(f.show());
        f.clickLine(0);
        if (edited) {
            QTest::mouseClick(f.form->LEI_ID, Qt::LeftButton);
            QTest::keyClicks(f.form->LEI_ID, "9");
            QVERIFY(f.line(0) != std::string(kFirst));
        }
        if (undone) {
            f.form->ActionUndo->trigger();
            QCOMPARE(f.line(0), std::string(kFirst));
        }
        for (const int answer : answers) {
            f.saveAnswers.push_back(static_cast<SaveAnswer>(answer));
        }
        const QString savedAs = f.dir.filePath("saved.txt");
        f.save->Next(savedAs);

        QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
        int attempts = 0;
        std::function<void()> attempt = [&] {
            ++attempts;
            if (byCloseButton) {
                f.form->windowHandle()->close(); // the platform's close request
            } else {
                f.form->Exit1->trigger();
            }
            if (f.form->isVisible() && attempts < 5) {
                QVERIFY(quitting.isEmpty());
                QTimer::singleShot(0, f.form.get(), attempt); // the user tries again
            }
        };
        QTimer::singleShot(0, f.form.get(), attempt);
        // Should the program wait for an answer of its own instead, note it and give up.
        QStringList modals;
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [&modals] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modals << modal->metaObject()->className();
                modal->close();
            }
            QApplication::exit(1);
        });
        guard.start(10000);
        const int code = QApplication::exec();
        guard.stop();

        QCOMPARE(code, 0);
        QCOMPARE(modals, QStringList());
        QCOMPARE(quitting.count(), 1);
        QVERIFY(!f.form->isVisible());
        QCOMPARE(f.questionList(),
                 QStringList(questions, "Save changes to the item DB before closing?"));
        QCOMPARE(readFile(loaded), onDisk);
        QCOMPARE(f.save->Executions(), saved ? 1 : 0);
        if (saved) {
            QCOMPARE(readFile(savedAs), QByteArray::fromStdString(f.line(0)) + "\r\n");
            QVERIFY(!f.form->ItemDbChanged());
        }
        QVERIFY(f.reports.empty());
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
