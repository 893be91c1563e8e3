// Selecting a line cuts it into its twenty values and every field change composes it again, so
// both run once per keystroke or click; these show what one line costs.
#include "record/itemline.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

using namespace Tallyforge;

namespace {

// An invented item line of typical length (about 150 bytes) and shape: short numbers, two names and
// a script with commas of its own.
const std::string kLine =
    "1207,Ash_Wood_Knife,Ash Wood Knife,4,1250,625,400,42,0,1,3,8454143,7,"
    "2,2,1,12,1,1,{ bonus bStr,1; bonus2 bAddRace,RC_Brute,5; bonus bCritical,10; }";

void BM_ReadLine(benchmark::State& state) {
    for (auto _ : state) {
        ItemFields values = ReadValues(kLine);
        benchmark::DoNotOptimize(values);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kLine.size()));
}
BENCHMARK(BM_ReadLine);

void BM_ComposeLine(benchmark::State& state) {
    const ItemFields values = ReadValues(kLine);
    for (auto _ : state) {
        std::string line = ComposeLine(values);
        benchmark::DoNotOptimize(line);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kLine.size()));
}
BENCHMARK(BM_ComposeLine);

void BM_ReadAndComposeLine(benchmark::State& state) {
    for (auto _ : state) {
        std::string line = ComposeLine(ReadValues(kLine));
        benchmark::DoNotOptimize(line);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kLine.size()));
}
BENCHMARK(BM_ReadAndComposeLine);

} // namespace
