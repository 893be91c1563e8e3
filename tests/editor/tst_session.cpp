// A long random session of user actions on a real main window, checking after every action
// what must always hold, whatever the user did before:
// - the list keeps its length and no line ever holds a line break, whatever is pasted;
// - a selection (a click, a list key, an undo, the raw edit's leave) only shows its line: no
//   line of the list changes, LEI_ITEM shows the line, and the controls then depend on that line
//   alone: a record line shows its own texts, a comment line clears them, and a selection that
//   fails shows the fields it reached and blanks the rest;
// - a field edit changes at most the selected record line, and there only the bytes of the
//   field it edited, which then hold the control's value; a raw edit changes only the selected
//   line, to LEI_ITEM's text;
// - a report comes only from a conversion failed by a selection or by the Place edit's leave;
// - Undo takes back one line at a time and Redo puts it back, undoing everything gives the list
//   as last loaded, and saving then loading gives the same list.
//
// The sequence is drawn from a seed, printed at the start; TF_SESSION_SEED replays one and
// TF_SESSION_ACTIONS changes the length. A failure names the seed, the action and the ones
// before it.

#include "tests/editor/editordriver.h"

#include "flags/masks.h"
#include "record/inttext.h"
#include "record/scan.h"
#include "toolkit/beep.h"

#include <QApplication>
#include <QClipboard>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <random>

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

std::string ScriptOf(const std::string& line) {
    const std::size_t brace = line.find('{');
    return brace == std::string::npos ? std::string() : line.substr(brace);
}

constexpr int kScript = 20;

// The line with the commas it lacks before its first "{" (before its end without one), up to
// nineteen, put right there.
std::string WithNineteenCommas(const std::string& line) {
    const std::size_t brace = std::min(line.find('{'), line.size());
    const auto commas = std::count(line.begin(), line.begin() + std::ptrdiff_t(brace), ',');
    std::string padded = line;
    if (commas < 19) {
        padded.insert(brace, std::size_t(19 - commas), ',');
    }
    return padded;
}

// What a change of field `n` to `value` must make of `line`, written out here on its own: the
// bytes of field n (1 to 19: between the commas counted from the line start; 20: from the first
// "{" to the end) become `value` and every other byte stays. A line whose commas do not reach
// field n (or that has no "{" for a script) first gets the commas it lacks.
std::string FieldReplaced(const std::string& line, int n, const std::string& value) {
    if (n == kScript) {
        const std::size_t brace = line.find('{');
        return brace == std::string::npos ? WithNineteenCommas(line) + value
                                          : line.substr(0, brace) + value;
    }
    std::size_t begin = 0;
    for (int k = 1; k < n; ++k) {
        const std::size_t comma = line.find(',', begin);
        if (comma == std::string::npos) {
            return FieldReplaced(WithNineteenCommas(line), n, value);
        }
        begin = comma + 1;
    }
    const std::size_t end = std::min(line.find(',', begin), line.size());
    return line.substr(0, begin) + value + line.substr(end);
}

bool LooksLikeConversionReport(const std::string& report) {
    static const QRegularExpression known(
        "^('.*' is not a valid integer value\\.|Could not convert variant of type \\(String\\) "
        "into type \\(Boolean\\)|Overflow while converting variant of type \\(String\\) into "
        "type \\(Integer\\))$",
        QRegularExpression::DotMatchesEverythingOption);
    return known.match(latin1(report)).hasMatch();
}

// Up to 80 characters of a text, for messages about lines of 30,000.
std::string Shortened(const std::string& text) {
    return text.size() <= 80 ? text
                             : text.substr(0, 60) + "...(" + std::to_string(text.size()) + ")";
}

enum class Kind { Select, FieldEdit, Raw, Undo, SaveLoad };

// Everything a selection writes: the twenty field controls, the raw edit and the three box
// groups (Check All is the user's own and stays out).
struct Shown {
    std::vector<std::string> values; // fieldorder::Values, then LEI_ITEM
    std::string boxes;               // '0' or '1' for the class, place and upper-flag boxes

    bool operator==(const Shown&) const = default;

