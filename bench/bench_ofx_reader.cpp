// The OFX reader on generated statements of 1, 10 and 100 MB: one tag per line (SGML)
// and the whole document on one line (XML), bank and investment. Time per byte must
// stay flat as the size grows.
//
// Each size is read once untimed first, with freed memory kept in the process: on a
// virtual machine the first touch of fresh pages costs more than the reading itself,
// and that cost belongs to the allocator, not to the reader. `ofx_read --generate`
// shows the cold figures and the peak memory.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/gen/StatementGenerator.h"
#include "engine/OFXParser.h"
#include "engine/ParsedTransaction.h"
#include "platform/Text.h"

using namespace tessaline;

namespace {

// Generated once per (size, style) and kept for the repetitions.
const std::vector<std::string>& Lines(size_t mb, OfxStyle style) {
    static std::map<std::pair<size_t, int>, std::vector<std::string>> cache;
    auto key = std::make_pair(mb, static_cast<int>(style));
    auto it = cache.find(key);
    if (it == cache.end()) {
        cache.clear();  // keep one document in memory at a time
        it = cache.emplace(key, platform::SplitLines(GenerateOfxStatement(mb << 20, style))).first;
    }
    return it->second;
}

int ReadOnce(const std::vector<std::string>& lines) {
    return TOFXParser::ParseStrings(
        lines, "bench.ofx", [](int, int) { return true; }, [](TParsedTransaction*) {});
}

void ReadStatement(benchmark::State& state, OfxStyle style) {
    const size_t mb = static_cast<size_t>(state.range(0));
    const auto& lines = Lines(mb, style);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ParsedTransactionStart();
    ReadOnce(lines);
    ParsedTransactionStop();
    int kept = 0;
    for (auto _ : state) {
        ParsedTransactionStart();
        kept = ReadOnce(lines);
        state.PauseTiming();
        ParsedTransactionStop();  // freeing the model is not the reader's cost
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(mb << 20));
    state.counters["transactions"] = kept;
}

void BM_SgmlBank(benchmark::State& s) {
    ReadStatement(s, OfxStyle::SgmlBank);
}
void BM_XmlBankOneLine(benchmark::State& s) {
    ReadStatement(s, OfxStyle::XmlBank);
}
void BM_SgmlInvestment(benchmark::State& s) {
    ReadStatement(s, OfxStyle::SgmlInvestment);
}
void BM_XmlInvestmentOneLine(benchmark::State& s) {
    ReadStatement(s, OfxStyle::XmlInvestment);
}

#define SIZES ->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3)
BENCHMARK(BM_SgmlBank) SIZES;
BENCHMARK(BM_XmlBankOneLine) SIZES;
BENCHMARK(BM_SgmlInvestment) SIZES;
BENCHMARK(BM_XmlInvestmentOneLine) SIZES;

}  // namespace

BENCHMARK_MAIN();
