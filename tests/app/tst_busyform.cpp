// The main window while it loads or saves: input given meanwhile is dropped with a beep, a load
// can be cancelled, and a freshly loaded list starts at its top and answers Home. All through
// real Qt events on a real window.

#include "tests/support/files.h"
#include "tests/support/formfixture.h"
#include "toolkit/beep.h"
#include "toolkit/busywork.h"

#include <QDir>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

using namespace Tallyforge;

using namespace std::chrono_literals;

namespace {

struct BeepCounter {
    int count = 0;
    BeepSound previous;
    BeepCounter() : previous(SetBeepSound([this] { ++count; })) {}
    ~BeepCounter() { SetBeepSound(previous); }
};

// Holds the next busy work until `step` has run on the user-interface thread, inside the busy
// loop (and, when `whenShown`, once the progress window shows).
class HoldWork {
public:
    HoldWork(FaultySteps::System& files, std::function<void(QWidget* progress)> step,
             bool whenShown)
        : files_(files), step_(std::move(step)), whenShown_(whenShown) {
        files_.SetHold([this] {
            for (int i = 0; i < 2000 && !released_; ++i) {
                std::this_thread::sleep_for(5ms);
            }
        });
        QObject::connect(&poll_, &QTimer::timeout, &poll_, [this] {
            QWidget* progress = nullptr;
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window->objectName() == "BusyProgress" && window->isVisible()) {
                    progress = window;
                }
            }
            if (whenShown_ && progress == nullptr) {
                return;
            }
            poll_.stop();
            step_(progress);
            released_ = true;
        });
        poll_.start(5);
    }
    ~HoldWork() { files_.SetHold(nullptr); }
    bool released() const { return released_; }

private:
    FaultySteps::System& files_;
    std::function<void(QWidget*)> step_;
    bool whenShown_;
    QTimer poll_;
    std::atomic<bool> released_{false};
};