    // The first difference from `other`, for a message.
    std::string DifferenceFrom(const Shown& other) const {
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (values[i] != other.values[i]) {
                const std::string name =
                    i < fieldorder::kNames.size() ? fieldorder::kNames[i] : "LEI_ITEM";
                return name + " '" + Shortened(values[i]) + "' where it showed '" +
                       Shortened(other.values[i]) + "'";
            }
        }
        return "the boxes " + boxes + " where they showed " + other.boxes;
    }
};

class Session {
public:
    Session(FormFixture& f, std::uint32_t seed) : f_(f), form_(*f.form), random_(seed) {
        for (int n = 1; n <= kScript; ++n) {
            const char* name = fieldorder::kNames[std::size_t(n - 1)];
            edits_[std::size_t(n)] = form_.findChild<Edit*>(name);
            combos_[std::size_t(n)] = form_.findChild<ComboBox*>(name);
        }
        loaded_ = allLines(f_);
        previousBeep_ = SetBeepSound([this] { ++beeps_; });
        // Watch the selection and both leave handlers without changing what they do: a failure
        // still travels on to the error report.
        select_ = form_.ListBoxI->OnClick;
        form_.ListBoxI->OnClick = [this](QObject* sender) {
            ++counts_.selections;
            runShow([&] { select_(sender); });
        };
        rawChange_ = form_.LEI_ITEM->OnChange;
        form_.LEI_ITEM->OnChange = [this](QObject* sender) {
            ++rawChanges_;
            rawChange_(sender);
        };
        rawLeave_ = form_.LEI_ITEM->OnExit;
        form_.LEI_ITEM->OnExit = [this](QObject* sender) { watchRawLeave(sender); };
        placeLeave_ = form_.LEI_LOC->OnExit;
        form_.LEI_LOC->OnExit = [this](QObject* sender) { watchPlaceLeave(sender); };
    }
    ~Session() {
        form_.ListBoxI->OnClick = select_;
        form_.LEI_ITEM->OnChange = rawChange_;
        form_.LEI_ITEM->OnExit = rawLeave_;
        form_.LEI_LOC->OnExit = placeLeave_;
        SetBeepSound(std::move(previousBeep_));
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Runs one action and returns what went wrong, or nothing.
    std::optional<std::string> step() {
        const std::vector<std::string> before = allLines(f_);
        const std::size_t reportsBefore = f_.reports.size();
        const std::size_t questionsBefore = f_.questions.size();
        const int failuresBefore = failures_;
        leaves_.clear();
        inputError_.reset();
        handlerError_.reset();

        const Kind kind = act();

        if (handlerError_) {
            return handlerError_;
        }
        if (inputError_) {
            return inputError_;
        }
        const std::vector<std::string> after = allLines(f_);
        if (auto wrong = checkLineBreaks(before, after)) {
            return wrong;
        }
        if (auto wrong = checkReports(reportsBefore, failuresBefore)) {
            return wrong;
        }
        if (f_.questions.size() != questionsBefore) {
            return "a question was asked: " + f_.questions.back();
        }
        if (auto wrong = checkLinesKept(before, after, kind)) {
            return wrong;
        }
        if (kind == Kind::SaveLoad) {
            loaded_ = after;
        }
        return checkControls();
    }

    // Undo until nothing is left to undo, which must give the list as last loaded, then redo
    // until nothing is left to redo, which must give the list back.
    std::optional<std::string> undoAndRedoEverything() {
        action_ = "undo everything";
        inputError_.reset();
        handlerError_.reset();
        const std::size_t reportsBefore = f_.reports.size();
        const int failuresBefore = failures_;
        focusList();
        const std::vector<std::string> last = allLines(f_);
        for (const bool undo : {true, false}) {
            for (int moves = 0; historyMove(undo, false); ++moves) {
                if (moves > 1000000) {
                    return std::string("the history never ends");
                }
            }
            if (handlerError_ || inputError_) {
                return handlerError_ ? handlerError_ : inputError_;
            }
            if (undo && allLines(f_) != loaded_) {
                return std::string("undoing everything did not give the list as loaded");
            }
            if (undo && form_.ItemDbChanged()) {
                return std::string("after undoing everything the item DB still counts as changed");
            }
        }
        if (allLines(f_) != last) {
            return std::string("redoing everything did not give back the list");
        }
        if (last != loaded_ && !form_.ItemDbChanged()) {
            return std::string("after redoing everything the item DB counts as unchanged");
        }
        return checkReports(reportsBefore, failuresBefore);
    }

    const std::string& lastAction() const { return action_; }

    // What the session went through, to show that it reached the paths it is meant to check.
    struct Counts {
        int selections = 0; // by a click or a list key
        int failedSelections = 0;
        int commentSelections = 0;
        int rawLeaveShows = 0;
        int leaveFailures = 0;
        int changedEdits = 0;  // field inputs that changed a record line
        int repeatedShows = 0; // shows of a line already shown, compared with that show
        int undos = 0;
        int redos = 0;
    };
    const Counts& counts() const { return counts_; }

private:
    struct Leave {
        int row;
        std::string after; // the line after the Place edit's leave
    };

    int selectedRow() const { return form_.ListBoxI->ItemIndex(); }
    std::string lineAt(int row) const {
        return std::string(form_.ListBoxI->Line(std::size_t(row)));
    }

    // The value of field n's control, as a field edit writes it into the line.
    std::string valueOf(int n) const {
        if (const Edit* edit = edits_[std::size_t(n)]) {
            return edit->Bytes();
        }
        return std::to_string(combos_[std::size_t(n)]->ItemIndex());
    }

    Shown shown() const {
        Shown now;
        for (int n = 1; n <= kScript; ++n) {
            now.values.push_back(valueOf(n));
        }
        now.values.push_back(form_.LEI_ITEM->Bytes());
        for (const CheckBox* box : form_.CBI_Class) {
            now.boxes += box->Checked() ? '1' : '0';
        }
        for (const CheckBox* box : form_.CBI_Place) {
            now.boxes += box->Checked() ? '1' : '0';
        }
        for (const CheckBox* box : upperFlagBoxes()) {
            now.boxes += box->Checked() ? '1' : '0';
        }
        return now;
    }
    std::array<const CheckBox*, 4> upperFlagBoxes() const {
        return {form_.CBI_B, form_.CBI_U, form_.CBI_L21, form_.CBI_L22};
    }

    // Keeps the first thing that went wrong inside a handler, for the step to return.
    void note(std::optional<std::string> wrong) {
        if (wrong && !handlerError_) {
            handlerError_ = std::move(wrong);
        }
    }

    // Runs a show of the selected line and checks it, whether it fails or not.
    void runShow(const std::function<void()>& run) {
        const std::vector<std::string> before = allLines(f_);
        try {
            run();
        } catch (...) {
            afterShow(before, true);
            throw;
        }
        afterShow(before, false);
    }

    void afterShow(const std::vector<std::string>& before, bool failed) {
        rawChanged_ = false;
        failures_ += failed ? 1 : 0;
        if (allLines(f_) != before) {
            note(std::string("showing a line changed the list"));
        }
        const int row = selectedRow();
        if (row >= 0) {
            checkShow(lineAt(row), failed);
        }
    }

    // A show of `line` (failed or not) left what the line alone decides, the same at every show.
    void checkShow(const std::string& line, bool failed) {
        counts_.failedSelections += failed ? 1 : 0;
        counts_.commentSelections += IsComment(line) ? 1 : 0;
        note(checkShown(line, failed));
        const Shown now = shown();
        const auto [earlier, first] = shownBefore_.try_emplace(line, failed, now);
        if (first) {
            return;
        }
        ++counts_.repeatedShows;
        if (earlier->second.first != failed) {
            note("'" + Shortened(line) + "' failed at one show and not at another");
        } else if (!(earlier->second.second == now)) {
            note("showing '" + Shortened(line) + "' again left " +
                 now.DifferenceFrom(earlier->second.second));
        }
    }

    // The leave of the raw edit shows the line again when the user changed the raw edit since
    // the line was last shown, and otherwise changes nothing.
    void watchRawLeave(QObject* sender) {
        if (rawChanged_ && selectedRow() >= 0) {
            ++counts_.rawLeaveShows;
            runShow([&] { rawLeave_(sender); });
            return;
        }
        const Shown before = shown();
        const std::vector<std::string> lines = allLines(f_);
        try {
            rawLeave_(sender);
        } catch (...) {
            note(std::string("leaving the raw edit unchanged failed"));
            throw;
        }
        if (!(shown() == before) || allLines(f_) != lines) {
            note("leaving the raw edit unchanged since the line was shown changed " +
                 shown().DifferenceFrom(before));
        }
    }

    // The leave of the Place edit changes at most field 15 of the selected record line, to the
    // edit's text, and nothing when it fails.
    void watchPlaceLeave(QObject* sender) {
        const int row = selectedRow();
        const std::vector<std::string> before = allLines(f_);
        try {
            placeLeave_(sender);
        } catch (...) {
            ++failures_;
            ++counts_.leaveFailures;
            if (allLines(f_) != before) {
                note(std::string("a failed leave of the Place edit changed the list"));
            }
            throw;
        }
        const std::vector<std::string> after = allLines(f_);
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (int(i) != row && after[i] != before[i]) {
                note("the Place edit's leave changed line " + std::to_string(i) +
                     ", which is not selected");
            }
        }
        if (row < 0 || after[std::size_t(row)] == before[std::size_t(row)]) {
            return;
        }
        const std::string& was = before[std::size_t(row)];
        const std::string& now = after[std::size_t(row)];
        if (IsComment(was)) {
            note("the Place edit's leave changed comment line '" + Shortened(was) + "'");
        } else if (now != FieldReplaced(was, 15, form_.LEI_LOC->Bytes())) {
            note("the Place edit's leave made '" + Shortened(was) + "' into '" + Shortened(now) +
                 "', not just field 15 as '" + form_.LEI_LOC->Bytes() + "'");
        }
        leaves_.push_back({row, now});
    }

