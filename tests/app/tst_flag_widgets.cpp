// The class, place and upper-flag boxes of the real main window, driven by real clicks, typing
// and focus moves. The mask arithmetic itself is tested in tests/flags; here it is the wiring:
// which click or focus move runs which handler, in which order, and what reaches the line.

#include "tests/support/children.h"
#include "tests/support/formfixture.h"
#include "tests/support/useractions.h"

#include "flags/flagboxes.h"

#include <QtTest>

using namespace Tallyforge;

namespace {

// A record line already in the editor's own form, so that selecting it changes nothing but
// what the boxes rewrite. Its script holds a comma, which every rebuild must keep.
std::string Record(const QString& job, const QString& upper, const QString& place,
                   const std::string& id = "501") {
    return id + ",Ember_Pick,Ember Pick,4,100,50,10,12,0,1,2," + job.toStdString() + "," +
           upper.toStdString() + ",2," + place.toStdString() + ",1,5,1,3,{ bonus str,1; }";
}

// Field n (from 1 to 19) of a record line whose fields before the script hold no comma.
QString Field(const std::string& line, int n) {
    return QString::fromStdString(line).section(',', n - 1, n - 1);
}

QString Text(const Edit* edit) {
    return QString::fromStdString(edit->Bytes());
}

// The four upper-flag boxes as the bits they show.
int UpperFlagsShown(const TForm1& form) {
    return (form.CBI_L21->Checked() ? 4 : 0) | (form.CBI_L22->Checked() ? 8 : 0) |
           (form.CBI_U->Checked() ? 2 : 0) | (form.CBI_B->Checked() ? 1 : 0);
}

} // namespace

class TestFlagWidgets : public QObject {
    Q_OBJECT

private slots:
    // A user click on a class or place box with a record line selected: the box toggles and
    // its bit in its edit's value, and with it in the line, takes its state; the other bits and
    // the text's form stay. Disabled boxes ignore the click.
    void boxClick_data() {
        QTest::addColumn<QString>("job");   // of the selected line
        QTest::addColumn<QString>("place"); // of the selected line
        QTest::addColumn<QString>("typedJob");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("expJob");
        QTest::addColumn<QString>("expPlace");

        QTest::newRow("first class box") << ""
                                         << ""
                                         << ""
                                         << "CBI_0" << true << "1"
                                         << "";
        QTest::newRow("adds to the mask") << "1"
                                          << ""
                                          << ""
                                          << "CBI_28" << true << "268435457"
                                          << "";
        QTest::newRow("last class box cleared: empty Job") << "128"
                                                           << ""
                                                           << ""
                                                           << "CBI_7" << false << ""
                                                           << "";
        QTest::newRow("disabled CBI_30 counts") << "1073741824"
                                                << ""
                                                << ""
                                                << "CBI_0" << true << "1073741825"
                                                << "";
        QTest::newRow("typed Job keeps its other bits") << "1"
                                                        << ""
                                                        << "5"
                                                        << "CBI_1" << true << "7"
                                                        << "";
        QTest::newRow("hex Job with bit 31 keeps its form") << "0xFFFFFFFF"
                                                            << ""
                                                            << ""
                                                            << "CBI_0" << false << "0xFFFFFFFE"
                                                            << "";
        QTest::newRow("hex Place grows its digits") << ""
                                                    << "$8"
                                                    << ""
                                                    << "CBI_E0" << true << ""
                                                    << "$108";
        QTest::newRow("disabled CBI_29 ignores the click") << "1"
                                                           << ""
                                                           << ""
                                                           << "CBI_29" << false << "1"
                                                           << "";
        QTest::newRow("disabled CBI_30 stays checked") << "1073741824"
                                                       << ""
                                                       << ""
                                                       << "CBI_30" << true << "1073741824"
                                                       << "";
        QTest::newRow("hair") << ""
                              << ""
                              << ""
                              << "CBI_E0" << true << ""
                              << "256";
        QTest::newRow("band across the eyes") << ""
                                              << ""
                                              << ""
                                              << "CBI_E8" << true << ""
                                              << "512";
        QTest::newRow("arrow") << ""
                               << ""
                               << ""
                               << "CBI_E15" << true << ""
                               << "32768";
        QTest::newRow("last place box cleared: empty Place") << ""
                                                             << "2"
                                                             << ""
                                                             << "CBI_E3" << false << ""
                                                             << "";
        QTest::newRow("disabled CBI_E10 counts") << ""
                                                 << "1024"
                                                 << ""
                                                 << "CBI_E9" << true << ""
                                                 << "1025";
        QTest::newRow("disabled CBI_E10 ignores the click") << ""
                                                            << "1024"
                                                            << ""
                                                            << "CBI_E10" << true << ""
                                                            << "1024";
        QTest::newRow("disabled CBI_E14 ignores the click") << ""
                                                            << ""
                                                            << ""
                                                            << "CBI_E14" << false << ""
                                                            << "";
    }