std::string fileBytes(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace

class TestBusyForm : public QObject {
    Q_OBJECT
private slots:
    // A click on a line and a key in the list, given while the work runs, were aimed at a view
    // that is gone when it ends: they are dropped, each with a beep, and no line is selected or
    // changed afterwards.
    void inputDuringWorkIsDropped_data() {
        QTest::addColumn<bool>("load");
        QTest::newRow("during a load") << true;
        QTest::newRow("during a save") << false;
    }
    void inputDuringWorkIsDropped() {
        QFETCH(bool, load);
        FormFixture fixture;
        QVERIFY(fixture.show());
        fixture.load({"100,Old", "101,Lines", "102,Here"});
        BeepCounter beeps;
        const HoldWork hold(
            *fixture.files,
            [&](QWidget*) {
                fixture.clickLine(1);
                QTest::keyClick(fixture.form->ListBoxI, Qt::Key_Down);
            },
            false);
        const QString saved = fixture.dir.filePath("saved.txt");
        if (load) {
            fixture.load({"200,New", "201,Lines", "202,There"});
        } else {
            fixture.save->Next(saved);
            fixture.form->ActionSaveDB->trigger();
        }
        QVERIFY(hold.released());
        QCOMPARE(beeps.count, 2);
        QCOMPARE(fixture.form->ListBoxI->ItemIndex(), -1);
        QCOMPARE(fixture.form->LEI_ITEM->Bytes(), std::string());
        const std::string first = load ? "200,New" : "100,Old";
        QCOMPARE(fixture.line(0), first);
        QCOMPARE(fixture.line(1), std::string(load ? "201,Lines" : "101,Lines"));
        if (!load) {
            QCOMPARE(fileBytes(saved), std::string("100,Old\r\n101,Lines\r\n102,Here\r\n"));
        }
        QCOMPARE(fixture.reportList(), QStringList());
        // The window takes input again.
        fixture.clickLine(1);
        QCOMPARE(fixture.form->ListBoxI->ItemIndex(), 1);
        QCOMPARE(beeps.count, 2);
    }

    // Cancel in the progress window stops the load: the list, its selection and the editor stay
    // as they were, and no error is reported.
    void cancelledLoadKeepsTheList() {
        FormFixture fixture;
        QVERIFY(fixture.show());
        fixture.load({"100,Old", "101,Lines"});
        fixture.clickLine(1);
        const std::string shown = fixture.form->LEI_ITEM->Bytes();
        const HoldWork hold(
            *fixture.files,
            [](QWidget* progress) {
                QTest::mouseClick(progress->findChild<QPushButton*>("BusyCancel"), Qt::LeftButton);
            },
            true);
        fixture.load({"200,New", "201,Lines", "202,There"});
        QVERIFY(hold.released());
        QCOMPARE(fixture.form->ListBoxI->Count(), std::size_t(2));
        QCOMPARE(fixture.line(0), std::string("100,Old"));
        QCOMPARE(fixture.form->ListBoxI->ItemIndex(), 1);
        QCOMPARE(fixture.form->LEI_ITEM->Bytes(), shown);
        QCOMPARE(fixture.reportList(), QStringList());
    }

    // Cancel in the progress window stops a save before the new text is put in place: the file
    // keeps its old bytes, nothing is left beside it, and no error is reported.
    void cancelledSaveLeavesTheFile() {
        FormFixture fixture;
        QVERIFY(fixture.show());
        fixture.load({"100,New", "101,Lines"});
        const QString saved = fixture.dir.filePath("saved.txt");
        QVERIFY(writeFile(saved, "old text\r\n"));
        const QStringList before =
            QDir(fixture.dir.path()).entryList(QDir::AllEntries | QDir::Hidden);
        const HoldWork hold(
            *fixture.files,
            [](QWidget* progress) {
                QTest::mouseClick(progress->findChild<QPushButton*>("BusyCancel"), Qt::LeftButton);
            },
            true);
        fixture.save->Next(saved);
        fixture.answers = {true}; // yes, replace that other file
        fixture.form->ActionSaveDB->trigger();
        QVERIFY(hold.released());
        QCOMPARE(fileBytes(saved), std::string("old text\r\n"));
        QCOMPARE(QDir(fixture.dir.path()).entryList(QDir::AllEntries | QDir::Hidden), before);
        QCOMPARE(fixture.line(0), std::string("100,New"));
        QCOMPARE(fixture.reportList(), QStringList());
    }

    // Home on a list just loaded selects the first line, as a click does: the editor shows it.
    void homeOnAFreshList() {
        FormFixture fixture;
        QVERIFY(fixture.show());
        fixture.load({"/ first", "/ second"});
        fixture.form->ListBoxI->setFocus();
        QTest::keyClick(fixture.form->ListBoxI, Qt::Key_Home);
        QCOMPARE(fixture.form->ListBoxI->ItemIndex(), 0);
        QCOMPARE(fixture.form->LEI_ITEM->Bytes(), std::string("/ first"));
    }

    // A second file is shown from its top, not at the place the first was scrolled to.
    void aSecondLoadShowsTheTop() {
        FormFixture fixture;
        QVERIFY(fixture.show());
        std::vector<std::string> lines;
        for (int i = 0; i < 2000; ++i) {
            lines.push_back("/ line " + std::to_string(i));
        }
        fixture.load(lines);
        fixture.form->ListBoxI->setFocus();
        QTest::keyClick(fixture.form->ListBoxI, Qt::Key_End);
        QVERIFY(fixture.form->ListBoxI->verticalScrollBar()->value() > 0);
        fixture.load(lines);
        QCOMPARE(fixture.form->ListBoxI->verticalScrollBar()->value(), 0);
        QCOMPARE(fixture.form->ListBoxI->rowAt(0), 0);
    }
};

QTEST_MAIN(TestBusyForm)
#include "tst_busyform.moc"
