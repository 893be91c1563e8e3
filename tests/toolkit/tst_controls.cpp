// The notification rules of every control kind, driven through real Qt events.

#include "core/exceptions.h"
#include "tests/support/storeof.h"
#include "tests/support/useractions.h"
#include "toolkit/bytes.h"
#include "toolkit/checkbox.h"
#include "toolkit/combobox.h"
#include "toolkit/edit.h"
#include "toolkit/errorreport.h"
#include "toolkit/listbox.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>

using namespace Tallyforge;

namespace {

// Eight entries, each starting with its own index, so typing a digit reaches the entry at that
// position: "7" is "7 - Pet Egg". An index of 8 or more, such as 99, is out of range.
const QStringList kTypes = {"0 - Potion / Food", "1 - (Why we use 11 instead of 1?)",
                            "2 - Usable Item",   "3 - Etc",
                            "4 - Weapon",        "5 - Equipment",
                            "6 - Card",          "7 - Pet Egg"};

} // namespace

// Every test gets a new window from init and loses it in cleanup, so controls, handlers and log_
// never carry over from one test to the next. Tests judge behaviour mostly by comparing log_.
class TestControls : public QObject {
    Q_OBJECT

    QWidget* window_ = nullptr;
    // The one edit with a caption; most edit tests and the exit tests use it.
    LabeledEdit* edit_ = nullptr;
    // A second edit, used as a place to move the focus to and as the keyboard focus holder in the
    // wheel test.
    Edit* other_ = nullptr;
    ComboBox* combo_ = nullptr;
    CheckBox* box_ = nullptr;
    // Disabled in init, so it shows whether program sets still notify while user clicks cannot
    // toggle it.
    CheckBox* disabled_ = nullptr;
    ListBox* list_ = nullptr;
    // Parented to window_, so cleanup's delete removes it together with the list; it is attached
    // before SetLines so the first load is checked too.
    QAbstractItemModelTester* modelTester_ = nullptr; // checks every change of the line model
    QStringList log_; // every notification, in order, with what the control showed then

    // Each handler appends a tag plus the state read inside the handler itself, so the log also
    // proves that index, text or check state were already updated when the notification arrived.
    // init calls this last, after the first SetLines, so setup produces no entries.
    void bindLogging() {
        edit_->OnChange = [this](QObject*) { log_ << "change:" + edit_->text(); };
        other_->OnChange = [this](QObject*) { log_ << "other:" + other_->text(); };
        combo_->OnChange = [this](QObject*) {
            // Logs index then text, e.g. "combo:7:7 - Pet Egg", or "combo:-1:zz" when the typed
            // text begins no entry.
            log_ << QString("combo:%1:%2").arg(combo_->ItemIndex()).arg(combo_->currentText());
        };
        // Checked() is a bool, which prints as 1 or 0, hence entries such as "box:1".
        box_->OnClick = [this](QObject*) { log_ << QString("box:%1").arg(box_->Checked()); };
        disabled_->OnClick = [this](QObject*) {
            log_ << QString("disabled:%1").arg(disabled_->Checked());
        };
        list_->OnClick = [this](QObject*) { log_ << QString("list:%1").arg(list_->ItemIndex()); };
    }