    void boxClick() {
        QFETCH(QString, job);
        QFETCH(QString, place);
        QFETCH(QString, typedJob);
        QFETCH(QString, box);
        QFETCH(bool, checked);
        QFETCH(QString, expJob);
        QFETCH(QString, expPlace);

        FormFixture fixture;
        fixture.load({"// items", Record(job, "0", place)});
        QVERIFY(fixture.show());
        fixture.clickLine(1);
        QCOMPARE(fixture.line(1), Record(job, "0", place));
        if (!typedJob.isEmpty()) {
            retype(fixture.form->LEI_JOB, typedJob);
            QCOMPARE(fixture.line(1), Record(typedJob, "0", place));
        }

        CheckBox* clicked = childNamed<CheckBox>(*fixture.form, box);
        QTest::mouseClick(clicked, Qt::LeftButton);

        QCOMPARE(clicked->Checked(), checked);
        QCOMPARE(Text(fixture.form->LEI_JOB), expJob);
        QCOMPARE(Text(fixture.form->LEI_LOC), expPlace);
        QCOMPARE(fixture.line(1), Record(expJob, "0", expPlace));
        QCOMPARE(fixture.line(0), std::string("// items"));
        QCOMPARE(fixture.reportList(), QStringList());
    }

    // Check All sets CBI_0 .. CBI_30 in bit order; every box that changes rewrites the Job text
    // from all boxes as they stand, and each rewrite reaches the line before the next box is
    // set. When no box changes, the Job text keeps the form the line gave it.
    void checkAll_data() {
        QTest::addColumn<bool>("checkAllFirst"); // a Check All click before any selection
        QTest::addColumn<QString>("priorJob");   // Job of a line selected before; null: none
        QTest::addColumn<QString>("job");        // Job of the line selected for the click
        QTest::addColumn<QStringList>("jobTexts");
        QTest::addColumn<bool>("allChecked");
        QTest::addColumn<QString>("expJob");

        QTest::newRow("on: three boxes change")
            << false << QString() << "2147483640"
            << QStringList{"2147483641", "2147483643", "2147483647"} << true << "2147483647";
        QTest::newRow("on: the disabled boxes too")
            << false << QString() << "536870911" << QStringList{"1073741823", "2147483647"} << true
            << "2147483647";
        QStringList ascending; // CBI_0 .. CBI_30 checked one by one
        for (int bit = 0; bit < 31; ++bit) {
            ascending << QString::number((qint64(1) << (bit + 1)) - 1);
        }
        QTest::newRow("on from none")
            << false << QString() << "" << ascending << true << "2147483647";
        QTest::newRow("off: three boxes change")
            << true << QString() << "7" << QStringList{"6", "4", ""} << false << "";
        QTest::newRow("off: the disabled boxes too")
            << true << QString() << "1610612736" << QStringList{"1073741824", ""} << false << "";
        QTest::newRow("on: nothing changes, hex Job kept")
            << false << "2147483647"
            << "0x7FFFFFFF" << QStringList() << true << "0x7FFFFFFF";
        QTest::newRow("off: nothing changes, Job 0 kept") << true << ""
                                                          << "0" << QStringList() << false << "0";
    }

    void checkAll() {
        QFETCH(bool, checkAllFirst);
        QFETCH(QString, priorJob);
        QFETCH(QString, job);
        QFETCH(QStringList, jobTexts);
        QFETCH(bool, allChecked);
        QFETCH(QString, expJob);

        FormFixture fixture;
        TForm1& form = *fixture.form;
        fixture.load({Record(priorJob, "0", "", "500"), Record(job, "0", "")});
        QVERIFY(fixture.show());
        if (checkAllFirst) {
            // On the line before: with no line selected the click would be refused.
            fixture.clickLine(0);
            QTest::mouseClick(form.CBI_CHECKALL, Qt::LeftButton);
            QVERIFY(form.CBI_CHECKALL->Checked());
        }
        if (!priorJob.isNull()) {
            fixture.clickLine(0);
        }
        fixture.clickLine(1);
        const std::string selected = fixture.line(1);

        // Log every Job change with the line's Job as the rebuild it runs left it.
        QStringList texts;
        QStringList lineJobs;
        const Notify rebuild = form.LEI_JOB->OnChange;
        form.LEI_JOB->OnChange = [&](QObject* sender) {
            texts << Text(form.LEI_JOB);
            rebuild(sender);
            lineJobs << Field(fixture.line(1), 12);
        };

        QTest::mouseClick(form.CBI_CHECKALL, Qt::LeftButton);

        QCOMPARE(form.CBI_CHECKALL->Checked(), !checkAllFirst);
        for (CheckBox* classBox : form.CBI_Class) {
            QVERIFY2(classBox->Checked() == allChecked, qPrintable(classBox->objectName()));
        }
        QCOMPARE(texts, jobTexts);
        QCOMPARE(lineJobs, texts);
        QCOMPARE(Text(form.LEI_JOB), expJob);
        if (texts.isEmpty()) {
            QCOMPARE(fixture.line(1), selected);
        } else {
            QCOMPARE(fixture.line(1), Record(expJob, "0", ""));
        }
        QCOMPARE(fixture.reportList(), QStringList());
    }

