// QIF reader throughput on generated statements of 1, 10 and 100 MB (file read, line
// splitting and reading into the model), with the process's peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bench/gen/QifGenerator.h"
#include "engine/DateHelper.h"
#include "engine/ParsedTransaction.h"
#include "engine/QIFParser.h"
#include "platform/Files.h"
#include "platform/Locale.h"
#include "platform/TextFile.h"

using namespace tessaline;

namespace {

// One generated file per size, written once per run.
const std::string& QifFile(size_t megabytes) {
    static std::map<size_t, std::string> files;
    auto it = files.find(megabytes);
    if (it != files.end()) return it->second;
    const std::string path =
        (std::filesystem::temp_directory_path() / ("tessaline_bench_" + std::to_string(megabytes) + "mb.qif"))
            .string();
    platform::WriteFileAtomic(path, benchgen::GenerateQif(megabytes << 20));
    return files.emplace(megabytes, path).first->second;
}

double PeakRssMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;  // kilobytes on Linux
}

int64_t ReadOnce(const std::string& path) {
    ParsedTransactionStart();  // frees what the previous pass read
    DateHelperReset();
    return TQIFParser::ParseFile(
        path, [](int, int) { return true; }, [](TParsedTransaction*) {}, nullptr, nullptr, nullptr, "m/d/y",
        "");
}

// state.range(1): 1 = read once untimed first, so the heap already holds the pages a
// pass needs (the first touch of fresh memory is costly on some virtual machines).
void BM_QifReader(benchmark::State& state) {
    platform::SetLocale(platform::EnglishLocale());
    const size_t megabytes = static_cast<size_t>(state.range(0));
    const std::string& path = QifFile(megabytes);
    if (state.range(1) != 0) ReadOnce(path);
    int64_t records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ParsedTransactionStart();
        state.ResumeTiming();
        records = ReadOnce(path);
        benchmark::DoNotOptimize(records);
    }
    ParsedTransactionStop();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(megabytes << 20));
    state.counters["records"] = static_cast<double>(records);
    state.counters["peak_rss_MB"] = PeakRssMB();
}

// A line holding a run of N carets then a field: the reader splits it into N + 1 lines,
// so the time per caret must stay flat from 100k to 1M.
void BM_QifCaretRun(benchmark::State& state) {
    platform::SetLocale(platform::EnglishLocale());
    const size_t run = static_cast<size_t>(state.range(0));
    const std::string text = "T5\n" + std::string(run, '^') + "PY\n";
    for (auto _ : state) {
        state.PauseTiming();
        ParsedTransactionStart();
        DateHelperReset();
        state.ResumeTiming();
        benchmark::DoNotOptimize(TQIFParser::ParseLines(platform::LineCursor(text), "carets.qif",
                                                        {.LoadCallback = [](int, int) { return true; },
                                                         .ViewCallback = [](TParsedTransaction*) {},
                                                         .DateFormat = "m/d/y"}));
    }
    ParsedTransactionStop();
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_QifCaretRun)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Ascending sizes: the process peak after each size is that size's peak.
BENCHMARK(BM_QifReader)
    ->ArgNames({"MB", "warm"})
    ->ArgsProduct({{1, 10, 100}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