    // Gives viewport coordinates, so clicks must be sent to list_->viewport(), not to the list.
    // Rows are 13 pixels high, as set in init.
    QPoint rowCentre(int row) { return list_->visualRect(list_->model()->index(row, 0)).center(); }

private slots:
    // Fixed geometries keep every mouse coordinate used by the tests inside the intended control;
    // the list sits at x 300 to 500, clear of the other controls at x 100 to 260.
    void init() {
        window_ = new QWidget;
        window_->resize(600, 400);
        edit_ = new LabeledEdit(window_, "edit", "Caption");
        edit_->setGeometry(100, 10, 150, 21);
        other_ = new Edit(window_, "other");
        other_->setGeometry(100, 40, 150, 21);
        combo_ = new ComboBox(window_, "combo", kTypes);
        combo_->setGeometry(100, 70, 160, 21);
        box_ = new CheckBox(window_, "box", "Box");
        box_->setGeometry(100, 100, 80, 17);
        disabled_ = new CheckBox(window_, "disabled", "Disabled");
        disabled_->setGeometry(100, 120, 80, 17);
        disabled_->setEnabled(false);
        list_ = new ListBox(window_, "list");
        list_->setGeometry(300, 10, 200, 300);
        list_->SetItemHeight(13);
        modelTester_ = new QAbstractItemModelTester(
            list_->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, window_);
        // Four lines, alpha to delta, which the list and accessibility tests count on.
        list_->SetLines(storeOf("alpha\r\nbeta\r\ngamma\r\ndelta\r\n"));
        window_->show();
        // Only an active window delivers focus and key events to its widgets; without this the
        // keyClick calls would reach nothing.
        QVERIFY(QTest::qWaitForWindowActive(window_));
        // Clearing before binding means only the test's own actions are ever logged.
        log_.clear();
        bindLogging();
    }
    void cleanup() {
        // Deleting the window deletes every control and the model tester with it; the member
        // pointers are reassigned in the next init.
        delete window_;
        window_ = nullptr;
    }

    // ---- edits
    void editProgramSetNotifiesOnlyOnADifference() {
        // Setting "abc" a second time notifies nothing, while a case difference ("ABC") and the
        // empty string both count as changes, giving three entries.
        edit_->SetBytes("abc");
        edit_->SetBytes("abc");
        edit_->SetBytes("ABC");
        edit_->SetBytes("");
        QCOMPARE(log_, QStringList({"change:abc", "change:ABC", "change:"}));
    }

