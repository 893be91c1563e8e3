// A long random session of user actions on a real main window, checking after every action
// what must always hold, whatever the user did before: the list keeps its length, only the
// selected line changes, the raw edit shows the selected line, field edits leave a record line
// in the editor's form, comments change only by raw edits, a failed selection leaves its line
// as it was and afterwards lets a field change only to what its control shows, and saving then
// loading gives the same list. No line ever holds a line break, whatever is pasted, and a
// selection that succeeds keeps every free-text field and the script of a well-formed line.
//
// The sequence is drawn from a seed, printed at the start; TF_SESSION_SEED replays one and
// TF_SESSION_ACTIONS changes the length. A failure names the seed, the action and the ones
// before it.

#include "tests/editor/editordriver.h"

#include "record/scan.h"

#include <QApplication>
#include <QClipboard>
#include <QRegularExpression>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <random>
#include <set>

using namespace Tallyforge;

using namespace editortest;

namespace {

std::string repeated(char c, std::size_t n) {
    return std::string(n, c);
}

// Records in many shapes, unreadable fields, comments and empty lines.
std::vector<std::string> SessionLines() {
    return {
        "// Invented items for a long session",
        "100,Plain,Plain,3,10,5,1,,,,,,0,2,,,,,,{}",
        "101,Hexy,Hexy,0x4,1000,500,60,12,3,1,2,0xFFFFFFFF,0x3,2,0x8000,1,10,1,5,{ bonus str,1; }",
        "102,Blank,,,,,,,,,,,,,,,,,,{}",
        "",
        "103,NoBrace,NoBrace,5,1,1,1,1,1,1,1,3,15,1,256,1,1,1,1",
        "104,Short,Short,3",
        "105," + repeated('N', 30) + "," + repeated('j', 27) +
            ",4,5,5,5,5,5,5,5,16514,0,2,34,2,20,1,"
            "7,{" +
            repeated('s', 1200) + "}",
        "/",
        "106,BadType,BadType,abc,1,1,1,,,,,,0,2,,,,,,{}",
        "107,BadJob,BadJob,3,1,1,1,,,,,zz,0,2,,,,,,{}",
        "108,BadSex,BadSex,3,1,1,1,,,,,,0, x,,,,,,{}",
        "109,BadPlace,BadPlace,3,1,1,1,,,,,,0,2,p,,,,,{}",
        "110,BadUpper,BadUpper,3,1,1,1,,,,,,abc,2,,,,,,{}",
        "111,TrueUpper,TrueUpper,3,1,1,1,,,,,1,True,2,1,,,,,{}",
        "112,HugeUpper,HugeUpper,3,1,1,1,,,,,,99999999999,2,,,,,,{}",
        "//,,,,,,,,,,,,,,,,,,,,{ not a record }",
        "113,OutOfRange,OutOfRange,25,1,1,1,,,,,-1,-1,7,40000,,,,,{}",
        "114,Zeros,Zeros,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,{}",
        " /115,LeadingBlank,LeadingBlank,03,1,1,1,,,,,0x3,0,2,0x10,,,,,{}",
        "116,Br{ace,Brace,3,1,1,1,,,,,,0,2,,,,,,{x}",
        "117,Junk,Junk,3,1,1,1,,,,,,0,2,,,,,7,junk,more{ tail; }",
        "",
        "118,Blanks,  ,  ,1,1,1,,,,,,0,2,,,,,,{}",
        "   ",
        "119,Sword,Sword,4,5200,2600,90,64,0,1,3,16514,0,2,2,2,18,1,2,{ raise str,1; }",
        "120,Shield,Shield,5,800,400,60,0,2,,1,16514,7,2,32,0,1,1,0,{}",
        // Longer than Qt's default text limit of 32,767 characters.
        "121," + repeated('L', 33000) + ",Long,3,1,1,1,,,,,,0,2,,,,,,{ " + repeated('s', 1500) +
            " }",
        "// end of the items",
    };
}

bool IsComment(const std::string& line) {
    return line.empty() || line[0] == '/';
}

std::string Composed(const TForm1& form) {
    const std::vector<std::string> values = fieldorder::Values(form);
    std::string line;
    for (std::size_t i = 0; i < values.size(); ++i) {
        line += values[i];
        if (i + 1 < values.size()) {
            line += ',';
        }
    }
    return line;
}

// After a failed selection a field of the line may change only to what its control shows:
// true when `line` is `base`, or twenty values joined by nineteen commas each of which is
// either the field `base` holds (the script whole, from its first brace) or its control's value.
bool KeepsOrTakesFromControls(const std::string& line, const std::string& base,
                              const TForm1& form) {
    if (line == base) {
        return true;
    }
    const std::vector<std::string> controls = fieldorder::Values(form);
    std::vector<std::string> kept(controls.size());
    for (std::size_t n = 0; n + 1 < kept.size(); ++n) {
        kept[n] = FieldAt(base, ',', static_cast<std::int32_t>(n + 1));
    }
    const std::size_t brace = base.find('{');
    kept.back() = brace == std::string::npos ? std::string() : base.substr(brace);

    std::function<bool(std::size_t, std::size_t)> from = [&](std::size_t at, std::size_t n) {
        const std::string* choices[] = {&controls[n], &kept[n]};
        const std::size_t count = controls[n] == kept[n] ? 1 : 2;
        if (n + 1 == controls.size()) {
            const std::string_view rest(line.data() + at, line.size() - at);
            return rest == controls[n] || rest == kept[n];
        }
        for (std::size_t c = 0; c < count; ++c) {
            const std::string& value = *choices[c];
            const std::size_t end = at + value.size();
            if (end < line.size() && line.compare(at, value.size(), value) == 0 &&
                line[end] == ',' && from(end + 1, n + 1)) {
                return true;
            }
        }
        return false;
    };
    return from(0, 0);
}

// The first brace comes after the nineteenth comma (or there is none, after 19 commas): every
// field is where the editor reads it, so a selection must give back each one unchanged.
bool WellFormed(const std::string& line) {
    const std::size_t brace = line.find('{');
    const auto end = brace == std::string::npos ? line.end() : line.begin() + std::ptrdiff_t(brace);
    return std::count(line.begin(), end, ',') >= 19;
}

std::string ScriptOf(const std::string& line) {
    const std::size_t brace = line.find('{');
    return brace == std::string::npos ? std::string() : line.substr(brace);
}

// The fields a selection writes into an edit as they are, without converting them.
constexpr int kFreeTextFields[] = {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 19};

bool LooksLikeConversionReport(const std::string& report) {
    static const QRegularExpression known(
        "^('.*' is not a valid integer value\\.|Could not convert variant of type \\(String\\) "
        "into type \\(Boolean\\)|Overflow while converting variant of type \\(String\\) into "
        "type \\(Integer\\))$",
        QRegularExpression::DotMatchesEverythingOption);
    return known.match(latin1(report)).hasMatch();
}

enum class Kind { Select, FieldEdit, Raw, SaveLoad };

class Session {
public:
    Session(FormFixture& f, std::uint32_t seed) : f_(f), form_(*f.form), random_(seed) {
        // Watch the selection and the Place edit's leave handler without changing what they
        // do: a failure still travels on to the error report.
        const Notify select = form_.ListBoxI->OnClick;
        form_.ListBoxI->OnClick = [this, select](QObject* sender) {
            selectionRan_ = true;
            const int row = form_.ListBoxI->ItemIndex();
            textAtSelection_ =
                row < 0 ? std::string() : std::string(form_.ListBoxI->Line(std::size_t(row)));
            try {
                select(sender);
            } catch (...) {
                selectionFailed_ = true;
                throw;
            }
        };
        const Notify leave = form_.LEI_LOC->OnExit;
        form_.LEI_LOC->OnExit = [this, leave](QObject* sender) {
            try {
                leave(sender);
            } catch (...) {
                ++leaveFailures_;
                throw;
            }
        };
    }

