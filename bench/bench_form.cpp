// The editor at scale: the real main window, offscreen, on invented item DBs of 20 thousand,
// one million and five million lines. Each run is a fresh process (see form_probe.h), so that
// every peak of resident memory belongs to one load of one file; runs of the sizes take turns,
// so that a busy moment of the machine does not fall on one size alone. The table shows
// medians over the runs, each time beside a bare read of the same file taken in the same run.
//
//   bench_form [--sizes=20000,1000000,5000000] [--runs=5] [--big-runs=3] [--plain-runs=3]
//              [--dir=PATH]
//
// --big-runs applies to sizes from two million lines up; --plain-runs are extra runs without
// transparent huge pages (0: none), for the load target that must hold without them; --dir
// keeps the generated files there instead of in a temporary folder removed at the end.

#include "form_probe.h"
#include "itemdbgen.h"

#include <QtGlobal>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Defaults for a run with no arguments; an empty `dir` means a temporary folder that is removed at
// the end.
struct Options {
    std::vector<std::size_t> sizes{20000, 1000000, 5000000};
    int runs = 5;
    int bigRuns = 3;
    int plainRuns = 3;
    std::string dir;
};

using Figures = std::map<std::string, double>;
// Medians: by probe kind ("default" or "plain"), then by line count, then by figure.
using Table = std::map<std::string, std::map<std::size_t, Figures>>;
// The same with every run's figure.
using RunFigures =
    std::map<std::string, std::map<std::size_t, std::map<std::string, std::vector<double>>>>;

// Splits a comma-separated list such as "20000,1000000" into line counts. An empty part in the
// middle, as in "1,,2", makes std::stoull throw, while a trailing comma adds nothing. A wholly
// empty text yields no sizes and is refused.
std::vector<std::size_t> parseSizes(const std::string& text) {
    std::vector<std::size_t> sizes;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        sizes.push_back(std::stoull(part));
    }
    if (sizes.empty()) {
        throw std::invalid_argument("no sizes");
    }
    return sizes;
}

// Each argument must have the form name=value; a later repeat of the same name overrides the
// earlier one. Only `runs` is range-checked here. A zero or negative `plainRuns` gives no plain
// runs, because drive skips every run at or above that count.
Options parseOptions(int argc, char** argv) {
    Options options;
    const std::map<std::string, std::function<void(const std::string&)>> setters = {
        {"--sizes", [&](const std::string& v) { options.sizes = parseSizes(v); }},
        {"--runs", [&](const std::string& v) { options.runs = std::stoi(v); }},
        {"--big-runs", [&](const std::string& v) { options.bigRuns = std::stoi(v); }},
        {"--plain-runs", [&](const std::string& v) { options.plainRuns = std::stoi(v); }},
        {"--dir", [&](const std::string& v) { options.dir = v; }},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::size_t equals = arg.find('=');
        const auto setter = setters.find(arg.substr(0, equals));
        // substr(0, npos) returns the whole argument, so a known name without "=" such as "--dir"
        // would still be found; the equals test is what rejects it.
        if (equals == std::string::npos || setter == setters.end()) {
            throw std::invalid_argument("unknown argument " + arg);
        }
        setter->second(arg.substr(equals + 1));
    }
    if (options.runs < 1) {
        throw std::invalid_argument("--runs must be at least 1");
    }
    return options;
}

// Each probe re-executes this very binary, found through the Linux /proc link to the running
// executable.
std::string selfPath() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

// Gives an empty string when the file cannot be opened or is empty.
std::string firstLineOf(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Runs one probe in a child process and reads back its "key value" lines.
Figures runProbe(const std::vector<std::string>& args) {
    // O_CLOEXEC closes both pipe ends in the child at exec. The dup2 copy on stdout does not
    // inherit that flag, so the probe keeps writing its figures into the pipe.
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // The pointers refer into `args`, which outlives the child's exec. They are built before fork,
    // so the child only calls dup2, execv and _exit.
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::execv(argv[0], argv.data());
        // A failed exec ends the child with 127, which the status check below turns into an
        // exception.
        _exit(127);
    }
    ::close(pipeEnds[1]);
    std::string text;
    char chunk[4096];
    ssize_t got;
    // Reads until end of file; an interrupted read is retried, and any other error ends the read
    // with what arrived so far.
    while ((got = ::read(pipeEnds[0], chunk, sizeof chunk)) != 0) {
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            break;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    // Retried on EINTR so that the child's status is always collected.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The child's stderr is not redirected, so its own messages are already on the bench's stderr
    // above this error.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("a probe failed (see above)");
    }
    Figures figures;
    std::istringstream in(text);
    std::string key;
    double value;
    // Each pair is whitespace-separated; parsing stops at the first token that is not a number,
    // and a repeated key keeps its last value.
    while (in >> key >> value) {
        figures[key] = value;
    }
    return figures;
}