    // Traced: "a", "ab", Backspace gives "a", Ctrl+Z restores "ab", Ctrl+A changes nothing and is
    // not logged, Ctrl+X gives "", and the two-character paste notifies once with "xy".
    void editUserChangesNotifyOncePerChange() {
        edit_->setFocus();
        QTest::keyClicks(edit_, "ab");
        QTest::keyClick(edit_, Qt::Key_Backspace);
        QTest::keyClick(edit_, Qt::Key_Z, Qt::ControlModifier); // undo the deletion
        QTest::keyClick(edit_, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit_, Qt::Key_X, Qt::ControlModifier); // cut everything
        // Set after the cut, so the paste inserts "xy" rather than the "ab" just cut.
        QApplication::clipboard()->setText("xy");
        QTest::keyClick(edit_, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(log_, QStringList({"change:a", "change:ab", "change:a", "change:ab",
                                    "change:", "change:xy"}));
        QCOMPARE(edit_->Bytes(), std::string("xy"));
    }

    // Bytes on both sides of 0x80 must come back from Bytes() exactly as they were set.
    void editBytesMapOneToOne() {
        const std::string bytes = "\x01\x7f\x80\xe9\xff";
        edit_->SetBytes(bytes);
        QCOMPARE(edit_->Bytes(), bytes);
        edit_->setFocus();
        edit_->selectAll();
        // Typing over the selection replaces all five bytes with the single "a".
        QTest::keyClicks(edit_, "a");
        // Sent directly with Key_unknown and only a text, so the edit sees just the character,
        // without any keyboard layout mapping it.
        QKeyEvent cyrillic(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                           QString(QChar(0x416)));
        QApplication::sendEvent(edit_, &cyrillic); // a letter that has no byte: refused
        QCOMPARE(edit_->Bytes(), std::string("a"));
        QCOMPARE(edit_->text(), QString("a"));
        QCOMPARE(log_.size(),
                 2); // the program set, the typed "a": the refused letter notifies nothing
    }

    // A limit of 24 binds what the user enters only: the program's text stays whole however
    // long, and the user may shorten it but not lengthen it. A key or paste refused for the
    // limit notifies nothing.
    void typingLimitBindsOnlyTheUser_data() {
        QTest::addColumn<QString>("program"); // set by the program first
        QTest::addColumn<QString>("keys");    // typed at the end; '\b' Backspace, '\x16' Ctrl+V
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("changes"); // user changes notified

        // The 26 letters are two more than the limit: the first 24 are accepted, one change each,
        // and the last two are dropped silently.
        const QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        const QString n24(24, 'n');
        const QString n30(30, 'n');
        QTest::newRow("typed up to the limit") << QString() << letters << letters.left(24) << 24;
        QTest::newRow("program text over it stays whole") << n30 << "" << n30 << 0;
        QTest::newRow("program text over it refuses typing") << n30 << "x" << n30 << 0;
        QTest::newRow("program text at it refuses typing") << n24 << "x" << n24 << 0;
        // Traced: 30 n, Backspace leaves 29 with one change, and "x" is still refused because 29
        // is over 24.
        QTest::newRow("over it may shrink, not grow again")
            << n30 << "\bx" << QString(29, 'n') << 1;
        // Traced: 24 n, Backspace leaves 23 with one change, and "x" now fits, bringing it back to
        // 24 with a second change.
        QTest::newRow("at it may shrink and grow again")
            << n24 << "\bx" << QString(23, 'n') + "x" << 2;
        // The clipboard holds 25 p, one more than the limit, so the first 24 go in as one change.
        QTest::newRow("a paste inserts what fits") << QString() << "\x16" << QString(24, 'p') << 1;
        QTest::newRow("a paste at the limit inserts nothing") << n24 << "\x16" << n24 << 0;
    }
    void typingLimitBindsOnlyTheUser() {
        QFETCH(QString, program);
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        QFETCH(int, changes);
        // The limit is set before the program text, so the row "program text over it stays whole"
        // shows that setting the limit does not cut what the program sets later.
        edit_->SetUserMaxLength(24, "NAME");
        edit_->SetBytes(program.toStdString());
        QCOMPARE(QString::fromStdString(edit_->Bytes()), program);
        // Clearing here keeps the program set out of the count, so changes counts user edits only.
        log_.clear();
        QApplication::clipboard()->setText(QString(25, 'p'));
        edit_->setFocus();
        // Moves the cursor to the end without selecting, so typed keys append and Backspace
        // removes the last character.
        edit_->end(false);
        for (const QChar key : keys) {
            if (key == '\b') {
                QTest::keyClick(edit_, Qt::Key_Backspace);
            } else if (key == '\x16') {
                QTest::keyClick(edit_, Qt::Key_V, Qt::ControlModifier);
            } else {
                QTest::keyClicks(edit_, QString(key));
            }
        }
        QCOMPARE(QString::fromStdString(edit_->Bytes()), expected);
        QCOMPARE(log_.size(), changes);
    }

    // A refusal's note stays while the user types on, below the edit: a tooltip would go at the
    // release of the very key that was refused.
    void refusalNoteOutlastsTheKeyRelease() {
        // Only the comma is refused; the note text is what the user sees for it.
        edit_->SetUserRefused(",", "No comma here");
        edit_->setFocus();
        // The comma is dropped but the "b" after it is still accepted, so typing goes on normally
        // past a refusal.
        QTest::keyClicks(edit_, "a,b");
        QCOMPARE(edit_->text(), QString("ab"));
        // The note is found by its object name among the window's descendants.
        const auto* note = window_->findChild<QLabel*>("Note");
        QVERIFY(note != nullptr);
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), QString("No comma here"));
        QVERIFY(note->y() >= edit_->mapToGlobal(QPoint(0, edit_->height())).y());
    }

    void exitRunsWhenFocusMovesToAnotherControl_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("tab") << "tab";
        QTest::newRow("shift tab") << "backtab";
        QTest::newRow("mouse on a check box") << "box";
        QTest::newRow("mouse on a list line") << "list";
    }
    // OnExit is bound here rather than in bindLogging, so in the other tests it is never logged.
    void exitRunsWhenFocusMovesToAnotherControl() {
        QFETCH(QString, how);
        edit_->OnExit = [this](QObject*) { log_ << "exit"; };
        edit_->setFocus();
        QVERIFY(edit_->hasFocus());
        if (how == "tab") {
            QTest::keyClick(edit_, Qt::Key_Tab);
        } else if (how == "backtab") {
            QTest::keyClick(edit_, Qt::Key_Backtab, Qt::ShiftModifier);
        } else if (how == "box") {
            // A point inside the box's 80×17 geometry.
            QTest::mouseClick(box_, Qt::LeftButton, {}, QPoint(6, 8));
        } else {
            QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, rowCentre(2));
        }
        // Tab and Backtab log nothing after the exit, so for those rows only the first entry is
        // checked.
        QVERIFY(!log_.isEmpty());
        QCOMPARE(log_.front(), QString("exit"));
        if (how == "box") { // the exit came before the box toggled
            QCOMPARE(log_, QStringList({"exit", "box:1"}));
        }
        if (how == "list") { // and before the line was selected
            QCOMPARE(log_, QStringList({"exit", "list:2"}));
        }
    }

    // Neither click may take the focus: the disabled box refuses it, and (20, 300) lies left of
    // every control, on the bare window.
    void exitDoesNotRunForClicksThatTakeNoFocus() {
        edit_->OnExit = [this](QObject*) { log_ << "exit"; };
        edit_->setFocus();
        QTest::mouseClick(disabled_, Qt::LeftButton, {}, QPoint(6, 8));
        QTest::mouseClick(window_, Qt::LeftButton, {}, QPoint(20, 300));
        QVERIFY(edit_->hasFocus());
        QCOMPARE(log_, QStringList());
    }

    // A user action runs the handler from inside event handling; the exception does not leave it
    // but goes to the error report display, and the reported text ends with a period that the
    // thrown message lacks.
    void aFailingUserHandlerIsReportedAndTheControlKeepsWorking() {
        std::vector<std::string> reports;
        // The lambda holds reports by reference, so the display must be reset below before the
        // vector goes out of scope.
        SetErrorReportDisplay(
            [&](const std::string&, const std::string& text) { reports.push_back(text); });
        edit_->OnChange = [](QObject*) { throw EConvertError("'x' is not a valid integer value"); };
        edit_->setFocus();
        QTest::keyClicks(edit_, "x");
        SetErrorReportDisplay(nullptr);
        QCOMPARE(reports, std::vector<std::string>({"'x' is not a valid integer value."}));
        // The typed text stays even though its handler failed.
        QCOMPARE(edit_->Bytes(), std::string("x"));
    }

    void aFailingProgramSetReachesTheCaller() {
        // Unlike the user path above, a program set lets the handler's exception reach the caller
        // of SetBytes.
        edit_->OnChange = [](QObject*) { throw EConvertError("boom"); };
        QVERIFY_THROWS_EXCEPTION(EConvertError, edit_->SetBytes("y"));
        QCOMPARE(edit_->Bytes(), std::string("y")); // the change itself stays
    }

    // ---- drop-downs
    void comboProgramSetNeverNotifies() {
        // Repeating index 3 changes nothing; 99 and -5 are both out of range and leave -1 with
        // empty text. No program set notifies, whatever it does.
        combo_->SetItemIndex(3);
        QCOMPARE(combo_->ItemIndex(), 3);
        QCOMPARE(combo_->currentText(), QString("3 - Etc"));
        combo_->SetItemIndex(3);
        combo_->SetItemIndex(99);
        QCOMPARE(combo_->ItemIndex(), -1);
        combo_->SetItemIndex(2);
        combo_->SetItemIndex(-5);
        QCOMPARE(combo_->ItemIndex(), -1);
        QCOMPARE(combo_->currentText(), QString());
        QCOMPARE(log_, QStringList());
    }

    void comboTypingCompletesWithoutRegardToCase_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one key selects the entry") << "7" << QStringList({"combo:7:7 - Pet Egg"});
        // The lower case "p" still completes "Pet Egg"; the keys after the first keep index 7, so
        // the log keeps the single entry.
        QTest::newRow("further keys within the same entry notify nothing")
            << "7 - p" << QStringList({"combo:7:7 - Pet Egg"});
        QTest::newRow("moving to another entry notifies again")
            << "2" << QStringList({"combo:2:2 - Usable Item"});
        // With no entry matched, every key changes the text and notifies, with index -1 and the
        // text typed so far.
        QTest::newRow("text that begins no entry selects none and notifies")
            << "zz" << QStringList({"combo:-1:z", "combo:-1:zz"});
        QTest::newRow("lower case matches") << "4 - w" << QStringList({"combo:4:4 - Weapon"});
    }
    void comboTypingCompletesWithoutRegardToCase() {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        combo_->setFocus();
        QTest::keyClicks(combo_, typed);
        QCOMPARE(log_, expected);
        if (combo_->ItemIndex() >= 0) { // the untyped rest is selected, ready to be typed over
            // For "7 - p" the five typed characters are followed by the selected "et Egg".
            QCOMPARE(combo_->lineEdit()->selectedText(), combo_->currentText().mid(typed.size()));
        }
    }

    // "5" completes "5 - Equipment", and Backspace deletes the selected completion, leaving the
    // text "5" with no entry, which is notified.
    void comboBackspaceSelectsNoneAndNotifies() {
        combo_->setFocus();
        QTest::keyClicks(combo_, "5");
        QTest::keyClick(combo_, Qt::Key_Backspace);
        QCOMPARE(combo_->ItemIndex(), -1);
        QCOMPARE(log_, QStringList({"combo:5:5 - Equipment", "combo:-1:5"}));
    }

    void comboUserPickNotifiesAfterTheIndexChanged() {
        // A program set that does not notify, so the log starts empty and Down's move from 1 to 2
        // is its only entry.
        combo_->SetItemIndex(1);
        combo_->setFocus();
        QTest::keyClick(combo_, Qt::Key_Down);
        QCOMPARE(log_, QStringList({"combo:2:2 - Usable Item"}));
        QCOMPARE(combo_->lineEdit()->cursorPosition(), 0); // shown from its beginning
        QCOMPARE(combo_->count(), kTypes.size());          // Enter never adds an entry
        // Free text followed by Return must not become a ninth entry.
        QTest::keyClicks(combo_, "new text");
        QTest::keyClick(combo_, Qt::Key_Return);
        QCOMPARE(combo_->count(), kTypes.size());
    }

    // Leaving the drop-down with a text that spells an entry, but no entry selected, picks
    // nothing: only a user pick or typing selects.
    void comboLeavingPicksNothing() {
        // The program set selects "3 - Etc" without notifying; Backspace at position 0 deletes
        // nothing yet drops the selection, which is notified.
        combo_->SetItemIndex(3);
        combo_->setFocus();
        combo_->lineEdit()->setCursorPosition(0);
        QTest::keyClick(combo_, Qt::Key_Backspace); // at the start: removes nothing
        QCOMPARE(combo_->ItemIndex(), -1);
        // Moving the focus does not select entry 3 again, although the text still reads "3 - Etc".
        other_->setFocus(Qt::TabFocusReason);
        QCOMPARE(combo_->ItemIndex(), -1);
        QCOMPARE(log_, QStringList({"combo:-1:3 - Etc"}));
    }

    // The wheel picks an entry of the drop-down that has the focus, and of no other: turned over
    // it on the way past, it must not change the item.
    void comboWheelPicksOnlyWithTheFocus() {
        combo_->SetItemIndex(2);
        other_->setFocus();
        // An angle delta of -120 is one notch downward, at (20, 10) in the drop-down's own
        // coordinates.
        QWheelEvent down(QPointF(20, 10), combo_->mapToGlobal(QPointF(20, 10)), QPoint(),
                         QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(combo_, &down);
        QCOMPARE(combo_->ItemIndex(), 2);
        QVERIFY(other_->hasFocus()); // the wheel took no focus either
        QCOMPARE(log_, QStringList());
        combo_->setFocus();
        QWheelEvent again(QPointF(20, 10), combo_->mapToGlobal(QPointF(20, 10)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(combo_, &again);
        // With the focus, one notch down moves from 2 to 3 and notifies as a user pick.
        QCOMPARE(combo_->ItemIndex(), 3);
        QCOMPARE(log_, QStringList({"combo:3:3 - Etc"}));
    }

    // ---- check boxes
    void checkBoxNotifiesOnEveryStateChange() {
        // Traced: the second SetChecked(true) adds nothing, the disabled box logs "disabled:1",
        // the click unchecks, Space checks again, the click on the disabled box does nothing, and
        // SetChecked(false) logs "box:0".
        box_->SetChecked(true);
        box_->SetChecked(true);
        disabled_->SetChecked(true); // disabled boxes follow the program and notify too
        QTest::mouseClick(box_, Qt::LeftButton, {}, QPoint(6, 8));
        box_->setFocus();
        QTest::keyClick(box_, Qt::Key_Space);
        QTest::mouseClick(disabled_, Qt::LeftButton, {}, QPoint(6, 8)); // the user cannot
        box_->SetChecked(false);
        QCOMPARE(log_, QStringList({"box:1", "disabled:1", "box:0", "box:1", "box:0"}));
        QVERIFY(disabled_->Checked());
    }

    // ---- the list
    void listNotifiesOnlyUserSelections() {
        // SetItemIndex and ReplaceLine notify nothing; the replaced line stays selected, and the
        // model shows the new text.
        list_->SetItemIndex(1);
        QCOMPARE(list_->ItemIndex(), 1);
        list_->ReplaceLine(1, "BETA");
        QCOMPARE(list_->ItemIndex(), 1);
        QCOMPARE(list_->Line(1), std::string_view("BETA"));
        QCOMPARE(list_->model()->index(1, 0).data().toString(), QString("BETA"));
        QCOMPARE(log_, QStringList());

        // Unlike the drop-down, a click on the line already selected notifies again, so "list:3"
        // is logged twice.
        QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, rowCentre(3));
        QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, rowCentre(3)); // same line again
        list_->setFocus();
        QTest::keyClick(list_, Qt::Key_Up);
        QTest::keyClick(list_, Qt::Key_Home);
        QTest::keyClick(list_, Qt::Key_Up); // already at the top: no move, no notification
        QCOMPARE(log_, QStringList({"list:3", "list:3", "list:2", "list:0"}));
    }

    // With no line selected, each key selects a line as a click does.
    void listKeysSelectFromNone_data() {
        // Stored as int, since the column holds a plain number, and cast back to Qt::Key when
        // sent.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("row");
        QTest::newRow("Home") << int(Qt::Key_Home) << 0;
        QTest::newRow("End") << int(Qt::Key_End) << 3;
        QTest::newRow("Down") << int(Qt::Key_Down) << 0;
        // Up from no selection selects the first line, the same as Down.
        QTest::newRow("Up") << int(Qt::Key_Up) << 0;
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << 0;
    }
    void listKeysSelectFromNone() {
        QFETCH(int, key);
        QFETCH(int, row);
        list_->setFocus();
        // The lines loaded in init leave none selected.
        QCOMPARE(list_->ItemIndex(), -1);
        QTest::keyClick(list_, static_cast<Qt::Key>(key));
        QCOMPARE(list_->ItemIndex(), row);
        QCOMPARE(log_, QStringList({QString("list:%1").arg(row)}));
    }

    // Typing selects the next line that begins with the typed text, letters without regard to
    // case; keys typed quickly one after another make one prefix. A prefix that no line begins
    // with moves nothing.
    void listKeyboardSearch_data() {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<int>("selected"); // before typing
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("row");
        // Rows by index: 0 and 1 begin with "50", 2 with a slash, 3 and 4 with "a" in different
        // cases, 5 and 6 are the same word in lower and upper case.
        const QByteArray items("501,Red Potion\r\n502,Orange\r\n/comment\r\n"
                               "Apple\r\napricot\r\n\xe9t\xe9\r\n\xc9T\xc9\r\n");
        // Keys typed one after another form the single prefix "502", which row 1 alone begins
        // with, although row 0 also begins with "50".
        QTest::newRow("digits") << items << -1 << "502" << 1;
        QTest::newRow("a letter, other case") << items << -1 << "A" << 3;
        QTest::newRow("a prefix, other case") << items << -1 << "APR" << 4;
        // From row 3 the search starts at the next line, so "a" finds "apricot" in row 4 instead
        // of staying on "Apple".
        QTest::newRow("same letter again moves on") << items << 3 << "a" << 4;
        QTest::newRow("wraps to the top") << items << 4 << "5" << 0;
        QTest::newRow("a slash") << items << -1 << "/" << 2;
        // No line begins with "zz", so row 1 stays selected and nothing is logged.
        QTest::newRow("no line matches") << items << 1 << "zz" << 1;
        // The code page's own letters fold too (1252 here): É finds été.
        QTest::newRow("beyond ASCII, other case") << items << -1 << QString(QChar(0xc9)) << 5;
        // No line begins with this letter or its other case, so nothing is selected.
        QTest::newRow("beyond ASCII, no other letter") << items << -1 << QString(QChar(0xc8)) << -1;
    }
    void listKeyboardSearch() {
        QFETCH(QByteArray, lines);
        QFETCH(int, selected);
        QFETCH(QString, typed);
        QFETCH(int, row);
        list_->SetLines(storeOf(lines));
        list_->SetItemIndex(selected);
        list_->setFocus();
        QTest::keyClicks(list_, typed);
        QCOMPARE(list_->ItemIndex(), row);
        // A notification comes exactly when the selection moved.
        QCOMPARE(log_.isEmpty(), row == selected);
    }

    // Typing folds each code page's letters as Find does; a Korean syllable never folds.
    void listKeyboardSearchInTheCodePage_data() {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("row");
        // "ЁЛ" matches "ёлка" in row 2, not "Ёжик", whose second letter differs.
        QTest::newRow("1251") << 1251 << u"Жезл\nЁжик\nёлка"_qs << u"ЁЛ"_qs << 2;
        QTest::newRow("1254 ı and I") << 1254 << u"Ada\nIrmak"_qs << u"ır"_qs << 1;
        // Both full-width rows begin with "ａＢ" once case is ignored; the search from no selection
        // stops at the first, row 1.
        QTest::newRow("949 full-width") << 949 << u"가\nＡＢＣ\nａｂ"_qs << u"ａＢ"_qs << 1;
        // Row 0 holds the syllable that must not be taken for the typed one, so only the exact
        // match in row 1 counts.
        QTest::newRow("949 Korean exact")
            << 949 << QString(QChar(0xAC35)) + u"\n"_qs + QChar(0xAC02) << QString(QChar(0xAC02))
            << 1;
    }
    void listKeyboardSearchInTheCodePage() {
        QFETCH(int, codePage);
        QFETCH(QString, lines);
        QFETCH(QString, typed);
        QFETCH(int, row);
        UseCodePage(codePage);
        // The guard puts 1252 back even when a QVERIFY below returns early, so later tests see the
        // usual code page.
        const auto restore = qScopeGuard([] { UseCodePage(1252); });
        // Empty when any character has no byte in the code page, which the next check rejects.
        const std::optional<std::string> bytes = BytesOf(lines);
        QVERIFY(bytes.has_value());
        list_->SetLines(storeOf(QByteArray::fromStdString(*bytes)));
        list_->SetItemIndex(-1);
        list_->setFocus();
        for (const QChar c : typed) {
            typeKey(list_, QString(c)); // keys of the user's keyboard layout
        }
        QCOMPARE(list_->ItemIndex(), row);
    }

    // A new set of lines is shown from its top, wherever the last one was scrolled to.
    void newLinesShowTheirTop() {
        // 500 lines of 13 pixels are far taller than the 300-pixel list, so End must scroll.
        std::string many;
        for (int i = 0; i < 500; ++i) {
            many += "line " + std::to_string(i) + "\r\n";
        }
        list_->SetLines(storeOf(many));
        list_->setFocus();
        QTest::keyClick(list_, Qt::Key_End);
        QVERIFY(list_->verticalScrollBar()->value() > 0);
        // Reloading the same lines must reset the scroll position as well, with row 0 at the top
        // of the view.
        list_->SetLines(storeOf(many));
        QCOMPARE(list_->verticalScrollBar()->value(), 0);
        QCOMPARE(list_->rowAt(0), 0);
    }

    // Assistive technology reads the list as a list of lines: no table, no header row or column,
    // each line an item that knows whether it is selected.
    void listReadsAsAListOfLines() {
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(list_);
        QVERIFY(list != nullptr);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->tableInterface(), nullptr);
        // The four lines set in init.
        QCOMPARE(list->childCount(), 4);
        QStringList names;
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface* line = list->child(i);
            QCOMPARE(line->role(), QAccessible::ListItem);
            QCOMPARE(list->indexOfChild(line), i);
            names << line->text(QAccessible::Name);
        }
        QCOMPARE(names, QStringList({"alpha", "beta", "gamma", "delta"}));
        QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, rowCentre(2));
        QVERIFY(list->child(2)->state().selected);
        QVERIFY(!list->child(1)->state().selected);
        // The line's rectangle and childAt's arguments are in the same coordinates, so the centre
        // must hit that very line.
        const QRect line = list->child(2)->rect();
        QCOMPARE(list->childAt(line.center().x(), line.center().y()), list->child(2));
    }

    void listDragSelectsAndNotifies() {
        QTest::mousePress(list_->viewport(), Qt::LeftButton, {}, rowCentre(0));
        // For a move event the changing button is NoButton while the held buttons contain
        // LeftButton; this is what makes it a drag.
        QMouseEvent move(QEvent::MouseMove, rowCentre(2),
                         list_->viewport()->mapToGlobal(rowCentre(2)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(list_->viewport(), &move);
        QTest::mouseRelease(list_->viewport(), Qt::LeftButton, {}, rowCentre(2));
        QCOMPARE(list_->ItemIndex(), 2);
        // Only the last notification is checked: the line under the release, row 2.
        QCOMPARE(log_.back(), QString("list:2"));
    }

    void loadingLinesLeavesNoneSelected() {
        list_->SetItemIndex(2);
        // Replacing the lines clears the selection from 2 to -1 without notifying.
        list_->SetLines(storeOf("one\r\ntwo\r\n"));
        QCOMPARE(list_->ItemIndex(), -1);
        QCOMPARE(list_->Count(), std::size_t(2));
        QCOMPARE(log_, QStringList());
    }
};

// Widgets need a full QApplication, so this uses QTEST_MAIN rather than the GUI-less form.
QTEST_MAIN(TestControls)
#include "tst_controls.moc"
