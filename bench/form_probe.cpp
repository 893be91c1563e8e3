// The measuring run. Every figure is taken through the paths a user takes: the actions, mouse
// clicks on the list and the boxes, key presses into the edits; and every timed step lasts
// until the list has been painted, because a change the user cannot see yet is not done.

#include "form_probe.h"
#include "itemdbgen.h"

#include "app/findwindow.h"
#include "app/form1.h"
#include "app/startup.h"
#include "tests/support/scripteddialog.h"
#include "toolkit/beep.h"
#include "toolkit/errorreport.h"
#include "toolkit/question.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Tallyforge;

namespace {

using Clock = std::chrono::steady_clock;

// Samples per interactive figure, after a few untimed ones that let caches and Qt's lazily
// built state settle.
constexpr int kSamples = 40;
constexpr int kWarmUp = 4;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double statusMiB(const std::string& field) {
    return ProcStatusKiB(field) / 1024;
}

// Starts a new high-water mark at the current resident size.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// What cat does: the whole file through one small buffer, so no fresh memory is touched.
std::size_t catRead(const std::string& path) {
    static char chunk[128 * 1024];
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("cannot open " + path);
    }
    std::size_t total = 0;
    ssize_t got;
    while ((got = ::read(fd, chunk, sizeof chunk)) > 0) {
        total += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return total;
}

// The file read into one fresh block of its size on ordinary pages, then freed: what a read
// costs once every page it lands on has to be faulted in.
std::size_t bufferRead(const std::string& path) {
    const std::size_t size = std::filesystem::file_size(path);
    const std::unique_ptr<char[]> buffer(new char[size]);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("cannot open " + path);
    }
    std::size_t done = 0;
    ssize_t got;
    while (done < size && (got = ::read(fd, buffer.get() + done, size - done)) > 0) {
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return done;
}

// Counts the paint events a widget receives. The filter sees an event before the widget
// handles it, so a count is complete once the event loop call that delivered it has returned.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
        }
        return false;
    }
};

// The longest times the user-interface thread does not answer while an action runs: a timer that
// should fire every millisecond records when it does. The gaps up to the last tick before the
// action returned are the stalls during the work; the gaps from there until the list has been
// painted are the stall at its end (the lines swapped in and drawn).
class StallMeter {
public:
    StallMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { ticks_.push_back(Clock::now()); });
    }
    void start() {
        ticks_.assign(1, Clock::now());
        timer_.start(1);
    }
    void returned() { returned_ = Clock::now(); }
    void painted() {
        timer_.stop();
        painted_ = Clock::now();
    }
    // The longest gap before the action returned, and the longest from then to the paint.
    std::pair<double, double> during() const {
        double before = 0;
        double end = 0;
        for (std::size_t i = 1; i <= ticks_.size(); ++i) {
            const Clock::time_point to = i < ticks_.size() ? ticks_[i] : painted_;
            const double gap =
                std::chrono::duration<double, std::milli>(to - ticks_[i - 1]).count();
            if (to <= returned_) {
                before = std::max(before, gap);
            } else {
                end = std::max(end, gap);
            }
        }
        return {before, end};
    }

private:
    QTimer timer_;
    std::vector<Clock::time_point> ticks_;
    Clock::time_point returned_;
    Clock::time_point painted_;
};

class Probe {
public:
    explicit Probe(const ProbeRequest& request) : request_(request) {}
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;
    ~Probe() {
        SetErrorReportDisplay(nullptr);
        SetQuestionDisplay(nullptr);
        SetBeepSound(previousBeep_);
    }

    void run() {
        buildWindow();
        out("rss_before_load_mib", statusMiB("VmRSS"));
        out("file_mib",
            static_cast<double>(std::filesystem::file_size(request_.itemDb)) / (1024.0 * 1024.0));
        measureBareReads();
        measureLoad();
        measureInteraction();
        out("peak_view_mib", statusMiB("VmHWM"));
        measureSave();
        // Last: an insert grows the line index, which would count in the peaks above.
        measureEditMenu();
        if (!reports_.empty()) {
            throw std::runtime_error("error report shown: " + reports_.front());
        }
    }

private:
    static void out(const char* key, double value) { std::printf("%s %.4f\n", key, value); }