// Takes its argument by value, so sorting leaves the caller's figures in run order. With {3, 1, 2}
// it returns 2; with {4, 1, 3, 2} it returns (2 + 3) / 2 = 2.5. In drive, every vector holds at
// least one value, because each one is created by a push_back.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// 5000000 gives "5M" and 20000 gives "20k". 1500000 is not a whole million, so it gives "1500k".
std::string sizeLabel(std::size_t lines) {
    if (lines % 1000000 == 0) {
        return std::to_string(lines / 1000000) + "M";
    }
    if (lines % 1000 == 0) {
        return std::to_string(lines / 1000) + "k";
    }
    return std::to_string(lines);
}

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// One row of the table: how to read a figure for a size, and how to judge it.
struct Row {
    // The row's name, shown in the first column.
    std::string label;
    // Gives the figure for one line count, or nullopt when there is none; such a cell prints as
    // "-".
    std::function<std::optional<double>(std::size_t)> value;
    int decimals;
    // The target as text for the "target" column; an empty text for rows that only inform.
    std::string target;
    // Ratios to the target; an empty text for rows that only inform.
    std::function<std::string()> ratio;
};

class Report {
public:
    Report(const Options& options, const Table& table) : options_(options), table_(table) {}

    // Builds every cell as text first, so that each column's width is the widest cell it holds.
    // The rule under the header gives the table a Markdown shape.
    void print() const {
        std::vector<Row> rows = buildRows();
        std::vector<std::string> header = {"figure"};
        for (std::size_t size : options_.sizes) {
            header.push_back(sizeLabel(size));
        }
        header.push_back("target");
        header.push_back("ratio to target");
        std::vector<std::vector<std::string>> cells = {header};
        for (const Row& row : rows) {
            std::vector<std::string> line = {row.label};
            for (std::size_t size : options_.sizes) {
                const std::optional<double> v = row.value(size);
                line.push_back(v ? fixed(*v, row.decimals) : "-");
            }
            line.push_back(row.target);
            line.push_back(row.ratio ? row.ratio() : "");
            cells.push_back(line);
        }
        std::vector<std::size_t> widths(header.size(), 0);
        for (const auto& line : cells) {
            for (std::size_t c = 0; c < line.size(); ++c) {
                widths[c] = std::max(widths[c], line[c].size());
            }
        }
        for (std::size_t r = 0; r < cells.size(); ++r) {
            std::string out = "|";
            for (std::size_t c = 0; c < cells[r].size(); ++c) {
                const std::string& cell = cells[r][c];
                // This never goes negative, because widths[c] was taken as the maximum over every
                // row, this one included.
                const std::string pad(widths[c] - cell.size(), ' ');
                // Only the per-size columns hold numbers; they are right-aligned, while the label,
                // target and ratio columns are left-aligned.
                const bool number = c > 0 && c <= options_.sizes.size();
                out += ' ';
                out += number ? pad + cell : cell + pad;
                out += " |";
            }
            std::printf("%s\n", out.c_str());
            if (r == 0) {
                std::string rule = "|";
                for (std::size_t c = 0; c < widths.size(); ++c) {
                    rule += std::string(widths[c] + 2, '-') + "|";
                }
                std::printf("%s\n", rule.c_str());
            }
        }
    }

private:
    // Looks a figure up by kind, line count and key. It is nullopt at any missing level, for
    // example every "plain" figure when --plain-runs=0.
    std::optional<double> figure(const std::string& kind, std::size_t size,
                                 const std::string& key) const {
        const auto byKind = table_.find(kind);
        if (byKind == table_.end()) {
            return std::nullopt;
        }
        const auto bySize = byKind->second.find(size);
        if (bySize == byKind->second.end()) {
            return std::nullopt;
        }
        const auto found = bySize->second.find(key);
        if (found == bySize->second.end()) {
            return std::nullopt;
        }
        return found->second;
    }

