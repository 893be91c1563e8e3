// The system's open and save dialogs as the window uses them: each proposes the path last
// confirmed in that same dialog, a Cancel keeps what it remembered, and neither learns from the
// other. Qt's own dialog runs offscreen, so the test answers it with keys like a user.

#include "app/form1.h"
#include "app/startup.h"
#include "tests/support/files.h"
#include "tests/support/listlines.h"
#include "toolkit/errorreport.h"
#include "toolkit/question.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace Tallyforge;

namespace {

// What a user does with the dialog when it comes up.
struct Answer {
    // Paste: the path goes into the file-name field in one change, as a paste does. Typed key
    // by key, the dialog would follow every folder on the way while its listing still loads.
    enum Kind { Paste, AcceptProposal, Cancel } kind;
    QString path; // for Paste
};

QLineEdit* fileNameEdit(QFileDialog* dialog) {
    return dialog->findChild<QLineEdit*>("fileNameEdit");
}

// The full path in the dialog's file-name field, empty when the field is.
QString proposal(QFileDialog* dialog) {
    const QString typed = fileNameEdit(dialog)->text();
    return typed.isEmpty() ? QString() : QDir(dialog->directory()).filePath(typed);
}

// Waits (inside the dialog's own event loop) for the next file dialog, notes what it proposes
// and answers it.
class DialogUser : public QObject {
public:
    QStringList proposals;
    QList<bool> focused; // whether the dialog was active and its field focused when answered
    std::function<void(QFileDialog*)> look; // what the user looks at before answering

    void answerNext(Answer answer) {
        auto* poll = new QTimer(this);
        int tries = 0;
        connect(poll, &QTimer::timeout, this, [this, poll, answer, tries]() mutable {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible() || fileNameEdit(dialog) == nullptr) {
                if (++tries == 1000) {
                    poll->deleteLater(); // no dialog came: the caller's checks will tell
                    poll->stop();
                }
                return;
            }
            poll->stop();
            poll->deleteLater();
            if (look) {
                look(dialog);
            }
            proposals << proposal(dialog);
            QLineEdit* edit = fileNameEdit(dialog);
            // The user works in the dialog: it is the active window and the field has the
            // focus. The dialog relies on that focus to drop the proposal's selection when
            // another name is typed.
            dialog->activateWindow();
            const bool active = QTest::qWaitForWindowActive(dialog);
            QTest::mouseClick(edit, Qt::LeftButton);
            focused << (active && edit->hasFocus());
            switch (answer.kind) {
            case Answer::Paste:
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                QApplication::clipboard()->setText(answer.path);
                QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
                // A completion list may open over the field: close it, as a user would with
                // Escape, so that Return goes to the dialog.
                if (edit->completer() != nullptr && edit->completer()->popup()->isVisible()) {
                    QTest::keyClick(edit->completer()->popup(), Qt::Key_Escape);
                }
                QTest::keyClick(edit, Qt::Key_Return);
                break;
            case Answer::AcceptProposal:
                QTest::keyClick(edit, Qt::Key_Return);
                break;
            case Answer::Cancel:
                QTest::keyClick(dialog, Qt::Key_Escape);
                break;
            }
        });
        poll->start(10);
    }
};

} // namespace

class TestFileDialogs : public QObject {
    Q_OBJECT

    QStringList reports_;
    QStringList questions_; // each answered Yes
    // The user's configuration folder, holding settings of Qt's dialog from earlier programs.
    QTemporaryDir userConfig_;
    QTemporaryDir plantedFolder_; // the folder those settings name

    QString plantedFile() const { return userConfig_.filePath("QtProject.conf"); }

private slots:
    void initTestCase() {
        // Qt's own dialog, whose widgets the test can drive, in place of the platform's.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        // As the program starts: settings that Qt's dialog would read and write on its own are
        // in the user's configuration folder, and the run keeps none.
        QVERIFY(userConfig_.isValid() && plantedFolder_.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(userConfig_.path()));
        {
            QSettings planted(plantedFile(), QSettings::IniFormat);
            const QString url = QUrl::fromLocalFile(plantedFolder_.path()).toString();
            planted.setValue("FileDialog/shortcuts", QStringList{url});
            planted.setValue("FileDialog/history", QStringList{url});
            planted.setValue("FileDialog/lastVisited", url);
            planted.setValue("FileDialog/viewMode", "List");
        }
        KeepNoDialogSettings();
        SetErrorReportDisplay([this](const std::string&, const std::string& text) {
            reports_ << QString::fromStdString(text);
        });
        SetQuestionDisplay([this](const std::string&, const std::string& text) {
            questions_ << QString::fromStdString(text);
            return true;
        });
    }
    void cleanupTestCase() {
        SetErrorReportDisplay(nullptr);
        SetQuestionDisplay(nullptr);
    }

