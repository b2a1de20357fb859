// The workbook's sheet scanner on one huge value of 64 and 256 MB: an attribute, which the
// scanner must hold whole, and a cell's text. The sheet is read in 1 MiB pieces; the time
// per byte stays the same at both sizes when the scanner keeps its place across pieces.
#include <benchmark/benchmark.h>

#include <string>

#include "app/core/workbook/Workbook.h"

using namespace tessaline::workbook;

namespace {

std::string SheetWithAttribute(size_t bytes) {
    return "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" x=\"" + std::string(bytes, 'a') +
           "\"><v>1</v></c></row></sheetData></worksheet>";
}

std::string SheetWithText(size_t bytes) {
    return "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" +
           std::string(bytes, 'a') + "</t></is></c></row></sheetData></worksheet>";
}

void ScanSheet(benchmark::State& state, const std::string& xml) {
    for (auto _ : state) {
        TWorkbook book;
        const bool ok = book.ReadSheetXml(xml);
        benchmark::DoNotOptimize(ok);
        if (!ok) state.SkipWithError("sheet refused");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(xml.size()));
}

void BM_SheetHugeAttribute(benchmark::State& state) {
    ScanSheet(state, SheetWithAttribute(static_cast<size_t>(state.range(0)) << 20));
}

void BM_SheetHugeText(benchmark::State& state) {
    ScanSheet(state, SheetWithText(static_cast<size_t>(state.range(0)) << 20));
}

}  // namespace

BENCHMARK(BM_SheetHugeAttribute)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SheetHugeText)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
