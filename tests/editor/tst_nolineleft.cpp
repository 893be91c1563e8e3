// When a line command or an undo or redo leaves the list without lines, no line is selected and
// the editor is blank, as at start: every edit empty, no drop-down entry, and no box checked,
// Check All included, whatever the boxes showed before.

#include "tests/editor/editordriver.h"

#include <QCheckBox>

#include <functional>

using namespace Tallyforge;

using namespace editortest;

namespace {

// A line that checks boxes of every group: classes 0 and 1, the upper flags Baby, Upper and
// 2-1, and the place box of bit 8.
const char* const kBoxedLine = "601,Boxed_Cap,Boxed Cap,5,10,5,1,,,,,3,7,1,256,,,,,{}";

using Steps = std::function<void(FormFixture&)>;

// Undo or redo until the list holds no line; the steps to get there are few.
void UntilNoLine(FormFixture& f, QAction* action) {
    for (int i = 0; i < 10 && f.form->ListBoxI->Count() > 0; ++i) {
        action->trigger();
    }
}

} // namespace

Q_DECLARE_METATYPE(Steps)

class TestNoLineLeft : public QObject {
    Q_OBJECT

private slots:
    void blankEditor_data() {
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<Steps>("steps"); // run with every box of the line checked, Check All too

        QTest::newRow("the only line deleted") << QStringList{kBoxedLine} << Steps([](auto& f) {
            f.answers.push_back(true);
            f.form->ActionDeleteLine->trigger();
        });
        QTest::newRow("an insertion into an empty list undone")
            << QStringList{} << Steps([](auto& f) { UntilNoLine(f, f.form->ActionUndo); });
        QTest::newRow("the deletion of the only line redone")
            << QStringList{kBoxedLine} << Steps([](auto& f) {
                   f.answers.push_back(true);
                   f.form->ActionDeleteLine->trigger();
                   f.form->ActionUndo->trigger();
                   // Shown again with the boxes of its own masks; Check All stays cleared.
                   QCOMPARE(f.form->ListBoxI->ItemIndex(), 0);
                   QVERIFY(f.form->CBI_Class[30]->Checked());
                   QVERIFY(f.form->CBI_B->Checked());
                   QVERIFY(f.form->CBI_Place[8]->Checked());
                   f.form->ActionRedo->trigger();
               });
    }
    void blankEditor() {
        QFETCH(QStringList, loaded);
        QFETCH(Steps, steps);
        FormFixture f;
        std::vector<std::string> lines;
        for (const QString& line : loaded) {
            lines.push_back(line.toStdString());
        }
        f.load(lines);
        QVERIFY(f.show());
        TForm1& form = *f.form;
        if (lines.empty()) {
            // A new line, given the boxed line's text by hand.
            form.ActionInsertLine->trigger();
            retype(form.LEI_ITEM, kBoxedLine);
        } else {
            f.clickLine(0);
        }
        clickBox(form.CBI_CHECKALL);
        QCOMPARE(form.ListBoxI->ItemIndex(), 0);
        for (const CheckBox* box :
             {form.CBI_CHECKALL, form.CBI_Class[30], form.CBI_B, form.CBI_Place[8]}) {
            QVERIFY2(box->isChecked(), qPrintable(box->objectName()));
        }

        steps(f);
        QCOMPARE(form.ListBoxI->Count(), std::size_t{0});
        QCOMPARE(form.ListBoxI->ItemIndex(), -1);
        for (const Edit* edit : form.findChildren<Edit*>()) {
            QVERIFY2(edit->Bytes().empty(), qPrintable(edit->objectName()));
        }
        QCOMPARE(form.CBI_TYPE->ItemIndex(), -1);
        QCOMPARE(form.CBI_SEX->ItemIndex(), -1);
        for (const QCheckBox* box : form.findChildren<QCheckBox*>()) {
            QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
        }
        QVERIFY2(f.reports.empty(), reportsText(f).constData());
    }
};

QTEST_MAIN(TestNoLineLeft)
#include "tst_nolineleft.moc"