    // Runs one action and returns what went wrong, or nothing.
    std::optional<std::string> step() {
        const std::vector<std::string> before = allLines(f_);
        const int selectedBefore = form_.ListBoxI->ItemIndex();
        const bool leaveMayRun = QApplication::focusWidget() == form_.LEI_LOC;
        const std::size_t reportsBefore = f_.reports.size();
        selectionRan_ = selectionFailed_ = false;
        inputError_.reset();
        leaveFailures_ = 0;

        const Kind kind = act();

        const std::vector<std::string> after = allLines(f_);
        const int selected = form_.ListBoxI->ItemIndex();
        if (auto wrong = checkLineBreaks(before, after)) {
            return wrong;
        }
        if (kind == Kind::SaveLoad) {
            if (after != before) {
                return std::string("saving and loading changed the list");
            }
            failed_.reset();
            return std::nullopt;
        }
        const int leaveRow = leaveMayRun ? selectedBefore : -1;
        if (auto wrong = checkOtherLinesKept(before, after, kind, selected, leaveRow)) {
            return wrong;
        }
        if (auto wrong = checkReports(reportsBefore)) {
            return wrong;
        }
        counts_.leaveFailures += leaveFailures_;
        if (selected < 0) {
            return std::nullopt;
        }
        const std::string line = after[std::size_t(selected)];
        if (form_.LEI_ITEM->Text() != line) {
            return "LEI_ITEM '" + form_.LEI_ITEM->Text() + "' is not the selected line";
        }
        if (selectionRan_) {
            if (auto wrong = checkSelection(selected, line)) {
                return wrong;
            }
        }
        if (auto wrong = checkAfterFailedSelection(kind, selected, line)) {
            return wrong;
        }
        return inputError_;
    }