    // Leaving the Place edit sets the place boxes from its text, which they rewrite when a box
    // changed. The text is typed by the user (each keystroke already stored in the line), then
    // the focus leaves by Tab, by a click on another edit, or by a click on a place box, in
    // which case the text is applied first and the clicked box toggles after.
    void placeTextLeft_data() {
        QTest::addColumn<QString>("place");   // of the selected line, sets the boxes first
        QTest::addColumn<QString>("typed");   // into LEI_LOC
        QTest::addColumn<QString>("leaveBy"); // "Tab", or the name of a control to click
        QTest::addColumn<int>("expMask");     // of the place boxes afterwards
        QTest::addColumn<QString>("expPlace");
        QTest::addColumn<QString>("report");

        const QString none;
        QTest::newRow("1") << ""
                           << "1"
                           << "Tab" << 1 << "1" << none;
        QTest::newRow("2") << ""
                           << "2"
                           << "Tab" << 2 << "2" << none;
        QTest::newRow("3") << ""
                           << "3"
                           << "Tab" << 3 << "3" << none;
        QTest::newRow("32768") << ""
                               << "32768"
                               << "Tab" << 32768 << "32768" << none;
        QTest::newRow("32769") << ""
                               << "32769"
                               << "Tab" << 65535 << "65535" << none;
        QTest::newRow("40000") << "1"
                               << "40000"
                               << "Tab" << 65535 << "65535" << none;
        // The bits no box shows stay.
        QTest::newRow("-1") << ""
                            << "-1"
                            << "Tab" << 65535 << "-1" << none;
        QTest::newRow("0xFFFFFFFF") << ""
                                    << "0xFFFFFFFF"
                                    << "Tab" << 65535 << "0xFFFFFFFF" << none;
        QTest::newRow("0x10000 and a box") << "1"
                                           << "0x10001"
                                           << "Tab" << 65535 << "0x1FFFF" << none;
        QTest::newRow("1024: a disabled box") << ""
                                              << "1024"
                                              << "Tab" << 1024 << "1024" << none;
        QTest::newRow("0 clears the boxes") << "3"
                                            << "0"
                                            << "Tab" << 0 << "" << none;
        QTest::newRow("0 with no box checked stays") << ""
                                                     << "0"
                                                     << "Tab" << 0 << "0" << none;
        QTest::newRow("0x10 already shown stays") << "16"
                                                  << "0x10"
                                                  << "Tab" << 16 << "0x10" << none;
        QTest::newRow("0x10 changes a box, not the text") << ""
                                                          << "0x10"
                                                          << "Tab" << 16 << "0x10" << none;
        QTest::newRow("0x100 already shown stays") << "256"
                                                   << "0x100"
                                                   << "Tab" << 256 << "0x100" << none;
        QTest::newRow("0x10, click on an edit") << "256"
                                                << "0x10"
                                                << "LEI_ID" << 16 << "0x10" << none;
        QTest::newRow("abc") << "3"
                             << "abc"
                             << "Tab" << 3 << "abc"
                             << "'abc' is not a valid integer value.";
        QTest::newRow("empty") << "3"
                               << ""
                               << "Tab" << 3 << "" << none;
        QTest::newRow("text first, then the box checks") << ""
                                                         << "1"
                                                         << "CBI_E3" << 3 << "3" << none;
        QTest::newRow("text first, then the box clears") << ""
                                                         << "2"
                                                         << "CBI_E3" << 0 << "" << none;
        // The text clears the hair box (bit 8) the line had; the click checks it again.
        QTest::newRow("text first, then the box it cleared") << "256"
                                                             << "1"
                                                             << "CBI_E0" << 257 << "257" << none;
    }