    void buildWindow() {
        SetErrorReportDisplay(
            [this](const std::string&, const std::string& text) { reports_.push_back(text); });
        auto openDialog = std::make_unique<ScriptedFileDialog>();
        auto saveDialog = std::make_unique<ScriptedFileDialog>();
        open_ = openDialog.get();
        save_ = saveDialog.get();
        open_->NextCancel(); // the start-up load: the list starts empty
        form_ = CreateForm1(std::move(openDialog), std::move(saveDialog));
        list_ = form_->ListBoxI;
        listPaints_ = std::make_unique<PaintCounter>(list_->viewport());
        form_->show();
        if (!QTest::qWaitForWindowActive(form_.get())) {
            throw std::runtime_error("the window did not become active");
        }
        waitForListPaint(0);
    }

    // Runs the event loop until the list viewport has been painted since the count was
    // `before`: widgets paint from a posted update request, which paints every dirty widget of
    // the window at once.
    void waitForListPaint(int before) {
        QElapsedTimer timeout;
        timeout.start();
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (timeout.elapsed() > 30000) {
                throw std::runtime_error("the list was not painted");
            }
        } while (listPaints_->count == before);
    }

    double timedUntilPainted(const std::function<void()>& action) {
        const int before = listPaints_->count;
        const auto start = Clock::now();
        action();
        waitForListPaint(before);
        return millisecondsSince(start);
    }

    double sampled(const std::function<void(int)>& action) {
        std::vector<double> times;
        for (int i = 0; i < kWarmUp + kSamples; ++i) {
            const double ms = timedUntilPainted([&] { action(i); });
            if (i >= kWarmUp) {
                times.push_back(ms);
            }
        }
        return median(times);
    }

    void measureBareReads() {
        const std::size_t size = std::filesystem::file_size(request_.itemDb);
        catRead(request_.itemDb); // the file was just written, but make sure it is cached
        std::vector<double> cat;
        std::vector<double> buffer;
        for (int i = 0; i < 3; ++i) {
            auto start = Clock::now();
            if (catRead(request_.itemDb) != size) {
                throw std::runtime_error("short read");
            }
            cat.push_back(millisecondsSince(start));
            start = Clock::now();
            if (bufferRead(request_.itemDb) != size) {
                throw std::runtime_error("short read");
            }
            buffer.push_back(millisecondsSince(start));
        }
        out("bare_read_ms", median(cat));
        out("buffer_read_ms", median(buffer));
        // The buffer reads above freed their memory; the peak they left would count against the
        // form, so the high-water mark starts again here.
        resetPeak();
    }

    void measureLoad() {
        open_->Next(QString::fromStdString(request_.itemDb));
        StallMeter stalls;
        stalls.start();
        const double ms = timedUntilPainted([&] {
            form_->ActionLoadDB->trigger();
            stalls.returned();
        });
        stalls.painted();
        out("load_stall_ms", stalls.during().first);
        out("load_end_stall_ms", stalls.during().second);
        if (list_->Count() != request_.lines) {
            throw std::runtime_error("loaded " + std::to_string(list_->Count()) + " lines, not " +
                                     std::to_string(request_.lines));
        }
        out("load_paint_ms", ms);
        out("peak_load_mib", statusMiB("VmHWM"));
    }

    QModelIndex row(int r) const { return list_->model()->index(r, 0); }

    bool isRecordLine(int r) const {
        const std::string_view line = list_->Line(static_cast<std::size_t>(r));
        return !line.empty() && line.front() != '/';
    }

    // Two record lines shown in full, from the same place of every file: the generator gives the
    // smaller files as the start of the larger ones, so every size works on the same lines.
    std::pair<int, int> twoVisibleRecordLines() {
        const int middle = static_cast<int>(std::min<std::size_t>(list_->Count() / 2, 10000));
        const int before = listPaints_->count;
        list_->scrollTo(row(middle), QAbstractItemView::PositionAtTop);
        waitForListPaint(before);
        std::vector<int> found;
        for (int r = middle; r < static_cast<int>(list_->Count()) && found.size() < 2; ++r) {
            if (!list_->viewport()->rect().contains(list_->visualRect(row(r)))) {
                break;
            }
            if (isRecordLine(r)) {
                found.push_back(r);
            }
        }
        if (found.size() < 2) {
            throw std::runtime_error("no two record lines in view");
        }
        return {found[0], found[1]};
    }

    void clickRow(int r) {
        QTest::mouseClick(list_->viewport(), Qt::LeftButton, {},
                          list_->visualRect(row(r)).center());
    }

    // Alternately types a digit at the end of the edit and removes it again: every sample is
    // one keystroke, and the text never grows.
    double keystrokes(Edit* edit) {
        edit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(edit, Qt::Key_End);
        return sampled([edit](int i) {
            if (i % 2 == 0) {
                QTest::keyClick(edit, Qt::Key_7);
            } else {
                QTest::keyClick(edit, Qt::Key_Backspace);
            }
        });
    }

    void measureInteraction() {
        const auto [first, second] = twoVisibleRecordLines();
        // Each click selects the other line, so every selection writes changed values and runs
        // its rebuilds.
        out("select_ms", sampled([&, a = first, b = second](int i) { clickRow(i % 2 ? b : a); }));
        if (list_->ItemIndex() != second) {
            throw std::runtime_error("the clicks did not select the line");
        }
        const std::string selectedBefore(list_->Line(static_cast<std::size_t>(second)));
        out("key_field_ms", keystrokes(form_->LEI_PRICE));
        out("key_raw_ms", keystrokes(form_->LEI_ITEM));
        if (list_->Line(static_cast<std::size_t>(second)) != selectedBefore) {
            throw std::runtime_error("typing and removing did not give the line back");
        }
        // Every click checks or clears all 31 class boxes: each sets its bit of the Job field,
        // 31 writes of the line that make one step of the history.
        out("check_all_ms", sampled([&](int) {
                QTest::mouseClick(form_->CBI_CHECKALL, Qt::LeftButton, {},
                                  form_->CBI_CHECKALL->rect().center());
            }));
        // Undo of a field edit: a digit typed into Price is taken back, which selects and shows
        // the line again. Between the samples a digit is typed anew, a step of its own.
        const std::string beforeUndo(list_->Line(static_cast<std::size_t>(second)));
        form_->LEI_PRICE->setFocus(Qt::TabFocusReason);
        QTest::keyClick(form_->LEI_PRICE, Qt::Key_7);
        out("undo_field_ms", alternating([&] { form_->ActionUndo->trigger(); },
                                         [&] { QTest::keyClick(form_->LEI_PRICE, Qt::Key_7); }));
        form_->ActionUndo->trigger();
        if (list_->Line(static_cast<std::size_t>(second)) != beforeUndo) {
            throw std::runtime_error("undo did not give the line back");
        }

        // The jump alone, as the view does it: SetItemIndex selects the last line and scrolls
        // there, without reading it. The first line is selected the same way between samples.
        const int last = static_cast<int>(list_->Count()) - 1;
        out("scroll_last_ms",
            alternating([&] { list_->SetItemIndex(last); }, [&] { list_->SetItemIndex(0); }));
        // End on the list selects the last line and reads it, as a user jumping there would;
        // Home takes the selection back to the top. What the reading costs depends on how
        // the two lines differ, so this figure follows the files' contents too.
        list_->setFocus(Qt::TabFocusReason);
        out("jump_last_ms", alternating([&] { QTest::keyClick(list_, Qt::Key_End); },
                                        [&] { QTest::keyClick(list_, Qt::Key_Home); }));
        if (list_->ItemIndex() != 0) {
            throw std::runtime_error("Home did not select the first line");
        }

        // A typed prefix that begins no line: the search reads every line and moves nothing.
        // Each sample is a new search (the typing pause has passed), timed to its return.
        std::vector<double> searches;
        for (int i = 0; i < kWarmUp + 8; ++i) {
            QTest::qWait(QApplication::keyboardInputInterval() + 10);
            const auto start = Clock::now();
            QTest::keyClick(list_, Qt::Key_Q);
            if (i >= kWarmUp) {
                searches.push_back(millisecondsSince(start));
            }
        }
        if (list_->ItemIndex() != 0) {
            throw std::runtime_error("a search for q moved the selection");
        }
        out("search_none_ms", *std::max_element(searches.begin(), searches.end()));
    }

    // Find Next over every line without a match, and a line inserted after the first and
    // deleted again: the index moves by one line for all the others each time. Each insert
    // and delete is timed until the list has been painted; the search changes nothing, so it
    // is timed alone. The first insert after the load is told apart: the new record's ID follows
    // the largest ID of every line, which the load (not the insert) is to have found.
    void measureEditMenu() {
        previousBeep_ = SetBeepSound([] {});
        SetQuestionDisplay([](const std::string&, const std::string&) { return true; });
        form_->FindWindow1->FindText->SetBytes("no such item");
        std::vector<double> finds;
        for (int i = 0; i < 2 + 10; ++i) {
            const auto start = Clock::now();
            form_->ActionFindNext->trigger();
            if (i >= 2) {
                finds.push_back(millisecondsSince(start));
            }
        }
        if (form_->FindWindow1->Status->text().isEmpty()) {
            throw std::runtime_error("the search found a line");
        }
        out("find_none_ms", median(finds));

        const std::size_t count = list_->Count();
        std::vector<double> inserts;
        std::vector<double> deletes;
        for (int i = 0; i < kWarmUp + kSamples; ++i) {
            timedUntilPainted([&] { list_->SetItemIndex(0); });
            const double insert = timedUntilPainted([&] { form_->ActionInsertLine->trigger(); });
            if (list_->Count() != count + 1 || list_->ItemIndex() != 1) {
                throw std::runtime_error("the insert did not add a line after the first");
            }
            const double remove = timedUntilPainted([&] { form_->ActionDeleteLine->trigger(); });
            if (list_->Count() != count) {
                throw std::runtime_error("the delete did not remove the line");
            }
            if (i == 0) {
                out("insert_after_load_ms", insert);
            }
            if (i >= kWarmUp) {
                inserts.push_back(insert);
                deletes.push_back(remove);
            }
        }
        out("insert_first_ms", median(inserts));
        out("delete_first_ms", median(deletes));
    }

    // The median time of `timed`, with `between` run untimed after each sample.
    double alternating(const std::function<void()>& timed, const std::function<void()>& between) {
        std::vector<double> times;
        for (int i = 0; i < kWarmUp + kSamples; ++i) {
            const double ms = timedUntilPainted(timed);
            if (i >= kWarmUp) {
                times.push_back(ms);
            }
            timedUntilPainted(between);
        }
        return median(times);
    }

    // One save through the action: its time and the highest resident size while it ran.
    void timedSave(const char* timeKey, const char* peakKey) {
        save_->Next(QString::fromStdString(request_.saveTo));
        resetPeak();
        StallMeter stalls;
        stalls.start();
        const auto start = Clock::now();
        form_->ActionSaveDB->trigger();
        out(timeKey, millisecondsSince(start));
        stalls.returned();
        QCoreApplication::processEvents(); // a tick after the end, to close the last gap
        stalls.painted();
        out(std::string(timeKey) == "save_ms" ? "save_stall_ms" : "save_inplace_stall_ms",
            std::max(stalls.during().first, stalls.during().second));
        out(peakKey, statusMiB("VmHWM"));
        std::error_code error;
        const auto saved = std::filesystem::file_size(request_.saveTo, error);
        if (error || saved < std::filesystem::file_size(request_.itemDb) / 2) {
            throw std::runtime_error("the save did not write the file");
        }
    }

    void measureSave() {
        // Over an older file of the same name, as a user saves the file they work on: the text
        // goes into a new file that is renamed over it.
        std::ofstream(request_.saveTo, std::ios::binary) << "// an older item DB\r\n";
        timedSave("save_ms", "peak_save_mib");
        // The same file with a second name: the save goes in place, and holds the old bytes to
        // put back should the write fail.
        const std::string secondName = request_.saveTo + ".link";
        std::filesystem::create_hard_link(request_.saveTo, secondName);
        timedSave("save_inplace_ms", "peak_save_inplace_mib");
        std::filesystem::remove(secondName);
        std::filesystem::remove(request_.saveTo);
    }

    const ProbeRequest& request_;
    std::vector<std::string> reports_;
    ScriptedFileDialog* open_ = nullptr;
    ScriptedFileDialog* save_ = nullptr;
    std::unique_ptr<TForm1> form_;
    ListBox* list_ = nullptr;
    std::unique_ptr<PaintCounter> listPaints_;
    BeepSound previousBeep_;
};

} // namespace

int RunFormProbe(int argc, char** argv, const ProbeRequest& request) {
    if (request.noHugePages) {
        // As on a system without transparent huge pages: this process gets none at all.
        if (::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) {
            std::perror("prctl(PR_SET_THP_DISABLE)");
            return 1;
        }
    }
    QApplication application(argc, argv);
    try {
        Probe probe(request);
        probe.run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_form probe: %s\n", e.what());
        return 1;
    }
    std::fflush(stdout);
    return 0;
}