    const std::string& lastAction() const { return action_; }

    // What the session went through, to show that it reached the paths it is meant to check.
    struct Counts {
        int selections = 0;
        int failedSelections = 0;
        int commentSelections = 0;
        int leaveFailures = 0;
        int rebuiltEdits = 0; // field inputs that changed a record line
    };
    const Counts& counts() const { return counts_; }

private:
    struct Failure {
        int row;
        std::string text; // the line's own text: as the selection found it, or as last typed raw
    };

    // The list keeps its number of lines, and no line holds a line break.
    static std::optional<std::string> checkLineBreaks(const std::vector<std::string>& before,
                                                      const std::vector<std::string>& after) {
        if (after.size() != before.size()) {
            return "the number of lines changed";
        }
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (after[i].find_first_of("\r\n") != std::string::npos) {
                return "line " + std::to_string(i) + " holds a line break";
            }
        }
        return std::nullopt;
    }

    // Only the selected line changed (and the one selected before, when the Place edit's leave
    // handler may have run for it); a comment line changes only by a raw edit.
    static std::optional<std::string> checkOtherLinesKept(const std::vector<std::string>& before,
                                                          const std::vector<std::string>& after,
                                                          Kind kind, int selected, int leaveRow) {
        for (std::size_t i = 0; i < after.size(); ++i) {
            const bool mayChange = int(i) == selected || int(i) == leaveRow;
            if (!mayChange && after[i] != before[i]) {
                return "line " + std::to_string(i) + " changed while not selected: '" + after[i] +
                       "'";
            }
            if (kind != Kind::Raw && IsComment(before[i]) && after[i] != before[i]) {
                return "comment line " + std::to_string(i) + " changed by a non-raw action";
            }
        }
        return std::nullopt;
    }

    // One report for each failure of the selection or the leave handler, each of a conversion.
    std::optional<std::string> checkReports(std::size_t reportsBefore) const {
        const std::size_t expectedReports =
            reportsBefore + std::size_t(leaveFailures_) + (selectionFailed_ ? 1 : 0);
        if (f_.reports.size() != expectedReports) {
            return "expected " + std::to_string(expectedReports) + " reports, saw " +
                   std::to_string(f_.reports.size()) + ": " + reportsText(f_).toStdString();
        }
        for (std::size_t i = reportsBefore; i < f_.reports.size(); ++i) {
            if (!LooksLikeConversionReport(f_.reports[i])) {
                return "unexpected report: " + f_.reports[i];
            }
        }
        return std::nullopt;
    }

