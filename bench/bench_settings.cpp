// Reading a settings file: every key is found through an index, so a file of n keys reads
// in time linear in n.
#include <benchmark/benchmark.h>

#include <string>

#include "app/core/IniDocument.h"

namespace {

std::string SettingsText(int keys) {
    std::string text = "[main]\n";
    for (int i = 0; i < keys; ++i) text += "Key" + std::to_string(i) + "=value " + std::to_string(i) + "\n";
    return text;
}

void BM_LoadSettingsKeys(benchmark::State& state) {
    const std::string text = SettingsText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        tessaline::TIniDocument ini;
        benchmark::DoNotOptimize(ini.LoadFromBytes(text));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadSettingsKeys)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

BENCHMARK_MAIN();