    // What a show of `line` must leave in the controls: a comment line clears them; a record line
    // shows its own texts; a failed show has shown its texts up to the field whose conversion
    // failed (Type, Job, Upper, Sex or Place) and blanked every control after it.
    std::optional<std::string> checkShown(const std::string& line, bool failed) const {
        if (form_.LEI_ITEM->Bytes() != line) {
            return "LEI_ITEM '" + Shortened(form_.LEI_ITEM->Bytes()) +
                   "' does not show the line shown, '" + Shortened(line) + "'";
        }
        if (IsComment(line)) {
            if (failed) {
                return "showing comment line '" + Shortened(line) + "' failed";
            }
            return checkCleared();
        }
        if (!failed) {
            return checkShownUpTo(line, kScript + 1);
        }
        for (const int stop : {4, 12, 13, 14, 15}) {
            if (!checkShownUpTo(line, stop)) {
                return std::nullopt;
            }
        }
        return "after a failed show of '" + Shortened(line) +
               "' the controls are neither its own texts nor blank from one of Type, Job, Upper, "
               "Sex or Place on (" +
               *checkShownUpTo(line, 4) + ")";
    }

    // The controls of the fields before `stop` show `line`'s own texts; those after it are
    // blank. The edit of a `stop` field holds its text (the conversion after the write failed),
    // a drop-down none. The box groups show their masks when their field came before `stop`,
    // and are cleared otherwise (the upper-flag boxes are left out then: they read the text as
    // the system's locale does).
    std::optional<std::string> checkShownUpTo(const std::string& line, int stop) const {
        for (int n = 1; n <= kScript; ++n) {
            const std::string own = n == kScript ? ScriptOf(line) : FieldAt(line, ',', n);
            std::string expected;
            if (n > stop || (n == stop && combos_[std::size_t(n)] != nullptr)) {
                expected = edits_[std::size_t(n)] != nullptr ? "" : "-1";
            } else if (const ComboBox* combo = combos_[std::size_t(n)]) {
                const int forEmpty = n == 14 ? 2 : -1;
                const int index = own.empty() ? forEmpty : IntOr(own, -1);
                expected = std::to_string(index >= 0 && index < combo->count() ? index : -1);
            } else {
                expected = n == 13 && own.empty() ? "0" : own;
            }
            if (valueOf(n) != expected) {
                return std::string(fieldorder::kNames[std::size_t(n - 1)]) + " shows '" +
                       Shortened(valueOf(n)) + "' instead of '" + Shortened(expected) + "'";
            }
        }
        const auto boxesShow = [](const auto& boxes, std::uint32_t mask,
                                  const char* group) -> std::optional<std::string> {
            for (std::size_t bit = 0; bit < boxes.size(); ++bit) {
                if (boxes[bit]->Checked() != (((mask >> bit) & 1U) != 0)) {
                    return std::string(group) + " box " + std::to_string(bit) +
                           " does not show mask " + std::to_string(mask);
                }
            }
            return std::nullopt;
        };
        const std::string job = FieldAt(line, ',', 12);
        const std::string place = FieldAt(line, ',', 15);
        if (auto wrong = boxesShow(form_.CBI_Class, stop > 12 ? std::uint32_t(IntOr(job, 0)) : 0U,
                                   "class")) {
            return wrong;
        }
        if (auto wrong = boxesShow(form_.CBI_Place,
                                   stop > 15 ? std::uint32_t(LimitPlaceValue(IntOr(place, 0))) : 0U,
                                   "place")) {
            return wrong;
        }
        if (stop <= 13) {
            return boxesShow(upperFlagBoxes(), 0U, "upper-flag");
        }
        return std::nullopt;
    }