    // What the selection that ran left in the selected line; remembers a failed one.
    std::optional<std::string> checkSelection(int selected, const std::string& line) {
        ++counts_.selections;
        failed_.reset();
        if (selectionFailed_) {
            ++counts_.failedSelections;
            if (line != textAtSelection_) {
                return "a failed selection left '" + line + "' instead of '" + textAtSelection_ +
                       "'";
            }
            failed_ = Failure{selected, textAtSelection_};
        } else if (IsComment(textAtSelection_)) {
            ++counts_.commentSelections;
            return checkCleared();
        } else if (line != textAtSelection_ && line != Composed(form_)) {
            return "a selection left '" + line + "', neither the line as it was nor '" +
                   Composed(form_) + "'";
        } else {
            return checkFieldsKept(textAtSelection_, line);
        }
        return std::nullopt;
    }

    // After a failed selection of this line, each field keeps the line's own value or takes its
    // control's; a raw edit makes the line's own text anew.
    std::optional<std::string> checkAfterFailedSelection(Kind kind, int selected,
                                                         const std::string& line) {
        const bool failurePending = failed_ && failed_->row == selected;
        if (failurePending && kind == Kind::Raw) {
            failed_->text = line;
        } else if (failurePending && !IsComment(line) &&
                   !KeepsOrTakesFromControls(line, failed_->text, form_)) {
            return "after a failed selection the line became '" + line +
                   "': a field changed to something other than its control's value (line was '" +
                   failed_->text + "', controls compose '" + Composed(form_) + "')";
        }
        return std::nullopt;
    }

    static std::optional<std::string> checkFieldsKept(const std::string& was,
                                                      const std::string& now) {
        if (!WellFormed(was)) {
            return std::nullopt; // fields run into the script or start at a brace in a name
        }
        for (const int n : kFreeTextFields) {
            if (FieldAt(was, ',', n) != FieldAt(now, ',', n)) {
                return "a selection changed field " + std::to_string(n) + " of '" + was + "' to '" +
                       FieldAt(now, ',', n) + "'";
            }
        }
        if (ScriptOf(was) != ScriptOf(now)) {
            return "a selection changed the script of '" + was + "'";
        }
        return std::nullopt;
    }

