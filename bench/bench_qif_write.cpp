// QIF saving throughput: a statement of 100,000 or 1,000,000 generated transactions (an SGML
// bank statement, or QIF with splits) is loaded once, untimed, then saved again and again as
// the window and convert_file save it: record formatting, the code page, chunked writes to a
// temporary file and the rename. Reports MB/s of the written file; the two sizes show whether
// time grows linearly.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/core/Conversion.h"
#include "bench/gen/QifGenerator.h"
#include "bench/gen/StatementGenerator.h"
#include "engine/Engine.h"
#include "platform/Files.h"

using namespace tessaline;

namespace {

enum Input { SgmlBank = 0, QifWithSplits = 1 };

// Bytes one generated transaction takes, as in bench/speed_table.sh.
constexpr double kBytesPerTransaction[] = {162.5, 104.6};

std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("tessaline_bench_write_" + name)).string();
}

// Generates the input, writes it to a file and loads it the way the window does.
bool LoadGenerated(Input input, size_t transactions, TConversion& conversion) {
    const auto bytes = static_cast<size_t>(static_cast<double>(transactions) * kBytesPerTransaction[input]);
    const std::string path = TempPath(input == SgmlBank ? "input.ofx" : "input.qif");
    const bool written =
        platform::WriteFileAtomic(path, input == SgmlBank ? GenerateOfxStatement(bytes, OfxStyle::SgmlBank)
                                                          : benchgen::GenerateQif(bytes));
    const bool loaded = written && conversion.LoadFile(path).Status == TLoadStatus::Ok;
    std::remove(path.c_str());
    return loaded;
}

// state.range(0): the input (0 SGML bank, 1 QIF with splits); state.range(1): transactions.
void BM_SaveQIF(benchmark::State& state) {
    EngineStart();
    {
        TConversion conversion;
        if (!LoadGenerated(static_cast<Input>(state.range(0)), static_cast<size_t>(state.range(1)),
                           conversion)) {
            state.SkipWithError("cannot load the generated statement");
        } else {
            const std::string output = TempPath("output.qif");
            uintmax_t written = 0;
            for (auto _ : state) {
                if (!conversion.SaveQIFFile(output, 0, "MM/DD'YYYY")) {
                    state.SkipWithError("cannot save");
                    break;
                }
                state.PauseTiming();
                written = std::filesystem::file_size(output);
                state.ResumeTiming();
            }
            std::remove(output.c_str());
            state.counters["transactions"] = static_cast<double>(conversion.Transactions().Count());
            state.counters["MB/s"] = benchmark::Counter(static_cast<double>(written) / 1e6,
                                                        benchmark::Counter::kIsIterationInvariantRate);
        }
    }
    EngineStop();
}
BENCHMARK(BM_SaveQIF)
    ->ArgNames({"input", "transactions"})
    ->ArgsProduct({{SgmlBank, QifWithSplits}, {100000, 1000000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