    // The lambda captures `this`, so the rows must not outlive this Report; print builds them and
    // uses them within the one call.
    std::function<std::optional<double>(std::size_t)>
    plain(const std::string& key, const std::string& kind = "default") const {
        return [this, key, kind](std::size_t size) { return figure(kind, size, key); };
    }

    // A ratio of two figures from the same kind and size; it is nullopt when either is missing or
    // the denominator is not positive.
    std::function<std::optional<double>(std::size_t)>
    quotient(const std::string& top, const std::string& bottom,
             const std::string& kind = "default") const {
        return [this, top, bottom, kind](std::size_t size) -> std::optional<double> {
            const auto a = figure(kind, size, top);
            const auto b = figure(kind, size, bottom);
            if (!a || !b || *b <= 0) {
                return std::nullopt;
            }
            return *a / *b;
        };
    }

    // value / limit at one line count, when that count was measured.
    static std::string at(const std::function<std::optional<double>(std::size_t)>& value,
                          std::size_t size, double limit) {
        // For example, a load of 640 ms at 1M lines against 800 gives "1M 0.80"; a size that was
        // not measured gives an empty text.
        const auto v = value(size);
        return v ? sizeLabel(size) + " " + fixed(*v / limit, 2) : "";
    }

    // Joins with "; " and drops empty parts; when every part is empty the cell reads "n/a".
    static std::string join(const std::vector<std::string>& parts) {
        std::string text;
        for (const std::string& part : parts) {
            if (part.empty()) {
                continue;
            }
            text += (text.empty() ? "" : "; ") + part;
        }
        return text.empty() ? "n/a" : text;
    }

    // The worst figure / limit over all sizes, where the limit may depend on the size.
    std::string worst(const std::function<std::optional<double>(std::size_t)>& value,
                      const std::function<double(std::size_t)>& limit) const {
        // Keeps the highest ratio over the measured sizes. For example, a peak of 100 MiB for a 40
        // MiB file against 1.5 × 40 + 40 = 100 gives "max 1.00".
        std::optional<double> highest;
        for (std::size_t size : options_.sizes) {
            if (const auto v = value(size)) {
                highest = std::max(highest.value_or(0), *v / limit(size));
            }
        }
        return highest ? "max " + fixed(*highest, 2) : "";
    }

    // For instance "5M/20k", for the default sizes.
    std::string scalingLabel() const {
        const auto [small, large] =
            std::minmax_element(options_.sizes.begin(), options_.sizes.end());
        return sizeLabel(*large) + "/" + sizeLabel(*small);
    }

    // The largest line count against the smallest, as a fraction of the allowed factor 2.
    std::string scaling(const std::function<std::optional<double>(std::size_t)>& value) const {
        // With only one distinct size there is nothing to compare, so the cell stays empty.
        // Otherwise 1.0 ms at 20k and 1.6 ms at 5M give 1.6 / 1.0 / 2 = 0.80; above 1 the growth
        // exceeds the factor 2.
        const std::size_t small = *std::min_element(options_.sizes.begin(), options_.sizes.end());
        const std::size_t large = *std::max_element(options_.sizes.begin(), options_.sizes.end());
        const auto a = value(small);
        const auto b = value(large);
        if (small == large || !a || !b || *a <= 0) {
            return "";
        }
        return scalingLabel() + " " + fixed(*b / *a / 2, 2);
    }