    std::optional<std::string> checkCleared() const {
        for (const Edit* edit : fieldorder::Edits(form_)) {
            const std::string expected = edit == form_.LEI_SCRIPT ? "{}" : "";
            if (edit->Text() != expected) {
                return "a comment line left " + edit->objectName().toStdString() + " holding '" +
                       edit->Text() + "'";
            }
        }
        if (form_.CBI_TYPE->ItemIndex() != -1 || form_.CBI_SEX->ItemIndex() != -1) {
            return std::string("a comment line left a drop-down with an entry selected");
        }
        for (const CheckBox* box : form_.CBI_Class) {
            if (box->Checked()) {
                return "a comment line left " + box->objectName().toStdString() + " checked";
            }
        }
        for (const CheckBox* box : form_.CBI_Place) {
            if (box->Checked()) {
                return "a comment line left " + box->objectName().toStdString() + " checked";
            }
        }
        return std::nullopt;
    }

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    template <typename T> const T& pick(const std::vector<T>& from) {
        return from[std::size_t(below(int(from.size())))];
    }
    QString someKeys() {
        static const QString alphabet = "0123456789xabcF, {}/-";
        QString keys;
        for (int n = below(3) + 1; n > 0; --n) {
            keys += alphabet[below(int(alphabet.size()))];
        }
        return keys;
    }
    QString someValue() {
        static const std::vector<QString> values = {
            "",    "0",     "7",    "0x10",  "0xFFFFFFFF", "40000", "33000",
            "abc", " 4",    "-1",   "15",    "True",       "1,2",   "{x}",
            "/",   "65535", "1024", "32768", "3",          "007",   "2147483647"};
        return pick(values);
    }
    QString somePaste() {
        static const std::vector<QString> texts = {"AA\nBB\r\nCC",
                                                   "7\r\n8",
                                                   "\rx",
                                                   "\n",
                                                   "1,2",
                                                   "{q}\n{r}",
                                                   "0x10\r",
                                                   QString(30, 'p'),
                                                   QString(1500, 'P') + "\n" + QString(10, 'Q'),
                                                   QString(2000, 'W')};
        return pick(texts);
    }
    // A paste at a random place of the edit's text, over a selection now and then.
    void paste(QLineEdit* edit, const QString& text) {
        click(edit);
        QApplication::clipboard()->setText(text);
        const int at = below(int(edit->text().size()) + 1);
        input([&] {
            edit->setCursorPosition(at);
            if (below(3) == 0) {
                edit->cursorForward(true, below(5));
            }
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        });
    }
    // Every single input goes through here. During a field edit, each key press and click must
    // leave a selected record line as the composition of the controls, or leave both alone: a
    // key press rebuilds once, so a "/" typed first into ID makes the line a comment that the
    // following keys no longer rebuild.
    void input(const std::function<void()>& doIt) {
        if (kind_ != Kind::FieldEdit || inputError_) {
            doIt();
            return;
        }
        const int row = form_.ListBoxI->ItemIndex();
        const std::string lineBefore =
            row < 0 ? std::string() : std::string(form_.ListBoxI->Line(std::size_t(row)));
        const std::string composedBefore = Composed(form_);
        doIt();
        if (row >= 0 && row == form_.ListBoxI->ItemIndex() && failed_ && failed_->row == row &&
            !IsComment(lineBefore)) {
            const std::string line(form_.ListBoxI->Line(std::size_t(row)));
            if (!KeepsOrTakesFromControls(line, failed_->text, form_)) {
                inputError_ = "after a failed selection a field edit made the line '" + line +
                              "' from '" + failed_->text + "'; the controls compose '" +
                              Composed(form_) + "'";
            }
            return;
        }
        if (row < 0 || row != form_.ListBoxI->ItemIndex() || IsComment(lineBefore)) {
            return;
        }
        const std::string line(form_.ListBoxI->Line(std::size_t(row)));
        const std::string composed = Composed(form_);
        counts_.rebuiltEdits += line != lineBefore ? 1 : 0;
        if (line != composed && !(composed == composedBefore && line == lineBefore)) {
            inputError_ = "after a field edit the line is '" + line + "', the controls compose '" +
                          composed + "'";
        }
    }
    void keys(QWidget* target, const QString& text) {
        action_ += " '" + text.toStdString() + "'";
        for (const QChar c : text) {
            input([&] { QTest::keyClicks(target, QString(c)); });
        }
    }
    void key(Qt::Key k, const char* name, Qt::KeyboardModifiers modifiers = {}) {
        action_ += std::string(" ") + name;
        QWidget* target = QApplication::focusWidget();
        input([&] { QTest::keyClick(target != nullptr ? target : form_.ListBoxI, k, modifiers); });
    }
    void click(QWidget* widget) {
        input([&] { clickOn(widget); });
    }
    void box(CheckBox* checkBox) {
        input([&] { clickBox(checkBox); });
    }
    // Clicks into one of `edits`, drawn at random, and puts the cursor at the end.
    Edit* clickAtEndOfSome(const std::vector<Edit*>& edits, const char* doing) {
        Edit* edit = pick(edits);
        action_ = doing + (" " + edit->objectName().toStdString());
        click(edit);
        key(Qt::Key_End, "End");
        return edit;
    }
    void retypeKeyByKey(QLineEdit* edit, const QString& text) {
        click(edit);
        input([&] { QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier); });
        if (text.isEmpty()) {
            input([&] { QTest::keyClick(edit, Qt::Key_Delete); });
        }
        for (const QChar c : text) {
            input([&] { QTest::keyClicks(edit, QString(c)); });
        }
    }
    void focusList() {
        if (QApplication::focusWidget() != form_.ListBoxI) {
            form_.ListBoxI->setFocus(Qt::TabFocusReason);
        }
    }

    // One action drawn at random. The draws come in a fixed order, so a seed replays a session.
    Kind act() {
        const int roll = below(100);
        kind_ = roll < 22   ? Kind::Select
                : roll < 84 ? Kind::FieldEdit
                : roll < 99 ? Kind::Raw
                            : Kind::SaveLoad;
        if (roll < 22) {
            selectSomeLine(roll);
        } else if (roll < 84) {
            editSomeField(roll);
        } else if (roll < 99) {
            editRawLine();
        } else {
            saveAndLoad();
        }
        return kind_;
    }

    // A click on a line (roll below 14), or a key that moves in the list.
    void selectSomeLine(int roll) {
        if (roll < 14) {
            const int row = below(int(form_.ListBoxI->Count()));
            action_ = "click line " + std::to_string(row);
            f_.clickLine(row);
            return;
        }
        action_ = "list key";
        focusList();
        static const std::vector<std::pair<Qt::Key, const char*>> moves = {
            {Qt::Key_Down, "Down"}, {Qt::Key_Down, "Down"},     {Qt::Key_Up, "Up"},
            {Qt::Key_Up, "Up"},     {Qt::Key_PageDown, "PgDn"}, {Qt::Key_Home, "Home"},
            {Qt::Key_End, "End"}};
        const auto& move = pick(moves);
        key(move.first, move.second);
    }

    // An input into the field controls or the box groups, by roll (22 to 83).
    void editSomeField(int roll) {
        const std::vector<Edit*> edits = fieldorder::Edits(form_);
        if (roll < 40) {
            Edit* edit = clickAtEndOfSome(edits, "type into");
            keys(edit, someKeys());
        } else if (roll < 43) {
            Edit* edit = pick(edits);
            const QString text = somePaste();
            action_ = "paste into " + edit->objectName().toStdString() + " '" +
                      text.left(40).toStdString() + "'";
            paste(edit, text);
        } else if (roll < 45) {
            clickAtEndOfSome(edits, "backspace in");
            key(Qt::Key_Backspace, "Backspace");
        } else if (roll < 53) {
            Edit* edit = pick(edits);
            const QString value = someValue();
            action_ =
                "retype " + edit->objectName().toStdString() + " as '" + value.toStdString() + "'";
            retypeKeyByKey(edit, value);
        } else if (roll < 61) {
            useSomeDropDown();
        } else if (roll < 69) {
            const int bit = below(29); // CBI_29 and CBI_30 cannot be clicked
            action_ = "click CBI_" + std::to_string(bit);
            box(form_.CBI_Class[std::size_t(bit)]);
        } else if (roll < 72) {
            action_ = "click Check All";
            box(form_.CBI_CHECKALL);
        } else if (roll < 78) {
            static const std::vector<int> enabled = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15};
            CheckBox* place = form_.CBI_Place[std::size_t(pick(enabled))];
            action_ = "click " + place->objectName().toStdString();
            box(place);
        } else {
            leavePlaceEdit(edits);
        }
    }

    void useSomeDropDown() {
        ComboBox* combo = below(2) == 0 ? form_.CBI_TYPE : form_.CBI_SEX;
        action_ = "drop-down " + combo->objectName().toStdString();
        click(combo);
        switch (below(4)) {
        case 0:
            key(Qt::Key_Down, "Down");
            break;
        case 1:
            key(Qt::Key_Up, "Up");
            break;
        case 2:
            key(Qt::Key_Backspace, "Backspace");
            break;
        default:
            key(Qt::Key_A, "Ctrl+A", Qt::ControlModifier);
            keys(combo, QString("0123456789mfq"[below(13)]));
        }
    }

    // Into the Place edit, retyped now and then, and out of it by Tab, Shift+Tab or a click.
    void leavePlaceEdit(const std::vector<Edit*>& edits) {
        action_ = "Place edit";
        if (below(2) == 0) {
            const QString value = someValue();
            action_ += " retyped '" + value.toStdString() + "'";
            retypeKeyByKey(form_.LEI_LOC, value);
        } else {
            click(form_.LEI_LOC);
        }
        switch (below(3)) {
        case 0:
            key(Qt::Key_Tab, "Tab");
            break;
        case 1:
            key(Qt::Key_Backtab, "Shift+Tab", Qt::ShiftModifier);
            break;
        default: {
            Edit* other = pick(edits);
            action_ += " then click " + other->objectName().toStdString();
            click(other);
        }
        }
    }

    void editRawLine() {
        action_ = "raw edit";
        QLineEdit* raw = form_.LEI_ITEM;
        click(raw);
        switch (below(6)) {
        case 5: {
            const QString text = somePaste();
            action_ += " paste '" + text.left(40).toStdString() + "'";
            paste(raw, text);
            break;
        }
        case 0:
            key(Qt::Key_End, "End");
            keys(raw, someKeys());
            break;
        case 1:
            key(Qt::Key_Home, "Home");
            keys(raw, "/");
            break;
        case 2:
            key(Qt::Key_Home, "Home");
            key(Qt::Key_Delete, "Delete");
            break;
        case 3:
            key(Qt::Key_End, "End");
            key(Qt::Key_Backspace, "Backspace");
            break;
        default: {
            // Typed key by key: the lines of ordinary length.
            static const std::vector<std::string> lines = [] {
                std::vector<std::string> all = SessionLines();
                all.erase(std::remove_if(all.begin(), all.end(),
                                         [](const std::string& l) { return l.size() > 2000; }),
                          all.end());
                return all;
            }();
            const std::string& line = pick(lines);
            action_ += " retyped as '" + line.substr(0, 60) + "'";
            retypeKeyByKey(raw, latin1(line));
        }
        }
    }

    void saveAndLoad() {
        action_ = "save and load";
        const QString path = f_.dir.filePath("session.txt");
        f_.save->Next(path);
        form_.ActionSaveDB->trigger();
        f_.open->Next(path);
        form_.ActionLoadDB->trigger();
    }

    FormFixture& f_;
    TForm1& form_;
    std::mt19937 random_;
    std::string action_;
    std::optional<Failure> failed_;
    Kind kind_ = Kind::Select;
    Counts counts_;
    std::optional<std::string> inputError_;

    bool selectionRan_ = false;
    bool selectionFailed_ = false;
    std::string textAtSelection_;
    int leaveFailures_ = 0;
};

