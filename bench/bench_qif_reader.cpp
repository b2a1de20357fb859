// QIF reader throughput on generated statements of 1, 10 and 100 MB (file read, line
// splitting and reading into the model), with the process's peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "bench/gen/QifGenerator.h"
#include "engine/DateHelper.h"
#include "engine/ParsedTransaction.h"
#include "engine/QIFParser.h"
#include "platform/Files.h"
#include "platform/Locale.h"

using namespace tessaline;

namespace {

// One generated file per size, written once per run.
const std::string& QifFile(size_t megabytes) {
    static std::map<size_t, std::string> files;
    auto it = files.find(megabytes);
    if (it != files.end()) return it->second;
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("tessaline_bench_" + std::to_string(megabytes) + "mb.qif"))
                                 .string();
    platform::WriteFileAtomic(path, benchgen::GenerateQif(megabytes << 20));
    return files.emplace(megabytes, path).first->second;
}

double PeakRssMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;  // kilobytes on Linux
}

void BM_QifReader(benchmark::State& state) {
    platform::SetLocale(platform::EnglishLocale());
    const size_t megabytes = static_cast<size_t>(state.range(0));
    const std::string& path = QifFile(megabytes);
    int64_t records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ParsedTransactionStart();  // frees what the previous pass read
        DateHelperReset();
        state.ResumeTiming();
        records = TQIFParser::ParseFile(
            path, [](int, int) { return true; }, [](TParsedTransaction*) {}, nullptr, nullptr, nullptr, "m/d/y", "");
        benchmark::DoNotOptimize(records);
    }
    ParsedTransactionStop();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(megabytes << 20));
    state.counters["records"] = static_cast<double>(records);
    state.counters["peak_rss_MB"] = PeakRssMB();
}

}  // namespace

// Ascending sizes: the process peak after each size is that size's peak.
BENCHMARK(BM_QifReader)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
