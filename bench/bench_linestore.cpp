// Loading and saving an item DB of a million invented lines (about 127 MB), beside a bare read
// of the same file into one buffer, so the cost of splitting and indexing shows as the
// difference. Memory is reported as resident bytes per file byte: "peak_per_file_byte" is the
// highest resident size during the operation, less what the process held before any item DB
// was loaded, divided by the file size.
//
// TF_BENCH_ITEMDB=<path> measures an existing file instead; TF_BENCH_LINES sets the size of the
// generated one. The file is read from the page cache (it was just written), as it is when a
// user reloads a file they work on.

#include "core/linesearch.h"
#include "core/linestore.h"
#include "itemdb/itemdbfile.h"
#include "itemdbgen.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

using namespace Tallyforge;

namespace {

std::string gItemDb;
std::string gSaveTarget;
double gFileBytes = 1;

double statusBytes(const std::string& field) {
    return ProcStatusKiB(field) * 1024;
}

// Starts a new high-water mark at the current resident size.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

class PeakMeter {
public:
    PeakMeter() : baseline_(statusBytes("VmRSS")) {}
    void start() { resetPeak(); }
    void stop() { worst_ = std::max(worst_, (statusBytes("VmHWM") - baseline_) / gFileBytes); }
    double worst() const { return worst_; }

private:
    double baseline_;
    double worst_ = 0;
};

void release(LineStore&& store) {
    LineStore gone(std::move(store));
}

// Opens and reads the whole file into one buffer, nothing more.
template <typename Buffer> void bareRead(Buffer& buffer, std::size_t size) {
    const int fd = open(gItemDb.c_str(), O_RDONLY | O_CLOEXEC);
    std::size_t done = 0;
    while (fd >= 0 && done < size) {
        const ssize_t got = read(fd, buffer.data() + done, size - done);
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    if (fd >= 0) {
        close(fd);
    }
    benchmark::DoNotOptimize(buffer.data());
}

struct HeapBuffer {
    explicit HeapBuffer(std::size_t size) : bytes(new char[size]) {}
    char* data() { return bytes.get(); }
    std::unique_ptr<char[]> bytes;
};

std::size_t fileSize() {
    struct stat status {};
    stat(gItemDb.c_str(), &status);
    return static_cast<std::size_t>(status.st_size);
}

void BM_BareRead(benchmark::State& state) {
    const std::size_t size = fileSize();
    for (auto _ : state) {
        ByteBuffer buffer(size);
        bareRead(buffer, size);
        state.PauseTiming();
        buffer = ByteBuffer();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

// The same read into an ordinary heap block on small pages, for comparison.
void BM_BareReadHeap(benchmark::State& state) {
    const std::size_t size = fileSize();
    for (auto _ : state) {
        auto buffer = std::make_unique<HeapBuffer>(size);
        bareRead(*buffer, size);
        state.PauseTiming();
        buffer.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

void BM_Load(benchmark::State& state) {
    PeakMeter meter;
    std::size_t lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        meter.start();
        state.ResumeTiming();
        LineStore store = ReadItemDbFile(QString::fromStdString(gItemDb)).lines;
        state.PauseTiming();
        meter.stop();
        lines = store.size();
        release(std::move(store));
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["peak_per_file_byte"] = meter.worst();
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fileSize()));
}

// The file text handed out in the save's pieces of 1 MiB, without writing them anywhere.
void BM_FileTextInPieces(benchmark::State& state) {
    PeakMeter meter;
    const LineStore store = ReadItemDbFile(QString::fromStdString(gItemDb)).lines;
    for (auto _ : state) {
        state.PauseTiming();
        meter.start();
        state.ResumeTiming();
        store.WriteFileText(std::size_t{1} << 20, [](const char* bytes, std::size_t) {
            benchmark::DoNotOptimize(bytes);
            return true;
        });
        state.PauseTiming();
        meter.stop();
        state.ResumeTiming();
    }
    state.counters["peak_per_file_byte"] = meter.worst();
}

// The whole save as it goes for a file with one name: checks, a new file beside it with the
// old one's owner, mode and attributes, the text in pieces, flush to disk, rename over the
// target.
void BM_Save(benchmark::State& state) {
    PeakMeter meter;
    LineStore store = ReadItemDbFile(QString::fromStdString(gItemDb)).lines;
    store.ReplaceLine(store.size() / 2, "// one edited line");
    const QString target = QString::fromStdString(gSaveTarget);
    for (auto _ : state) {
        state.PauseTiming();
        meter.start();
        state.ResumeTiming();
        WriteItemDbFile(target, store);
        state.PauseTiming();
        meter.stop();
        state.ResumeTiming();
    }
    state.counters["peak_per_file_byte"] = meter.worst();
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fileSize()));
}

// The save of a file with a second name (hard link), which goes in place: the old bytes are
// read and held to be put back on a failure, and copied beside the file while it is written.
void BM_SaveInPlace(benchmark::State& state) {
    PeakMeter meter;
    LineStore store = ReadItemDbFile(QString::fromStdString(gItemDb)).lines;
    store.ReplaceLine(store.size() / 2, "// one edited line");
    const QString target = QString::fromStdString(gSaveTarget);
    WriteItemDbFile(target, store);
    const std::string secondName = gSaveTarget + ".link";
    ::unlink(secondName.c_str());
    if (::link(gSaveTarget.c_str(), secondName.c_str()) != 0) {
        state.SkipWithError("cannot make a second link");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        meter.start();
        state.ResumeTiming();
        WriteItemDbFile(target, store);
        state.PauseTiming();
        meter.stop();
        state.ResumeTiming();
    }
    ::unlink(secondName.c_str());
    state.counters["peak_per_file_byte"] = meter.worst();
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fileSize()));
}