    std::vector<Row> buildRows() const {
        // A missing file size counts as 0, which leaves the memory limits at the flat 40 MiB.
        const auto fileMiB = [this](std::size_t size) {
            return figure("default", size, "file_mib").value_or(0);
        };
        const auto load = plain("load_paint_ms");
        const auto loadPlain = plain("load_paint_ms", "plain");
        const auto loadPerRead = quotient("load_paint_ms", "bare_read_ms");
        const auto view = plain("peak_view_mib");
        const auto saving = plain("peak_save_mib");
        const auto save = plain("save_ms");
        // Builds a row for an interactive timing. With a limit the target reads, for example, "< 5
        // ms; 5M/20k <= 2"; without one, only the scaling is judged.
        const auto interactive = [this](const std::string& label, const std::string& key,
                                        std::optional<double> limit) {
            const auto value = plain(key);
            std::string target = scalingLabel() + " <= 2";
            if (limit) {
                target = "< " + fixed(*limit, 0) + " ms; " + target;
            }
            // `value` and `limit` are captured by copy, so the ratio closure stays valid after
            // this helper returns.
            return Row{label, value, 2, target, [this, value, limit] {
                           return join(
                               {limit ? worst(value, [l = *limit](std::size_t) { return l; }) : "",
                                scaling(value)});
                       }};
        };
        // Rows whose ratio is nullptr only inform; print leaves their last cell empty.
        return {
            {"file size, MiB", plain("file_mib"), 1, "", nullptr},
            {"bare read, cat-like (128 KiB buffer), ms", plain("bare_read_ms"), 1, "", nullptr},
            {"bare read into one new buffer, small pages, ms", plain("buffer_read_ms"), 1, "",
             nullptr},
            {"load to first paint, ms", load, 1, "1M < 800; 5M < 4000",
             [=] {
                 return join({at(load, 1000000, 800), at(load, 5000000, 4000)});
             }},
            {"load to first paint / bare read", loadPerRead, 1, "1M <= 10",
             [=] { return join({at(loadPerRead, 1000000, 10)}); }},
            {"load to first paint, no huge pages, ms", loadPlain, 1, "1M < 800",
             [=] { return join({at(loadPlain, 1000000, 800)}); }},
            {"longest stall during the load (before its end), ms", plain("load_stall_ms"), 1,
             "< 100",
             [=, this] {
                 return worst(plain("load_stall_ms"), [](std::size_t) { return 100.0; });
             }},
            {"stall at the load's end (swap + first paint), ms", plain("load_end_stall_ms"), 1,
             "< 300",
             [=, this] {
                 return worst(plain("load_end_stall_ms"), [](std::size_t) { return 300.0; });
             }},
            {"resident before the load, MiB", plain("rss_before_load_mib"), 1, "", nullptr},
            {"peak resident while viewing, MiB", view, 1, "<= 1.5 x file + 40",
             [=, this] {
                 return worst(view, [=](std::size_t s) { return 1.5 * fileMiB(s) + 40; });
             }},
            {"peak resident during a save, MiB", saving, 1, "<= 2.2 x file + 40",
             [=, this] {
                 return worst(saving, [=](std::size_t s) { return 2.2 * fileMiB(s) + 40; });
             }},
            {"peak during a save / peak while viewing", quotient("peak_save_mib", "peak_view_mib"),
             2, "", nullptr},
            {"save (ActionSaveDB), ms", save, 1, "1M < 600",
             [=] { return join({at(save, 1000000, 600)}); }},
            {"longest stall during a save, ms", plain("save_stall_ms"), 1, "< 100",
             [=, this] {
                 return worst(plain("save_stall_ms"), [](std::size_t) { return 100.0; });
             }},
            {"peak resident during a save in place (second link), MiB",
             plain("peak_save_inplace_mib"), 1, "", nullptr},
            {"save in place (second link), ms", plain("save_inplace_ms"), 1, "", nullptr},
            interactive("select a record line, + paint, ms", "select_ms", 5.0),
            interactive("keystroke in LEI_PRICE, + paint, ms", "key_field_ms", 5.0),
            interactive("keystroke in LEI_ITEM, + paint, ms", "key_raw_ms", 5.0),
            interactive("Check All click (31 Job bits), + paint, ms", "check_all_ms", std::nullopt),
            interactive("undo of a field edit, + paint, ms", "undo_field_ms", 5.0),
            interactive("jump to the last line (SetItemIndex), + paint, ms", "scroll_last_ms",
                        10.0),
            interactive("End on the list (select + read last), + paint, ms", "jump_last_ms", 10.0),
            {"Find Next, no match in any line, ms", plain("find_none_ms"), 2, "< 100 ms",
             [=, this] { return worst(plain("find_none_ms"), [](std::size_t) { return 100.0; }); }},
            {"Insert Line after the first, + paint, ms", plain("insert_first_ms"), 2,
             "20k < 10; 5M < 100",
             [=, this] {
                 const auto value = plain("insert_first_ms");
                 return join({at(value, 20000, 10), at(value, 5000000, 100)});
             }},
            {"first Insert after the load (the new ID), + paint, ms", plain("insert_after_load_ms"),
             2, "5M < 100", [=, this] { return at(plain("insert_after_load_ms"), 5000000, 100); }},
            {"Delete Line after the first, + paint, ms", plain("delete_first_ms"), 2,
             "20k < 10; 5M < 250",
             [=, this] {
                 const auto value = plain("delete_first_ms");
                 return join({at(value, 20000, 10), at(value, 5000000, 250)});
             }},
            {"keyboard search matching no line (worst of 8), ms", plain("search_none_ms"), 1,
             "< 100",
             [=, this] {
                 return worst(plain("search_none_ms"), [](std::size_t) { return 100.0; });
             }},
        };
    }