    void placeTextLeft() {
        QFETCH(QString, place);
        QFETCH(QString, typed);
        QFETCH(QString, leaveBy);
        QFETCH(int, expMask);
        QFETCH(QString, expPlace);
        QFETCH(QString, report);

        FormFixture fixture;
        TForm1& form = *fixture.form;
        fixture.load({Record("", "0", place)});
        QVERIFY(fixture.show());
        fixture.clickLine(0);
        const std::int32_t maskBefore = PlaceMaskFromBoxes(form.CBI_Place);

        retype(form.LEI_LOC, typed);
        QCOMPARE(fixture.line(0), Record("", "0", typed));
        QCOMPARE(PlaceMaskFromBoxes(form.CBI_Place), maskBefore); // typing alone sets no box

        if (leaveBy == "Tab") {
            QTest::keyClick(form.LEI_LOC, Qt::Key_Tab);
        } else if (leaveBy.startsWith("CBI_")) {
            clickBox(childNamed<CheckBox>(form, leaveBy));
        } else {
            clickOn(childNamed(form, leaveBy));
        }

        QVERIFY(!form.LEI_LOC->hasFocus());
        QCOMPARE(PlaceMaskFromBoxes(form.CBI_Place), expMask);
        QCOMPARE(Text(form.LEI_LOC), expPlace);
        QCOMPARE(fixture.line(0), Record("", "0", expPlace));
        QCOMPARE(form.LEI_ITEM->Bytes(), fixture.line(0));
        QCOMPARE(fixture.reportList(), report.isNull() ? QStringList() : QStringList{report});
    }

    // A click on another list line moves the focus out of the Place edit before the list acts
    // on the press: the text is applied to the boxes while the line it was typed for is still
    // selected (the text stays, as the boxes changed none of its bits), then the new line is
    // selected and shown.
    void placeTextAppliedBeforeNewLineSelected() {
        FormFixture fixture;
        TForm1& form = *fixture.form;
        fixture.load({Record("", "0", ""), Record("", "0", "34", "502")});
        QVERIFY(fixture.show());
        fixture.clickLine(0);
        retype(form.LEI_LOC, "0x10");
        QCOMPARE(fixture.line(0), Record("", "0", "0x10"));

        fixture.clickLine(1);

        QCOMPARE(fixture.line(0), Record("", "0", "0x10"));
        QCOMPARE(form.ListBoxI->ItemIndex(), 1);
        QCOMPARE(fixture.line(1), Record("", "0", "34", "502"));
        QCOMPARE(Text(form.LEI_LOC), "34");
        QCOMPARE(PlaceMaskFromBoxes(form.CBI_Place), 34);
        QCOMPARE(fixture.reportList(), QStringList());
    }

    // Selecting a record line refreshes the four upper-flag boxes from its Upper field; a text
    // that cannot be read is reported and clears them, and so does a comment line: nothing of
    // the line selected before (Upper "5": "2-1" and "Baby") stays.
    void upperFlags_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expUpper"); // the Upper edit afterwards
        QTest::addColumn<int>("expShown");     // 4 "2-1", 8 "2-2", 2 "Upper", 1 "Baby"
        QTest::addColumn<QString>("report");

        auto rec = [](const char* upper) { return QString::fromStdString(Record("", upper, "")); };
        const QString none;
        QTest::newRow("0") << rec("0") << "0" << 0 << none;
        QTest::newRow("empty reads 0") << rec("") << "0" << 0 << none;
        QTest::newRow("15") << rec("15") << "15" << 15 << none;
        QTest::newRow("16") << rec("16") << "16" << 0 << none;
        QTest::newRow("3") << rec("3") << "3" << 3 << none;
        QTest::newRow("12") << rec("12") << "12" << 12 << none;
        QTest::newRow("-1") << rec("-1") << "-1" << 15 << none;
        QTest::newRow("x1F") << rec("x1F") << "x1F" << 15 << none;
        QTest::newRow("True") << rec("True") << "True" << 1 << none;
        QTest::newRow("false") << rec("false") << "false" << 0 << none;
        QTest::newRow("abc") << rec("abc") << "abc" << 0
                             << "Could not convert variant of type (String) into type (Boolean)";
        QTest::newRow("99999999999")
            << rec("99999999999") << "99999999999" << 0
            << "Overflow while converting variant of type (String) into type (Integer)";
        QTest::newRow("comment line") << "// shields"
                                      << "" << 0 << none;
    }

    void upperFlags() {
        QFETCH(QString, line);
        QFETCH(QString, expUpper);
        QFETCH(int, expShown);
        QFETCH(QString, report);

        FormFixture fixture;
        fixture.load({Record("", "5", "", "500"), line.toStdString()});
        QVERIFY(fixture.show());
        fixture.clickLine(0);
        QCOMPARE(UpperFlagsShown(*fixture.form), 5);

        fixture.clickLine(1);

        QCOMPARE(Text(fixture.form->LEI_UPPER), expUpper);
        QCOMPARE(UpperFlagsShown(*fixture.form), expShown);
        QCOMPARE(fixture.reportList(), report.isNull() ? QStringList() : QStringList{report});
    }
};

QTEST_MAIN(TestFlagWidgets)
#include "tst_flag_widgets.moc"