std::uint32_t FromEnvironment(const char* name, std::uint32_t fallback) {
    const QByteArray value = qgetenv(name);
    bool ok = false;
    const uint parsed = value.toUInt(&ok);
    return ok ? parsed : fallback;
}

} // namespace

class TestSession : public QObject {
    Q_OBJECT

private slots:
    void randomSession() {
        const std::uint32_t seed = FromEnvironment("TF_SESSION_SEED", 20261213);
        const std::uint32_t actions = FromEnvironment("TF_SESSION_ACTIONS", 3000);
        qInfo("session seed %u (replay with TF_SESSION_SEED=%u), %u actions", seed, seed, actions);

        FormFixture f;
        f.load(SessionLines());
        QVERIFY(f.show());
        Session session(f, seed);
        std::deque<std::string> recent;
        for (std::uint32_t i = 0; i < actions; ++i) {
            const std::optional<std::string> wrong = session.step();
            recent.push_back(std::to_string(i) + ": " + session.lastAction());
            if (recent.size() > 12) {
                recent.pop_front();
            }
            if (wrong) {
                std::string trail;
                for (const std::string& action : recent) {
                    trail += "\n    " + action;
                }
                QFAIL(qPrintable(QString::fromStdString("seed " + std::to_string(seed) +
                                                        ", action " + std::to_string(i) + ": " +
                                                        *wrong + "\n  recent actions:" + trail)));
            }
        }
        const Session::Counts& counts = session.counts();
        qInfo("%d selections (%d failed, %d of comments), %d failed Place leaves, %d field "
              "inputs that rebuilt a line",
              counts.selections, counts.failedSelections, counts.commentSelections,
              counts.leaveFailures, counts.rebuiltEdits);
        if (actions >= 1000) { // long enough to have met every kind of line
            QVERIFY(counts.failedSelections > 0 && counts.commentSelections > 0 &&
                    counts.rebuiltEdits > 0);
        }

        // The whole session must also survive a save and a load.
        const std::vector<std::string> lines = allLines(f);
        const QString path = f.dir.filePath("final.txt");
        f.save->Next(path);
        f.form->ActionSaveDB->trigger();
        f.open->Next(path);
        f.form->ActionLoadDB->trigger();
        QVERIFY(allLines(f) == lines);
        QCOMPARE(f.open->Unexpected() + f.save->Unexpected(), 0);
    }
};

QTEST_MAIN(TestSession)
#include "tst_session.moc"