    // Held by reference: the Report must not outlive the options and the table it was given.
    const Options& options_;
    const Table& table_;
};

// Every run's figure, lowest to highest, for the times: how far the medians can be trusted on
// a shared machine.
void printSpread(const Options& options, const RunFigures& all) {
    std::printf("\nall runs, lowest to highest, ms:\n");
    // Each literal is copied into a std::string, so the map lookup and the later comparison with
    // "plain" work on strings.
    for (const std::string kind : {"default", "plain"}) {
        const auto byKind = all.find(kind);
        if (byKind == all.end()) {
            continue;
        }
        std::map<std::string, std::string> lines;
        for (std::size_t size : options.sizes) {
            const auto bySize = byKind->second.find(size);
            if (bySize == byKind->second.end()) {
                continue;
            }
            // Bound by copy, so the sort below leaves the run order in `all` untouched. Only keys
            // ending in "_ms" are times, and only those are listed.
            for (auto [key, values] : bySize->second) {
                if (key.size() < 3 || key.compare(key.size() - 3, 3, "_ms") != 0) {
                    continue;
                }
                std::sort(values.begin(), values.end());
                std::string& text = lines[key];
                text += "  ";
                text += sizeLabel(size);
                text += ':';
                for (double v : values) {
                    text += ' ';
                    // Times under 10 ms keep two decimals; longer ones are rounded to whole
                    // milliseconds.
                    text += fixed(v, v < 10 ? 2 : 0);
                }
            }
        }
        // The std::map orders the printed lines by key, each line gathering every size of one
        // figure.
        for (const auto& [key, text] : lines) {
            const std::string name = key + (kind == "plain" ? ", no huge pages" : "");
            std::printf("%-32s%s\n", name.c_str(), text.c_str());
        }
    }
}

std::string today() {
    const std::time_t now = std::time(nullptr);
    char text[64];
    // The time is taken in UTC, matching the label in the format.
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    return text;
}