// A search without a match over every line, without and with case: the whole text is read.
void BM_FindNoMatch(benchmark::State& state) {
    const LineStore store = ReadItemDbFile(QString::fromStdString(gItemDb)).lines;
    const LeadBytes singleByte{};
    const LineSearch search("no such item", state.range(0) != 0, singleByte);
    for (auto _ : state) {
        benchmark::DoNotOptimize(search.FindLine(store, 0, true));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fileSize()));
}

// A line inserted after the first and removed again: every later line's place in the index
// moves, twice.
void BM_InsertEraseFirst(benchmark::State& state) {
    LineStore store = ReadItemDbFile(QString::fromStdString(gItemDb)).lines;
    store.Reserve(store.size() + 1);
    for (auto _ : state) {
        store.InsertLine(1, "30100,Copy", LineBreak::CrLf);
        store.DeleteLine(1);
    }
}

void configure(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)->Repetitions(7);
    b->ReportAggregatesOnly(true);
}

} // namespace

BENCHMARK(BM_BareRead)->Apply(configure);
BENCHMARK(BM_BareReadHeap)->Apply(configure);
BENCHMARK(BM_Load)->Apply(configure);
BENCHMARK(BM_FileTextInPieces)->Apply(configure);
BENCHMARK(BM_Save)->Apply(configure);
BENCHMARK(BM_SaveInPlace)->Apply(configure);
BENCHMARK(BM_FindNoMatch)->Arg(0)->Arg(1)->Apply(configure);
BENCHMARK(BM_InsertEraseFirst)->Apply(configure);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    gSaveTarget = dir.filePath("saved.txt").toStdString();
    if (const char* given = std::getenv("TF_BENCH_ITEMDB")) {
        gItemDb = given;
    } else {
        std::size_t lines = 1000000;
        if (const char* count = std::getenv("TF_BENCH_LINES")) {
            lines = std::strtoull(count, nullptr, 10);
        }
        gItemDb = dir.filePath("item_db.txt").toStdString();
        if (!WriteGeneratedItemDb(gItemDb, lines, 1)) {
            std::fprintf(stderr, "cannot write %s\n", gItemDb.c_str());
            return 1;
        }
    }
    gFileBytes = static_cast<double>(std::max<std::size_t>(fileSize(), 1));
    benchmark::AddCustomContext("item_db", gItemDb);
    benchmark::AddCustomContext("item_db_bytes", std::to_string(fileSize()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
