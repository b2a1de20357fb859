// The conversion core on big statements: loading (reader, security details, merge by
// label, mapping rows) and clearing must stay linear in the number of transactions.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/core/Conversion.h"
#include "bench/gen/StatementGenerator.h"
#include "engine/Engine.h"
#include "platform/Text.h"

using namespace tessaline;

namespace {

constexpr size_t kMillion = 1000000;

// The bytes of a generated statement holding about `transactions` transactions.
size_t BytesFor(size_t transactions, OfxStyle style) {
    const size_t sampleBytes = 1 << 20;
    const std::string sample = GenerateOfxStatement(sampleBytes, style);
    size_t count = 0;
    for (size_t p = sample.find("<STMTTRN>"); p != std::string::npos; p = sample.find("<STMTTRN>", p + 1))
        ++count;
    return count == 0 ? sampleBytes : sample.size() / count * transactions;
}

const std::vector<std::string>& MillionTransactionLines() {
    static const std::vector<std::string> lines = platform::SplitLines(
        GenerateOfxStatement(BytesFor(kMillion, OfxStyle::SgmlBank), OfxStyle::SgmlBank));
    return lines;
}

// Load + merge + clear of about a million transactions from lines already in memory.
void BM_LoadMergeClear(benchmark::State& state) {
    const std::vector<std::string>& lines = MillionTransactionLines();
    EngineStart();
    size_t transactions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> copy = lines;
        TConversion conversion;
        state.ResumeTiming();
        conversion.LoadLines(copy, "statement.ofx");
        transactions = conversion.Transactions().Count();
        conversion.Clear();
    }
    state.counters["transactions"] = static_cast<double>(transactions);
    state.counters["tx/s"] =
        benchmark::Counter(static_cast<double>(transactions), benchmark::Counter::kIsIterationInvariantRate);
    EngineStop();
}
BENCHMARK(BM_LoadMergeClear)->Unit(benchmark::kMillisecond)->Iterations(3);

// Merge by label alone: a million transactions over accounts whose labels repeat in other
// letter case, so every account after the first few hundred merges into an earlier one.
void BM_MergeByLabelAndClear(benchmark::State& state) {
    const size_t accounts = static_cast<size_t>(state.range(0));
    EngineStart();
    for (auto _ : state) {
        state.PauseTiming();
        TTransactionList list;
        std::vector<TParsedAccount*> made;
        for (size_t a = 0; a < accounts; ++a) {
            auto* A = new TParsedAccount("bench.ofx");
            A->SetAccountName(a % 2 ? "Everyday" : "EVERYDAY");
            A->SetAccountID(platform::IntToStr(static_cast<long long>(a % 500)));
            made.push_back(A);
        }
        for (size_t i = 0; i < kMillion; ++i) list.Add(new TParsedTransaction(made[i % accounts]));
        TAccountMapping mapping;
        state.ResumeTiming();
        mapping.UpdateAccountMapping(list);
        list.Clear();
        benchmark::DoNotOptimize(mapping.Rows().size());
    }
    EngineStop();
}
BENCHMARK(BM_MergeByLabelAndClear)->Arg(1)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