// Removes a folder of generated files however the run ends: they take up to a gigabyte.
class RemovedAtEnd {
public:
    RemovedAtEnd() = default;
    RemovedAtEnd(const RemovedAtEnd&) = delete;
    RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;
    // An empty path removes nothing, so a folder given with --dir survives. Errors are swallowed,
    // since a destructor must not throw.
    ~RemovedAtEnd() {
        if (!path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
    std::filesystem::path path;
};

// Prepares the item DB files, runs every probe as a child process, then prints the medians and the
// spread. It returns the process exit code.
int drive(const Options& options) {
    namespace fs = std::filesystem;
    fs::path dir;
    const bool temporary = options.dir.empty();
    RemovedAtEnd cleanup;
    if (temporary) {
        // mkdtemp replaces the XXXXXX in place, which is why it gets the string's own writable
        // buffer.
        std::string pattern = (fs::temp_directory_path() / "tf-bench-form-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            return 1;
        }
        dir = pattern;
        cleanup.path = dir;
    } else {
        dir = options.dir;
        fs::create_directories(dir);
    }
    // Read before the files are generated, so the report shows how busy the machine was both
    // before and after the whole bench.
    const std::string loadBefore = firstLineOf("/proc/loadavg");

    std::map<std::size_t, std::string> files;
    for (std::size_t size : options.sizes) {
        const fs::path file = dir / ("item_db_" + std::to_string(size) + ".txt");
        // In a kept --dir, an existing file is reused as it is; only its name ties it to the line
        // count, and its content is not checked.
        if (temporary || !fs::exists(file)) {
            std::fprintf(stderr, "generating %s lines into %s\n", sizeLabel(size).c_str(),
                         file.c_str());
            if (!WriteGeneratedItemDb(file.string(), size, 1)) {
                std::fprintf(stderr, "cannot write %s\n", file.c_str());
                return 1;
            }
        }
        files[size] = file.string();
    }

    // Runs take turns between the sizes; each kind and size keeps all its runs' figures.
    RunFigures all;
    // Plain runs use their own count. From two million lines up the count is capped by `bigRuns`;
    // with runs=5 and bigRuns=3, 5M runs only in rounds 0 to 2 while 20k runs in all five.
    const auto runsOf = [&](const std::string& kind, std::size_t size) {
        if (kind == "plain") {
            return options.plainRuns;
        }
        return size >= 2000000 ? std::min(options.bigRuns, options.runs) : options.runs;
    };
    // The round loop must reach the larger of the two counts, and runsOf skips what each kind and
    // size does not need.
    const int most = std::max(options.runs, options.plainRuns);
    const std::string self = selfPath();
    for (int run = 0; run < most; ++run) {
        // Within one round every size runs once, default before plain, so the sizes alternate
        // instead of running in blocks.
        for (const std::string kind : {"default", "plain"}) {
            for (std::size_t size : options.sizes) {
                if (run >= runsOf(kind, size)) {
                    continue;
                }
                std::fprintf(stderr, "run %d, %s lines%s\n", run + 1, sizeLabel(size).c_str(),
                             kind == "plain" ? ", no huge pages" : "");
                // These match what main expects in probe mode: the file, the line count, then the
                // save target. Every probe saves to the same "saved.txt" in the folder.
                std::vector<std::string> args = {self, "--probe", files[size], std::to_string(size),
                                                 (dir / "saved.txt").string()};
                if (kind == "plain") {
                    args.push_back("--no-huge-pages");
                }
                // A figure a probe did not report simply gets fewer values, and its median is
                // taken over those.
                for (const auto& [key, value] : runProbe(args)) {
                    all[kind][size][key].push_back(value);
                }
            }
        }
    }
    const std::string loadAfter = firstLineOf("/proc/loadavg");

    Table table;
    for (const auto& [kind, bySize] : all) {
        for (const auto& [size, byKey] : bySize) {
            for (const auto& [key, values] : byKey) {
                table[kind][size][key] = median(values);
            }
        }
    }

    // Context for the numbers: the time, the Qt version at run time, and the number of online
    // processors.
    std::printf("Tallyforge main window at scale, %s, Qt %s, %ld cores\n", today().c_str(),
                qVersion(), ::sysconf(_SC_NPROCESSORS_ONLN));
    // Shows the system's huge-page setting, against which the default runs are measured.
    std::printf("transparent huge pages: %s\n",
                firstLineOf("/sys/kernel/mm/transparent_hugepage/enabled").c_str());
    std::printf("load average before: %s\n", loadBefore.c_str());
    std::printf("load average after:  %s\n", loadAfter.c_str());
    // The second count matches the cap in runsOf.
    std::printf("medians over %d runs (%d from 2M lines up; %d more without huge pages),\n"
                "interactive figures each the median of 40 samples in a run\n\n",
                options.runs, std::min(options.bigRuns, options.runs), options.plainRuns);
    Report(options, table).print();
    printSpread(options, all);
    return 0;
}

} // namespace

// With "--probe" and at least three more arguments, this process is a single probe started by
// drive; otherwise it is the driver.
int main(int argc, char** argv) {
    // The window is real but never seen: the offscreen platform, unless told otherwise.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    try {
        if (argc >= 5 && std::strcmp(argv[1], "--probe") == 0) {
            ProbeRequest request;
            request.itemDb = argv[2];
            request.lines = std::stoull(argv[3]);
            request.saveTo = argv[4];
            request.noHugePages = argc >= 6 && std::strcmp(argv[5], "--no-huge-pages") == 0;
            // The probe's own arguments are read above; Qt sees only argv[0].
            int qtArgc = 1; // Qt sees only the program name
            return RunFormProbe(qtArgc, argv, request);
        }
        return drive(parseOptions(argc, argv));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_form: %s\n", e.what());
        return 1;
    }
}