    // The integer a field's text stands for; `otherwise` for the empty text or none.
    static std::int32_t IntOr(const std::string& text, std::int32_t otherwise) {
        if (text.empty()) {
            return otherwise;
        }
        try {
            return TextToInt(text);
        } catch (...) {
            return otherwise;
        }
    }

    std::optional<std::string> checkCleared() const {
        for (const Edit* edit : fieldorder::Edits(form_)) {
            const std::string expected = edit == form_.LEI_SCRIPT ? "{}" : "";
            if (edit->Bytes() != expected) {
                return "a comment line left " + edit->objectName().toStdString() + " holding '" +
                       Shortened(edit->Bytes()) + "'";
            }
        }
        if (form_.CBI_TYPE->ItemIndex() != -1 || form_.CBI_SEX->ItemIndex() != -1) {
            return std::string("a comment line left a drop-down with an entry selected");
        }
        std::vector<const CheckBox*> boxes(form_.CBI_Class.begin(), form_.CBI_Class.end());
        boxes.insert(boxes.end(), form_.CBI_Place.begin(), form_.CBI_Place.end());
        const auto upper = upperFlagBoxes();
        boxes.insert(boxes.end(), upper.begin(), upper.end());
        for (const CheckBox* box : boxes) {
            if (box->Checked()) {
                return "a comment line left " + box->objectName().toStdString() + " checked";
            }
        }
        return std::nullopt;
    }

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