    // The dialogs take nothing from the user's settings and leave them as they were: the side
    // bar, the view and the history are the dialog's own, and the configuration folder holds
    // the same one file with the same bytes after both kinds of dialog came and went.
    void dialogsKeepNothingInTheUsersSettings() {
        const QByteArray before = readFile(plantedFile());
        QVERIFY(!before.isEmpty());
        const QString planted = plantedFolder_.path();
        for (const auto kind : {SystemFileDialog::Kind::Open, SystemFileDialog::Kind::Save}) {
            QList<QUrl> sidebar;
            QFileDialog::ViewMode view = QFileDialog::List;
            QStringList history;
            DialogUser user;
            user.look = [&](QFileDialog* dialog) {
                sidebar = dialog->sidebarUrls();
                view = dialog->viewMode();
                history = dialog->history();
            };
            user.answerNext({Answer::Cancel, {}});
            SystemFileDialog dialog(kind);
            QVERIFY(!dialog.Execute());
            QVERIFY(!sidebar.contains(QUrl::fromLocalFile(planted)));
            QCOMPARE(view, QFileDialog::Detail);
            QVERIFY2(!history.contains(planted), qPrintable(history.join(", ")));
        }
        QCOMPARE(QDir(userConfig_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"QtProject.conf"});
        QCOMPARE(readFile(plantedFile()), before);
    }

    void eachDialogProposesItsOwnLastPath() {
        QTemporaryDir dir;
        const QString a = dir.filePath("a.txt");
        const QString b = dir.filePath("b.txt");
        const QString c = dir.filePath("c.txt");
        QVERIFY(writeFile(a, "a1\r\n"));
        QVERIFY(writeFile(c, "c1\r\nc2"));

        // The start-up load: nothing confirmed yet, so the field is empty.
        DialogUser user;
        user.answerNext({Answer::Paste, a});
        std::unique_ptr<TForm1> form =
            CreateForm1(std::make_unique<SystemFileDialog>(SystemFileDialog::Kind::Open),
                        std::make_unique<SystemFileDialog>(SystemFileDialog::Kind::Save));
        QCOMPARE(user.proposals, QStringList{QString()});
        QCOMPARE(user.focused, QList<bool>{true});
        QCOMPARE(listLines(*form), QStringList{"a1"});
        form->show();

        struct Step {
            const char* what;
            QAction* action;
            QString proposed;
            Answer answer;
            QStringList lines; // the list afterwards
            QByteArray saved;  // what b.txt holds afterwards
        };
        // clang-format off
        const Step steps[] = {
            {"load again",                  form->ActionLoadDB, a,  {Answer::Cancel, {}},
             {"a1"},       "<missing>"},
            {"first save, after a load",    form->ActionSaveDB, "", {Answer::Paste, b},
             {"a1"},       "a1\r\n"},
            {"second save",                 form->ActionSaveDB, b,  {Answer::AcceptProposal, {}},
             {"a1"},       "a1\r\n"},
            {"load after saves",            form->ActionLoadDB, a,  {Answer::Paste, c},
             {"c1", "c2"}, "a1\r\n"},
            {"load remembers the new file", form->ActionLoadDB, c,  {Answer::Cancel, {}},
             {"c1", "c2"}, "a1\r\n"},
            {"save after loads",            form->ActionSaveDB, b,  {Answer::Cancel, {}},
             {"c1", "c2"}, "a1\r\n"},
            // The proposal is no longer the file loaded: replacing it was asked (and agreed to).
            {"a Cancel keeps the path",     form->ActionSaveDB, b,  {Answer::AcceptProposal, {}},
             {"c1", "c2"}, "c1\r\nc2"},
        };
        // clang-format on
        for (const Step& step : steps) {
            user.proposals.clear();
            user.focused.clear();
            user.answerNext(step.answer);
            step.action->trigger();
            QVERIFY2(user.proposals.size() == 1, step.what);
            QVERIFY2(user.focused == QList<bool>{true}, step.what);
            QVERIFY2(
                user.proposals.front() == step.proposed,
                qPrintable(QString("%1: proposed '%2'").arg(step.what, user.proposals.front())));
            QVERIFY2(listLines(*form) == step.lines, step.what);
            QVERIFY2(readFile(b) == step.saved, step.what);
        }
        QCOMPARE(reports_, QStringList());
        QCOMPARE(
            questions_,
            QStringList{QDir::toNativeSeparators(b) +
                        " already exists and is not the item DB that was loaded. Overwrite it?"});
    }

    // The dialog tells what an entry is from its name alone. Looking inside a file means reading
    // it, and a file under /proc can block that read for good: the dialog would hang. A file
    // whose bytes say PNG and whose name says nothing shows the difference.
    void dialogNeverLooksInsideFiles() {
        QTemporaryDir dir;
        const QString emblem = dir.filePath("emblem");
        QVERIFY(writeFile(emblem, QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, '\0')));
        const QFileInfo info(emblem);
        const QString sniffed = QFileIconProvider().type(info);
        if (sniffed == "File") {
            QSKIP("Qt's MIME database here does not tell PNG by content: nothing to compare");
        }

        QStringList types;
        bool modelUsesIt = false;
        DialogUser user;
        user.look = [&](QFileDialog* dialog) {
            types << dialog->iconProvider()->type(info);
            const auto* model = dialog->findChild<QFileSystemModel*>();
            modelUsesIt = model != nullptr && model->iconProvider() == dialog->iconProvider();
        };
        user.answerNext({Answer::Cancel, {}});
        SystemFileDialog open(SystemFileDialog::Kind::Open);
        QVERIFY(!open.Execute());
        QCOMPARE(types, QStringList{"File"});
        QVERIFY2(modelUsesIt, "the listing uses another provider");
        QVERIFY(sniffed != types.front());
    }
};

QTEST_MAIN(TestFileDialogs)
#include "tst_filedialogs.moc"
