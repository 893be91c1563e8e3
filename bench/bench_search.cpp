// Find without case and without a match, so that every line is read: at a million and at five
// million lines, in a Cyrillic (1251), a Western (1252) and the Korean (949) code page. Every
// line carries a name in the code page's own letters, most of them close to the text searched
// for, so that the places to compare are many. Each row is run 8 times and shows the worst
// ("_max") beside the median; the aim is under 100 ms at five million lines.

#include "core/linesearch.h"
#include "core/linestore.h"
#include "itemdbgen.h"
#include "toolkit/bytes.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Tallyforge;

namespace {

struct CodePageCase {
    int codePage;
    QString wanted;    // found nowhere
    QStringList names; // one of these in every line
};

const CodePageCase& CaseOf(int codePage) {
    static const std::map<int, CodePageCase> cases = {
        {1251, {1251, u"кольцо_тьмы_ё"_qs, {u"Кольцо_Силы"_qs, u"КОЛЬЦО_ТЬМЫ"_qs, u"Ёжик"_qs}}},
        {1252, {1252, u"épée_d'été"_qs, {u"ÉPÉE_D'HIVER"_qs, u"Épée_d'Étain"_qs, u"Œuvre"_qs}}},
        {949, {949, u"sword_명검ｚ"_qs, {u"SWORD_명검Ａ"_qs, u"Sword_명검ｙ"_qs, u"검ａ"_qs}}},
    };
    return cases.at(codePage);
}

// The lines of the generator, each with one of the code page's names after its ID.
const LineStore& Lines(int codePage, std::size_t count) {
    static std::map<std::pair<int, std::size_t>, std::unique_ptr<LineStore>> made;
    auto& store = made[{codePage, count}];
    if (store) {
        return *store;
    }
    made.clear(); // one store at a time: five million lines are some 700 MB
    UseCodePage(codePage);
    std::vector<std::string> names;
    for (const QString& name : CaseOf(codePage).names) {
        names.push_back(*BytesOf(name));
    }
    ItemDbGenerator generator(26);
    std::string text;
    text.reserve(count * 150);
    for (std::size_t i = 0; i < count; ++i) {
        std::string line = generator.nextLine();
        const std::size_t comma = line.find(',');
        line.insert(comma == std::string::npos ? line.size() : comma + 1, names[i % names.size()]);
        text += line;
        text += "\r\n";
    }
    ByteBuffer buffer(text.size());
    std::memcpy(buffer.data(), text.data(), text.size());
    auto& fresh = made[{codePage, count}];
    fresh = std::make_unique<LineStore>(LineStore::FromFileText(std::move(buffer)));
    return *fresh;
}

void BM_FindNoMatchWithoutCase(benchmark::State& state) {
    const int codePage = static_cast<int>(state.range(0));
    const auto count = static_cast<std::size_t>(state.range(1));
    const LineStore& lines = Lines(codePage, count);
    UseCodePage(codePage);
    const LineSearch search(*BytesOf(CaseOf(codePage).wanted), false, CodePageLeadBytes(),
                            CodePageCaseFold());
    for (auto _ : state) {
        if (search.FindLine(lines, 0, true)) {
            state.SkipWithError("the text was found");
            return;
        }
    }
    state.SetLabel("code page " + std::to_string(codePage));
}

double Worst(const std::vector<double>& times) {
    return *std::max_element(times.begin(), times.end());
}

} // namespace

BENCHMARK(BM_FindNoMatchWithoutCase)
    ->ArgsProduct({{1251, 1252, 949}, {1'000'000, 5'000'000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(8)
    ->ComputeStatistics("max", Worst)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