    // One report for each failed show or leave of the Place edit, each of a conversion.
    std::optional<std::string> checkReports(std::size_t reportsBefore, int failuresBefore) const {
        const std::size_t expected = reportsBefore + std::size_t(failures_ - failuresBefore);
        if (f_.reports.size() != expected) {
            return "expected " + std::to_string(expected) + " reports, saw " +
                   std::to_string(f_.reports.size()) + ": " + reportsText(f_).toStdString();
        }
        for (std::size_t i = reportsBefore; i < f_.reports.size(); ++i) {
            if (!LooksLikeConversionReport(f_.reports[i])) {
                return "unexpected report: " + f_.reports[i];
            }
        }
        return std::nullopt;
    }

    // A selection changes no line (the Place edit's leave it caused aside, checked on its own);
    // a field or raw edit changes at most the selected line, and a field edit no comment line;
    // an undo was checked move by move; saving and loading changes nothing.
    std::optional<std::string> checkLinesKept(const std::vector<std::string>& before,
                                              const std::vector<std::string>& after,
                                              Kind kind) const {
        if (kind == Kind::Undo) {
            return std::nullopt;
        }
        if (kind == Kind::SaveLoad) {
            if (after != before) {
                return std::string("saving and loading changed the list");
            }
            return std::nullopt;
        }
        std::vector<std::string> expected = before;
        for (const Leave& leave : leaves_) {
            expected[std::size_t(leave.row)] = leave.after;
        }
        const int selected = kind == Kind::Select ? -1 : selectedRow();
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (int(i) == selected) {
                if (kind == Kind::FieldEdit && IsComment(before[i]) && after[i] != before[i]) {
                    return "comment line " + std::to_string(i) + " changed by a field edit";
                }
            } else if (after[i] != expected[i]) {
                return "line " + std::to_string(i) + " changed to '" + Shortened(after[i]) +
                       "' by " + (kind == Kind::Select ? "a selection" : "an edit of another line");
            }
        }
        return std::nullopt;
    }

    // The raw edit shows the selected line; a field edit holds no ",", and the script edit is
    // empty or begins with "{".
    std::optional<std::string> checkControls() const {
        const int selected = selectedRow();
        if (selected >= 0 && form_.LEI_ITEM->Bytes() != lineAt(selected)) {
            return "LEI_ITEM '" + Shortened(form_.LEI_ITEM->Bytes()) + "' is not the selected line";
        }
        for (int n = 1; n < kScript; ++n) {
            if (edits_[std::size_t(n)] != nullptr &&
                edits_[std::size_t(n)]->Bytes().find(',') != std::string::npos) {
                return std::string(fieldorder::kNames[std::size_t(n - 1)]) + " holds a comma";
            }
        }
        const std::string script = form_.LEI_SCRIPT->Bytes();
        if (!script.empty() && script[0] != '{') {
            return "LEI_SCRIPT holds '" + Shortened(script) + "'";
        }
        return std::nullopt;
    }

    // One undo or redo, by its key on the list or by its menu action. One that has nothing to
    // take back or do again beeps and changes nothing; one that acts changes exactly one line and
    // shows it. Whether it acted.
    bool historyMove(bool undo, bool byKey) {
        const std::vector<std::string> before = allLines(f_);
        const int beepsBefore = beeps_;
        const std::size_t reportsBefore = f_.reports.size();
        if (byKey) {
            const bool shifted = !undo && below(2) == 0;
            action_ += undo ? " Ctrl+Z" : shifted ? " Ctrl+Shift+Z" : " Ctrl+Y";
            QTest::keyClick(form_.ListBoxI, undo || shifted ? Qt::Key_Z : Qt::Key_Y,
                            shifted ? Qt::ControlModifier | Qt::ShiftModifier
                                    : Qt::KeyboardModifiers(Qt::ControlModifier));
        } else {
            action_ += undo ? " Undo" : " Redo";
            (undo ? form_.ActionUndo : form_.ActionRedo)->trigger();
        }
        const std::vector<std::string> after = allLines(f_);
        const std::size_t reports = f_.reports.size() - reportsBefore;
        if (beeps_ != beepsBefore) {
            if (after != before || reports != 0) {
                inputError_ = "an undo or redo that beeped changed the list or reported";
            }
            return false;
        }
        std::vector<std::size_t> changed;
        for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i) {
            if (before[i] != after[i]) {
                changed.push_back(i);
            }
        }
        if (after.size() != before.size() || changed.size() != 1) {
            inputError_ = "an undo or redo changed " + std::to_string(changed.size()) +
                          " lines (and the list's length from " + std::to_string(before.size()) +
                          " to " + std::to_string(after.size()) + ") without a beep";
            return false;
        }
        if (selectedRow() != int(changed[0]) || reports > 1) {
            inputError_ = "an undo or redo selected line " + std::to_string(selectedRow()) +
                          " after changing line " + std::to_string(changed[0]) + ", with " +
                          std::to_string(reports) + " reports";
            return false;
        }
        ++(undo ? counts_.undos : counts_.redos);
        rawChanged_ = false;
        failures_ += int(reports);
        checkShow(after[changed[0]], reports == 1);
        return !handlerError_;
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
    // Every single input goes through here. During a field edit each key press and click may
    // change the selected line only in the bytes of the field edited (after what the Place edit's
    // leave did, when the input left it), to its control's value, and a comment line not at all;
    // a change of that control by the input must reach the line. During a raw edit the line is
    // the raw edit's text after every input, and a change the raw edit notifies while it keeps
    // the focus is the user's, after which leaving it must show the line again.
    void input(const std::function<void()>& doIt) {
        const int row = selectedRow();
        const std::string lineBefore = row < 0 ? std::string() : lineAt(row);
        const QWidget* const focusBefore = QApplication::focusWidget();
        const int rawChangesBefore = rawChanges_;
        const std::string valueBefore = field_ > 0 ? valueOf(field_) : std::string();
        const int showsBefore = counts_.selections + counts_.rawLeaveShows;
        const std::size_t leavesBefore = leaves_.size();
        doIt();
        if (inputError_ || (kind_ != Kind::FieldEdit && kind_ != Kind::Raw)) {
            return;
        }
        if (selectedRow() != row) {
            inputError_ = "an edit moved the selection from line " + std::to_string(row) + " to " +
                          std::to_string(selectedRow());
            return;
        }
        if (row < 0) {
            return;
        }
        const std::string line = lineAt(row);
        if (kind_ == Kind::Raw) {
            if (line != form_.LEI_ITEM->Bytes()) {
                inputError_ = "after a raw input the line is '" + Shortened(line) +
                              "', LEI_ITEM shows '" + Shortened(form_.LEI_ITEM->Bytes()) + "'";
            }
            if (focusBefore == form_.LEI_ITEM && QApplication::focusWidget() == form_.LEI_ITEM &&
                rawChanges_ != rawChangesBefore) {
                rawChanged_ = true;
            }
            return;
        }
        const std::string base = leaves_.size() > leavesBefore ? leaves_.back().after : lineBefore;
        const std::string value = valueOf(field_);
        const std::string expected = IsComment(base) ? base : FieldReplaced(base, field_, value);
        const std::string name = fieldorder::kNames[std::size_t(field_ - 1)];
        if (line != base && line != expected) {
            inputError_ = "an input into " + name + " made '" + Shortened(base) + "' into '" +
                          Shortened(line) + "', not just field " + std::to_string(field_) +
                          " as '" + Shortened(value) + "': '" + Shortened(expected) + "'";
        } else if (value != valueBefore && line != expected &&
                   counts_.selections + counts_.rawLeaveShows == showsBefore) {
            inputError_ = "the change of " + name + " to '" + Shortened(value) +
                          "' did not reach line '" + Shortened(line) + "'";
        }
        counts_.changedEdits += !IsComment(lineBefore) && line != lineBefore ? 1 : 0;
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
        field_ = fieldorder::FieldNumber(edit->objectName());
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
                : roll < 96 ? Kind::Raw
                : roll < 99 ? Kind::Undo
                            : Kind::SaveLoad;
        field_ = 0;
        if (roll < 22) {
            selectSomeLine(roll);
        } else if (roll < 84) {
            editSomeField(roll);
        } else if (roll < 96) {
            editRawLine();
        } else if (roll < 99) {
            undoSome();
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
            field_ = fieldorder::FieldNumber(edit->objectName());
            paste(edit, text);
        } else if (roll < 45) {
            clickAtEndOfSome(edits, "backspace in");
            key(Qt::Key_Backspace, "Backspace");
        } else if (roll < 53) {
            Edit* edit = pick(edits);
            const QString value = someValue();
            action_ =
                "retype " + edit->objectName().toStdString() + " as '" + value.toStdString() + "'";
            field_ = fieldorder::FieldNumber(edit->objectName());
            retypeKeyByKey(edit, value);
        } else if (roll < 61) {
            useSomeDropDown();
        } else if (roll < 69) {
            const int bit = below(29); // CBI_29 and CBI_30 cannot be clicked
            action_ = "click CBI_" + std::to_string(bit);
            field_ = 12;
            box(form_.CBI_Class[std::size_t(bit)]);
        } else if (roll < 72) {
            action_ = "click Check All";
            field_ = 12;
            box(form_.CBI_CHECKALL);
        } else if (roll < 78) {
            static const std::vector<int> enabled = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15};
            CheckBox* place = form_.CBI_Place[std::size_t(pick(enabled))];
            action_ = "click " + place->objectName().toStdString();
            field_ = 15;
            box(place);
        } else {
            leavePlaceEdit(edits);
        }
    }

    void useSomeDropDown() {
        ComboBox* combo = below(2) == 0 ? form_.CBI_TYPE : form_.CBI_SEX;
        action_ = "drop-down " + combo->objectName().toStdString();
        field_ = fieldorder::FieldNumber(combo->objectName());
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
        field_ = 15;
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

    // Saved, then loaded again: nothing unsaved is left to ask about, and the load shows the
    // selected line.
    void saveAndLoad() {
        action_ = "save and load";
        const QString path = f_.dir.filePath("session.txt");
        f_.save->Next(path);
        form_.ActionSaveDB->trigger();
        f_.open->Next(path);
        const std::size_t reportsBefore = f_.reports.size();
        form_.ActionLoadDB->trigger();
        const std::size_t reports = f_.reports.size() - reportsBefore;
        if (selectedRow() < 0 ? reports != 0 : reports > 1) {
            inputError_ = std::to_string(reports) + " reports from a load";
            return;
        }
        rawChanged_ = false;
        failures_ += int(reports);
        if (selectedRow() >= 0) {
            checkShow(lineAt(selectedRow()), reports == 1);
        }
    }

    // Undo from the list, by key or menu, and now and then Redo after it, which must put back
    // what the undo took. The list takes the focus first, as the keys undo typing in an edit.
    void undoSome() {
        action_ = "undo";
        focusList();
        const std::vector<std::string> before = allLines(f_);
        if (!historyMove(true, below(2) == 0) || below(2) == 0) {
            return;
        }
        action_ += " then";
        if (historyMove(false, below(2) == 0) && allLines(f_) != before) {
            inputError_ = std::string("redo did not put back what the undo took");
        }
    }

    FormFixture& f_;
    TForm1& form_;
    std::mt19937 random_;
    std::array<Edit*, kScript + 1> edits_{};      // by field number; null for a drop-down
    std::array<ComboBox*, kScript + 1> combos_{}; // by field number; null for an edit
    Notify select_;
    Notify rawChange_;
    Notify rawLeave_;
    Notify placeLeave_;
    BeepSound previousBeep_;

    std::string action_;
    Kind kind_ = Kind::Select;
    int field_ = 0; // the field a field edit edits
    Counts counts_;
    std::optional<std::string> inputError_;
    std::optional<std::string> handlerError_;

    std::vector<std::string> loaded_; // the list as last loaded, where undoing everything leads
    std::map<std::string, std::pair<bool, Shown>> shownBefore_; // by line: failed, and what
    std::vector<Leave> leaves_;                                 // of the Place edit, this action
    bool rawChanged_ = false; // the user changed the raw edit since the line was last shown
    int failures_ = 0;        // failed shows and leaves of the Place edit: one report each
    int beeps_ = 0;
    int rawChanges_ = 0; // notifications of a change of the raw edit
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
        const auto fail = [&](std::uint32_t i, const std::string& wrong) {
            std::string trail;
            for (const std::string& action : recent) {
                trail += "\n    " + action;
            }
            return QString::fromStdString("seed " + std::to_string(seed) + ", action " +
                                          std::to_string(i) + ": " + wrong +
                                          "\n  recent actions:" + trail);
        };
        for (std::uint32_t i = 0; i < actions; ++i) {
            const std::optional<std::string> wrong = session.step();
            recent.push_back(std::to_string(i) + ": " + session.lastAction());
            if (recent.size() > 12) {
                recent.pop_front();
            }
            if (wrong) {
                QFAIL(qPrintable(fail(i, *wrong)));
            }
        }
        if (const std::optional<std::string> wrong = session.undoAndRedoEverything()) {
            QFAIL(qPrintable(fail(actions, *wrong)));
        }
        const Session::Counts& counts = session.counts();
        qInfo("%d selections, shows of which %d failed, %d of comments, %d again; %d raw-edit "
              "leaves that showed the line, %d failed Place leaves, %d field inputs that changed a "
              "line, %d undos, %d redos",
              counts.selections, counts.failedSelections, counts.commentSelections,
              counts.repeatedShows, counts.rawLeaveShows, counts.leaveFailures, counts.changedEdits,
              counts.undos, counts.redos);
        if (actions >= 1000) { // long enough to have met every kind of line and every path
            QVERIFY(counts.failedSelections > 0 && counts.commentSelections > 0 &&
                    counts.repeatedShows > 0 && counts.rawLeaveShows > 0 &&
                    counts.changedEdits > 0 && counts.undos > 0 && counts.redos > 0);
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
