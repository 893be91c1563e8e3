// How steadily a load and a save of an item DB tell their progress: every report of the progress
// call is kept with the moment it came, and the longest wait between two reports is printed,
// with where in the work it fell, beside the time each step of the load took (the shares that
// itemdbload.cpp gives its steps are measured with this).
//
// bench_progress FILE [SAVE_TARGET]: loads FILE (read from the page cache when it was just
// written or read), then saves it to SAVE_TARGET when given: as a new file, over it, and over
// it in place (it has a second name meanwhile).
// Nothing passes or fails.

#include "itemdb/itemdbfile.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace Tallyforge;

namespace {

using Clock = std::chrono::steady_clock;

struct Report {
    Clock::time_point at;
    std::uint64_t done;
    std::uint64_t total;
};

double Seconds(Clock::duration span) {
    return std::chrono::duration<double>(span).count();
}

// The reports of one piece of work, from its start.
class Recorder {
public:
    Recorder() { reports_.reserve(1 << 16); }
    void Start() { start_ = Clock::now(); }
    void operator()(std::uint64_t done, std::uint64_t total) {
        reports_.push_back({Clock::now(), done, total});
    }
    void Stop() { end_ = Clock::now(); }

    void Print(const char* what) const {
        std::printf("%s: %.3f s, %zu reports\n", what, Seconds(end_ - start_), reports_.size());
        if (reports_.empty()) {
            return;
        }
        // Before the first report the progress window's bar moves to and fro; from then on it
        // stands still until the next report, and after the last until the end.
        Clock::duration longest{};
        double from = 0;
        double to = 0;
        for (std::size_t i = 1; i < reports_.size(); ++i) {
            const Clock::duration gap = reports_[i].at - reports_[i - 1].at;
            if (gap > longest) {
                longest = gap;
                from = Share(reports_[i - 1]);
                to = Share(reports_[i]);
            }
        }
        if (end_ - reports_.back().at > longest) {
            longest = end_ - reports_.back().at;
            from = to = Share(reports_.back());
        }
        std::printf("  first report after %.3f s, last %.3f s before the end\n",
                    Seconds(reports_.front().at - start_), Seconds(end_ - reports_.back().at));
        std::printf("  longest stand from the first report on: %.3f s, from %.1f %% to %.1f %%\n",
                    Seconds(longest), 100 * from, 100 * to);
    }

    // When the share first reached each of `marks` (fractions), from the start.
    void PrintSteps(const std::vector<double>& marks) const {
        double before = 0;
        for (const double mark : marks) {
            const auto reached =
                std::find_if(reports_.begin(), reports_.end(),
                             [&](const Report& r) { return Share(r) >= mark - 1e-9; });
            const double at =
                reached == reports_.end() ? Seconds(end_ - start_) : Seconds(reached->at - start_);
            std::printf("  to %.0f %%: %.3f s (%.3f s for this step)\n", 100 * mark, at,
                        at - before);
            before = at;
        }
    }

private:
    static double Share(const Report& report) {
        return report.total == 0
                   ? 0
                   : static_cast<double>(report.done) / static_cast<double>(report.total);
    }

    Clock::time_point start_;
    Clock::time_point end_;
    std::vector<Report> reports_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s FILE [SAVE_TARGET]\n", argv[0]);
        return 2;
    }
    Recorder load;
    load.Start();
    LoadedItemDb loaded =
        ReadItemDbFile(QString::fromLocal8Bit(argv[1]),
                       [&load](std::uint64_t done, std::uint64_t total) { load(done, total); });
    load.Stop();
    load.Print("load");
    // The steps of itemdbload.cpp: read, digest, cutting into lines.
    load.PrintSteps({0.20, 0.45, 1.0});
    if (argc == 3) {
        for (const char* what : {"save as a new file", "save over it"}) {
            Recorder save;
            SaveOptions options;
            options.progress = [&save](std::uint64_t done, std::uint64_t total) {
                save(done, total);
            };
            save.Start();
            WriteItemDbFile(QString::fromLocal8Bit(argv[2]), loaded.lines, options);
            save.Stop();
            save.Print(what);
        }
        // A second name keeps the old text: the save goes in place, after a backup copy.
        const std::string link = std::string(argv[2]) + ".link";
        std::filesystem::create_hard_link(argv[2], link);
        Recorder save;
        SaveOptions options;
        options.progress = [&save](std::uint64_t done, std::uint64_t total) { save(done, total); };
        save.Start();
        WriteItemDbFile(QString::fromLocal8Bit(argv[2]), loaded.lines, options);
        save.Stop();
        save.Print("save in place, after a backup copy");
        std::filesystem::remove(link);
    }
    return 0;
}
