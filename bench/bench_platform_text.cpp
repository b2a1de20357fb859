// Hot text helpers of the readers and the writer, on statement-sized inputs.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/Format.h"
#include "platform/Text.h"

using namespace tessaline::platform;

namespace {

// Builds `lines` statement-like lines, each ending in CR LF and holding non-ASCII bytes in the
// name. For example, i = 1234 gives the amount -234.25 and a name ending in 1234.
std::string StatementText(size_t lines) {
    std::string text;
    for (size_t i = 0; i < lines; ++i)
        text += "<STMTTRN><TRNAMT>-" + std::to_string(i % 1000) + ".25<NAME>Caf\xC3\xA9 " +
                std::to_string(i) + "\r\n";
    return text;
}

void BM_SplitLines(benchmark::State& state) {
    const std::string text = StatementText(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(SplitLines(text));
    // Bytes processed are the whole text once per iteration, so the figure is text throughput, not
    // lines per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SplitLines)->Arg(100000);

void BM_ReplaceAllIgnoreCase(benchmark::State& state) {
    const std::string text = StatementText(static_cast<size_t>(state.range(0)));
    // The pattern's ASCII part is lower case while the text has "Caf", so a plain byte search
    // would not find it.
    for (auto _ : state) benchmark::DoNotOptimize(ReplaceAllIgnoreCase(text, "caf\xC3\x89", "X"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReplaceAllIgnoreCase)->Arg(100000);

void BM_FormatFloat(benchmark::State& state) {
    const NumberFormatSettings fs;
    double v = -1234.565;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatFloat(",0.00;-,0.00", v, fs));
        // Stepping the value gives every call a different input, 0.01 apart.
        v += 0.01;
    }
}
BENCHMARK(BM_FormatFloat);

void BM_TryStrToFloat(benchmark::State& state) {
    double v = 0;
    for (auto _ : state) benchmark::DoNotOptimize(TryStrToFloat(" -1234.56 ", v, "."));
}
BENCHMARK(BM_TryStrToFloat);

void BM_FormatDateTime(benchmark::State& state) {
    const LocaleInfo en = EnglishLocale();
    for (auto _ : state) benchmark::DoNotOptimize(FormatDateTime("YYYY\"-\"MMM\"-\"DD", 43000.5, en));
}
BENCHMARK(BM_FormatDateTime);

}  // namespace

BENCHMARK_MAIN();
